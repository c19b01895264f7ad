// The aging of the open balances on generated ledgers, interleaved with its floor: the same answer
// stepped with the raw sqlite3 API on a connection of its own into plain structs (the open accounts
// from the kept totals, then each one's rows newest first until its balance is covered).
// Argument 0 is the shop-sized ledger, 1 the large one.
#include "database/db_manager.h"
#include "floor_window.h"
#include "interleave.h"
#include "ledger_generator.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Only 0 picks the shop ledger; any other value falls through to the large one, and the benchmark
// registers just 0 and 1.
LedgerSize size_of(int which) {
    return which == 0 ? kShopLedger : kLargeLedger;
}

// dir is declared before db_path because the initializer of db_path already needs dir.path(). The
// destructor body closes the shared database before the members go, so the temporary folder is
// removed after the database has been let go of.
struct Home {
    QTemporaryDir dir;
    QString db_path;
    explicit Home(LedgerSize size) : db_path(install_ledger(dir.path(), size)) { DatabaseManager::instance(); }
    ~Home() { DatabaseManager::close(); }
};

// One open account in the floor's answer. cents is the balance in hundredths, and after a run the
// four buckets add up to exactly that amount.
struct FloorAging {
    qint64 id = 0;
    QString kod;
    QString unvan;
    QString email;
    qint64 cents = 0;
    // Cents by age of the debt: up to 30 days, 31 to 60, 61 to 90, and over 90.
    std::array<qint64, 4> buckets{};
    qint64 oldest = 0; // Julian day, 0 when none
    qint64 paid = 0;
};

// Days since the epoch of a "yyyy-MM-dd" text (the civil-from-days inverse), or 0.
qint64 julian(const unsigned char* text, int size) {
    // A NULL column has a size of 0 and leaves here, before its null pointer is read.
    if (size != 10) {
        return 0;
    }
    // Reads digits by position and skips the dashes: "2026-03-15" gives 2026, 3 and 15. The result
    // is Qt's Julian day, the same scale as the today passed to run(), so the two can be
    // subtracted.
    const auto num = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    return QDate(num(0, 4), num(5, 2), num(8, 2)).toJulianDay();
}

class RawAging final {
public:
    explicit RawAging(const QString& path)
        : ledger_(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX),
          accounts_(ledger_.prepare("SELECT c.id, c.cari_kodu, c.unvan, c.email, t.toplam_borc - t.toplam_alacak "
                                    "FROM cari_toplamlari t JOIN cariler c ON c.id = t.cari_id "
                                    "WHERE t.firma_id = ? AND t.toplam_borc - t.toplam_alacak > 0.004")),
          walk_(ledger_.prepare(
              "SELECT tarih, islem_turu, tutar FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC")) {}
    // Both statements are finalized in the body, ahead of ledger_, which is destroyed as a member
    // afterwards.
    ~RawAging() {
        sqlite3_finalize(accounts_);
        sqlite3_finalize(walk_);
    }
    // A copy would finalize the same two statements a second time.
    RawAging(const RawAging&) = delete;
    RawAging& operator=(const RawAging&) = delete;

