/*
 * Checks the account statement from row selection to printed page: which ledger rows a scope
 * keeps, the net line and the typed text in the HTML, the PDF's file name, and where pages break.
 * HTML tests call statement::generate_report_html and compare the plain text that visible_text
 * makes of it. Print tests hand the same HTML to statement::print_html on a QPdfWriter, then run
 * the external pdftotext program on the finished file, so it must be on the search path. The rows
 * are QVariantMaps built by hareket, and the test class holds no state, so each test stands alone.
 */
#include "utils/files.h"
#include "utils/statement.h"
#include "utils/statement_pages.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// Without a description the map still has the "aciklama" key, holding an invalid QVariant; the
// HTML test relies on this to see an empty description shown as "-".
QVariantMap hareket(qint64 id, const QString& tarih, const QString& kind, double tutar,
                    const QVariant& aciklama = QVariant()) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("tarih"), tarih},
            {QStringLiteral("islem_turu"), kind},
            {QStringLiteral("tutar"), tutar},
            {QStringLiteral("aciklama"), aciklama}};
}

// Newest first, as the data layer lists them: two payments on 2026-03-03, the later one (id 6) first.
QList<QVariantMap> ledger() {
    return {hareket(8, QStringLiteral("2026-03-05"), QStringLiteral("BORC"), 100),
            hareket(7, QStringLiteral("2026-03-04"), QStringLiteral("ALACAK"), 20),
            hareket(6, QStringLiteral("2026-03-03"), QStringLiteral("TAHSILAT"), 50),
            hareket(5, QStringLiteral("2026-03-03"), QStringLiteral("TAHSILAT"), 30),
            hareket(4, QStringLiteral("2026-03-02"), QStringLiteral("BORC"), 80),
            hareket(3, QStringLiteral("2026-03-01"), QStringLiteral("BORC"), 70)};
}

// Keeps the order of the rows, so comparing the result with a list of ids checks the sequence as
// well as the selection.
QList<qint64> ids(const QList<QVariantMap>& rows) {
    QList<qint64> out;
    for (const QVariantMap& row : rows) {
        out << row.value(QStringLiteral("id")).toLongLong();
    }
    return out;
}

