// The floor of the start-up benchmark: a bare Qt Widgets program that opens the same SQLite file, reads
// the one setting the look needs, shows the login window's content with the program's sheet and, after Return,
// a bare table of the account list read with raw SQL into plain structs.
//
//   startup_floor DATABASE login|main

#include "floor_window.h"
#include "ui/styles.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// The four shown columns only, in the order the main window shows first.
std::vector<FloorAccount> accounts(const RawLedger& ledger) {
    std::vector<FloorAccount> rows;
    sqlite3_stmt* statement =
        ledger.prepare("SELECT c.cari_kodu, c.unvan, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0), "
                       "t.son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                       "WHERE c.firma_id = (SELECT id FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1) "
                       "ORDER BY c.cari_kodu DESC");
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back({0, text_of(statement, 0), text_of(statement, 1), sqlite3_column_double(statement, 2),
                        text_of(statement, 3)});
    }
    sqlite3_finalize(statement);
    return rows;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_floor DATABASE login|main\n");
        return 2;
    }
    try {
        const RawLedger ledger(QString::fromLocal8Bit(argv[1]), SQLITE_OPEN_READWRITE);
        const bool dark =
            ledger.first_text("SELECT deger FROM ayarlar WHERE anahtar = 'dark_mode'") == QStringLiteral("1");
        app.setStyleSheet(get_theme_stylesheet(dark));

        // The login window as the operator sees it: the same labels under the same sheet's selectors, and
        // the company's logo or, without one, the same placeholder in the same size.
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - Giriş"));
        dialog.setFixedSize(400, 500);
        auto* layout = new QVBoxLayout(&dialog);
        layout->setSpacing(15);
        layout->setContentsMargins(40, 40, 40, 40);
        auto* logo = new QLabel(&dialog);
        logo->setObjectName(QStringLiteral("logoLabel"));
        logo->setAlignment(Qt::AlignCenter);
        logo->setMinimumHeight(120);
        logo->setMaximumHeight(200);
        const QImage picture(ledger.first_text("SELECT logo_yolu FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1"));
        if (picture.isNull()) {
            logo->setText(QStringLiteral("🏢"));
            logo->setStyleSheet(QStringLiteral("font-size: 50pt;"));
        } else {
            logo->setPixmap(
                QPixmap::fromImage(picture.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        layout->addWidget(logo);
        auto* title = new QLabel(QStringLiteral("Kuvelta Veresiye 2.0"), &dialog);
        title->setObjectName(QStringLiteral("titleLabel"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        layout->addWidget(title);
        layout->addSpacing(20);
        auto* label = new QLabel(QStringLiteral("Şifre"), &dialog);
        label->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 11pt;"));
        layout->addWidget(label);
        auto* password = new QLineEdit(&dialog);
        password->setPlaceholderText(QStringLiteral("Şifrenizi girin..."));
        password->setEchoMode(QLineEdit::Password);
        layout->addWidget(password);
        // The sheet sets the placeholder's colour from the text's when it polishes the field: the look's own
        // colour goes on after that.
        password->ensurePolished();
        QPalette palette = password->palette();
        palette.setColor(QPalette::PlaceholderText, placeholder_color(dark));
        password->setPalette(palette);
        layout->addSpacing(20);
        auto* button = new QPushButton(QStringLiteral("Giriş"), &dialog);
        button->setFixedHeight(40);
        button->setAutoDefault(false);
        layout->addWidget(button);
        layout->addStretch();
        password->setFocus();
        QObject::connect(password, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        if (dialog.exec() != QDialog::Accepted || qstrcmp(argv[2], "main") != 0) {
            return 0;
        }

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - ") +
                              ledger.first_text("SELECT firma_adi FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1"));
        window.setMinimumSize(1000, 600);
        FloorAccountModel model(accounts(ledger));
        auto* view = new QTableView(&window);
        view->setModel(&model);
        window.setCentralWidget(view);
        window.show();
        return QApplication::exec();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[1], failure.what());
        return 2;
    }
}
