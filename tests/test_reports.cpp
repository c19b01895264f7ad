/*
 * Tests the reports window by building it on a small set of records and reading back what its
 * widgets and charts show. A test that needs data first records a company, customers and movements
 * through DatabaseManager, then constructs ReportsDialog, which takes no arguments and has to find
 * those records itself. The helpers at the top turn cards, table columns and chart texts into
 * plain lists, finding widgets by object name, so renaming one of those objects in the window
 * breaks the tests. Checks on chart contents are compiled only with VERESIYE_WITH_CHARTS; without
 * it the tests expect a warning and replacement labels instead. The main window's command, the
 * customer list model and the detail window are tested where they share behaviour with the
 * reports.
 */
#include "database/db_manager.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/cari_detay.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"
#include "ui/reports_charts.h"
#include "ui/reports_dialog.h"

#include <QDateTime>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#ifdef VERESIYE_WITH_CHARTS
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QPieSeries>
#include <QPieSlice>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// What one info card shows, as read from its labels; colour is the #rrggbb text found in the value
// label's style sheet.
struct Card {
    QString title;
    QString value;
    QString colour;
};

// The six cards in their order, with the colour of each value.
QList<Card> cards(const ReportsDialog& dialog) {
    QList<Card> found;
    // Searches the whole dialog, so once the aging tab has been opened its cards follow the six of
    // the first tab. Each info_card frame must hold both a card_title and a card_value, as the
    // labels are used without a null check.
    for (const QFrame* frame : dialog.findChildren<QFrame*>(QStringLiteral("info_card"))) {
        const QString sheet = frame->findChild<QLabel*>(QStringLiteral("card_value"))->styleSheet();
        // The text "color: " is 7 characters long, so at + 7 is the position of the # and the next
        // 7 characters are the colour, as in #198754. The first match counts, and
        // "background-color: " would match too, so the text colour has to come first in the sheet.
        const qsizetype at = sheet.indexOf(QStringLiteral("color: "));
        found.append({frame->findChild<QLabel*>(QStringLiteral("card_title"))->text(),
                      frame->findChild<QLabel*>(QStringLiteral("card_value"))->text(), sheet.mid(at + 7, 7)});
    }
    return found;
}

// Gives a UTC date as yyyy-MM-dd, months_back months before today. With day left at 0 the day of
// the month is kept, and addMonths falls back to the last day of a shorter month: 31 March less
// one month is 28 or 29 February. A positive day replaces it; the callers pass 1 or 2, which exist
// in every month.
QString today_utc(int months_back = 0, int day = 0) {
    QDate date = QDateTime::currentDateTimeUtc().date().addMonths(-months_back);
    if (day > 0) {
        date = QDate(date.year(), date.month(), day);
    }
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the texts of one column from the top row down, so comparing the list also checks the row
// order. Every cell in the column must have an item, since item() returns null for an unset one.
QStringList table_column(const QTableWidget* table, int col) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        texts << table->item(row, col)->text();
    }
    return texts;
}

#ifdef VERESIYE_WITH_CHARTS
// Returns null when the dialog has no chart view of that name, so a caller can report the missing
// chart by name before using it.
QChart* chart_of(const ReportsDialog& dialog, const QString& name) {
    auto* view = dialog.findChild<QChartView*>(name);
    return view ? view->chart() : nullptr;
}

// Collects the simple text items that are direct children of the chart, in child order.
// QGraphicsTextItem is a separate class and is not matched, so texts drawn with it stay out of the
// list.
QStringList scene_texts(QChart* chart) {
    QStringList texts;
    for (QGraphicsItem* item : chart->childItems()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
            texts << text->text();
        }
    }
    return texts;
}

// Finds the first simple text child with exactly this text, or null. The tests use it both ways:
// to find the no-data text and to prove that it is absent.
QGraphicsSimpleTextItem* text_item(QChart* chart, const QString& text) {
    for (QGraphicsItem* item : chart->childItems()) {
        auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (simple && simple->text() == text) {
            return simple;
        }
    }
    return nullptr;
}

// Category texts as shown: without the zero-width marks that keep equal names apart.
QStringList shown(QStringList categories) {
    // The list was passed by value, so the marks are removed from a copy and the axis keeps its
    // distinct categories. QBarCategoryAxis does not accept the same category twice.
    for (QString& category : categories) {
        category.remove(QChar(0x200B));
    }
    return categories;
}
#endif

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot with the _data suffix
// supplies the rows for the slot it is named after. A new test must be declared here to be run.
class ReportsTest final : public QObject {
    Q_OBJECT

private slots:
    void empty_company();
    void cards_and_ring_data();
    void cards_and_ring();
    void debtors();
    void months_with_gaps();
    void float_leftovers_are_settled();
    void shown_whole_at_the_minimum_size_data();
    void shown_whole_at_the_minimum_size();
    void command_and_its_failure_box();
    void aging_tab();
#ifdef VERESIYE_WITH_CHARTS
    void says_why_without_the_charts_module();
#endif
};

