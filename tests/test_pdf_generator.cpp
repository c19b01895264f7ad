/*
 * Checks PDFGenerator::cari_ekstre_olustur from the outside: a test passes hand-made maps and
 * rows, lets the generator write a PDF into a temporary folder, and reads the result back with the
 * poppler command-line tools, which have to be installed and on the search path. Wording is tested
 * on the text pdftotext extracts in layout mode. Positions are tested on word boxes in points,
 * compared with column edges that are repeated here as constants, so a change to the table's
 * widths or padding in the generator has to be made here too. Fonts, page counts and images come
 * from pdffonts, pdfinfo and pdfimages. Tests share nothing but the fixture maps and a folder that
 * is new for each run.
 */
#include "utils/format.h"
#include "utils/pdf_generator.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A poppler tool's standard output; fails the test when it does not run.
QString poppler(const QString& tool, const QStringList& arguments) {
    // The arguments go to the tool as a list and no shell is involved, so blanks in a temporary
    // path need no quoting.
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished also returns false when the program could not be started, so a missing tool,
    // a run of more than 30 seconds and a nonzero exit code all end here, with the reason in the
    // log and a null string for the caller.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// In layout mode, which keeps a line's words together and a lone "-" where it stands.
QString pdf_text(const QString& path) {
    // The closing "-" names standard output as the target. Without it pdftotext would write a .txt
    // file beside the PDF and poppler() would have nothing to return.
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// A word as pdftotext -bbox places it: points from the page's top left corner.
struct Word {
    // The text with its HTML entities already turned back into characters, so it can be compared
    // with plain strings.
    QString text;
    QRectF box;
    // Counted from 0 in document order. The box starts again at the top of each page, so positions
    // on different pages say nothing about each other.
    int page = 0;
};

// Walks the -bbox output once, with a pattern that matches either the start of a page or a whole
// word. The words keep the order in which pdftotext lists them, which lets callers join the pieces
// of a wrapped text again.
QList<Word> words(const QString& path) {
    const QString html = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                       "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    // Starts before the first page, so that the first page tag raises it to 0.
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The page branch of the pattern has no groups of its own. It has to be handled before the
        // captures are read, as they are empty here.
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // The ampersand is decoded last. A literal "&lt;" in the PDF arrives as "&amp;lt;";
        // decoding "&amp;" first would make it "&lt;" and the next step would wrongly turn that
        // into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const double x0 = m.captured(1).toDouble();
        const double y0 = m.captured(2).toDouble();
        // QRectF takes a width and a height, while pdftotext gives the right and bottom edges,
        // hence the differences.
        out.append({text, QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0), page});
    }
    return out;
}

// The statement table's column edges in points: 3, 4, 3.5 and 7 cm centred on the A4 page; each cell's
// text keeps 6 pt from its edges.
constexpr double kPoint = 72.0 / 2.54;
// Five edges bound four columns: column c runs from kEdges[c] to kEdges[c + 1]. The 17.5 cm are
// 496.06 pt, which leaves 49.61 pt on either side of the 595.276 pt page, so the edges lie at
// about 49.6, 134.6, 248.0, 347.2 and 545.7.
constexpr double kEdges[] = {(595.276 - 17.5 * kPoint) / 2, (595.276 - 17.5 * kPoint) / 2 + 3 * kPoint,
                             (595.276 - 17.5 * kPoint) / 2 + 7 * kPoint, (595.276 - 17.5 * kPoint) / 2 + 10.5 * kPoint,
                             (595.276 + 17.5 * kPoint) / 2};
constexpr double kSide = 6;
constexpr double kSlack = 0.6; // pdftotext rounds a box to the glyphs' advances

// Tests only the horizontal extent, over the columns first to last inclusive. For columns 0 to 2
// the box has to lie between 49.6 + 6 - 0.6 = 55.0 and 347.2 - 6 + 0.6 = 341.8 pt. last must not
// exceed 3, since last + 1 is used as an index.
bool inside_columns(const QRectF& box, int first, int last) {
    return box.left() >= kEdges[first] + kSide - kSlack && box.right() <= kEdges[last + 1] - kSide + kSlack;
}

// The multiline option lets ^ match at the "Pages:" line, which is not the first one pdfinfo
// prints. If nothing matches, the empty capture converts to 0, which no real document has.
int page_count(const QString& path) {
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(info).captured(1).toInt();
}

