#include "utils/backup_manager.h"

#include "database/db_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

const QString kBackupPrefix = QStringLiteral("kuvelta_backup_");
const QString kBackupSuffix = QStringLiteral(".db");
const QString kSafetyPrefix = QStringLiteral("temp_backup_");
const QString kRestorePrefix = QStringLiteral("temp_restore_");
// A backup is written under this suffix and renamed once whole, so a killed copy is never taken for one.
const QString kPartSuffix = QStringLiteral(".part");
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QStringList kLedgerTables = {QStringLiteral("firmalar"), QStringLiteral("cariler"), QStringLiteral("hareketler"),
                                   QStringLiteral("ayarlar"), QStringLiteral("hareketler_arsiv")};

QString time_stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool is_backup_name(const QString& name) {
    return name.size() >= kBackupPrefix.size() + kBackupSuffix.size() && name.startsWith(kBackupPrefix) &&
           name.endsWith(kBackupSuffix);
}

struct Connection {
    sqlite3* handle = nullptr;
    ~Connection() {
        if (handle) {
            sqlite3_close_v2(handle);
        }
    }
    QString error() const {
        return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("bellek yetersiz");
    }
};

void open_connection(Connection& connection, const QString& path, int flags) {
    const QByteArray native = QDir::toNativeSeparators(path).toUtf8();
    if (sqlite3_open_v2(native.constData(), &connection.handle, flags, nullptr) != SQLITE_OK) {
        throw std::runtime_error(connection.error().toStdString());
    }
    sqlite3_busy_timeout(connection.handle, 2000);
}

// Content written through SQLite's online backup, so the target's own locks and change counter are honoured.
void sqlite_copy(const QString& source, const QString& target, int target_flags) {
    Connection from;
    open_connection(from, source, SQLITE_OPEN_READONLY);
    Connection to;
    open_connection(to, target, target_flags);
    sqlite3_backup* backup = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!backup) {
        throw std::runtime_error(to.error().toStdString());
    }
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        throw std::runtime_error(to.error().toStdString());
    }
}

// A database in WAL mode keeps committed pages in its -wal file; bytes 18-19 of the header say so.
bool uses_wal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(20);
    return header.size() == 20 && (header.at(18) == 2 || header.at(19) == 2);
}

// The target gets the source's times and is readable by its owner only, whatever the source's bits:
// every copy holds the whole ledger. The times go first, through a read-only handle.
void copy_metadata(const QString& source, const QString& target) {
    const QFileInfo info(source);
    const QDateTime modified = info.lastModified();
    const QDateTime accessed = info.lastRead();
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly) || !file.setFileTime(modified, QFileDevice::FileModificationTime) ||
        !file.setFileTime(accessed, QFileDevice::FileAccessTime)) {
        throw std::runtime_error(
            QStringLiteral("Dosya zamanları aktarılamadı: %1").arg(file.errorString()).toStdString());
    }
    file.close();
    if (!file.setPermissions(kOwnerOnly)) {
        throw std::runtime_error(QStringLiteral("İzinler aktarılamadı: %1").arg(file.errorString()).toStdString());
    }
}

// Whole-file copy that keeps the source's metadata. The ledger runs in the rollback-journal mode and
// every write commits at once, so between data operations the file alone holds every committed write;
// a WAL-mode file is still copied consistently through SQLite.
void copy_file(const QString& source, const QString& target) {
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        throw std::runtime_error(QStringLiteral("Hedef dosya silinemedi: %1").arg(target).toStdString());
    }
    if (uses_wal(source)) {
        sqlite_copy(source, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } else {
        QFile file(source);
        if (!file.copy(target)) {
            throw std::runtime_error(QStringLiteral("Dosya kopyalanamadı: %1").arg(file.errorString()).toStdString());
        }
    }
    copy_metadata(source, target);
}

// Removes the file when it goes out of scope, however the scope is left.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() {
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
    }
};