void ReportsTest::empty_company() {
    // Declared first in the test, so it is destroyed last, after the prompts and the dialog.
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    // A customer without movements: it must leave the totals at zero and must not appear among the
    // debtors.
    db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Hareketsiz Müşteri"));

    ReportsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Kuvelta Veresiye 2.0 - Detaylı Raporlar"));
    QVERIFY(dialog.isModal());
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("reports_tabs"));
    QCOMPARE(tabs->count(), 4);
    // The parentheses around each QStringList are needed: the preprocessor does not treat braces
    // as grouping, so the commas inside would split the macro's arguments.
    QCOMPARE((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3)}),
             (QStringList{QStringLiteral("Genel Bakış"), QStringLiteral("Aylık Trendler"),
                          QStringLiteral("En Borçlu Müşteriler"), QStringLiteral("Yaşlandırma")}));

    const QList<Card> found = cards(dialog);
    QCOMPARE(found.size(), 6);
    // With no movements a net of zero takes the green colour, not the red one, and the busiest
    // month is a dash because there is no month to name.
    const QList<Card> expected = {
        {QStringLiteral("Toplam Alacak"), QStringLiteral("₺0.00"), QStringLiteral("#198754")},
        {QStringLiteral("Toplam Borç"), QStringLiteral("₺0.00"), QStringLiteral("#dc3545")},
        {QStringLiteral("Net Durum"), QStringLiteral("₺0.00"), QStringLiteral("#198754")},
        {QStringLiteral("En Yoğun Ay"), QStringLiteral("-"), QStringLiteral("#6610f2")},
        {QStringLiteral("Bu Ay Borç"), QStringLiteral("₺0.00"), QStringLiteral("#fd7e14")},
        {QStringLiteral("Bu Ay Tahsilat"), QStringLiteral("₺0.00"), QStringLiteral("#20c997")}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(found.at(i).title, expected.at(i).title);
        QCOMPARE(found.at(i).value, expected.at(i).value);
        QCOMPARE(found.at(i).colour, expected.at(i).colour);
    }

    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("debtors_table"));
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Müşteri"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Borç Bakiyesi"));

#ifdef VERESIYE_WITH_CHARTS
    QVERIFY(prompts.seen().isEmpty());
    // The centring checks below need real geometry, so the window is shown and the first three
    // tabs are each opened in turn. A page that was never current may not have been laid out.
    dialog.resize(1100, 800);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int tab = 0; tab < 3; ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    for (const QString& name :
         {QStringLiteral("ring_chart"), QStringLiteral("monthly_chart"), QStringLiteral("debtors_chart")}) {
        QChart* chart = chart_of(dialog, name);
        QVERIFY2(chart, qPrintable(name));
        // Without data the chart has no series at all, rather than one with zero values.
        QVERIFY(chart->series().isEmpty());
        // In the middle of the plot area, whatever size the window has.
        const QGraphicsSimpleTextItem* text = text_item(chart, QStringLiteral("Veri Yok"));
        QVERIFY2(text, qPrintable(name));
        // The text item is a child of the chart, so mapping its rectangle to the parent gives the
        // coordinates plotArea() uses. Less than one pixel of difference is allowed for rounding.
        const QPointF centre = text->mapRectToParent(text->boundingRect()).center();
        QVERIFY(qAbs(centre.x() - chart->plotArea().center().x()) < 1);
        QVERIFY(qAbs(centre.y() - chart->plotArea().center().y()) < 1);
    }
    QCOMPARE(chart_of(dialog, QStringLiteral("ring_chart"))->title(), QStringLiteral("Finansal Dağılım"));
    QCOMPARE(dialog.findChild<QChartView*>(QStringLiteral("monthly_chart"))->accessibleName(),
             QStringLiteral("Veri Yok"));
    dialog.hide();
#else
    // Without charts: the warning naming the package, and the text in place of each chart.
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Eksik Kütüphane"));
    QVERIFY(prompts.last().text.contains(QStringLiteral("apt install qt6-charts-dev")));
    // Searches only the page of the given tab, because the replacement labels on different tabs
    // share one object name.
    const auto missing = [&](int tab) {
        return tabs->widget(tab)->findChild<QLabel*>(QStringLiteral("no_chart_label"));
    };
    // Only the start is compared, as the reason in the brackets can differ between systems. The
    // second tab has the plain sentence without a reason.
    QVERIFY(missing(0)->text().startsWith(QStringLiteral("Grafik görüntülenemiyor (")));
    QCOMPARE(missing(1)->text(), QStringLiteral("Grafik görüntülenemiyor"));
    // The debtors tab: the caption and the table only.
    QCOMPARE(tabs->widget(2)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2);
