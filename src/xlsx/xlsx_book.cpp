// The xlsx module: workbooks written with libxlsxwriter, loaded by the first export.
#include "xlsx/xlsx_book.h"

#include "utils/files.h"
#include "utils/format.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

// Colours are 0xRRGGBB without an alpha byte, the form libxlsxwriter takes.
constexpr lxw_color_t kTitleFill = 0x0D6EFD;
constexpr lxw_color_t kHeaderFill = 0x495057;
constexpr lxw_color_t kWhite = 0xFFFFFF;
constexpr lxw_color_t kGreen = 0x198754;
constexpr lxw_color_t kRed = 0xDC3545;
// The comma and the point are the file format's own notation; the spreadsheet program shows the
// separators of the user's locale.
constexpr const char* kAmountFormat = "#,##0.00";

// A failed step of building the workbook; caught inside this file only.
struct ExportFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns libxlsxwriter's error codes into exceptions, so one failed cell ends the whole export
// instead of leaving a gap in the list.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        throw ExportFailure(lxw_strerror(error));
    }
}

// The cell shows cents, so it is written and judged in cents (no "-0.00" in red for a settled account).
using format::in_cents;

// libxlsxwriter opens UTF-8 paths on Windows and takes the bytes as they are elsewhere.
QByteArray native_path(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// One workbook written into a scratch folder, then copied over the target in one step, so a failure
// never leaves a half-written file where the operator's old one was.
class Book final {
public:
    // Throws when the scratch folder or the workbook cannot be created. The destructor does not
    // run then, but the members already built are destroyed, which removes the scratch folder.
    explicit Book(const QString& target) : target_(target) {
        if (!scratch_.isValid()) {
            throw ExportFailure(
                QStringLiteral("Geçici klasör oluşturulamadı: %1").arg(scratch_.errorString()).toStdString());
        }
        scratch_path_ = scratch_.filePath(QStringLiteral("liste.xlsx"));
        // Rows go to the scratch folder as they are written instead of being held in memory until the end;
        // its strings are written in the cells.
        scratch_folder_ = native_path(scratch_.path());
        // In constant memory mode a row is flushed as soon as a later one is begun, so cells must
        // be written row by row from the top. Both lists keep to this: title, date, headers, data,
        // then totals.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = scratch_folder_.data();
        book_ = workbook_new_opt(native_path(scratch_path_).constData(), &options);
        if (!book_) {
            throw ExportFailure("workbook_new failed");
        }
    }
    // Reached with an open workbook just when an export failed before save(). Closing it frees the
    // workbook and its formats, and this body runs before scratch_ is destroyed, so the file is
    // closed before its folder is removed.
    ~Book() {
        if (book_) {
            workbook_close(book_);
        }
    }
    // A copy would close the same workbook a second time.
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    lxw_worksheet* sheet(const char* name) {
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name);
        if (!sheet) {
            throw ExportFailure("workbook_add_worksheet failed");
        }
        return sheet;
    }

    // Each call adds a new format to the workbook, which owns it and frees it on closing. Create
    // formats once before the row loop and reuse them, and do not use one after save().
    lxw_format* format() { return workbook_add_format(book_); }

    // Title: 14 pt, bold, white on blue, centred.
    lxw_format* title_format() {
        lxw_format* f = format();
        format_set_font_size(f, 14);
        format_set_bold(f);
        format_set_font_color(f, kWhite);
        format_set_bg_color(f, kTitleFill);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_align(f, LXW_ALIGN_CENTER);
        return f;
    }

    lxw_format* header_format() {
        lxw_format* f = bordered();
        format_set_bold(f);
        format_set_font_color(f, kWhite);
        format_set_bg_color(f, kHeaderFill);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_align(f, LXW_ALIGN_CENTER);
        return f;
    }

    lxw_format* bordered() {
        lxw_format* f = format();
        format_set_border(f, LXW_BORDER_THIN);
        return f;
    }

    // Without a colour the font keeps its default, as for plain amounts and zero balances.
    lxw_format* amount(std::optional<lxw_color_t> colour = std::nullopt) {
        lxw_format* f = bordered();
        format_set_num_format(f, kAmountFormat);
        if (colour) {
            format_set_font_color(f, *colour);
        }
        return f;
    }

    // Ends the book: nothing may be written to a sheet afterwards. The steps are to close the
    // workbook, which completes the scratch file, then copy that file into a QSaveFile and commit
    // it over the target.
    void save() {
        lxw_workbook* book = book_;
        // workbook_close() frees the workbook even when it returns an error, so the pointer is
        // cleared first; otherwise a throw from check() would make the destructor close it again.
        book_ = nullptr;
        check(workbook_close(book));
        QFile written(scratch_path_);
        if (!written.open(QIODevice::ReadOnly)) {
            throw ExportFailure(written.errorString().toStdString());
        }
        // Writes to a temporary file of its own; a throw before commit() discards that and leaves
        // the old target untouched.
        QSaveFile out(target_);
        if (!out.open(QIODevice::WriteOnly)) {
            throw ExportFailure(out.errorString().toStdString());
        }
        // In pieces: the file need not be held in memory whole.
        QByteArray piece(qsizetype(64) * 1024, Qt::Uninitialized);
        // read() gives 0 at the end and -1 on an error, so the loop runs on any non-zero result
        // and the error is caught inside. A file of 150,000 bytes takes pieces of 65,536, 65,536
        // and 18,928 bytes.
        for (qint64 got = written.read(piece.data(), piece.size()); got != 0;
             got = written.read(piece.data(), piece.size())) {
            if (got < 0) {
                throw ExportFailure(written.errorString().toStdString());
            }
            if (out.write(piece.constData(), got) != got) {
                throw ExportFailure(out.errorString().toStdString());
            }
        }
        if (!out.commit()) {
            throw ExportFailure(out.errorString().toStdString());
        }
        // The commit syncs the bytes; the folder's sync keeps the move into place.
        if (const auto [synced, message] = files::sync_folder_of(target_); !synced) {
            throw ExportFailure(message.toStdString());
        }
    }

private:
    QString target_;
    // Removes the folder and the scratch workbook in it when the Book is destroyed, after success
    // and failure alike.
    QTemporaryDir scratch_;
    QString scratch_path_;
    QByteArray scratch_folder_;
    // Null once save() has taken the workbook over, which tells the destructor there is nothing
    // left to close.
    lxw_workbook* book_ = nullptr;
};

