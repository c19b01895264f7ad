/*
 * Opens its own SQLite connection for each call and closes it before returning. run_sql() reports
 * errors as test failures, while query_integers() warns and returns an empty or partial list.
 */
#include "support/raw_sql.h"

#include <QtTest>

#include <sqlite3.h>

void run_sql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases its buffer.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    // QVERIFY2 returns on failure, so it comes after the close.
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

QList<qint64> query_integers(const QString& path, const char* sql) {
    QList<qint64> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        qWarning("cannot open %s", qPrintable(path));
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return values;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        qWarning("%s", sqlite3_errmsg(db));
    }
    // After a failed prepare the statement is null and the loop is skipped.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        values.append(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}
