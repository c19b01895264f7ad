// The data layer on generated ledgers, each operation timed beside its floors in the same run:
// A = the same SQL stepped with the raw sqlite3 API (every column read, no row maps),
// A_plain = the balances computed by the plain grouped query instead of the kept totals,
// B = the company's account rows alone, without balances.
// Counters: <floor>_ms is the floor's median, x_<floor> the median ratio ours / floor.
// Argument 0 is the shop-sized ledger, 1 the large one.
#include "database/db_manager.h"
#include "interleave.h"
#include "ledger_generator.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Only 0 means the shop ledger; any other value gives the large one.
LedgerSize size_of(int which) {
    return which == 0 ? kShopLedger : kLargeLedger;
}

// Accepts the three codes that stand for success: OK from most calls, ROW and DONE from a step.
// Any other code throws with the connection's last message, so call it before using the connection
// again.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// The caller owns the handle and must close it. Without the create flag a wrong path throws
// instead of making an empty database, and without SQLite's own mutex the connection must stay on
// one thread at a time.
sqlite3* open_raw(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    return db;
}

// Runs one or more statements separated by semicolons. The message is copied before SQLite's
// buffer is freed, because the throw comes after that.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// A prepared raw statement, stepped to the end with every column value read: the floor for a query.
class Raw final {
public:
    // The connection is borrowed and must outlive this object. Bad SQL throws here, not at the
    // first run.
    Raw(sqlite3* db, const char* sql) : db_(db) { check(db, sqlite3_prepare_v3(db, sql, -1, 0, &stmt_, nullptr)); }
    ~Raw() { sqlite3_finalize(stmt_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Returns the object so that binds can be chained. A value stays bound across runs, so a query
    // with fixed parameters is bound once before timing.
    Raw& bind(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Raw& bind(int index, const char* text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may go away after the call.
        sqlite3_bind_text(stmt_, index, text, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Raw& bind(int index, double value) {
        sqlite3_bind_double(stmt_, index, value);
        return *this;
    }
    // Returns the number of rows; reads every column of every row.
    int run() {
        int rows = 0;
        int rc;
        const int columns = sqlite3_column_count(stmt_);
        // Gathers something from each value read. Together with DoNotOptimize below, it keeps the
        // compiler from dropping the reads.
        std::size_t sink = 0;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(stmt_, i)) {
                case SQLITE_INTEGER:
                    sink += std::size_t(sqlite3_column_int64(stmt_, i));
                    break;
                case SQLITE_FLOAT:
                    sink += std::size_t(sqlite3_column_double(stmt_, i));
                    break;
                case SQLITE_TEXT:
                    // Adds the length and the first byte, which makes SQLite hand over the text
                    // itself. An empty text still points to its terminator, so the read is valid.
                    sink += std::size_t(sqlite3_column_bytes(stmt_, i)) + *sqlite3_column_text(stmt_, i);
                    break;
                default:
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sink);
        // rc holds the code that ended the loop: DONE passes, while an error throws instead of
        // passing for a short result.
        check(db_, rc);
        // Readies the statement for the next bind and run; the bound values are kept.
        sqlite3_reset(stmt_);
        return rows;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One generated ledger copied into a home folder of its own and opened through the data layer,
// with a raw connection beside it for the floors.
struct Ledger {
    QTemporaryDir home;
    QString db_path;
    QString source;
    sqlite3* raw = nullptr;
    qint64 firma_id = 0;
    qint64 busiest_account = 0;
    qint64 busiest_row = 0;
    qint64 typical_account = 0;
    qint64 typical_row = 0;

    explicit Ledger(int which) : source(cached_ledger(size_of(which))) {
        // The folder and file name under the home are where this code expects the data layer to
        // look once HOME points there. The benchmark of the carry-over builds the same path.
        const QString folder = QDir(home.path()).filePath(QStringLiteral(".kuveltaveresiye"));
        QDir().mkpath(folder);
        db_path = QDir(folder).filePath(QStringLiteral("kuvelta.db"));
        QFile::copy(source, db_path);
        // A copied file takes over the permissions of its source, so write access is set
        // explicitly for the connections opened below.
        QFile::setPermissions(db_path, QFile::ReadOwner | QFile::WriteOwner);
        raw = open_raw(db_path);
        auto& db = open();
        firma_id = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
        // Accounts sorted by their number of rows, with the highest row id of each. The first is
        // the busiest, and the list must not be empty.
        const RowList busiest = db.execute_query(QStringLiteral(
            "SELECT cari_id, COUNT(*) AS n, MAX(id) AS last FROM hareketler GROUP BY cari_id ORDER BY n DESC"));
        busiest_account = busiest.first().value(QStringLiteral("cari_id")).toLongLong();
        busiest_row = busiest.first().value(QStringLiteral("last")).toLongLong();
        // The middle of the sorted list, so the account with the median number of rows: with 5
        // accounts it is index 2, the third busiest.
        const RowMap& typical = busiest[busiest.size() / 2];
        typical_account = typical.value(QStringLiteral("cari_id")).toLongLong();
        typical_row = typical.value(QStringLiteral("last")).toLongLong();
    }
    // Runs at exit, possibly after the shared database is gone: it only lets go of its own handle.
    ~Ledger() { sqlite3_close_v2(raw); }
    // Setting HOME has an effect only if the shared database is closed, since instance() would
    // otherwise hand back the one already open. use() closes it before calling this.
    DatabaseManager& open() {
        qputenv("HOME", home.path().toUtf8());
        return DatabaseManager::instance();
    }
};

// Index of the ledger now open as the shared database, or -1 when none can be relied on, which
// makes the next use() reopen.
int current_ledger = -1;
// Each ledger is built at its first use and then kept, so the references that use() returns stay
// valid when the other size is opened.
std::unique_ptr<Ledger> ledgers[2];

// The ledger of the given size, opened as the shared database (one at a time).
Ledger& use(int which) {
    // The constructor opens the database too, so the old one is closed first. Setting -1
    // afterwards sends a new ledger through the same reopening below as a switch between existing
    // ones.
    if (!ledgers[which]) {
        DatabaseManager::close();
        ledgers[which] = std::make_unique<Ledger>(which);
        current_ledger = -1;
    }
    // Repeated calls for the same size keep the open connection and whatever it has cached.
    if (current_ledger != which) {
        DatabaseManager::close();
        ledgers[which]->open();
        current_ledger = which;
    }
    return *ledgers[which];
}

using Floors = std::vector<std::pair<std::string, std::function<void()>>>;

// Ours beside every floor, interleaved. Reads are warmed when short (the plain grouped floors read the
// whole ledger and push the caches out); writes pass a preparation that runs before each timed write.
void compare(benchmark::State& state, const std::function<void()>& ours, const Floors& floors,
             const std::function<void()>& before_each = {}) {
    // Only our side carries the preparation, so before_each has to set up whatever the floors need
    // as well.
    std::vector<Contender> sides{{"ours", ours, before_each}};
    for (const auto& [name, run] : floors) {
        sides.push_back({name, run});
    }
    // The last argument asks for warming and is true just when there is no preparation. Even an
    // empty lambda counts as one, which is how a write with nothing to prepare turns warming off.
    interleave(state, sides, !before_each);
}

// The account list as the plain grouped query computes it.
const char* const kPlainList =
    "SELECT c.*, COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0) - "
    "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0) AS bakiye, "
    "MAX(h.tarih) AS son_islem FROM cariler c LEFT JOIN hareketler h ON h.cari_id = c.id WHERE c.firma_id = ?1 ";
// The same columns from the kept totals. The LEFT JOIN keeps accounts without a totals row, and
// COALESCE gives them a balance of 0.
const char* const kKeptList = "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, "
                              "t.son_islem AS son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                              "WHERE c.firma_id = ?1 ";
// Starts with AND, so it can only follow a WHERE clause. The numbered ?2 appears twice but is
// bound once.
const char* const kSearch = "AND (c.unvan LIKE '%' || ?2 || '%' OR c.cari_kodu LIKE '%' || ?2 || '%') ";

// Each read is measured on the shop-size ledger (large:0) and the large one (large:1), in milliseconds.
void on_both_ledgers(benchmark::internal::Benchmark* bench) {
    // Manual time means that the reported figures are those set for each iteration, not the
    // library's own clock around the loop.
    bench->Arg(0)->Arg(1)->ArgName("large")->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_cari_listele(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    const bool searching = state.range(1) != 0;
    const char* const needle = "Kay";
    auto& db = DatabaseManager::instance();
    const std::string filter = searching ? kSearch : "";
    // The filter goes between WHERE and the ordering, or the grouping in the plain query, so all
    // three floors narrow the accounts in the same way.
    Raw kept(ledger.raw, (kKeptList + filter + "ORDER BY c.unvan").c_str());
    Raw plain(ledger.raw, (kPlainList + filter + "GROUP BY c.id ORDER BY c.unvan").c_str());
    Raw bare(ledger.raw, ("SELECT * FROM cariler c WHERE c.firma_id = ?1 " + filter + "ORDER BY c.unvan").c_str());
    for (Raw* raw : {&kept, &plain, &bare}) {
        raw->bind(1, ledger.firma_id);
        // Without the search the SQL has no ?2, and there would be nothing to bind to.
        if (searching) {
            raw->bind(2, needle);
        }
    }
    // An empty search text asks our side for the whole list, matching the floors without the
    // filter.
    const QString arama = searching ? QString::fromLatin1(needle) : QString();
    std::size_t rows = 0;
    compare(state, [&] { rows = std::size_t(db.cari_listele(ledger.firma_id, arama).size()); },
            {{"A", [&] { kept.run(); }}, {"A_plain", [&] { plain.run(); }}, {"B", [&] { bare.run(); }}});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_cari_listele)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"large", "search"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_toplam_istatistikler(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    Raw kept(ledger.raw, "SELECT COALESCE(SUM(toplam_borc), 0.0), COALESCE(SUM(toplam_alacak), 0.0), "
                         "COALESCE(SUM(toplam_alacak), 0.0) - COALESCE(SUM(toplam_borc), 0.0) "
                         "FROM cari_toplamlari WHERE firma_id = ?");
    // Adds up the transactions themselves. ALACAK and TAHSILAT both count as credit, and only BORC
    // counts as debt.
    Raw plain(ledger.raw, "SELECT COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0), "
                          "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0) "
                          "FROM hareketler h JOIN cariler c ON c.id = h.cari_id WHERE c.firma_id = ?");
    // Summing the lengths of the names makes SQLite read each account row, where COUNT(*) alone
    // could be answered without them.
    Raw accounts(ledger.raw, "SELECT COUNT(*), SUM(length(unvan)) FROM cariler WHERE firma_id = ?");
    for (Raw* raw : {&kept, &plain, &accounts}) {
        raw->bind(1, ledger.firma_id);
    }
    compare(state, [&] { benchmark::DoNotOptimize(db.toplam_istatistikler(ledger.firma_id)); },
            {{"A", [&] { kept.run(); }}, {"A_plain", [&] { plain.run(); }}, {"accounts", [&] { accounts.run(); }}});
}
BENCHMARK(BM_toplam_istatistikler)->Apply(on_both_ledgers);

void BM_monthly_stats(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    // The month is cut from the date by strftime, so the grouping works on computed text such as
    // "2026-03". The lower bound is twelve months before today by SQLite's clock, which runs in
    // UTC.
    Raw same(ledger.raw, "SELECT strftime('%Y-%m', h.tarih) AS ay, "
                         "COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0), "
                         "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) "
                         "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                         "WHERE c.firma_id = ? AND h.tarih >= date('now', '-12 months') GROUP BY ay ORDER BY ay");
    same.bind(1, ledger.firma_id);
    compare(state, [&] { benchmark::DoNotOptimize(db.get_monthly_transaction_stats(ledger.firma_id)); },
            {{"A", [&] { same.run(); }}});
}
// A full-ledger scan: a few samples even when each takes longer than the minimum time.
BENCHMARK(BM_monthly_stats)->Apply(on_both_ledgers)->MinTime(1.0);

void BM_top_debtors(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    // Takes the balances from the kept totals, while the plain query below has to group all
    // transactions of the company before it can pick ten.
    Raw same(ledger.raw, "SELECT c.unvan, t.toplam_borc - t.toplam_alacak AS bakiye "
                         "FROM cari_toplamlari t JOIN cariler c ON c.id = t.cari_id "
                         "WHERE t.firma_id = ? AND t.toplam_borc - t.toplam_alacak > 0 "
                         "ORDER BY bakiye DESC LIMIT ?");
    Raw plain(ledger.raw, "SELECT c.unvan, COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0) - "
                          "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0) "
                          "AS bakiye FROM cariler c LEFT JOIN hareketler h ON h.cari_id = c.id "
                          "WHERE c.firma_id = ? GROUP BY c.id HAVING bakiye > 0 ORDER BY bakiye DESC LIMIT 10");
    // The cast is needed: a plain 10 is an int and fits the integer and the double overload of
    // bind equally well, which does not compile.
    same.bind(1, ledger.firma_id).bind(2, sqlite3_int64(10));
    plain.bind(1, ledger.firma_id);
    compare(state, [&] { benchmark::DoNotOptimize(db.get_top_debtors(ledger.firma_id)); },
            {{"A", [&] { same.run(); }}, {"A_plain", [&] { plain.run(); }}});
}
BENCHMARK(BM_top_debtors)->Apply(on_both_ledgers);

void BM_peak_month(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    // Volume is the sum of all amounts whatever their kind, so debts and payments both add to it.
    Raw same(ledger.raw, "SELECT strftime('%Y-%m', h.tarih) AS ay, SUM(h.tutar) AS toplam_hacim "
                         "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                         "WHERE c.firma_id = ? GROUP BY ay ORDER BY toplam_hacim DESC LIMIT 1");
    same.bind(1, ledger.firma_id);
    compare(state, [&] { benchmark::DoNotOptimize(db.get_peak_month(ledger.firma_id)); }, {{"A", [&] { same.run(); }}});
}
// A full-ledger scan: a few samples even when each takes longer than the minimum time.
BENCHMARK(BM_peak_month)->Apply(on_both_ledgers)->MinTime(1.0);

void BM_this_month_stats(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    // The two bounds form a half-open month: in June 2026, from 2026-06-01 up to but not including
    // 2026-07-01. The strftime comparison then repeats the test on the month itself.
    Raw same(ledger.raw, "SELECT COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0), "
                         "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) "
                         "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                         "WHERE c.firma_id = ? AND h.tarih >= date('now', 'start of month') "
                         "AND h.tarih < date('now', 'start of month', '+1 month') "
                         "AND strftime('%Y-%m', h.tarih) = strftime('%Y-%m', 'now')");
    same.bind(1, ledger.firma_id);
    compare(state, [&] { benchmark::DoNotOptimize(db.get_this_month_stats(ledger.firma_id)); },
            {{"A", [&] { same.run(); }}});
}
BENCHMARK(BM_this_month_stats)->Apply(on_both_ledgers);

void BM_cari_detay(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    // The heaviest case is measured: the account with the most rows. Loading it takes two queries
    // on both sides, its totals here and its transactions below.
    Raw account(ledger.raw, "SELECT c.*, COALESCE(t.toplam_borc, 0.0), COALESCE(t.toplam_alacak, 0.0), "
                            "COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) "
                            "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id WHERE c.id = ?");
    Raw rows(ledger.raw, "SELECT * FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC, id DESC");
    account.bind(1, ledger.busiest_account);
    rows.bind(1, ledger.busiest_account);
    std::size_t count = 0;
    compare(state,
            [&] {
                // Both calls are timed together, against the two raw statements run together as A.
                benchmark::DoNotOptimize(db.cari_getir(ledger.busiest_account));
                count = std::size_t(db.hareket_listele(ledger.busiest_account).size());
            },
            {{"A", [&] {
                  account.run();
                  rows.run();
              }}});
    state.counters["rows"] = double(count);
}
BENCHMARK(BM_cari_detay)->Apply(on_both_ledgers);

// What a carry-over leaves: the current rows, the archive and the kept totals, as text.
std::string end_state(sqlite3* db) {
    // One line per row and a bar after each cell, so two ledgers can be compared as strings.
    // Amounts are printed with six decimals, which hides tiny differences between doubles, and row
    // ids set the order but are not part of the text.
    std::string text;
    for (const char* sql :
         {"SELECT cari_id, tarih, islem_turu, printf('%.6f', tutar), aciklama FROM hareketler ORDER BY cari_id, id",
          "SELECT cari_id, tarih, islem_turu, printf('%.6f', tutar), aciklama, donem FROM hareketler_arsiv ORDER BY id",
          "SELECT cari_id, printf('%.6f', toplam_borc), printf('%.6f', toplam_alacak), son_islem, firma_id "
          "FROM cari_toplamlari ORDER BY cari_id",
          "SELECT type, name FROM sqlite_master ORDER BY type, name"}) {
        sqlite3_stmt* statement = nullptr;
        // The last query lists the schema, so a trigger that was dropped and not put back shows up
        // as a difference.
        check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                // A NULL is written as a word, which keeps it apart from an empty text.
                text += cell ? cell : "NULL";
                text += '|';
            }
            text += '\n';
        }
        sqlite3_finalize(statement);
    }
    return text;
}

// The carry-over on a fresh copy of the ledger per iteration, against a raw-SQL floor on another fresh
// copy that leaves the same ledger (checked after the last run).
void BM_yil_devri_yap(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    // HOME is about to point to another folder, so the shared database is closed. Setting
    // current_ledger to -1 makes the next use() open its ledger again.
    DatabaseManager::close();
    current_ledger = -1;
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral(".kuveltaveresiye"));
    QDir().mkpath(folder);
    const QString ours_path = QDir(folder).filePath(QStringLiteral("kuvelta.db"));
    const QString floor_path = QDir(home.path()).filePath(QStringLiteral("floor.db"));
    qputenv("HOME", home.path().toUtf8());
    sqlite3* floor_db = nullptr;
    // Runs before each of our timed carry-overs and renews both copies, since a carry-over can be
    // measured only on a ledger that has not had one.
    const auto fresh = [&] {
        DatabaseManager::close();
        // In the first round the handle is still null, which SQLite accepts as nothing to do.
        sqlite3_close_v2(floor_db);
        for (const QString& path : {ours_path, floor_path}) {
            // QFile::copy does not overwrite, so the old file has to go first or the used ledger
            // would stay in place.
            QFile::remove(path);
            QFile::copy(ledger.source, path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        // Both start from the ledger as the program opens it (its schema brought up to date).
        DatabaseManager::apply_schema_to(floor_path);
        DatabaseManager::instance();
        // Opened last, after the schema of the floor's file has been updated. The floor lambda
        // captures the variable by reference and so sees the new handle in each round.
        floor_db = open_raw(floor_path);
    };
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The same end state the simplest fast way: archive, carry-over rows from the kept totals, the
    // period emptied without its row triggers, the totals refilled once and the triggers put back.
    const auto floor = [&] {
        // A flat list of pairs: names at the even indexes and the SQL that creates them at the odd
        // ones.
        std::vector<std::string> triggers;
        {
            // Read before the drops, because sqlite_master loses the SQL of a trigger together
            // with the trigger.
            sqlite3_stmt* list = nullptr;
            check(floor_db, sqlite3_prepare_v2(floor_db,
                                               "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                                               "tbl_name = 'hareketler'",
                                               -1, &list, nullptr));
            while (sqlite3_step(list) == SQLITE_ROW) {
                triggers.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
                triggers.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
            }
            sqlite3_finalize(list);
        }
        // Takes the write lock at once. The schema changes are part of the transaction too, so the
        // trigger drops and the data are committed together.
        exec(floor_db, "BEGIN IMMEDIATE");
        for (std::size_t i = 0; i < triggers.size(); i += 2) {
            exec(floor_db, ("DROP TRIGGER \"" + triggers[i] + "\"").c_str());
        }
        // Archived in id order, which is also the order in which end_state() reads the archive
        // back.
        exec(floor_db, "INSERT INTO hareketler_arsiv (cari_id, tarih, islem_turu, tutar, aciklama, donem) "
                       "SELECT cari_id, tarih, islem_turu, tutar, aciklama, '2026' FROM hareketler ORDER BY id");
        // Saves the balances before the totals they come from are emptied and refilled.
        exec(floor_db, "CREATE TEMP TABLE devir AS SELECT c.id AS cari_id, COALESCE(t.toplam_borc, 0.0) - "
                       "COALESCE(t.toplam_alacak, 0.0) AS bakiye FROM cariler c "
                       "LEFT JOIN cari_toplamlari t ON t.cari_id = c.id");
        // With no triggers on the table and no WHERE, SQLite can clear it as a whole instead of
        // row by row, which is what dropping the triggers gains.
        exec(floor_db, "DELETE FROM hareketler");
        // The sign moves into the kind: a balance of 40.0 becomes a BORC of 40.0, and -25.5 an
        // ALACAK of 25.5. Balances within 0.001 of zero get no row.
        exec(floor_db,
             ("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) SELECT cari_id, '" + today +
              "', CASE WHEN bakiye > 0 THEN 'BORC' ELSE 'ALACAK' END, abs(bakiye), "
              "'2026 Yılı Devir Bakiyesi' FROM devir WHERE abs(bakiye) > 0.001 ORDER BY cari_id")
                 .c_str());
        exec(floor_db, "DROP TABLE devir");
        // The insert triggers were off, so the totals are worked out again here in one go. SELECT
        // * relies on both having the same columns in the same order.
        exec(floor_db, "DELETE FROM cari_toplamlari; INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi");
        // Starts at 1 to take the SQL of each pair. This comes after the refill, so the triggers
        // do not fire for the new rows.
        for (std::size_t i = 1; i < triggers.size(); i += 2) {
            exec(floor_db, triggers[i].c_str());
        }
        exec(floor_db, "COMMIT");
    };
    compare(
        state, [&] { DatabaseManager::instance().yil_devri_yap(QStringLiteral("2026")); }, {{"A", floor}}, fresh);
    // Our connection is closed before its file is opened raw for the comparison.
    DatabaseManager::close();
    // Both sides must have left the same ledger behind.
    sqlite3* ours_db = open_raw(ours_path);
    const std::string ours_state = end_state(ours_db);
    const std::string floor_state = end_state(floor_db);
    sqlite3_close_v2(ours_db);
    // Closes the handle of the last round; fresh() closed those of the rounds before it.
    sqlite3_close_v2(floor_db);
    state.counters["same_end_state"] = ours_state == floor_state ? 1 : 0;
    if (ours_state != floor_state) {
        // The form with both ends copes with texts of different lengths; the iterators then stop
        // at the end of the shorter one.
        const auto at = std::mismatch(ours_state.begin(), ours_state.end(), floor_state.begin(), floor_state.end());
        const auto line_start = [](const std::string& text, std::string::const_iterator it) {
            // Looks back for the last line break, so the message shows the row from its start: in
            // "a|b" and "c|d" on two lines, a difference at the d gives "c|d". At most 120
            // characters are shown.
            const auto from = text.rfind('\n', std::size_t(it - text.begin()));
            return text.substr(from == std::string::npos ? 0 : from + 1, 120);
        };
        const std::string message = "the floor left a different ledger: ours " + line_start(ours_state, at.first) +
                                    " / floor " + line_start(floor_state, at.second);
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(BM_yil_devri_yap)->Apply(on_both_ledgers);

// What keeping the totals costs each write: the same write through the data layer (totals kept by
// the triggers) and through a raw connection on a copy without the totals triggers.
struct Writes {
    // Declared before the handle; the destructor closes the connection in its body, so the folder
    // is deleted after that.
    QTemporaryDir dir;
    sqlite3* bare = nullptr;
    explicit Writes(const Ledger& ledger) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bare.db"));
        // Copied from the opened ledger and not from its source, so the copy has the schema with
        // the totals triggers. A missing trigger would make the drop below throw.
        QFile::copy(ledger.db_path, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        bare = open_raw(path);
        exec(bare, "DROP TRIGGER trg_hareketler_toplam_ekle; DROP TRIGGER trg_hareketler_toplam_guncelle; "
                   "DROP TRIGGER trg_hareketler_toplam_sil");
    }
    ~Writes() { sqlite3_close_v2(bare); }
};

// range(1): 0 = a typical account, 1 = the account with the most rows. range(2): 0 insert, 1 edit, 2 delete.
void BM_totals_cost(benchmark::State& state) {
    Ledger& ledger = use(int(state.range(0)));
    auto& db = DatabaseManager::instance();
    Writes writes(ledger);
    // The row edited below belongs to the chosen account: it is that account's highest id when the
    // ledger was opened.
    const qint64 account = state.range(1) ? ledger.busiest_account : ledger.typical_account;
    const qint64 row = state.range(1) ? ledger.busiest_row : ledger.typical_row;
    Raw insert(writes.bare, "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) "
                            "VALUES (?, '2026-06-01', 'BORC', 12.5, NULL)");
    Raw update(writes.bare, "UPDATE hareketler SET tutar = ? WHERE id = ?");
    Raw remove(writes.bare, "DELETE FROM hareketler WHERE id = ?");
    // The inserted values match those passed to hareket_ekle below, so both sides write the same
    // row.
    insert.bind(1, account);
    qint64 ours_row = 0;
    qint64 bare_row = 0;
    double amount = 10.0;
    std::function<void()> before;
    std::function<void()> ours;
    std::function<void()> floor;
    switch (state.range(2)) {
    case 0:
        // Empty on purpose, yet it still marks the case as a write for compare().
        before = [] {};
        ours = [&] { db.hareket_ekle(account, QStringLiteral("2026-06-01"), QStringLiteral("BORC"), 12.5); };
        floor = [&] { insert.run(); };
        break;
    case 1:
        update.bind(2, sqlite3_int64(row));
        // Switches between 10.0 and 20.0, so that two edits in a row never write the same amount.
        // It runs before our side, and the floor then writes the same value.
        before = [&] { amount = amount == 10.0 ? 20.0 : 10.0; };
        ours = [&] { db.hareket_guncelle(row, {{QStringLiteral("tutar"), amount}}); };
        floor = [&] { update.bind(1, amount).run(); };
        break;
    default:
        // Adds the row to be deleted to both databases ahead of the timed step. Each side removes
        // its own new row, so the ledger keeps its number of rows.
        before = [&] {
            ours_row = db.hareket_ekle(account, QStringLiteral("2026-06-01"), QStringLiteral("BORC"), 12.5);
            insert.run();
            // The two databases may number their rows differently, so the raw side's id is asked
            // for separately.
            bare_row = sqlite3_last_insert_rowid(writes.bare);
        };
        ours = [&] { db.hareket_sil(ours_row); };
        floor = [&] { remove.bind(1, sqlite3_int64(bare_row)).run(); };
        break;
    }
    compare(state, ours, {{"no_totals", floor}}, before);
}
// Twelve runs: two ledgers, two accounts and three kinds of write, reported in microseconds
// because each one touches a single row.
BENCHMARK(BM_totals_cost)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"large", "busiest", "write"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
