#pragma once

#include <QString>

// Runs SQL straight on a database file, past the data layer: how a test plants a foreign table, trigger
// or schema. Records a test failure when SQLite refuses it.
void run_sql(const QString& path, const char* sql);
