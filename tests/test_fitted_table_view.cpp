// The tables measure their resize-to-contents columns on the cells the model names as the widest:
// the widths must be those Qt measures over every row, in both looks, and survive a re-sort.
#include "database/row_set.h"
#include "ui/cari_table_model.h"
#include "ui/fitted_table_view.h"
#include "ui/styles.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

namespace {

// One test row before it becomes cells. The pointers refer to string literals, so nothing here is
// owned or freed.
struct Account {
    const char* kod;
    const char* unvan;
    double bakiye;
    const char* son_islem; // nullptr: no transactions
};

// Turns the list into the RowSet the model takes. Cells go in one by one in the order of the
// column names, so every pass must add exactly five; the id simply counts up from 1.
RowSet accounts(const QList<Account>& list) {
    RowSet::Builder rows({QStringLiteral("id"), QStringLiteral("cari_kodu"), QStringLiteral("unvan"),
                          QStringLiteral("bakiye"), QStringLiteral("son_islem")},
                         0, 0);
    qint64 id = 0;
    for (const Account& account : list) {
        rows.add_integer(++id);
        // qstrlen counts bytes, not letters: "Ç-ŞĞÜ" is five characters but nine bytes in UTF-8.
        rows.add_text(account.kod, qsizetype(qstrlen(account.kod)));
        rows.add_text(account.unvan, qsizetype(qstrlen(account.unvan)));
        rows.add_real(account.bakiye);
        if (account.son_islem) {
            rows.add_text(account.son_islem, qsizetype(qstrlen(account.son_islem)));
        } else {
            rows.add_null();
        }
    }
    return rows.finish();
}

// Both tables get the same modes and the same size, so a difference in width can only come from
// the view class.
void size_columns(QTableView& view) {
    QHeaderView* header = view.horizontalHeader();
    for (int column : {CariTableModel::KodColumn, CariTableModel::BakiyeColumn, CariTableModel::SonIslemColumn}) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(CariTableModel::UnvanColumn, QHeaderView::Stretch);
    view.resize(900, 400);
    view.show();
}

// The order matters to the caller: index 0 is the code, 1 the balance, 2 the last transaction. The
// stretched column is left out because it merely takes what the others leave.
QList<int> widths(const QTableView& view) {
    QList<int> sizes;
    for (int column : {CariTableModel::KodColumn, CariTableModel::BakiyeColumn, CariTableModel::SonIslemColumn}) {
        sizes << view.horizontalHeader()->sectionSize(column);
    }
    return sizes;
}

} // namespace

// Lets QTest carry the list in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(QList<Account>)

class FittedTableViewTest final : public QObject {
    Q_OBJECT

private slots:
    void widths_are_those_qt_measures_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<Account>>("rows");
        // The longest text is not the widest in a proportional font: the eight characters of
        // "iiiiiii1" are narrower than the five of "WWWWW".
        const QList<Account> mixed = {
            {"C1", "Ali", 5, "2024-03-15"},
            {"WWWWW", "Berk", -1234567.5, nullptr},
            {"iiiiiii1", "Cem", 0, "2024-01-01"},
            {"Ç-ŞĞÜ", "Deniz", 987654.25, "2023-12-31"},
        };
        QTest::newRow("light") << false << mixed;
        QTest::newRow("dark") << true << mixed;
        QTest::newRow("one short row") << false << QList<Account>{{"A", "B", 0, nullptr}};
        // With no cells to measure, only the headers can set the widths.
        QTest::newRow("no rows") << false << QList<Account>{};
    }

    void widths_are_those_qt_measures() {
        QFETCH(bool, dark);
        QFETCH(QList<Account>, rows);
        apply_theme(dark);
        CariTableModel model;
        model.set_rows(accounts(rows));
        QTableView plain;
        plain.setModel(&model);
        size_columns(plain);
        FittedTableView fitted;
        fitted.setModel(&model);
        size_columns(fitted);
        QVERIFY(QTest::qWaitForWindowExposed(&fitted));
        QTRY_COMPARE(widths(fitted), widths(plain));

        // A re-sort moves rows, not widths; new, wider rows widen the columns again.
        const QList<int> before = widths(fitted);
        model.sort(CariTableModel::BakiyeColumn, Qt::DescendingOrder);
        // Runs any resize the sort has queued, so a changed width would show in the comparison.
        QApplication::processEvents();
        QCOMPARE(widths(fitted), before);
        rows.append({"MMMMMMMMMMMM", "Ece", -99999999999.99, "2024-12-31"});
        model.set_rows(accounts(rows));
        QTRY_COMPARE(widths(fitted), widths(plain));
        QVERIFY(widths(fitted)[0] > before[0]); // the code
        QVERIFY(widths(fitted)[1] > before[1]); // the balance
        apply_theme(false);
    }
};

QTEST_MAIN(FittedTableViewTest)
#include "test_fitted_table_view.moc"
