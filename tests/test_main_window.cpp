/*
 * Runs the main window against a store filled by each test and checks the account table, search,
 * status bar, menus, prompts and dialogs. A test creates its TempHome and ScriptedPrompts first,
 * then adds companies and accounts through the shared DatabaseManager, and builds the window last,
 * so that the window loads finished data. Changes made in the store afterwards reach the table
 * only when the window reloads, and several tests use that gap to tell a reload from none.
 * Handlers for modal dialogs and scripted answers are set up before the call that opens the dialog
 * or asks the question.
 */
#include "database/db_manager.h"
#include "support/cari_dialog_fields.h"
#include "support/main_window_parts.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/cari_detay.h"
#include "ui/cari_dialog.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QtTest>

namespace {

// An account whose balance is `bakiye` (a debt when positive, a credit when negative, nothing when zero).
qint64 add_cari(qint64 firma, const QString& kod, const QString& unvan, double bakiye = 0,
                const QString& tarih = QStringLiteral("2024-03-15")) {
    auto& db = DatabaseManager::instance();
    const qint64 id = db.cari_ekle(firma, kod, unvan);
    // The sign selects the transaction type and the stored amount is positive: -2.5 becomes an
    // ALACAK of 2.5. Zero adds no transaction, so such an account has no last transaction date
    // either.
    if (bakiye > 0) {
        db.hareket_ekle(id, tarih, QStringLiteral("BORC"), bakiye);
    } else if (bakiye < 0) {
        db.hareket_ekle(id, tarih, QStringLiteral("ALACAK"), -bakiye);
    }
    return id;
}

// Reads the display text of one column from top to bottom in the model's current row order, so the
// result shows sorting and filtering as well as content.
QStringList column(const MainWindow& window, int col) {
    QStringList texts;
    for (int row = 0; row < model(window)->rowCount(); ++row) {
        texts << model(window)->index(row, col).data().toString();
    }
    return texts;
}

// Matches the whole code and gives -1 when it is not listed. The row number holds only until the
// next sort, search or reload, so callers look it up right before use.
int row_of(const MainWindow& window, const QString& kod) {
    return int(column(window, CariTableModel::KodColumn).indexOf(kod));
}

// Runs the context menu request and returns the entries of the menu it showed (none when it showed none).
QStringList context_menu_entries(MainWindow& window) {
    QStringList entries;
    bool done = false;
    std::function<void()> poll;
    QElapsedTimer clock;
    clock.start();
    // The lambda refers to the locals of this function and reschedules itself, so the function
    // must not return before done is set. The loop at the end ensures that.
    poll = [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
            // Closing the popup also ends a menu that was opened with a blocking exec(). Its texts
            // are copied first, while the menu and its actions surely still exist.
            menu->close();
            done = true;
            return;
        }
        // Looks again every 10 ms and gives up after 300 ms. A request that shows no menu
        // therefore ends with an empty list instead of hanging the test.
        if (clock.elapsed() < 300) {
            QTimer::singleShot(10, &window, poll);
        } else {
            done = true;
        }
    };
    // Queued before the request, because a blocking menu would keep the next line from returning.
    // The timer then fires inside the menu's own event loop.
    QTimer::singleShot(0, &window, poll);
    window.show_context_menu(QPoint(10, 10));
    // Needed when no menu came up: the request returns at once and the pending poll still has to
    // run until its time limit.
    while (!done) {
        QTest::qWait(10);
    }
    return entries;
}

} // namespace

// Qt Test runs these slots in the order declared here, not in the order of the definitions below.
// The two _data slots supply rows and are not run as tests.
class MainWindowTest final : public QObject {
    Q_OBJECT

private slots:
    void fills_cells_data();
    void fills_cells();
    void model_passes_the_tester();
    void sorts_by_code_then_by_numeric_balance();
    void search_filters_and_counts();
    void search_filters_and_counts_data();
    void command_reloads_list_everything_and_keep_the_search();
    void deletes_only_after_yes();
    void context_menu_needs_a_selected_cell();
    void without_company();
    void logo();
    void load_failure_keeps_rows_and_sorting_off();
    void menus_and_about();
    void columns_fit_new_contents();
    void double_click_opens_the_detail_window_and_reloads();
};

