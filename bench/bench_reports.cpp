// Opening the reports window on the 1,000,000-transaction ledger (built, shown and painted once), interleaved
// with its floor: the five statistics statements stepped raw on their own connection, nothing drawn.
#include "database/db_manager.h"
#include "floor_window.h"
#include "interleave.h"
#include "ledger_generator.h"
#include "ui/reports_dialog.h"
#include "ui/styles.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

namespace {

struct Home {
    QTemporaryDir dir;
    ~Home() { DatabaseManager::close(); }
    QString db_path;
    Home() : db_path(install_ledger(dir.path(), kLargeLedger)) {
        DatabaseManager::instance();
        apply_theme(false);
    }
};

// The statements the window's figures come from, each prepared once and stepped to its end.
class RawStatistics final {
public:
    explicit RawStatistics(const QString& path) : ledger_(path, SQLITE_OPEN_READONLY) {
        const char* texts[] = {
            "SELECT COALESCE(SUM(toplam_borc), 0.0), COALESCE(SUM(toplam_alacak), 0.0), "
            "COALESCE(SUM(toplam_alacak), 0.0) - COALESCE(SUM(toplam_borc), 0.0) FROM cari_toplamlari "
            "WHERE firma_id = ?",
            "SELECT strftime('%Y-%m', h.tarih) AS ay, SUM(h.tutar) AS toplam_hacim FROM hareketler h "
            "JOIN cariler c ON c.id = h.cari_id WHERE c.firma_id = ? GROUP BY ay ORDER BY toplam_hacim DESC LIMIT 1",
            "SELECT COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0), "
            "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) "
            "FROM hareketler h JOIN cariler c ON c.id = h.cari_id WHERE c.firma_id = ? "
            "AND h.tarih >= date('now', 'start of month') AND h.tarih < date('now', 'start of month', '+1 month') "
            "AND strftime('%Y-%m', h.tarih) = strftime('%Y-%m', 'now')",
            "SELECT strftime('%Y-%m', h.tarih) AS ay, "
            "COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0), "
            "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) "
            "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
            "WHERE c.firma_id = ? AND h.tarih >= date('now', '-12 months') GROUP BY ay ORDER BY ay",
            "SELECT c.unvan, t.toplam_borc - t.toplam_alacak AS bakiye FROM cari_toplamlari t "
            "JOIN cariler c ON c.id = t.cari_id WHERE t.firma_id = ? AND t.toplam_borc - t.toplam_alacak > 0 "
            "ORDER BY bakiye DESC LIMIT 10",
        };
        for (const char* text : texts) {
            statements_.push_back(ledger_.prepare(text));
        }
    }
    ~RawStatistics() {
        for (sqlite3_stmt* statement : statements_) {
            sqlite3_finalize(statement);
        }
    }
    RawStatistics(const RawStatistics&) = delete;
    RawStatistics& operator=(const RawStatistics&) = delete;

    // Every cell read once, so nothing is left unevaluated.
    double run(qint64 firma_id) {
        double sum = 0;
        for (sqlite3_stmt* statement : statements_) {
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
    std::vector<sqlite3_stmt*> statements_;
};

void BM_reports_window(benchmark::State& state) {
    static Home home;
    const qint64 firma_id = DatabaseManager::instance().firma_getir()->value(QStringLiteral("id")).toLongLong();
    RawStatistics raw(home.db_path);
    interleave(state,
               {{"ours",
                 [&] {
                     ReportsDialog dialog;
                     dialog.resize(1100, 800);
                     dialog.show();
                     QApplication::processEvents();
                 }},
                {"floor", [&] { benchmark::DoNotOptimize(raw.run(firma_id)); }}},
               false);
}
BENCHMARK(BM_reports_window)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
