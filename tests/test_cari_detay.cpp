/*
 * Drives the account detail dialog against a real database in a temporary home and compares its
 * labels, table, menus and prompts with the stored movements. Tests insert movements first and
 * then build the dialog, which loads them on construction; later changes made behind its back show
 * up after a refresh. Modal dialogs and context menus block their caller, so the helpers that
 * answer them are armed before the command that opens them. Small lookup functions find the
 * widgets by object name, and the prompts are scripted and recorded by the fixture.
 */
#include "database/db_manager.h"
#include "support/account_fixture.h"
#include "support/buttons.h"
#include "support/modal.h"
#include "ui/cari_detay.h"
#include "ui/hareket_dialog.h"
#include "ui/styles.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The account name carries &, < and >, which Qt can read as shortcut marks or rich text. The title
// and the name label are expected to hold them unchanged.
struct Fixture : AccountFixture {
    Fixture() : AccountFixture(QStringLiteral("Çelik & Oğulları <Ltd>")) {}
};

// The object name is the contract with the dialog: findChild returns null when it is missing, and
// the helpers below use the result unchecked.
QTableView* table(QWidget& w) {
    return w.findChild<QTableView*>(QStringLiteral("table"));
}
QString bakiye(QWidget& w) {
    return w.findChild<QLabel*>(QStringLiteral("bakiye_label"))->text();
}
QString bakiye_style(QWidget& w) {
    return w.findChild<QLabel*>(QStringLiteral("bakiye_label"))->styleSheet();
}
QString detay(QWidget& w) {
    return w.findChild<QLabel*>(QStringLiteral("detay_label"))->text();
}

// Goes through the view's own model, so row 0 is the top row under the current sort, not the first
// movement stored.
QString cell(QWidget& w, int row, int column, int role = Qt::DisplayRole) {
    const QAbstractItemModel* model = table(w)->model();
    return model->data(model->index(row, column), role).toString();
}

// Column 4 is the hidden ID column. Reading it from top to bottom turns the visible order into a
// list of ids that tests can compare.
QList<qint64> shown_ids(QWidget& w) {
    QList<qint64> ids;
    const QAbstractItemModel* model = table(w)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        ids << model->data(model->index(row, 4)).toLongLong();
    }
    return ids;
}

// Acts on the context menu once it pops up (QMenu::exec runs its own loop).
void when_menu_opens(std::function<void(QMenu*)> action) {
    // The function is held by a shared pointer that it also captures, because this helper returns
    // before the first timer fires and the retries still need it.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [action, poll](int tries) {
        // Once a menu is found the action runs and no further timer is set, so one call serves one
        // menu. Without a menu it looks again every 10 ms.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            action(menu);
        } else if (tries > 0) {
            QTimer::singleShot(10, qApp, [poll, tries] { (*poll)(tries - 1); });
        }
    };
    // 300 retries of 10 ms give the menu about three seconds to appear, after which polling ends
    // quietly. Call this before the menu opens, since exec() does not return until the menu is
    // closed.
    QTimer::singleShot(0, qApp, [poll] { (*poll)(300); });
}

// Separators appear as "|", so a comparison also covers the grouping of the entries.
QStringList action_texts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    }
    return texts;
}

void trigger(QMenu* menu, const QString& text) {
    // Chooses the first entry with this exact text by keyboard, as a user would. If none matches,
    // the menu is closed so that its exec() returns and the test can fail instead of hanging.
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    menu->close();
}

// Runs the transaction dialog that the next command opens: records its title, sets the amount, saves.
void save_next_hareket(QString* title, double amount) {
    // The title is written later, when the dialog opens, so the pointer must stay valid until
    // then. A modal of another type is closed without saving, which lets the blocked caller go on.
    when_modal_opens([title, amount](QWidget* w) {
        *title = w->windowTitle();
        if (auto* d = qobject_cast<HareketDialog*>(w)) {
            d->findChild<QDoubleSpinBox*>(QStringLiteral("tutar_input"))->setValue(amount);
            button(*d, QStringLiteral("Kaydet"))->click();
        } else {
            w->close();
        }
    });
}

// WCAG contrast of two colours: 1 (same) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB gamma of one channel in the range 0 to 1: linear near black, a power
        // curve above.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so argument order does not matter. Black on white gives (1 +
    // 0.05) / (0 + 0.05) = 21, and the 0.05 also keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class CariDetayTest final : public QObject {
    Q_OBJECT