void MainWindowTest::fills_cells_data() {
    QTest::addColumn<double>("bakiye");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("son_islem");
    QTest::newRow("debt") << 7.0 << "7.00" << QColor(Qt::green) << "2024-03-15";
    QTest::newRow("credit") << -2.5 << "-2.50" << QColor(Qt::red) << "2024-03-15";
    // The invalid QColor() means that the cell has no foreground at all, not that it is black. The
    // dash stands for the missing date.
    QTest::newRow("no transactions") << 0.0 << "0.00" << QColor() << "-";
    // Shows grouping and rounding together: 1234567.891 is displayed with thousands separators and
    // two decimals.
    QTest::newRow("large") << 1234567.891 << "1,234,567.89" << QColor(Qt::green) << "2024-03-15";
}

void MainWindowTest::fills_cells() {
    QFETCH(double, bakiye);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(QString, son_islem);
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Deniz Ticaret"));
    const qint64 id = add_cari(firma, QStringLiteral("C-1"), QStringLiteral("Ayşe Çelik"), bakiye);

    MainWindow window;
    QCOMPARE(model(window)->rowCount(), 1);
    const auto cell = [&](int col) { return model(window)->index(0, col); };
    QCOMPARE(cell(CariTableModel::KodColumn).data().toString(), QStringLiteral("C-1"));
    // The account id travels in the UserRole of the first column. It links a table row to its
    // record in the store.
    QCOMPARE(cell(CariTableModel::KodColumn).data(Qt::UserRole).toLongLong(), id);
    QCOMPARE(cell(CariTableModel::UnvanColumn).data().toString(), QStringLiteral("Ayşe Çelik"));
    QCOMPARE(cell(CariTableModel::BakiyeColumn).data().toString(), text);
    // A missing foreground is turned into QColor(), so the zero balance can be compared in the
    // same way as the coloured ones.
    const QVariant foreground = cell(CariTableModel::BakiyeColumn).data(Qt::ForegroundRole);
    QCOMPARE(foreground.isValid() ? foreground.value<QBrush>().color() : QColor(), colour);
    QCOMPARE(cell(CariTableModel::BakiyeColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(cell(CariTableModel::SonIslemColumn).data().toString(), son_islem);
    // Only the balance is coloured, so the title cell must offer no foreground even when the
    // account has a debt or credit.
    QVERIFY(!cell(CariTableModel::UnvanColumn).data(Qt::ForegroundRole).isValid());
    QVERIFY(!(cell(CariTableModel::KodColumn).flags() & Qt::ItemIsEditable));
    QCOMPARE(table(window)->verticalHeader()->sectionSize(0), 40);
    QCOMPARE(table(window)->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(window.windowTitle(), QStringLiteral("Kuvelta Veresiye 2.0 - Deniz Ticaret"));
    QVERIFY(prompts.seen().isEmpty());
}

void MainWindowTest::model_passes_the_tester() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    for (int i = 0; i < 20; ++i) {
        // The balances run from -35 to 31.5 in steps of 3.5. At i = 10 the balance is zero, so one
        // account has no transaction.
        add_cari(firma, QStringLiteral("K%1").arg(i), QStringLiteral("Cari %1").arg(i), (i - 10) * 3.5);
    }
    MainWindow window;
    // Stays attached while the model is sorted and filtered below, and reports broken index or
    // signal rules as test failures.
    QAbstractItemModelTester tester(model(window), QAbstractItemModelTester::FailureReportingMode::QtTest);
    table(window)->selectRow(3);
    // Dereferencing the optional is valid because selectRow() has just made a row current.
    const qint64 id = *window.get_selected_cari_id();
    for (int col = 0; col < CariTableModel::ColumnCount; ++col) {
        table(window)->sortByColumn(col, Qt::AscendingOrder);
        table(window)->sortByColumn(col, Qt::DescendingOrder);
    }
    // The current row follows its account through every sort.
    QCOMPARE(window.get_selected_cari_id(), std::optional<qint64>(id));
    search_input(window)->setText(QStringLiteral("K1"));
    // K1 itself and K10 to K19 contain the typed text, which makes 11 rows.
    QCOMPARE(model(window)->rowCount(), 11);
    search_input(window)->clear();
    QCOMPARE(model(window)->rowCount(), 20);
}

void MainWindowTest::sorts_by_code_then_by_numeric_balance() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    // The balances are chosen so that text order and numeric order differ: as text, "10.00" comes
    // before "9.00". The codes do the same, since "C10" sorts before "C2".
    add_cari(firma, QStringLiteral("C1"), QStringLiteral("Zeynep"), 10);
    add_cari(firma, QStringLiteral("C2"), QStringLiteral("Ahmet"), 9);
    add_cari(firma, QStringLiteral("C10"), QStringLiteral("Mehmet"), -5);

    MainWindow window;
    window.show();
    // The header must be laid out before its section positions can be used for a click.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // First shown by the header's default indicator: the code, descending (as text).
    QVERIFY(table(window)->isSortingEnabled());
    QCOMPARE(table(window)->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(table(window)->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(column(window, CariTableModel::KodColumn),
             (QStringList{QStringLiteral("C2"), QStringLiteral("C10"), QStringLiteral("C1")}));

    // A click on the balance header sorts by the number, not by its text.
    QHeaderView* header = table(window)->horizontalHeader();
    // Aims at the middle of the section, because a press near its edge would start resizing the
    // column instead of sorting.
    const QPoint centre(header->sectionViewportPosition(CariTableModel::BakiyeColumn) +
                            header->sectionSize(CariTableModel::BakiyeColumn) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    // The first click may select either direction. A second click on the same section reverses it,
    // so the test goes on with ascending order in both cases.
    if (header->sortIndicatorOrder() != Qt::AscendingOrder) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }
    QCOMPARE(header->sortIndicatorSection(), int(CariTableModel::BakiyeColumn));
    QCOMPARE(column(window, CariTableModel::BakiyeColumn),
             (QStringList{QStringLiteral("-5.00"), QStringLiteral("9.00"), QStringLiteral("10.00")}));

    // The chosen order survives a reload, and the id in column 0 moved with its row.
    add_cari(firma, QStringLiteral("C3"), QStringLiteral("Ece"), 9.5);
    window.load_cariler();
    // Ascending balances are -5, 9, 9.5 and 10. The new C3 therefore lands between C2 and C1
    // instead of at the end.
    QCOMPARE(column(window, CariTableModel::KodColumn),
             (QStringList{QStringLiteral("C10"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C1")}));
    table(window)->selectRow(0);
    // Looks up the selected id in the store instead of trusting the cell text. An id left behind
    // in its old row would lead to another account's code.
    QCOMPARE(db.cari_getir(*window.get_selected_cari_id())->value(QStringLiteral("cari_kodu")).toString(),
             QStringLiteral("C10"));
}

// The expected codes must be in ascending order, because the test sorts the listed codes before
// comparing them.
void MainWindowTest::search_filters_and_counts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("blanks only list everything")
        << QStringLiteral("   ")
        << QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("B1")};
    // "Ali " occurs only in "Ali Veli". If the text were trimmed, "Alican" and "Ali" would match
    // as well.
    QTest::newRow("trailing blank is kept") << QStringLiteral("Ali ") << QStringList{QStringLiteral("A2")};
    QTest::newRow("title, any ASCII case")
        << QStringLiteral("ALI") << QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")};
    QTest::newRow("code") << QStringLiteral("b1") << QStringList{QStringLiteral("B1")};
    QTest::newRow("title part") << QStringLiteral("can") << QStringList{QStringLiteral("A1")};
    QTest::newRow("no match") << "xyz" << QStringList{};
}

void MainWindowTest::search_filters_and_counts() {
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    add_cari(firma, QStringLiteral("A1"), QStringLiteral("Alican"), 300);
    add_cari(firma, QStringLiteral("A2"), QStringLiteral("Ali Veli"), 1000.5);
    add_cari(firma, QStringLiteral("A3"), QStringLiteral("Ali"), -100);
    add_cari(firma, QStringLiteral("B1"), QStringLiteral("Berk"));
    const qint64 other = db.firma_ekle(QStringLiteral("Başka"));
    // Matches several of the searches but belongs to another company, so it must appear neither in
    // the rows nor in the totals.
    add_cari(other, QStringLiteral("A9"), QStringLiteral("Ali Başka"), 50);

    MainWindow window;
    window.show();
    QTest::keyClicks(search_input(window), typed);
    QCOMPARE(search_input(window)->text(), typed);
    // The order of the rows is not the subject here, so the codes are sorted to make the
    // comparison independent of it.
    QStringList codes = column(window, CariTableModel::KodColumn);
    codes.sort();
    QCOMPARE(codes, listed);
    // Only the record count follows the search. The totals cover the whole company: debts are 300
    // + 1000.5 = 1,300.50 and credits 100, even when nothing matches.
    QCOMPARE(status_bar(window)->currentMessage(),
             QStringLiteral("Hazır | %1 Kayıt Listelendi | Toplam Alacak: ₺100.00 | Toplam Borç: ₺1,300.50")
                 .arg(listed.size()));
}

void MainWindowTest::command_reloads_list_everything_and_keep_the_search() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"), 5);
    add_cari(firma, QStringLiteral("B1"), QStringLiteral("Berk"));

    MainWindow window;
    window.show();
    search_input(window)->setText(QStringLiteral("Ali"));
    QCOMPARE(model(window)->rowCount(), 1);

    // New account during a search.
    when_modal_opens([](QWidget* modal) {
        auto* dialog = qobject_cast<CariDialog*>(modal);
        QVERIFY(dialog);
        cari_kodu_input(*dialog)->setText(QStringLiteral("C1"));
        unvan_input(*dialog)->setText(QStringLiteral("Cem"));
        dialog->save_cari();
    });
    // The call does not return until the dialog has closed, which is why the handler that fills in
    // and saves the form had to be registered first.
    window.yeni_cari_ekle();
    QCOMPARE(prompts.last().text, QStringLiteral("Yeni cari eklendi!"));
    // All three accounts are listed although the search field still says "Ali", so the reload
    // after a command does not apply the text that stays in the field.
    QCOMPARE(model(window)->rowCount(), 3);
    QCOMPARE(search_input(window)->text(), QStringLiteral("Ali"));

    // Editing during a search.
    search_input(window)->setText(QStringLiteral("Berk"));
    // Changing the text filters again, which leaves Berk in row 0 for the selection below.
    QCOMPARE(model(window)->rowCount(), 1);
    table(window)->selectRow(0);
    when_modal_opens([](QWidget* modal) {
        auto* dialog = qobject_cast<CariDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(unvan_input(*dialog)->text(), QStringLiteral("Berk"));
        unvan_input(*dialog)->setText(QStringLiteral("Berk Yılmaz"));
        dialog->save_cari();
    });
    window.cari_duzenle();
    QCOMPARE(model(window)->rowCount(), 3);
    QVERIFY(column(window, CariTableModel::UnvanColumn).contains(QStringLiteral("Berk Yılmaz")));
    QCOMPARE(search_input(window)->text(), QStringLiteral("Berk"));

    // A cancelled dialog reloads nothing.
    search_input(window)->setText(QStringLiteral("Ali"));
    when_modal_opens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    window.yeni_cari_ekle();
    // Still the one filtered row. A reload would have listed all three accounts again.
    QCOMPARE(model(window)->rowCount(), 1);
}

void MainWindowTest::deletes_only_after_yes() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    // The id is kept so that the store can be asked about the account directly, whatever the table
    // shows.
    const qint64 ali = add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"), 40);
    add_cari(firma, QStringLiteral("B1"), QStringLiteral("Berk"), 60);

    MainWindow window;
    // Without a current row there is nothing to delete, so the command must end before it asks.
    window.cari_sil(); // no current row: no question
    QCOMPARE(prompts.count(), 0);

    table(window)->selectRow(row_of(window, QStringLiteral("A1")));
    // The answer has to be scripted before the command, because the question appears while
    // cari_sil() is running.
    prompts.answer_button(QMessageBox::No);
    window.cari_sil();
    QCOMPARE(prompts.last().kind, prompts::Kind::Question);
    QCOMPARE(prompts.last().title, QStringLiteral("Cari Sil"));
    QCOMPARE(prompts.last().text,
             QStringLiteral("Bu cariyi ve tüm hareketlerini silmek istediğinizden emin misiniz?\n\n"
                            "Bu işlem geri alınamaz!"));
    // With No as the default, pressing Return by reflex does not delete anything.
    QCOMPARE(prompts.last().default_button, QMessageBox::No);
    QCOMPARE(prompts.last().parent, &window);
    QVERIFY(db.cari_getir(ali));
    QCOMPARE(model(window)->rowCount(), 2);

    // Unanswered, the default No keeps the account too.
    window.cari_sil();
    QVERIFY(db.cari_getir(ali));

    // A deletion the store refuses is reported, keeps the account and leaves the list as it was.
    db.execute_update(QStringLiteral("CREATE TRIGGER silme_kilitli BEFORE DELETE ON hareketler "
                                     "BEGIN SELECT RAISE(ABORT, 'silme kilitli'); END"));
    // Added only to the store, without a reload. If the failed deletion reloaded the list, it
    // would show three rows instead of the two expected below.
    const qint64 later = add_cari(firma, QStringLiteral("C1"), QStringLiteral("Cem"));
    prompts.answer_button(QMessageBox::Yes);
    window.cari_sil();
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
    QCOMPARE(prompts.last().parent, &window);
    // Only the start and the end are compared: the window's own heading and the trigger's message.
    // Whatever the database layer puts between them may vary.
    QVERIFY2(prompts.last().text.startsWith(QStringLiteral("Cari silinirken hata:\n")) &&
                 prompts.last().text.endsWith(QStringLiteral("silme kilitli")),
             qPrintable(prompts.last().text));
    // The trigger blocks the deletion of transactions, and Ali has one. The account must survive
    // that failure too, not just the transaction.
    QVERIFY(db.cari_getir(ali));
    QCOMPARE(model(window)->rowCount(), 2);
    db.execute_update(QStringLiteral("DROP TRIGGER silme_kilitli"));
    // Takes the extra account out again, so that the reload after the successful deletion lists
    // only B1.
    db.cari_sil(later);

    prompts.answer_button(QMessageBox::Yes);
    // No new selection is made: A1 has remained the current row through the refused and failed
    // attempts.
    window.cari_sil();
    QCOMPARE(prompts.last().kind, prompts::Kind::Information);
    QCOMPARE(prompts.last().title, QStringLiteral("Başarılı"));
    QCOMPARE(prompts.last().text, QStringLiteral("Cari başarıyla silindi."));
    QVERIFY(!db.cari_getir(ali));
    QCOMPARE(column(window, CariTableModel::KodColumn), QStringList{QStringLiteral("B1")});
    // Ali's 40 has left the total together with his transactions, and only Berk's 60 remains.
    QCOMPARE(status_bar(window)->currentMessage(),
             QStringLiteral("Hazır | 1 Kayıt Listelendi | Toplam Alacak: ₺0.00 | Toplam Borç: ₺60.00"));
}

void MainWindowTest::context_menu_needs_a_selected_cell() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Nothing is selected yet, so the request must show no menu and the helper returns an empty
    // list after its time limit.
    QCOMPARE(context_menu_entries(window), QStringList());
    table(window)->selectRow(0);
    QCOMPARE(context_menu_entries(window),
             (QStringList{QStringLiteral("📄 Detay Göster"), QStringLiteral("-"), QStringLiteral("✏️ Düzenle"),
                          QStringLiteral("🗑️ Sil")}));
    // A current row without a selected cell shows nothing either.
    table(window)->clearSelection();
    // clearSelection() leaves the current index alone, and the id is still found through it. The
    // menu must therefore check the selection itself, not just ask for an id.
    QVERIFY(window.get_selected_cari_id());
    QCOMPARE(context_menu_entries(window), QStringList());
}

void MainWindowTest::without_company() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    // Accounts of a company that is no longer active are not the window's.
    const qint64 firma = db.firma_ekle(QStringLiteral("Eski"));
    add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"), 10);
    // Deactivates the only company, so the window starts without one while an account still exists
    // in the store.
    db.execute_update(QStringLiteral("UPDATE firmalar SET aktif = 0"));

    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Kuvelta Veresiye 2.0 - "));
    QCOMPARE(model(window)->rowCount(), 0);
    QCOMPARE(status_bar(window)->currentMessage(),
             QStringLiteral("Hazır | 0 Kayıt Listelendi | Toplam Alacak: ₺0.00 | Toplam Borç: ₺0.00"));
    QCOMPARE(logo_label(window)->text(), QStringLiteral("🏢"));
    int shown_labels = 0;
    for (const QLabel* label : window.centralWidget()->findChildren<QLabel*>()) {
        // isVisibleTo() tells whether a label would appear if the window were shown. The window is
        // never shown here, so isVisible() would be false for every label.
        shown_labels += label->isVisibleTo(&window) ? 1 : 0;
    }
    QCOMPARE(shown_labels, 1); // only the logo: no company name
    QVERIFY(prompts.seen().isEmpty());

    // A new account cannot belong to no company: the operator is told and nothing is stored.
    when_modal_opens([](QWidget* modal) {
        auto* dialog = qobject_cast<CariDialog*>(modal);
        cari_kodu_input(*dialog)->setText(QStringLiteral("C1"));
        unvan_input(*dialog)->setText(QStringLiteral("Cem"));
        dialog->save_cari();
        // The failed save leaves the dialog open, so it is closed here. Otherwise yeni_cari_ekle()
        // would not return.
        dialog->reject();
    });
    window.yeni_cari_ekle();
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    QVERIFY(prompts.last().text.startsWith(QStringLiteral("Kayıt sırasında hata:\n")));
    // The one record is the account of the inactive company, which shows that the refused one was
    // not stored.
    QCOMPARE(db.execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM cariler"))
                 .first()
                 .value(QStringLiteral("n"))
                 .toInt(),
             1);
}

void MainWindowTest::logo() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const QString path = home.path() + QStringLiteral("/logo.png");
    QImage image(500, 250, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
    // The angle brackets in the name would be taken as a tag by a label that shows rich text, so
    // they must reach it escaped.
    const qint64 firma = db.firma_ekle(QStringLiteral("Mavi <Ltd>"), {}, {}, {}, path);
    {
        MainWindow window;
        // The 500x250 picture is halved to 250x125, which keeps its ratio.
        QCOMPARE(logo_label(window)->pixmap().size(), QSize(250, 125));
        const auto labels = window.centralWidget()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        // The name is shown as typed, not read as markup.
        QCOMPARE(labels[1]->text(), QStringLiteral("<b>Mavi &lt;Ltd&gt;</b>"));
    }
    // The company still holds the path. Only a newly built window looks for the file again, so a
    // second one is created to reach the fallback symbol.
    QVERIFY(QFile::remove(path));
    MainWindow window;
    QVERIFY(logo_label(window)->pixmap().isNull());
    QCOMPARE(logo_label(window)->text(), QStringLiteral("🏢"));
    QCOMPARE(logo_label(window)->styleSheet(), QStringLiteral("font-size: 80pt;"));
    Q_UNUSED(firma);
}

void MainWindowTest::load_failure_keeps_rows_and_sorting_off() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"), 10);
    MainWindow window;
    QCOMPARE(model(window)->rowCount(), 1);

    // Renaming the table makes the account query fail without losing its data, so the same window
    // can be tested for recovery later.
    db.execute_update(QStringLiteral("ALTER TABLE cariler RENAME TO cariler_eski"));
    // Changing the text triggers the load that fails.
    search_input(window)->setText(QStringLiteral("A"));
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
    QVERIFY2(prompts.last().text.startsWith(QStringLiteral("Cariler yüklenirken hata:\nSorgu hatası: ")),
             qPrintable(prompts.last().text));
    QCOMPARE(model(window)->rowCount(), 1);
    // Sorting stays off after a failed load. The successful load at the end of the test has to
    // switch it on again.
    QVERIFY(!table(window)->isSortingEnabled());
    // The totals cannot be read either: the message falls back to "Hazır".
    db.execute_update(QStringLiteral("ALTER TABLE cari_toplamlari RENAME TO cari_toplamlari_eski"));
    window.update_status_bar();
    QCOMPARE(status_bar(window)->currentMessage(), QStringLiteral("Hazır"));

    db.execute_update(QStringLiteral("ALTER TABLE cari_toplamlari_eski RENAME TO cari_toplamlari"));
    db.execute_update(QStringLiteral("ALTER TABLE cariler_eski RENAME TO cariler"));
    // Both tables have their old names back, so this load succeeds and restores sorting as well as
    // the totals.
    window.load_cariler();
    QVERIFY(table(window)->isSortingEnabled());
    QVERIFY(status_bar(window)->currentMessage().startsWith(QStringLiteral("Hazır | 1 Kayıt")));
}

