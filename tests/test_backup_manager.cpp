/*
 * Runs Qt tests that back up a ledger, restore it and check what reaches the disk. Tests that need
 * a ledger start with a TempHome and fill or open it through the shared DatabaseManager, then hand
 * its path to a BackupManager. Results are judged from three sides: the raw bytes, times and
 * permission bits of the files, queries on separate read-only connections, and reads through the
 * shared connection. That connection stays open while a restore replaces the contents beneath it,
 * so several tests close it at the end to see what the next opening finds.
 */
#include "database/db_manager.h"
#include "support/raw_sql.h"
#include "support/temp_home.h"
#include "utils/backup_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// An unreadable file and an empty one both come back as an empty array, so a comparison of two
// results says nothing about whether the files could be opened.
QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. A failed QVERIFY is recorded as a test failure but returns from
// this helper, not from the test that called it.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void set_mtime(const QString& path, const QDateTime& when) {
    // Setting a time needs an open file. ReadWrite is used because WriteOnly alone would make
    // QFile truncate the contents.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The file's own owner, group and other bits (the *User flags are the current user's access).
QFile::Permissions mode(const QString& path) {
    // With the current user's flags masked out, a file of mode 0600 compares equal to kOwnerOnly
    // whoever runs the tests.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// One statement on a fresh connection of its own; the first column of the first row.
QString scalar(const QString& path, const char* sql) {
    // The connection sees committed data in the file, not the page cache of the shared connection.
    // A failed open, bad SQL, no row or a NULL value all give an empty string, so a test that
    // expects text cannot pass by accident.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    // The statement has to go before the connection: sqlite3_close refuses to close while one is
    // still unfinalized. Finalizing a null statement, as after a failed prepare, does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// The account titles of company 1, which is the id the first company of a fresh ledger gets. Read
// through the shared connection, and opens the ledger again when a test has just closed it.
QStringList unvanlar() {
    QStringList names;
    for (const auto& row : DatabaseManager::instance().cari_listele(1)) {
        names << row.value(QStringLiteral("unvan")).toString();
    }
    return names;
}

// Holds no *User flags because mode() strips them before the comparison.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Safety copies and prepared copies of a restore, and half-written backups.
QStringList safety_copies(const TempHome& home) {
    // The pattern temp_* also catches the -wal, -shm and -journal companions of a temporary
    // database in the data folder. A folder that does not exist adds nothing, so an empty list
    // means that no leftovers were found.
    return QDir(home.data_folder()).entryList({QStringLiteral("temp_*")}, QDir::Files) +
           QDir(home.data_folder() + QStringLiteral("/backups")).entryList({QStringLiteral("*.part")}, QDir::Files);
}

// A ledger with one company and the given accounts, each with a few transactions (a few pages long).
qint64 seed_ledger(const QStringList& names) {
    // Each account gets amounts 0 to 199, all BORC, so its debt is 199 * 200 / 2 = 19900, the
    // figure the tests compare balances with. In a fresh ledger the first account has id 1 and
    // transactions 1 to 200, the second id 2 and transactions 201 to 400; tests that alter a row
    // by id rely on this.
    auto& db = DatabaseManager::instance();
    qint64 firma = 0;
    // One transaction around all the inserts spares a commit to disk for each row.
    db.in_transaction([&] {
        firma = db.firma_ekle(QStringLiteral("Firma"));
        for (const QString& name : names) {
            const qint64 cari = db.cari_ekle(firma, name, name);
            for (int i = 0; i < 200; ++i) {
                // The repeated text makes the rows long enough to spread over many pages, which
                // the tests that cut or overwrite pages depend on.
                db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), i,
                                QStringLiteral("açıklama %1 ").arg(i).repeated(4));
            }
        }
    });
    return firma;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot whose name ends in _data fills the
// rows for the test of the same name, which then runs once for each row.
class BackupManagerTest final : public QObject {
    Q_OBJECT
private slots:
    // Follows one backup from creation through listing to deletion by age, and checks that name,
    // contents, time and permissions each come from the right source.
    void backup_is_a_faithful_copy() {
        TempHome home;
        seed_ledger({QStringLiteral("Ali")});
        // Written last, just before the backup, so the copy must include the latest committed row
        // and not only the seeded ones.
        DatabaseManager::instance().cari_ekle(1, QStringLiteral("X"), QStringLiteral("Son yazılan"));
        const QString db_path = home.db_path();
        // The ledger is made readable for its group on purpose: if the backup merely inherited the
        // bits, the owner-only check below would fail.
        QVERIFY(QFile::setPermissions(db_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ReadGroup));
        // The extra minute puts the age clearly between the limits of 2 and 4 days used for the
        // clean-up below. The time is set after the last write, since a later write would move it.
        const QDateTime three_days_ago = QDateTime::currentDateTime().addDays(-3).addSecs(-60);
        set_mtime(db_path, three_days_ago);

        BackupManager manager(db_path);
        // The constructor alone has to create the backups folder; listing and clean-up must then
        // cope with it being empty.
        QVERIFY(QFileInfo(QDir(home.data_folder()).filePath(QStringLiteral("backups"))).isDir());
        QVERIFY(manager.yedek_listele().isEmpty());
        QCOMPARE(manager.eski_yedekleri_temizle(), 0);

        // The second value is the path of the backup on success and an error message on failure,
        // which is why it is printed when the check fails.
        const auto [ok, path] = manager.yedek_al();
        QVERIFY2(ok, qPrintable(path));
        const QFileInfo info(path);
        QCOMPARE(info.absolutePath(), QDir(home.data_folder()).filePath(QStringLiteral("backups")));
        // The \A and \z anchors require the whole name to match. The prefix kuvelta_backup_ has 15
        // characters and the stamp another 15, so mid(15, 15) below cuts out exactly the date and
        // time.
        QVERIFY2(QRegularExpression(QStringLiteral("\\Akuvelta_backup_[0-9]{8}_[0-9]{6}\\.db\\z"))
                     .match(info.fileName())
                     .hasMatch(),
                 qPrintable(info.fileName()));
        // The stamp is the moment of the backup, the file's time the ledger's last change.
        const QDateTime stamp = QDateTime::fromString(info.fileName().mid(15, 15), QStringLiteral("yyyyMMdd_HHmmss"));
        QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
        // Byte equality is stronger than equal rows: it also covers page layout, header and free
        // space.
        QCOMPARE(bytes(path), bytes(db_path));
        QCOMPARE(info.lastModified().toSecsSinceEpoch(), three_days_ago.toSecsSinceEpoch());
        // Owner only, whatever the ledger's own bits.
        QCOMPARE(mode(path), kOwnerOnly);
        QCOMPARE(scalar(path, "SELECT unvan FROM cariler ORDER BY id DESC LIMIT 1"), QStringLiteral("Son yazılan"));

        // The listed date is the file's modification time, here three days back, and not the stamp
        // in the name, which says today.
        const auto listed = manager.yedek_listele();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].value(QStringLiteral("dosya_adi")).toString(), info.fileName());
        QCOMPARE(listed[0].value(QStringLiteral("yol")).toString(), path);
        QCOMPARE(listed[0].value(QStringLiteral("boyut")).toLongLong(), info.size());
        QCOMPARE(listed[0].value(QStringLiteral("tarih")).toDateTime().toSecsSinceEpoch(),
                 three_days_ago.toSecsSinceEpoch());

        // Age is counted from the file time. At three days and a minute the backup survives a
        // limit of 4 days and falls to a limit of 2, although its name carries today's date. The
        // return value is the number of files deleted.
        QCOMPARE(manager.eski_yedekleri_temizle(4), 0);
        QCOMPARE(manager.eski_yedekleri_temizle(2), 1);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(db_path));
    }

    void listing_and_clean_up_touch_only_backups() {
        TempHome home;
        // Opening the shared instance is enough to create a ledger in the temporary home; no
        // records are needed here.
        DatabaseManager::instance();
        BackupManager manager(home.db_path());
        const QDir dir(manager.backup_dir());
        const QDateTime old = QDateTime::currentDateTime().addDays(-40);
        // Three of these seven names count as backups: the two with a stamp and the one ending in
        // elle, because the prefix and the .db ending decide, not the digits. The others each miss
        // by one detail, such as another prefix, a further .bak ending or a capital K.
        for (const char* name : {"kuvelta_backup_20240101_000000.db", "kuvelta_backup_20240315_143005.db",
                                 "kuvelta_backup_elle.db", "temp_backup_20240101_000000.db", "baska.db",
                                 "kuvelta_backup_20240101_000000.db.bak", "Kuvelta_backup_20240101_000000.db"}) {
            write_file(dir.filePath(QString::fromLatin1(name)), "x");
            set_mtime(dir.filePath(QString::fromLatin1(name)), old);
        }
        // Keeps its present modification time, so it is new by age although its name lies far in
        // the future.
        write_file(dir.filePath(QStringLiteral("kuvelta_backup_20991231_000000.db")), "yeni");

        QStringList names;
        for (const auto& entry : manager.yedek_listele()) {
            names << entry.value(QStringLiteral("dosya_adi")).toString();
        }
        // The order is by name, descending: the letter e sorts above digits, then come 2099, March
        // 2024 and January 2024. Order by time would have put the 2099 file first, as it is the
        // only new one.
        QCOMPARE(names, (QStringList{QStringLiteral("kuvelta_backup_elle.db"),
                                     QStringLiteral("kuvelta_backup_20991231_000000.db"),
                                     QStringLiteral("kuvelta_backup_20240315_143005.db"),
                                     QStringLiteral("kuvelta_backup_20240101_000000.db")}));
        // The three backups of 40 days go. The 2099 file stays because of its fresh time, and the
        // four other old files stay because their names are not those of backups.
        QCOMPARE(manager.eski_yedekleri_temizle(30), 3);
        QCOMPARE(QDir(manager.backup_dir()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Kuvelta_backup_20240101_000000.db"), QStringLiteral("baska.db"),
                              QStringLiteral("kuvelta_backup_20240101_000000.db.bak"),
                              QStringLiteral("kuvelta_backup_20991231_000000.db"),
                              QStringLiteral("temp_backup_20240101_000000.db")}));
    }

    void one_day_rule_data() {
        // Counted backwards from now, so a negative value is a time in the future.
        QTest::addColumn<qint64>("seconds_ago");
        QTest::addColumn<bool>("due");
        // 23 * 3600 + 59 * 60 is 86340 seconds, one minute under a day. The limit itself is
        // inclusive: at exactly 86400 seconds a backup is due.
        QTest::newRow("23h59m") << qint64(23 * 3600 + 59 * 60) << false;
        QTest::newRow("24h") << qint64(24 * 3600) << true;
        QTest::newRow("3 days") << qint64(3 * 86400) << true;
        QTest::newRow("future") << qint64(-3600) << false;
    }
    void one_day_rule() {
        QFETCH(qint64, seconds_ago);
        QFETCH(bool, due);
        // The time is computed just before the call, so the 24h row can only be a little older
        // than a day when it is judged, never younger.
        QCOMPARE(BackupManager::otomatik_yedekleme_gerekli_mi(QDateTime::currentDateTime().addSecs(-seconds_ago)), due);
        // With no time of a last backup given, one is due.
        QVERIFY(BackupManager::otomatik_yedekleme_gerekli_mi());
    }

    void restore_from_a_missing_file() {
        TempHome home;
        seed_ledger({QStringLiteral("Ali")});
        // Taken before the call, to show that a failed restore leaves the ledger as it was down to
        // the byte.
        const QByteArray before = bytes(home.db_path());
        BackupManager manager(home.db_path());
        const auto [ok, message] = manager.geri_yukle(QDir(home.path()).filePath(QStringLiteral("yok.db")));
        QVERIFY(!ok);
        // This message comes without the prefix "Geri yükleme hatası: " that the refusals in the
        // next test carry.
        QCOMPARE(message, QStringLiteral("Yedek dosyası bulunamadı"));
        QVERIFY(safety_copies(home).isEmpty());
        QCOMPARE(bytes(home.db_path()), before);
    }

    // A file that is not a sound ledger is refused before anything is touched.
    void restore_refuses_a_wrong_file_data() {
        // The reason is a part the message must contain. An empty reason is contained in any text,
        // so those rows check the refusal and its prefix but leave the wording of the damage open.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("photo") << "photo"
                               << "geçerli bir veritabanı değil";
        QTest::newRow("empty file") << "empty"
                                    << "Kuvelta Veresiye veritabanı değil";
        QTest::newRow("truncated ledger") << "truncated"
                                          << "";
        QTest::newRow("another program's database") << "foreign"
                                                    << "eksik tablolar: firmalar, cariler, hareketler";
        QTest::newRow("the ledger itself") << "self"
                                           << "kullanılan veritabanının kendisi";
        // The five tables under their names, but not the columns this version reads and writes.
        QTest::newRow("other columns") << "other_columns"
                                       << "hareketler tablosunda eksik sütunlar: tarih, islem_turu, tutar";
        // A trigger is SQL that the program's own writes would run.
        QTest::newRow("foreign trigger") << "foreign_trigger"
                                         << "bu programa ait olmayan tetikleyici: arsivi_sil";
        QTest::newRow("damaged page") << "damaged"
                                      << "";
        // Many findings: the first few, and how many more.
        QTest::newRow("many damaged pages") << "many_damaged"
                                            << "sorun daha";
        // Values our schema cannot hold: each refusal names the row and the reason.
        QTest::newRow("amount that is no number") << "amount_text"
                                                  << "hareketler, id 5: tutar bir sayı değil ('abc')";
        QTest::newRow("amount that is not finite") << "amount_infinite"
                                                   << "hareketler, id 7: tutar sonlu bir sayı değil (sonsuz)";
        QTest::newRow("account id that is no integer") << "id_text"
                                                       << "cariler, 2. satır: id bir tam sayı değil ('iki')";
        QTest::newRow("account ids given twice") << "id_twice"
                                                 << "cariler: id 1 birden çok satırda";
        QTest::newRow("transaction without a date") << "no_date"
                                                    << "hareketler, 3. satır: tarih boş";
        QTest::newRow("transaction of an unknown kind")
            << "unknown_kind"
            << "hareketler, id 9: islem_turu BORC, ALACAK ya da TAHSILAT değil ('HEDIYE')";
        QTest::newRow("our view's name on a table") << "view_as_table"
                                                    << "cari_toplam_hesabi bu programın tanımladığı türde değil";
    }
    // Builds a file of the given kind at chosen, mostly by altering a real backup, and tries to
    // restore it. Whatever the kind, the ledger must keep its bytes and time, no temporary file
    // may remain, and the shared connection must go on reading and writing.
    void restore_refuses_a_wrong_file() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempHome home;
        seed_ledger({QStringLiteral("Ali"), QStringLiteral("Veli")});
        BackupManager manager(home.db_path());
        const auto [backed_up, backup] = manager.yedek_al();
        QVERIFY(backed_up);

        QString chosen = QDir(home.path()).filePath(QStringLiteral("secilen.db"));
        if (kind == QStringLiteral("photo")) {
            // Starts with the PNG signature and goes on with filler. The length 8 is given because
            // the signature is raw bytes, not text.
            write_file(chosen, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, '\x42'));
        } else if (kind == QStringLiteral("empty")) {
            // SQLite opens a file of zero length as a valid database without tables, so this one
            // is refused for not being a ledger, not for being unreadable.
            write_file(chosen, {});
        } else if (kind == QStringLiteral("truncated")) {
            const QByteArray whole = bytes(backup);
            // More than 32768 bytes are required, so half of the file still holds the header and
            // several whole pages, and only the rest is gone.
            QVERIFY(whole.size() > 8 * 4096);
            write_file(chosen, whole.left(whole.size() / 2));
        } else if (kind == QStringLiteral("other_columns")) {
            QFile::copy(backup, chosen);
            // The table keeps its name, id and cari_id, so a check of table names alone would
            // accept it.
            run_sql(chosen, "DROP TABLE hareketler; CREATE TABLE hareketler (id INTEGER PRIMARY KEY, cari_id INTEGER, "
                            "miktar TEXT);");
        } else if (kind == QStringLiteral("foreign_trigger")) {
            QFile::copy(backup, chosen);
            run_sql(chosen, "CREATE TRIGGER arsivi_sil AFTER DELETE ON hareketler BEGIN DELETE FROM hareketler_arsiv; "
                            "END;");
        } else if (kind == QStringLiteral("damaged")) {
            // One page of table data overwritten: the file still opens and lists its tables.
            QByteArray whole = bytes(backup);
            QVERIFY(whole.size() > 8 * 4096);
            // Pages are numbered from 1, so offset 5 * 4096 = 20480 is the start of page 6. The
            // replacement has the same length, which keeps the later pages in place.
            whole.replace(5 * 4096, 4096, QByteArray(4096, '\x07'));
            write_file(chosen, whole);
        } else if (kind == QStringLiteral("many_damaged")) {
            // Every other page of rows or index entries, never one of the schema's, wherever the schema's
            // pages fall: the file still opens and lists its tables.
            const QList<qint64> pages =
                query_integers(backup, "SELECT pageno FROM dbstat WHERE name <> 'sqlite_schema' AND pagetype = 'leaf' "
                                       "ORDER BY pageno");
            // With at least 8 pages, the step of 2 below ruins at least 4, enough findings for the
            // message to cut the list short and count the remainder.
            QVERIFY2(pages.size() >= 8, qPrintable(QString::number(pages.size())));
            QByteArray whole = bytes(backup);
            for (qsizetype i = 0; i < pages.size(); i += 2) {
                // Page numbers start at 1 and offsets at 0: page 3 begins at (3 - 1) * 4096 =
                // 8192.
                whole.replace((pages[i] - 1) * 4096, 4096, QByteArray(4096, '\x07'));
            }
            write_file(chosen, whole);
        } else if (kind == QStringLiteral("amount_text") || kind == QStringLiteral("amount_infinite") ||
                   kind == QStringLiteral("no_date") || kind == QStringLiteral("unknown_kind") ||
                   kind == QStringLiteral("view_as_table")) {
            QFile::copy(backup, chosen);
            // The trigger is dropped first so that it takes no part in the change of tutar. The
            // text 'abc' stays text even in a REAL column, since SQLite converts only what looks
            // like a number, and 9e999 is beyond the range of a double and becomes infinity.
            const char* sql =
                kind == QStringLiteral("amount_text")       ? "DROP TRIGGER trg_hareketler_tutar_guncelle;"
                                                              "UPDATE hareketler SET tutar = 'abc' WHERE id = 5;"
                : kind == QStringLiteral("amount_infinite") ? "DROP TRIGGER trg_hareketler_tutar_guncelle;"
                                                              "UPDATE hareketler SET tutar = 9e999 WHERE id = 7;"
                : kind == QStringLiteral("unknown_kind") ? "UPDATE hareketler SET islem_turu = 'HEDIYE' WHERE id = 9;"
                : kind == QStringLiteral("view_as_table")
                    ? "DROP VIEW cari_toplam_hesabi; CREATE TABLE cari_toplam_hesabi (cari_id INTEGER);"
                    // A definition without NOT NULL lets a date be missing.
                    : "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'tarih DATE NOT NULL', "
                      "'tarih DATE') WHERE name = 'hareketler'; PRAGMA writable_schema = OFF;";
            run_sql(chosen, sql);
            if (kind == QStringLiteral("no_date")) {
                // Kept apart from the schema edit above: a connection that has already parsed the
                // old definition would go on enforcing its NOT NULL and reject this update.
                run_sql(chosen, "UPDATE hareketler SET tarih = NULL WHERE id = 3;");
            }
        } else if (kind == QStringLiteral("id_text") || kind == QStringLiteral("id_twice")) {
            // cariler.id declared TEXT: any value fits it.
            QFile::copy(backup, chosen);
            // With legacy_alter_table on, the rename does not stop at views and triggers that
            // mention cariler while no such table exists. SELECT * depends on c2 having the same
            // ten columns in the same order. The TEXT column turns the ids 1 and 2 into '1' and
            // '2', hence the quoted values below.
            run_sql(chosen,
                    "PRAGMA legacy_alter_table = ON; CREATE TABLE c2 (id TEXT, firma_id INTEGER, cari_kodu TEXT, unvan "
                    "TEXT, yetkili TEXT, "
                    "telefon TEXT, email TEXT, adres TEXT, vergi_dairesi TEXT, vergi_no TEXT);"
                    "INSERT INTO c2 SELECT * FROM cariler; DROP TABLE cariler; ALTER TABLE c2 RENAME TO cariler;");
            // The new table has no primary key, so nothing stops the second account from taking a
            // word as its id or repeating the id of the first.
            run_sql(chosen, kind == QStringLiteral("id_text") ? "UPDATE cariler SET id = 'iki' WHERE id = '2';"
                                                              : "UPDATE cariler SET id = '1' WHERE id = '2';");
        } else if (kind == QStringLiteral("foreign") || kind == QStringLiteral("no_archive")) {
            QFile::copy(backup, chosen);
            sqlite3* db = nullptr;
            sqlite3_open(chosen.toUtf8().constData(), &db);
            // The tables dropped for the foreign kind are the three its expected message lists, in
            // that order.
            const char* sql = kind == QStringLiteral("foreign")
                                  ? "DROP TABLE firmalar; DROP TABLE cariler; DROP TABLE hareketler;"
                                  : "DROP TABLE hareketler_arsiv;";
            QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            // The remaining kind is "self": the ledger in use is offered as its own backup.
            chosen = home.db_path();
        }
        // Both are recorded after the file has been prepared and right before the restore. The
        // time is compared in full, so rewriting the ledger with identical bytes would be noticed
        // too.
        const QByteArray ledger = bytes(home.db_path());
        const QDateTime ledger_time = QFileInfo(home.db_path()).lastModified();

        const auto [ok, message] = manager.geri_yukle(chosen);
        QVERIFY(!ok);
        QVERIFY2(message.startsWith(QStringLiteral("Geri yükleme hatası: ")), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(bytes(home.db_path()), ledger);
        QCOMPARE(QFileInfo(home.db_path()).lastModified(), ledger_time);
        QVERIFY(safety_copies(home).isEmpty());
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Ali"), QStringLiteral("Veli")}));
        // The open connection goes on working, and the next start finds a sound ledger.
        DatabaseManager::instance().cari_ekle(1, QStringLiteral("Z"), QStringLiteral("Zeki"));
        // After the close, the next call of unvanlar opens the file anew and must find the account
        // written since the refusal.
        DatabaseManager::close();
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("Zeki")}));
    }

    // A backup may hold our own object names with other bodies: the restored ledger gets this
    // program's triggers and totals, so the carry-over keeps the archive and the totals hold.
    void restore_remakes_our_own_objects() {
        // The backup gets a trigger under one of our names that empties the archive, and a false
        // debt of 1 for the account. Neither may reach the restored ledger.
        TempHome home;
        seed_ledger({QStringLiteral("Ali")});
        auto& db = DatabaseManager::instance();
        BackupManager manager(home.db_path());
        const auto [backed_up, backup] = manager.yedek_al();
        QVERIFY(backed_up);
        run_sql(backup, "DROP TRIGGER trg_hareketler_toplam_sil;"
                        "CREATE TRIGGER trg_hareketler_toplam_sil AFTER DELETE ON hareketler "
                        "BEGIN DELETE FROM hareketler_arsiv; END;"
                        "UPDATE cari_toplamlari SET toplam_borc = 1;");
        const auto [ok, message] = manager.geri_yukle(backup);
        QVERIFY2(ok, qPrintable(message));
        QVERIFY(safety_copies(home).isEmpty());
        // 19900 is the sum of the restored transactions, so the total was worked out from the rows
        // and not taken from the backup, which said 1.
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 199.0 * 200 / 2);
        // Two year ends in a row put the archive to the test: had the trigger from the backup
        // survived, deleting transactions would have wiped what was archived for 2024. The balance
        // must still be 19900 after both, since it is carried into the new year.
        db.yil_devri_yap(QStringLiteral("2024"));
        db.yil_devri_yap(QStringLiteral("2025"));
        QCOMPARE(db.get_arsiv_hareketler(1, QStringLiteral("2024")).size(), 200);
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 199.0 * 200 / 2);
    }

    // Backups whose definitions are not ours but whose records are sound: restored into this version's
    // own schema. Nothing of the file's definitions survives, the restored ledger takes new records, and
    // its kept totals are the plain sums.
    void restore_rebuilds_a_crafted_backup_data() {
        // Each kind names a way the backup is altered before the restore; unlike the wrong files
        // above, all of these must be accepted.
        QTest::addColumn<QString>("kind");
        QTest::newRow("table that refuses every row") << "check_0";
        QTest::newRow("extra NOT NULL column without default") << "extra_not_null";
        QTest::newRow("account id declared TEXT") << "id_declared_text";
        QTest::newRow("trigger under our name that deletes") << "hostile_trigger";
        QTest::newRow("view under our name with other sums") << "hostile_view";
        QTest::newRow("ledger without the archive") << "no_archive";
        QTest::newRow("WAL mode, last write only in the -wal file") << "wal";
    }
    void restore_rebuilds_a_crafted_backup() {
        QFETCH(QString, kind);
        TempHome home;
        seed_ledger({QStringLiteral("Ali"), QStringLiteral("Veli")});
        auto& db = DatabaseManager::instance();
        BackupManager manager(home.db_path());
        const auto [backed_up, backup] = manager.yedek_al();
        QVERIFY(backed_up);
        // What a ledger of this version holds as definitions.
        const QString fresh = QDir(home.path()).filePath(QStringLiteral("fresh.db"));
        // A database made from the schema alone serves as the yardstick: the restored ledger must
        // have the same definitions, text for text.
        DatabaseManager::apply_schema_to(fresh);
        // Joins all definitions into one string for a single comparison. Sorting by name removes
        // differences in the order of creation. COALESCE is needed because automatic indexes have
        // no SQL text: joining with NULL gives NULL, and group_concat would silently skip them.
        const char* const definitions =
            "SELECT group_concat(type || ' ' || name || ' ' || COALESCE(sql, ''), char(10)) "
            "FROM (SELECT * FROM sqlite_master ORDER BY name)";

        QStringList expected_names = {QStringLiteral("Ali"), QStringLiteral("Veli")};
        sqlite3* wal_writer = nullptr;
        // The transactions have to leave the table before CHECK (0) is written into its
        // definition, as rows that break the constraint would make the file unsound. The
        // definition is edited in place because ALTER TABLE cannot add a CHECK to an existing
        // table.
        if (kind == QStringLiteral("check_0")) {
            // A table that refuses every row holds none: the year's rows are in the archive.
            run_sql(backup, "INSERT INTO hareketler_arsiv (cari_id, tarih, islem_turu, tutar, aciklama, donem) "
                            "SELECT cari_id, tarih, islem_turu, tutar, aciklama, '2023' FROM hareketler;"
                            "DELETE FROM hareketler; DELETE FROM cari_toplamlari; PRAGMA writable_schema = ON;"
                            "UPDATE sqlite_master SET sql = replace(sql, 'aciklama TEXT', 'aciklama TEXT, CHECK (0)') "
                            "WHERE name = 'hareketler'; PRAGMA writable_schema = OFF;");
        } else if (kind == QStringLiteral("extra_not_null")) {
            // The column kasa is filled for the existing rows only. If this definition were kept,
            // an insert that does not mention kasa would fail, and the new records below would
            // show it.
            run_sql(backup, "PRAGMA legacy_alter_table = ON; CREATE TABLE h2 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "cari_id INTEGER NOT NULL, tarih "
                            "DATE NOT NULL, islem_turu TEXT NOT NULL, tutar REAL NOT NULL DEFAULT 0, aciklama TEXT, "
                            "kasa TEXT NOT NULL); INSERT INTO h2 SELECT *, 'ana' FROM hareketler; DROP TABLE "
                            "hareketler; ALTER TABLE h2 RENAME TO hareketler;");
        } else if (kind == QStringLiteral("id_declared_text")) {
            // The same table as in the refused id kinds, but the ids stay '1' and '2'. They read
            // as whole numbers, so the restore must take them as such.
            run_sql(backup,
                    "PRAGMA legacy_alter_table = ON; CREATE TABLE c2 (id TEXT, firma_id INTEGER, cari_kodu TEXT, unvan "
                    "TEXT, yetkili TEXT, "
                    "telefon TEXT, email TEXT, adres TEXT, vergi_dairesi TEXT, vergi_no TEXT);"
                    "INSERT INTO c2 SELECT * FROM cariler; DROP TABLE cariler; ALTER TABLE c2 RENAME TO cariler;");
        } else if (kind == QStringLiteral("hostile_trigger")) {
            // Were this trigger active while accounts are inserted, by the restore or by the new
            // account below, the transactions would vanish and the row counts would no longer
            // match.
            run_sql(backup, "DROP TRIGGER trg_cariler_toplam_ekle; CREATE TRIGGER trg_cariler_toplam_ekle AFTER INSERT "
                            "ON cariler BEGIN DELETE FROM hareketler; END;");
        } else if (kind == QStringLiteral("hostile_view")) {
            // Both places a balance could be read from are falsified, the view and the kept
            // totals, so a correct result can only come from the transactions.
            run_sql(backup, "DROP VIEW cari_toplam_hesabi; CREATE VIEW cari_toplam_hesabi AS SELECT cari_id, 0.0 AS "
                            "toplam_borc, 1e9 AS toplam_alacak, NULL AS son_islem, NULL AS firma_id FROM hareketler "
                            "GROUP BY cari_id; UPDATE cari_toplamlari SET toplam_alacak = 1e9;");
        } else if (kind == QStringLiteral("no_archive")) {
            // The archive is the one table a backup may lack; the restored ledger still has it,
            // without rows.
            run_sql(backup, "DROP TABLE hareketler_arsiv;");
        } else if (kind == QStringLiteral("wal")) {
            // This connection stays open during the restore. Closing the last connection would
            // copy the -wal contents into the main file and delete the -wal, and the case would be
            // lost; automatic checkpoints are switched off for the same reason.
            QCOMPARE(sqlite3_open_v2(backup.toUtf8().constData(), &wal_writer, SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(wal_writer,
                                  "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                  "INSERT INTO cariler (firma_id, cari_kodu, unvan) VALUES (1, 'W', 'Walda');",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // Confirms the premise: the write of Walda sits in the -wal file when the restore
            // starts.
            QVERIFY(QFileInfo(backup + QStringLiteral("-wal")).size() > 0);
            expected_names << QStringLiteral("Walda");
        }
        // Exists only in the current ledger, so it must be gone from the titles after the restore.
        db.cari_ekle(1, QStringLiteral("S"), QStringLiteral("Sonradan"));

        const auto [ok, message] = manager.geri_yukle(backup);
        // Closed before the result is checked, because a failing check leaves the test at once and
        // would leave the connection open.
        if (wal_writer) {
            sqlite3_close(wal_writer);
        }
        QVERIFY2(ok, qPrintable(message));
        // No copy of either temporary file is left, nor any -wal, -shm or -journal of one.
        QCOMPARE(safety_copies(home), QStringList());
        QCOMPARE(unvanlar(), expected_names);
        QCOMPARE(scalar(home.db_path(), definitions), scalar(fresh, definitions));
        // WAL mode is stored in the database file itself, so a plain copy of the WAL backup would
        // have brought it along.
        QCOMPARE(scalar(home.db_path(), "PRAGMA journal_mode"), QStringLiteral("delete"));
        // 400 for the kinds that keep both accounts' transactions in place and 0 for check_0,
        // whose 400 rows are expected in the archive instead.
        const qint64 current = scalar(backup, "SELECT count(*) FROM hareketler").toLongLong();
        QCOMPARE(scalar(home.db_path(), "SELECT count(*) FROM hareketler").toLongLong(), current);
        QCOMPARE(scalar(home.db_path(), "SELECT count(*) FROM hareketler_arsiv"),
                 kind == QStringLiteral("check_0") ? QStringLiteral("400") : QStringLiteral("0"));

        // The restored ledger takes a new account, a debt and a payment, and its kept totals are the plain sums.
        const qint64 yeni = db.cari_ekle(1, QStringLiteral("Y"), QStringLiteral("Yeni"));
        // Ids 1 and 2 belong to Ali and Veli, so a larger one shows that numbering continues after
        // the restored accounts.
        QVERIFY(yeni > 2);
        db.hareket_ekle(yeni, QStringLiteral("2024-05-01"), QStringLiteral("BORC"), 120.5);
        db.hareket_ekle(1, QStringLiteral("2024-05-02"), QStringLiteral("TAHSILAT"), 20.25);
        QCOMPARE(scalar(home.db_path(), "SELECT count(*) FROM hareketler").toLongLong(), current + 2);
        // Counts the accounts whose kept totals differ from the sums of their transactions: BORC
        // on one side, every other kind on the other. The left join and COALESCE treat an account
        // without a totals row as zero, and the tolerance of 1e-9 absorbs rounding of
        // floating-point sums.
        QCOMPARE(scalar(home.db_path(),
                        "SELECT count(*) FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                        "WHERE abs(COALESCE(t.toplam_borc, 0) - COALESCE((SELECT SUM(tutar) FROM hareketler h WHERE "
                        "h.cari_id = c.id AND islem_turu = 'BORC'), 0)) > 1e-9 OR abs(COALESCE(t.toplam_alacak, 0) - "
                        "COALESCE((SELECT SUM(tutar) FROM hareketler h WHERE h.cari_id = c.id AND islem_turu <> "
                        "'BORC'), 0)) > 1e-9"),
                 QStringLiteral("0"));
        // Debt raises a balance and a payment lowers it: 19900 - 20.25 = 19879.75, or -20.25 when
        // the transactions are in the archive.
        const double borc = current > 0 ? 199.0 * 200 / 2 : 0;
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), borc - 20.25);
        QCOMPARE(db.cari_getir(yeni)->value(QStringLiteral("bakiye")).toDouble(), 120.5);
        // Counted before the carry-over, which moves these rows out of hareketler: 200 seeded ones
        // and the payment make 201, and check_0 has the payment alone.
        const qint64 of_first =
            scalar(home.db_path(), "SELECT count(*) FROM hareketler WHERE cari_id = 1").toLongLong();
        db.yil_devri_yap(QStringLiteral("2024"));
        QCOMPARE(qint64(db.get_arsiv_hareketler(1, QStringLiteral("2024")).size()), of_first);
        QCOMPARE(scalar(home.db_path(), "PRAGMA integrity_check"), QStringLiteral("ok"));
        // Reopening shows that the balance is in the file and not just in the memory of the old
        // connection.
        DatabaseManager::close();
        QCOMPARE(DatabaseManager::instance().cari_getir(yeni)->value(QStringLiteral("bakiye")).toDouble(), 120.5);
    }

    // Read-only files copy like any other: the copy gets the times first, then the read-only bits.
    void read_only_sources() {
        TempHome home;
        seed_ledger({QStringLiteral("Ali")});
        BackupManager manager(home.db_path());
        const auto [backed_up, backup] = manager.yedek_al();
        QVERIFY(backed_up);
        // Even the owner may not write. The file time is set before these bits are, since
        // set_mtime opens the file for writing and would then be refused.
        const QFile::Permissions read_only = QFile::ReadOwner | QFile::ReadGroup;
        const QDateTime backup_time = QDateTime::currentDateTime().addDays(-5);
        set_mtime(backup, backup_time);
        QVERIFY(QFile::setPermissions(backup, read_only));
        DatabaseManager::instance().cari_ekle(1, QStringLiteral("Y"), QStringLiteral("Yeni"));

        const auto [ok, message] = manager.geri_yukle(backup);
        QVERIFY2(ok, qPrintable(message));
        QVERIFY(safety_copies(home).isEmpty());
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Ali")}));
        // The restored ledger takes over the time of the backup, so its age still tells when the
        // records last changed and not when they were restored.
        QCOMPARE(QFileInfo(home.db_path()).lastModified().toSecsSinceEpoch(), backup_time.toSecsSinceEpoch());
        // The ledger keeps its owner's right to write, so the next start opens it, and only the owner's.
        QCOMPARE(mode(home.db_path()), kOwnerOnly);

        // A backup of it succeeds with its time and bits.
        const auto [again, copy] = manager.yedek_al();
        QVERIFY2(again, qPrintable(copy));
        QCOMPARE(QFileInfo(copy).lastModified().toSecsSinceEpoch(), backup_time.toSecsSinceEpoch());
        QCOMPARE(mode(copy), kOwnerOnly);
        QCOMPARE(bytes(copy), bytes(home.db_path()));
        // Gives the owner the right to write back on all three files, so none is left read-only
        // when the test ends.
        for (const QString& path : {home.db_path(), backup, copy}) {
            QFile::setPermissions(path, read_only | QFile::WriteOwner);
        }
    }

    // The open shared connection sees the restored ledger and keeps it sound when it writes.
    void restore_then_write() {
        // The ledger is made much larger than the backup first. The shared connection then holds
        // pages that no longer exist after the restore, and must drop them before it reads or
        // writes again.
        TempHome home;
        seed_ledger({QStringLiteral("Eski")});
        // The reference is kept for the whole test, so that its address can be compared after the
        // restore.
        auto& db = DatabaseManager::instance();
        BackupManager manager(home.db_path());
        const auto [backed_up, backup] = manager.yedek_al();
        QVERIFY(backed_up);
        const QDateTime backup_time = QDateTime::currentDateTime().addDays(-2);
        set_mtime(backup, backup_time);

        // "büyüt " takes 8 bytes in UTF-8, so each description has 160 bytes and 3000 of them add
        // about 480000 bytes to the file.
        db.in_transaction([&] {
            const qint64 yeni = db.cari_ekle(1, QStringLiteral("Y"), QStringLiteral("Yeni"));
            for (int i = 0; i < 3000; ++i) {
                db.hareket_ekle(yeni, QStringLiteral("2024-06-01"), QStringLiteral("BORC"), 1,
                                QStringLiteral("büyüt ").repeated(20));
            }
        });
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Eski"), QStringLiteral("Yeni")}));
        // Makes sure that the restore really has to leave a shorter file than the one it replaces.
        QVERIFY(QFileInfo(home.db_path()).size() > QFileInfo(backup).size());

        const auto [ok, message] = manager.geri_yukle(backup);
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(message, QStringLiteral("Veritabanı başarıyla geri yüklendi"));
        QVERIFY(safety_copies(home).isEmpty());
        QCOMPARE(QFileInfo(home.db_path()).lastModified().toSecsSinceEpoch(), backup_time.toSecsSinceEpoch());

        // Same connection, never reopened.
        QCOMPARE(&DatabaseManager::instance(), &db);
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Eski")}));
        // 19900 is the seeded debt alone; the 3000 amounts of 1 belonged to the account that is
        // gone.
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("toplam_borc")).toDouble(), 199.0 * 200 / 2);
        const qint64 sonra = db.cari_ekle(1, QStringLiteral("S"), QStringLiteral("Sonra"));
        db.hareket_ekle(sonra, QStringLiteral("2024-07-01"), QStringLiteral("TAHSILAT"), 5);
        // Asked twice on purpose: through the connection that lived through the restore, and
        // through a new one that knows only the file.
        QCOMPARE(db.execute_query(QStringLiteral("PRAGMA integrity_check")).first().first().toString(),
                 QStringLiteral("ok"));
        QCOMPARE(scalar(home.db_path(), "PRAGMA integrity_check"), QStringLiteral("ok"));

        // With a single payment of 5 and no debt, the balance of the new account is 0 - 5 = -5,
        // and it must survive the reopening.
        DatabaseManager::close();
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Eski"), QStringLiteral("Sonra")}));
        QCOMPARE(DatabaseManager::instance().cari_getir(sonra)->value(QStringLiteral("bakiye")).toDouble(), -5.0);
    }

    // A backup's logo path that names something on this machine no logo can be read from (a FIFO would hang
    // every start) is forgotten by the restore; a picture, or a path to nothing, stays as it was.
    void restore_forgets_unreadable_logos_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("picture") << QStringLiteral("picture") << true;
        QTest::newRow("missing file") << QStringLiteral("missing") << true;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("device") << QStringLiteral("device") << false;
    }
    void restore_forgets_unreadable_logos() {
        QFETCH(QString, kind);
        QFETCH(bool, kept);
        TempHome home;
        const qint64 firma = seed_ledger({QStringLiteral("Eski")});
        // For the kind "missing" nothing is created here, so the ledger names a path where no file
        // exists.
        QString logo = QDir(home.path()).filePath(QStringLiteral("logo"));
        if (kind == QStringLiteral("picture")) {
            QImage image(30, 10, QImage::Format_RGB32);
            image.fill(Qt::red);
            // The format is given explicitly because the path has no extension to derive it from.
            QVERIFY(image.save(logo, "PNG"));
        } else if (kind == QStringLiteral("fifo")) {
            // Opening a FIFO for reading blocks until some process opens it for writing, and here
            // none does.
            QCOMPARE(mkfifo(QFile::encodeName(logo).constData(), 0600), 0);
        } else if (kind == QStringLiteral("folder")) {
            logo = home.path();
        } else if (kind == QStringLiteral("device")) {
            // The device can be opened and read, but it never comes to an end.
            logo = QStringLiteral("/dev/zero");
        }
        auto& db = DatabaseManager::instance();
        // The path goes into the ledger before the backup is made, so that the backup carries it
        // into the restore.
        db.firma_guncelle(firma, {{QStringLiteral("logo_yolu"), logo}});
        BackupManager manager(home.db_path());
        const auto [backed_up, backup] = manager.yedek_al();
        QVERIFY(backed_up);

        const auto [ok, message] = manager.geri_yukle(backup);
        QVERIFY2(ok, qPrintable(message));
        const QVariant after = db.firma_getir(firma)->value(QStringLiteral("logo_yolu"));
        // Forgotten means NULL in the database, which is not the same as an empty text.
        QCOMPARE(after.isNull(), !kept);
        if (kept) {
            QCOMPARE(after.toString(), logo);
        }
        // The backup itself is left as it was.
        QCOMPARE(scalar(backup, "SELECT logo_yolu FROM firmalar"), logo);
    }

    void restore_of_an_earlier_version_backup() {
        TempHome home;
        seed_ledger({QStringLiteral("Eski")});
        auto& db = DatabaseManager::instance();
        // The manager is a temporary object, and a second one does the restore below: the ledger's
        // path is all the two steps have in common.
        const auto [backed_up, backup] = BackupManager(home.db_path()).yedek_al();
        QVERIFY(backed_up);
        // What an earlier version left: the ledger tables without the account totals kept beside them.
        {
            sqlite3* old = nullptr;
            QCOMPARE(sqlite3_open_v2(backup.toUtf8().constData(), &old, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            // Triggers and views sort first because type = 'table' is 0 for them and 1 for tables.
            // Dropping a table also drops its triggers, and a later DROP for one of those would
            // fail.
            sqlite3_prepare_v2(old,
                               "SELECT type, name FROM sqlite_master WHERE name LIKE 'trg_%' OR name LIKE "
                               "'cari_toplam%' ORDER BY type = 'table'",
                               -1, &st, nullptr);
            QStringList drops;
            while (sqlite3_step(st) == SQLITE_ROW) {
                drops << QStringLiteral("DROP %1 %2;")
                             .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
            }
            // The names are collected first and the drops run only after the statement is
            // finalized, since SQLite refuses to drop a table while a query is still reading on
            // the same connection.
            sqlite3_finalize(st);
            QCOMPARE(sqlite3_exec(old, drops.join(u' ').toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(old);
        }
        db.cari_ekle(1, QStringLiteral("Y"), QStringLiteral("Yeni"));

        const auto [ok, message] = BackupManager(home.db_path()).geri_yukle(backup);
        QVERIFY2(ok, qPrintable(message));

        // The running program reads the restored ledger with its balances, and keeps them as it writes.
        QCOMPARE(unvanlar(), (QStringList{QStringLiteral("Eski")}));
        // The backup had no totals at all, so 19900 must have been summed up from its
        // transactions.
        QCOMPARE(db.cari_listele(1).first().value(QStringLiteral("bakiye")).toDouble(), 199.0 * 200 / 2);
        db.hareket_ekle(1, QStringLiteral("2024-02-01"), QStringLiteral("TAHSILAT"), 900);
        // The net balance is payments minus debt, 900 - 19900 = -19000, with the sign opposite to
        // an account's bakiye.
        QCOMPARE(db.toplam_istatistikler(1).value(QStringLiteral("net_bakiye")).toDouble(), 900.0 - 199.0 * 200 / 2);
        QCOMPARE(scalar(home.db_path(), "PRAGMA integrity_check"), QStringLiteral("ok"));
    }

    // A damaged ledger is neither copied as a backup (restore would refuse it later) nor carried over.
    void damaged_ledger_is_not_backed_up_or_carried_over() {
        // Damages the ledger under the open shared connection, then asks for a backup and for a
        // carry-over. Both must refuse and leave the file as they found it.
        TempHome home;
        seed_ledger({QStringLiteral("Ali"), QStringLiteral("Veli")});
        auto& db = DatabaseManager::instance();
        {
            // The inner scope closes the file, so the changed bytes are on disk before they are
            // read back below.
            QFile file(home.db_path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray whole = file.readAll();
            QVERIFY(whole.size() > 8 * 4096);
            // Overwrites page 6 and leaves the header page alone, so the file still opens as a
            // database and only a check of its contents finds the damage.
            whole.replace(5 * 4096, 4096, QByteArray(4096, '\x07'));
            // A new change counter, so the open connection does not trust its cached pages.
            whole[27] = char(whole[27] + 1);
            // Reading everything left the position at the end; without going back, the changed
            // copy would be appended to the old contents.
            QVERIFY(file.seek(0));
            file.write(whole);
        }
        const QByteArray damaged = bytes(home.db_path());
        BackupManager manager(home.db_path());
        const auto [ok, message] = manager.yedek_al();
        QVERIFY(!ok);
        QVERIFY2(message.startsWith(QStringLiteral("Yedekleme hatası: Veritabanı dosyası hasarlı")),
                 qPrintable(message));
        // Looks at all files and not just finished backups, so a half-written copy would be found
        // as well.
        QVERIFY(QDir(manager.backup_dir()).entryList(QDir::Files).isEmpty());
        try {
            // Has to throw; reaching the next line is a failure. An exception of another type is
            // not caught here.
            db.yil_devri_yap(QStringLiteral("2024"));
            QFAIL("the carry-over should have been refused");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Devir işlemi hatası: Veritabanı dosyası hasarlı")),
                     error.what());
        }
        // The carry-over was refused before it wrote anything, or the bytes would differ.
        QCOMPARE(bytes(home.db_path()), damaged);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included below its definition; without it the program would not link.
QTEST_MAIN(BackupManagerTest)
#include "test_backup_manager.moc"
