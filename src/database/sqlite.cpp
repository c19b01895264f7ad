/*
 * Wraps the SQLite C library in a Connection that owns the handle and a Statement that is prepared
 * once and can be run many times. A run goes bind(), then one of the fetch or run methods, which
 * steps through the rows and resets the statement so it can be bound again. Failing results become
 * a Failure with a Turkish sentence chosen from the result code. SQLite keeps the error text on
 * the connection only until a later call replaces it, so the code builds the Failure before it
 * resets, finalizes or closes anything.
 */
#include "database/sqlite.h"

#include <QDir>

#include <sqlite3.h>

namespace sqlite {

Failure::Failure(const QString& message) : std::runtime_error(message.toStdString()) {}

Failure::Failure(int code, const QString& sqlite_text)
    : std::runtime_error(describe(code, sqlite_text).toStdString()), code_(code) {}

QString describe(int code, const QString& sqlite_text) {
    QString sentence;
    // Extended codes carry their primary code in the low byte: SQLITE_CONSTRAINT_TRIGGER is 1811,
    // and 1811 & 0xff is 19, SQLITE_CONSTRAINT. The tests inside the cases compare the full code
    // to tell such variants apart.
    switch (code & 0xff) {
    case SQLITE_FULL:
        sentence = QStringLiteral("Diskte yer kalmadı; biraz yer açıp yeniden deneyin.");
        break;
    case SQLITE_READONLY:
        sentence = QStringLiteral("Veritabanı dosyası ya da bulunduğu klasör salt okunur; yazma izni gerekiyor.");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        sentence = QStringLiteral("Veritabanı dosyasına erişim izni yok.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = QStringLiteral("Veritabanı başka bir program tarafından kilitlenmiş; o programı kapatıp yeniden "
                                  "deneyin.");
        break;
    case SQLITE_CORRUPT:
        sentence = QStringLiteral("Veritabanı dosyası hasarlı.");
        break;
    case SQLITE_NOTADB:
        sentence = QStringLiteral("Dosya geçerli bir veritabanı değil.");
        break;
    case SQLITE_CANTOPEN:
        sentence = QStringLiteral("Veritabanı dosyası açılamadı: dosya ya da klasörü yok, ya da erişim izni yok.");
        break;
    case SQLITE_IOERR:
        sentence = code == SQLITE_IOERR_NOMEM ? QStringLiteral("Bellek yetersiz.")
                                              : QStringLiteral("Disk okunurken ya da yazılırken bir hata oluştu.");
        break;
    case SQLITE_NOMEM:
        sentence = QStringLiteral("Bellek yetersiz.");
        break;
    case SQLITE_TOOBIG:
        sentence = QStringLiteral("Değer veritabanının sınırını aşıyor.");
        break;
    case SQLITE_CONSTRAINT:
        if (code == SQLITE_CONSTRAINT_TRIGGER) {
            return sqlite_text; // raised by one of our triggers, in Turkish
        }
        sentence = QStringLiteral("Kayıt veritabanının kurallarına uymuyor.");
        break;
    case SQLITE_MISMATCH:
        sentence = QStringLiteral("Değerin türü sütuna uymuyor.");
        break;
    default:
        sentence = QStringLiteral("Veritabanı işlemi yapılamadı.");
        break;
    }
    // The two-argument arg() replaces both markers in one pass, so a "%1" inside SQLite's own text
    // stays as it is.
    return sqlite_text.isEmpty() ? sentence : QStringLiteral("%1 (SQLite: %2)").arg(sentence, sqlite_text);
}

namespace {

// The connection's last failure; SQLite's generic text for the code where the connection kept none.
Failure last_failure(sqlite3* db, int rc) {
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    // When the connection has recorded no error, the caller's rc decides, and the text is looked
    // up for it below; otherwise the message would be SQLite's "not an error".
    const int used = code == SQLITE_OK ? rc : code;
    QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    if (text.isEmpty() || code == SQLITE_OK) {
        text = QString::fromUtf8(sqlite3_errstr(used));
    }
    return Failure(used, text);
}

} // namespace

// ---- Connection ----

Connection::~Connection() {
    if (db_) {
        // The v2 close puts off freeing the handle while statements on it are still unfinalized,
        // so a Statement destroyed after its Connection can still finalize.
        sqlite3_close_v2(db_);
    }
}

// Expects a connection with no open handle, since db_ is simply overwritten.
void Connection::open(const QString& path, Mode mode) {
    // NOMUTEX drops SQLite's lock around each connection: two threads must not use the same
    // Connection at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    // SQLite takes file names as UTF-8 on every platform, Windows included, so the local 8-bit
    // encoding would be wrong here.
    const QByteArray native = QDir::toNativeSeparators(path).toUtf8();
    const int rc = sqlite3_open_v2(native.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle, which holds the error and has to be
        // closed; it is null only when SQLite could not allocate one.
        if (!db_) {
            throw Failure(QStringLiteral("Veritabanı dosyası açılamadı: ") + path);
        }
        const Failure failure = last_failure(db_, rc);
        sqlite3_close_v2(db_);
        // Cleared so that the destructor does not close the handle a second time.
        db_ = nullptr;
        throw failure;
    }
    sqlite3_extended_result_codes(db_, 1);
}

// SQLite retries a locked database for up to this long before it reports SQLITE_BUSY; zero or less
// turns the waiting off.
void Connection::set_busy_timeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

void Connection::execute(const QString& script) {
    char* error = nullptr;
    // Runs the statements one after another and stops at the first failure. Those before it keep
    // their effect unless a transaction encloses them, and any result rows are discarded.
    const int rc = sqlite3_exec(db_, script.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The text belongs to SQLite, so it is copied before sqlite3_free, which accepts null.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db_));
        sqlite3_free(error);
        throw Failure(sqlite3_extended_errcode(db_), message);
    }
}