const QVariantMap kFirma{{QStringLiteral("firma_adi"), QStringLiteral("Işıklı Gıda Ltd. Şti.")},
                         {QStringLiteral("yetkili"), QStringLiteral("İlkay Ağaoğlu")},
                         {QStringLiteral("telefon"), QStringLiteral("0212 555 00 11")},
                         {QStringLiteral("adres"), QStringLiteral("Çarşı Cd. No 3, Üsküdar")}};
// There is no "adres" key on purpose of use: the Turkish text test expects the account's address
// to be printed as "Adres: -". Tests that need an address add it to a copy.
const QVariantMap kCari{{QStringLiteral("cari_kodu"), QStringLiteral("C-042")},
                        {QStringLiteral("unvan"), QStringLiteral("Şükrü Öğün Şarküteri")},
                        {QStringLiteral("telefon"), QStringLiteral("0532 000 00 00")}};

// Builds one ledger row with the keys the generator is given. When the description is left out,
// the key is still there but holds an invalid QVariant, which covers rows without a description.
QVariantMap hareket(const QString& tarih, const QString& kind, double tutar, const QVariant& aciklama = QVariant()) {
    return {{QStringLiteral("tarih"), tarih},
            {QStringLiteral("islem_turu"), kind},
            {QStringLiteral("tutar"), tutar},
            {QStringLiteral("aciklama"), aciklama}};
}

// Rows run from the newest date to the oldest, alternating debt and payment, with a numbered
// description to search for. many(2) gives 2025-01-03, BORC, 100, "Satır 0" and then 2025-01-02,
// TAHSILAT, 101, "Satır 1".
QList<QVariantMap> many(int count) {
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        rows << hareket(QDate(2025, 1, 1).addDays(count - i).toString(QStringLiteral("yyyy-MM-dd")),
                        i % 2 ? QStringLiteral("TAHSILAT") : QStringLiteral("BORC"), 100 + i,
                        QStringLiteral("Satır %1").arg(i));
    }
    return rows;
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot of the same name, which then runs once for each
// row and reads its values with QFETCH.
class TestPdfGenerator final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row. Assigning the new folder
    // destroys the previous one together with its files, so tests may reuse file names and may
    // compare the complete list of files in the folder.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void turkish_text_in_an_embedded_font();
    void long_statement_runs_over_pages_without_repeating_the_header();
    void cuts_descriptions_at_40_characters();
    void scope_line_only_with_a_scope();
    void empty_list_says_so();
    void balance_keeps_its_sign();
    void logo_data();
    void logo();
    void unwritable_path_fails_and_keeps_what_was_there();
    void keeps_every_line_break();
    void cell_texts_stay_whole_inside_their_cells_data();
    void cell_texts_stay_whole_inside_their_cells();
    void long_title_stays_inside_the_printable_width();
    void labels_never_overlap_amounts_data();
    void labels_never_overlap_amounts();
    void unknown_kind_counts_nowhere();
    void header_and_closing_rows_never_stand_alone_at_a_page_end();
    void scratch_copy_is_the_same_statement();

private:
    // Only puts a name together; nothing is created. Subfolders in the name stay missing, which
    // the unwritable path test relies on.
    QString path(const QString& name) const { return QDir(dir_->path()).filePath(name); }
    // Held by pointer because it is replaced before each run. The last folder goes when the test
    // object is destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Covers the fixed wording, the Turkish letters and the lira sign, then the fonts and the
