/*
 * Backs up the ledger and starts the carry-over just when that succeeded. The backup's path enters
 * the result before the carry-over, so a failed carry-over still reports where the backup is.
 */
#include "utils/year_end.h"

#include "database/db_manager.h"
#include "utils/backup_manager.h"

namespace year_end {

Result run(DatabaseManager& db, const QString& db_path, const QString& year) {
    Result result;
    const auto [backed_up, backup] = BackupManager(db_path).yedek_al();
    if (!backed_up) {
        result.status = Result::Status::BackupFailed;
        result.message = backup;
        return result;
    }
    result.backup_path = backup;
    try {
        db.yil_devri_yap(year);
    } catch (const std::exception& failure) {
        result.status = Result::Status::CarryOverFailed;
        result.message = QString::fromUtf8(failure.what());
    }
    return result;
}

} // namespace year_end
