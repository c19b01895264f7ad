#pragma once

#include <QList>
#include <QString>

// Runs SQL straight on a database file, past the data layer: how a test plants a foreign table, trigger
// or schema. Records a test failure when SQLite refuses it.
void run_sql(const QString& path, const char* sql);

// The first column of every row a query gives, as integers, read straight from the file.
QList<qint64> query_integers(const QString& path, const char* sql);