// document's metadata.
void TestPdfGenerator::turkish_text_in_an_embedded_font() {
    const QString file = path(QStringLiteral("tr.pdf"));
    const QList<QVariantMap> rows{
        hareket(QStringLiteral("2026-01-05"), QStringLiteral("BORC"), 1234567.5, QStringLiteral("ğĞıİşŞçÇöÖüÜ ₺")),
        hareket(QStringLiteral("2026-01-04"), QStringLiteral("ALACAK"), 10),
        hareket(QStringLiteral("2026-01-03"), QStringLiteral("TAHSILAT"), 20)};
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari, rows, QString(), QStringLiteral("Tüm Dönemler")));

    const QString text = pdf_text(file);
    // The list mixes fixture data with text the generator adds: 1234567.5 has to come out as
    // "1,234,567.50", the stored kinds BORC, ALACAK and TAHSILAT as readable words, and the
    // account's absent address as a dash.
    for (const QString& expected :
         {QStringLiteral("Işıklı Gıda Ltd. Şti."), QStringLiteral("Yetkili: İlkay Ağaoğlu | Tel: 0212 555 00 11"),
          QStringLiteral("Adres: Çarşı Cd. No 3, Üsküdar"), QStringLiteral("CARİ HESAP EKSTRESİ"),
          QStringLiteral("Cari Kodu: C-042"), QStringLiteral("Ünvan: Şükrü Öğün Şarküteri"), QStringLiteral("Adres: -"),
          QStringLiteral("İşlem Türü"), QStringLiteral("Tutar (₺)"), QStringLiteral("ğĞıİşŞçÇöÖüÜ ₺"),
          QStringLiteral("1,234,567.50"), QStringLiteral("Borç"), QStringLiteral("Alacak"), QStringLiteral("Tahsilat"),
          QStringLiteral("Toplam Alacak/Tahsilat:"), QStringLiteral("Ücretsiz Açık Kaynak Veresiye Takip Programı"),
          QStringLiteral("Bu program tamamen ücretsizdir.")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    }
    // Only the shape of the date and time is tested, because the value depends on when the test
    // runs.
    QVERIFY(QRegularExpression(QStringLiteral("Tarih: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")).match(text).hasMatch());

    // Every font is embedded and has a Unicode map; the regular and the bold face of one TrueType family.
    const QStringList fonts =
        poppler(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // mid(2) has dropped the two heading lines of pdffonts, so one line is left for each font. The
    // regular and the bold face make at least two, and the check also keeps the loop below from
    // passing on an empty list.
    QVERIFY(fonts.size() >= 2);
    for (const QString& line : fonts) {
        QVERIFY2(line.contains(QStringLiteral("TrueType")), qPrintable(line));
        // The three adjacent flags are embedded, subset and Unicode map. The first and the last
        // have to be yes; whether the font is a subset does not matter.
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))), qPrintable(line));
#ifndef Q_OS_WIN
        // Since the name has to stand at the start of the line, a subset tag such as "ABCDEF+" in
        // front of it would fail here. The family is not tested on Windows.
        QVERIFY2(line.startsWith(QStringLiteral("DejaVuSans")), qPrintable(line));
#endif
    }
    QVERIFY(fonts.join(QLatin1Char('\n')).contains(QStringLiteral("Bold")));

    const QString info = poppler(QStringLiteral("pdfinfo"), {file});
    // The run of blanks is the padding pdfinfo puts between its labels and values, so it has to
    // match exactly.
    QVERIFY(info.contains(QStringLiteral("Title:           CARİ HESAP EKSTRESİ - Şükrü Öğün Şarküteri")));
    QVERIFY(info.contains(QStringLiteral("Creator:         Kuvelta Veresiye 2.0")));
    QVERIFY(info.contains(QStringLiteral("A4")));
}

void TestPdfGenerator::long_statement_runs_over_pages_without_repeating_the_header() {
    const QString file = path(QStringLiteral("long.pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari, many(300)));
    // A lower bound and not an exact count, which leaves room for small changes in row height: 300
    // rows on 8 pages would be 37 or 38 to a page.
    QVERIFY(page_count(file) >= 8);
    const QString text = pdf_text(file);
    // The column title stands for the whole header row: a header repeated on later pages would be
    // counted once for each of them.
    QCOMPARE(text.count(QStringLiteral("İşlem Türü")), 1);
    // The blank belongs to the searched text. Each description "Satır n" holds it once, so 300
    // hits mean that no row was lost or printed twice at a page break.
    QCOMPARE(text.count(QStringLiteral("Satır ")), 300);
    // In the order given, the totals after the last row.
    QVERIFY(text.indexOf(QStringLiteral("Satır 0\n")) < text.indexOf(QStringLiteral("Satır 299")));
    QVERIFY(text.lastIndexOf(QStringLiteral("Satır 299")) < text.indexOf(QStringLiteral("Toplam Borç:")));
    QVERIFY(text.contains(QStringLiteral("Bakiye:")));
}

// Tests both sides of the limit: a description of 47 characters loses its last 7, and one of
// exactly 40 is kept whole.
void TestPdfGenerator::cuts_descriptions_at_40_characters() {
    const QString file = path(QStringLiteral("cut.pdf"));
    // Four groups of ten characters. The Turkish letters take one QChar each but two bytes in
    // UTF-8, so a cut that counted bytes would remove visible text and fail the comparison.
    const QString forty = QStringLiteral("0123456789ğüşıöçİĞÜŞ0123456789abcdefghij");
    QCOMPARE(forty.size(), 40);
    // The second description replaces the first 8 characters of the 40 with "tam kırk", also 8
    // long, so its length stays 40 while its text differs from the first row's.
    QVERIFY(PDFGenerator().cari_ekstre_olustur(
        file, kFirma, kCari,
        {hareket(QStringLiteral("2026-01-02"), QStringLiteral("BORC"), 1, forty + QStringLiteral("KESİLEN")),
         hareket(QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 1, QStringLiteral("tam kırk") + forty.mid(8))}));
    const QString text = pdf_text(file);
    QVERIFY2(text.contains(forty), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("KESİLEN")));
    QVERIFY(text.contains(QStringLiteral("tam kırk") + forty.mid(8)));
}

// The same call with and without the last argument, so the "Kapsam" line can only come from the
// scope.
void TestPdfGenerator::scope_line_only_with_a_scope() {
    const QString with = path(QStringLiteral("with.pdf"));
    const QString without = path(QStringLiteral("without.pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(with, kFirma, kCari, many(2), QString(),
                                               QStringLiteral("01.03.2026 - 31.03.2026")));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(without, kFirma, kCari, many(2)));
    QVERIFY(pdf_text(with).contains(QStringLiteral("Kapsam: 01.03.2026 - 31.03.2026")));
    QVERIFY(!pdf_text(without).contains(QStringLiteral("Kapsam")));
}