void write_text(lxw_worksheet* sheet, int row, int col, const QString& text, lxw_format* f) {
    // A blank cell still carries its format, so the borders run on through empty fields.
    if (text.isEmpty()) {
        check(worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(col), f));
    } else {
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), f));
    }
}

// What the row holds: nothing, a number or a text.
void write_value(lxw_worksheet* sheet, int row, int col, const QVariant& value, lxw_format* f) {
    // Numbers stay numbers, so the sheet can sum and sort them. Text made of digits stays text and
    // keeps its leading zeros, and an invalid QVariant falls to the default branch and becomes a
    // blank cell.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col), value.toDouble(), f));
        return;
    default:
        write_text(sheet, row, col, value.isNull() ? QString() : value.toString(), f);
    }
}

// Fills rows 0 and 1, each merged from the first column to last_col; the headers follow in row 2
// and the data from row 3. last_col must be above 0, since libxlsxwriter refuses to merge a single
// cell.
void write_title_rows(lxw_worksheet* sheet, int last_col, const QString& title, lxw_format* title_format) {
    check(worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(last_col), title.toUtf8().constData(), title_format));
    const QString stamp = QStringLiteral("Tarih: ") + format::shown_time(QDateTime::currentDateTime());
    check(worksheet_merge_range(sheet, 1, 0, 1, lxw_col_t(last_col), stamp.toUtf8().constData(), nullptr));
}

void write_headers(lxw_worksheet* sheet, const QStringList& headers, lxw_format* f) {
    for (int col = 0; col < headers.size(); ++col) {
        write_text(sheet, 2, col, headers.at(col), f);
    }
}

// Takes one width per column, starting from the first, in character units. It may run after the
// rows are written, but must come before save() closes the workbook.
void set_widths(lxw_worksheet* sheet, std::initializer_list<double> widths) {
    lxw_col_t col = 0;
    for (const double width : widths) {
        check(worksheet_set_column(sheet, col, col, width, nullptr));
        ++col;
    }
}

