#include "database/folder_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

std::unique_ptr<FolderLock> FolderLock::take(const QString& path, Outcome& outcome) {
    std::unique_ptr<FolderLock> lock(new FolderLock(path));
    lock->file_ = std::make_unique<QLockFile>(path);
    lock->file_->setStaleLockTime(0);
    if (!lock->file_->tryLock(0)) {
        outcome = lock->file_->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Failed;
        return nullptr;
    }
    outcome = Outcome::Locked;
    return lock;
}

FolderLock::~FolderLock() = default;

#else

namespace {

// What a QLockFile writes (process id, name, host), so that an earlier version of the program, which
// locked the folder with a QLockFile, sees a running holder rather than a stale file. No sync: the lock is
// the flock, not these bytes.
void describe_holder(int fd) {
    const QByteArray text =
        QByteArray::number(QCoreApplication::applicationPid()) + "\n\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
        Q_UNUSED(written);
    }
}

} // namespace

std::unique_ptr<FolderLock> FolderLock::take(const QString& path, Outcome& outcome) {
    const QByteArray name = QFile::encodeName(path);
    // A holder that ends removes the file while it still holds it: a program that opened the file just
    // before may then lock a file no longer at the path, and tries again on the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            outcome = Outcome::Failed;
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            outcome = errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
            ::close(fd);
            return nullptr;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            describe_holder(fd);
            std::unique_ptr<FolderLock> lock(new FolderLock(path));
            lock->fd_ = fd;
            outcome = Outcome::Locked;
            return lock;
        }
        ::close(fd);
    }
    outcome = Outcome::Failed;
    return nullptr;
}

FolderLock::~FolderLock() {
    // Removed while still held, so no other program finds the file unlocked and takes a lock on it that a
    // third could not see.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

#endif
