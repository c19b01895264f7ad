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

Result run(DatabaseManager& db, const QString& db_path, const QDateTime& now) {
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

    BackupManager manager(db_path);
    const QDir folder(manager.backup_dir());
    // Every backup counts for the interval, the ones taken by hand too.
    std::optional<QDateTime> newest;
    QList<std::pair<QDateTime, QString>> automatic;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const std::optional<QDateTime> stamp = stamp_of(info.fileName());
        if (!stamp) {
            continue;
        }
        if (!newest || *stamp > *newest) {
            newest = stamp;
        }
        if (is_automatic(info.fileName())) {
            automatic.append({*stamp, info.filePath()});
        }
    }
    if (!is_due(newest, days, now)) {
        result.status = Result::Status::NotDue;
        return result;
    }

    const auto [taken, text] = manager.yedek_al();
    if (!taken) {
        result.status = Result::Status::Failed;
        result.message = text;
        return result;
    }
    const QFileInfo backup(text);
    const QString marked = backup.dir().filePath(backup.completeBaseName() + kAutomaticSuffix + QStringLiteral(".db"));
    if (QFile::exists(marked)) {
        QFile::remove(marked);
    }
    if (!QFile::rename(text, marked)) {
        // Kept under its plain name, it counts as taken by hand: never cleaned, but the backup is there.
        result.status = Result::Status::Taken;
        result.path = text;
        return result;
    }
    result.status = Result::Status::Taken;
    result.path = marked;
    automatic.removeIf([&](const auto& entry) { return entry.second == marked; });
    if (const std::optional<QDateTime> stamp = stamp_of(QFileInfo(marked).fileName())) {
        automatic.append({*stamp, marked});
    }

    // By the stamp in the name: a backup's file time is the ledger's last change, not the backup's moment.
    std::sort(automatic.begin(), automatic.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = kKeptBackups; i < automatic.size(); ++i) {
        if (QFile::remove(automatic[i].second)) {
            ++result.removed;
        }
    }
    return result;
}

} // namespace auto_backup
