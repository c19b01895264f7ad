// The automatic backup at start-up on the large ledger, when it is due: reading the two settings, the
// look over the backups folder, the backup itself, its mark and the clean-up. Interleaved with its floor,
// a plain copy of the ledger file into the same folder, and beside the backup manager's yedek_al alone.
#include "interleave.h"
#include "ledger_generator.h"

#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "utils/auto_backup.h"
#include "utils/backup_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

void empty_folder(const QString& path) {
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files)) {
        folder.remove(name);
    }
}

void BM_AutoBackup_Due(benchmark::State& state) {
    QTemporaryDir home;
    const QString database = install_ledger(home.path(), kLargeLedger);
    DatabaseManager& db = DatabaseManager::instance();
    db.ayar_kaydet(settings_key::kBackupInterval, QStringLiteral("0"));
    const QString backups = QDir(DatabaseManager::data_folder()).filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    const QString floor_target = QDir(backups).filePath(QStringLiteral("kopya.db"));

    interleave(state,
               {{"ours",
                 [&] {
                     const auto_backup::Result result = auto_backup::run(db, database);
                     if (result.status != auto_backup::Result::Status::Taken) {
                         throw std::runtime_error(result.message.toStdString());
                     }
                 },
                 [&] { empty_folder(backups); }},
                // The backup manager's own part (its check of the ledger and the copy), for what the rest costs.
                {"yedek_al",
                 [&] {
                     if (!BackupManager(database).yedek_al().first) {
                         throw std::runtime_error("yedek_al failed");
                     }
                 },
                 [&] { empty_folder(backups); }},
                {"copy",
                 [&] {
                     if (!QFile::copy(database, floor_target)) {
                         throw std::runtime_error("copy failed");
                     }
                 },
                 [&] { empty_folder(backups); }}},
               false);
    DatabaseManager::close();
}

} // namespace

BENCHMARK(BM_AutoBackup_Due)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