bool Connection::in_transaction() const {
    // Asks SQLite itself instead of keeping a flag, because some errors, a full disk for one, can
    // end the transaction on their own.
    return db_ && !sqlite3_get_autocommit(db_);
}

void Connection::rollback() {
    if (in_transaction()) {
        // The result is ignored, so this can be called while another error is being handled
        // without replacing it.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

qint64 Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE on this connection; a SELECT in between
// leaves the number as it was.
int Connection::changes() const {
    return sqlite3_changes(db_);
}

QString Connection::error_message() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("bellek yetersiz");
}

// Overwrites this connection's whole main database with the source's; -1 copies all pages in a
// single step.
void Connection::copy_from(const Connection& source) {
    sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source.db_, "main");
    if (!backup) {
        throw last_failure(db_, SQLITE_ERROR);
    }
    const int step = sqlite3_backup_step(backup, -1);
    // Called whatever the step returned, because it frees the backup object. Both codes are
    // tested: a step stopped by SQLITE_BUSY or SQLITE_LOCKED can still be followed by a finish
    // that returns SQLITE_OK.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        // The source's failure (a damaged page) is kept on the source's connection.
        const int rc = step != SQLITE_DONE ? step : finish;
        throw last_failure(sqlite3_errcode(db_) != SQLITE_OK ? db_ : source.db_, rc);
    }
}

// ---- Statement ----

Statement::Statement(const Connection& connection, const QString& sql, Use use) : db_(connection.handle()) {
    const QByteArray utf8 = sql.toUtf8();
    const unsigned int flags = use == Use::Persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    // Compiles only the first statement in sql, as no tail pointer is asked for; scripts go
    // through Connection::execute().
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), flags, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        const Failure failure = last_failure(db_, rc);
        // The destructor does not run when the constructor throws, so cleanup happens here;
        // finalizing a null statement does nothing.
        sqlite3_finalize(stmt_);
        throw failure;
    }
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        names_.append(QString::fromUtf8(sqlite3_column_name(stmt_, i)));
    }
    for (int i = 0; i < count; ++i) {
        prototype_.insert(names_[i], QVariant());
    }
    // The map's key order, as column positions (a repeated name keeps its last column, as an insert would).
    for (auto it = prototype_.cbegin(); it != prototype_.cend(); ++it) {
        // For SELECT b, a, b the map's keys are a and b, and the positions stored are 1 and 2.
        sorted_columns_.push_back(int(names_.lastIndexOf(it.key())));
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bind(const QVariantList& params) {
    // SQLite refuses to bind to a statement that is partway through its rows, hence the reset.
    // Clearing makes a parameter left out of params NULL instead of the previous run's value.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    for (int i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1. A list longer than the statement's parameters fails
        // here with a range error.
        check(bind_one(i + 1, params[i]));
    }
}