void TestPdfGenerator::empty_list_says_so() {
    const QString file = path(QStringLiteral("empty.pdf"));
    // The company and account maps are empty too, so this also covers the fallbacks: "Firma" as
    // the title and a dash for the account code.
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, {}, {}, {}));
    const QString text = pdf_text(file);
    QVERIFY(text.contains(QStringLiteral("Henüz hareket bulunmamaktadır.")));
    QVERIFY(!text.contains(QStringLiteral("İşlem Türü")));
    QVERIFY(!text.contains(QStringLiteral("Bakiye:")));
    // The line break after "Firma" makes sure that the title is the bare fallback and not the
    // start of a longer text.
    QVERIFY2(text.trimmed().startsWith(QStringLiteral("Firma\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Cari Kodu: -")));
}

// The balance is debt minus credit: 250.25 - 1500 = -1249.75, printed as "-1,249.75". A negative
// balance has to show its minus sign, while the debt total stays as it is.
void TestPdfGenerator::balance_keeps_its_sign() {
    const QString file = path(QStringLiteral("credit.pdf"));
    QVERIFY(
        PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari,
                                           {hareket(QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), 1500),
                                            hareket(QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 250.25)}));
    const QString text = pdf_text(file);
    QVERIFY2(QRegularExpression(QStringLiteral("Bakiye:\\s+-1,249\\.75")).match(text).hasMatch(), qPrintable(text));
    QVERIFY(QRegularExpression(QStringLiteral("Toplam Borç:\\s+250\\.25")).match(text).hasMatch());
}

// The second column is the number of images expected in the PDF. In all three cases the statement
// itself has to be written.
void TestPdfGenerator::logo_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("images");
    QTest::newRow("readable") << QStringLiteral("png") << 1;
    QTest::newRow("missing file") << QStringLiteral("missing") << 0;
    QTest::newRow("not an image") << QStringLiteral("garbage") << 0;
}