void MainWindowTest::menus_and_about() {
    TempHome home;
    ScriptedPrompts prompts;
    DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    MainWindow window;
    QStringList menus;
    for (QAction* action : window.menuBar()->actions()) {
        menus << action->text();
    }
    QCOMPARE(menus, (QStringList{QStringLiteral("Dosya"), QStringLiteral("Raporlar"), QStringLiteral("Ayarlar"),
                                 QStringLiteral("Yardım")}));
    // Lists a menu as text, with "-" for a separator and an extra marker after an entry that has a
    // shortcut. The expected lists contain no marker, so adding a shortcut to one of these menus
    // fails the comparison.
    const auto entries = [&](int index) {
        QStringList texts;
        for (QAction* action : window.menuBar()->actions()[index]->menu()->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->shortcut().isEmpty()) {
                texts << QStringLiteral("(kısayol)");
            }
        }
        return texts;
    };
    QCOMPARE(entries(0), (QStringList{QStringLiteral("Excel'e Aktar"), QStringLiteral("-"), QStringLiteral("Çıkış")}));
    QCOMPARE(entries(1), (QStringList{QStringLiteral("📊 Detaylı Raporlar"), QStringLiteral("📧 Toplu Ekstre Gönder")}));
    QCOMPARE(entries(3),
             (QStringList{QStringLiteral("📖 Kullanım Kılavuzu"), QStringLiteral("-"), QStringLiteral("Hakkında")}));

    // Separators count as actions: in the help menu, index 0 is the guide, 1 the separator and 2
    // the about entry.
    window.menuBar()->actions()[3]->menu()->actions()[2]->trigger();
    QCOMPARE(prompts.last().kind, prompts::Kind::About);
    QCOMPARE(prompts.last().title, QStringLiteral("Hakkında"));
    QCOMPARE(prompts.last().text,
             QStringLiteral("<h3>Kuvelta Veresiye 2.0</h3>"
                            "<p>Modern ve kullanıcı dostu veresiye takip sistemi.</p>"
                            "<p>Web: <a href=\"https://www.kuvelta.example\">www.kuvelta.example</a></p>"
                            "<p>Versiyon: 2.0.0</p>"));

    // Registered before the trigger below, because the guide is modal and has to be closed from
    // inside its own event loop.
    when_modal_opens([](QWidget* modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("Kuvelta Veresiye - Kullanım Kılavuzu"));
        qobject_cast<QDialog*>(modal)->accept();
    });
    window.menuBar()->actions()[3]->menu()->actions()[0]->trigger();

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Passing over a menu entry (it has no status tip) leaves the totals in the status bar.
    const QString totals = status_bar(window)->currentMessage();
    // Qt sends an empty status tip when the pointer passes an entry without one. By default
    // QMainWindow clears the status bar message on that event, which would wipe out the totals.
    QStatusTipEvent empty_tip{QString()};
    QCoreApplication::sendEvent(window.menuBar(), &empty_tip);
    QCOMPARE(status_bar(window)->currentMessage(), totals);

    window.menuBar()->actions()[0]->menu()->actions()[2]->trigger(); // "Çıkış"
    QVERIFY(!window.isVisible());
    // The single recorded prompt is the about box. The guide is a dialog of its own and does not
    // count here.
    QCOMPARE(prompts.count(), 1); // no question before closing
}