#endif
}

// One row per balance of debts and payments. The values are written as 300.0 and not 300 because
// the type streamed in must match the double column.
void ReportsTest::cards_and_ring_data() {
    QTest::addColumn<double>("borc");
    QTest::addColumn<double>("tahsilat");
    // The busiest month is left out of this list because it depends on the current date; the test
    // checks that card on its own.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("net_colour");
    // Ring percentages, payments first and debts second. For 300 of debts and 100 of payments the
    // total is 400, which gives 25.0% and 75.0%.
    QTest::addColumn<QStringList>("shares");
    // values: Toplam Alacak, Toplam Borç, Net Durum, Bu Ay Borç, Bu Ay Tahsilat
    QTest::newRow("debts above payments")
        << 300.0 << 100.0 << QStringList{u"₺100.00"_s, u"₺300.00"_s, u"₺-200.00"_s, u"₺300.00"_s, u"₺100.00"_s}
        << u"#dc3545"_s << QStringList{u"25.0%"_s, u"75.0%"_s};
    // The net is payments less debts: 1234.50 - 1000 = 234.50, so it is green. The shares are
    // 1234.5 / 2234.5 = 55.2% and 1000 / 2234.5 = 44.8%. The amounts also check the thousands
    // separator.
    QTest::newRow("payments above debts")
        << 1000.0 << 1234.5 << QStringList{u"₺1,234.50"_s, u"₺1,000.00"_s, u"₺234.50"_s, u"₺1,000.00"_s, u"₺1,234.50"_s}
        << u"#198754"_s << QStringList{u"55.2%"_s, u"44.8%"_s};
    // One side at zero still needs its label, 0.0% against 100.0%.
    QTest::newRow("no payments") << 80.0 << 0.0
                                 << QStringList{u"₺0.00"_s, u"₺80.00"_s, u"₺-80.00"_s, u"₺80.00"_s, u"₺0.00"_s}
                                 << u"#dc3545"_s << QStringList{u"0.0%"_s, u"100.0%"_s};
    QTest::newRow("no debts") << 0.0 << 50.0
                              << QStringList{u"₺50.00"_s, u"₺0.00"_s, u"₺50.00"_s, u"₺0.00"_s, u"₺50.00"_s}
                              << u"#198754"_s << QStringList{u"100.0%"_s, u"0.0%"_s};
}

void ReportsTest::cards_and_ring() {
    QFETCH(double, borc);
    QFETCH(double, tahsilat);
    QFETCH(QStringList, values);
    QFETCH(QString, net_colour);
    QFETCH(QStringList, shares);
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 cari = db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Ali"));
    // A zero amount is not recorded at all, so the row without payments tests a customer with no
    // TAHSILAT movement, not one with a payment of zero. Movements are dated today, so the totals
    // and this month's cards must show the same amounts.
    if (borc > 0) {
        db.hareket_ekle(cari, today_utc(), QStringLiteral("BORC"), borc);
    }
    if (tahsilat > 0) {
        db.hareket_ekle(cari, today_utc(), QStringLiteral("TAHSILAT"), tahsilat);
    }
    // Another company's rows never count.
    const qint64 other =
        db.cari_ekle(db.firma_ekle(QStringLiteral("Başka")), QStringLiteral("B1"), QStringLiteral("B"));
    db.hareket_ekle(other, today_utc(), QStringLiteral("BORC"), 7);

    ReportsDialog dialog;
    const QList<Card> found = cards(dialog);
    // Index 3, the busiest month, is skipped here to match the order of the values column.
    QCOMPARE(
        (QStringList{found.at(0).value, found.at(1).value, found.at(2).value, found.at(4).value, found.at(5).value}),
        values);
    QCOMPARE(found.at(2).colour, net_colour);
    // All movements are dated today, so the busiest month is the current one; the first 7
    // characters of the date are its yyyy-MM.
    QCOMPARE(found.at(3).value, today_utc().left(7));

#ifdef VERESIYE_WITH_CHARTS
    QChart* chart = chart_of(dialog, QStringLiteral("ring_chart"));
    QCOMPARE(chart->series().size(), 1);
    auto* ring = qobject_cast<QPieSeries*>(chart->series().at(0));
    QVERIFY(ring);
    // Both wedges always, the zero one too, from 12 o'clock counter-clockwise, the band 0.7 to 1.0.
    QCOMPARE(ring->count(), 2);
    QCOMPARE(ring->slices().at(0)->label(), QStringLiteral("Alacaklar (Gelir)"));
    QCOMPARE(ring->slices().at(0)->value(), tahsilat);
    QCOMPARE(ring->slices().at(0)->color(), QColor(0x19, 0x87, 0x54));
    QCOMPARE(ring->slices().at(1)->label(), QStringLiteral("Borçlar (Gider)"));
    QCOMPARE(ring->slices().at(1)->value(), borc);
    QCOMPARE(ring->slices().at(1)->color(), QColor(0xdc, 0x35, 0x45));
    for (QPieSlice* slice : ring->slices()) {
        QVERIFY(slice->isLabelVisible());
        QCOMPARE(slice->labelPosition(), QPieSlice::LabelOutside);
    }
    QCOMPARE(ring->pieStartAngle(), 0.0);
    // Qt measures pie angles clockwise from 12 o'clock, so an end angle below the start makes the
    // wedges run counter-clockwise; -360 closes the full circle.
    QCOMPARE(ring->pieEndAngle(), -360.0);
    // Both sizes are relative to the chart, so their ratio gives the inner edge of the band
    // whatever the size of the ring.
    QCOMPARE(ring->holeSize() / ring->pieSize(), 0.7);
    const QStringList texts = scene_texts(chart);
    // The filter drops other texts on the chart and keeps the percentages in wedge order, payments
    // before debts.
    QCOMPARE(texts.filter(QStringLiteral("%")), shares);
    QVERIFY(!text_item(chart, QStringLiteral("Veri Yok")));
#endif
}

