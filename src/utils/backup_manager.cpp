#include "utils/backup_manager.h"

#include "database/db_manager.h"
#include "database/sqlite.h"
#include "utils/files.h"
#include "utils/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

const QString kBackupPrefix = QStringLiteral("kuvelta_backup_");
const QString kBackupSuffix = QStringLiteral(".db");
const QString kSafetyPrefix = QStringLiteral("temp_backup_");
const QString kRestorePrefix = QStringLiteral("temp_restore_");
// A backup is written under this suffix and renamed once whole, so a killed copy is never taken for one.
const QString kPartSuffix = QStringLiteral(".part");
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString time_stamp() {
    return format::file_stamp(QDateTime::currentDateTime());
}

bool is_backup_name(const QString& name) {
    return name.size() >= kBackupPrefix.size() + kBackupSuffix.size() && name.startsWith(kBackupPrefix) &&
           name.endsWith(kBackupSuffix);
}

// Content written through SQLite's online backup, so the target's own locks and change counter are honoured.
void sqlite_copy(const QString& source, const QString& target, sqlite::Connection::Mode target_mode) {
    sqlite::Connection from;
    from.open(source, sqlite::Connection::Mode::ReadOnly);
    from.set_busy_timeout(sqlite::kBusyTimeoutMs);
    sqlite::Connection to;
    to.open(target, target_mode);
    to.set_busy_timeout(sqlite::kBusyTimeoutMs);
    to.copy_from(from);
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

void throw_on_failure(const std::pair<bool, QString>& result) {
    if (!result.first) {
        throw std::runtime_error(result.second.toStdString());
    }
}

// Whole-file copy with the source's times, readable by its owner only whatever the source's bits: every
// copy holds the whole ledger. The ledger runs in the rollback-journal mode and every write commits at
// once, so between data operations the file alone holds every committed write; a WAL-mode file is still
// copied consistently through SQLite.
void copy_file(const QString& source, const QString& target) {
    if (!uses_wal(source)) {
        throw_on_failure(files::copy_file(source, target, kOwnerOnly));
        return;
    }
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        throw std::runtime_error(QStringLiteral("Hedef dosya silinemedi: %1").arg(target).toStdString());
    }
    sqlite_copy(source, target, sqlite::Connection::Mode::ReadWriteCreate);
    throw_on_failure(files::copy_times_and_mode(source, target, kOwnerOnly));
}

// Removes the file when it goes out of scope, however the scope is left, and every file SQLite may have
// put beside it (a journal, or the -wal and -shm of a file in WAL mode): they hold ledger data too.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() {
        if (!path.isEmpty()) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                QFile::remove(path + QLatin1String(suffix));
            }
        }
    }
};

// Opens the file for reading only; SQLite's message when it cannot, empty otherwise.
QString open_read_only(sqlite::Connection& connection, const QString& path) {
    try {
        connection.open(path, sqlite::Connection::Mode::ReadOnly);
        connection.set_busy_timeout(sqlite::kBusyTimeoutMs);
    } catch (const sqlite::Failure& failure) {
        return failure.message();
    }
    return {};
}

// A logo path in a backup may name anything on this machine (a FIFO, a device, a huge file): whatever is there
// and cannot be read as a logo is forgotten in the prepared copy, so no start reads it. A path to nothing
// stays: it only shows the placeholder.
void forget_unreadable_logos(const QString& prepared) {
    sqlite::Connection connection;
    connection.open(prepared, sqlite::Connection::Mode::ReadWrite);
    connection.set_busy_timeout(sqlite::kBusyTimeoutMs);
    sqlite::Statement logos(connection, QStringLiteral("SELECT id, logo_yolu FROM firmalar "
                                                       "WHERE logo_yolu IS NOT NULL AND logo_yolu <> ''"));
    logos.bind({});
    sqlite::Statement forget(connection, QStringLiteral("UPDATE firmalar SET logo_yolu = NULL WHERE id = ?"));
    for (const RowMap& row : logos.fetch_all()) {
        const QString path = row.value(QStringLiteral("logo_yolu")).toString();
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && files::read_logo(path).isNull()) {
            forget.bind({row.value(QStringLiteral("id"))});
            forget.fetch_all();
        }
    }
}

