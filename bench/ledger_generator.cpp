/*
 * Builds SQLite ledgers full of made-up but plausible data and keeps them for reuse by the
 * benchmarks. install_ledger asks cached_ledger for a finished file, which calls generate_ledger
 * on a miss; that strips the schema down to bare tables, lets write_rows fill them and applies the
 * schema again. A single random engine feeds all the data, so adding, removing or reordering a
 * draw changes what follows it and calls for a higher kGeneratorVersion. SQLite failures surface
 * as std::runtime_error, and the shared DatabaseManager is closed around the work on the file.
 */
#include "ledger_generator.h"

#include "database/db_manager.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Bump when the generated content (or the shape of the kept tables) changes, so stale cached files are
// not reused: a ledger whose kept tables are of an older shape rebuilds them when it is opened.
constexpr int kGeneratorVersion = 6;

// Accepts three codes because preparing reports SQLITE_OK while stepping reports SQLITE_DONE or
// SQLITE_ROW.
void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases SQLite's buffer; freeing null does
        // nothing.
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + message);
    }
}

// Owns one prepared INSERT that is run many times. The binders return the object so a row reads as
// one chain ending in run(); parameter indexes start at 1, as in SQLite.
class Insert final {
public:
    // If preparing fails, the throw leaves the constructor and the destructor never runs; nothing
    // leaks, since SQLite sets the statement to null on error.
    Insert(sqlite3* db, const char* sql) : db_(db) { check(db, sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), sql); }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries that die at the
        // end of their statement, before run() reads them.
        sqlite3_bind_text(stmt_, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& null(int index) {
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    Insert& integer(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Insert& real(int index, double value) {
        sqlite3_bind_double(stmt_, index, value);
        return *this;
    }
    // Executes the bound row, then readies the statement for the next one; clearing the bindings
    // means a column left unbound becomes NULL instead of repeating the previous row's value.
    // Returns the new row's id, which later rows use as their foreign key.
    sqlite3_int64 run() {
        check(db_, sqlite3_step(stmt_), "insert");
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return sqlite3_last_insert_rowid(db_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

const std::array kFirstNames = {"Ahmet",   "Mehmet", "Ayşe",    "Fatma", "Mustafa", "Emine", "Ali",   "Hatice",
                                "Hüseyin", "Zeynep", "İbrahim", "Elif",  "Hasan",   "Şükrü", "Özlem", "Çağla",
                                "Ümit",    "Gül",    "Osman",   "Derya", "İsmail",  "Büşra", "Murat", "Ömer"};
const std::array kLastNames = {"Yılmaz", "Kaya",    "Demir",  "Şahin",  "Çelik", "Yıldız",  "Yıldırım", "Öztürk",
                               "Aydın",  "Özdemir", "Arslan", "Doğan",  "Kılıç", "Aslan",   "Çetin",    "Kara",
                               "Koç",    "Kurt",    "Özkan",  "Şimşek", "Polat", "Erdoğan", "Güneş",    "Ünal"};
const std::array kFirmWords = {"Gıda",  "Tekstil", "Yapı",      "İnşaat",   "Otomotiv", "Elektrik",
                               "Tarım", "Mobilya", "Kırtasiye", "Nakliyat", "Eczane",   "Büfe"};
const std::array kFirmForms = {"Ltd. Şti.", "A.Ş.", "Ticaret", "San. ve Tic. Ltd. Şti."};
const std::array kDebtTexts = {"Fatura", "Veresiye alışveriş", "Mal teslimi", "Hizmet bedeli", "Sipariş"};
const std::array kPaymentTexts = {"Nakit tahsilat", "Havale", "EFT", "Kredi kartı", "Çek tahsilatı"};

template <typename Array> const char* pick(std::mt19937& rng, const Array& items) {
    // Both bounds are inclusive, hence size() - 1; an empty array would wrap around.
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
}

// Amounts with two decimals, most small, a few large.
double amount(std::mt19937& rng, double median) {
    // A log-normal's median is exp of its first parameter, so log(median) centres it there. With
    // 0.9 as the spread, about two thirds of the draws around 400 fall between 163 and 984.
    std::lognormal_distribution<double> spread(std::log(median), 0.9);
    // Rounds to two decimals, 123.456 becoming 123.46, and lifts anything below 1 to 1.
    return std::max(1.0, std::round(spread(rng) * 100.0) / 100.0);
}

// Both fields are offsets, not stored values: day counts from the first date, account indexes
// account_ids. This keeps millions of rows small to sort.
struct Row {
    int day;
    int account;
};

// Fills the three base tables in one transaction. Needs at least one account when transactions are
// requested, because each one indexes account_ids.
void write_rows(sqlite3* db, LedgerSize size, unsigned seed) {
    std::mt19937 rng(seed);
    exec(db, "BEGIN");
    Insert firma(db, "INSERT INTO firmalar (firma_adi, yetkili, telefon, adres) VALUES (?, ?, ?, ?)");
    const sqlite3_int64 firma_id = firma.text(1, "Kuvelta Örnek Ticaret Ltd. Şti.")
                                       .text(2, "Ahmet Yılmaz")
                                       .text(3, "0212 555 00 00")
                                       .text(4, "Bağdat Cad. No: 1, İstanbul")
                                       .run();

    Insert cari(db, "INSERT INTO cariler (firma_id, cari_kodu, unvan, yetkili, telefon, email, adres, vergi_dairesi, "
                    "vergi_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<sqlite3_int64> account_ids;
    std::vector<double> weights;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::lognormal_distribution<double> activity(0.0, 1.1);
    for (int i = 0; i < size.accounts; ++i) {
        const std::string person = std::string(pick(rng, kFirstNames)) + " " + pick(rng, kLastNames);
        const bool firm = unit(rng) < 0.35;
        const std::string unvan =
            firm ? std::string(pick(rng, kLastNames)) + " " + pick(rng, kFirmWords) + " " + pick(rng, kFirmForms)
                 : person;
        char code[16];
        // Zero padding gives C00001 for the first account and keeps text order equal to numeric
        // order up to C99999.
        std::snprintf(code, sizeof code, "C%05d", i + 1);
        cari.integer(1, firma_id).text(2, code).text(3, unvan).text(4, person);
        if (unit(rng) < 0.8) {
            // The sum always has nine digits, so the number has eleven: a draw of 0.5 gives
            // 05349999999.
            cari.text(5, "05" + std::to_string(300000000 + int(unit(rng) * 99999999)));
        } else {
            cari.null(5);
        }
        if (unit(rng) < 0.5) {
            cari.text(6, "cari" + std::to_string(i + 1) + "@example.com");
        } else {
            cari.null(6);
        }
        cari.text(7, std::to_string(1 + i % 200) + ". Sokak No: " + std::to_string(1 + i % 50));
        if (firm) {
            cari.text(8, std::string(pick(rng, kLastNames)) + " V.D.").text(9, std::to_string(1000000000 + i));
        } else {
            cari.null(8).null(9);
        }
        // account_ids and weights grow together, so an index drawn from the weights finds its
        // account's id.
        account_ids.push_back(cari.run());
        // About one account in ten never had a transaction; the others range from rare to daily buyers.
        weights.push_back(unit(rng) < 0.1 ? 0.0 : activity(rng));
    }

    const QDate last = QDate::currentDate();
    // Adding a day makes both ends inclusive: three years containing one leap day give exactly
    // 1096 days.
    const QDate first = last.addYears(-size.years).addDays(1);
    const int days = int(first.daysTo(last)) + 1;
    // Weights are relative and need not sum to 1; an account with weight 0 is never drawn.
    std::discrete_distribution<int> account_of(weights.begin(), weights.end());
    std::uniform_int_distribution<int> day_of(0, days - 1);
    std::vector<Row> rows(std::size_t(size.transactions));
    for (Row& row : rows) {
        // Braces evaluate left to right, so the day is always drawn before the account.
        row = {day_of(rng), account_of(rng)};
    }
    // Entered day by day, so ids grow with the dates as in a real ledger.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.day < b.day; });

    // Each date is formatted once here rather than once per transaction.
    std::vector<std::string> dates(static_cast<std::size_t>(days));
    for (int d = 0; d < days; ++d) {
        dates[std::size_t(d)] = first.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    }
    Insert hareket(db, "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) VALUES (?, ?, ?, ?, ?)");
    for (const Row& row : rows) {
        // One roll chooses the kind and later the matching description: 0.7 gives TAHSILAT with a
        // payment text. Weighted by their medians, debts bring 0.6 × 400 = 240 per row against
        // 0.35 × 550 + 0.05 × 150 = 200 for the rest, so balances tend to grow.
        const double roll = unit(rng);
        hareket.integer(1, account_ids[std::size_t(row.account)]).text(2, dates[std::size_t(row.day)]);
        if (roll < 0.6) {
            hareket.text(3, "BORC").real(4, amount(rng, 400.0));
        } else if (roll < 0.95) {
            hareket.text(3, "TAHSILAT").real(4, amount(rng, 550.0));
        } else {
            hareket.text(3, "ALACAK").real(4, amount(rng, 150.0));
        }
        if (unit(rng) < 0.3) {
            hareket.null(5);
        } else {
            hareket.text(5, std::string(roll < 0.6 ? pick(rng, kDebtTexts) : pick(rng, kPaymentTexts)) + " " +
                                std::to_string(int(unit(rng) * 100000)));
        }
        hareket.run();
    }
    exec(db, "COMMIT");
}

} // namespace

void generate_ledger(const QString& db_path, LedgerSize size, unsigned seed) {
    DatabaseManager::close();
    // Side files left by an earlier database of this name must go too, or SQLite could try to
    // apply them to the new one.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(db_path + QString::fromLatin1(suffix));
    }
    QDir().mkpath(QFileInfo(db_path).absolutePath());
    DatabaseManager::apply_schema_to(db_path);

    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so this fails if applying the schema produced no file.
    if (sqlite3_open_v2(db_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "open failed";
        // SQLite usually hands back a handle even when opening fails, and it still has to be
        // closed, after its message is copied.
        sqlite3_close_v2(db);
        throw std::runtime_error(message);
    }
    try {
        // Bulk load without the per-row totals triggers and the indexes; the schema, applied again
        // below, recreates them and fills the totals once from the rows.
        exec(db, "PRAGMA synchronous = OFF");
        exec(db, "BEGIN");
        std::vector<std::string> drops;
        sqlite3_stmt* list = nullptr;
        // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no sql text and cannot
        // be dropped, so the filter leaves them out.
        check(db,
              sqlite3_prepare_v2(db,
                                 "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'index') "
                                 "AND sql IS NOT NULL",
                                 -1, &list, nullptr),
              "schema list");
        while (sqlite3_step(list) == SQLITE_ROW) {
            drops.push_back(std::string("DROP ") + reinterpret_cast<const char*>(sqlite3_column_text(list, 0)) + " \"" +
                            reinterpret_cast<const char*>(sqlite3_column_text(list, 1)) + "\"");
        }
        sqlite3_finalize(list);
        // Runs only after the listing is finalized, as SQLite refuses to drop objects while a
        // query is still being read.
        for (const std::string& drop : drops) {
            exec(db, drop);
        }
        // The tables go after the listed drops: dropping a table removes its indexes as well, and
        // a later DROP INDEX for one would fail.
        exec(db, "DROP TABLE cari_toplamlari");
        exec(db, "DROP TABLE gunluk_toplamlar");
        // write_rows opens its own transaction, and SQLite does not nest BEGIN.
        exec(db, "COMMIT");
        write_rows(db, size, seed);
    } catch (...) {
        // Closing also rolls back a transaction that was still open.
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
    DatabaseManager::apply_schema_to(db_path);
    DatabaseManager::close();
}

QString cached_ledger(LedgerSize size, unsigned seed) {
    // Every input that shapes the content is in the name: kShopLedger with seed 42 gives
    // kuvelta_bench_v6_500_20000_3_42.db.
    const QString name = QStringLiteral("kuvelta_bench_v%1_%2_%3_%4_%5.db")
                             .arg(kGeneratorVersion)
                             .arg(size.accounts)
                             .arg(size.transactions)
                             .arg(size.years)
                             .arg(seed);
    const QString path = QDir(QDir::tempPath()).filePath(name);
    if (QFileInfo::exists(path)) {
        return path;
    }
    // Written under a temporary name and renamed when complete, so an interrupted run leaves no half file.
    const QString partial = path + QStringLiteral(".partial");
    generate_ledger(partial, size, seed);
    QFile::remove(partial + QStringLiteral("-journal"));
    // QFile::rename does not overwrite, so this also fails if the target has appeared in the
    // meantime.
    if (!QFile::rename(partial, path)) {
        throw std::runtime_error("cannot rename " + partial.toStdString());
    }
    return path;
}

QString install_ledger(const QString& home, LedgerSize size) {
    // Changes the environment of the whole process, and must come before the database path is
    // asked for below.
    qputenv("HOME", home.toUtf8());
    qputenv("APPDATA", home.toUtf8());
    DatabaseManager::close();
    const QString db_path = DatabaseManager::_get_db_path();
    // QFile::copy refuses to replace an existing file, so the old ledger is removed first.
    QFile::remove(db_path);
    if (!QFile::copy(cached_ledger(size), db_path)) {
        throw std::runtime_error("cannot copy the ledger");
    }
    QFile::setPermissions(db_path, QFile::ReadOwner | QFile::WriteOwner);
    return db_path;
}
