// The detail window of an account with 50,000 transactions: opening it and refreshing after an edit,
// each beside its floor, the same rows read by the data layer into a bare model behind a QTableView.
#include "database/db_manager.h"
#include "plain_table_model.h"
#include "ui/cari_detay.h"

#include <QApplication>
#include <QDir>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kTransactions = 50'000;

// Built once (the per-insert totals trigger makes this take minutes) and kept under the temporary
// folder for later runs; the benchmarks edit one amount, which changes nothing they measure.
struct Ledger {
    QString home = QDir(QDir::tempPath()).filePath(QStringLiteral("kuvelta_bench_cari_detay_50k"));
    qint64 cari = 0;
    qint64 edited = 0;

    Ledger() {
        DatabaseManager::close();
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("APPDATA", home.toUtf8());
        auto& db = DatabaseManager::instance();
        const RowList found = db.execute_query(
            QStringLiteral("SELECT cari_id, count(*) AS n, min(id) + ? AS edited FROM hareketler GROUP BY cari_id"),
            {kTransactions / 2});
        if (found.size() == 1 && found[0].value(QStringLiteral("n")).toInt() == kTransactions) {
            cari = found[0].value(QStringLiteral("cari_id")).toLongLong();
            edited = found[0].value(QStringLiteral("edited")).toLongLong();
            return;
        }
        db.execute_update(QStringLiteral("DELETE FROM hareketler"));
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Büyük Müşteri"));
        db.in_transaction([&] {
            for (int i = 0; i < kTransactions; ++i) {
                const QString tarih = QDate(2022, 1, 1).addDays(i % 1000).toString(QStringLiteral("yyyy-MM-dd"));
                const QString kind = i % 3 == 0 ? QStringLiteral("TAHSILAT") : QStringLiteral("BORC");
                const QVariant aciklama = i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("Fiş %1").arg(i));
                const qint64 id = db.hareket_ekle(cari, tarih, kind, 10.0 + i % 500, aciklama);
                if (i == kTransactions / 2) {
                    edited = id;
                }
            }
        });
    }
};

Ledger& ledger() {
    static Ledger shared;
    return shared;
}

// The four columns the detail window shows.
const QStringList kShownColumns = {QStringLiteral("tarih"), QStringLiteral("islem_turu"), QStringLiteral("tutar"),
                                   QStringLiteral("aciklama")};

void edit_one(int round) {
    DatabaseManager::instance().hareket_guncelle(ledger().edited, {{QStringLiteral("tutar"), 100.0 + round % 7}});
}

void BM_CariDetay_Open(benchmark::State& state) {
    const qint64 cari = ledger().cari;
    for (auto _ : state) {
        CariDetayDialog dialog(cari);
        dialog.resize(900, 600);
        dialog.show();
        QApplication::processEvents();
    }
}

void BM_Floor_Open(benchmark::State& state) {
    const qint64 cari = ledger().cari;
    for (auto _ : state) {
        PlainTableModel model(kShownColumns);
        model.set_rows(DatabaseManager::instance().hareket_listele(cari));
        QTableView view;
        view.setModel(&model);
        view.resize(900, 600);
        view.show();
        QApplication::processEvents();
    }
}

void BM_CariDetay_RefreshAfterEdit(benchmark::State& state) {
    CariDetayDialog dialog(ledger().cari);
    dialog.resize(900, 600);
    dialog.show();
    QApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        edit_one(++round);
        dialog.refresh();
        QApplication::processEvents();
    }
}

void BM_Floor_RefreshAfterEdit(benchmark::State& state) {
    PlainTableModel model(kShownColumns);
    QTableView view;
    view.setModel(&model);
    view.resize(900, 600);
    view.show();
    int round = 0;
    for (auto _ : state) {
        edit_one(++round);
        model.set_rows(DatabaseManager::instance().hareket_listele(ledger().cari));
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_Floor_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CariDetay_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_RefreshAfterEdit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CariDetay_RefreshAfterEdit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
