/*
 * Reads, writes and deletes secrets in the platform's password store through QtKeychain, with a
 * JSON file in folder_ for when that store can't take one. Reading looks in the file first and
 * then asks the store; writing tries the store first and then either clears the file's entry or,
 * if the store failed, puts the secret there. Answers of the store are reduced to a JobResult, and
 * from that to a CredentialRead. A job that runs out of time is noted in stuck_job_, and while it
 * is set no further job is started.
 */
#include "utils/credential_store.h"

#include "utils/files.h"

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#ifdef VERESIYE_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#endif

#include <algorithm>
#include <memory>

namespace {

const QString kFileName = QStringLiteral("credentials.json");

// Leaves the brackets out when there is no detail.
QString with_detail(const QString& lead, const QString& detail) {
    return detail.isEmpty() ? lead : lead + QStringLiteral(" (") + detail + QLatin1Char(')');
}

// Three significant digits without trailing zeros: 1500 ms reads "1.5", 20000 ms reads "20".
QString no_answer(std::chrono::milliseconds timeout) {
    return QStringLiteral("Parola deposu %1 saniye içinde yanıt vermedi (kilitli olabilir)")
        .arg(QString::number(double(timeout.count()) / 1000.0, 'g', 3));
}

const QString kLocked = QStringLiteral("Parola deposu kilitli; kilidi açılmadan şifre okunamıyor");

#ifdef VERESIYE_SECRET_SERVICE
// QtKeychain reports an entry in a locked collection as not found: the Secret Service itself says whether
// one is there.
QDBusMessage locked_search(const QString& service, const QString& account) {
    // The map type must be known to QtDBus before it is put into a message; the static makes that
    // happen once.
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // These attribute names have to match the ones QtKeychain files its entries under, or the
    // search finds nothing.
    call << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}});
    return call;
}

// SearchItems answers with two lists, unlocked items and then locked ones, so index 1 is the one
// to look at. An error reply counts as nothing locked.
bool holds_locked_item(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        return false;
    }
    return !qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).isEmpty();
}
#endif

// Looks for known pieces of D-Bus error text, ignoring case. A wording that is not listed makes
// result_of() report a refusal instead of a missing store.
bool no_store_text(const QString& error) {
    static const QStringList kNoStore = {QStringLiteral("Could not connect"), QStringLiteral("ServiceUnknown"),
                                         QStringLiteral("not provided by any"), QStringLiteral("No such interface"),
                                         QStringLiteral("Unknown method")};
    return std::any_of(kNoStore.cbegin(), kNoStore.cend(),
                       [&error](const QString& text) { return error.contains(text, Qt::CaseInsensitive); });
}

} // namespace

// The plain version: fetch() still blocks, but from the event loop, so done is not called before
// this returns. The store must live until then; if context is destroyed first, done is not called
// at all.
void CredentialStore::fetch_async(const QString& account, QObject* context, std::function<void(CredentialRead)> done) {
    QTimer::singleShot(0, context, [this, account, done = std::move(done)] { done(fetch(account)); });
}

// Missing and unreadable both become nullopt here; callers who must tell them apart use fetch().
std::optional<QString> CredentialStore::read(const QString& account) {
    CredentialRead result = fetch(account);
    if (!result.found()) {
        return std::nullopt;
    }
    return result.secret;
}

SystemCredentialStore::SystemCredentialStore(QString folder, std::chrono::milliseconds timeout, QString service)
    : folder_(std::move(folder)), timeout_(timeout), service_(std::move(service)) {}

QString SystemCredentialStore::fallback_path() const {
    return QDir(folder_).filePath(kFileName);
}