void MainWindowTest::columns_fit_new_contents() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"), 5);
    MainWindow window;
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QHeaderView* header = table(window)->horizontalHeader();
    // Taken with a short balance as the reference width, to be compared after a much longer one
    // arrives.
    const int narrow = header->sectionSize(CariTableModel::BakiyeColumn);

    // Widths are measured once per reload, but a reload with wider contents widens the column.
    add_cari(firma, QStringLiteral("B1"), QStringLiteral("Berk"), 987654321.5);
    window.load_cariler();
    // Retries while events are processed, because the new width need not be in place as soon as
    // the reload returns.
    QTRY_VERIFY(header->sectionSize(CariTableModel::BakiyeColumn) > narrow);
    const int wide = header->sectionSize(CariTableModel::BakiyeColumn);
    // Turning sorting off and on sorts the table again without a reload. The measured width must
    // survive that unchanged.
    table(window)->setSortingEnabled(false);
    table(window)->setSortingEnabled(true);
    QCOMPARE(header->sectionSize(CariTableModel::BakiyeColumn), wide);

    // So does a larger font.
    QFont font = table(window)->font();
    font.setPointSize(font.pointSize() * 2);
    table(window)->setFont(font);
    // The contents are the same as before, so only the font change can have made the column wider.
    QTRY_VERIFY(header->sectionSize(CariTableModel::BakiyeColumn) > wide);
}

