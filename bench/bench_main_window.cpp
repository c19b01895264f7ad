// The main window on the generated ledgers, each figure interleaved with its floor in one run: a bare
// window that runs the same SQL raw into plain structs and shows them in the same order behind a
// QTableView with the program's style sheet, with the same totals query in its status bar.
// Argument large: 0 is the 500-account ledger, 1 the 10,000-account one. Counters: floor_ms is the
// floor's median, x_floor the ratio of the medians.
#include "database/db_manager.h"
#include "floor_window.h"
#include "interleave.h"
#include "ledger_generator.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"
#include "ui/styles.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

LedgerSize size_of(int which) {
    return which == 0 ? kShopLedger : kLargeLedger;
}

// A ledger copied into a home folder of its own, opened as the program's database (one at a time).
struct Home {
    QTemporaryDir dir;
    QString db_path;
    explicit Home(int which) : db_path(install_ledger(dir.path(), size_of(which))) {}
};

std::unique_ptr<Home> homes[2];
int current = -1;

Home& open_ledger(int which) {
    if (!homes[which]) {
        homes[which] = std::make_unique<Home>(which);
        current = -1;
    }
    if (current != which) {
        qputenv("HOME", homes[which]->dir.path().toUtf8());
        qputenv("APPDATA", homes[which]->dir.path().toUtf8());
        DatabaseManager::close();
        DatabaseManager::instance();
        apply_theme(false); // the look a login applies
        current = which;
    }
    return *homes[which];
}

void settle() {
    QApplication::processEvents();
}

// A bare window over its own connection: a table of plain structs, sorted as the program shows them
// first (by code, descending) or by balance, and the status line.
class FloorWindow final {
public:
    explicit FloorWindow(const QString& db_path)
        : ledger_(db_path), list_(ledger_.prepare(kAccountList)), search_(ledger_.prepare(kAccountSearch)),
          totals_(ledger_.prepare(kAccountTotals)), firma_id_(ledger_.active_firma()) {
        view_ = new QTableView(&window_);
        view_->setModel(&model_);
        view_->setAlternatingRowColors(true);
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view_->verticalHeader()->setDefaultSectionSize(40);
        window_.setCentralWidget(view_);
        window_.resize(1400, 900);
        window_.show();
    }
    ~FloorWindow() {
        for (sqlite3_stmt* statement : {list_, search_, totals_}) {
            sqlite3_finalize(statement);
        }
    }
    FloorWindow(const FloorWindow&) = delete;
    FloorWindow& operator=(const FloorWindow&) = delete;

    void by_balance(bool on) { by_balance_ = on; }

    // What one keystroke does: the list for the text, then the status line.
    void search(const QString& text) {
        const bool all = text.trimmed().isEmpty();
        sqlite3_stmt* statement = all ? list_ : search_;
        sqlite3_bind_int64(statement, 1, firma_id_);
        QByteArray needle;
        if (!all) {
            needle = text.toUtf8();
            sqlite3_bind_text(statement, 2, needle.constData(), int(needle.size()), SQLITE_STATIC);
        }
        std::vector<FloorAccount> rows = read_accounts(statement, model_.rows().size());
        if (by_balance_) {
            std::stable_sort(rows.begin(), rows.end(),
                             [](const FloorAccount& a, const FloorAccount& b) { return a.bakiye < b.bakiye; });
        } else {
            sort_by_code_descending(rows);
        }
        model_.set_rows(std::move(rows));

        sqlite3_bind_int64(totals_, 1, firma_id_);
        window_.statusBar()->showMessage(status_line(model_.rowCount(), read_totals(totals_)));
    }
    int rows() const { return model_.rowCount(); }

private:
    RawLedger ledger_;
    sqlite3_stmt* list_ = nullptr;
    sqlite3_stmt* search_ = nullptr;
    sqlite3_stmt* totals_ = nullptr;
    qint64 firma_id_ = 0;
    bool by_balance_ = false;
    QMainWindow window_;
    QTableView* view_ = nullptr;
    FloorAccountModel model_;
};

// The real window, shown at the floor's size.
struct Program {
    MainWindow window;
    QLineEdit* search = nullptr;
    Program() {
        window.resize(1400, 900);
        window.show();
        search = window.findChild<QLineEdit*>();
        settle();
    }
    int rows() const { return window.findChild<QTableView*>()->model()->rowCount(); }
};

// One keystroke of the search field. Keystroke 0 clears a one-letter search (every account is listed
// and repainted), 1 types that letter into the empty field (most titles contain it).
void BM_keystroke(benchmark::State& state) {
    Home& home = open_ledger(int(state.range(0)));
    const bool clearing = state.range(1) == 0;
    const QString letter = QStringLiteral("a");
    Program program;
    FloorWindow floor(home.db_path);
    const QString before = clearing ? letter : QString();
    const QString after = clearing ? QString() : letter;
    interleave(state,
               {{"ours",
                 [&] {
                     program.search->setText(after);
                     settle();
                 },
                 [&] {
                     program.search->setText(before);
                     settle();
                 }},
                {"floor",
                 [&] {
                     floor.search(after);
                     settle();
                 },
                 [&] {
                     floor.search(before);
                     settle();
                 }}},
               false);
    state.counters["rows"] = program.rows();
    state.counters["floor_rows"] = floor.rows();
}
BENCHMARK(BM_keystroke)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"large", "typing"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The reload a command makes (every account, no search), in the first order and sorted by balance.
void BM_load_cariler(benchmark::State& state) {
    Home& home = open_ledger(int(state.range(0)));
    const bool by_balance = state.range(1) == 1;
    Program program;
    if (by_balance) {
        program.window.findChild<QTableView*>()->sortByColumn(CariTableModel::BakiyeColumn, Qt::AscendingOrder);
    }
    FloorWindow floor(home.db_path);
    floor.by_balance(by_balance);
    interleave(state,
               {{"ours",
                 [&] {
                     program.window.load_cariler();
                     settle();
                 }},
                {"floor",
                 [&] {
                     floor.search(QString());
                     settle();
                 }}},
               false);
    state.counters["rows"] = program.rows();
}
BENCHMARK(BM_load_cariler)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"large", "by_balance"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