// Flushed at once, so the message does not wait in the buffer while the program runs on.
void report(const char* what) {
    std::fputs("Excel export hatası: ", stdout);
    std::fputs(what, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// Pulls accounts from the source one at a time until it returns false, writing each before asking
// for the next, so the list is not collected here. Any standard exception, from the workbook or
// from the source, is reported and answered with false.
bool XlsxBook::write_account_list(const QString& dosya_yolu, const ExcelExporter::AccountSource& cariler,
                                  const QString& firma_adi) const {
    try {
        Book book(dosya_yolu);
        lxw_worksheet* sheet = book.sheet("Cari Listesi");
        write_title_rows(sheet, 6, firma_adi + QStringLiteral(" - Cari Listesi"), book.title_format());
        write_headers(sheet,
                      {QStringLiteral("Cari Kodu"), QStringLiteral("Ünvan"), QStringLiteral("Yetkili"),
                       QStringLiteral("Telefon"), QStringLiteral("E-posta"), QStringLiteral("Bakiye (₺)"),
                       QStringLiteral("Son İşlem")},
                      book.header_format());

        lxw_format* cell = book.bordered();
        lxw_format* positive = book.amount(kGreen);
        lxw_format* negative = book.amount(kRed);
        lxw_format* zero = book.amount();
        int row = 3;
        ExcelExporter::AccountCells cari;
        while (cariler(cari)) {
            write_value(sheet, row, 0, cari.cari_kodu, cell);
            write_value(sheet, row, 1, cari.unvan, cell);
            write_value(sheet, row, 2, cari.yetkili, cell);
            write_value(sheet, row, 3, cari.telefon, cell);
            write_value(sheet, row, 4, cari.email, cell);
            if (cari.bakiye.isNull()) {
                write_value(sheet, row, 5, cari.bakiye, zero);
            } else {
                // Rounding comes before the sign is judged: -0.004 becomes zero and gets the plain
                // format, while -0.01 is red.
                const double bakiye = in_cents(cari.bakiye.toDouble());
                check(worksheet_write_number(sheet, lxw_row_t(row), 5, bakiye,
                                             bakiye > 0 ? positive : (bakiye < 0 ? negative : zero)));
            }
            write_value(sheet, row, 6, cari.son_islem, cell);
            ++row;
        }
        set_widths(sheet, {12, 30, 20, 15, 25, 15, 15});
        book.save();
        return true;
    } catch (const std::exception& failure) {
        report(failure.what());
        return false;
    }
}

// Works as the account list does, but also sums the amounts while the rows pass, since a row
// cannot be read back once it is written.
bool XlsxBook::write_transaction_list(const QString& dosya_yolu, const ExcelExporter::TransactionSource& hareketler,
                                      const QString& baslik) const {
    try {
        Book book(dosya_yolu);
        lxw_worksheet* sheet = book.sheet("Hareket Listesi");
        write_title_rows(sheet, 3, baslik, book.title_format());
        write_headers(sheet,
                      {QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"), QStringLiteral("Tutar (₺)"),
                       QStringLiteral("Açıklama")},
                      book.header_format());

        lxw_format* cell = book.bordered();
        lxw_format* amount = book.amount();
        // Kinds in their display colours; one format per colour.
        std::map<QRgb, lxw_format*> kind_formats;
        // Kinds without a valid display colour share the plain bordered format.
        const auto kind_format = [&](const QString& kind) {
            const QColor colour = format::kind_color(kind);
            if (!colour.isValid()) {
                return cell;
            }
            // A colour seen for the first time inserts a null pointer, which is filled through the
            // reference; later rows of that colour reuse the format instead of adding one per row.
            lxw_format*& f = kind_formats[colour.rgb()];
            if (!f) {
                f = book.bordered();
                // rgb() includes the alpha byte, so the mask cuts 0xFF198754 down to 0x198754.
                format_set_font_color(f, colour.rgb() & 0xFFFFFF);
            }
            return f;
        };
        double borc = 0;
        double alacak = 0;
        int row = 3;
        ExcelExporter::TransactionCells hareket;
        while (hareketler(hareket)) {
            const QString kind = hareket.islem_turu.toString();
            const double tutar = hareket.tutar.toDouble();
            // A kind other than these three is still listed, but enters neither total.
            if (kind == kind::kBorc) {
                borc += tutar;
            } else if (kind == kind::kAlacak || kind == kind::kTahsilat) {
                alacak += tutar;
            }
            write_value(sheet, row, 0, hareket.tarih, cell);
            write_text(sheet, row, 1, format::kind_name(kind), kind_format(kind));
            write_value(sheet, row, 2, hareket.tutar, amount);
            write_value(sheet, row, 3, hareket.aciklama, cell);
            ++row;
        }

        // Totals under a blank row: the debts, the payments and what is left.
        lxw_format* label = book.bordered();
        format_set_bold(label);
        lxw_format* total = book.amount();
        format_set_bold(total);
        // The sums are kept unrounded and rounded once here. Debts of 0.1 and 0.2 against a
        // payment of 0.3 leave about 5.6e-17 in doubles, which becomes zero and so is not coloured
        // as a debt.
        const double bakiye = in_cents(borc - alacak);
        lxw_format* balance =
            book.amount(bakiye > 0 ? std::optional(kGreen) : (bakiye < 0 ? std::optional(kRed) : std::nullopt));
        format_set_bold(balance);
        // After two transactions in rows 3 and 4, row is 5; this step leaves that row blank and
        // puts the totals in rows 6 to 8.
        ++row;
        const struct {
            QString text;
            double value;
            lxw_format* format;
        } totals[] = {{QStringLiteral("Toplam Borç"), in_cents(borc), total},
                      {QStringLiteral("Toplam Tahsilat"), in_cents(alacak), total},
                      {QStringLiteral("Bakiye"), bakiye, balance}};
        // Labels go under the kind column and values under the amount column, so the totals line
        // up with the figures they sum.
        for (const auto& line : totals) {
            write_text(sheet, row, 1, line.text, label);
            check(worksheet_write_number(sheet, lxw_row_t(row), 2, line.value, line.format));
            ++row;
        }
        set_widths(sheet, {12, 15, 15, 50});
        book.save();
        return true;
    } catch (const std::exception& failure) {
        report(failure.what());
        return false;
    }
}
