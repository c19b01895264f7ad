#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The data folder's lock, held while this program has the ledger open. On POSIX systems an flock() on
// kuvelta.lock: the system releases it when the program ends however it ends, so it never goes stale and
// needs nothing written to the disk. Elsewhere a QLockFile.
class FolderLock final {
public:
    enum class Outcome { Locked, HeldElsewhere, Failed };

    // Takes the lock at path; null (with the outcome) when another program holds it or it cannot be made.
    static std::unique_ptr<FolderLock> take(const QString& path, Outcome& outcome);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const QString& path() const { return path_; }

private:
    explicit FolderLock(QString path) : path_(std::move(path)) {}

    QString path_;
#ifdef Q_OS_WIN
    std::unique_ptr<QLockFile> file_;
#else
    int fd_ = -1;
#endif
};