// Parses the HTML as rich text, so tags vanish and entities turn back into characters: "&lt;5&gt;"
// reads "<5>", while an unescaped tag would be missing from the result. Each table cell comes out
// on a line of its own, which net_line depends on.
QString visible_text(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The statement printed on an A4 PDF writer, read back as the text of each page.
QStringList printed_page_texts(const QString& html, int& pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sayfalar.pdf"));
    {
        // The inner block destroys the writer before pdftotext starts, so the PDF is complete on
        // disk when it is read.
        QPdfWriter writer(path);
        // Page size and resolution are set before print_html starts painting, since a page already
        // begun would not take them.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        pages = statement::print_html(html, writer);
    }
    QProcess process;
    // The final "-" sends the text to standard output. With -layout, words side by side on the
    // page stay on one text line, so a description and its amount share a line.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    // pdftotext ends each page with a form feed, so three pages split into four pieces, the last
    // one empty.
    QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Only one empty piece is dropped: a blank page printed at the end would still be counted and
    // show up in the comparison with pages.
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty()) {
        texts.removeLast();
    }
    return texts;
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order declared. A
// table slot is tied to its test by name alone, the test's name plus "_data"; if the two drift
// apart, QFETCH finds no data and the test fails.
class TestStatement final : public QObject {
    Q_OBJECT

private slots:
    void scope_rules_data();
    void scope_rules();
    void net_line_data();
    void net_line();
    void file_names_data();
    void file_names();
    void html_shows_operator_text_as_typed();
    void html_fills_missing_fields();
    void printed_pages_cut_between_rows_data();
    void printed_pages_cut_between_rows();
    void printed_row_longer_than_a_page_runs_on();
    void printed_columns_line_up_on_every_page();
};

void TestStatement::printed_pages_cut_between_rows_data() {
    QTest::addColumn<int>("count");
    // 0 means no long descriptions at all.
    QTest::addColumn<int>("long_every"); // every n-th description runs over several lines
    QTest::newRow("80 rows") << 80 << 0;
    // The long rows are 0, 7, 14 and so on up to 294, so row heights vary and page ends fall at
    // uneven places.
    QTest::newRow("300 rows, some of several lines") << 300 << 7;
}

// Printed on a PDF writer as on the preview's printer, read back page by page: every row exactly once
// (a row cut by a page would be drawn on both), the header row atop every page, the closing rows and the
// footer on the last, the page number on each.
void TestStatement::printed_pages_cut_between_rows() {
    // The names given to QFETCH must match the column names in the table slot exactly, and so must
    // the types.
    QFETCH(int, count);
    QFETCH(int, long_every);
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        // long_every is tested first, so a 0 never reaches the modulo. Each description starts
        // with its own "Satır n", the mark by which the row is found again in the PDF text.
        const QString text = long_every && i % long_every == 0
                                 ? QStringLiteral("Satır %1 ").arg(i) + QStringLiteral("uzun açıklama ").repeated(12)
                                 : QStringLiteral("Satır %1").arg(i);
        rows << hareket(i, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 1, text);
    }
    const QString html = statement::generate_report_html({}, {}, rows, QStringLiteral("Tüm Dönemler"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("onizleme.pdf"));
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        pages = statement::print_html(html, writer);
    }
    // With a single page there would be no cut to check.
    QVERIFY(pages >= 2);
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Also fails when pdftotext could not be started, which keeps a missing program from looking
    // like an empty PDF.
    QVERIFY(process.waitForFinished(30000));
    QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (texts.last().trimmed().isEmpty()) {
        texts.removeLast();
    }
    // The count print_html returns must agree with the pages really in the file; the loop over
    // texts[p] below also depends on it.
    QCOMPARE(texts.size(), pages);
    const QString all = texts.join(QLatin1Char('\n'));
    for (int i = 0; i < count; ++i) {
        // The space or line break after the number keeps "Satır 1" from matching inside "Satır
        // 10". The two counts are added because the description may be followed by more text on
        // its line or end it; the sum must be 1, so a lost row gives 0 and a row drawn twice gives
        // 2.
        QCOMPARE(all.count(QStringLiteral("Satır %1 ").arg(i)) + all.count(QStringLiteral("Satır %1\n").arg(i)), 1);
    }
    // The gaps between the header words depend on the column widths, so any run of white space is
    // accepted.
    static const QRegularExpression header(QStringLiteral("Tarih\\s+İşlem\\s+Açıklama\\s+Tutar"));
    for (int p = 0; p < pages; ++p) {
        QVERIFY2(header.match(texts[p]).hasMatch(), qPrintable(QStringLiteral("page %1:\n").arg(p + 1) + texts[p]));
        // The page number has to be the last text on its page; it counts from 1, while p counts
        // from 0.
        QVERIFY2(texts[p].trimmed().endsWith(QString::number(p + 1)), qPrintable(texts[p].right(200)));
    }
    QVERIFY(texts.first().contains(QStringLiteral("CARİ HESAP EKSTRESİ")));
    // Counted over all pages, then looked for on the last one: together these show that the
    // closing row is printed there and nowhere else.
    QCOMPARE(all.count(QStringLiteral("NET BAKİYE")), 1);
    QVERIFY(texts.last().contains(QStringLiteral("NET BAKİYE")));
    QVERIFY(texts.last().contains(QStringLiteral("Oluşturan")));
}

