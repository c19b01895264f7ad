#include "database/db_manager.h"
#include "ledger_generator.h"
#include "plain_table_model.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The 10,000-account ledger, opened as the program's own database under a throwaway home folder.
void open_large_ledger() {
    static std::unique_ptr<QTemporaryDir> home;
    if (home) {
        return;
    }
    const QString source = cached_ledger(kLargeLedger);
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home->path().toUtf8());
    qputenv("APPDATA", home->path().toUtf8());
    DatabaseManager::close();
    const QString target = DatabaseManager::_get_db_path();
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        throw std::runtime_error("cannot copy the ledger");
    }
    DatabaseManager::instance();
}

void settle() {
    QApplication::processEvents();
}

QTableView* account_table(const MainWindow& window) {
    return window.findChild<QTableView*>(QStringLiteral("table"));
}

// Query, fill and status bar of the real window, shown, with the layout and paint that follow.
void BM_load_cariler(benchmark::State& state) {
    open_large_ledger();
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    if (state.range(0) == 1) {
        account_table(window)->sortByColumn(CariTableModel::BakiyeColumn, Qt::AscendingOrder);
    }
    settle();
    for (auto _ : state) {
        window.load_cariler();
        settle();
    }
    state.counters["rows"] = account_table(window)->model()->rowCount();
}
BENCHMARK(BM_load_cariler)->Arg(0)->ArgName("by_balance")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke of the live search: a text most titles contain.
void BM_ara_cari(benchmark::State& state) {
    open_large_ledger();
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    settle();
    for (auto _ : state) {
        window.ara_cari(QStringLiteral("a"));
        settle();
    }
    state.counters["rows"] = account_table(window)->model()->rowCount();
}
BENCHMARK(BM_ara_cari)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor: the same two queries behind a bare QTableView over a plain model of the same rows.
void BM_floor_bare_view(benchmark::State& state) {
    open_large_ledger();
    auto& db = DatabaseManager::instance();
    const std::optional<qint64> firma_id = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
    PlainTableModel model(
        {QStringLiteral("cari_kodu"), QStringLiteral("unvan"), QStringLiteral("bakiye"), QStringLiteral("son_islem")});
    QTableView view;
    view.setModel(&model);
    view.resize(1400, 900);
    view.show();
    settle();
    for (auto _ : state) {
        model.set_rows(db.cari_listele(firma_id));
        benchmark::DoNotOptimize(db.toplam_istatistikler(firma_id));
        settle();
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_floor_bare_view)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two queries alone, to show how much of either figure is the database.
void BM_queries_only(benchmark::State& state) {
    open_large_ledger();
    auto& db = DatabaseManager::instance();
    const std::optional<qint64> firma_id = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.cari_listele(firma_id));
        benchmark::DoNotOptimize(db.toplam_istatistikler(firma_id));
    }
}
BENCHMARK(BM_queries_only)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
