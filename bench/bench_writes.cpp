// One transaction inserted, edited and deleted through the data layer in an account of 50,000 rows,
// interleaved with the same write in an account of 20 rows of the same ledger (x_small: the large account's
// median over the small one's). Each write is committed on its own, as the program does. The ledger is
// built once and kept under the temporary folder; every run puts the rows back as it found them.
#include "database/db_manager.h"
#include "interleave.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kLargeRows = 50'000;
constexpr int kSmallRows = 20;
constexpr int kLedgerVersion = 2;

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// The two accounts' rows over three years, written raw without the kept-figure triggers; opening the
// file afterwards makes the kept figures from them.
void build_ledger(const QString& path) {
    QFile::remove(path);
    DatabaseManager::apply_schema_to(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    exec(db, "BEGIN");
    std::vector<std::string> triggers;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) {
        triggers.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    for (const std::string& name : triggers) {
        exec(db, ("DROP TRIGGER \"" + name + "\"").c_str());
    }
    exec(db, "DROP TABLE cari_toplamlari;"
             "INSERT INTO firmalar (firma_adi) VALUES ('Firma');"
             "INSERT INTO cariler (firma_id, cari_kodu, unvan) VALUES (1, 'B', 'Büyük Müşteri'), (1, 'K', 'Küçük');");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) VALUES (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    std::mt19937 rng(7);
    const QDate first = QDate::currentDate().addYears(-3);
    for (int cari = 1; cari <= 2; ++cari) {
        const int rows = cari == 1 ? kLargeRows : kSmallRows;
        for (int i = 0; i < rows; ++i) {
            const std::string tarih =
                first.addDays(std::uniform_int_distribution<int>(0, 1095)(rng)).toString(Qt::ISODate).toStdString();
            sqlite3_bind_int64(insert, 1, cari);
            sqlite3_bind_text(insert, 2, tarih.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, i % 3 == 0 ? "TAHSILAT" : "BORC", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 4, 10.0 + (i % 5000) / 100.0);
            sqlite3_bind_text(insert, 5, "Fiş", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
    DatabaseManager::apply_schema_to(path);
}

struct Ledger {
    QTemporaryDir home;
    std::vector<qint64> large_rows, small_rows;

    Ledger() {
        const QString cached =
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("kuvelta_bench_writes_v%1_%2.db").arg(kLedgerVersion).arg(kLargeRows));
        if (!QFile::exists(cached)) {
            build_ledger(cached + QStringLiteral(".partial"));
            QFile::rename(cached + QStringLiteral(".partial"), cached);
        }
        qputenv("HOME", home.path().toUtf8());
        qputenv("APPDATA", home.path().toUtf8());
        DatabaseManager::close();
        if (!QFile::copy(cached, DatabaseManager::_get_db_path())) {
            throw std::runtime_error("cannot copy the ledger");
        }
        auto& db = DatabaseManager::instance();
        for (const RowMap& row : db.execute_query(QStringLiteral("SELECT id, cari_id FROM hareketler ORDER BY id"))) {
            (row.value(QStringLiteral("cari_id")).toLongLong() == 1 ? large_rows : small_rows)
                .push_back(row.value(QStringLiteral("id")).toLongLong());
        }
        while (!db.startup_check_result()) {
        }
    }
    ~Ledger() { DatabaseManager::close(); }
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;
};

Ledger& ledger() {
    static Ledger shared;
    return shared;
}

const QString kToday = QDate::currentDate().toString(Qt::ISODate);

// One side of a comparison: writes into one account, its rows picked at random.
struct Side {
    qint64 cari;
    const std::vector<qint64>& rows;
    std::mt19937 rng{11};
    qint64 pending = 0;

    qint64 any_row() { return rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(rng)]; }
    QString any_date() {
        return QDate::currentDate().addDays(-std::uniform_int_distribution<int>(0, 1095)(rng)).toString(Qt::ISODate);
    }
};

Side large_side() {
    return {1, ledger().large_rows};
}
Side small_side() {
    return {2, ledger().small_rows};
}

// A new transaction dated today, as the dialog enters it; taken out again untimed before the next one.
void BM_insert(benchmark::State& state) {
    Side large = large_side(), small = small_side();
    auto& db = DatabaseManager::instance();
    const auto contender = [&](const char* name, Side& side) {
        return Contender{name,
                         [&] { side.pending = db.hareket_ekle(side.cari, kToday, QStringLiteral("BORC"), 123.45); },
                         [&] {
                             if (side.pending) {
                                 db.hareket_sil(side.pending);
                                 side.pending = 0;
                             }
                         }};
    };
    interleave(state, {contender("ours", large), contender("small", small)}, false);
    for (Side* side : {&large, &small}) {
        if (side->pending) {
            db.hareket_sil(side->pending);
        }
    }
}
BENCHMARK(BM_insert)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Any row's amount and date changed, as the dialog saves an edit.
void BM_update(benchmark::State& state) {
    Side large = large_side(), small = small_side();
    auto& db = DatabaseManager::instance();
    const auto contender = [&](const char* name, Side& side) {
        return Contender{name, [&] {
                             const qint64 id = side.any_row();
                             const double tutar = 10.0 + double(id % 5000) / 100.0;
                             db.hareket_guncelle(id, {{QStringLiteral("tutar"), tutar + 1.0},
                                                      {QStringLiteral("tarih"), side.any_date()}});
                             side.pending = id;
                         }};
    };
    interleave(state, {contender("ours", large), contender("small", small)}, false);
}
BENCHMARK(BM_update)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A row deleted; the row is first put in untimed, on a random date of the account's three years.
void BM_delete(benchmark::State& state) {
    Side large = large_side(), small = small_side();
    auto& db = DatabaseManager::instance();
    const auto contender = [&](const char* name, Side& side) {
        return Contender{
            name,
            [&] {
                db.hareket_sil(side.pending);
                side.pending = 0;
            },
            [&] { side.pending = db.hareket_ekle(side.cari, side.any_date(), QStringLiteral("TAHSILAT"), 55.5); }};
    };
    interleave(state, {contender("ours", large), contender("small", small)}, false);
}
BENCHMARK(BM_delete)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
