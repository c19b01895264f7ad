#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

class DatabaseManager;

// The backup taken at start-up at the interval the settings choose. Automatic backups carry "_oto" in
// their name, so the clean-up that keeps the newest of them never touches a backup taken by hand.
namespace auto_backup {

inline constexpr int kKeptBackups = 10;

// Days between backups for the interval index of the settings (0-4); any other index is the default, 7.
int interval_days(int index);

// The time stamp in a backup's name ("kuvelta_backup_YYYYMMDD_HHMMSS[_oto].db"); no value for other names.
std::optional<QDateTime> stamp_of(const QString& file_name);
bool is_automatic(const QString& file_name);

// True when there is no backup, or the newest stamp is at least `days` old (or lies in the future, where a
// clock was wrong). The run passes the newest stamp that is not in the future.
bool is_due(const std::optional<QDateTime>& newest, int days, const QDateTime& now);

struct Result {
    enum class Status { Off, NotDue, Taken, Failed };
    Status status = Status::Off;
    QString path;         // the new backup, when taken
    QString message;      // the reason, when failed
    int removed = 0;      // older automatic backups deleted
    bool damaged = false; // failed because the start-up check found the ledger damaged
};

// A due backup, as planned on the GUI thread: what take() needs, without the data layer.
struct Plan {
    QString db_path;
    QDateTime now;
    QList<std::pair<QDateTime, QString>> automatic; // the automatic backups there were, by stamp
};

// Reads auto_backup and backup_interval and looks over the backups folder: a Plan when a backup is due,
// otherwise the Result (Off, NotDue, or Failed when the settings cannot be read). Uses the data layer, so
// on its thread only.
std::variant<Plan, Result> plan(DatabaseManager& db, const QString& db_path, const QDateTime& now);

// Waits for the start-up check's verdict and copies the sound ledger (without checking it again), then
// deletes all but the kKeptBackups newest automatic backups, the new one always kept. Touches files only,
// so it may run on a thread of its own. Never throws.
Result take(const Plan& planned, const QFuture<QString>& verdict);

// plan() and take() in one, on the calling thread.
Result run(DatabaseManager& db, const QString& db_path, const QDateTime& now = QDateTime::currentDateTime());

} // namespace auto_backup
