// Opening the ledger: data folder, schema, repeated starts and failed starts.
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// Everything a start could change: the schema objects and every row of every table.
QStringList snapshot(DatabaseManager& db) {
    // Builds one text line per schema object and one per table row. Both queries are ordered, so
    // two snapshots of an unchanged file are equal and QCOMPARE can point to the first line that
    // differs.
    QStringList out;
    for (const RowMap& object :
         db.execute_query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"))) {
        out.append(object.value(QStringLiteral("type")).toString() + QStringLiteral("|") +
                   object.value(QStringLiteral("name")).toString() + QStringLiteral("|") +
                   object.value(QStringLiteral("sql")).toString());
        // Indexes and triggers are listed in sqlite_master too, but only tables have rows to read.
        if (object.value(QStringLiteral("type")) == QStringLiteral("table")) {
            // A table name cannot be bound as a parameter, so it is put into the statement in
            // double quotes.
            for (const RowMap& row : db.execute_query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid")
                                                          .arg(object.value(QStringLiteral("name")).toString()))) {
                QStringList cells;
                for (auto it = row.cbegin(); it != row.cend(); ++it) {
                    // The column name goes in with the value, so a value that moves to another
                    // column shows. A null and an empty text both print as nothing after the
                    // equals sign.
                    cells.append(it.key() + QStringLiteral("=") + it.value().toString());
                }
                out.append(cells.join(u','));
            }
        }
    }
    return out;
}

} // namespace

