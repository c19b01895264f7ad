#include "utils/pdf_generator.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A poppler tool's standard output; fails the test when it does not run.
QString poppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// In layout mode, which keeps a line's words together and a lone "-" where it stands.
QString pdf_text(const QString& path) {
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

int page_count(const QString& path) {
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(info).captured(1).toInt();
}

const QVariantMap kFirma{{QStringLiteral("firma_adi"), QStringLiteral("Işıklı Gıda Ltd. Şti.")},
                         {QStringLiteral("yetkili"), QStringLiteral("İlkay Ağaoğlu")},
                         {QStringLiteral("telefon"), QStringLiteral("0212 555 00 11")},
                         {QStringLiteral("adres"), QStringLiteral("Çarşı Cd. No 3, Üsküdar")}};
const QVariantMap kCari{{QStringLiteral("cari_kodu"), QStringLiteral("C-042")},
                        {QStringLiteral("unvan"), QStringLiteral("Şükrü Öğün Şarküteri")},
                        {QStringLiteral("telefon"), QStringLiteral("0532 000 00 00")}};

QVariantMap hareket(const QString& tarih, const QString& kind, double tutar, const QVariant& aciklama = QVariant()) {
    return {{QStringLiteral("tarih"), tarih},
            {QStringLiteral("islem_turu"), kind},
            {QStringLiteral("tutar"), tutar},
            {QStringLiteral("aciklama"), aciklama}};
}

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

class TestPdfGenerator final : public QObject {
    Q_OBJECT

private slots:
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

private:
    QString path(const QString& name) const { return QDir(dir_->path()).filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestPdfGenerator::turkish_text_in_an_embedded_font() {
    const QString file = path(QStringLiteral("tr.pdf"));
    const QList<QVariantMap> rows{
        hareket(QStringLiteral("2026-01-05"), QStringLiteral("BORC"), 1234567.5, QStringLiteral("ğĞıİşŞçÇöÖüÜ ₺")),
        hareket(QStringLiteral("2026-01-04"), QStringLiteral("ALACAK"), 10),
        hareket(QStringLiteral("2026-01-03"), QStringLiteral("TAHSILAT"), 20)};
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari, rows, QString(), QStringLiteral("Tüm Dönemler")));

    const QString text = pdf_text(file);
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
    QVERIFY(QRegularExpression(QStringLiteral("Tarih: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")).match(text).hasMatch());

    // Every font is embedded and has a Unicode map; the regular and the bold face of one TrueType family.
    const QStringList fonts =
        poppler(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(fonts.size() >= 2);
    for (const QString& line : fonts) {
        QVERIFY2(line.contains(QStringLiteral("TrueType")), qPrintable(line));
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))), qPrintable(line));
#ifndef Q_OS_WIN
        QVERIFY2(line.startsWith(QStringLiteral("DejaVuSans")), qPrintable(line));
#endif
    }
    QVERIFY(fonts.join(QLatin1Char('\n')).contains(QStringLiteral("Bold")));

    const QString info = poppler(QStringLiteral("pdfinfo"), {file});
    QVERIFY(info.contains(QStringLiteral("Title:           CARİ HESAP EKSTRESİ - Şükrü Öğün Şarküteri")));
    QVERIFY(info.contains(QStringLiteral("Creator:         Kuvelta Veresiye 2.0")));
    QVERIFY(info.contains(QStringLiteral("A4")));
}

void TestPdfGenerator::long_statement_runs_over_pages_without_repeating_the_header() {
    const QString file = path(QStringLiteral("long.pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari, many(300)));
    QVERIFY(page_count(file) >= 8);
    const QString text = pdf_text(file);
    QCOMPARE(text.count(QStringLiteral("İşlem Türü")), 1);
    QCOMPARE(text.count(QStringLiteral("Satır ")), 300);
    // In the order given, the totals after the last row.
    QVERIFY(text.indexOf(QStringLiteral("Satır 0\n")) < text.indexOf(QStringLiteral("Satır 299")));
    QVERIFY(text.lastIndexOf(QStringLiteral("Satır 299")) < text.indexOf(QStringLiteral("Toplam Borç:")));
    QVERIFY(text.contains(QStringLiteral("Bakiye:")));
}

void TestPdfGenerator::cuts_descriptions_at_40_characters() {
    const QString file = path(QStringLiteral("cut.pdf"));
    const QString forty = QStringLiteral("0123456789ğüşıöçİĞÜŞ0123456789abcdefghij");
    QCOMPARE(forty.size(), 40);
    QVERIFY(PDFGenerator().cari_ekstre_olustur(
        file, kFirma, kCari,
        {hareket(QStringLiteral("2026-01-02"), QStringLiteral("BORC"), 1, forty + QStringLiteral("KESİLEN")),
         hareket(QStringLiteral("2026-01-01"), QStringLiteral("BORC"), 1, QStringLiteral("tam kırk") + forty.mid(8))}));
    const QString text = pdf_text(file);
    QVERIFY2(text.contains(forty), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("KESİLEN")));
    QVERIFY(text.contains(QStringLiteral("tam kırk") + forty.mid(8)));
}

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
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, {}, {}, {}));
    const QString text = pdf_text(file);
    QVERIFY(text.contains(QStringLiteral("Henüz hareket bulunmamaktadır.")));
    QVERIFY(!text.contains(QStringLiteral("İşlem Türü")));
    QVERIFY(!text.contains(QStringLiteral("Bakiye:")));
    QVERIFY2(text.trimmed().startsWith(QStringLiteral("Firma\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Cari Kodu: -")));
}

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
    const QString logo = path(QStringLiteral("logo_") + kind + QStringLiteral(".png"));
    if (kind == QLatin1String("png")) {
        QImage image(1200, 600, QImage::Format_RGB32);
        image.fill(QColor(0x0d, 0x6e, 0xfd));
        QVERIFY(image.save(logo));
    } else if (kind == QLatin1String("garbage")) {
        QFile file(logo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG not really");
    }
    const QString file = path(kind + QStringLiteral(".pdf"));
    QVERIFY(PDFGenerator().cari_ekstre_olustur(file, kFirma, kCari, many(1), logo));
    const QStringList list = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(list.size() - 2, images);
    if (images > 0) {
        // Scaled down to what 3 cm needs, not the original 1200 pixels.
        QVERIFY2(list[2].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(3).toInt() <= 400, qPrintable(list[2]));
    }
    QVERIFY(pdf_text(file).trimmed().startsWith(QStringLiteral("Işıklı Gıda Ltd. Şti.")));
}

void TestPdfGenerator::unwritable_path_fails_and_keeps_what_was_there() {
    QVERIFY(!PDFGenerator().cari_ekstre_olustur(path(QStringLiteral("yok/klasor/a.pdf")), kFirma, kCari, many(1)));
    QVERIFY(!QFile::exists(path(QStringLiteral("yok"))));

    // A folder where the file should go: nothing is replaced, nothing left beside it.
    const QString blocked = path(QStringLiteral("engel.pdf"));
    QVERIFY(QDir().mkdir(blocked));
    QVERIFY(!PDFGenerator().cari_ekstre_olustur(blocked, kFirma, kCari, many(1)));
    QVERIFY(QFileInfo(blocked).isDir());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestPdfGenerator)
#include "test_pdf_generator.moc"