void ReportsTest::debtors() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const auto add = [&](const QString& unvan, double bakiye) {
        // The code is built from the length and the first three letters of the name, so the two
        // names starting with Mehmet get different codes: K28Meh and K25Meh.
        const qint64 id = db.cari_ekle(firma, QStringLiteral("K%1").arg(unvan.size()) + unvan.left(3), unvan);
        // The debt is 100 too high and the payment takes the 100 off again, so the report must
        // show the balance and not the sum of debts: 1334.50 - 100 = 1234.50.
        db.hareket_ekle(id, QStringLiteral("2024-01-10"), QStringLiteral("BORC"), bakiye + 100);
        db.hareket_ekle(id, QStringLiteral("2024-01-11"), QStringLiteral("TAHSILAT"), 100);
    };
    add(QStringLiteral("Çağlayan Ticaret"), 1234.5);          // 16 characters: cut
    add(QStringLiteral("Öztürk İnşaat A"), 5000);             // 15 characters: whole
    add(QStringLiteral("Mehmet Yılmaz Gıda Pazarlama"), 800); // shortens like the next one
    add(QStringLiteral("Mehmet Yılmaz Gıda Toptan"), 799.5);
    add(QStringLiteral("Kısa"), 10);
    add(QStringLiteral("<b>A&B</b>"), 5); // markup in a name is shown as typed
    // Settled and in credit: never listed.
    const qint64 settled = db.cari_ekle(firma, QStringLiteral("S1"), QStringLiteral("Kapalı Hesap"));
    db.hareket_ekle(settled, QStringLiteral("2024-01-10"), QStringLiteral("BORC"), 50);
    db.hareket_ekle(settled, QStringLiteral("2024-01-10"), QStringLiteral("TAHSILAT"), 50);
    const qint64 credit = db.cari_ekle(firma, QStringLiteral("S2"), QStringLiteral("Alacaklı Hesap"));
    db.hareket_ekle(credit, QStringLiteral("2024-01-10"), QStringLiteral("ALACAK"), 70);

    ReportsDialog dialog;
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("debtors_table"));
    // The customer owing 1,234.50 was added before the one owing 5,000, so this order shows
    // sorting by balance, largest first. The table keeps names whole; only the chart shortens
    // them.
    QCOMPARE(table_column(table, 0),
             (QStringList{QStringLiteral("Öztürk İnşaat A"), QStringLiteral("Çağlayan Ticaret"),
                          QStringLiteral("Mehmet Yılmaz Gıda Pazarlama"), QStringLiteral("Mehmet Yılmaz Gıda Toptan"),
                          QStringLiteral("Kısa"), QStringLiteral("<b>A&B</b>")}));
    QCOMPARE(table_column(table, 1),
             (QStringList{QStringLiteral("₺5,000.00"), QStringLiteral("₺1,234.50"), QStringLiteral("₺800.00"),
                          QStringLiteral("₺799.50"), QStringLiteral("₺10.00"), QStringLiteral("₺5.00")}));
    QCOMPARE(table->item(1, 1)->foreground().color(), QColor(0xdc, 0x35, 0x45));
    QCOMPARE(table->item(1, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QVERIFY(table->maximumHeight() <= 200);

#ifdef VERESIYE_WITH_CHARTS
    QChart* chart = chart_of(dialog, QStringLiteral("debtors_chart"));
    // value(0) gives null for an empty list, so a chart without series fails the next check
    // instead of crashing as at(0) could.
    auto* series = qobject_cast<QHorizontalBarSeries*>(chart->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->count(), 1);
    QBarSet* set = series->barSets().first();
    // Largest on top: the categories run from the bottom up.
    QCOMPARE(set->count(), 6);
    // Index 0 is the bottom bar, so the values run opposite to the table: 5 first and 5,000 last.
    QCOMPARE(set->at(0), 5.0);
    QCOMPARE(set->at(5), 5000.0);
    // The series has a category axis and a value axis, and the test does not rely on their order:
    // the cast gives null for the other type, and then the second one is tried.
    auto* axis = qobject_cast<QBarCategoryAxis*>(series->attachedAxes().value(0));
    if (!axis) {
        axis = qobject_cast<QBarCategoryAxis*>(series->attachedAxes().value(1));
    }
    QVERIFY(axis);
    // Two names that shorten alike keep a bar each.
    QCOMPARE(axis->count(), 6);
    // Axis labels are rich text: a name's markup is escaped, so it shows as typed.
    QCOMPARE(shown(axis->categories()),
             (QStringList{QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt;"), QStringLiteral("Kısa"),
                          QStringLiteral("Mehmet Yılmaz G..."), QStringLiteral("Mehmet Yılmaz G..."),
                          QStringLiteral("Çağlayan Ticare..."), QStringLiteral("Öztürk İnşaat A")}));
    // rgb() always reports an opaque alpha byte, so the mask leaves the six colour digits. The
    // real alpha is checked separately, with a tolerance because QColor stores it with limited
    // precision.
    QCOMPARE(set->color().rgb() & 0xffffff, 0xdc3545u);
    QVERIFY(qAbs(set->color().alphaF() - 0.7) < 0.01);
    QCOMPARE(chart->title(), QStringLiteral("En Yüksek Borçlu 10 Müşteri"));
    const QStringList texts = scene_texts(chart);
    // Bar labels round to whole lira, and halves go up: 1,234.50 becomes 1,235, where rounding to
    // even would give 1,234. The leading space is part of the text and must match.
    for (const QString& expected :
         {QStringLiteral(" ₺5,000"), QStringLiteral(" ₺1,235"), QStringLiteral(" ₺800"), QStringLiteral(" ₺10")}) {
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
    }
    // 799.5 rounds to a whole 800 as well.
    QCOMPARE(texts.count(QStringLiteral(" ₺800")), 2);
#endif
}

// Movements are placed 7, 3, 0 and 14 months back, which leaves empty months between them. Dates
// are counted from today, so the test holds in any month and across a change of year.
void ReportsTest::months_with_gaps() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 cari = db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Ali"));
    db.hareket_ekle(cari, today_utc(7, 1), QStringLiteral("BORC"), 70);
    db.hareket_ekle(cari, today_utc(3, 1), QStringLiteral("BORC"), 30);
    db.hareket_ekle(cari, today_utc(3, 2), QStringLiteral("TAHSILAT"), 20);
    db.hareket_ekle(cari, today_utc(), QStringLiteral("TAHSILAT"), 5);
    // Outside the last twelve months: not in the chart.
    db.hareket_ekle(cari, today_utc(14, 1), QStringLiteral("BORC"), 999);

    ReportsDialog dialog;
#ifdef VERESIYE_WITH_CHARTS
    QChart* chart = chart_of(dialog, QStringLiteral("monthly_chart"));
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->barWidth(), 0.7);
    const QList<QBarSet*> sets = series->barSets();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(0)->label(), QStringLiteral("Borç"));
    QCOMPARE(sets.at(1)->label(), QStringLiteral("Alacak/Tahsilat"));
    QCOMPARE(sets.at(0)->color().rgb() & 0xffffff, 0xdc3545u);
    QCOMPARE(sets.at(1)->color().rgb() & 0xffffff, 0x198754u);
    QVERIFY(qAbs(sets.at(0)->color().alphaF() - 0.8) < 0.01);
    // Only the months that have rows, side by side in date order; a month of debts only has a zero payment bar.
    QList<qreal> debts;
    QList<qreal> payments;
    // Both sets are read by the same index, since position i in each stands for the same month.
    for (int i = 0; i < sets.at(0)->count(); ++i) {
        debts << sets.at(0)->at(i);
        payments << sets.at(1)->at(i);
    }
    // Position by position: 7 months ago 70 of debt and no payment, 3 months ago 30 and 20, this
    // month no debt and 5 paid.
    QCOMPARE(debts, (QList<qreal>{70, 30, 0}));
    QCOMPARE(payments, (QList<qreal>{0, 20, 5}));
    QBarCategoryAxis* axis = nullptr;
    for (QAbstractAxis* attached : series->attachedAxes()) {
        // Keeps the first category axis found; the cast gives null for the value axis.
        axis = axis ? axis : qobject_cast<QBarCategoryAxis*>(attached);
    }
    QVERIFY(axis);
    // Three categories and no more: the months without movements get no empty place on the axis.
    QCOMPARE(axis->categories(), (QStringList{today_utc(7).left(7), today_utc(3).left(7), today_utc().left(7)}));
    QCOMPARE(axis->labelsAngle(), -45);
    QVERIFY(chart->legend()->isVisible());
    QCOMPARE(chart->title(), QStringLiteral("Son 12 Ay İşlem Hacmi"));