// A restart is played within one process: DatabaseManager::close() drops the open ledger, and the
// next instance() opens the file again.
class DbStartupTest final : public QObject {
    Q_OBJECT
private slots:
    void new_database() {
        TempHome home;
        // Checked before the first instance() call, which is what creates the folder and the
        // database file.
        QVERIFY(!QFileInfo::exists(home.data_folder()));
        auto& db = DatabaseManager::instance();
        QCOMPARE(&DatabaseManager::instance(), &db);
        QCOMPARE(DatabaseManager::_get_db_path(), home.db_path());
        QVERIFY(QFileInfo(home.db_path()).isFile());
        QCOMPARE(QFileInfo(home.db_path()).fileName(), QStringLiteral("kuvelta.db"));
        // The path is also compared with literal names, so a change made both in the helper and in
        // the program would still be noticed.
        QCOMPARE(QDir(home.path()).relativeFilePath(home.db_path()), QStringLiteral(".kuveltaveresiye/kuvelta.db"));
        // Readable only by its user.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(home.data_folder()).constData(), &info), 0);
        // The mask removes the file type bits and leaves the permissions: 0700 is read, write and
        // enter for the owner and nothing for group or others.
        QCOMPARE(info.st_mode & 0777, 0700u);
        for (const char* table : {"firmalar", "cariler", "hareketler", "hareketler_arsiv", "ayarlar"}) {
            QCOMPARE(db.execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QString::fromLatin1(table))
                         .first()
                         .value(QStringLiteral("n")),
                     QVariant(qint64(0)));
        }
        QVERIFY(!db.kurulum_tamamlandi_mi());
        // Foreign keys stay declarations only.
        QCOMPARE(db.execute_query(QStringLiteral("PRAGMA foreign_keys")).first().value(QStringLiteral("foreign_keys")),
                 QVariant(qint64(0)));
        // The rollback journal: backups are plain file copies.
        QCOMPARE(db.execute_query(QStringLiteral("PRAGMA journal_mode"))
                     .first()
                     .value(QStringLiteral("journal_mode"))
                     .toString(),
                 QStringLiteral("delete"));
    }

    // The columns every other layer relies on, with their defaults.
    void schema_columns() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // The lists are compared in order, so a column that is added, renamed or moved in the
        // schema has to be changed here as well.
        const QMap<QString, QStringList> expected = {
            {QStringLiteral("firmalar"),
             {QStringLiteral("id"), QStringLiteral("firma_adi"), QStringLiteral("yetkili"), QStringLiteral("telefon"),
              QStringLiteral("adres"), QStringLiteral("logo_yolu"), QStringLiteral("aktif")}},
            {QStringLiteral("cariler"),
             {QStringLiteral("id"), QStringLiteral("firma_id"), QStringLiteral("cari_kodu"), QStringLiteral("unvan"),
              QStringLiteral("yetkili"), QStringLiteral("telefon"), QStringLiteral("email"), QStringLiteral("adres"),
              QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")}},
            {QStringLiteral("hareketler"),
             {QStringLiteral("id"), QStringLiteral("cari_id"), QStringLiteral("tarih"), QStringLiteral("islem_turu"),
              QStringLiteral("tutar"), QStringLiteral("aciklama")}},
            {QStringLiteral("hareketler_arsiv"),
             {QStringLiteral("id"), QStringLiteral("cari_id"), QStringLiteral("tarih"), QStringLiteral("islem_turu"),
              QStringLiteral("tutar"), QStringLiteral("aciklama"), QStringLiteral("donem"),
              QStringLiteral("kayit_tarihi")}},
            {QStringLiteral("ayarlar"),
             {QStringLiteral("id"), QStringLiteral("anahtar"), QStringLiteral("deger"), QStringLiteral("firma_id")}},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QStringList columns;
            for (const RowMap& column :
                 db.execute_query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {it.key()})) {
                columns.append(column.value(QStringLiteral("name")).toString());
            }
            QCOMPARE(columns, it.value());
        }
        // Leaves out tutar and kayit_tarihi, so that the defaults of the table fill them.
        db.execute_update(QStringLiteral("INSERT INTO hareketler_arsiv (cari_id, tarih, islem_turu, donem) "
                                         "VALUES (1, '2024-01-01', 'BORC', '2024')"));
        const RowMap archived = db.execute_query(QStringLiteral("SELECT * FROM hareketler_arsiv")).first();
        QCOMPARE(archived.value(QStringLiteral("tutar")).toDouble(), 0.0);
        // The default must be a full date and time in exactly this form; a null or a bare date
        // would not parse.
        QVERIFY(QDateTime::fromString(archived.value(QStringLiteral("kayit_tarihi")).toString(),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());
    }

    // A second start on the same file changes nothing, also after real use.
    void second_start_changes_nothing() {
        TempHome home;
        {
            auto& db = DatabaseManager::instance();
            const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
            const qint64 cari = db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
            db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 12.5);
            // The year is closed between two entries, so the snapshot covers a ledger with a
            // year-end already behind it.
            db.yil_devri_yap(QStringLiteral("2024"));
            db.hareket_ekle(cari, QStringLiteral("2025-01-01"), QStringLiteral("TAHSILAT"), 2.5);
            db.ayar_kaydet(QStringLiteral("dark_mode"), QStringLiteral("1"), firma);
            db.kurulum_tamamla();
        }
        // Taken before the first restart, as the state that each later start must reproduce.
        const QStringList first = snapshot(DatabaseManager::instance());
        for (int start = 0; start < 2; ++start) {
            // Without the close, instance() would hand back the open object and nothing would be
            // started again.
            DatabaseManager::close();
            QCOMPARE(snapshot(DatabaseManager::instance()), first);
        }
        // 12.5 BORC less 2.5 TAHSILAT is 10.0: the year-end call must not change what the account
        // owes. Id 1 is the first account of a fresh ledger.
        QCOMPARE(DatabaseManager::instance().cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 10.0);
    }

    // A ledger whose totals table is missing (written before it existed) gets it filled on open.
    void totals_filled_once_for_older_ledger() {
        TempHome home;
        {
            auto& db = DatabaseManager::instance();
            const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
            const qint64 cari = db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
            db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 40);
            // Brings the file back to the older form. The next entry is written with plain SQL
            // after the table and its trigger are gone, so its amount can reach the totals only
            // when they are rebuilt.
            db.execute_update(QStringLiteral("DROP TABLE cari_toplamlari"));
            db.execute_update(QStringLiteral("DROP TRIGGER trg_hareketler_toplam_ekle"));
            db.execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                             "VALUES (?, '2024-02-01', 'TAHSILAT', 15)"),
                              {cari});
        }
        // The missing table is noticed only on opening, so the ledger has to be closed first.
        DatabaseManager::close();
        auto& db = DatabaseManager::instance();
        // 40 BORC less 15 TAHSILAT gives 25. The date checked next is that of the second entry, so
        // both rows were counted.
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 25.0);
        QCOMPARE(db.cari_listele(1).first().value(QStringLiteral("son_islem")).toString(),
                 QStringLiteral("2024-02-01"));
        // Entries after the rebuild must be counted again, and once: 25 + 5 = 30.
        db.hareket_ekle(1, QStringLiteral("2024-03-01"), QStringLiteral("BORC"), 5);
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 30.0);
    }

    // Each row breaks a different step of the start: making the data folder, finding a usable
    // home, opening the file, and reading it as a database.
    void failed_start_data() {
        QTest::addColumn<QString>("breakage");
        QTest::newRow("data folder is a file") << "folder-file";
        QTest::newRow("home is a file") << "home-file";
        QTest::newRow("database is a folder") << "db-folder";
        QTest::newRow("database is not a database") << "db-garbage";
    }
    void failed_start() {
        QFETCH(QString, breakage);
        TempHome home;
        // The cases below put files and folders directly under the home, so it must exist first.
        QDir().mkpath(home.path());
        // QVERIFY returns from the lambda, not from the test, though the failure is still
        // recorded. The file is closed when the lambda ends, so its bytes are on disk before the
        // start is tried.
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        if (breakage == QStringLiteral("folder-file")) {
            write(home.data_folder(), "x");
        } else if (breakage == QStringLiteral("home-file")) {
            const QString file_home = QDir(home.path()).filePath(QStringLiteral("home"));
            write(file_home, "x");
            // HOME now names a plain file, so no data folder can be made beneath it.
            qputenv("HOME", file_home.toUtf8());
        } else if (breakage == QStringLiteral("db-folder")) {
            // Makes a folder with the name of the database file, along with the data folder above
            // it.
            QDir().mkpath(home.db_path());
        } else {
            QDir().mkpath(home.data_folder());
            // SQLite opens such a file without complaint and finds the wrong header only when it
            // first reads from it, so the failure comes later in the start than in the other
            // cases.
            write(home.db_path(), QByteArray(4096, 'z'));
        }
        // Caught by hand because the message is checked too: it must begin with the prefix and go
        // on with a cause.
        try {
            DatabaseManager::instance();
            QFAIL("the start should have failed");
        } catch (const DatabaseError& error) {
            const QString prefix = QStringLiteral("Veritabanı başlatma hatası: ");
            QVERIFY2(error.message().startsWith(prefix), error.what());
            QVERIFY2(error.message().size() > prefix.size(), error.what());
        }
        // Nothing half-open is kept: the next request tries again.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, DatabaseManager::instance());
    }
};

QTEST_GUILESS_MAIN(DbStartupTest)
#include "test_db_startup.moc"
