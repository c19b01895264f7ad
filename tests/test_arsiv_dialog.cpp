/*
 * Tests the window that lists archived transactions of one period, both on its own and as opened
 * from an account's detail window. The fixture writes archive rows directly or through the
 * year-end transfer. Windows that block in exec() are handled by record_next_window(), which has
 * to be called before the command that opens them; it copies what the window shows into a Seen,
 * and the checks run after the window has closed. Prompts are recorded by the fixture, so a count
 * of 0 means that no error was reported.
 */
#include "database/db_manager.h"
#include "support/account_fixture.h"
#include "support/modal.h"
#include "ui/arsiv_dialog.h"
#include "ui/cari_detay.h"
#include "ui/hareket_dialog.h"

#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

// Inherits the temporary home, the company and the account, so each test starts with an empty
// archive.
struct Fixture : AccountFixture {

    // An archive row written as an earlier version or a hand-made period would leave it.
    void archive(const QString& donem, const QString& tarih, const QString& kind, double tutar,
                 const QVariant& aciklama = {}) {
        // Plain SQL lets a test store dates and kinds as it likes. The period is the first
        // argument but the last bound value, following the column list.
        db.execute_update(QStringLiteral("INSERT INTO hareketler_arsiv (cari_id, tarih, islem_turu, tutar, aciklama, "
                                         "donem) VALUES (?, ?, ?, ?, ?, ?)"),
                          {cari, tarih, kind, tutar, aciklama, donem});
    }
};

// Holds copies, since the window may be gone by the time they are compared. Fields stay empty when
// the window lacks the matching widget.
struct Seen {
    QString class_name;
    QString title;
    QString heading;
    QStringList rows; // "date|kind|amount|description"
};

QStringList table_rows(QTableWidget* table) {
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            // An absent item reads differently from an empty cell, so a column left unfilled
            // cannot pass for an empty description.
            cells << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Records the window the next command opens, then closes it.
void record_next_window(Seen* seen) {
    // The pointer is used later from the event loop, so the Seen must outlive the command that
    // opens the window.
    when_modal_opens([seen](QWidget* w) {
        seen->class_name = QString::fromLatin1(w->metaObject()->className());
        seen->title = w->windowTitle();
        if (auto* heading = w->findChild<QLabel*>(QStringLiteral("heading_label"))) {
            seen->heading = heading->text();
        }
        if (auto* table = w->findChild<QTableWidget*>(QStringLiteral("table"))) {
            seen->rows = table_rows(table);
        }
        // Closing ends the window's exec(), which lets the blocked command return to the test.
        w->close();
    });
}

} // namespace

class ArsivDialogTest final : public QObject {
    Q_OBJECT
private slots:
    // Covers order, formatting, colours and read-only state in one table. The rows are inserted
    // out of display order, so the expected list cannot come from insertion order alone.
    void viewer_shows_the_period() {
        Fixture f;
        f.archive(QStringLiteral("2023"), QStringLiteral("2023-05-01"), QStringLiteral("BORC"), 1234.5,
                  QStringLiteral("Un"));
        // An unpadded date with a time: it is shown unchanged, and it sorts above 2023-07-01
        // because "5" is greater than "0" at the first differing character. It also has no
        // description, which must show as empty text.
        f.archive(QStringLiteral("2023"), QStringLiteral("2023-5-1 09:00"), QStringLiteral("TAHSILAT"), 34.5);
        f.archive(QStringLiteral("2023"), QStringLiteral("2023-05-01"), QStringLiteral("ALACAK"), 10,
                  QStringLiteral(""));
        f.archive(QStringLiteral("2023"), QStringLiteral("2023-07-01"), QStringLiteral("IADE"), 1);
        // Belongs to another period, so it must not appear among the four expected rows.
        f.archive(QStringLiteral("2022"), QStringLiteral("2022-01-01"), QStringLiteral("BORC"), 99);
        ArsivHareketDialog dialog(f.cari, QStringLiteral("2023"));
        QCOMPARE(f.prompts.count(), 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Arşiv Kayıtları - 2023"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("heading_label"))->text(),
                 QStringLiteral("<b>2023 Dönemi Hareket Geçmişi</b>"));
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("table"));
        // Newest date first, the higher id first within a date; the text date sorts as text.
        QCOMPARE(
            table_rows(table),
            (QStringList{QStringLiteral("2023-5-1 09:00|TAHSILAT|34.50|"), QStringLiteral("01.07.2023|IADE|1.00|"),
                         QStringLiteral("01.05.2023|ALACAK|10.00|"), QStringLiteral("01.05.2023|BORC|1,234.50|Un")}));
        QCOMPARE(table->item(0, 1)->foreground().color(), QColor("#198754"));
        // A kind other than the three known here gets no colour of its own; NoBrush means that the
        // item's foreground was never set.
        QCOMPARE(table->item(1, 1)->foreground().style(), Qt::NoBrush);
        QCOMPARE(table->item(2, 1)->foreground().color(), QColor("#198754"));
        QCOMPARE(table->item(3, 1)->foreground().color(), QColor("#dc3545"));
        QCOMPARE(table->item(3, 2)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Tutar (₺)"));
        // Sorting by header click would compare the displayed text, where 01.07.2023 comes before
        // 10.02.2023.
        QVERIFY(!table->isSortingEnabled());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // A period without rows opens an empty table and raises no prompt.
    void unknown_period_is_empty_and_escaped() {
        Fixture f;
        f.archive(QStringLiteral("2023"), QStringLiteral("2023-05-01"), QStringLiteral("BORC"), 5);
        ArsivHareketDialog dialog(f.cari, QStringLiteral("<i>Elle"));
        QCOMPARE(f.prompts.count(), 0);
        // The window title is plain text and keeps the tag as typed, while the heading is rich
        // text and needs it escaped.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Arşiv Kayıtları - <i>Elle"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("heading_label"))->text(),
                 QStringLiteral("<b>&lt;i&gt;Elle Dönemi Hareket Geçmişi</b>"));
        QCOMPARE(dialog.findChild<QTableWidget*>(QStringLiteral("table"))->rowCount(), 0);
    }