// A description longer than a page runs on over the next pages; the rows after it follow on the page it
// ends on, each row printed once, the closing rows once at the end.
void TestStatement::printed_row_longer_than_a_page_runs_on() {
    QList<QVariantMap> rows;
    for (int i = 0; i < 30; ++i) {
        // The phrase is 18 characters long, so 900 of them give row 20 about 16,200 characters,
        // too many for one A4 page. "Satır 20 " stands only at the start, so the row is still
        // counted once however many pages it covers.
        const QString text = i == 20 ? QStringLiteral("Satır 20 ") + QStringLiteral("çok uzun açıklama ").repeated(900)
                                     : QStringLiteral("Satır %1").arg(i);
        rows << hareket(i, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 1, text);
    }
    int pages = 0;
    const QStringList texts =
        printed_page_texts(statement::generate_report_html({}, {}, rows, QStringLiteral("Tüm Dönemler")), pages);
    // The long row has to spread over several pages for the test to mean anything.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QCOMPARE(texts.size(), pages);
    const QString all = texts.join(QLatin1Char('\n'));
    for (int i = 0; i < 30; ++i) {
        QCOMPARE(all.count(QStringLiteral("Satır %1 ").arg(i)) + all.count(QStringLiteral("Satır %1\n").arg(i)), 1);
    }
    // The row after the long one follows it on the page the long one ends on.
    qsizetype ends_on = -1;
    for (qsizetype p = 0; p < texts.size(); ++p) {
        if (texts[p].contains(QStringLiteral("çok uzun"))) {
            ends_on = p;
        }
    }
    // Above 0 shows that the long description went past the first page, and also rules out -1
    // before it is used as an index.
    QVERIFY(ends_on > 0);
    QVERIFY2(texts[ends_on].contains(QStringLiteral("Satır 21")), qPrintable(texts[ends_on]));
    for (int p = 0; p < pages; ++p) {
        QVERIFY2(texts[p].trimmed().endsWith(QString::number(p + 1)), qPrintable(texts[p].right(200)));
    }
    QCOMPARE(all.count(QStringLiteral("NET BAKİYE")), 1);
    QVERIFY(texts.last().contains(QStringLiteral("NET BAKİYE")));
}

// The columns keep the whole table's widths on every page, as one long table has them: a page without the
// widest amount has its header words and amounts where the other pages have them.
void TestStatement::printed_columns_line_up_on_every_page() {
    QList<QVariantMap> rows;
    for (int i = 0; i < 120; ++i) {
        // Only row 0 has the wide amount, so it lies on the first page alone. Widths worked out
        // page by page would give later pages a narrower amount column and move "Açıklama".
        rows << hareket(i, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), i == 0 ? 1234567890.12 : 5,
                        QStringLiteral("Satır %1").arg(i));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sutunlar.pdf"));
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        pages = statement::print_html(statement::generate_report_html({}, {}, rows, QStringLiteral("Tüm")), writer);
    }
    // At least two pages without the wide amount are wanted to compare with the first.
    QVERIFY(pages >= 3);
    QProcess process;
    // With -bbox pdftotext writes one element per word with its box in points, grouped under page
    // elements, instead of running text.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    const QString xml = QString::fromUtf8(process.readAllStandardOutput());
    // Per page: where the header's "Açıklama" starts and "Tutar" ends, and where the rows' amounts end.
    struct Page {
        QList<double> aciklama, tutar, amounts;
    };
    QList<Page> seen;
    // Matches either the start of a page element or a whole word element. For a word, group 1 is
    // its left edge, group 2 its right edge and group 3 its text; for a page the groups stay
    // empty.
    static const QRegularExpression word(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    for (const auto& match : word.globalMatch(xml)) {
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            // A page element comes before its words, so an entry is there by the time the branches
            // below call seen.last().
            seen.append(Page());
            continue;
        }
        const QString text = match.captured(3);
        if (text == QStringLiteral("Açıklama")) {
            seen.last().aciklama << match.captured(1).toDouble();
        } else if (text == QStringLiteral("Tutar")) {
            seen.last().tutar << match.captured(2).toDouble();
        } else if (text == QStringLiteral("₺")) {
            seen.last().amounts << match.captured(2).toDouble();
        }
    }
    QCOMPARE(seen.size(), pages);
    // The first page sets the reference. If it lacks the word, the value is -1 instead of a read
    // past the end, and the size check in the loop then fails at p = 0.
    const double aciklama = seen.first().aciklama.value(0, -1);
    const double tutar = seen.first().tutar.value(0, -1);
    for (int p = 0; p < pages; ++p) {
        // Exactly one header per page: 0 would mean it was left out, 2 that it was repeated within
        // the page.
        QCOMPARE(seen[p].aciklama.size(), 1);
        QCOMPARE(seen[p].tutar.size(), 1);
        QVERIFY2(qAbs(seen[p].aciklama.first() - aciklama) < 0.5, qPrintable(QString::number(p + 1)));
        QVERIFY2(qAbs(seen[p].tutar.first() - tutar) < 0.5, qPrintable(QString::number(p + 1)));
        // Amounts are right-aligned under "Tutar", so their right edges must meet the header's to
        // within half a point, whatever the number of digits.
        for (const double right : seen[p].amounts) {
            QVERIFY2(qAbs(right - tutar) < 0.5,
                     qPrintable(QStringLiteral("page %1: %2 against %3").arg(p + 1).arg(right).arg(tutar)));
        }
    }
}