// A logo is drawn when it reads; otherwise the statement starts with the company name all the same.
void TestPdfGenerator::logo() {
    QFETCH(QString, kind);
    QFETCH(int, images);
    // For the kind "missing" neither branch below writes anything, so the generator gets a path to
    // a file that does not exist.
    const QString logo = path(QStringLiteral("logo_") + kind + QStringLiteral(".png"));
    if (kind == QLatin1String("png")) {
        QImage image(1200, 600, QImage::Format_RGB32);
        image.fill(QColor(0x0d, 0x6e, 0xfd));
        QVERIFY(image.save(logo));
    } else if (kind == QLatin1String("garbage")) {
        // The QFile is local to this block, so it is flushed and closed before the generator opens
        // the logo.
        QFile file(logo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Begins like a PNG signature, so the file fails on its content and not just on its first
        // bytes.
        file.write("\x89PNG not really");
    }
    const QString file = path(kind + QStringLiteral(".pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari, many(1), logo));
    const QStringList list = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdfimages prints two heading lines even when there are no images, so they are taken off the
    // count.
    QCOMPARE(list.size() - 2, images);
    // list[2] exists only when an image was found. Field 3 of its line is the width in pixels,
    // after page, number and type. 3 cm are about 1.18 inches, so 400 pixels allow roughly 339 per
    // inch.
    if (images > 0) {
        // Scaled down to what 3 cm needs, not the original 1200 pixels.
        QVERIFY2(list[2].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(3).toInt() <= 400, qPrintable(list[2]));
    }
    // A logo is no text, so the company name comes first in the extracted text in all three cases.
    QVERIFY(pdf_text(file).trimmed().startsWith(QStringLiteral("Işıklı Gıda Ltd. Şti.")));
}

// Two ways to fail: a target whose parent folders do not exist, which must not be created on the
// way, and a target name that is taken by a folder.
void TestPdfGenerator::unwritable_path_fails_and_keeps_what_was_there() {
    QVERIFY(!PDFGenerator().cari_ekstre_olustur(path(QStringLiteral("yok/klasor/a.pdf")), kFirma, kCari, many(1)));
    QVERIFY(!QFile::exists(path(QStringLiteral("yok"))));

    // A folder where the file should go: nothing is replaced, nothing left beside it.
    const QString blocked = path(QStringLiteral("engel.pdf"));
    QVERIFY(QDir().mkdir(blocked));
    QVERIFY(!PDFGenerator().cari_ekstre_olustur(blocked, kFirma, kCari, many(1)));
    QVERIFY(QFileInfo(blocked).isDir());
    // Folders are filtered out, so the list is empty unless the failed attempts left a file
    // behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());
}

// Multi-line addresses and descriptions, as the account form and the transaction dialog produce them.
void TestPdfGenerator::keeps_every_line_break() {
    const QString file = path(QStringLiteral("lines.pdf"));
    QVariantMap firma = kFirma;
    // The two addresses cover the three line endings: \n and \r\n here, a lone \r in the account's
    // address below. Each has to start a new line.
    firma[QStringLiteral("adres")] = QStringLiteral("Kızılay Mah.\nAtatürk Blv. 5\r\nÇankaya");
    QVariantMap cari = kCari;
    cari[QStringLiteral("adres")] = QStringLiteral("Cad. No:5\rŞişli / İstanbul");
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, firma, cari,
                                               {hareket(QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), 5,
                                                        QStringLiteral("Nakit\nikinci\r\nüçüncü"))}));
    QStringList lines;
    for (const QString& line : pdf_text(file).split(QLatin1Char('\n'))) {
        // Layout mode pads with blanks to imitate positions. Collapsing them lets a whole line be
        // compared with the expected text.
        lines << line.simplified();
    }
    for (const QString& expected :
         {QStringLiteral("Adres: Kızılay Mah."), QStringLiteral("Atatürk Blv. 5"), QStringLiteral("Çankaya"),
          QStringLiteral("Adres: Cad. No:5"), QStringLiteral("Şişli / İstanbul")}) {
        QVERIFY2(lines.contains(expected),
                 qPrintable(expected + QStringLiteral(" not a line of:\n") + lines.join(QLatin1Char('\n'))));
    }
    // In a description the breaks do not split the row: its three parts have to be read on one
    // line. filter looks for a substring because that line also holds the date, the kind and the
    // amount.
    QVERIFY2(lines.filter(QStringLiteral("Nakit ikinci üçüncü")).size() == 1,
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// Cases chosen to be too wide for their cell. The descriptions have at most 40 characters, so the
// generator's cut does not shorten them and each letter can be demanded back.
void TestPdfGenerator::cell_texts_stay_whole_inside_their_cells_data() {
    QTest::addColumn<QString>("aciklama");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("tutar");
    QTest::newRow("40 Turkish capitals in words")
        << QStringLiteral("ŞİŞLİ ÇAĞLAYAN ÖĞÜTÜCÜ GIDA İÇİ AÇIKLAMA") << QStringLiteral("BORC") << 12.5;
    // Six times 6 letters and 4 more make 40. With no blank in it, the text offers no natural
    // place to wrap.
    QTest::newRow("40 Turkish capitals, no blank")
        << QStringLiteral("ĞÜŞİÖÇ").repeated(6) + QStringLiteral("ĞÜŞİ") << QStringLiteral("BORC") << 12.5;
    QTest::newRow("40 of the widest letter") << QString(40, QLatin1Char('W')) << QStringLiteral("BORC") << 12.5;
    // A kind the ledger does not know is printed as stored, however long.
    QTest::newRow("long unknown kind") << QStringLiteral("x") << QStringLiteral("BILINMEYEN_ISLEM_TURU_KODU") << 12.5;
    // Above what the transaction dialog takes, as an older ledger may hold.
    QTest::newRow("huge amount") << QStringLiteral("x") << QStringLiteral("BORC") << 123456789012345.67;
}

// pdftotext reads clipped glyphs too: every word of a cell must lie inside the cell's padding, and the
// cell's letters must all be there.
void TestPdfGenerator::cell_texts_stay_whole_inside_their_cells() {
    QFETCH(QString, aciklama);
    QFETCH(QString, kind);
    QFETCH(double, tutar);
    // Guards the data table: a longer description would be cut by the generator and the final
    // comparison would fail for the wrong reason.
    QVERIFY(aciklama.size() <= 40);
    const QString file = path(QStringLiteral("cells.pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(
        file, kFirma, kCari,
        {hareket(QStringLiteral("2026-01-03"), kind, tutar, aciklama),
         hareket(QStringLiteral("2026-01-02"), QStringLiteral("BORC"), 1, QStringLiteral("sonraki satır"))}));
    const QList<Word> all = words(file);
    // The row's words: below the header, above the next row's date.
    const auto find = [&all](const QString& text) {
        // Compares whole words and returns the first hit, so the texts searched for have to be
        // single words without blanks.
        return std::find_if(all.begin(), all.end(), [&text](const Word& w) { return w.text == text; });
    };
    const auto header = find(QStringLiteral("Açıklama"));
    const auto next = find(QStringLiteral("2026-01-02"));
    QVERIFY(header != all.end() && next != all.end());
    QString date_cell, kind_cell, amount_cell, description_cell;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Decided by the centre of the word, so a cell that wraps onto several lines is taken in
        // full while the header and the next row stay out.
        if (all[i].box.center().y() <= header->box.bottom() || all[i].box.center().y() >= next->box.top()) {
            continue;
        }
        const Word& w = all[i];
        const double middle = w.box.center().x();
        int column = 0;
        // Finds the column by the word's centre: at 300 pt it passes the edges at 134.6 and 248.0,
        // stops before 347.2 and gives column 2. The limit of 3 keeps a word beyond the right edge
        // in the last column, where the next check rejects it.
        while (column < 3 && middle > kEdges[column + 1]) {
            ++column;
        }
        QVERIFY2(inside_columns(w.box, column, column), qPrintable(QStringLiteral("%1 at %2..%3 leaves column %4")
                                                                       .arg(w.text)
                                                                       .arg(w.box.left())
                                                                       .arg(w.box.right())
                                                                       .arg(column)));
        // Joins the pieces of each cell in reading order. A wrapped text becomes whole again, only
        // without its blanks.
        QString* cell[] = {&date_cell, &kind_cell, &amount_cell, &description_cell};
        *cell[column] += w.text;
    }
    QCOMPARE(date_cell, QStringLiteral("2026-01-03"));
    // BORC is the one known kind in the data and is printed as "Borç"; the unknown one has to
    // appear exactly as stored.
    QCOMPARE(kind_cell, kind == QLatin1String("BORC") ? QStringLiteral("Borç") : kind);
    QCOMPARE(amount_cell, format::amount(tutar));
    // The blanks separated the words and were lost when the pieces were joined, so they are
    // removed from the expected text as well.
    QCOMPARE(description_cell, QString(aciklama).remove(QLatin1Char(' ')));
}

// Names without any blank have to be broken inside the word. The pieces are collected from the
// page and joined, which shows that no letter was lost at a break.
void TestPdfGenerator::long_title_stays_inside_the_printable_width() {
    const QString file = path(QStringLiteral("title.pdf"));
    QVariantMap firma = kFirma;
    firma[QStringLiteral("firma_adi")] =
        QStringLiteral("ŞÜKRÜÖĞÜNGIDAİTHALATİHRACAT").repeated(3) + QStringLiteral("ŞİRKETİ");
    QVariantMap cari = kCari;
    cari[QStringLiteral("unvan")] = QString(90, QChar(0x015e));
    // 3 times 27 letters and 7 more.
    QCOMPARE(firma[QStringLiteral("firma_adi")].toString().size(), 88);
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, firma, cari, many(1)));
    QString title;
    QString unvan;
    for (const Word& w : words(file)) {
        // The text area: one inch from either edge of the A4 page.
        QVERIFY2((w.box.left() >= 72 - kSlack && w.box.right() <= 595.276 - 72 + kSlack) || inside_columns(w.box, 0, 3),
                 qPrintable(QStringLiteral("%1 at %2..%3").arg(w.text).arg(w.box.left()).arg(w.box.right())));
        // The title's 18 pt stand taller than the heading's 14 pt and the account's 10 pt.
        if (w.box.height() > 18) {
            title += w.text;
        } else if (w.text.count(QChar(0x015e)) == w.text.size()) {
            unvan += w.text;
        }
    }
    QCOMPARE(title, firma[QStringLiteral("firma_adi")].toString());
    QCOMPARE(unvan, cari[QStringLiteral("unvan")].toString());
}

