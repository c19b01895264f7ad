/*
 * Finds out which tables, indexes and triggers belong to this version by running the schema text
 * in an in-memory database and reading the result back from sqlite_master. The list is made once,
 * on first use, and the lookups and DROP scripts here all work from it.
 */
#include "database/db_manager_internal.h"

namespace db_internal {

QString archive_schema() {
    return QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS hareketler_arsiv (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cari_id INTEGER NOT NULL,
    tarih DATE NOT NULL,
    islem_turu TEXT NOT NULL,
    tutar REAL NOT NULL DEFAULT 0,
    aciklama TEXT,
    donem TEXT NOT NULL,
    kayit_tarihi TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (cari_id) REFERENCES cariler (id)
);
CREATE INDEX IF NOT EXISTS idx_hareketler_arsiv_cari_donem ON hareketler_arsiv (cari_id, donem);
)");
}

namespace {

QList<SchemaObject> read_own_schema() {
    sqlite::Connection memory;
    memory.open(QStringLiteral(":memory:"), sqlite::Connection::Mode::ReadWriteCreate);
    memory.execute(read_schema() + archive_schema());
    // Leaves out SQLite's internal objects, which cannot be created by a script. Rowid order is
    // creation order, so an index or trigger follows its table.
    sqlite::Statement objects(memory, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                     "WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    QList<SchemaObject> found;
    for (const RowMap& row : objects.fetch_all()) {
        found.append({row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("name")).toString(),
                      row.value(QStringLiteral("tbl_name")).toString(), row.value(QStringLiteral("sql")).toString()});
    }
    return found;
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

const QList<SchemaObject>& own_schema() {
    // If reading throws, the list stays unset and the next call tries again.
    static const QList<SchemaObject> objects = read_own_schema();
    return objects;
}

// Returns null for an unknown name; otherwise the pointer leads into the static list, so it stays
// valid and must not be deleted.
const SchemaObject* own_object(const QString& name) {
    for (const SchemaObject& object : own_schema()) {
        if (object.name == name) {
            return &object;
        }
    }
    return nullptr;
}

QString drop_statement(const SchemaObject& object) {
    return QStringLiteral("DROP %1 IF EXISTS %2;").arg(object.type.toUpper(), quoted(object.name));
}

// Gives an empty script when the table has no triggers.
QString drop_own_triggers_on(const QString& table) {
    QString script;
    for (const SchemaObject& object : own_schema()) {
        if (object.type == QLatin1String("trigger") && object.table == table) {
            script += drop_statement(object);
        }
    }
    return script;
}

} // namespace db_internal
