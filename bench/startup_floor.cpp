// The floor of the start-up benchmark: a bare Qt Widgets program that opens the same SQLite file, reads
// the one setting the look needs, shows one password dialog with the program's sheet and, after Return,
// a bare table of the account list read with raw SQL into plain structs.
//
//   startup_floor DATABASE login|main

#include "ui/styles.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

struct Account {
    QString kod;
    QString unvan;
    double bakiye = 0;
    QString son_islem;
};

QString column_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

QString first_text(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        result = column_text(statement, 0);
    }
    sqlite3_finalize(statement);
    return result;
}

std::vector<Account> accounts(sqlite3* db) {
    std::vector<Account> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT c.cari_kodu, c.unvan, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0), "
                       "t.son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                       "WHERE c.firma_id = (SELECT id FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1) "
                       "ORDER BY c.cari_kodu DESC",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back({column_text(statement, 0), column_text(statement, 1), sqlite3_column_double(statement, 2),
                        column_text(statement, 3)});
    }
    sqlite3_finalize(statement);
    return rows;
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
            return QString::number(row.bakiye, 'f', 2);
        default:
            return row.son_islem;
        }
    }

private:
    std::vector<Account> rows_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_floor DATABASE login|main\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const bool dark = first_text(db, "SELECT deger FROM ayarlar WHERE anahtar = 'dark_mode'") == QStringLiteral("1");
    app.setStyleSheet(get_theme_stylesheet(dark));

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - Giriş"));
    dialog.setFixedSize(400, 500);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Kuvelta Veresiye 2.0"), &dialog));
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    layout->addWidget(new QPushButton(QStringLiteral("Giriş"), &dialog));
    QObject::connect(password, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || qstrcmp(argv[2], "main") != 0) {
        return 0;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - ") +
                          first_text(db, "SELECT firma_adi FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1"));
    window.setMinimumSize(1000, 600);
    AccountModel model(accounts(db));
    auto* view = new QTableView(&window);
    view->setModel(&model);
    window.setCentralWidget(view);
    window.show();
    const int code = QApplication::exec();
    sqlite3_close(db);
    return code;
}
