// Opening the reports window (built, shown and painted once) on ledgers of 10,000 accounts with 10k, 1M and
// 5M transactions, interleaved with its floor: the kept figures read raw on their own connection (the
// company's per-day rows folded into months in plain structs, the account totals, the ten largest
// balances), nothing drawn. BM_reports_window_huge_vs_large times the window on the 5M ledger and on the 1M
// one in the same iterations, so their ratio (x_large) is measured under the same machine state.
#include "database/db_manager.h"
#include "floor_window.h"
#include "interleave.h"
#include "ledger_generator.h"
#include "ui/reports_dialog.h"
#include "ui/styles.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

LedgerSize size_of(int which) {
    return which == 0 ? kSmallLedger : which == 1 ? kLargeLedger : kHugeLedger;
}

// A copy of a cached ledger in a home folder of its own.
struct Home {
    QTemporaryDir dir;
    QString db_path;
    explicit Home(LedgerSize size) : db_path(install_ledger(dir.path(), size)) {}
    ~Home() { DatabaseManager::close(); }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    // Makes this ledger the program's and waits out the whole-file check that opening starts beside it.
    void open() {
        DatabaseManager::close();
        qputenv("HOME", dir.path().toUtf8());
        qputenv("APPDATA", dir.path().toUtf8());
        auto& db = DatabaseManager::instance();
        while (!db.startup_check_result()) {
            QThread::msleep(5);
        }
    }
};

Home& home(int which) {
    static std::map<int, std::unique_ptr<Home>> homes;
    auto& slot = homes[which];
    if (!slot) {
        slot = std::make_unique<Home>(size_of(which));
        apply_theme(false);
    }
    return *slot;
}

// The statistics from the kept figures with the raw sqlite3 API: one pass over the company's per-day rows
// into a map of months, the company totals and the ten largest balances.
class RawStatistics final {
public:
    explicit RawStatistics(const QString& path) : ledger_(path, SQLITE_OPEN_READONLY) {
        days_ = ledger_.prepare("SELECT tarih, borc, alacak, hacim FROM gunluk_toplamlar WHERE firma_id = ?");
        totals_ =
            ledger_.prepare("SELECT SUM(toplam_borc), SUM(toplam_alacak) FROM cari_toplamlari WHERE firma_id = ?");
        debtors_ = ledger_.prepare("SELECT c.unvan, t.toplam_borc - t.toplam_alacak AS bakiye FROM cari_toplamlari t "
                                   "JOIN cariler c ON c.id = t.cari_id WHERE t.firma_id = ? "
                                   "AND t.toplam_borc - t.toplam_alacak > 0 ORDER BY bakiye DESC LIMIT 10");
    }
    ~RawStatistics() {
        for (sqlite3_stmt* statement : {days_, totals_, debtors_}) {
            sqlite3_finalize(statement);
        }
    }
    RawStatistics(const RawStatistics&) = delete;
    RawStatistics& operator=(const RawStatistics&) = delete;

    double run(qint64 firma_id) {
        struct Month {
            double borc = 0, alacak = 0, hacim = 0;
        };
        const QDate today = QDateTime::currentDateTimeUtc().date();
        const std::string cut =
            QDate(today.year() - 1, today.month(), 1).addDays(today.day() - 1).toString(Qt::ISODate).toStdString();
        const std::string this_month = today.toString(QStringLiteral("yyyy-MM")).toStdString();
        std::map<std::string, Month> all, trend;
        Month now;
        sqlite3_bind_int64(days_, 1, firma_id);
        while (sqlite3_step(days_) == SQLITE_ROW) {
            const std::string tarih(reinterpret_cast<const char*>(sqlite3_column_text(days_, 0)));
            const Month day{sqlite3_column_double(days_, 1), sqlite3_column_double(days_, 2),
                            sqlite3_column_double(days_, 3)};
            const std::string month = tarih.substr(0, 7);
            all[month].hacim += day.hacim;
            if (tarih >= cut) {
                trend[month].borc += day.borc;
                trend[month].alacak += day.alacak;
            }
            if (month == this_month) {
                now.borc += day.borc;
                now.alacak += day.alacak;
            }
        }
        sqlite3_reset(days_);
        double sum = now.borc + now.alacak + double(trend.size());
        double peak = 0;
        for (const auto& [month, figures] : all) {
            peak = std::max(peak, figures.hacim);
        }
        sum += peak;
        for (sqlite3_stmt* statement : {totals_, debtors_}) {
            sqlite3_bind_int64(statement, 1, firma_id);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int col = 0; col < sqlite3_column_count(statement); ++col) {
                    sum += sqlite3_column_double(statement, col);
                }
            }
            sqlite3_reset(statement);
        }
        return sum;
    }

private:
    RawLedger ledger_;
    sqlite3_stmt* days_ = nullptr;
    sqlite3_stmt* totals_ = nullptr;
    sqlite3_stmt* debtors_ = nullptr;
};

void show_reports() {
    ReportsDialog dialog;
    dialog.resize(1100, 800);
    dialog.show();
    QApplication::processEvents();
}

qint64 company_id() {
    return DatabaseManager::instance().firma_getir()->value(QStringLiteral("id")).toLongLong();
}

void BM_reports_window(benchmark::State& state) {
    Home& ledger = home(int(state.range(0)));
    ledger.open();
    const qint64 firma_id = company_id();
    RawStatistics raw(ledger.db_path);
    interleave(state, {{"ours", show_reports}, {"floor", [&] { benchmark::DoNotOptimize(raw.run(firma_id)); }}}, false);
}
BENCHMARK(BM_reports_window)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_reports_window_huge_vs_large(benchmark::State& state) {
    Home& huge = home(2);
    Home& large = home(1);
    interleave(state, {{"ours", show_reports, [&] { huge.open(); }}, {"large", show_reports, [&] { large.open(); }}},
               false);
}
BENCHMARK(BM_reports_window_huge_vs_large)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
