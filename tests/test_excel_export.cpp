/*
 * Exports accounts and transactions to xlsx files and checks the result cell by cell. The layout
 * tests call ExcelExporter directly with hand-made rows; the window tests fill the database, start
 * the export from MainWindow or CariDetayDialog, and let ScriptedPrompts answer the dialogs that
 * would otherwise wait for a person. In either case the written file goes through a Python process
 * that turns it into JSON, which the small helpers at the top query by cell reference. Each test
 * declares its TempHome first, so it is built before the prompts and windows of that test and
 * destroyed after them.
 */
#include "database/db_manager.h"
#include "support/buttons.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/cari_detay.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"
#include "utils/excel_exporter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The sheet as openpyxl reads it back (see support/read_xlsx.py).
QJsonObject read_xlsx(const QString& path) {
    // An empty object stands for every failure: Python not starting, running past 60 seconds, a
    // non-zero exit code, or output that is not a JSON object. Callers that look up cells in it
    // then get empty values, which is why several tests check isEmpty() before anything else.
    QProcess python;
    // VERESIYE_TEST_SUPPORT_DIR has to be a string literal defined by the build, because it is
    // joined to the script name at compile time.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VERESIYE_TEST_SUPPORT_DIR "/read_xlsx.py"), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A reference that is not in the sheet gives an empty object instead of an error. Looking up a key
// in that object gives an undefined value, which is not the same as null: isNull() is false for
// it.
QJsonObject cell(const QJsonObject& sheet, const QString& ref) {
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

// Returns text only. A cell holding a number, a null or nothing at all gives an empty string, so a
// comparison with an empty string cannot tell these apart, while a comparison with real text also
// proves that the cell was stored as text.
QString text(const QJsonObject& sheet, const QString& ref) {
    return cell(sheet, ref).value(QStringLiteral("value")).toString();
}

bool has_full_border(const QJsonObject& c) {
    const QJsonArray sides = c.value(QStringLiteral("border")).toArray();
    // The size check matters because all_of is true for an empty range: a cell missing from the
    // sheet would otherwise count as fully bordered.
    return sides.size() == 4 && std::all_of(sides.begin(), sides.end(), [](const QJsonValue& side) {
               return side.toString() == QLatin1String("thin");
           });
}

// Here an empty list of sides is accepted, so a cell that does not exist in the sheet counts as
// having no border.
bool has_no_border(const QJsonObject& c) {
    const QJsonArray sides = c.value(QStringLiteral("border")).toArray();
    return std::all_of(sides.begin(), sides.end(), [](const QJsonValue& side) { return side.isNull(); });
}

// libxlsxwriter stores a width of w characters as w plus the cell padding (5 pixels of 7).
double stored_width(double characters) {
    // 5/7 rounded down to a multiple of 1/256 is 182/256 = 0.7109375, so a column set to 12
    // characters is read back as 12.7109375.
    return characters + 0.7109375;
}

// Works for columns 0 to 25 only, a single letter from A to Z; 6 gives G, the last column used
// here.
QString column_letter(int col) {
    return QString(QChar(u'A' + col));
}

// Runs fn with standard output sent into a file and returns what it printed.
QString capture_stdout(const std::function<void()>& fn) {
    QTemporaryFile sink;
    if (!sink.open()) {
        return {};
    }
    // Text already waiting in the stdio buffer belongs to the real output; without this flush it
    // would end up in the sink together with what fn prints.
    std::fflush(stdout);
    // Keeps a second descriptor on the real output, since dup2 closes the one it replaces and
    // there would be no way back.
    const int saved = dup(fileno(stdout));
    dup2(sink.handle(), fileno(stdout));
    fn();
    // This flush must come before the descriptor is restored, or text still buffered from fn would
    // go to the real output and be missing from the result.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    ::close(saved);
    // Reads through a separate QFile because the descriptors made by dup2 share the file position
    // of the sink, which now stands at the end of the text. The new one starts at zero. The sink
    // must still be alive here, as its destructor removes the file.
    QFile read_back(sink.fileName());
    read_back.open(QIODevice::ReadOnly);
    return QString::fromUtf8(read_back.readAll());
}

// Builds one account row under the keys the exporter looks up. Every parameter is a QVariant so
// that a test can pass a null value, an empty string or a number for the same field.
QVariantMap account(const QVariant& kod, const QVariant& unvan, const QVariant& yetkili, const QVariant& telefon,
                    const QVariant& email, const QVariant& bakiye, const QVariant& son_islem) {
    return {{QStringLiteral("cari_kodu"), kod},      {QStringLiteral("unvan"), unvan},
            {QStringLiteral("yetkili"), yetkili},    {QStringLiteral("telefon"), telefon},
            {QStringLiteral("email"), email},        {QStringLiteral("bakiye"), bakiye},
            {QStringLiteral("son_islem"), son_islem}};
}

} // namespace

// QtTest runs the private slots in the order of their declaration, all in one process, so state
// kept by ExcelExporter or DatabaseManager outlives a single test.
class ExcelExportTest final : public QObject {
    Q_OBJECT

private slots:
    void account_list_layout();
    void empty_account_list();
    void transaction_list_layout();
    void unwritable_path_reports_and_keeps_the_old_file();
    void main_window_exports_every_account();
    void main_window_export_cancel_and_failure();
    void says_why_without_the_xlsx_module();
    void detail_window_exports_transactions();
    void detail_window_without_transactions_asks_first();
};

// Pins down the whole account sheet: title in row 1, time stamp in row 2, headers in row 3 and one
// account per row from row 4. Changing the order of the columns, their widths or their colours in
// the exporter means changing the tables in this test too.
void ExcelExportTest::account_list_layout() {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/liste.xlsx");
    const QList<QVariantMap> rows = {
        account(QStringLiteral("Ç-01"), QStringLiteral("Şükrü Öztürk İğneci"), QStringLiteral("Ayşe Gül"),
                QStringLiteral("0532 111 22 33"), QStringLiteral("sukru@örnek.com"), 1234.5,
                QStringLiteral("2024-03-15")),
        account(QStringLiteral("K2"), QStringLiteral("Işıl Ünlü"), QVariant(), QVariant(), QVariant(), -20.25,
                QStringLiteral("2024-01-02")),
        // Settled: a sum that lands a hair below zero still shows 0.00 in the default colour.
        account(QStringLiteral("K3"), QStringLiteral("Güneş Çarşı"), QString(), QString(), QString(), -1e-12,
                QStringLiteral("2023-12-31")),
        // Without transactions: no latest date.
        account(QStringLiteral("K4"), QStringLiteral("Yeni Müşteri"), QVariant(), QVariant(), QVariant(), 0.0,
                QVariant()),
    };
    // Called through an object here and on the class in the other tests; both reach the same
    // static function, so the object carries no state.
    ExcelExporter exporter;
    QVERIFY(exporter.cari_listesini_export(path, rows, QStringLiteral("Çağlar Gıda Şti.")));
    const QJsonObject sheet = read_xlsx(path);
    QVERIFY(!sheet.isEmpty());

    QCOMPARE(sheet.value(QStringLiteral("sheets")).toArray().first().toString(), QStringLiteral("Cari Listesi"));
    QCOMPARE(sheet.value(QStringLiteral("merged")).toArray(),
             (QJsonArray{QStringLiteral("A1:G1"), QStringLiteral("A2:G2")}));
    // Three heading rows plus four accounts. An account row dropped or added by the exporter would
    // show up here first.
    QCOMPARE(sheet.value(QStringLiteral("max_row")).toInt(), 7);

    const QJsonObject title = cell(sheet, QStringLiteral("A1"));
    QCOMPARE(title.value(QStringLiteral("value")).toString(), QStringLiteral("Çağlar Gıda Şti. - Cari Listesi"));
    QCOMPARE(title.value(QStringLiteral("size")).toDouble(), 14.0);
    QVERIFY(title.value(QStringLiteral("bold")).toBool());
    // Colours come back as eight hex digits with the alpha pair in front, so opaque white is FF
    // followed by FFFFFF.
    QCOMPARE(title.value(QStringLiteral("font_colour")).toString(), QStringLiteral("FFFFFFFF"));
    QCOMPARE(title.value(QStringLiteral("fill_type")).toString(), QStringLiteral("solid"));
    QCOMPARE(title.value(QStringLiteral("fill")).toString(), QStringLiteral("FF0D6EFD"));
    QCOMPARE(title.value(QStringLiteral("align")).toString(), QStringLiteral("center"));

    const QJsonObject stamp = cell(sheet, QStringLiteral("A2"));
    // Only the shape of the stamp is checked, since its value depends on when the test runs. The
    // anchors at both ends also rule out seconds or any other trailing text.
    QVERIFY(QRegularExpression(QStringLiteral("^Tarih: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                .match(stamp.value(QStringLiteral("value")).toString())
                .hasMatch());
    QVERIFY(!stamp.value(QStringLiteral("bold")).toBool());
    QVERIFY(stamp.value(QStringLiteral("fill_type")).isNull());
    // The title and the stamp are merged over seven columns, so the covered cells B to G are
    // checked along with the first one.
    for (int col = 0; col < 7; ++col) {
        for (const QString& row : {QStringLiteral("1"), QStringLiteral("2")}) {
            QVERIFY2(has_no_border(cell(sheet, column_letter(col) + row)), qPrintable(column_letter(col) + row));
        }
    }

    const QStringList headers = {QStringLiteral("Cari Kodu"), QStringLiteral("Ünvan"),   QStringLiteral("Yetkili"),
                                 QStringLiteral("Telefon"),   QStringLiteral("E-posta"), QStringLiteral("Bakiye (₺)"),
                                 QStringLiteral("Son İşlem")};
    for (int col = 0; col < 7; ++col) {
        const QJsonObject header = cell(sheet, column_letter(col) + QStringLiteral("3"));
        QCOMPARE(header.value(QStringLiteral("value")).toString(), headers.at(col));
        QVERIFY(header.value(QStringLiteral("bold")).toBool());
        QCOMPARE(header.value(QStringLiteral("font_colour")).toString(), QStringLiteral("FFFFFFFF"));
        QCOMPARE(header.value(QStringLiteral("fill")).toString(), QStringLiteral("FF495057"));
        QCOMPARE(header.value(QStringLiteral("align")).toString(), QStringLiteral("center"));
    }

    // Texts keep every Turkish letter; absent values leave their cells empty.
    QCOMPARE(text(sheet, QStringLiteral("A4")), QStringLiteral("Ç-01"));
    QCOMPARE(text(sheet, QStringLiteral("B4")), QStringLiteral("Şükrü Öztürk İğneci"));
    QCOMPARE(text(sheet, QStringLiteral("C4")), QStringLiteral("Ayşe Gül"));
    QCOMPARE(text(sheet, QStringLiteral("D4")), QStringLiteral("0532 111 22 33"));
    QCOMPARE(text(sheet, QStringLiteral("E4")), QStringLiteral("sukru@örnek.com"));
    QCOMPARE(text(sheet, QStringLiteral("G4")), QStringLiteral("2024-03-15"));
    QCOMPARE(text(sheet, QStringLiteral("B5")), QStringLiteral("Işıl Ünlü"));
    // C5 to E5 and G7 came in as null variants and C6 as a null QString, and all of them must end
    // up without a value. isNull() also requires the cell to be present in the reader's output,
    // because a missing one would give undefined.
    for (const QString& ref : {QStringLiteral("C5"), QStringLiteral("D5"), QStringLiteral("E5"), QStringLiteral("C6"),
                               QStringLiteral("G7")}) {
        QVERIFY2(cell(sheet, ref).value(QStringLiteral("value")).isNull(), qPrintable(ref));
    }

    // Balances: numbers in "#,##0.00", green above zero, red below, default at zero.
    const struct {
        const char* ref;
        double value;
        const char* colour;
    } balances[] = {{"F4", 1234.5, "FF198754"}, {"F5", -20.25, "FFDC3545"}, {"F6", 0.0, nullptr}, {"F7", 0.0, nullptr}};
    for (const auto& balance : balances) {
        const QJsonObject f = cell(sheet, QString::fromLatin1(balance.ref));
        // Type n is a numeric cell. A balance written as formatted text would look the same on
        // screen but could not be summed in the spreadsheet.
        QCOMPARE(f.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
        QCOMPARE(f.value(QStringLiteral("value")).toDouble(), balance.value);
        QCOMPARE(f.value(QStringLiteral("number_format")).toString(), QStringLiteral("#,##0.00"));
        QCOMPARE(f.value(QStringLiteral("font_colour")).toString(),
                 balance.colour ? QString::fromLatin1(balance.colour) : QString());
    }

    const double widths[] = {12, 30, 20, 15, 25, 15, 15};
    const QJsonObject stored = sheet.value(QStringLiteral("widths")).toObject();
    for (int col = 0; col < 7; ++col) {
        QCOMPARE(stored.value(column_letter(col)).toDouble(), stored_width(widths[col]));
    }

    // Thin borders from A3 to G7, none below.
    for (int row = 3; row <= 7; ++row) {
        for (int col = 0; col < 7; ++col) {
            // Includes the cells without a value, such as C5 and G7: the exporter must still write
            // them as formatted blanks, or the grid would have holes.
            const QString ref = column_letter(col) + QString::number(row);
            QVERIFY2(has_full_border(cell(sheet, ref)), qPrintable(ref));
        }
    }
    QVERIFY(!sheet.value(QStringLiteral("cells")).toObject().contains(QStringLiteral("A8")));
}

// Without rows the file is still written and holds just the title, the stamp and the headers. The
// company name is left out of the call, so the title starts with the separator.
void ExcelExportTest::empty_account_list() {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/bos.xlsx");
    QVERIFY(ExcelExporter::cari_listesini_export(path, QList<QVariantMap>()));
    const QJsonObject sheet = read_xlsx(path);
    QCOMPARE(sheet.value(QStringLiteral("max_row")).toInt(), 3);
    QCOMPARE(text(sheet, QStringLiteral("A1")), QStringLiteral(" - Cari Listesi"));
    QCOMPARE(text(sheet, QStringLiteral("G3")), QStringLiteral("Son İşlem"));
    for (int col = 0; col < 7; ++col) {
        QVERIFY(has_full_border(cell(sheet, column_letter(col) + QStringLiteral("3"))));
    }
}

void ExcelExportTest::transaction_list_layout() {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/hareketler.xlsx");
    // The date and kind are plain ASCII, so fromLatin1 is enough for them. The description is a
    // QVariant because it can be null or hold Turkish letters.
    const auto hareket = [](const char* tarih, const char* tur, double tutar, const QVariant& aciklama) {
        return QVariantMap{{QStringLiteral("tarih"), QString::fromLatin1(tarih)},
                           {QStringLiteral("islem_turu"), QString::fromLatin1(tur)},
                           {QStringLiteral("tutar"), tutar},
                           {QStringLiteral("aciklama"), aciklama}};
    };
    // One row of each kind, because ALACAK has its own label but is added to the payments in the
    // totals.
    const QList<QVariantMap> rows = {
        hareket("2024-05-02", "TAHSILAT", 250, QStringLiteral("Nakit ödeme, teşekkürler")),
        hareket("2024-04-20", "BORC", 1500.75, QVariant()),
        hareket("2024-01-01", "ALACAK", 100.25, QStringLiteral("2023 Yılı Devir Bakiyesi")),
    };
    QVERIFY(ExcelExporter::hareket_listesi_aktar(path, rows, QStringLiteral("Gülşen Çınar - Hareket Listesi")));
    const QJsonObject sheet = read_xlsx(path);
    QVERIFY(!sheet.isEmpty());

    QCOMPARE(sheet.value(QStringLiteral("sheets")).toArray().first().toString(), QStringLiteral("Hareket Listesi"));
    QCOMPARE(sheet.value(QStringLiteral("merged")).toArray(),
             (QJsonArray{QStringLiteral("A1:D1"), QStringLiteral("A2:D2")}));
    const QJsonObject title = cell(sheet, QStringLiteral("A1"));
    QCOMPARE(title.value(QStringLiteral("value")).toString(), QStringLiteral("Gülşen Çınar - Hareket Listesi"));
    QCOMPARE(title.value(QStringLiteral("fill")).toString(), QStringLiteral("FF0D6EFD"));
    QCOMPARE(title.value(QStringLiteral("size")).toDouble(), 14.0);
    QVERIFY(text(sheet, QStringLiteral("A2")).startsWith(QStringLiteral("Tarih: ")));

    const QStringList headers = {QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"), QStringLiteral("Tutar (₺)"),
                                 QStringLiteral("Açıklama")};
    for (int col = 0; col < 4; ++col) {
        const QJsonObject header = cell(sheet, column_letter(col) + QStringLiteral("3"));
        QCOMPARE(header.value(QStringLiteral("value")).toString(), headers.at(col));
        QCOMPARE(header.value(QStringLiteral("fill")).toString(), QStringLiteral("FF495057"));
    }

    // Newest first as given; kinds by name in their colours, amounts as numbers.
    const struct {
        int row;
        const char* tarih;
        QString kind;
        const char* colour;
        double tutar;
        QString aciklama;
    } lines[] = {
        {4, "2024-05-02", QStringLiteral("Tahsilat"), "FF198754", 250, QStringLiteral("Nakit ödeme, teşekkürler")},
        {5, "2024-04-20", QStringLiteral("Borç"), "FFDC3545", 1500.75, QString()},
        {6, "2024-01-01", QStringLiteral("Alacak"), "FF198754", 100.25, QStringLiteral("2023 Yılı Devir Bakiyesi")}};
    for (const auto& line : lines) {
        const QString n = QString::number(line.row);
        QCOMPARE(text(sheet, QStringLiteral("A") + n), QString::fromLatin1(line.tarih));
        QCOMPARE(text(sheet, QStringLiteral("B") + n), line.kind);
        // Only the kind in column B is compared for colour; a debt is red while a payment and a
        // credit share the same green.
        QCOMPARE(cell(sheet, QStringLiteral("B") + n).value(QStringLiteral("font_colour")).toString(),
                 QString::fromLatin1(line.colour));
        const QJsonObject amount = cell(sheet, QStringLiteral("C") + n);
        QCOMPARE(amount.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
        QCOMPARE(amount.value(QStringLiteral("value")).toDouble(), line.tutar);
        QCOMPARE(amount.value(QStringLiteral("number_format")).toString(), QStringLiteral("#,##0.00"));
        QCOMPARE(text(sheet, QStringLiteral("D") + n), line.aciklama);
        for (int col = 0; col < 4; ++col) {
            QVERIFY(has_full_border(cell(sheet, column_letter(col) + n)));
        }
    }

    // Totals under a blank row: debts 1500.75, payments 350.25, balance 1150.50 owed (green).
    QVERIFY(has_no_border(cell(sheet, QStringLiteral("B7"))));
    // The payments are 250 from TAHSILAT plus 100.25 from ALACAK, and the balance is 1500.75 -
    // 350.25. Only the balance is coloured; for the other two a nullptr asks for no font colour.
    const struct {
        const char* label_ref;
        QString label;
        double value;
        const char* colour;
    } totals[] = {{"B8", QStringLiteral("Toplam Borç"), 1500.75, nullptr},
                  {"B9", QStringLiteral("Toplam Tahsilat"), 350.25, nullptr},
                  {"B10", QStringLiteral("Bakiye"), 1150.5, "FF198754"}};
    for (const auto& total : totals) {
        const QString label_ref = QString::fromLatin1(total.label_ref);
        // Drops the column letter of the label and keeps its row: B10 gives 10, and the amount is
        // then read from C10.
        const QString value_ref = QStringLiteral("C") + label_ref.mid(1);
        QCOMPARE(text(sheet, label_ref), total.label);
        const QJsonObject value = cell(sheet, value_ref);
        QCOMPARE(value.value(QStringLiteral("value")).toDouble(), total.value);
        QVERIFY(value.value(QStringLiteral("bold")).toBool());
        QCOMPARE(value.value(QStringLiteral("number_format")).toString(), QStringLiteral("#,##0.00"));
        QCOMPARE(value.value(QStringLiteral("font_colour")).toString(),
                 total.colour ? QString::fromLatin1(total.colour) : QString());
    }

    const double widths[] = {12, 15, 15, 50};
    const QJsonObject stored = sheet.value(QStringLiteral("widths")).toObject();
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(stored.value(column_letter(col)).toDouble(), stored_width(widths[col]));
    }
}

// Both exports must return false, print a single reason and leave nothing at the path when the
// file cannot be created. The message is checked by its prefix, as the reason behind it differs
// between the two paths.
void ExcelExportTest::unwritable_path_reports_and_keeps_the_old_file() {
    TempHome home;
    const QList<QVariantMap> rows = {
        account(QStringLiteral("K1"), QStringLiteral("Ali"), QVariant(), QVariant(), QVariant(), 5.0, QVariant())};
    // A folder that is not there, and a "folder" that is a file.
    QFile plain(home.path() + QStringLiteral("/dosya"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& path :
         {home.path() + QStringLiteral("/yok/liste.xlsx"), home.path() + QStringLiteral("/dosya/liste.xlsx")}) {
        // Starts as true so that the check below fails if the export never ran, for example
        // because the capture could not open its file.
        bool written = true;
        const QString printed = capture_stdout(
            [&] { written = ExcelExporter::cari_listesini_export(path, rows, QStringLiteral("Firma")); });
        QVERIFY(!written);
        QVERIFY2(printed.startsWith(QStringLiteral("Excel export hatası: ")), qPrintable(printed));
        // Exactly one line break: the failure is printed once, as a whole line.
        QCOMPARE(printed.count(QLatin1Char('\n')), 1);
        QVERIFY(!QFile::exists(path));
        // The transaction export is given no rows, so its failure comes from the path alone.
        const QString printed_too = capture_stdout(
            [&] { written = ExcelExporter::hareket_listesi_aktar(path, QList<QVariantMap>(), QStringLiteral("T")); });
        QVERIFY(!written);
        QVERIFY(printed_too.startsWith(QStringLiteral("Excel export hatası: ")));
    }

    // A good path is replaced whole.
    const QString path = home.path() + QStringLiteral("/liste.xlsx");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Four bytes that are not an xlsx file. If any of the old content were kept, or the export
    // refused to overwrite, reading the sheet back would fail.
    old.write("eski");
    old.close();
    QVERIFY(ExcelExporter::cari_listesini_export(path, rows));
    QCOMPARE(text(read_xlsx(path), QStringLiteral("B4")), QStringLiteral("Ali"));
}

// Follows an export from the menu to the finished file and shows that it reads the accounts from
// the database, not from the filtered table on screen.
void ExcelExportTest::main_window_exports_every_account() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("A/B Ltd."));
    const qint64 borclu = db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Zeki Çelik"));
    db.hareket_ekle(borclu, QStringLiteral("2024-02-01"), QStringLiteral("BORC"), 300);
    db.hareket_ekle(borclu, QStringLiteral("2024-02-03"), QStringLiteral("TAHSILAT"), 100);
    db.cari_ekle(firma, QStringLiteral("K2"), QStringLiteral("Ahmet Şen"));
    db.cari_ekle(firma, QStringLiteral("K3"), QStringLiteral("Ömer Işık"));

    MainWindow window;
    // The search narrows the window to one account; the file still holds all three, by name.
    window.findChild<QLineEdit*>(QStringLiteral("search_input"))->setText(QStringLiteral("Zeki"));
    QCOMPARE(window.findChild<QTableView*>(QStringLiteral("table"))->model()->rowCount(), 1);

    const QString path = home.path() + QStringLiteral("/cariler.xlsx");
    // The answer has to be queued before the export starts, because the file dialog is asked for
    // inside trigger(). The information box that follows needs no answer of its own.
    prompts.answer_value(path);
    // From the menu entry, as the operator would.
    QAction* entry = window.menuBar()->actions().first()->menu()->actions().first();
    QCOMPARE(entry->text(), QStringLiteral("Excel'e Aktar"));
    entry->trigger();

    // The save dialog and then the result box, nothing in between.
    QCOMPARE(prompts.count(), 2);
    const prompts::Prompt asked = prompts.seen().first();
    QCOMPARE(asked.kind, prompts::Kind::SaveFile);
    QCOMPARE(asked.title, QStringLiteral("Excel Dosyası Kaydet"));
    // The slash of the company name becomes an underscore in the suggested file name, while the
    // title inside the sheet keeps it. Of the two dots one ends the name and the other begins the
    // extension.
    QCOMPARE(asked.directory, QStringLiteral("cari_listesi_A_B Ltd..xlsx"));
    QCOMPARE(asked.filter, QStringLiteral("Excel Dosyaları (*.xlsx)"));
    QCOMPARE(prompts.last().kind, prompts::Kind::Information);
    QCOMPARE(prompts.last().title, QStringLiteral("Başarılı"));
    QCOMPARE(prompts.last().text, QStringLiteral("Excel dosyası oluşturuldu!"));

    const QJsonObject sheet = read_xlsx(path);
    QCOMPARE(text(sheet, QStringLiteral("A1")), QStringLiteral("A/B Ltd. - Cari Listesi"));
    QCOMPARE(sheet.value(QStringLiteral("max_row")).toInt(), 6);
    // Ö sorts after Z, as it does by character code (A is 0x41, Z is 0x5A, Ö is 0xD6). In the
    // Turkish alphabet it would stand before P, so a change to locale-aware sorting would alter
    // this order.
    QCOMPARE((QStringList{text(sheet, QStringLiteral("B4")), text(sheet, QStringLiteral("B5")),
                          text(sheet, QStringLiteral("B6"))}),
             (QStringList{QStringLiteral("Ahmet Şen"), QStringLiteral("Zeki Çelik"), QStringLiteral("Ömer Işık")}));
    // Row 5 is Zeki Çelik: 300 owed minus 100 paid leaves 200, and the later of the two
    // transactions gives the date. Ahmet Şen in row 4 has no transactions and therefore no date.
    QCOMPARE(cell(sheet, QStringLiteral("F5")).value(QStringLiteral("value")).toDouble(), 200.0);
    QCOMPARE(text(sheet, QStringLiteral("G5")), QStringLiteral("2024-02-03"));
    QVERIFY(cell(sheet, QStringLiteral("G4")).value(QStringLiteral("value")).isNull());
    // The window keeps its narrowed list.
    QCOMPARE(window.findChild<QTableView*>(QStringLiteral("table"))->model()->rowCount(), 1);
}

// Three ways for an export to end without a file, each with its own outcome: no further prompt
// after a cancel, a warning when the file cannot be written, and a critical box when reading the
// data throws an error.
void ExcelExportTest::main_window_export_cancel_and_failure() {
    TempHome home;
    ScriptedPrompts prompts;
    DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    MainWindow window;

    prompts.answer_cancel();
    window.export_to_excel();
    QCOMPARE(prompts.count(), 1);
    // Looks only at the top level of the home folder, not into its subfolders.
    QVERIFY(QDir(home.path()).entryList({QStringLiteral("*.xlsx")}).isEmpty());

    // Also sets the count back to zero, so the numbers below refer to the second export alone.
    prompts.clear();
    prompts.answer_value(home.path() + QStringLiteral("/yok/cariler.xlsx"));
    window.export_to_excel();
    QCOMPARE(prompts.count(), 2);
    QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
    // The whole text is compared: for a bad path the window adds no reason, unlike the case of a
    // module that cannot be loaded.
    QCOMPARE(prompts.last().text, QStringLiteral("Excel dosyası oluşturulamadı."));

    // A ledger that cannot be read is reported in the critical box.
    prompts.clear();
    // Renaming the table makes every later query on cariler fail while the connection stays open.
    // It has to happen after the window is built, since the window reads its accounts from there
    // as well.
    DatabaseManager::instance().execute_update(QStringLiteral("ALTER TABLE cariler RENAME TO cariler_eski"));
    prompts.answer_value(home.path() + QStringLiteral("/cariler.xlsx"));
    window.export_to_excel();
    // Only the last prompt is examined, so this does not settle whether the accounts are read
    // before or after the path is asked for.
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    QVERIFY(prompts.last().text.startsWith(QStringLiteral("Export hatası:\n")));
    QVERIFY(!QFile::exists(home.path() + QStringLiteral("/cariler.xlsx")));
}

// The xlsx files are written by a module loaded on the first export: one that cannot be loaded is said, with
// its path, and nothing is written; once it is there again, the export works.
void ExcelExportTest::says_why_without_the_xlsx_module() {
    TempHome home;
    ScriptedPrompts prompts;
    const qint64 firma = DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    DatabaseManager::instance().cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Müşteri"));
    MainWindow window;
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QString path = home.path() + QStringLiteral("/cariler.xlsx");

    // When the whole suite runs, earlier tests have already exported in this process. The call
    // must therefore make the exporter look for its module again, not just set a folder for a
    // first load that is already over.
    ExcelExporter::use_module_folder(empty.path());
    prompts.answer_value(path);
    window.export_to_excel();
    QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
    // The text is compared up to the folder only; what follows is the rest of the path and the
    // loader's own message, which depends on the system.
    QVERIFY2(prompts.last().text.startsWith(
                 QStringLiteral("Excel dosyası oluşturulamadı.\n\nExcel modülü yüklenemedi (") + empty.path()),
             qPrintable(prompts.last().text));
    QVERIFY(!QFile::exists(path));

    // A null string brings back the default folder. The setting is shared by the whole process, so
    // the tests after this one need it restored as well.
    ExcelExporter::use_module_folder(QString());
    prompts.clear();
    prompts.answer_value(path);
    window.export_to_excel();
    QCOMPARE(prompts.last().text, QStringLiteral("Excel dosyası oluşturuldu!"));
    QCOMPARE(text(read_xlsx(path), QStringLiteral("B4")), QStringLiteral("Müşteri"));
}

// Covers the export from the account window: the button's place, the suggested path, the success
// message, and then a failed and a cancelled export on the same dialog.
void ExcelExportTest::detail_window_exports_transactions() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 cari = db.cari_ekle(firma, QStringLiteral("K/7"), QStringLiteral("Gülşen Çınar"));
    // Entered out of date order on purpose of the check below: the sheet must list March, February
    // and January, so the sorting comes from the window's query and not from the order of entry.
    db.hareket_ekle(cari, QStringLiteral("2024-01-05"), QStringLiteral("BORC"), 400);
    db.hareket_ekle(cari, QStringLiteral("2024-03-01"), QStringLiteral("TAHSILAT"), 150, QStringLiteral("Havale"));
    db.hareket_ekle(cari, QStringLiteral("2024-02-10"), QStringLiteral("BORC"), 20.5);

    CariDetayDialog dialog(cari);
    // The button closes the commands row, after the statement buttons.
    QPushButton* excel = button(dialog, QStringLiteral("📊 Excel"));
    QVERIFY(excel);
    QCOMPARE(excel->objectName(), QStringLiteral("secondaryButton"));
    // The commands row is the third item of the dialog's layout. Inserting a row above it shifts
    // the index, and itemAt then returns a different item.
    auto* row = qobject_cast<QHBoxLayout*>(dialog.layout()->itemAt(2)->layout());
    QVERIFY(row);
    // The last item has to be the button itself; a stretch or spacer added after it would make
    // widget() return null.
    QCOMPARE(row->itemAt(row->count() - 1)->widget(), excel);

    const QString path = home.path() + QStringLiteral("/hareketler.xlsx");
    prompts.answer_value(path);
    excel->click();

    const prompts::Prompt asked = prompts.seen().first();
    QCOMPARE(asked.kind, prompts::Kind::SaveFile);
    QCOMPARE(asked.title, QStringLiteral("Excel Dosyası Kaydet"));
    QCOMPARE(asked.filter, QStringLiteral("Excel Dosyaları (*.xlsx)"));
    // A full path on the desktop is suggested here, whereas the main window offers a bare file
    // name. The slash in the code K/7 is replaced, as it would otherwise name a folder.
    QCOMPARE(asked.directory, QDir::home().filePath(QStringLiteral("Desktop/hareketler_K_7_") +
                                                    QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                    QStringLiteral(".xlsx")));
    QCOMPARE(prompts.last().kind, prompts::Kind::Information);
    QCOMPARE(prompts.last().title, QStringLiteral("Başarılı"));
    QCOMPARE(prompts.last().text, QStringLiteral("✅ 3 hareket Excel'e aktarıldı!\n\n📁 ") + path);

    const QJsonObject sheet = read_xlsx(path);
    QCOMPARE(text(sheet, QStringLiteral("A1")), QStringLiteral("Gülşen Çınar - Hareket Listesi"));
    QCOMPARE((QStringList{text(sheet, QStringLiteral("A4")), text(sheet, QStringLiteral("A5")),
                          text(sheet, QStringLiteral("A6"))}),
             (QStringList{QStringLiteral("2024-03-01"), QStringLiteral("2024-02-10"), QStringLiteral("2024-01-05")}));
    // The debts are 400 + 20.5 = 420.5, less the payment of 150. With three transactions the
    // balance stands in row 10, as in the layout test.
    QCOMPARE(cell(sheet, QStringLiteral("C10")).value(QStringLiteral("value")).toDouble(), 270.5);

    // A path that cannot be written: the warning, and the window stays.
    prompts.clear();
    prompts.answer_value(home.path() + QStringLiteral("/yok/h.xlsx"));
    // Calls the slot directly, since the way from the button to it has been covered by the click
    // above.
    dialog.hareketleri_excele_aktar();
    QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
    QCOMPARE(prompts.last().text, QStringLiteral("Excel dosyası oluşturulamadı."));

    // Cancelled: nothing more is asked or written.
    prompts.clear();
    prompts.answer_cancel();
    dialog.hareketleri_excele_aktar();
    // One prompt is the file dialog itself, so a cancel brings neither a message nor an error.
    QCOMPARE(prompts.count(), 1);
}

// The path is asked for before the window finds that there is nothing to export. The user then
// gets a notice instead of a file with headers only, although the exporter itself would accept an
// empty list.
void ExcelExportTest::detail_window_without_transactions_asks_first() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 cari =
        db.cari_ekle(db.firma_ekle(QStringLiteral("Firma")), QStringLiteral("K1"), QStringLiteral("Boş Hesap"));
    CariDetayDialog dialog(cari);
    const QString path = home.path() + QStringLiteral("/bos.xlsx");
    prompts.answer_value(path);
    dialog.hareketleri_excele_aktar();
    QCOMPARE(prompts.count(), 2);
    QCOMPARE(prompts.seen().first().kind, prompts::Kind::SaveFile);
    QCOMPARE(prompts.last().kind, prompts::Kind::Information);
    QCOMPARE(prompts.last().title, QStringLiteral("Bilgi"));
    QCOMPARE(prompts.last().text, QStringLiteral("Bu cariye ait hareket bulunamadı."));
    QVERIFY(!QFile::exists(path));
}

// Supplies main() and runs the slots. The moc file has to be included after the class because a
// Q_OBJECT class declared in a .cpp file has no header for moc to work from.
QTEST_MAIN(ExcelExportTest)
#include "test_excel_export.moc"
