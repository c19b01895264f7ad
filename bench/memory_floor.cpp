// The floor of the memory figure: a bare program that opens the same ledger, applies the program's
// style sheet, reads the account list with the same SQL raw into plain structs and shows it in a
// QTableView with the totals in the status bar; prints its peak memory once shown. Run by bench_memory.
//
//   memory_floor DATABASE
#include "memory_report.h"
#include "ui/styles.h"
#include "utils/format.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Account {
    qint64 id = 0;
    QString kod;
    QString unvan;
    double bakiye = 0;
    QString son_islem;
};

QString text_of(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

class AccountModel final : public QAbstractTableModel {
public:
    explicit AccountModel(std::vector<Account> rows) : rows_(std::move(rows)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        const Account& row = rows_[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return row.kod;
        case 1:
            return row.unvan;
        case 2:
            return format::amount(row.bakiye);
        default:
            return row.son_islem.isEmpty() ? QStringLiteral("-") : row.son_islem;
        }
    }

private:
    std::vector<Account> rows_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: memory_floor DATABASE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    app.setStyleSheet(get_theme_stylesheet(false));

    std::vector<Account> rows;
    double borc = 0;
    double alacak = 0;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, "
                       "t.son_islem AS son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                       "WHERE c.firma_id = (SELECT id FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1) "
                       "ORDER BY c.unvan",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        rows.push_back({sqlite3_column_int64(statement, 0), text_of(statement, 2), text_of(statement, 3),
                        sqlite3_column_double(statement, columns - 2), text_of(statement, columns - 1)});
    }
    sqlite3_finalize(statement);
    std::stable_sort(rows.begin(), rows.end(), [](const Account& a, const Account& b) {
        return QString::compare(b.kod, a.kod, Qt::CaseSensitive) < 0;
    });
    sqlite3_prepare_v2(db,
                       "SELECT COALESCE(SUM(toplam_borc), 0.0), COALESCE(SUM(toplam_alacak), 0.0) FROM "
                       "cari_toplamlari WHERE firma_id = (SELECT id FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1)",
                       -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        borc = sqlite3_column_double(statement, 0);
        alacak = sqlite3_column_double(statement, 1);
    }
    sqlite3_finalize(statement);

    QMainWindow window;
    AccountModel model(std::move(rows));
    auto* view = new QTableView(&window);
    view->setModel(&model);
    window.setCentralWidget(view);
    window.statusBar()->showMessage(
        QStringLiteral("Hazır | %1 Kayıt Listelendi | Toplam Alacak: ₺%2 | Toplam Borç: ₺%3")
            .arg(model.rowCount())
            .arg(format::amount(alacak), format::amount(borc)));
    window.show();
    report_peak_when([&window]() -> QWidget* { return &window; });
    const int code = QApplication::exec();
    sqlite3_close(db);
    return code;
}
