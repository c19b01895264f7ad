// The floor of the memory figure: a bare program that opens the same ledger, applies the program's
// style sheet, reads the account list with the same SQL raw into plain structs and shows it in a
// QTableView with the totals in the status bar; prints its peak memory once shown. Run by bench_memory.
//
//   memory_floor DATABASE
#include "floor_window.h"
#include "memory_report.h"
#include "ui/styles.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: memory_floor DATABASE\n");
        return 2;
    }
    try {
        const RawLedger ledger(QString::fromLocal8Bit(argv[1]), SQLITE_OPEN_READWRITE);
        app.setStyleSheet(get_theme_stylesheet(false));

        const qint64 firma_id = ledger.active_firma();
        sqlite3_stmt* statement = ledger.prepare(kAccountList);
        sqlite3_bind_int64(statement, 1, firma_id);
        std::vector<FloorAccount> rows = read_accounts(statement);
        sqlite3_finalize(statement);
        sort_by_code_descending(rows);
        statement = ledger.prepare(kAccountTotals);
        sqlite3_bind_int64(statement, 1, firma_id);
        const FloorTotals totals = read_totals(statement);
        sqlite3_finalize(statement);

        QMainWindow window;
        FloorAccountModel model(std::move(rows));
        auto* view = new QTableView(&window);
        view->setModel(&model);
        window.setCentralWidget(view);
        window.statusBar()->showMessage(status_line(model.rowCount(), totals));
        window.show();
        report_peak_when([&window]() -> QWidget* { return &window; });
        return QApplication::exec();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[1], failure.what());
        return 2;
    }
}