// Amounts that grow towards the labels on their left. Where the credit is larger, the balance also
// carries a minus sign; with equal amounts it is zero.
void TestPdfGenerator::labels_never_overlap_amounts_data() {
    QTest::addColumn<double>("credit");
    QTest::addColumn<double>("debt");
    QTest::newRow("a billion of credit") << 1000000000.0 << 250.0;
    QTest::newRow("a billion of debt") << 10.0 << 1000000000.0;
    QTest::newRow("a trillion each") << 999999999999.99 << 999999999999.99;
    QTest::newRow("ten trillion of credit") << 9999999999999.99 << 0.01;
    // Near 1e17 neighbouring doubles are 16 apart, so cents can no longer be held. Only the
    // printed form of the value is compared.
    QTest::newRow("past exact cents") << 1.0e17 << 3.0e16;
}

void TestPdfGenerator::labels_never_overlap_amounts() {
    QFETCH(double, credit);
    QFETCH(double, debt);
    const QString file = path(QStringLiteral("totals.pdf"));
    QVERIFY(
        PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari,
                                           {hareket(QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), credit),
                                            hareket(QStringLiteral("2026-01-01"), QStringLiteral("BORC"), debt)}));
    const QList<Word> all = words(file);
    // pdftotext splits at blanks, so a label is found by its last word: "Borç:" stands for "Toplam
    // Borç:". The colon tells it from the kind "Borç" in the rows above.
    const std::pair<QString, QString> rows[] = {{QStringLiteral("Borç:"), format::amount(debt)},
                                                {QStringLiteral("Alacak/Tahsilat:"), format::amount(credit)},
                                                {QStringLiteral("Bakiye:"), format::amount(debt - credit)}};
    for (const auto& [label, amount] : rows) {
        const auto label_word = std::find_if(all.begin(), all.end(), [&](const Word& w) { return w.text == label; });
        QVERIFY2(label_word != all.end(), qPrintable(label));
        // The same amount may also stand in a row of the table, as 250.00 does in the first case.
        // Requiring the bottom edges to lie within 1 pt of each other picks the one beside the
        // label.
        const auto amount_word = std::find_if(all.begin(), all.end(), [&](const Word& w) {
            return w.text == amount && std::abs(w.box.bottom() - label_word->box.bottom()) < 1;
        });
        QVERIFY2(amount_word != all.end(), qPrintable(label + QLatin1Char(' ') + amount));
        QVERIFY2(label_word->box.right() < amount_word->box.left(),
                 qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                                .arg(label)
                                .arg(label_word->box.right())
                                .arg(amount)
                                .arg(amount_word->box.left())));
        // Under the amounts of the rows, inside the table.
        QVERIFY2(amount_word->box.right() <= kEdges[3] - kSide + kSlack, qPrintable(amount));
        // Checks the rest of the line too, such as the word "Toplam": it all has to fit into the
        // first three columns, leaving the description column free.
        for (const Word& w : all) {
            if (std::abs(w.box.bottom() - label_word->box.bottom()) < 1) {
                QVERIFY2(inside_columns(w.box, 0, 2), qPrintable(w.text));
            }
        }
    }
}