    std::vector<FloorAging> run(qint64 firma_id, qint64 today) {
        std::vector<FloorAging> rows;
        sqlite3_bind_int64(accounts_, 1, firma_id);
        while (sqlite3_step(accounts_) == SQLITE_ROW) {
            // The query compares doubles, so a balance such as 0.0045 passes its 0.004 limit yet
            // rounds to 0 cents and is dropped below, while 0.006 becomes 1 cent and stays.
            const qint64 cents = std::llround(sqlite3_column_double(accounts_, 4) * 100.0);
            if (cents <= 0) {
                continue;
            }
            FloorAging row;
            row.id = sqlite3_column_int64(accounts_, 0);
            row.kod = text_of(accounts_, 1);
            row.unvan = text_of(accounts_, 2);
            row.email = text_of(accounts_, 3);
            row.cents = cents;
            rows.push_back(std::move(row));
        }
        // Without the reset, the bind at the start of the next run would be refused, as a stepped
        // statement takes no new values.
        sqlite3_reset(accounts_);

        for (FloorAging& row : rows) {
            sqlite3_bind_int64(walk_, 1, row.id);
            double owed = 0;
            qint64 covered = 0;
            int bucket = 0;
            while (sqlite3_step(walk_) == SQLITE_ROW) {
                const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(walk_, 1));
                // The newest debts are taken as the unpaid ones. With a balance of 100.00 and
                // debts of 60.00 and then 70.00, the first covers 6000 cents and the second is
                // capped by the min to the missing 4000.
                if (covered < row.cents && std::strcmp(kind, "BORC") == 0) {
                    owed += sqlite3_column_double(walk_, 2);
                    // The running sum is rounded, not each amount, so rounding errors do not add
                    // up from row to row.
                    const qint64 reached = std::min(std::llround(owed * 100.0), row.cents);
                    // A row that adds no whole cent leaves the oldest date and the bucket as they
                    // were.
                    if (reached > covered) {
                        row.oldest = julian(sqlite3_column_text(walk_, 0), sqlite3_column_bytes(walk_, 0));
                        const qint64 age = today - row.oldest;
                        // The limits belong to the younger bucket: 30 days is bucket 0, 31 is
                        // bucket 1, 91 is bucket 3. A date in the future gives a negative age and
                        // lands in bucket 0.
                        bucket = age > 90 ? 3 : age > 60 ? 2 : age > 30 ? 1 : 0;
                        row.buckets[std::size_t(bucket)] += reached - covered;
                        covered = reached;
                    }
                } else if (row.paid == 0 && std::strcmp(kind, "TAHSILAT") == 0) {
                    row.paid = julian(sqlite3_column_text(walk_, 0), sqlite3_column_bytes(walk_, 0));
                }
                // Both answers are needed before stopping, so an account without a TAHSILAT row is
                // read to its end.
                if (covered >= row.cents && row.paid != 0) {
                    break;
                }
            }
            sqlite3_reset(walk_);
            // When the debt rows do not reach the balance, the rest goes to the bucket of the last
            // debt used, or to bucket 0 if there was none. This keeps the sum of the buckets equal
            // to cents.
            row.buckets[std::size_t(bucket)] += row.cents - covered;
        }
        // Oldest debt first, then the larger balance, then the code. An account with no dated debt
        // has oldest 0 and so comes first.
        std::sort(rows.begin(), rows.end(), [](const FloorAging& a, const FloorAging& b) {
            if (a.oldest != b.oldest) {
                return a.oldest < b.oldest;
            }
            if (a.cents != b.cents) {
                return a.cents > b.cents;
            }
            return a.kod < b.kod;
        });
        return rows;
    }

private:
    // Declared ahead of the statements because members are initialized in this order and both are
    // prepared on it.
    RawLedger ledger_;
    sqlite3_stmt* accounts_;
    sqlite3_stmt* walk_;
};

void BM_yaslandirma(benchmark::State& state) {
    const LedgerSize size = size_of(int(state.range(0)));
    Home home(size);
    DatabaseManager& db = DatabaseManager::instance();
    const qint64 firma_id = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
    // Taken once, so both sides age against the same day even if a run passes midnight.
    const QDate today = QDate::currentDate();
    RawAging raw(home.db_path);
    std::size_t ours_count = 0;
    std::size_t floor_count = 0;
    interleave(state,
               {{"ours",
                 [&] {
                     const auto rows = db.yaslandirma(firma_id, today);
                     ours_count = rows.size();
                     benchmark::DoNotOptimize(rows.data());
                 }},
                {"floor",
                 [&] {
                     const auto rows = raw.run(firma_id, today.toJulianDay());
                     floor_count = rows.size();
                     benchmark::DoNotOptimize(rows.data());
                 }}},
               true);
    if (ours_count != floor_count) {
        state.SkipWithError("ours and the floor disagree on the number of accounts");
    }
    state.counters["accounts"] = double(ours_count);
}
BENCHMARK(BM_yaslandirma)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