void MainWindowTest::double_click_opens_the_detail_window_and_reloads() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 ali = add_cari(firma, QStringLiteral("A1"), QStringLiteral("Ali"), 10);
    const qint64 berk = add_cari(firma, QStringLiteral("B1"), QStringLiteral("Berk"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    search_input(window)->setText(QStringLiteral("Ali"));
    QCOMPARE(model(window)->rowCount(), 1);

    QString title;
    // The handler stores the title in a local of this test and adds 5 to Ali's debt while the
    // detail window is open, which gives the later reload something new to show.
    when_modal_opens([&](QWidget* modal) {
        title = modal->windowTitle();
        // What the operator records in the detail window.
        db.hareket_ekle(ali, QStringLiteral("2024-05-01"), QStringLiteral("BORC"), 5);
        qobject_cast<QDialog*>(modal)->reject();
    });
    const QRect cell = table(window)->visualRect(model(window)->index(0, CariTableModel::UnvanColumn));
    // The single click makes the cell current, as a user's first click would, before the double
    // click opens the account.
    QTest::mouseClick(table(window)->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table(window)->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(title, QStringLiteral("Cari Detay - Ali"));
    // Closed whatever its result: the whole list comes back with the new balance; the search text stays.
    QCOMPARE(model(window)->rowCount(), 2);
    QCOMPARE(search_input(window)->text(), QStringLiteral("Ali"));
    // The opening debt of 10 plus the 5 recorded in the handler gives 15.00. The row is looked up
    // by code, because the reload may have moved it.
    QCOMPARE(model(window)->index(row_of(window, QStringLiteral("A1")), CariTableModel::BakiyeColumn).data().toString(),
             QStringLiteral("15.00"));

    // An account deleted meanwhile: the window reports it, never shows, and the list drops the row.
    table(window)->selectRow(row_of(window, QStringLiteral("B1")));
    // Deleted behind the window's back: the table still lists Berk and keeps his row current, so
    // the command runs with an id that no longer exists.
    db.cari_sil(berk);
    window.cari_detay_ac();
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    QCOMPARE(prompts.last().text, QStringLiteral("Cari bulunamadı!"));
    // Only Ali is left, so the list was reloaded even though the detail window could not be
    // opened.
    QCOMPARE(model(window)->rowCount(), 1);
}

// Supplies main() with the application object that the widgets need. The .moc include below
// belongs to the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