#else
    // The busiest month is not limited to the last twelve, and it is judged by amount: the single
    // movement of 999 from 14 months ago outweighs the month with two movements totalling 50.
    QCOMPARE(cards(dialog).at(3).value, today_utc(14).left(7));
#endif
}

// A debt of 0.1 + 0.2 summed in floating point (0.30000000000000004, as a file written elsewhere can hold)
// less TAHSILAT 0.1 and 0.2 leaves a float hair (5.6e-17) that is no debt: the reports, the main list and
// the detail window all judge it in cents, as the exports do. (Amounts of whole kuruş are kept exactly, so
// BORC 0.1 + 0.2 less TAHSILAT 0.3 leaves no hair at all.)
void ReportsTest::float_leftovers_are_settled() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 cari = db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Kapalı"));
    db.hareket_ekle(cari, today_utc(), QStringLiteral("BORC"), 0.1 + 0.2);
    db.hareket_ekle(cari, today_utc(), QStringLiteral("TAHSILAT"), 0.1);
    db.hareket_ekle(cari, today_utc(), QStringLiteral("TAHSILAT"), 0.2);
    // If the stored balance came out as exactly zero, the checks below would pass without testing
    // any rounding.
    QVERIFY(db.cari_listele(firma)[0].value(QStringLiteral("bakiye")).toDouble() != 0.0); // the fixture's point

    ReportsDialog dialog;
    const QList<Card> found = cards(dialog);
    // The debt itself still counts as 0.30 in the total; only the leftover balance is treated as
    // zero.
    QCOMPARE(found.at(1).value, QStringLiteral("₺0.30"));
    QCOMPARE(found.at(2).title, QStringLiteral("Net Durum"));
    QCOMPARE(found.at(2).value, QStringLiteral("₺0.00"));
    QCOMPARE(found.at(2).colour, QStringLiteral("#198754"));
    QCOMPARE(dialog.findChild<QTableWidget*>(QStringLiteral("debtors_table"))->rowCount(), 0);