    // Double click on a carry-over row: the viewer, with the description's first word as the period.
    void carry_over_row_leads_to_the_viewer_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("rows");
        // An empty description means that the text written by the year-end transfer is kept.
        QTest::newRow("year-end row") << ""
                                      << "2024" << 2;
        // The first word need not be a year: "Elle" selects the single row archived under that
        // name.
        QTest::newRow("other words first") << "Elle girilen Devir Bakiyesi"
                                           << "Elle" << 1;
        // Leading and repeated blanks must not produce an empty first word.
        QTest::newRow("leading blanks") << "   2024   Yılı Devir Bakiyesi"
                                        << "2024" << 2;
        QTest::newRow("no-break space after the year")
            << QStringLiteral("2024\u00a0Yılı Devir Bakiyesi") << "2024" << 2;
    }
    void carry_over_row_leads_to_the_viewer() {
        QFETCH(QString, description);
        QFETCH(QString, period);
        QFETCH(int, rows);
        Fixture f;
        f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-10"), QStringLiteral("BORC"), 100, QStringLiteral("Fatura"));
        f.db.hareket_ekle(f.cari, QStringLiteral("2024-02-10"), QStringLiteral("TAHSILAT"), 30);
        // The transfer moves both 2024 rows into the archive and leaves one carry-over row in the
        // account, which is why the viewer later lists two rows.
        QVERIFY(f.db.yil_devri_yap(QStringLiteral("2024")));
        f.archive(QStringLiteral("Elle"), QStringLiteral("2020-01-01"), QStringLiteral("BORC"), 5);
        // The carry-over row is the account's sole live row at this point, so first() is certain
        // to pick it.
        const qint64 devir = f.db.hareket_listele(f.cari).first().value(QStringLiteral("id")).toLongLong();
        QCOMPARE(f.db.hareket_getir(devir)->value(QStringLiteral("aciklama")).toString(),
                 QStringLiteral("2024 Yılı Devir Bakiyesi"));
        if (!description.isEmpty()) {
            f.db.hareket_guncelle(devir, {{QStringLiteral("aciklama"), description}});
        }
        // The description starts with "Devir", so that word alone must not lead to the viewer. The
        // early date places the row below the carry-over, at index 1.
        const qint64 plain = f.db.hareket_ekle(f.cari, QStringLiteral("2000-01-01"), QStringLiteral("BORC"), 1,
                                               QStringLiteral("Devir değil"));

        CariDetayDialog detail(f.cari);
        detail.show();
        Seen seen;
        record_next_window(&seen);
        // Calls the handler directly with row 0. It returns after the recorder has closed the
        // window, so seen is filled by the next line.
        detail.edit_hareket(0, 1);
        QCOMPARE(seen.class_name, QStringLiteral("ArsivHareketDialog"));
        QCOMPARE(seen.title, QStringLiteral("Arşiv Kayıtları - ") + period);
        QCOMPARE(seen.heading, QStringLiteral("<b>") + period + QStringLiteral(" Dönemi Hareket Geçmişi</b>"));
        QCOMPARE(seen.rows.size(), rows);
        // The "Elle" case shows a different row, so the exact contents are compared for 2024
        // alone.
        if (period == QLatin1String("2024")) {
            QCOMPARE(seen.rows, (QStringList{QStringLiteral("10.02.2024|TAHSILAT|30.00|"),
                                             QStringLiteral("10.01.2024|BORC|100.00|Fatura")}));
        }
        QCOMPARE(f.prompts.count(), 0);

        // Any other row opens the transaction dialog.
        const auto* model = detail.findChild<QTableView*>(QStringLiteral("table"))->model();
        // Column 4 holds the transaction id; this confirms that row 1 is the plain one before it
        // is opened.
        QCOMPARE(model->index(1, 4).data().toLongLong(), plain);
        // A fresh object, so values left from the first window cannot satisfy the checks below.
        Seen other;
        record_next_window(&other);
        detail.edit_hareket(1, 0);
        QCOMPARE(other.class_name, QStringLiteral("HareketDialog"));
        QCOMPARE(other.title, QStringLiteral("Borç Düzenle"));
    }

    void load_failure_is_reported() {
        Fixture f;
        // Without the table the query fails inside the constructor, which must report it in a
        // prompt and still finish.
        f.db.execute_update(QStringLiteral("DROP TABLE hareketler_arsiv"));
        ArsivHareketDialog dialog(f.cari, QStringLiteral("2024"));
        QCOMPARE(f.prompts.last().kind, prompts::Kind::Critical);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Hata"));
        // Compares the beginning alone, as the rest is the database's own error text.
        QVERIFY(f.prompts.last().text.startsWith(QStringLiteral("Arşiv verileri yüklenemedi:\nSorgu hatası: ")));
    }
};

QTEST_MAIN(ArsivDialogTest)
#include "test_arsiv_dialog.moc"