RowList Statement::fetch_all() {
    RowList rows;
    // The same statement tends to return about as many rows as last time (the account list on
    // every keystroke): reserving that many saves the list's regrowth.
    rows.reserve(last_count_);
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        rows.append(current_row());
    }
    // Throws on a failed step, so rows already read are dropped and the row estimate keeps its
    // earlier value.
    finish(rc);
    last_count_ = rows.size();
    return rows;
}

// Unlike fetch_all(), a failing step does not throw: the rows read up to then are returned and
// *failure gets the text. It is empty after a full read, and the pointer must not be null.
RowList Statement::fetch_until_failure(QString* failure) {
    RowList rows;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        rows.append(current_row());
    }
    failure->clear();
    if (rc != SQLITE_DONE) {
        *failure = last_failure(db_, rc).message();
    }
    sqlite3_reset(stmt_);
    return rows;
}

RowSet Statement::fetch_set() {
    RowSet::Builder rows(names_, last_count_, last_bytes_);
    const int count = int(names_.size());
    qsizetype found = 0;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        ++found;
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER:
                rows.add_integer(sqlite3_column_int64(stmt_, i));
                break;
            case SQLITE_FLOAT:
                rows.add_real(sqlite3_column_double(stmt_, i));
                break;
            case SQLITE_TEXT: {
                // The text call comes before the byte count because it may convert the value, and
                // the count must be that of the converted text. The pointer lasts only until the
                // next step, so add_text copies the bytes at once.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
                rows.add_text(text, sqlite3_column_bytes(stmt_, i));
                break;
            }
            case SQLITE_BLOB: {
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
                rows.add_blob(blob, sqlite3_column_bytes(stmt_, i));
                break;
            }
            default:
                rows.add_null();
                break;
            }
        }
    }
    finish(rc);
    last_count_ = found;
    // Read before rows.finish(), which moves the bytes out of the builder.
    last_bytes_ = rows.bytes_used();
    return rows.finish();
}

void Statement::run() {
    const int rc = sqlite3_step(stmt_);
    finish(rc == SQLITE_ROW ? SQLITE_DONE : rc);
}

// The callback reads the current row through the column_ methods and returns false to stop early.
// It must not bind or run this same statement, whose position the loop depends on.
void Statement::each_row(const std::function<bool()>& on_row) {
    int rc;
    try {
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            if (!on_row()) {
                rc = SQLITE_DONE;
                break;
            }
        }
    } catch (...) {
        // Without this, an exception from the callback would leave the statement mid-read and its
        // read lock held.
        sqlite3_reset(stmt_);
        throw;
    }
    finish(rc);
}

qint64 Statement::column_integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::column_real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

// The view points into SQLite's memory and ends with the next step or reset, so copy what must
// last. NULL gives an empty view.
QByteArrayView Statement::column_text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

int Statement::bind_one(int index, const QVariant& value) {
    if (value.isNull()) {
        return sqlite3_bind_null(stmt_, index);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt_, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt_, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the local array is gone
        // when this returns.
        return sqlite3_bind_blob(stmt_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// The type is that of the stored value, not the column's declared one, so a column can give an
// integer in one row and a double in the next.
QVariant Statement::column_value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                          sqlite3_column_bytes(stmt_, i)));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i)));
    default:
        return QVariant();
    }
}

// Each row starts as a copy of a row with every column name and no values: cloning that tree is
// cheaper than inserting the names one by one, and the values then go in by position.
RowMap Statement::current_row() const {
    RowMap row = prototype_;
    auto slot = row.begin();
    // Map slots and positions advance together: with columns unvan, bakiye the map starts at
    // bakiye, so sorted_columns_ is 1, 0.
    for (int i : sorted_columns_) {
        *slot = column_value(i);
        ++slot;
    }
    return row;
}

void Statement::check(int rc) {
    if (rc != SQLITE_OK) {
        const Failure failure = last_failure(db_, rc);
        sqlite3_reset(stmt_);
        throw failure;
    }
}

// Resets the statement so it holds no lock between calls; throws when the step failed.
void Statement::finish(int rc) {
    // Only SQLITE_DONE counts as success, so callers that stop at a row turn SQLITE_ROW into it
    // first.
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt_);
        return;
    }
    const Failure failure = last_failure(db_, rc);
    // After a failed step the reset returns the same error again, so its result is not checked.
    sqlite3_reset(stmt_);
    throw failure;
}

} // namespace sqlite