#ifdef VERESIYE_WITH_CHARTS
    QVERIFY(text_item(chart_of(dialog, QStringLiteral("debtors_chart")), QStringLiteral("Veri Yok")));
#endif

    CariTableModel list;
    list.set_rows(db.cari_listele(firma));
    const QModelIndex balance = list.index(0, CariTableModel::BakiyeColumn);
    QCOMPARE(list.data(balance).toString(), QStringLiteral("0.00"));
    // An invalid value for the foreground role means that the model asks for no special colour, so
    // the settled customer is not marked as owing.
    QVERIFY(!list.data(balance, Qt::ForegroundRole).isValid());
    // The sort value must be exactly zero too, or the leftover would place this customer apart
    // from others who are settled.
    QCOMPARE(list.data(balance, CariTableModel::SortRole).toDouble(), 0.0);

    const auto reported = prompts.count(); // without charts the reports warn that they are missing
    CariDetayDialog detail(cari);
    QCOMPARE(detail.findChild<QLabel*>(QStringLiteral("bakiye_label"))->text(), QStringLiteral("Bakiye: ₺0.00"));
    // The detail window must open without a message of its own, so the count is compared with the
    // one taken just before.
    QCOMPARE(prompts.count(), reported);
}

// At the window's minimum size every card shows its value whole, however large, and the ring shows the
// text label of every wedge, also of a narrow or empty one at 12 o'clock.
void ReportsTest::shown_whole_at_the_minimum_size_data() {
    QTest::addColumn<double>("borc");
    QTest::addColumn<double>("tahsilat");
    QTest::newRow("no debts: an empty wedge at 12 o'clock") << 0.0 << 500.0;
    QTest::newRow("no payments: an empty first wedge") << 500.0 << 0.0;
    // 74 of a total of 1000 is 7.4 %, a narrow wedge; the next row swaps the sides so that the
    // other wedge is the narrow one.
    QTest::newRow("payments 7.4 %") << 926.0 << 74.0;
    QTest::newRow("debts 7.4 %") << 74.0 << 926.0;
    // These amounts test the width of the cards. In the next row the debts are larger, so the net
    // also carries a minus sign and is one character longer.
    QTest::newRow("billions") << 9876543210.0 << 19753086420.0;
    QTest::newRow("billions owed") << 19753086420.0 << 9876543210.0;
}

