/*
 * Reads the account list and its totals through SQLite's C interface and shapes them for a table
 * and a status line. A caller prepares a statement on the connection, binds it and passes it to a
 * read function, which steps and resets it but never finalizes it. The rows can then be sorted and
 * moved into the model, which formats a cell only when a view asks for it.
 */
#include "floor_window.h"

#include "utils/format.h"

#include <algorithm>
#include <stdexcept>

RawLedger::RawLedger(const QString& path, int flags) {
    // SQLite usually hands back a handle even when opening fails, and a constructor that throws
    // gets no destructor call, so the handle is closed here.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        throw std::runtime_error("cannot open the ledger");
    }
}

RawLedger::~RawLedger() {
    // The v2 close tolerates statements not yet finalized: the connection is freed once the last
    // of them goes.
    sqlite3_close_v2(db_);
}

sqlite3_stmt* RawLedger::prepare(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    return statement;
}

QString RawLedger::first_text(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        result = text_of(statement, 0);
    }
    sqlite3_finalize(statement);
    return result;
}

qint64 RawLedger::active_firma() const {
    sqlite3_stmt* firma = prepare("SELECT id FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1");
    const qint64 id = sqlite3_step(firma) == SQLITE_ROW ? sqlite3_column_int64(firma, 0) : 0;
    sqlite3_finalize(firma);
    return id;
}

QString text_of(sqlite3_stmt* statement, int column) {
    // The text is fetched before its length, because this call converts the cell to UTF-8 and the
    // byte count must be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

std::vector<FloorAccount> read_accounts(sqlite3_stmt* statement, std::size_t expected) {
    std::vector<FloorAccount> rows;
    rows.reserve(expected);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // cariler's own columns come first: id, firma_id, cari_kodu, unvan, ...; then bakiye, son_islem.
        const int columns = sqlite3_column_count(statement);
        // The last two fields are counted from the end, so the number of cariler's own columns
        // does not matter: of 12 columns, bakiye is 10 and son_islem 11.
        rows.push_back({sqlite3_column_int64(statement, 0), text_of(statement, 2), text_of(statement, 3),
                        sqlite3_column_double(statement, columns - 2), text_of(statement, columns - 1)});
    }
    sqlite3_reset(statement);
    return rows;
}

void sort_by_code_descending(std::vector<FloorAccount>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const FloorAccount& a, const FloorAccount& b) {
        // Swapped operands give the descending order; equal codes keep the order they were read
        // in.
        return QString::compare(b.kod, a.kod, Qt::CaseSensitive) < 0;
    });
}

FloorTotals read_totals(sqlite3_stmt* statement) {
    FloorTotals totals;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        totals.borc = sqlite3_column_double(statement, 0);
        totals.alacak = sqlite3_column_double(statement, 1);
    }
    sqlite3_reset(statement);
    return totals;
}

QString status_line(int rows, const FloorTotals& totals) {
    return QStringLiteral("Hazır | %1 Kayıt Listelendi | Toplam Alacak: ₺%2 | Toplam Borç: ₺%3")
        .arg(rows)
        .arg(format::amount(totals.alacak), format::amount(totals.borc));
}

void FloorAccountModel::set_rows(std::vector<FloorAccount> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QVariant FloorAccountModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    const FloorAccount& row = rows_[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return row.kod;
    case 1:
        return row.unvan;
    case 2:
        return format::amount(row.bakiye);
    default:
        return row.son_islem.isEmpty() ? QStringLiteral("-") : row.son_islem;
    }
}
