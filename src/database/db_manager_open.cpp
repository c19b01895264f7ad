#include "database/db_manager.h"
#include "database/db_manager_internal.h"
#include "database/folder_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QFuture>
#include <QPromise>

#include <thread>

using namespace db_internal;

namespace {

const char* const kRebuildTotals = "DELETE FROM cari_toplamlari;"
                                   "INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi;"
                                   "DELETE FROM gunluk_toplamlar;"
                                   "INSERT INTO gunluk_toplamlar SELECT * FROM gunluk_toplam_hesabi;";

// A kept table of this version's shape holds the column named beside it. A ledger whose kept figures
// lack one (written before they existed, or in an older shape) gets them made afresh.
const QList<QPair<QString, QString>> kKeptTables = {
    {QStringLiteral("cari_toplamlari"), QStringLiteral("borc_ince")},
    {QStringLiteral("gunluk_toplamlar"), QStringLiteral("alacak_satir")},
};
const char* const kDropKeptTables = "DROP TABLE IF EXISTS cari_toplamlari; DROP TABLE IF EXISTS gunluk_toplamlar;";

// A backup copied over the ledger by hand would bring its damage or foreign definitions along; the
// restore in the settings checks it and rebuilds it into a clean file.
QString damage_message(const QString& damage, const QString& path) {
    const QString backups = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("backups"));
    return QStringLiteral("Veritabanı dosyası hasarlı (%1).\n\n"
                          "Son sağlam yedeği programın içinden geri yükleyin: "
                          "Ayarlar → ⚙ Genel Ayarlar → 💾 Yedekleme → ♻️ Geri Yükle. "
                          "Geri yükleme yedeği denetler ve temiz bir veritabanına aktarır; "
                          "yedeği veritabanının üzerine elle kopyalamayın.\n\n"
                          "Yedekler klasörü: %2")
        .arg(damage, QDir::toNativeSeparators(backups));
}

} // namespace

namespace db_internal {

// quick_check's first findings on the connection and how many more it made, or empty when the file is sound.
QString damage_found(const sqlite::Connection& connection) {
    constexpr int kShown = 3;
    // quick_check's own limit: it stops after this many findings.
    constexpr int kLimit = 100;
    QStringList problems;
    qsizetype found = 0;
    try {
        sqlite::Statement check(connection, QStringLiteral("PRAGMA quick_check(%1)").arg(kLimit));
        check.bind({});
        QString stopped;
        QStringList lines;
        for (const RowMap& row : check.fetch_until_failure(&stopped)) {
            // A row may hold several findings, one a line; "*** in database main ***" heads them.
            for (const QString& line : row.first().toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (!line.startsWith(QLatin1String("***"))) {
                    lines << line;
                }
            }
        }
        if (lines.isEmpty() && !stopped.isEmpty()) {
            return stopped; // a page too broken to check at all
        }
        found = lines.size();
        problems = lines.mid(0, kShown);
        if (!stopped.isEmpty() && problems.size() < kShown) {
            problems << stopped;
        }
    } catch (const SqliteFailure& failure) {
        return failure.message();
    }
    if (problems == QStringList{QStringLiteral("ok")}) {
        return {};
    }
    QString text = problems.join(QStringLiteral("; "));
    if (found > kShown) {
        text += found >= kLimit ? QStringLiteral("; ve en az %1 sorun daha").arg(found - kShown)
                                : QStringLiteral("; ve %1 sorun daha").arg(found - kShown);
    }
    return text;
}

} // namespace db_internal

