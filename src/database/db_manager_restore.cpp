/*
 * Builds a new ledger database out of a private copy of a backup, in one transaction. The copy is
 * attached as yedek beside an empty database that gets this version's tables; each copied table is
 * checked before and after its rows are taken over. Bad values are gathered across the tables
 * rather than stopping at the first, and one of them is enough to abandon the whole result. Only
 * then come the id counters, the remaining schema objects and the kept figures, in that order,
 * ahead of the commit.
 */
#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace db_internal;

namespace {

// Used twice: as the row limit within one table and as the cap on lines in the whole message.
constexpr int kShownProblems = 5;

// One column of our own table, as its definition declares it.
struct Column {
    QString name;
    QString type;
    bool not_null = false;
    // True for each column of the primary key, so a key of several columns marks them all.
    bool key = false;
};

// A rule a value must keep to be taken over: the SQL test of a bad value, and the reason shown for it.
struct Rule {
    QString column;
    QString bad; // an SQL condition over the column, true for a value that cannot be right
    // Called only with a value that the condition has matched, so it words the fault and does not
    // test again.
    std::function<QString(const QVariant&)> reason;
};

QString quoted(const QString& name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString shown_value(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("boş");
    }
    if (value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble())) {
        return value.toDouble() < 0 ? QStringLiteral("eksi sonsuz") : QStringLiteral("sonsuz");
    }
    if (value.typeId() == QMetaType::QByteArray) {
        return QStringLiteral("ikili veri");
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return QLatin1Char('\'') + (text.size() > 40 ? text.left(40) + QStringLiteral("…") : text) + QLatin1Char('\'');
    }
    return value.toString();
}

QString not_an_integer(const QVariant& value) {
    return value.isNull() ? QStringLiteral("boş") : QStringLiteral("bir tam sayı değil (%1)").arg(shown_value(value));
}

// A Double gets here only when it is infinite, since finite ones pass the rule; other types are
// reported as no number at all.
QString not_a_number(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("boş");
    }
    return value.typeId() == QMetaType::Double ? QStringLiteral("sonlu bir sayı değil (%1)").arg(shown_value(value))
                                               : QStringLiteral("bir sayı değil (%1)").arg(shown_value(value));
}

QString empty(const QVariant&) {
    return QStringLiteral("boş");
}

// The first few problems across all tables, and how many there were.
struct Problems {
    QStringList shown;
    qint64 count = 0;

    // The number found may exceed the lines given, as the queries stop at the limit. With 12 bad
    // rows in one table, 5 lines are kept and count becomes 12, so text() ends by announcing 7
    // more.
    void add(qint64 found, const QStringList& first) {
        for (const QString& line : first) {
            if (shown.size() < kShownProblems) {
                shown << line;
            }
        }
        count += found;
    }
    QString text() const {
        QString out = QStringLiteral("Yedekteki bazı değerler bu sürümde kullanılamaz; yedek geri yüklenmedi ve mevcut "
                                     "veritabanı değişmedi:");
        for (const QString& line : shown) {
            out += QStringLiteral("\n• ") + line;
        }
        if (count > shown.size()) {
            out += QStringLiteral("\n… ve %1 sorun daha").arg(count - shown.size());
        }
        return out;
    }
};

} // namespace

// Works in two steps on separate connections: the first checks the backup copy and changes its
// journal mode, and its block ends so that it is closed before the second attaches the same file.
// Whatever target held before is lost. SQLite failures leave here as DatabaseError.
void DatabaseManager::prepare_restored_copy(const QString& backup_copy, const QString& target) {
    try {
        {
            DatabaseManager source;
            source.connection_.open(backup_copy, sqlite::Connection::Mode::ReadWrite);
            source.connection_.set_busy_timeout(kBusyTimeoutMs);
            source.check_ledger(true);
            // The copy is private: in the rollback-journal mode it is read with no -wal or -shm beside it.
            source.run_script(QStringLiteral("PRAGMA journal_mode = DELETE"));
        }
        {
            // The file is made empty first, so its access is restricted before any record is
            // written into it. SQLite takes an empty file as a new database.
            QFile created(target);
            if (!created.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                throw SqliteFailure(QStringLiteral("Geçici dosya oluşturulamadı: ") + created.errorString());
            }
        }
        restrict_to_owner(target, false);
        DatabaseManager fresh;
        fresh.connection_.open(target, sqlite::Connection::Mode::ReadWrite);
        fresh.connection_.set_busy_timeout(kBusyTimeoutMs);
        fresh.copy_records_from(backup_copy);
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(failure.message());
    }
}

