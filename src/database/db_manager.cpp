/*
 * Opens the ledger on first use, keeps it as one shared object and runs SQL on its single
 * connection. Statements are prepared once and cached; the run_ helpers let SqliteFailure through,
 * and their callers here turn it into a DatabaseError with a prefix. transaction_depth_ tells the
 * failure paths who rolls back: the failing call itself when no transaction is open,
 * in_transaction otherwise.
 */
#include "database/db_manager.h"
#include "database/db_manager_internal.h"
#include "database/folder_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace db_internal;

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stays at file scope for
// read_schema to call.
static void init_schema_resource() {
    Q_INIT_RESOURCE(schema);
}

namespace db_internal {

void restrict_to_owner(const QString& path, bool folder) {
    QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (folder) {
        owner |= QFile::ExeOwner;
    }
    QFile::setPermissions(path, owner);
}

QString read_schema() {
    init_schema_resource();
    QFile file(QStringLiteral(":/database/schema.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw SqliteFailure(QStringLiteral("schema.sql bulunamadı"));
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace db_internal

// toStdString gives UTF-8, which message() decodes again, so Turkish letters survive the trip
// through what().
DatabaseError::DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

std::unique_ptr<DatabaseManager> DatabaseManager::shared_;

DatabaseManager& DatabaseManager::instance() {
    if (!shared_) {
        const QString folder = data_folder();
        // One program per data folder: a second one would fight the first for the file's locks.
        FolderLock::Outcome outcome = FolderLock::Outcome::Failed;
        std::unique_ptr<FolderLock> lock =
            FolderLock::take(QDir(folder).filePath(QStringLiteral("kuvelta.lock")), outcome);
        if (!lock) {
            if (outcome == FolderLock::Outcome::HeldElsewhere) {
                throw AlreadyRunningError(QStringLiteral("Kuvelta Veresiye bu veri klasöründe zaten çalışıyor:\n%1\n\n"
                                                         "Açık olan programı kullanın ya da kapatıp yeniden başlatın.")
                                              .arg(QDir::toNativeSeparators(folder)));
            }
            throw DatabaseError(kStartupPrefix + QStringLiteral("Kilit dosyası oluşturulamadı: ") +
                                QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("kuvelta.lock"))));
        }
        restrict_to_owner(lock->path(), false);
        // It holds customer data, the password hash and the backups, whoever made the folder.
        restrict_to_owner(folder, true);
        // The object is built aside and published only after open succeeds. If open throws,
        // manager is destroyed with the lock it holds and shared_ stays empty, so the next call
        // starts over.
        std::unique_ptr<DatabaseManager> manager(new DatabaseManager());
        manager->lock_ = std::move(lock);
        manager->open(_get_db_path());
        shared_ = std::move(manager);
    }
    return *shared_;
}

void DatabaseManager::close() {
    shared_.reset();
}

QString DatabaseManager::data_folder() {
#ifdef Q_OS_WIN
    const QString appdata = qEnvironmentVariable("APPDATA");
    if (appdata.isEmpty()) {
        throw DatabaseError(kStartupPrefix + QStringLiteral("APPDATA ortam değişkeni tanımlı değil"));
    }
    QString folder = QDir(appdata).filePath(QStringLiteral("KuveltaVeresiye"));
#else
    QString folder = QDir(QDir::homePath()).filePath(QStringLiteral(".kuveltaveresiye"));
#endif
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            throw DatabaseError(kStartupPrefix + QStringLiteral("Veri klasörü oluşturulamadı: ") + folder);
        }
        // Only a newly made folder is restricted here; instance() does it for an existing one.
        restrict_to_owner(folder, true);
    }
    return folder;
}

QString DatabaseManager::_get_db_path() {
    return QDir(data_folder()).filePath(QStringLiteral("kuvelta.db"));
}

// Keyed by the exact query text, so values belong in params: text with values built in would add
// an entry for each new value. Calls with the same text share one statement and bind it afresh.
sqlite::Statement& DatabaseManager::prepare(const QString& query) {
    auto found = statements_.find(query);
    if (found == statements_.end()) {
        found = statements_
                    .emplace(query, std::make_unique<sqlite::Statement>(connection_, query,
                                                                        sqlite::Statement::Use::Persistent))
                    .first;
    }
    return *found->second;
}

RowList DatabaseManager::run_query(const QString& query, const QVariantList& params) {
    sqlite::Statement& statement = prepare(query);
    statement.bind(params);
    return statement.fetch_all();
}

qint64 DatabaseManager::run_update(const QString& query, const QVariantList& params) {
    sqlite::Statement& statement = prepare(query);
    statement.bind(params);
    statement.run();
    // Means something only after an INSERT; after an UPDATE or DELETE it is still the id of an
    // earlier insert.
    return connection_.last_insert_id();
}

void DatabaseManager::run_script(const QString& script) {
    try {
        connection_.execute(script);
    } catch (const SqliteFailure&) {
        // A script may have begun a transaction of its own before failing, so it is undone here.
        // At a depth above zero, as with a failed COMMIT, in_transaction does the rollback.
        if (transaction_depth_ == 0) {
            connection_.rollback();
        }
        throw;
    }
}

RowList DatabaseManager::execute_query(const QString& query, const QVariantList& params) {
    try {
        return run_query(query, params);
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kQueryPrefix + failure.message());
    }
}

RowSet DatabaseManager::query_rows(const QString& query, const QVariantList& params) {
    try {
        sqlite::Statement& statement = prepare(query);
        statement.bind(params);
        return statement.fetch_set();
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kQueryPrefix + failure.message());
    }
}

qint64 DatabaseManager::execute_update(const QString& query, const QVariantList& params) {
    require_sound(kUpdatePrefix);
    try {
        return run_update(query, params);
    } catch (const SqliteFailure& failure) {
        if (transaction_depth_ == 0) {
            connection_.rollback();
        }
        throw DatabaseError(kUpdatePrefix + failure.message());
    }
}

void DatabaseManager::in_transaction(const std::function<void()>& fn) {
    if (transaction_depth_ > 0) {
        // A nested call has no savepoint: if the outer fn catches its exception, the writes made
        // before it stay and are committed with the rest.
        fn();
        return;
    }
    require_sound(kUpdatePrefix);
    try {
        // IMMEDIATE takes the write lock now, so a lock conflict shows before fn has run rather
        // than at its first write.
        run_script(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kUpdatePrefix + failure.message());
    }
    ++transaction_depth_;
    try {
        fn();
        run_script(QStringLiteral("COMMIT"));
        --transaction_depth_;
    } catch (...) {
        --transaction_depth_;
        connection_.rollback();
        // Rethrows to sort by type: a SqliteFailure gains the prefix, while anything else, such as
        // a DatabaseError from fn, goes on unchanged.
        try {
            throw;
        } catch (const SqliteFailure& failure) {
            throw DatabaseError(kUpdatePrefix + failure.message());
        }
    }
}

void DatabaseManager::require_change(const QString& missing) {
    // Counts the rows of the latest INSERT, UPDATE or DELETE, so call it straight after that
    // statement, before another one replaces the count.
    if (connection_.changes() == 0) {
        throw DatabaseError(kUpdatePrefix + missing);
    }
}