void TestStatement::scope_rules_data() {
    QTest::addColumn<QList<QVariantMap>>("rows");
    // The enum travels through the table as an int and is cast back in scope_rules.
    QTest::addColumn<int>("scope");
    // Only the date range cases fill in from and to; the others pass null dates.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<qint64>>("kept");
    QTest::addColumn<QString>("text");

    using S = statement::Scope;
    QTest::newRow("all") << ledger() << int(S::TumHareketler) << QDate() << QDate() << QList<qint64>{8, 7, 6, 5, 4, 3}
                         << QStringLiteral("Tüm Dönemler");
    // The newest payment is the later of the two on one day; an ALACAK after it is not a payment.
    QTest::newRow("after the last payment")
        << ledger() << int(S::SonTahsilattanSonra) << QDate() << QDate() << QList<qint64>{8, 7}
        << QStringLiteral("Son Tahsilat (2026-03-03) Sonrası");
    // mid(2) drops ids 8 and 7, leaving the payment with id 6 on top. The payment itself is not
    // part of what follows it, so nothing is kept, yet the text still names its date.
    QTest::newRow("newest is a payment") << ledger().mid(2) << int(S::SonTahsilattanSonra) << QDate() << QDate()
                                         << QList<qint64>{} << QStringLiteral("Son Tahsilat (2026-03-03) Sonrası");
    // With no TAHSILAT in the list there is nowhere to cut: all rows are kept and the text says
    // that no payment was found.
    QTest::newRow("only ALACAK credits")
        << QList<QVariantMap>{hareket(2, QStringLiteral("2026-02-02"), QStringLiteral("ALACAK"), 5),
                              hareket(1, QStringLiteral("2026-02-01"), QStringLiteral("BORC"), 9)}
        << int(S::SonTahsilattanSonra) << QDate() << QDate() << QList<qint64>{2, 1}
        << QStringLiteral("Tüm Hareketler (Tahsilat Bulunamadı)");
    // Id 8 on 5 March and id 3 on 1 March fall outside; the rows on 2 and 4 March stay. The text
    // writes a range as day.month.year, while the last payment's date appears as it stands in the
    // row.
    QTest::newRow("range, both ends kept") << ledger() << int(S::TarihAraligi) << QDate(2026, 3, 2) << QDate(2026, 3, 4)
                                           << QList<qint64>{7, 6, 5, 4} << QStringLiteral("02.03.2026 - 04.03.2026");
    QTest::newRow("single day") << ledger() << int(S::TarihAraligi) << QDate(2026, 3, 3) << QDate(2026, 3, 3)
                                << QList<qint64>{6, 5} << QStringLiteral("03.03.2026 - 03.03.2026");
    // Ends given the wrong way round are not swapped: no row matches, and the text repeats them in
    // the order given.
    QTest::newRow("reversed range") << ledger() << int(S::TarihAraligi) << QDate(2026, 3, 5) << QDate(2026, 3, 1)
                                    << QList<qint64>{} << QStringLiteral("05.03.2026 - 01.03.2026");
}

