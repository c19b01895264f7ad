#include "utils/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

namespace {

const QString kFileName = QStringLiteral("credentials.json");

QString with_detail(const QString& lead, const QString& detail) {
    return detail.isEmpty() ? lead : lead + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace

SystemCredentialStore::SystemCredentialStore(QString folder, std::chrono::milliseconds timeout, QString service)
    : folder_(std::move(folder)), timeout_(timeout), service_(std::move(service)) {}

QString SystemCredentialStore::fallback_path() const {
    return QDir(folder_).filePath(kFileName);
}

SystemCredentialStore::JobResult SystemCredentialStore::run(QKeychain::Job* job) {
    job->setAutoDelete(true);
    JobResult result;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        switch (done->error()) {
        case QKeychain::NoError:
            result.outcome = Outcome::Done;
            if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
                result.text = reader->textData();
            }
            break;
        case QKeychain::EntryNotFound:
            result.outcome = Outcome::NotFound;
            break;
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            result.outcome = Outcome::Refused;
            result.message = with_detail(QStringLiteral("Parola deposu erişime izin vermedi"), done->errorString());
            break;
        case QKeychain::CouldNotDeleteEntry:
            result.outcome = Outcome::Refused;
            result.message = with_detail(QStringLiteral("Parola deposundaki kayıt silinemedi"), done->errorString());
            break;
        default:
            // No backend, or no Secret Service on the bus.
            result.outcome = Outcome::NoStore;
            result.message = with_detail(QStringLiteral("Parola deposuna ulaşılamadı"), done->errorString());
            break;
        }
        loop.quit();
    });
    QTimer::singleShot(timeout_, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        // Clicks wait until the store answers, so no command can run twice meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        stuck_job_ = job;
        result.outcome = Outcome::NoStore;
        result.message = QStringLiteral("Parola deposu yanıt vermedi");
    }
    return result;
}

std::optional<QString> SystemCredentialStore::read(const QString& account) {
    QString ignored;
    if (const std::optional<QString> entry = file_entry(account, &ignored)) {
        return entry->isEmpty() ? std::nullopt : entry;
    }
    if (stuck_job_) {
        return std::nullopt;
    }
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(account);
    const JobResult result = run(job);
    if (result.outcome != Outcome::Done || result.text.isEmpty()) {
        return std::nullopt;
    }
    return result.text;
}

std::pair<bool, QString> SystemCredentialStore::write(const QString& account, const QString& secret) {
    QString error;
    if (!stuck_job_) {
        QKeychain::Job* job = nullptr;
        if (secret.isEmpty()) {
            job = new QKeychain::DeletePasswordJob(service_);
        } else {
            auto* writer = new QKeychain::WritePasswordJob(service_);
            writer->setTextData(secret);
            job = writer;
        }
        job->setKey(account);
        const JobResult result = run(job);
        if (result.outcome == Outcome::Done || (secret.isEmpty() && result.outcome == Outcome::NotFound)) {
            // The platform store holds the newest value now; an older one in the file must not shadow it.
            if (!set_file_entry(account, std::nullopt, &error)) {
                return {false, error};
            }
            return {true, {}};
        }
        if (result.outcome == Outcome::Refused) {
            return {false, result.message};
        }
    }
    // An empty entry is kept as a removal, so a value left in an unreachable platform store stays hidden.
    if (!set_file_entry(account, secret, &error)) {
        return {false, error};
    }
    return {true, {}};
}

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
        return true;
    }
    if (secret) {
        entries.insert(account, *secret);
    } else {
        if (!entries.contains(account)) {
            return true;
        }
        entries.remove(account);
    }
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
    QSaveFile file(path);
    // Readable by its user only, before a byte of the secret is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        *error = QStringLiteral("Parola dosyası yazılamadı: ") + file.errorString();
        return false;
    }
    return true;
}
