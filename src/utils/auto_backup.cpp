#include "utils/auto_backup.h"

#include "database/db_manager.h"
#include "utils/backup_manager.h"
#include "utils/format.h"
#include "utils/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace auto_backup {

namespace {

const QString kAutomaticSuffix = QStringLiteral("_oto");

const QRegularExpression& backup_name() {
    static const QRegularExpression pattern(QStringLiteral("^kuvelta_backup_(\\d{8}_\\d{6})(_oto)?\\.db$"));
    return pattern;
}

} // namespace

int interval_days(int index) {
    static constexpr int kDays[] = {1, 3, 7, 14, 30};
    return index >= 0 && index < 5 ? kDays[index] : 7;
}

std::optional<QDateTime> stamp_of(const QString& file_name) {
    const QRegularExpressionMatch match = backup_name().match(file_name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDateTime stamp = format::parse_file_stamp(match.captured(1));
    if (!stamp.isValid()) {
        return std::nullopt;
    }
    return stamp;
}

bool is_automatic(const QString& file_name) {
    const QRegularExpressionMatch match = backup_name().match(file_name);
    return match.hasMatch() && !match.captured(2).isEmpty();
}

bool is_due(const std::optional<QDateTime>& newest, int days, const QDateTime& now) {
    if (!newest) {
        return true;
    }
    const qint64 elapsed = newest->secsTo(now);
    return elapsed < 0 || elapsed >= qint64(days) * 24 * 60 * 60;
}

std::variant<Plan, Result> plan(DatabaseManager& db, const QString& db_path, const QDateTime& now) {
    Result result;
    int days = 7;
    try {
        if (!settings::get(db, settings::kAutoBackup)) {
            return result;
        }
        days = interval_days(settings::get(db, settings::kBackupInterval));
    } catch (const std::exception& failure) {
        result.status = Result::Status::Failed;
        result.message = QString::fromUtf8(failure.what());
        return result;
    }

    Plan planned{db_path, now, {}};
    const QDir folder(BackupManager(db_path).backup_dir());
    // Every backup counts for the interval, the ones taken by hand too. A stamp in the future (a clock set
    // wrong once, a file from another machine) says nothing about when the last backup was taken.
    std::optional<QDateTime> newest;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const std::optional<QDateTime> stamp = stamp_of(info.fileName());
        if (!stamp) {
            continue;
        }
        if (*stamp <= now && (!newest || *stamp > *newest)) {
            newest = stamp;
        }
        if (is_automatic(info.fileName())) {
            planned.automatic.append({*stamp, info.filePath()});
        }
    }
    if (!is_due(newest, days, now)) {
        result.status = Result::Status::NotDue;
        return result;
    }
    return planned;
}

Result take(const Plan& planned, const QFuture<QString>& verdict) {
    Result result;
    // The start-up check has read the whole file already: its verdict stands for this copy.
    QFuture<QString> check = verdict;
    check.waitForFinished();
    const QString damage = check.result();
    if (!damage.isEmpty()) {
        result.status = Result::Status::Failed;
        result.damaged = true;
        result.message = damage;
        return result;
    }
    const QString name = QStringLiteral("kuvelta_backup_") + planned.now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         kAutomaticSuffix + QStringLiteral(".db");
    const auto [taken, text] = BackupManager(planned.db_path).copy_sound_ledger(name);
    if (!taken) {
        result.status = Result::Status::Failed;
        result.message = text;
        return result;
    }
    result.status = Result::Status::Taken;
    result.path = text;
    QList<std::pair<QDateTime, QString>> automatic = planned.automatic;
    automatic.removeIf([&](const auto& entry) { return QFileInfo(entry.second).fileName() == name; });

    // The one just taken stays whatever the others' names say; of the rest the newest by the stamp in the
    // name (a backup's file time is the ledger's last change, not the backup's moment), and a stamp in the
    // future counts as older than any past one.
    const QDateTime now = planned.now;
    const auto newer = [&now](const std::pair<QDateTime, QString>& a, const std::pair<QDateTime, QString>& b) {
        const bool a_past = a.first <= now;
        const bool b_past = b.first <= now;
        return a_past != b_past ? a_past : a.first > b.first;
    };
    std::sort(automatic.begin(), automatic.end(), newer);
    for (qsizetype i = kKeptBackups - 1; i < automatic.size(); ++i) {
        if (QFile::remove(automatic[i].second)) {
            ++result.removed;
        }
    }
    return result;
}

Result run(DatabaseManager& db, const QString& db_path, const QDateTime& now) {
    std::variant<Plan, Result> planned = plan(db, db_path, now);
    if (const Result* settled = std::get_if<Result>(&planned)) {
        return *settled;
    }
    return take(std::get<Plan>(planned), db.startup_check());
}

} // namespace auto_backup