void TestStatement::scope_rules() {
    QFETCH(QList<QVariantMap>, rows);
    QFETCH(int, scope);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<qint64>, kept);
    QFETCH(QString, text);
    const statement::Selection selection = statement::select(rows, statement::Scope(scope), from, to);
    QCOMPARE(ids(selection.hareketler), kept);
    QCOMPARE(selection.tarih_aciklama, text);
}

// The net is the BORC total less the TAHSILAT and ALACAK totals. The label tells the direction, so
// the amount is printed without a minus sign; an even account takes the Borçlu label.
void TestStatement::net_line_data() {
    QTest::addColumn<QList<QVariantMap>>("rows");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("amount");
    // 0.1 + 0.2 against 0.3 differs in the last bit: still an even account.
    QTest::newRow("even, with floating-point dust")
        << QList<QVariantMap>{hareket(1, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 0.1),
                              hareket(2, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 0.2),
                              hareket(3, QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), 0.3)}
        << QStringLiteral("NET BAKİYE (Borçlu):") << QStringLiteral("0.00 ₺");
    // 1000 - (800 + 1450.5) = -1250.5, shown as 1,250.50 under the Alacaklı label.
    QTest::newRow("credits above debts")
        << QList<QVariantMap>{hareket(1, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 1000),
                              hareket(2, QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), 800),
                              hareket(3, QStringLiteral("2026-01-03"), QStringLiteral("ALACAK"), 1450.5)}
        << QStringLiteral("NET BAKİYE (Alacaklı):") << QStringLiteral("1,250.50 ₺");
    QTest::newRow("debts above credits")
        << QList<QVariantMap>{hareket(1, QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 2500),
                              hareket(2, QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), 500)}
        << QStringLiteral("NET BAKİYE (Borçlu):") << QStringLiteral("2,000.00 ₺");
}

void TestStatement::net_line() {
    QFETCH(QList<QVariantMap>, rows);
    QFETCH(QString, line);
    QFETCH(QString, amount);
    const QString text = visible_text(statement::generate_report_html({}, {}, rows, QStringLiteral("Tüm Dönemler")));
    const qsizetype at = text.indexOf(line);
    QVERIFY2(at >= 0, qPrintable(text));
    // The amount sits in the cell after the label, hence on a later line of the plain text. The
    // first trim removes the line breaks between them, section takes that one line, and the last
    // trim removes spaces left around it.
    QCOMPARE(text.mid(at + line.size()).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed(), amount);
}

void TestStatement::file_names_data() {
    QTest::addColumn<QString>("cari_kodu");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("C-001") << QStringLiteral("ekstre_C-001_20261221.pdf");
    QTest::newRow("Turkish kept") << QStringLiteral("ŞİRKET 1") << QStringLiteral("ekstre_ŞİRKET 1_20261221.pdf");
    QTest::newRow("slash") << QStringLiteral("A/B") << QStringLiteral("ekstre_A_B_20261221.pdf");
    // Only the separators are replaced. The dots stay, since without a separator they are just
    // part of one file name.
    QTest::newRow("climbing out") << QStringLiteral("..\\..\\x") << QStringLiteral("ekstre_.._.._x_20261221.pdf");
    // The five characters after "c" become five underscores, and the one before the date makes
    // six.
    QTest::newRow("refused by Windows") << QStringLiteral("a:b*c?\"<>|")
                                        << QStringLiteral("ekstre_a_b_c______20261221.pdf");
    QTest::newRow("control character") << QStringLiteral("a\nb\tc") << QStringLiteral("ekstre_a_b_c_20261221.pdf");
    // A 301-character code would make a name no file system takes: the code is shortened, the date stays.
    QTest::newRow("long code") << QString(301, QChar(0x00c7))
                               << QStringLiteral("ekstre_") + QString(60, QChar(0x00c7)) +
                                      QStringLiteral("_20261221.pdf");
}

