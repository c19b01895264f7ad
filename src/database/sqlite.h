#pragma once

#include "database/row_set.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using RowMap = QVariantMap;
using RowList = QList<QVariantMap>;

// The one place that speaks SQLite's C interface: a connection and its statements, each owning its handle.
namespace sqlite {

// How long every connection of ours waits for another's lock: long enough for a program that opens the
// ledger for a moment (a backup tool), short enough that the operator never waits on a frozen window.
constexpr int kBusyTimeoutMs = 5000;

// A failure with its message; callers add their prefix.
class Failure final : public std::runtime_error {
public:
    // Our own text, already fit for the operator.
    explicit Failure(const QString& message);
    // SQLite's failure: the operator's sentence for the result code, SQLite's own text after it.
    Failure(int code, const QString& sqlite_text);
    QString message() const { return QString::fromUtf8(what()); }
    // SQLite's extended result code; 0 for a failure of our own.
    int code() const { return code_; }

private:
    int code_ = 0;
};

// What the operator reads for a SQLite failure: a Turkish sentence for the result code, then SQLite's
// English text in brackets for support. A message raised by one of our triggers is already Turkish and
// stands alone.
QString describe(int code, const QString& sqlite_text);

class Connection final {
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file; throws SQLite's message, or "Veritabanı dosyası açılamadı: <path>" when it has none.
    void open(const QString& path, Mode mode);
    // How long a statement waits for another connection's lock before it fails.
    void set_busy_timeout(int milliseconds);

    // Runs a script of one or more statements without parameters.
    void execute(const QString& script);
    // True while a transaction is open (SQLite is not in autocommit mode).
    bool in_transaction() const;
    // Rolls back the open transaction, if any; used on the way out of a failure, so it reports nothing.
    void rollback();
    qint64 last_insert_id() const;
    // Rows changed by the last insert, update or delete.
    int changes() const;
    // SQLite's message for the last failure on this connection.
    QString error_message() const;

    // Replaces this database's whole content by the source's, through SQLite's online backup: it takes the
    // locks and bumps the change counter, so other connections to this file re-read what changed.
    void copy_from(const Connection& source);

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement with its column names read once. Rows come back as maps from column name to
// value (SQL NULL as a null QVariant), or as one row set.
class Statement final {
public:
    // A persistent statement is meant to be kept and reused for the life of the connection.
    enum class Use { Once, Persistent };

    Statement(const Connection& connection, const QString& sql, Use use = Use::Once);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Resets the statement and binds the values to ?1, ?2, ... in order.
    void bind(const QVariantList& params);
    RowList fetch_all();
    // The rows up to a failure, and the failure's text in `failure` (empty when there was none): a check
    // of a damaged file reports what it found before it stopped.
    RowList fetch_until_failure(QString* failure);
    // The rows as one set: names shared, values in one array.
    RowSet fetch_set();
    // Steps once, for a statement that returns no rows.
    void run();
    // Steps through the rows, calling on_row for each until it returns false, for a read that may stop
    // early; the statement is reset afterwards however it ends. Inside on_row the column_* calls read the
    // current row (a text stays valid until the next step).
    void each_row(const std::function<bool()>& on_row);
    qint64 column_integer(int column) const;
    double column_real(int column) const;
    QByteArrayView column_text(int column) const;

private:
    int bind_one(int index, const QVariant& value);
    QVariant column_value(int i) const;
    RowMap current_row() const;
    void check(int rc);
    void finish(int rc);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QStringList names_;
    RowMap prototype_;
    std::vector<int> sorted_columns_;
    qsizetype last_count_ = 0;
    qsizetype last_bytes_ = 0;
};

} // namespace sqlite