private slots:
    void missing_account_shows_nothing() {
        TempHome home;
        ScriptedPrompts prompts;
        QWidget opener;
        // The fresh database has no account with this id. The constructor reports that itself,
        // with the opener as the parent of the message.
        CariDetayDialog dialog(4711, &opener);
        QVERIFY(!dialog.is_loaded());
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
        QCOMPARE(prompts.last().text, QStringLiteral("Cari bulunamadı!"));
        QCOMPARE(prompts.last().parent, &opener);
        // exec() must return at once for a dialog that failed to load; nothing here would close
        // it, so a shown dialog would block the test.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The balance is debts minus payments. Zero and above are shown in #198754, below zero in
    // #dc3545.
    void balance_labels_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("details");
        QTest::newRow("none") << QStringList{} << QList<double>{} << "Bakiye: ₺0.00"
                              << "#198754"
                              << "Bugüne Kadarki Borç: ₺0.00  |  Bugüne Kadarki Tahsilat: ₺0.00";
        // 1,234,567.50 owed less 0.50 paid leaves 1,234,567.00; the size also exercises the
        // thousands separators.
        QTest::newRow("owes") << QStringList{QStringLiteral("BORC"), QStringLiteral("TAHSILAT")}
                              << QList<double>{1234567.5, 0.5} << "Bakiye: ₺1,234,567.00"
                              << "#198754"
                              << "Bugüne Kadarki Borç: ₺1,234,567.50  |  Bugüne Kadarki Tahsilat: ₺0.50";
        // ALACAK counts as a payment: 50 - 1,050 = -1,000, and the 1,050 appears in the Tahsilat
        // total.
        QTest::newRow("credit") << QStringList{QStringLiteral("ALACAK"), QStringLiteral("BORC")}
                                << QList<double>{1050, 50} << QStringLiteral("Bakiye: ₺-1,000.00") << "#dc3545"
                                << "Bugüne Kadarki Borç: ₺50.00  |  Bugüne Kadarki Tahsilat: ₺1,050.00";
        QTest::newRow("settled") << QStringList{QStringLiteral("BORC"), QStringLiteral("TAHSILAT")}
                                 << QList<double>{80, 80} << QStringLiteral("Bakiye: ₺0.00") << "#198754"
                                 << "Bugüne Kadarki Borç: ₺80.00  |  Bugüne Kadarki Tahsilat: ₺80.00";
        // 0.1 + 0.2 paid against a debt of 0.3 sums a hair below zero: still a settled account.
        QTest::newRow("rounding residue")
            << QStringList{QStringLiteral("BORC"), QStringLiteral("TAHSILAT"), QStringLiteral("TAHSILAT")}
            << QList<double>{0.3, 0.1, 0.2} << QStringLiteral("Bakiye: ₺0.00") << "#198754"
            << "Bugüne Kadarki Borç: ₺0.30  |  Bugüne Kadarki Tahsilat: ₺0.30";
    }
    void balance_labels() {
        QFETCH(QStringList, kinds);
        QFETCH(QList<double>, amounts);
        QFETCH(QString, balance);
        QFETCH(QString, colour);
        QFETCH(QString, details);
        Fixture f;
        for (int i = 0; i < kinds.size(); ++i) {
            // Gives each movement its own day, 2024-01-01 onwards. The pattern has room for one
            // digit, so a data row can hold at most nine movements.
            f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-0%1").arg(i + 1), kinds[i], amounts[i]);
        }
        CariDetayDialog dialog(f.cari);
        // No prompt means that loading went through without an error message.
        QCOMPARE(f.prompts.count(), 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Cari Detay - Çelik & Oğulları <Ltd>"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("unvan_label"))->text(),
                 QStringLiteral("Çelik & Oğulları <Ltd>"));
        QCOMPARE(bakiye(dialog), balance);
        QVERIFY2(bakiye_style(dialog).contains(QStringLiteral("color: ") + colour), qPrintable(bakiye_style(dialog)));
        QCOMPARE(detay(dialog), details);
        QCOMPARE(table(dialog)->model()->rowCount(), kinds.size());
    }

    // The name must stand out from its box in both looks.
    void name_readable_in_both_looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void name_readable_in_both_looks() {
        QFETCH(bool, dark);
        Fixture f;
        apply_theme(dark);
        CariDetayDialog dialog(f.cari);
        auto* name = dialog.findChild<QLabel*>(QStringLiteral("unvan_label"));
        auto* box = qobject_cast<QGroupBox*>(name->parentWidget());
        QVERIFY(box);
        // Style sheet colours reach a widget's palette when it is polished. The dialog is never
        // shown here, so polishing is forced before the palettes are read.
        dialog.ensurePolished();
        box->ensurePolished();
        name->ensurePolished();
        const double contrast =
            contrast_ratio(name->palette().color(QPalette::WindowText), box->palette().color(box->backgroundRole()));
        // The look is reset before the verdict, because a failed check leaves the function and
        // would pass the dark look on to the next test.
        apply_theme(false);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    void table_rows_and_order() {
        Fixture f;
        const qint64 a = f.db.hareket_ekle(f.cari, QStringLiteral("2024-05-01"), QStringLiteral("BORC"), 1500.5,
                                           QStringLiteral("Un"));
        const qint64 b = f.db.hareket_ekle(f.cari, QStringLiteral("2024-05-01"), QStringLiteral("TAHSILAT"), 20);
        // Dated a day earlier than the others, so date order and insertion order differ. Its empty
        // description must show as "-", just like the omitted one of b.
        const qint64 c =
            f.db.hareket_ekle(f.cari, QStringLiteral("2024-04-30"), QStringLiteral("ALACAK"), 3, QStringLiteral(""));
        // IADE is a kind the table has no label for: it is shown as stored and gets no colour.
        const qint64 d =
            f.db.hareket_ekle(f.cari, QStringLiteral("2024-05-01"), QStringLiteral("IADE"), 7, QStringLiteral("İade"));
        CariDetayDialog dialog(f.cari);
        // Stays attached to the model for the rest of the test, so the sorts and the reload below
        // are checked for model consistency as well.
        QAbstractItemModelTester tester(table(dialog)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView* view = table(dialog);
        QCOMPARE(view->model()->columnCount(), 5);
        QStringList headers;
        for (int col = 0; col < 5; ++col) {
            headers << view->model()->headerData(col, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"),
                                       QStringLiteral("Tutar (₺)"), QStringLiteral("Açıklama"), QStringLiteral("ID")}));
        QVERIFY(view->isColumnHidden(4));
        QVERIFY(view->isSortingEnabled());
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(view->verticalHeader()->defaultSectionSize(), 35);

        // Equal dates: the later entry first.
        QCOMPARE(shown_ids(dialog), (QList<qint64>{d, b, a, c}));
        QCOMPARE(cell(dialog, 0, 1), QStringLiteral("IADE"));
        QVERIFY(!view->model()->index(0, 1).data(Qt::ForegroundRole).isValid());
        QCOMPARE(cell(dialog, 1, 1), QStringLiteral("Tahsilat"));
        QCOMPARE(view->model()->index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#198754"));
        QCOMPARE(cell(dialog, 2, 0), QStringLiteral("2024-05-01"));
        QCOMPARE(cell(dialog, 2, 1), QStringLiteral("Borç"));
        QCOMPARE(view->model()->index(2, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#dc3545"));
        QCOMPARE(cell(dialog, 2, 2), QStringLiteral("1,500.50"));
        QCOMPARE(view->model()->index(2, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(cell(dialog, 2, 3), QStringLiteral("Un"));
        QCOMPARE(cell(dialog, 3, 1), QStringLiteral("Alacak"));
        QCOMPARE(cell(dialog, 1, 3), QStringLiteral("-"));
        QCOMPARE(cell(dialog, 3, 3), QStringLiteral("-"));
        // The ID remains a 64-bit integer in the model rather than display text.
        QCOMPARE(view->model()->index(3, 4).data().userType(), QMetaType::LongLong);
        QVERIFY(!(view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsEditable));

        // Header clicks: amounts sort as numbers; the selection follows its row.
        view->selectRow(2);
        // By number the order is 3, 7, 20, 1500.5. Sorted as text, "1,500.50" would come first and
        // a would lead the list.
        view->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(shown_ids(dialog), (QList<qint64>{c, d, b, a}));
        QCOMPARE(dialog.get_selected_hareket_id(), a);
        // Back to the date, ascending: stable among equal dates.
        view->sortByColumn(0, Qt::AscendingOrder);
        // c is a day older and leads; d, b and a share a date and keep the order the amount sort
        // left them in.
        QCOMPARE(shown_ids(dialog), (QList<qint64>{c, d, b, a}));
        // A reload keeps the chosen sort.
        const qint64 e = f.db.hareket_ekle(f.cari, QStringLiteral("2024-04-01"), QStringLiteral("BORC"), 1);
        dialog.refresh();
        QCOMPARE(shown_ids(dialog).first(), e);
        view->sortByColumn(0, Qt::DescendingOrder);
        // Reversing the direction does not reverse equal dates: d, b, a stay in that order.
        QCOMPARE(shown_ids(dialog), (QList<qint64>{d, b, a, c, e}));
    }

    void add_from_buttons_and_menu() {
        Fixture f;
        CariDetayDialog dialog(f.cari);
        dialog.show();
        QString title;
        // Armed before the click, because click() returns only after the dialog it opens has
        // closed.
        save_next_hareket(&title, 250);
        button(dialog, QStringLiteral("+ Borç"))->click();
        QCOMPARE(title, QStringLiteral("Borç Ekle"));
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺250.00"));
        QCOMPARE(table(dialog)->model()->rowCount(), 1);

        save_next_hareket(&title, 300);
        button(dialog, QStringLiteral("+ Tahsilat"))->click();
        QCOMPARE(title, QStringLiteral("Tahsilat Ekle"));
        // 250 owed less 300 paid is -50, so the colour changes along with the text.
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺-50.00"));
        QVERIFY(bakiye_style(dialog).contains(QStringLiteral("#dc3545")));

        // Empty area, nothing selected: only the two add entries.
        table(dialog)->clearSelection();
        QStringList entries;
        // Two blocking levels are nested here: inside the open menu the next dialog is armed
        // first, then the entry that opens it is triggered.
        when_menu_opens([&](QMenu* menu) {
            entries = action_texts(menu);
            save_next_hareket(&title, 5);
            trigger(menu, QStringLiteral("💰 Borç Ekle"));
        });
        // Two rows of 35 pixels end well above y = 300, so the point falls on empty space.
        dialog.show_hareket_context_menu(QPoint(5, 300));
        QCOMPARE(entries, (QStringList{QStringLiteral("💰 Borç Ekle"), QStringLiteral("💵 Tahsilat Ekle")}));
        QCOMPARE(title, QStringLiteral("Borç Ekle"));
        QCOMPARE(table(dialog)->model()->rowCount(), 3);

        // A cancelled dialog changes nothing.
        when_modal_opens([](QWidget* w) { w->close(); });
        button(dialog, QStringLiteral("+ Tahsilat"))->click();
        QCOMPARE(table(dialog)->model()->rowCount(), 3);
    }

    void edit_by_double_click() {
        Fixture f;
        f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 100);
        const qint64 tahsilat = f.db.hareket_ekle(f.cari, QStringLiteral("2024-02-01"), QStringLiteral("TAHSILAT"), 30);
        CariDetayDialog dialog(f.cari);
        dialog.resize(900, 600);
        dialog.show();
        // The mouse events below need real row geometry, so the window must be laid out and
        // exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺70.00"));
        QTableView* view = table(dialog);
        // Newest first puts the payment in row 0, the row clicked below.
        QCOMPARE(shown_ids(dialog).first(), tahsilat);

        QString title;
        save_next_hareket(&title, 100);
        const QRect rect = view->visualRect(view->model()->index(0, 3));
        // The plain click makes the row current before the double click lands on the same spot, as
        // with a real mouse.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(title, QStringLiteral("Tahsilat Düzenle"));
        // The payment rises from 30 to 100 in the database, and the labels follow without a
        // refresh call: 100 - 100 = 0.
        QCOMPARE(f.db.hareket_getir(tahsilat)->value(QStringLiteral("tutar")).toDouble(), 100.0);
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺0.00"));
        QCOMPARE(detay(dialog), QStringLiteral("Bugüne Kadarki Borç: ₺100.00  |  Bugüne Kadarki Tahsilat: ₺100.00"));
    }

    // The menu edits every row, the carry-over row too (only the double click opens the archive).
    void edit_by_menu_and_delete() {
        Fixture f;
        f.db.hareket_ekle(f.cari, QStringLiteral("2023-06-01"), QStringLiteral("BORC"), 150);
        // The turn of the year replaces the 150 from 2023 with a carry-over row, which is then the
        // first movement listed.
        QVERIFY(f.db.yil_devri_yap(QStringLiteral("2024")));
        const qint64 devir = f.db.hareket_listele(f.cari).first().value(QStringLiteral("id")).toLongLong();
        // The very old date keeps this row below the carry-over row in the newest-first order, so
        // rows 0 and 1 are known. The balance is 150 + 50 = 200.
        const qint64 borc = f.db.hareket_ekle(f.cari, QStringLiteral("2000-01-01"), QStringLiteral("BORC"), 50);
        CariDetayDialog dialog(f.cari);
        dialog.show();
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺200.00"));
        QCOMPARE(shown_ids(dialog), (QList<qint64>{devir, borc}));

        table(dialog)->selectRow(0);
        QStringList entries;
        QString title;
        when_menu_opens([&](QMenu* menu) {
            entries = action_texts(menu);
            save_next_hareket(&title, 175);
            trigger(menu, QStringLiteral("✏️ Düzenle"));
        });
        dialog.show_hareket_context_menu(table(dialog)->visualRect(table(dialog)->model()->index(0, 0)).center());
        QCOMPARE(entries,
                 (QStringList{QStringLiteral("💰 Borç Ekle"), QStringLiteral("💵 Tahsilat Ekle"), QStringLiteral("|"),
                              QStringLiteral("✏️ Düzenle"), QStringLiteral("🗑️ Sil")}));
        QCOMPARE(title, QStringLiteral("Borç Düzenle"));
        // Saving a new amount must leave the carry-over description in place. The balance becomes
        // 175 + 50 = 225.
        QCOMPARE(f.db.hareket_getir(devir)->value(QStringLiteral("aciklama")).toString(),
                 QStringLiteral("2024 Yılı Devir Bakiyesi"));
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺225.00"));

        // Delete: No keeps the row, Yes removes it and the labels follow.
        table(dialog)->selectRow(1);
        QCOMPARE(dialog.get_selected_hareket_id(), borc);
        // Earlier prompts are dropped so that the count below covers this deletion alone.
        f.prompts.clear();
        f.prompts.answer_button(QMessageBox::No);
        dialog.hareket_sil();
        QCOMPARE(f.prompts.count(), 1);
        const prompts::Prompt asked = f.prompts.last();
        QCOMPARE(asked.kind, prompts::Kind::Question);
        QCOMPARE(asked.title, QStringLiteral("Hareketi Sil"));
        QCOMPARE(asked.text, QStringLiteral("Bu hareketi silmek istediğinizden emin misiniz?\n\n"
                                            "Bu işlem geri alınamaz ve bakiye yeniden hesaplanacaktır!"));
        // No is the default, so pressing Enter by habit does not delete the row.
        QCOMPARE(asked.default_button, QMessageBox::No);
        QVERIFY(f.db.hareket_getir(borc).has_value());
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺225.00"));

        f.prompts.answer_button(QMessageBox::Yes);
        when_menu_opens([](QMenu* menu) { trigger(menu, QStringLiteral("🗑️ Sil")); });
        // The point lies over the first row, yet borc in the second row is what goes: the command
        // follows the selected row, not the position of the menu. 225 - 50 leaves 175.
        dialog.show_hareket_context_menu(QPoint(5, 5));
        QVERIFY(!f.db.hareket_getir(borc).has_value());
        QCOMPARE(f.prompts.last().text, QStringLiteral("Hareket silindi!"));
        QCOMPARE(bakiye(dialog), QStringLiteral("Bakiye: ₺175.00"));
        QCOMPARE(shown_ids(dialog), (QList<qint64>{devir}));

        // Nothing current: neither command asks anything.
        table(dialog)->setCurrentIndex({});
        // Clearing the record makes a count of zero prove that both commands returned without a
        // message.
        f.prompts.clear();
        dialog.hareket_sil();
        dialog.hareket_duzenle();
        QCOMPARE(f.prompts.count(), 0);
    }

    void menu_edit_of_a_vanished_row() {
        Fixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 10);
        CariDetayDialog dialog(f.cari);
        table(dialog)->selectRow(0);
        // Deleted directly in the database, so the dialog still lists and selects the row. Editing
        // looks the movement up again, finds nothing and warns instead of opening the edit dialog.
        f.db.hareket_sil(id);
        dialog.hareket_duzenle();
        QCOMPARE(f.prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Hata"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Hareket bulunamadı!"));
    }

    void load_failure_is_reported() {
        Fixture f;
        CariDetayDialog dialog(f.cari);
        // The table is dropped after construction, so the first load succeeds and the failure
        // belongs to the explicit reload.
        f.db.execute_update(QStringLiteral("DROP TABLE hareketler"));
        dialog.load_hareketler();
        QCOMPARE(f.prompts.last().kind, prompts::Kind::Critical);
        // Only the fixed beginning is compared, since the database's own error text follows it.
        QVERIFY(f.prompts.last().text.startsWith(QStringLiteral("Hareketler yüklenirken hata:\nSorgu hatası: ")));
    }
};

QTEST_MAIN(CariDetayTest)
#include "test_cari_detay.moc"