namespace {

// The same on a connection of its own, so it can run beside the program's.
QString quick_check_of(const QString& path) {
    try {
        sqlite::Connection connection;
        connection.open(path, sqlite::Connection::Mode::ReadOnly);
        connection.set_busy_timeout(kBusyTimeoutMs);
        return damage_found(connection);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

// Reading the whole file takes a noticeable part of a second on a large ledger, so it runs on a thread of
// its own beside the first windows; the future carries its one verdict to whoever needs it.
struct DatabaseManager::StartupCheck {
    QPromise<QString> promise;
    QFuture<QString> future = promise.future();
    std::thread thread;

    explicit StartupCheck(const QString& path) {
        promise.start();
        thread = std::thread([this, path] {
            const QString damage = quick_check_of(path);
            promise.addResult(damage.isEmpty() ? QString() : damage_message(damage, path));
            promise.finish();
        });
    }
    ~StartupCheck() {
        if (thread.joinable()) {
            thread.join();
        }
    }
    QString wait() {
        future.waitForFinished();
        return future.result();
    }
};

DatabaseManager::DatabaseManager() = default;

// The statements go before the connection they belong to.
DatabaseManager::~DatabaseManager() {
    statements_.clear();
}

QFuture<QString> DatabaseManager::startup_check() const {
    return startup_check_ ? startup_check_->future : QtFuture::makeReadyFuture(QString());
}

std::optional<QString> DatabaseManager::startup_check_result() const {
    const QFuture<QString> check = startup_check();
    if (!check.isFinished()) {
        return std::nullopt;
    }
    return check.result();
}

QString DatabaseManager::startup_verdict() {
    return startup_check_ ? startup_check_->wait() : QString();
}

void DatabaseManager::require_sound(const QString& prefix) {
    const QString message = startup_verdict();
    if (!message.isEmpty()) {
        throw DatabaseError(prefix + message);
    }
}

QString DatabaseManager::damage_in(const QString& path) {
    return quick_check_of(path);
}

void DatabaseManager::apply_schema_to(const QString& db_path) {
    DatabaseManager manager;
    manager.open(db_path);
}

void DatabaseManager::open(const QString& path) {
    try {
        // SQLite would create the file readable by everyone; its journal takes the file's bits.
        if (!QFileInfo::exists(path)) {
            QFile created(path);
            if (!created.open(QIODevice::WriteOnly)) {
                throw SqliteFailure(QStringLiteral("Veritabanı dosyası oluşturulamadı: ") + created.errorString());
            }
        }
        if (QFileInfo(path).isFile()) {
            restrict_to_owner(path, false);
        }
        connection_.open(path, sqlite::Connection::Mode::ReadWrite);
        connection_.set_busy_timeout(kBusyTimeoutMs);
        // A start checks the whole file beside the login window.
        check_ledger(false);
        const bool checked = apply_schema(path);
        if (!checked) {
            startup_check_ = std::make_unique<StartupCheck>(path);
        }
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kStartupPrefix + failure.message());
    }
}

// The one test of whether a file is a ledger of ours. Refuses a damaged file (for a backup, at once;
// a start leaves that to the check beside it), and a non-empty one that is not a ledger, before
// anything is written to it. A backup must hold a ledger; an empty file is a new ledger to a start.
void DatabaseManager::check_ledger(bool backup) {
    if (backup) {
        const QString damage = damage_found(connection_);
        if (!damage.isEmpty()) {
            throw SqliteFailure(QStringLiteral("Yedek dosyası hasarlı ya da bir veritabanı değil (%1).").arg(damage));
        }
    }
    const RowList objects =
        run_query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"), {});
    if (objects.isEmpty() && !backup) {
        return; // a new ledger
    }
    QStringList problems;
    QStringList missing_tables;
    for (const LedgerTable& table : kLedgerTables) {
        QStringList columns;
        for (const RowMap& row : run_query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.name})) {
            columns << row.value(QStringLiteral("name")).toString();
        }
        if (columns.isEmpty()) {
            if (table.required) {
                missing_tables << table.name;
            }
            continue;
        }
        QStringList missing;
        for (const QString& column : table.columns) {
            if (!columns.contains(column)) {
                missing << column;
            }
        }
        if (!missing.isEmpty()) {
            problems << QStringLiteral("%1 tablosunda eksik sütunlar: %2")
                            .arg(table.name, missing.join(QStringLiteral(", ")));
        }
    }
    if (!missing_tables.isEmpty()) {
        problems.prepend(QStringLiteral("eksik tablolar: %1").arg(missing_tables.join(QStringLiteral(", "))));
    }
    for (const RowMap& object : objects) {
        const QString name = object.value(QStringLiteral("name")).toString();
        const QString type = object.value(QStringLiteral("type")).toString();
        const SchemaObject* own = own_object(name);
        if (own && own->type != type) {
            // Our name on something else: dropping or reading it as ours would go wrong.
            problems << QStringLiteral("%1 bu programın tanımladığı türde değil").arg(name);
        } else if (type == QLatin1String("trigger") && !own) {
            problems << QStringLiteral("bu programa ait olmayan tetikleyici: %1").arg(name);
        }
    }
    if (!problems.isEmpty()) {
        throw SqliteFailure(QStringLiteral("Dosya bir Kuvelta Veresiye veritabanı değil (%1).")
                                .arg(problems.join(QStringLiteral("; "))));
    }
}

// Our triggers, view and indexes whose text in the file is not this version's are dropped, to be
// created again from the schema: a trigger under one of our names runs on our writes, whatever its body.
// Returns true when a trigger or the view had to go, as their kept totals may be wrong too.
bool DatabaseManager::drop_foreign_definitions() {
    QString drops;
    bool totals_suspect = false;
    for (const SchemaObject& own : own_schema()) {
        if (own.type == QLatin1String("table")) {
            continue;
        }
        const RowList found = run_query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {own.name});
        if (found.isEmpty() || found.first().value(QStringLiteral("sql")).toString() == own.sql) {
            continue;
        }
        drops += drop_statement(own);
        totals_suspect = totals_suspect || own.type != QLatin1String("index");
    }
    if (!drops.isEmpty()) {
        run_script(drops);
    }
    return totals_suspect;
}

bool DatabaseManager::apply_schema(const QString& path) {
    bool had_totals = true;
    for (const auto& [table, column] : kKeptTables) {
        had_totals =
            had_totals &&
            !run_query(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}).isEmpty();
    }
    const auto schema_version = [this] {
        return run_query(QStringLiteral("PRAGMA schema_version"), {}).first().first().toLongLong();
    };
    run_script(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const qint64 before = schema_version();
        const bool totals_suspect = drop_foreign_definitions();
        run_script(read_schema() + archive_schema());
        // A ledger written before the totals existed gets them filled once from its transactions, in the
        // same transaction, so a failed fill leaves no empty totals table behind to be trusted next time.
        if (!had_totals) {
            // Kept figures of an older shape are made afresh in this version's shape.
            run_script(QString::fromUtf8(kDropKeptTables) + read_schema());
        }
        if (!had_totals || totals_suspect) {
            rebuild_kept_figures();
        }
        // A file that had to change (a new or an older ledger) is checked before the change is kept.
        bool checked = false;
        if (schema_version() != before) {
            const QString damage = damage_found(connection_);
            if (!damage.isEmpty()) {
                throw SqliteFailure(damage_message(damage, path));
            }
            checked = true;
        }
        run_script(QStringLiteral("COMMIT"));
        return checked;
    } catch (...) {
        connection_.rollback();
        throw;
    }
}

void DatabaseManager::rebuild_kept_figures() {
    run_script(QString::fromUtf8(kRebuildTotals));
}