// The 50 of the unknown kind is printed but enters neither sum: 100 - 30 = 70. Counted as credit
// it would give 80 and a balance of 20, counted as debt 150 and 120.
void TestPdfGenerator::unknown_kind_counts_nowhere() {
    const QString file = path(QStringLiteral("kinds.pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari,
                                               {hareket(QStringLiteral("2026-01-03"), QStringLiteral("IADE"), 50),
                                                hareket(QStringLiteral("2026-01-02"), QStringLiteral("TAHSILAT"), 30),
                                                hareket(QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 100)}));
    const QString text = pdf_text(file);
    QVERIFY(text.contains(QStringLiteral("IADE")));
    QVERIFY2(QRegularExpression(QStringLiteral("Toplam Alacak/Tahsilat:\\s+30\\.00")).match(text).hasMatch(),
             qPrintable(text));
    QVERIFY(QRegularExpression(QStringLiteral("Toplam Borç:\\s+100\\.00")).match(text).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("Bakiye:\\s+70\\.00")).match(text).hasMatch());
}

// The header is not repeated on later pages, so a header alone at a page end leaves every row without one;
// totals split over two pages read as a statement without its balance.
void TestPdfGenerator::header_and_closing_rows_never_stand_alone_at_a_page_end() {
    const QString file = path(QStringLiteral("page_end.pdf"));
    const QList<QVariantMap> rows{hareket(QStringLiteral("2026-01-03"), QStringLiteral("BORC"), 3),
                                  hareket(QStringLiteral("2026-01-02"), QStringLiteral("BORC"), 2),
                                  hareket(QStringLiteral("2026-01-01"), QStringLiteral("TAHSILAT"), 1)};
    // An address of more and more lines moves the table, line by line, over the first page's end.
    QStringList address;
    // Each round writes over the file of the one before, which the default mode allows. Growing by
    // one line at a time makes the page end fall at different places in the table, without this
    // test knowing any row height.
    for (int lines = 1; lines <= 50; ++lines) {
        address << QStringLiteral("Satır %1").arg(lines);
        QVariantMap cari = kCari;
        cari[QStringLiteral("adres")] = address.join(QLatin1Char('\n'));
        QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, cari, rows));
        QHash<QString, int> page_of;
        for (const Word& w : words(file)) {
            // insert replaces an earlier entry, so a word that occurs more than once keeps its
            // last page. The words looked up below occur once in these statements.
            page_of.insert(w.text, w.page);
        }
        const QString where = QStringLiteral(" with %1 address lines").arg(lines);
        // The defaults differ on purpose: if both words were missing, -1 and -2 would still be
        // unequal and the check would fail instead of passing on nothing.
        QVERIFY2(page_of.value(QStringLiteral("Açıklama"), -1) == page_of.value(QStringLiteral("2026-01-03"), -2),
                 qPrintable(QStringLiteral("header apart from the first row") + where));
        // The last lookup needs no default of its own, because the first comparison has already
        // failed if "Bakiye:" is missing.
        QVERIFY2(page_of.value(QStringLiteral("Borç:"), -1) == page_of.value(QStringLiteral("Bakiye:"), -2) &&
                     page_of.value(QStringLiteral("Alacak/Tahsilat:"), -1) == page_of.value(QStringLiteral("Bakiye:")),
                 qPrintable(QStringLiteral("closing rows split") + where));
    }
}

