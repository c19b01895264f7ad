/*
 * Flattens account rows into plain structs, then writes them to one worksheet through direct
 * libxlsxwriter calls. Variant lookups, text conversion and rounding happen in the first step, so
 * the second only walks ready values. The sheet holds a merged title, a merged time stamp, the
 * headers and then one row per account, in that order.
 */
#include "xlsx_floor.h"

#include <QDateTime>
#include <QVariant>

#include <xlsxwriter.h>

#include <cmath>
#include <stdexcept>

namespace {

// Null and empty text both become nullopt, which bare_write later turns into a bordered blank
// cell.
std::optional<std::string> utf8(const QVariant& value) {
    if (value.isNull() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

} // namespace

std::vector<PlainAccount> plain_accounts(const RowSet& rows) {
    std::vector<PlainAccount> plain;
    plain.reserve(std::size_t(rows.size()));
    for (const auto& row : rows) {
        PlainAccount account;
        int col = 0;
        // The order here fixes the index into cells, and bare_write uses that index as the column,
        // so it must match the first five headers.
        for (const char* name : {"cari_kodu", "unvan", "yetkili", "telefon", "email"}) {
            account.cells[col++] = utf8(row.value(QString::fromLatin1(name)));
        }
        // Rounds to two decimals: 1234.567 becomes 123456.7, then 123457, then 1234.57. A balance
        // of 0.004 becomes 0 and so takes the uncoloured amount format.
        account.bakiye = std::round(row.value(QStringLiteral("bakiye")).toDouble() * 100.0) / 100.0;
        account.son_islem = utf8(row.value(QStringLiteral("son_islem")));
        plain.push_back(std::move(account));
    }
    return plain;
}

void bare_write(const char* path, const std::vector<PlainAccount>& accounts, const std::string& title) {
    lxw_workbook* book = workbook_new(path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Cari Listesi");
    lxw_format* title_format = workbook_add_format(book);
    format_set_font_size(title_format, 14);
    format_set_bold(title_format);
    format_set_font_color(title_format, 0xFFFFFF);
    format_set_bg_color(title_format, 0x0D6EFD);
    format_set_align(title_format, LXW_ALIGN_CENTER);
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_font_color(header, 0xFFFFFF);
    format_set_bg_color(header, 0x495057);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* cell = workbook_add_format(book);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format* amounts[3];
    // Index 0 is for zero, 1 for positive and 2 for negative balances.
    for (lxw_format*& amount : amounts) {
        amount = workbook_add_format(book);
        format_set_border(amount, LXW_BORDER_THIN);
        format_set_num_format(amount, "#,##0.00");
    }
    format_set_font_color(amounts[1], 0x198754);
    format_set_font_color(amounts[2], 0xDC3545);

    worksheet_merge_range(sheet, 0, 0, 0, 6, title.c_str(), title_format);
    const std::string stamp =
        "Tarih: " + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
    worksheet_merge_range(sheet, 1, 0, 1, 6, stamp.c_str(), nullptr);
    const char* headers[] = {"Cari Kodu", "Ünvan", "Yetkili", "Telefon", "E-posta", "Bakiye (₺)", "Son İşlem"};
    for (lxw_col_t col = 0; col < 7; ++col) {
        worksheet_write_string(sheet, 2, col, headers[col], header);
    }
    lxw_row_t row = 3;
    for (const PlainAccount& account : accounts) {
        for (lxw_col_t col = 0; col < 5; ++col) {
            if (account.cells[col]) {
                worksheet_write_string(sheet, row, col, account.cells[col]->c_str(), cell);
            } else {
                // The library skips a blank cell that has no format; passing one keeps the border
                // on the empty cell.
                worksheet_write_blank(sheet, row, col, cell);
            }
        }
        worksheet_write_number(sheet, row, 5, account.bakiye,
                               amounts[account.bakiye > 0 ? 1 : (account.bakiye < 0 ? 2 : 0)]);
        if (account.son_islem) {
            worksheet_write_string(sheet, row, 6, account.son_islem->c_str(), cell);
        } else {
            worksheet_write_blank(sheet, row, 6, cell);
        }
        ++row;
    }
    const double widths[] = {12, 30, 20, 15, 25, 15, 15};
    for (lxw_col_t col = 0; col < 7; ++col) {
        worksheet_set_column(sheet, col, col, widths[col], nullptr);
    }
    // Closing writes the file and frees the workbook with its sheet and formats, even on an error,
    // so none of those pointers may be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR) {
        throw std::runtime_error("bare write failed");
    }
}