void TestStatement::file_names() {
    QFETCH(QString, cari_kodu);
    QFETCH(QString, name);
    // The date is passed in, so the expected names do not depend on the day the test runs.
    QCOMPARE(statement::file_name(cari_kodu, QDate(2026, 12, 21)), name);
}

void TestStatement::html_shows_operator_text_as_typed() {
    // The values hold characters that mean something in HTML. Put in unescaped, "<i>" or "<Ltd>"
    // would be taken as a tag and be missing from the visible text.
    const QVariantMap firma{{QStringLiteral("firma_adi"), QStringLiteral("Ak & Kara <Ltd>")},
                            {QStringLiteral("yetkili"), QStringLiteral("<i>Ayşe</i>")},
                            {QStringLiteral("telefon"), QStringLiteral("0212")},
                            {QStringLiteral("adres"), QStringLiteral("Çarşı Sk. <No 5>")}};
    const QVariantMap cari{{QStringLiteral("unvan"), QStringLiteral("Öz & Oğul <script>x</script>")},
                           {QStringLiteral("cari_kodu"), QStringLiteral("K<1>")},
                           {QStringLiteral("telefon"), QStringLiteral("0532")}};
    const QList<QVariantMap> rows{
        hareket(1, QStringLiteral("2026-01-02"), QStringLiteral("BORC"), 1234.5, QStringLiteral("Un <50 kg> & şeker")),
        hareket(2, QStringLiteral("2026-01-01"), QStringLiteral("TAHSILAT"), 34.5)};
    // A fixed time of creation makes the printed "21.12.2026 09:05" predictable, including the
    // leading zero of the hour.
    const QString html = statement::generate_report_html(firma, cari, rows, QStringLiteral("Son Tahsilat <x>"),
                                                         QDateTime(QDate(2026, 12, 21), QTime(9, 5)));
    // Looks at the raw HTML, while the list below expects the same words in the visible text: the
    // tag has to be there as text and not as markup.
    QVERIFY(!html.contains(QStringLiteral("<script>")));
    const QString text = visible_text(html);
    for (const QString& expected :
         {QStringLiteral("Ak & Kara <Ltd>"), QStringLiteral("Yetkili: <i>Ayşe</i> | Tel: 0212"),
          QStringLiteral("Çarşı Sk. <No 5>"), QStringLiteral("Kapsam: Son Tahsilat <x>"),
          QStringLiteral("Cari: Öz & Oğul <script>x</script>"), QStringLiteral("Kodu: K<1>"),
          QStringLiteral("Tarih: 21.12.2026 09:05"), QStringLiteral("Un <50 kg> & şeker"), QStringLiteral("1,234.50 ₺"),
          QStringLiteral("Toplam Borç:"), QStringLiteral("Toplam Alacak/Tahsilat:"),
          QStringLiteral("Kuvelta Veresiye v2.0")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    }
    // The kinds in their colours, the payment's empty description as "-".
    QVERIFY(html.contains(QStringLiteral("color: #dc3545;\">Borç<")));
    QVERIFY(html.contains(QStringLiteral("color: #198754;\">Tahsilat<")));
    QVERIFY(html.contains(QStringLiteral("Tahsilat</td><td>-</td>")));
}

void TestStatement::html_fills_missing_fields() {
    // The firm map is empty, the customer has only a name and there are no rows, so each field
    // checked below comes from a fallback.
    const QString text = visible_text(statement::generate_report_html(
        {}, {{QStringLiteral("unvan"), QStringLiteral("Ali")}}, {}, QStringLiteral("Tüm Dönemler")));
    // The line break after the word makes sure that the fallback name is the whole first line.
    QVERIFY2(text.startsWith(QStringLiteral("Firma\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Yetkili: - | Tel: -")));
    QVERIFY(text.contains(QStringLiteral("Kodu: -")));
    QVERIFY(text.contains(QStringLiteral("Tel: -")));
}

// QTEST_MAIN sets up a GUI application when Qt's GUI module is in use, which laying out text with
// fonts needs. The .moc include below it brings in the meta-object code, needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestStatement)
#include "test_statement.moc"