// Expects connection_ to be open on an empty database: the tables are created from their plain
// definitions, and one that already existed would stop the copy.
void DatabaseManager::copy_records_from(const QString& backup_copy) {
    {
        sqlite::Statement attach(connection_, QStringLiteral("ATTACH DATABASE ? AS yedek"));
        attach.bind({backup_copy});
        attach.run();
    }
    // Runs on success and on every exception alike. The rollback must come first, because SQLite
    // will not detach a database that is still part of an open transaction; after the COMMIT there
    // is nothing left to undo. The failure is caught because an exception leaving a destructor
    // would end the program.
    struct Detach {
        sqlite::Connection& connection;
        ~Detach() {
            connection.rollback();
            try {
                connection.execute(QStringLiteral("DETACH DATABASE yedek"));
            } catch (const SqliteFailure&) {
                // Closing the connection lets the file go all the same.
            }
        }
    } detach{connection_};

    run_script(QStringLiteral("BEGIN IMMEDIATE"));
    // This version's tables, empty; the rest of the schema comes after the records, so the totals
    // triggers do not run once per copied row.
    for (const SchemaObject& own : own_schema()) {
        if (own.type == QLatin1String("table")) {
            run_script(own.sql + QLatin1Char(';'));
        }
    }
    Problems problems;
    for (const LedgerTable& table : kLedgerTables) {
        if (!table.copied) {
            continue;
        }
        QStringList theirs;
        for (const RowMap& row :
             run_query(QStringLiteral("SELECT name FROM pragma_table_info(?, 'yedek')"), {table.name})) {
            theirs << row.value(QStringLiteral("name")).toString();
        }
        if (theirs.isEmpty()) {
            continue; // not in the backup: it stays empty, as a start would create it
        }
        // Only our own column names become SQL; the backup's are only looked up.
        QList<Column> columns;
        // Stays empty when the table has no INTEGER key shared with the backup; then bad rows are
        // named by position and the search for repeated ids is left out.
        QString key;
        for (const RowMap& row :
             run_query(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?, "
                                      "'main')"),
                       {table.name})) {
            const Column column{row.value(QStringLiteral("name")).toString(),
                                row.value(QStringLiteral("type")).toString().toUpper(),
                                row.value(QStringLiteral("notnull")).toLongLong() != 0,
                                row.value(QStringLiteral("pk")).toLongLong() != 0};
            // A column left out here is not in the INSERT either. A new NOT NULL column therefore
            // needs a default in the schema, or the copy fails on the first row.
            if (!theirs.contains(column.name)) {
                continue; // a column this version added: its default
            }
            if (column.key && column.type == QLatin1String("INTEGER")) {
                key = column.name;
            }
            columns << column;
        }

        // Before the copy, in the backup: what our table would refuse outright.
        QList<Rule> before;
        if (!key.isEmpty()) {
            const QString c = quoted(key);
            // Accepts what SQLite can store as the key without loss: 7, '7' and 7.0 pass, while
            // '07', 7.5 and null are caught. A null has to be caught because the INSERT would
            // quietly give that row a new id.
            before.append({key,
                           QStringLiteral("NOT (typeof(%1) = 'integer' OR (typeof(%1) = 'text' AND %1 = "
                                          "CAST(CAST(%1 AS INTEGER) AS TEXT)) OR (typeof(%1) = 'real' AND %1 = "
                                          "CAST(%1 AS INTEGER)))")
                               .arg(c),
                           not_an_integer});
        }
        for (const Column& column : columns) {
            // One null would make the INSERT fail with SQLite's own message; counting them first
            // lets the report name the rows. The INTEGER key is left out since its rule already
            // matches null.
            if (column.not_null && !column.key) {
                before.append({column.name, quoted(column.name) + QStringLiteral(" IS NULL"), empty});
            }
        }
        // Counts the rows of a table that break at least one rule, adds them with a few examples
        // to problems, and returns the count. A row that breaks two rules counts once.
        const auto check = [&](const QString& from, const QList<Rule>& rules, bool by_row) {
            if (rules.isEmpty()) {
                return qint64(0);
            }
            // Two CASE expressions are built from the same conditions in the same order, so both
            // settle on the first rule that matches: one gives its index in rules, the other the
            // offending value.
            QStringList bad, which, value;
            for (int i = 0; i < rules.size(); ++i) {
                bad << QLatin1Char('(') + rules[i].bad + QLatin1Char(')');
                which << QStringLiteral("WHEN %1 THEN %2").arg(bad.last()).arg(i);
                value << QStringLiteral("WHEN %1 THEN %2").arg(bad.last(), quoted(rules[i].column));
            }
            const QString any = bad.join(QStringLiteral(" OR "));
            const qint64 found = run_query(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(from, any), {})
                                     .first()
                                     .first()
                                     .toLongLong();
            if (found == 0) {
                return found;
            }
            const QString id = key.isEmpty() ? QStringLiteral("NULL") : quoted(key);
            QStringList lines;
            // Rows are numbered in the inner query, before the good ones are filtered out, so the
            // number is the row's place in the whole table: a bad third row is shown as 3 even if
            // it is the only one.
            for (const RowMap& row : run_query(
                     QStringLiteral(
                         "SELECT * FROM (SELECT row_number() OVER (ORDER BY rowid) AS n, %1 AS k, CASE %2 END AS r, "
                         "CASE %3 END AS v FROM %4) WHERE r IS NOT NULL LIMIT %5")
                         .arg(id, which.join(QLatin1Char(' ')), value.join(QLatin1Char(' ')), from)
                         .arg(kShownProblems),
                     {})) {
                const Rule& rule = rules[row.value(QStringLiteral("r")).toInt()];
                // Before the copy the key itself may be the bad value, so the position identifies
                // the row; afterwards the key is known to be an integer and is shown instead.
                const QString where = by_row
                                          ? QStringLiteral("%1. satır").arg(row.value(QStringLiteral("n")).toLongLong())
                                          : QStringLiteral("%1 %2").arg(key, row.value(QStringLiteral("k")).toString());
                lines << QStringLiteral("%1, %2: %3 %4")
                             .arg(table.name, where, rule.column, rule.reason(row.value(QStringLiteral("v"))));
            }
            problems.add(found, lines);
            return found;
        };
        const QString from_backup = QStringLiteral("yedek.") + quoted(table.name);
        const QString from_ours = QStringLiteral("main.") + quoted(table.name);
        // These rows would make the INSERT fail, so the table is skipped, but the loop goes on so
        // that the message covers the other tables too.
        if (check(from_backup, before, true) > 0) {
            continue;
        }
        // Ids are compared as the integers they will become: 7 and '7' are distinct in the backup
        // but would collide in our key. The count added is of repeated ids, not of the rows
        // carrying them.
        if (!key.isEmpty()) {
            const RowList twice =
                run_query(QStringLiteral("SELECT CAST(%1 AS INTEGER) AS k FROM %2 GROUP BY k HAVING count(*) > 1")
                              .arg(quoted(key), from_backup),
                          {});
            if (!twice.isEmpty()) {
                QStringList lines;
                for (const RowMap& row : twice.mid(0, kShownProblems)) {
                    lines << QStringLiteral("%1: %2 %3 birden çok satırda")
                                 .arg(table.name, key, row.value(QStringLiteral("k")).toString());
                }
                problems.add(twice.size(), lines);
                continue;
            }
        }

        // The same list serves both sides of the INSERT, so columns are paired by name and the
        // backup may hold them in another order.
        QStringList names;
        for (const Column& column : columns) {
            names << quoted(column.name);
        }
        run_script(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                       .arg(from_ours, names.join(QStringLiteral(", ")), from_backup));

        // After the copy, in our table: what its column types made of the values.
        QList<Rule> after;
        for (const Column& column : columns) {
            const QString c = quoted(column.name);
            // typeof gives 'null' for a null, which would fail the type tests below; columns that
            // allow null need this exemption.
            const QString null_ok = column.not_null ? QString() : QStringLiteral("%1 IS NOT NULL AND ").arg(c);
            // An INTEGER column turns '12' into 12 on insertion but keeps 'abc' as text and 2.5 as
            // a real, so what is left with another type could not be converted.
            if (column.type == QLatin1String("INTEGER") && !column.key) {
                after.append({column.name, null_ok + QStringLiteral("typeof(%1) <> 'integer'").arg(c), not_an_integer});
            } else if (column.type == QLatin1String("REAL")) {
                // The limit is the largest finite double, so among reals only the infinities
                // exceed it.
                after.append({column.name,
                              null_ok + QStringLiteral("(typeof(%1) NOT IN ('integer', 'real') OR abs(%1) > "
                                                       "1.7976931348623157e308)")
                                            .arg(c),
                              not_a_number});
            }
            // These two rules go by column name, in whichever table it occurs. The pattern wants
            // exactly ten characters: 2024-05-01 passes, 2024-5-1 or a date followed by a time
            // does not.
            if (column.name == QLatin1String("tarih")) {
                after.append(
                    {column.name, QStringLiteral("%1 NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'").arg(c),
                     [](const QVariant& v) {
                         return QStringLiteral("YYYY-AA-GG biçiminde bir tarih değil (%1)").arg(shown_value(v));
                     }});
            } else if (column.name == QLatin1String("islem_turu")) {
                after.append({column.name, QStringLiteral("%1 NOT IN ('BORC', 'ALACAK', 'TAHSILAT')").arg(c),
                              [](const QVariant& v) {
                                  return QStringLiteral("BORC, ALACAK ya da TAHSILAT değil (%1)").arg(shown_value(v));
                              }});
            }
        }
        check(from_ours, after, key.isEmpty());
    }
    // Thrown before the COMMIT, so detach rolls back the tables and rows written so far.
    if (problems.count > 0) {
        throw SqliteFailure(problems.text());
    }

    // Ids are never given twice: the backup's counters go on, and no new account takes the id that
    // archived or current rows still carry.
    const bool backup_has_counters =
        !run_query(QStringLiteral("SELECT 1 FROM yedek.sqlite_master WHERE name = 'sqlite_sequence'"), {}).isEmpty();
    for (const SchemaObject& own : own_schema()) {
        if (own.type != QLatin1String("table") || !own.sql.contains(QLatin1String("AUTOINCREMENT"))) {
            continue;
        }
        // The copy has already raised our counter to the highest id inserted, but the backup's may
        // be higher where its last rows were deleted. With 8 copied and 12 in the backup, 12 is
        // kept and the next id is 13.
        qint64 counter =
            run_query(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM main.sqlite_sequence WHERE name = ?"),
                      {own.name})
                .first()
                .first()
                .toLongLong();
        if (backup_has_counters) {
            const RowList theirs = run_query(QStringLiteral("SELECT MAX(seq) FROM yedek.sqlite_sequence WHERE name = ? "
                                                            "AND typeof(seq) = 'integer'"),
                                             {own.name});
            counter = std::max(counter, theirs.first().first().toLongLong());
        }
        // Movements may name an account that is no longer in cariler: if one carries 20 while the
        // counter is 12, the counter becomes 20. MAX over empty tables is null, which reads as 0.
        if (own.name == QLatin1String("cariler")) {
            counter = std::max(counter, run_query(QStringLiteral("SELECT MAX(m) FROM (SELECT MAX(cari_id) AS m FROM "
                                                                 "main.hareketler UNION ALL SELECT MAX(cari_id) FROM "
                                                                 "main.hareketler_arsiv)"),
                                                  {})
                                            .first()
                                            .first()
                                            .toLongLong());
        }
        if (counter <= 0) {
            continue;
        }
        // The row may be missing, when nothing was copied into the table, or present; deleting and
        // inserting covers both and leaves one row per name.
        run_update(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?"), {own.name});
        run_update(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"), {own.name, counter});
    }

    for (const SchemaObject& own : own_schema()) {
        if (own.type != QLatin1String("table")) {
            run_script(own.sql + QLatin1Char(';'));
        }
    }
    // The triggers did not see the copied rows, so this has to follow the copy. It also stays
    // ahead of the COMMIT, so that a failure here discards everything.
    rebuild_kept_figures();
    run_script(QStringLiteral("COMMIT"));
}
