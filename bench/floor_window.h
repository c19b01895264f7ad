#pragma once

// What the bare floors share: their own SQLite connection, the account list read raw into plain
// structs, and the bare model and status line that show it. Nothing here goes through the program's
// data layer or windows; only its style sheet and number format are used, so a floor looks the same.

#include <QAbstractTableModel>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <vector>

// A connection of a floor's own, closed with it. Throws std::runtime_error when the file does not open.
class RawLedger final {
public:
    explicit RawLedger(const QString& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ~RawLedger();
    RawLedger(const RawLedger&) = delete;
    RawLedger& operator=(const RawLedger&) = delete;

    sqlite3* handle() const { return db_; }
    // A statement kept for many runs; the caller finalizes it. Throws with SQLite's message.
    sqlite3_stmt* prepare(const char* sql) const;
    // The first column of the first row, or empty.
    QString first_text(const char* sql) const;
    // The company the program opens: the first active one (0 when there is none).
    qint64 active_firma() const;

private:
    sqlite3* db_ = nullptr;
};

// A text column as QString (a null cell reads empty).
QString text_of(sqlite3_stmt* statement, int column);

struct FloorAccount {
    qint64 id = 0;
    QString kod;
    QString unvan;
    double bakiye = 0;
    QString son_islem;
};

// The data layer's account list statement: cariler's own columns, then bakiye and son_islem; ?1 is the
// company, ?2 (search only) the text looked for.
inline constexpr const char* kAccountList =
    "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, "
    "t.son_islem AS son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
    "WHERE c.firma_id = ?1 ORDER BY c.unvan";
inline constexpr const char* kAccountSearch =
    "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, "
    "t.son_islem AS son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
    "WHERE c.firma_id = ?1 AND (c.unvan LIKE '%' || ?2 || '%' OR c.cari_kodu LIKE '%' "
    "|| ?2 || '%') ORDER BY c.unvan";
inline constexpr const char* kAccountTotals =
    "SELECT COALESCE(SUM(toplam_borc), 0.0), COALESCE(SUM(toplam_alacak), 0.0) "
    "FROM cari_toplamlari WHERE firma_id = ?";

// Steps a bound statement of the account list's shape to its end and resets it.
std::vector<FloorAccount> read_accounts(sqlite3_stmt* statement, std::size_t expected = 0);
// The order the main window shows first: by code, descending.
void sort_by_code_descending(std::vector<FloorAccount>& rows);

struct FloorTotals {
    double borc = 0;
    double alacak = 0;
};
// Steps a bound totals statement once and resets it.
FloorTotals read_totals(sqlite3_stmt* statement);
// The main window's status line for that many rows and those totals.
QString status_line(int rows, const FloorTotals& totals);

// Code, title, balance and last date, as the account table shows them.
class FloorAccountModel final : public QAbstractTableModel {
public:
    FloorAccountModel() = default;
    explicit FloorAccountModel(std::vector<FloorAccount> rows) : rows_(std::move(rows)) {}
    void set_rows(std::vector<FloorAccount> rows);
    const std::vector<FloorAccount>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<FloorAccount> rows_;
};