void ReportsTest::shown_whole_at_the_minimum_size() {
    QFETCH(double, borc);
    QFETCH(double, tahsilat);
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 cari = db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Ali"));
    if (borc > 0) {
        db.hareket_ekle(cari, today_utc(), QStringLiteral("BORC"), borc);
    }
    if (tahsilat > 0) {
        db.hareket_ekle(cari, today_utc(), QStringLiteral("TAHSILAT"), tahsilat);
    }
    ReportsDialog dialog;
    dialog.resize(dialog.minimumSize());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A layout that needed more room would have made the window larger, and the width checks below
    // would then say nothing about the minimum size.
    QCOMPARE(dialog.size(), QSize(1000, 700));

    for (const QLabel* value : dialog.findChildren<QLabel*>(QStringLiteral("card_value"))) {
        // Compares the width of the text in the label's own font with the space inside its
        // margins; a wider text would be cut off on screen.
        const int needed = QFontMetrics(value->font()).horizontalAdvance(value->text());
        QVERIFY2(needed <= value->contentsRect().width(),
                 qPrintable(
                     QStringLiteral("%1: %2 > %3").arg(value->text()).arg(needed).arg(value->contentsRect().width())));
    }

#ifdef VERESIYE_WITH_CHARTS
    QChart* chart = chart_of(dialog, QStringLiteral("ring_chart"));
    // The plot area is converted to scene coordinates to match sceneBoundingRect() of the labels
    // below.
    const QRectF area = chart->mapRectToScene(chart->plotArea());
    for (const QString& label : {QStringLiteral("Alacaklar (Gelir)"), QStringLiteral("Borçlar (Gider)")}) {
        const QGraphicsTextItem* shown_label = nullptr;
        // The wedge labels are QGraphicsTextItem objects, which scene_texts and text_item do not
        // match, so the whole scene is searched at every depth.
        for (const QGraphicsItem* item : chart->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text && text->toPlainText() == label) {
                shown_label = text;
            }
        }
        QVERIFY2(shown_label, qPrintable(label));
        QVERIFY2(shown_label->isVisible(), qPrintable(label));
        // Only the centre of the label has to lie in the plot area; its edges may reach beyond.
        QVERIFY(area.contains(shown_label->sceneBoundingRect().center()));
    }
#endif
}

void ReportsTest::command_and_its_failure_box() {
    TempHome home;
    ScriptedPrompts prompts;
    {
        // No company recorded: the window cannot be built, and the command says why.
        MainWindow window;
        // Drops whatever was reported while the main window was being built, so the count covers
        // the command alone.
        prompts.clear();
        window.raporlar_ac();
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
        QCOMPARE(prompts.last().text, QStringLiteral("Raporlar açılamadı:\nKayıtlı firma bulunamadı."));
    }
    // The first window is already destroyed at the end of its block, so the second one is built
    // with a company on record.
    DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    MainWindow window;
    prompts.clear();
    QString opened;
    // Must be set up before the trigger: the command opens a modal dialog, and trigger() does not
    // return until it is closed. reject() closes it so that the test can go on.
    when_modal_opens([&](QWidget* modal) {
        opened = modal->windowTitle();
        qobject_cast<QDialog*>(modal)->reject();
    });
    // The entry is found by position, the first action of the second menu, so moving menus or
    // entries means changing this line.
    QAction* entry = window.menuBar()->actions().at(1)->menu()->actions().first();
    entry->trigger();
    // The title stays empty if no dialog opened, so this check also proves that the command opened
    // one.
    QCOMPARE(opened, QStringLiteral("Kuvelta Veresiye 2.0 - Detaylı Raporlar"));
#ifdef VERESIYE_WITH_CHARTS
    QVERIFY(prompts.seen().isEmpty());
#endif
}

#ifdef VERESIYE_WITH_CHARTS
// The charts are a module loaded with the first reports window: one that is not there is said, with its path.
void ReportsTest::says_why_without_the_charts_module() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QString error;
    // The temporary folder holds no module, so loading from it must fail and fill in the error
    // text.
    QVERIFY(!reports_charts::load_from(empty.path(), &error));
    QVERIFY2(error.startsWith(QStringLiteral("Grafik modülü yüklenemedi (") + empty.path()), qPrintable(error));
    // A failed attempt with another folder must not prevent the normal load from succeeding
    // afterwards.
    QVERIFY(reports_charts::load(&error));
}
#endif