// Why the ledger must not be copied as a backup, or empty when it is sound.
QString check_sound(const QString& path) {
    sqlite::Connection connection;
    if (const QString error = open_read_only(connection, path); !error.isEmpty()) {
        return QStringLiteral("Veritabanı açılamadı: ") + error;
    }
    const QString check = DatabaseManager::damage_in(path);
    if (!check.isEmpty()) {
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
    const QString problem = check_sound(db_path_);
    if (!problem.isEmpty()) {
        return {false, QStringLiteral("Yedekleme hatası: ") + problem};
    }
    return write_backup(kBackupPrefix + time_stamp() + kBackupSuffix, false);
}

std::pair<bool, QString> BackupManager::copy_sound_ledger(const QString& file_name) {
    return write_backup(file_name, true);
}

std::pair<bool, QString> BackupManager::write_backup(const QString& file_name, bool online) {
    try {
        QString error;
        if (!ensure_backup_dir(&error)) {
            throw std::runtime_error(error.toStdString());
        }
        const QString target = QDir(backup_dir_).filePath(file_name);
        RemoveOnExit part{target + kPartSuffix};
        if (online) {
            if (QFileInfo::exists(part.path) && !QFile::remove(part.path)) {
                throw std::runtime_error(QStringLiteral("Hedef dosya silinemedi: %1").arg(part.path).toStdString());
            }
            sqlite::Connection from;
            from.open(db_path_, sqlite::Connection::Mode::ReadOnly);
            from.set_busy_timeout(sqlite::kBusyTimeoutMs);
            sqlite::Connection to;
            to.open(part.path, sqlite::Connection::Mode::ReadWriteCreate);
            // A new file under a name no one reads until the rename: a killed copy is removed at the next
            // start, so it needs no journal and no waits for the disk, as a plain file copy has none.
            to.execute(QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"));
            to.copy_from(from);
            throw_on_failure(files::copy_times_and_mode(db_path_, part.path, kOwnerOnly));
        } else {
            copy_file(db_path_, part.path);
        }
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
        const QDir data_dir = QFileInfo(db_path_).absoluteDir();
        const QString stamp = time_stamp();

        // Everything that can fail on the backup's content happens on private copies first: the backup's
        // copy is checked, and its records go into a new file of this version's schema with fresh account
        // totals. The ledger is untouched until that file is whole.
        RemoveOnExit copied{data_dir.filePath(kRestorePrefix + stamp + kBackupSuffix)};
        RemoveOnExit rebuilt{data_dir.filePath(kRestorePrefix + stamp + QStringLiteral("_yeni") + kBackupSuffix)};
        copy_file(backup_path, copied.path);
        DatabaseManager::prepare_restored_copy(copied.path, rebuilt.path);
        forget_unreadable_logos(rebuilt.path);

        RemoveOnExit safety{data_dir.filePath(kSafetyPrefix + stamp + kBackupSuffix)};
        copy_file(db_path_, safety.path);
        try {
            sqlite_copy(rebuilt.path, db_path_, sqlite::Connection::Mode::ReadWrite);
            throw_on_failure(files::copy_times_and_mode(backup_path, db_path_, kOwnerOnly));
        } catch (const std::exception& e) {
            // The online copy is one transaction, so this is for a failure after it: the ledger gets
            // its earlier content back before the failure is reported.
            try {
                sqlite_copy(safety.path, db_path_, sqlite::Connection::Mode::ReadWrite);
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
    // The prepared copy is opened by SQLite, so a killed restore can leave its journal beside it too.
    for (const QString& name : dir.entryList({kSafetyPrefix + QLatin1Char('*') + kBackupSuffix + QLatin1Char('*'),
                                              kRestorePrefix + QLatin1Char('*') + kBackupSuffix + QLatin1Char('*')},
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
