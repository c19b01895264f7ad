#pragma once

#include <QString>

class DatabaseManager;

// The year-end run: a backup of the ledger first, then the carry-over of the chosen year. The carry-over
// cannot be undone, so it never runs without the backup. Never throws; the window asks and shows.
namespace year_end {

struct Result {
    enum class Status { Done, BackupFailed, CarryOverFailed };
    Status status = Status::Done;
    QString backup_path; // the backup taken before the carry-over
    QString message;     // the backup manager's or the data layer's text, on a failure
};

Result run(DatabaseManager& db, const QString& db_path, const QString& year);

} // namespace year_end