// Reduces QtKeychain's error codes to the few cases the callers act on. NoStore and NotFound can
// pass as "no secret", while Refused means one may be there, so the message goes along.
SystemCredentialStore::JobResult SystemCredentialStore::result_of(QKeychain::Job* job) {
    JobResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.outcome = Outcome::Done;
        // Write and delete jobs end here too; the cast gives null for them and the text stays
        // empty.
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(job)) {
            result.text = reader->textData();
        }
        break;
    case QKeychain::EntryNotFound:
        result.outcome = Outcome::NotFound;
        break;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        result.outcome = Outcome::Refused;
        result.message = with_detail(QStringLiteral("Parola deposu erişime izin vermedi"), job->errorString());
        break;
    case QKeychain::CouldNotDeleteEntry:
        result.outcome = Outcome::Refused;
        result.message = with_detail(QStringLiteral("Parola deposundaki kayıt silinemedi"), job->errorString());
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        result.outcome = Outcome::NoStore;
        result.message = with_detail(QStringLiteral("Parola deposu yok"), job->errorString());
        break;
    default:
        // No session bus, or no Secret Service on it, fails at once and says so only in its text; a locked
        // or broken store says why.
        result.outcome = no_store_text(job->errorString()) ? Outcome::NoStore : Outcome::Refused;
        result.message = with_detail(QStringLiteral("Parola deposuna ulaşılamadı"), job->errorString());
        break;
    }
    return result;
}

// Makes a job look synchronous by running a local event loop until it answers or timeout_ passes.
// Timers and other non-input events are still handled meanwhile, so other code can run before this
// returns.
SystemCredentialStore::JobResult SystemCredentialStore::run(QKeychain::Job* job) {
    job->setAutoDelete(true);
    JobResult result;
    bool finished = false;
    QEventLoop loop;
    // The loop is the context, so an answer after the time-out finds the connection gone and does
    // not write to locals that no longer exist. The result is taken inside the slot because the
    // job deletes itself afterwards.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        result = result_of(done);
        loop.quit();
    });
    QTimer::singleShot(timeout_, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(); quit() would then have come before exec(), and the loop
    // would sit until the time-out.
    if (!finished) {
        // Clicks wait until the store answers, so no command can run twice meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        *stuck_job_ = job;
        result.outcome = Outcome::TimedOut;
        result.message = no_answer(timeout_);
    }
    return result;
}

// An empty text counts as no secret, like a missing entry or a missing store. A refusal or
// time-out stays distinct, so nobody takes it for "no password saved".
CredentialRead SystemCredentialStore::read_of(const JobResult& result) {
    switch (result.outcome) {
    case Outcome::Done:
        return result.text.isEmpty() ? CredentialRead{} : CredentialRead{CredentialRead::State::Found, result.text, {}};
    case Outcome::NotFound:
    case Outcome::NoStore:
        return {};
    case Outcome::Refused:
    case Outcome::TimedOut:
        break;
    }
    return {CredentialRead::State::Unreadable, {}, result.message};
}

// The checks that need no job. nullopt means the platform store has to be asked; any other value
// is the final answer.
std::optional<CredentialRead> SystemCredentialStore::from_file(const QString& account) {
    QString error;
    // The file comes first because write() leaves an entry there only when the platform store did
    // not take the newer secret.
    if (const std::optional<QString> entry = file_entry(account, &error)) {
        if (!entry->isEmpty()) {
            return CredentialRead{CredentialRead::State::Found, *entry, {}};
        }
        // An empty entry left by an earlier version hides whatever the platform store holds: mend it.
        QString ignored;
        // A failure is ignored on purpose: the entry is treated as absent either way, and the next
        // read tries again.
        set_file_entry(account, std::nullopt, &ignored);
    } else if (!error.isEmpty()) {
        // Going on to the platform store could bring up an older secret than the one in the
        // unreadable file.
        return CredentialRead{CredentialRead::State::Unreadable, {}, error};
    }
    if (*stuck_job_) {
        return CredentialRead{CredentialRead::State::Unreadable, {}, no_answer(timeout_)};
    }
    return std::nullopt;
}

// Worth asking only after the store reported nothing, since that is the answer a locked entry
// gives as well. Without the Secret Service it is false.
bool SystemCredentialStore::locked(const QString& account) const {
#ifdef VERESIYE_SECRET_SERVICE
    // Blocks without an event loop, for at most the time-out.
    return holds_locked_item(
        QDBusConnection::sessionBus().call(locked_search(service_, account), QDBus::Block, int(timeout_.count())));
#else
    Q_UNUSED(account);
    return false;
#endif
}