QString first_row(sqlite3* handle, const char* sql, QString* error, const QByteArray& parameter = {}) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return {};
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (!parameter.isNull()) {
        sqlite3_bind_text(raw, 1, parameter.constData(), int(parameter.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    }
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    return {};
}

// Why the file cannot stand in for the ledger, or empty when it can.
QString check_ledger_file(const QString& path) {
    Connection connection;
    try {
        open_connection(connection, path, SQLITE_OPEN_READONLY);
    } catch (const std::exception& e) {
        return QStringLiteral("Dosya açılamadı: ") + QString::fromUtf8(e.what());
    }
    QString error;
    const QString check = first_row(connection.handle, "PRAGMA quick_check", &error);
    if (!error.isEmpty()) {
        return QStringLiteral("Dosya geçerli bir veritabanı değil: ") + error;
    }
    if (check != QLatin1String("ok")) {
        return QStringLiteral("Veritabanı bozuk: ") + check;
    }
    QStringList missing;
    for (const QString& table : kLedgerTables) {
        const QString count =
            first_row(connection.handle, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", &error,
                      table.toUtf8());
        if (!error.isEmpty()) {
            return QStringLiteral("Dosya geçerli bir veritabanı değil: ") + error;
        }
        if (count != QLatin1String("1")) {
            missing << table;
        }
    }
    if (!missing.isEmpty()) {
        return QStringLiteral("Dosya bir Kuvelta Veresiye veritabanı değil (eksik tablolar: %1)")
            .arg(missing.join(QStringLiteral(", ")));
    }
    return {};
}

// Why the ledger must not be copied as a backup, or empty when it is sound.
QString check_sound(const QString& path) {
    Connection connection;
    try {
        open_connection(connection, path, SQLITE_OPEN_READONLY);
    } catch (const std::exception& e) {
        return QStringLiteral("Veritabanı açılamadı: ") + QString::fromUtf8(e.what());
    }
    QString error;
    const QString check = first_row(connection.handle, "PRAGMA quick_check", &error);
    if (!error.isEmpty()) {
        return QStringLiteral("Veritabanı okunamadı: ") + error;
    }
    if (check != QLatin1String("ok")) {
        return QStringLiteral("Veritabanı dosyası hasarlı (%1); bozuk bir kopya yedek sayılmaz. Son sağlam yedeği "
                              "geri yükleyin.")
            .arg(check);
    }
    return {};
}

} // namespace

BackupManager::BackupManager(const QString& db_path)
    : db_path_(db_path), backup_dir_(QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("backups"))) {
    // A failure here is reported by the command that needs the folder.
    ensure_backup_dir(nullptr);
}

bool BackupManager::ensure_backup_dir(QString* error) const {
    if (QFileInfo(backup_dir_).isDir()) {
        return true;
    }
    if (QDir(QFileInfo(backup_dir_).absolutePath()).mkdir(QStringLiteral("backups"))) {
        QFile::setPermissions(backup_dir_, kOwnerOnly | QFile::ExeOwner);
        return true;
    }
    if (error) {
        *error = QStringLiteral("Yedek klasörü oluşturulamadı: ") + QDir::toNativeSeparators(backup_dir_);
    }
    return false;
}

std::pair<bool, QString> BackupManager::yedek_al() {
    try {
        QString error;
        if (!ensure_backup_dir(&error)) {
            throw std::runtime_error(error.toStdString());
        }
        const QString problem = check_sound(db_path_);
        if (!problem.isEmpty()) {
            throw std::runtime_error(problem.toStdString());
        }
        const QString target = QDir(backup_dir_).filePath(kBackupPrefix + time_stamp() + kBackupSuffix);
        RemoveOnExit part{target + kPartSuffix};
        copy_file(db_path_, part.path);
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            throw std::runtime_error(QStringLiteral("Hedef dosya silinemedi: %1").arg(target).toStdString());
        }
        if (!QFile::rename(part.path, target)) {
            throw std::runtime_error(QStringLiteral("Yedek dosyası yazılamadı: %1").arg(target).toStdString());
        }
        part.path.clear();
        return {true, target};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Yedekleme hatası: ") + QString::fromUtf8(e.what())};
    }
}

