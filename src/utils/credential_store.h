#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace QKeychain {
class Job;
}

// What a look-up in a credential store found. Unreadable is not an empty secret: a store that is locked
// or does not answer may still hold one, so nothing may be written back in its place.
struct CredentialRead {
    enum class State { Found, Missing, Unreadable };
    State state = State::Missing;
    QString secret;
    // Why it could not be read (Turkish), when Unreadable.
    QString reason;

    bool found() const { return state == State::Found; }
    bool unreadable() const { return state == State::Unreadable; }
};

// Where secrets live outside the ledger file. The settings are handed one, so tests can hand another.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual CredentialRead fetch(const QString& account) = 0;
    // Calls done once, on context's thread, unless context is gone first; never before this returns. By
    // default a fetch from the event loop.
    virtual void fetch_async(const QString& account, QObject* context, std::function<void(CredentialRead)> done);
    // Stores the secret; an empty one removes the entry. (false, Turkish message) when it could not be stored.
    virtual std::pair<bool, QString> write(const QString& account, const QString& secret) = 0;

    // The secret when one was found.
    std::optional<QString> read(const QString& account);
};

// The platform's store (Secret Service, Credential Manager, Keychain) through QtKeychain. Every job is
// bounded by a time-out: a locked keyring may otherwise wait for ever on an unlock prompt. Where there is
// no platform store at all, a file in `folder` readable only by its user takes its place, and a secret
// that the platform store would not take (locked, refused, no answer) is kept there rather than lost;
// a value kept there is newer than the platform store's and is read first, until a later write reaches
// the platform store again. A removal is never recorded in the file: an empty entry would hide the
// platform store's secret for good.
class SystemCredentialStore final : public CredentialStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    explicit SystemCredentialStore(QString folder, std::chrono::milliseconds timeout = kDefaultTimeout,
                                   QString service = QStringLiteral("KuveltaVeresiye"));

    CredentialRead fetch(const QString& account) override;
    void fetch_async(const QString& account, QObject* context, std::function<void(CredentialRead)> done) override;
    std::pair<bool, QString> write(const QString& account, const QString& secret) override;

    // The private file used where no platform store answers.
    QString fallback_path() const;

private:
    enum class Outcome { Done, NotFound, Refused, NoStore, TimedOut };
    struct JobResult {
        Outcome outcome = Outcome::NoStore;
        QString text;
        QString message;
    };
    static JobResult result_of(QKeychain::Job* job);
    // Runs one job, waiting at most the time-out (the window keeps painting, input waits).
    JobResult run(QKeychain::Job* job);
    // The file's say before the platform store is asked; no value when the store must be asked.
    std::optional<CredentialRead> from_file(const QString& account);
    static CredentialRead read_of(const JobResult& result);
    // Whether the platform store holds an entry for account that it keeps locked.
    bool locked(const QString& account) const;

    // The file's entry for account: no value when it has none.
    std::optional<QString> file_entry(const QString& account, QString* error) const;
    // Sets (or, without a value, drops) the file's entry; the file goes when it holds nothing.
    bool set_file_entry(const QString& account, const std::optional<QString>& secret, QString* error) const;

    QString folder_;
    std::chrono::milliseconds timeout_;
    QString service_;
    // A job that outlived its time-out. QtKeychain runs jobs one after another, so later ones would only
    // queue behind it: until it ends, the store counts as not answering.
    // Shared with the time-outs of reads that did not wait, which may outlive the store.
    std::shared_ptr<QPointer<QKeychain::Job>> stuck_job_ = std::make_shared<QPointer<QKeychain::Job>>();
};