// The lock is checked after the job has answered and has a time-out of its own, so with 5 seconds
// set a call can take nearly 10.
CredentialRead SystemCredentialStore::fetch(const QString& account) {
    if (std::optional<CredentialRead> early = from_file(account)) {
        return *early;
    }
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(account);
    const JobResult result = run(job);
    CredentialRead read = read_of(result);
    // NoStore is left out because there is no service to ask about a lock.
    if (read.state == CredentialRead::State::Missing && result.outcome != Outcome::NoStore && locked(account)) {
        return {CredentialRead::State::Unreadable, {}, kLocked};
    }
    return read;
}

// The same steps as fetch() without blocking. The slots capture copies instead of this, so the
// answer does not depend on the store object still existing. If context goes away, its timer and
// connections go too, and done is not called.
void SystemCredentialStore::fetch_async(const QString& account, QObject* context,
                                        std::function<void(CredentialRead)> done) {
    if (std::optional<CredentialRead> early = from_file(account)) {
        // Through a zero timer, so the caller gets no answer before this function has returned.
        QTimer::singleShot(0, context, [early = *early, done = std::move(done)] { done(early); });
        return;
    }
    // Called once: by the answer or by the time-out, whichever comes first.
    auto pending = std::make_shared<std::function<void(CredentialRead)>>(std::move(done));
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    const auto deliver = [pending, timer](const CredentialRead& read) {
        if (*pending) {
            timer->deleteLater();
            // Emptied before the call, so a second answer, even one arriving while done runs,
            // finds nothing left to call.
            const auto call = std::exchange(*pending, {});
            call(read);
        }
    };
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(true);
    job->setKey(account);
    // The job deletes itself once finished, which can be before the time-out fires.
    QPointer<QKeychain::Job> watched(job);
    QObject::connect(
        job, &QKeychain::Job::finished, context,
        [deliver, context, service = service_, account, timeout = timeout_](QKeychain::Job* finished) {
            const JobResult result = result_of(finished);
            const CredentialRead read = read_of(result);
#ifdef VERESIYE_SECRET_SERVICE
            // Nothing found may mean locked, so a second question goes out and deliver() waits for
            // its reply. The timer keeps running and covers both steps together.
            if (read.state == CredentialRead::State::Missing && result.outcome != Outcome::NoStore) {
                auto* watcher = new QDBusPendingCallWatcher(
                    QDBusConnection::sessionBus().asyncCall(locked_search(service, account), int(timeout.count())),
                    context);
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [deliver, read, watcher] {
                    watcher->deleteLater();
                    deliver(holds_locked_item(watcher->reply())
                                ? CredentialRead{CredentialRead::State::Unreadable, {}, kLocked}
                                : read);
                });
                return;
            }
#else
            Q_UNUSED(context);
            Q_UNUSED(service);
            Q_UNUSED(account);
            Q_UNUSED(timeout);
#endif
            deliver(read);
        });
    QObject::connect(timer, &QTimer::timeout, context, [deliver, stuck = stuck_job_, timeout = timeout_, watched] {
        // Null when the job has answered and only the lock search is late; then no job is marked
        // as stuck.
        if (watched) {
            *stuck = watched.data();
        }
        deliver({CredentialRead::State::Unreadable, {}, no_answer(timeout)});
    });
    timer->start(timeout_);
    job->start();
}

