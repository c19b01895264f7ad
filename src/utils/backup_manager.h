#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

// Time-stamped whole-file copies of the ledger in <data folder>/backups, and restoring one of them.
// Never throws: the two commands report through a (success, message) pair.
class BackupManager final {
public:
    explicit BackupManager(const QString& db_path);

    // (true, full path of the new backup) or (false, "Yedekleme hatası: ...").
    std::pair<bool, QString> yedek_al();
    // A backup of a ledger already found sound (the start-up check's verdict) under `file_name` in the
    // backups folder, copied through SQLite's online backup without reading the whole file once more to
    // check it. The same pair as yedek_al.
    std::pair<bool, QString> copy_sound_ledger(const QString& file_name);
    // Replaces the ledger's content with a checked and upgraded copy of a backup; on
    // (false, "Geri yükleme hatası: ...") the ledger holds what it held before.
    std::pair<bool, QString> geri_yukle(const QString& backup_path);
    // dosya_adi, yol, boyut, tarih of every backup, newest name first.
    QList<QVariantMap> yedek_listele() const;
    // Deletes backups last modified more than gun_sayisi days ago; returns how many went.
    int eski_yedekleri_temizle(int gun_sayisi = 30);
    // True when no backup is known or the last one is at least a day old.
    static bool otomatik_yedekleme_gerekli_mi(const std::optional<QDateTime>& son_yedek_tarihi = std::nullopt);

    QString backup_dir() const { return backup_dir_; }

    // What a killed backup or restore left in the data folder: safety copies, prepared copies and
    // half-written backups. The ledger is whole either way (each copy into it is one transaction).
    // Call only while holding the data folder (after DatabaseManager::instance()). Returns the names.
    static QStringList remove_leftovers(const QString& data_folder);

private:
    std::pair<bool, QString> write_backup(const QString& file_name, bool online);
    bool ensure_backup_dir(QString* error) const;

    QString db_path_;
    QString backup_dir_;
};
