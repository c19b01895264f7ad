#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace QKeychain {
class Job;
}

// Where secrets live outside the ledger file. The data layer is handed one, so tests can hand another.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The secret stored under account; no value when there is none or the store cannot be read.
    virtual std::optional<QString> read(const QString& account) = 0;
    // Stores the secret; an empty one removes the entry. (false, Turkish message) when it could not be stored.
    virtual std::pair<bool, QString> write(const QString& account, const QString& secret) = 0;
};

// The platform's store (Secret Service, Credential Manager, Keychain) through QtKeychain. Every job is
// bounded by a time-out: a locked keyring may otherwise wait for ever on an unlock prompt. Where no store
// answers, a file in `folder` readable only by its user takes its place; a value kept there is newer
// than the platform store's and is read first, until a later write reaches the platform store again.
class SystemCredentialStore final : public CredentialStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    explicit SystemCredentialStore(QString folder, std::chrono::milliseconds timeout = kDefaultTimeout,
                                   QString service = QStringLiteral("KuveltaVeresiye"));

    std::optional<QString> read(const QString& account) override;
    std::pair<bool, QString> write(const QString& account, const QString& secret) override;

    // The private file used where no platform store answers.
    QString fallback_path() const;

private:
    enum class Outcome { Done, NotFound, Refused, NoStore };
    struct JobResult {
        Outcome outcome = Outcome::NoStore;
        QString text;
        QString message;
    };
    // Runs one job, waiting at most the time-out (the window keeps painting, input waits).
    JobResult run(QKeychain::Job* job);

    // The file's entry for account: no value when it has none; an empty text records a removal.
    std::optional<QString> file_entry(const QString& account, QString* error) const;
    // Sets (or, without a value, drops) the file's entry; the file goes when it holds nothing.
    bool set_file_entry(const QString& account, const std::optional<QString>& secret, QString* error) const;

    QString folder_;
    std::chrono::milliseconds timeout_;
    QString service_;
    // A job that outlived its time-out. QtKeychain runs jobs one after another, so later ones would only
    // queue behind it: until it ends, the file stands in.
    QPointer<QKeychain::Job> stuck_job_;
};