// An empty secret means delete. For a non-empty one, true means it is in the platform store or,
// failing that, in the file, where from_file() finds it first.
std::pair<bool, QString> SystemCredentialStore::write(const QString& account, const QString& secret) {
    QString error;
    JobResult result;
    // Treated like a fresh time-out without starting another job, so a new secret still reaches
    // the file.
    if (*stuck_job_) {
        result.outcome = Outcome::TimedOut;
        result.message = no_answer(timeout_);
    } else {
        QKeychain::Job* job = nullptr;
        if (secret.isEmpty()) {
            job = new QKeychain::DeletePasswordJob(service_);
        } else {
            auto* writer = new QKeychain::WritePasswordJob(service_);
            writer->setTextData(secret);
            job = writer;
        }
        job->setKey(account);
        result = run(job);
    }
    // Nothing to delete is a success for a deletion, but NotFound is believed only once the lock
    // check below has passed.
    const bool removed =
        secret.isEmpty() && (result.outcome == Outcome::NotFound || result.outcome == Outcome::NoStore);
    if (removed && result.outcome == Outcome::NotFound && locked(account)) {
        return {false, kLocked + QStringLiteral("; kayıtlı şifre silinemedi.")};
    }
    if (result.outcome == Outcome::Done || removed) {
        // The platform store holds the newest value now (or there is none): an older one in the file must
        // not shadow it.
        if (!set_file_entry(account, std::nullopt, &error)) {
            // Reported as a failure although the platform store has the change, because reads
            // would still return the file's old entry.
            return {false, error};
        }
        return {true, {}};
    }
    if (secret.isEmpty()) {
        // The platform store may still hold the secret and nothing in the file may hide it.
        return {false, result.message + QStringLiteral("; kayıtlı şifre silinemedi.")};
    }
    // Rather than lose what the operator typed.
    if (!set_file_entry(account, secret, &error)) {
        // Without a store the file was the only place to write, so its error says it all;
        // otherwise both reasons are given.
        return {false, result.outcome == Outcome::NoStore ? error : result.message + QStringLiteral("; ") + error};
    }
    return {true, {}};
}

// Two kinds of nullopt: with error untouched there is no entry, with error set the file could not
// be opened. Content that is not a JSON object, or a value that is not a string, counts as no
// entry.
std::optional<QString> SystemCredentialStore::file_entry(const QString& account, QString* error) const {
    QFile file(fallback_path());
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Parola dosyası okunamadı: ") + file.errorString();
        return std::nullopt;
    }
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    const auto it = entries.constFind(account);
    if (it == entries.constEnd() || !it->isString()) {
        return std::nullopt;
    }
    return it->toString();
}

// nullopt removes the entry, a value inserts or replaces it. The whole file is read and written
// back, so the entries of other accounts are carried along.
bool SystemCredentialStore::set_file_entry(const QString& account, const std::optional<QString>& secret,
                                           QString* error) const {
    const QString path = fallback_path();
    QJsonObject entries;
    QFile current(path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Parola dosyası okunamadı: ") + current.errorString();
            return false;
        }
        entries = QJsonDocument::fromJson(current.readAll()).object();
        current.close();
    } else if (!secret) {
        // Nothing to remove, and no file is created for it.
        return true;
    }
    if (secret) {
        entries.insert(account, *secret);
    } else {
        // The file is not rewritten when there is nothing to change.
        if (!entries.contains(account)) {
            return true;
        }
        entries.remove(account);
    }
    // Reached only after a removal, since an insert leaves at least one entry. The file goes with
    // its last entry.
    if (entries.isEmpty()) {
        if (!QFile::remove(path)) {
            *error = QStringLiteral("Parola dosyası silinemedi: ") + QDir::toNativeSeparators(path);
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(folder_)) {
        *error = QStringLiteral("Parola dosyası yazılamadı: ") + QDir::toNativeSeparators(folder_);
        return false;
    }
    // QSaveFile writes to a temporary file and moves it into place on commit, so a failure before
    // that leaves the old entries as they were.
    QSaveFile file(path);
    // Readable by its user only, before a byte of the secret is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        *error = QStringLiteral("Parola dosyası yazılamadı: ") + file.errorString();
        return false;
    }
    // The commit syncs the bytes; the folder's sync keeps the move into place.
    if (const auto [synced, message] = files::sync_folder_of(path); !synced) {
        *error = QStringLiteral("Parola dosyası yazılamadı: ") + message;
        return false;
    }
    return true;
}