// A mail's attachment is written without syncs: the same document, and never over a file already there.
void TestPdfGenerator::scratch_copy_is_the_same_statement() {
    const QString saved = path(QStringLiteral("saved.pdf"));
    const QString scratch = path(QStringLiteral("scratch.pdf"));
    // Sixty rows, so that the comparison covers a table of some length and not just a single line.
    const QList<QVariantMap> rows = many(60);
    QVERIFY(PDFGenerator().cari_ekstre_olustur(saved, kFirma, kCari, rows, QString(), QStringLiteral("Tüm Dönemler")));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(scratch, kFirma, kCari, rows, QString(), QStringLiteral("Tüm Dönemler"),
                                               PDFGenerator::Keep::Scratch));
    // The two may be a minute apart.
    static const QRegularExpression now(QStringLiteral("Tarih: [\\d.: ]+"));
    const QString text = pdf_text(saved).replace(now, QString());
    // Keeps the next comparison from succeeding on two empty texts.
    QVERIFY(text.contains(QStringLiteral("Satır 59")));
    QCOMPARE(pdf_text(scratch).replace(now, QString()), text);
    QCOMPARE(page_count(scratch), page_count(saved));
    // Takes the first column, the font name, from each line. The names are sorted because the
    // order of fonts in the file is of no interest here.
    const auto faces = [](const QString& file) {
        QStringList names;
        for (const QString& line :
             poppler(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
            names << line.section(QLatin1Char(' '), 0, 0);
        }
        names.sort();
        return names;
    };
    QCOMPARE(faces(scratch), faces(saved));

    const QString earlier = path(QStringLiteral("earlier.pdf"));
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("önceki") > 0);
    // Closing flushes the text to disk before the generator meets the file, and lets the same
    // object be opened again for reading.
    file.close();
    // Scratch mode has to refuse an existing target: the call returns false and the earlier bytes
    // stay untouched.
    QVERIFY(!PDFGenerator().cari_ekstre_olustur(earlier, kFirma, kCari, rows, QString(), QString(),
                                                PDFGenerator::Keep::Scratch));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("önceki"));
    // entryList sorts by name, so the expected list is alphabetical. A further entry would be a
    // leftover of one of the three calls.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files),
             QStringList({QStringLiteral("earlier.pdf"), QStringLiteral("saved.pdf"), QStringLiteral("scratch.pdf")}));
}

// Supplies main(). The include that follows brings in the code moc generates for Q_OBJECT; as the
// class is declared in a .cpp file, it has to come after the class definition.
QTEST_MAIN(TestPdfGenerator)
#include "test_pdf_generator.moc"