// Supplies main() and runs the slots of the class. The moc file is included below because a class
// with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(ReportsTest)
#include "test_reports.moc"

// The aging tab: the four bucket totals as cards, and every debtor, oldest unpaid part first.
void ReportsTest::aging_tab() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    // Ages are counted from the local date here, not from the UTC date used by today_utc.
    const QDate today = QDate::currentDate();
    const auto move = [&](qint64 cari, int days_ago, const QString& kind, double amount) {
        db.hareket_ekle(cari, today.addDays(-days_ago).toString(QStringLiteral("yyyy-MM-dd")), kind, amount);
    };
    const qint64 a = db.cari_ekle(firma, QStringLiteral("A1"), QStringLiteral("Eski Borçlu"));
    // The payment of 30 is only 10 days old but reduces the debt from 100 days ago, so 1100 - 30 =
    // 1,070.00 stays in the 90+ bucket.
    move(a, 100, QStringLiteral("BORC"), 1100);
    move(a, 10, QStringLiteral("TAHSILAT"), 30);
    const qint64 b = db.cari_ekle(firma, QStringLiteral("B1"), QStringLiteral("Yeni Borçlu"));
    move(b, 0, QStringLiteral("BORC"), 50);
    const qint64 c = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Orta Borçlu"));
    // Two unpaid debts of one customer fall into two buckets, 10 into 61-90 days and 20 into 31-60
    // days, with a total of 30.
    move(c, 75, QStringLiteral("BORC"), 10);
    move(c, 45, QStringLiteral("BORC"), 20);
    const qint64 paid = db.cari_ekle(firma, QStringLiteral("D1"), QStringLiteral("Ödemiş"));
    // Paid in full, so this customer appears in no bucket and no row despite the old debt.
    move(paid, 200, QStringLiteral("BORC"), 10);
    move(paid, 1, QStringLiteral("TAHSILAT"), 10);

    ReportsDialog dialog;
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("reports_tabs"));
    tabs->setCurrentIndex(3);
    // Skips the six cards of the first tab, which come first in the search, and leaves the four
    // bucket cards.
    const QList<Card> found = cards(dialog).mid(6);
    QCOMPARE(found.size(), 4);
    const QStringList titles = {u"0-30 Gün"_s, u"31-60 Gün"_s, u"61-90 Gün"_s, u"90+ Gün"_s};
    const QStringList values = {u"₺50.00"_s, u"₺20.00"_s, u"₺10.00"_s, u"₺1,070.00"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(found.at(i).title, titles.at(i));
        QCOMPARE(found.at(i).value, values.at(i));
    }

    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("aging_table"));
    QVERIFY(table);
    QStringList headers;
    for (int col = 0; col < table->columnCount(); ++col) {
        headers << table->horizontalHeaderItem(col)->text();
    }
    QCOMPARE(headers, (QStringList{u"Cari Kodu"_s, u"Ünvan"_s} + titles + QStringList{u"Toplam"_s, u"Son Tahsilat"_s}));
    // Sorted by the age of the oldest unpaid part, 100, 75 and 0 days, and not by total: C1 with
    // 30 comes before B1 with 50.
    QCOMPARE(table_column(table, 0), (QStringList{u"A1"_s, u"C1"_s, u"B1"_s}));
    QCOMPARE(table_column(table, 1), (QStringList{u"Eski Borçlu"_s, u"Orta Borçlu"_s, u"Yeni Borçlu"_s}));
    QCOMPARE(table_column(table, 3), (QStringList{u"₺0.00"_s, u"₺20.00"_s, u"₺0.00"_s}));
    QCOMPARE(table_column(table, 5), (QStringList{u"₺1,070.00"_s, u"₺0.00"_s, u"₺0.00"_s}));
    QCOMPARE(table_column(table, 6), (QStringList{u"₺1,070.00"_s, u"₺30.00"_s, u"₺50.00"_s}));
    // The date of the latest payment, or a dash for a customer who has never paid.
    QCOMPARE(table_column(table, 7),
             (QStringList{today.addDays(-10).toString(QStringLiteral("dd.MM.yyyy")), u"-"_s, u"-"_s}));
    // The first cell of a row carries the customer's database id, so a row can be traced back to
    // its record without reading the code text.
    QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toLongLong(), a);
    QCOMPARE(table->item(0, 6)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    // Coming back to the tab reads nothing again and adds nothing.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(3);
    QCOMPARE(dialog.findChildren<QTableWidget*>(QStringLiteral("aging_table")).size(), 1);
    // Six cards on the first tab and four on this one; a tab filled a second time would give 14.
    QCOMPARE(cards(dialog).size(), 10);
}