// The running program keeps one connection open on the ledger for its whole life. Replacing the file
// (delete and copy, or rename) would leave that connection reading the old, unlinked file, and its next
// write could damage the new one. So the backup's content is written into the existing file through
// SQLite's online backup: it takes the locks and bumps the change counter, and the open connection
// re-reads the restored pages on its next statement.
std::pair<bool, QString> BackupManager::geri_yukle(const QString& backup_path) {
    if (!QFileInfo(backup_path).isFile()) {
        return {false, QStringLiteral("Yedek dosyası bulunamadı")};
    }
    try {
        if (QFileInfo(backup_path).canonicalFilePath() == QFileInfo(db_path_).canonicalFilePath()) {
            throw std::runtime_error("Seçilen dosya kullanılan veritabanının kendisi");
        }
        const QString problem = check_ledger_file(backup_path);
        if (!problem.isEmpty()) {
            throw std::runtime_error(problem.toStdString());
        }
        const QDir data_dir = QFileInfo(db_path_).absoluteDir();
        const QString stamp = time_stamp();

        // Everything that can fail on the backup's content happens on a private copy first: checked,
        // given this version's schema and fresh account totals. The ledger is untouched until it is whole.
        RemoveOnExit prepared{data_dir.filePath(kRestorePrefix + stamp + kBackupSuffix)};
        copy_file(backup_path, prepared.path);
        try {
            DatabaseManager::prepare_restored_copy(prepared.path);
        } catch (const std::exception& e) {
            throw std::runtime_error(
                QStringLiteral("Yedek bu sürüme uyarlanamadı: %1").arg(QString::fromUtf8(e.what())).toStdString());
        }

        RemoveOnExit safety{data_dir.filePath(kSafetyPrefix + stamp + kBackupSuffix)};
        copy_file(db_path_, safety.path);
        try {
            sqlite_copy(prepared.path, db_path_, SQLITE_OPEN_READWRITE);
            copy_metadata(backup_path, db_path_);
        } catch (const std::exception& e) {
            // The online copy is one transaction, so this is for a failure after it: the ledger gets
            // its earlier content back before the failure is reported.
            try {
                sqlite_copy(safety.path, db_path_, SQLITE_OPEN_READWRITE);
            } catch (const std::exception& back) {
                const QString kept = safety.path;
                safety.path.clear();
                throw std::runtime_error(QStringLiteral("%1. Önceki veritabanı geri konulamadı (%2); önceki hali "
                                                        "şu dosyada duruyor: %3")
                                             .arg(QString::fromUtf8(e.what()), QString::fromUtf8(back.what()),
                                                  QDir::toNativeSeparators(kept))
                                             .toStdString());
            }
            throw;
        }
        return {true, QStringLiteral("Veritabanı başarıyla geri yüklendi")};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Geri yükleme hatası: ") + QString::fromUtf8(e.what())};
    }
}

QStringList BackupManager::remove_leftovers(const QString& data_folder) {
    QStringList removed;
    const QDir dir(data_folder);
    for (const QString& name : dir.entryList(
             {kSafetyPrefix + QLatin1Char('*') + kBackupSuffix, kRestorePrefix + QLatin1Char('*') + kBackupSuffix},
             QDir::Files | QDir::Hidden)) {
        if (QFile::remove(dir.filePath(name))) {
            removed << name;
        }
    }
    const QDir backups(dir.filePath(QStringLiteral("backups")));
    for (const QString& name :
         backups.entryList({kBackupPrefix + QLatin1Char('*') + kPartSuffix}, QDir::Files | QDir::Hidden)) {
        if (QFile::remove(backups.filePath(name))) {
            removed << QStringLiteral("backups/") + name;
        }
    }
    return removed;
}

QList<QVariantMap> BackupManager::yedek_listele() const {
    QFileInfoList files;
    const QDir dir(backup_dir_);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (is_backup_name(info.fileName())) {
            files << info;
        }
    }
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.filePath() > b.filePath(); });
    QList<QVariantMap> entries;
    for (const QFileInfo& info : files) {
        entries.append({{QStringLiteral("dosya_adi"), info.fileName()},
                        {QStringLiteral("yol"), info.filePath()},
                        {QStringLiteral("boyut"), info.size()},
                        {QStringLiteral("tarih"), info.lastModified()}});
    }
    return entries;
}

int BackupManager::eski_yedekleri_temizle(int gun_sayisi) {
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-gun_sayisi);
    int deleted = 0;
    const QDir dir(backup_dir_);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        if (!is_backup_name(info.fileName()) || !(info.lastModified() < cutoff)) {
            continue;
        }
        if (!QFile::remove(info.filePath())) {
            return 0;
        }
        ++deleted;
    }
    return deleted;
}

bool BackupManager::otomatik_yedekleme_gerekli_mi(const std::optional<QDateTime>& son_yedek_tarihi) {
    if (!son_yedek_tarihi) {
        return true;
    }
    constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
    return son_yedek_tarihi->msecsTo(QDateTime::currentDateTime()) >= kDay;
}
