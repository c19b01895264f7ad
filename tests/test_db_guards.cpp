// What the data layer refuses rather than store silently: writes to rows that are gone, amounts that
// are not finite numbers, over-long texts; and what it refuses to open: a damaged file, another
// program's database, a data folder another program holds. Also the owner-only bits and the busy wait.
#include "database/db_manager.h"
#include "support/raw_sql.h"
#include "support/temp_home.h"
#include "utils/backup_manager.h"

#include <QLockFile>
#include <QSysInfo>
#include <QtTest>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

using Write = std::function<void(DatabaseManager&, qint64 cari, qint64 hareket)>;

// COUNT(*) without GROUP BY returns one row even for an empty table, so first() is valid here. The
// table name is joined in as text and must be a fixed name.
qint64 count_rows(DatabaseManager& db, const QString& table) {
    return db.execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

// A file that cannot be opened gives an empty array, the same as an empty file. When two results
// are compared, make sure that the file exists.
QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's own owner, group and other bits (the *User flags are the current user's access).
QFile::Permissions mode(const QString& path) {
    // Without the mask the User bits would stay in the result, and a comparison with Owner bits
    // alone would fail.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// An empty string means that the start succeeded. Errors of other types are not caught and reach
// the test.
QString start_error() {
    try {
        DatabaseManager::instance();
    } catch (const DatabaseError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Makes the function types known to Qt's meta-type system, so that they can be columns of a data
// table and be read back by QFETCH.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(std::function<void(const QString&)>)

class DbGuardsTest final : public QObject {
    Q_OBJECT
private slots:
    // A write that finds no row fails with a clear text and stores nothing, the connection goes on.
    void writes_to_rows_that_are_gone_data() {
        // Each write receives the ids of an account and of its transaction. It first makes the row
        // disappear and then uses the old id again, and this second step has to fail.
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("text");
        const QString hareket = QStringLiteral("Hareket bulunamadı");
        const QString cari = QStringLiteral("Cari bulunamadı");
        QTest::newRow("edit of a deleted transaction") << Write([](DatabaseManager& db, qint64, qint64 h) {
            db.hareket_sil(h);
            db.hareket_guncelle(h, {{QStringLiteral("tutar"), 5.0}});
        }) << hareket;
        // The carry-over moves the transaction to the archive and writes a new row for the
        // balance. The old id must not reach either of them.
        QTest::newRow("edit of an archived transaction") << Write([](DatabaseManager& db, qint64, qint64 h) {
            db.yil_devri_yap(QStringLiteral("2024"));
            db.hareket_guncelle(h, {{QStringLiteral("aciklama"), QStringLiteral("x")}});
        }) << hareket;
        QTest::newRow("delete of a deleted transaction") << Write([](DatabaseManager& db, qint64, qint64 h) {
            db.hareket_sil(h);
            db.hareket_sil(h);
        }) << hareket;
        // The missing row is the account here, so the message names the account although a
        // transaction is being written.
        QTest::newRow("payment to a deleted account") << Write([](DatabaseManager& db, qint64 c, qint64) {
            db.cari_sil(c);
            db.hareket_ekle(c, QStringLiteral("2024-05-01"), QStringLiteral("TAHSILAT"), 10);
        }) << cari;
        QTest::newRow("edit of a deleted account") << Write([](DatabaseManager& db, qint64 c, qint64) {
            db.cari_sil(c);
            db.cari_guncelle(c, {{QStringLiteral("unvan"), QStringLiteral("Yeni")}});
        }) << cari;
        QTest::newRow("delete of a deleted account") << Write([](DatabaseManager& db, qint64 c, qint64) {
            db.cari_sil(c);
            db.cari_sil(c);
        }) << cari;
    }
    void writes_to_rows_that_are_gone() {
        QFETCH(Write, write);
        QFETCH(QString, text);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Ali"));
        // A second account that none of the writes touches. It shows afterwards whether the
        // connection still works.
        const qint64 other = db.cari_ekle(firma, QStringLiteral("C2"), QStringLiteral("Veli"));
        const qint64 hareket = db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 40);
        db.hareket_ekle(other, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 3);
        try {
            write(db, cari, hareket);
            QFAIL("the write should have failed");
        } catch (const DatabaseError& error) {
            // The text must follow the prefix directly, so a raw SQLite message in between would
            // fail the test.
            QVERIFY2(error.message().startsWith(QStringLiteral("Güncelleme hatası: ") + text), error.what());
        }
        // An ordinary write right after the failure, which a transaction left half open could
        // disturb. 3 - 1 = 2 is the expected balance.
        db.hareket_ekle(other, QStringLiteral("2024-02-01"), QStringLiteral("TAHSILAT"), 1);
        QCOMPARE(db.cari_getir(other)->value(QStringLiteral("bakiye")).toDouble(), 2.0);
    }

    // Not finite, or not a number: refused by the data layer, and by the database for any other writer.
    void amounts_must_be_finite_numbers_data() {
        // A QVariant column, because one of the values is a text and not a double.
        QTest::addColumn<QVariant>("tutar");
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("not a number") << QVariant(std::nan(""));
        QTest::newRow("text") << QVariant(QStringLiteral("yüz lira"));
    }
    void amounts_must_be_finite_numbers() {
        QFETCH(QVariant, tutar);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 cari = db.cari_ekle(db.firma_ekle(QStringLiteral("F")), QStringLiteral("C"), QStringLiteral("A"));
        const qint64 id = db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 12.5);
        const QString prefix = QStringLiteral("Güncelleme hatası: ");
        // Returns an empty string if the write was refused with the expected prefix. Otherwise it
        // returns "stored" or the unexpected message, so a failing QCOMPARE prints what happened.
        const auto refused = [&](const std::function<void()>& write) {
            try {
                write();
                return QStringLiteral("stored");
            } catch (const DatabaseError& error) {
                return error.message().startsWith(prefix) ? QString() : error.message();
            }
        };
        if (tutar.typeId() == QMetaType::Double) {
            QCOMPARE(refused([&] {
                         db.hareket_ekle(cari, QStringLiteral("2024-01-02"), QStringLiteral("BORC"), tutar.toDouble());
                     }),
                     QString());
        }
        // Edits take their values as QVariant, so the text reaches this function unchanged and has
        // to be refused here.
        QCOMPARE(refused([&] { db.hareket_guncelle(id, {{QStringLiteral("tutar"), tutar}}); }), QString());
        // Past the data layer's own checks, straight into the table.
        QCOMPARE(refused([&] {
                     // SQLite stores a NaN bound as a double as NULL. The guard in the database
                     // therefore has to refuse NULL as well, or the NaN case would get through.
                     db.execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                                      "VALUES (?, '2024-01-03', 'BORC', ?)"),
                                       {cari, tutar});
                 }),
                 QString());
        // An insert trigger does not fire for an UPDATE, so changing an existing row needs a guard
        // of its own and is tried separately.
        QCOMPARE(refused([&] {
                     db.execute_update(QStringLiteral("UPDATE hareketler SET tutar = ? WHERE id = ?"), {tutar, id});
                 }),
                 QString());
        // One row with its first amount of 12.5: none of the refused writes left a row or changed
        // the existing one.
        QCOMPARE(count_rows(db, QStringLiteral("hareketler")), 1);
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), 12.5);
        // Numbers in any numeric type still go in.
        db.hareket_guncelle(id, {{QStringLiteral("tutar"), 7}});
        // The 7 was passed as an int, so the check must accept numeric types other than double.
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), 7.0);
    }

    // A ledger whose table an earlier version made (no such guard) opens with its odd rows and then
    // refuses new ones; its own text amount is left as it was.
    void earlier_ledger_gets_the_amount_guard() {
        TempHome home;
        // SQLite creates a missing file but not a missing folder, so the folder has to be there
        // before run_sql opens the ledger.
        QVERIFY(QDir().mkpath(home.data_folder()));
        // The tables lack the archive, the kept totals and the triggers. The column tutar is REAL,
        // yet SQLite keeps a text it cannot convert, so 'yüz' is stored as text and stands for an
        // odd row of an old ledger.
        run_sql(home.db_path(),
                "CREATE TABLE firmalar (id INTEGER PRIMARY KEY, firma_adi TEXT NOT NULL, yetkili TEXT, telefon TEXT, "
                "adres TEXT, logo_yolu TEXT, aktif INTEGER DEFAULT 1);"
                "CREATE TABLE cariler (id INTEGER PRIMARY KEY AUTOINCREMENT, firma_id INTEGER, cari_kodu TEXT, "
                "unvan TEXT, yetkili TEXT, telefon TEXT, email TEXT, adres TEXT, vergi_dairesi TEXT, vergi_no TEXT);"
                "CREATE TABLE hareketler (id INTEGER PRIMARY KEY AUTOINCREMENT, cari_id INTEGER, tarih DATE, "
                "islem_turu TEXT, tutar REAL DEFAULT 0, aciklama TEXT);"
                "CREATE TABLE ayarlar (id INTEGER PRIMARY KEY, anahtar TEXT, deger TEXT, firma_id INTEGER);"
                "INSERT INTO firmalar (firma_adi) VALUES ('Eski');"
                "INSERT INTO cariler (firma_id, cari_kodu, unvan) VALUES (1, 'C', 'Ali');"
                "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) VALUES (1, '2023-01-01', 'BORC', 30);"
                "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) VALUES (1, '2023-01-02', 'BORC', 'yüz');");
        // Opening the file is the step under test: it has to add what is missing without failing
        // on the odd row.
        auto& db = DatabaseManager::instance();
        // The text amount counts as 0, so the balance is 30 + 0 = 30. The account has id 1 because
        // it was the first row inserted.
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 30.0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.execute_update(QStringLiteral(
                                                    "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                                    "VALUES (1, '2024-01-01', 'BORC', 'iki yüz')")));
        // The two old rows, including the one with the text amount, are still there and the
        // refused one is not.
        QCOMPARE(count_rows(db, QStringLiteral("hareketler")), 2);
    }

    // Each field takes a fixed length; longer input is refused by name, not cut.
    void over_long_texts_are_refused_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("text");
        // One character above the limit of 200. The other cases do the same with 51 for 50 and 501
        // for 500, so a limit that is off by one shows up.
        const QString long_title = QString(201, QLatin1Char('a'));
        // The company has id 1, being the first one created in the fresh ledger of the test.
        QTest::newRow("new account title") << Write([long_title](DatabaseManager& db, qint64, qint64) {
            db.cari_ekle(1, QStringLiteral("K"), long_title);
        }) << QStringLiteral("Ünvan en fazla 200 karakter");
        QTest::newRow("edited account code") << Write([](DatabaseManager& db, qint64 c, qint64) {
            db.cari_guncelle(c, {{QStringLiteral("cari_kodu"), QString(51, QLatin1Char('k'))}});
        }) << QStringLiteral("Cari kodu en fazla 50 karakter");
        QTest::newRow("transaction description") << Write([](DatabaseManager& db, qint64 c, qint64) {
            // The date, kind and amount are valid, so the description is the one reason for the
            // refusal.
            db.hareket_ekle(c, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 1, QString(501, QLatin1Char('x')));
        }) << QStringLiteral("Açıklama en fazla 500 karakter");
        QTest::newRow("company name") << Write([](DatabaseManager& db, qint64, qint64) {
            db.firma_guncelle(1, {{QStringLiteral("firma_adi"), QString(201, QLatin1Char('f'))}});
        }) << QStringLiteral("Firma adı en fazla 200 karakter");
    }
    void over_long_texts_are_refused() {
        QFETCH(Write, write);
        QFETCH(QString, text);
        TempHome home;
        auto& db = DatabaseManager::instance();
        // Exactly 200 characters must be accepted. Each ş takes two bytes in UTF-8, 400 in all, so
        // a limit that counted bytes would refuse this title.
        const qint64 cari =
            db.cari_ekle(db.firma_ekle(QStringLiteral("F")), QStringLiteral("C"), QString(200, QChar(u'ş')));
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("unvan")).toString().size(), 200);
        try {
            // No transaction exists in this test, so 0 is passed for its id. The writes of this
            // table do not use that argument.
            write(db, cari, 0);
            QFAIL("the write should have failed");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Güncelleme hatası: ") + text), error.what());
        }
        // Still one account and no transaction. The checks below also confirm that the code and
        // the company name were not replaced by a shortened text.
        QCOMPARE(count_rows(db, QStringLiteral("cariler")), 1);
        QCOMPARE(count_rows(db, QStringLiteral("hareketler")), 0);
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("cari_kodu")).toString(), QStringLiteral("C"));
        QCOMPARE(db.firma_getir()->value(QStringLiteral("firma_adi")).toString(), QStringLiteral("F"));
    }

    // SQLite refuses LIKE patterns past 50,000 bytes; such a text is matched literally instead.
    void very_long_search_text() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("F"));
        db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
        // 60,000 one-byte characters exceed SQLite's limit. The search has to return an empty list
        // here, not throw.
        QCOMPARE(db.cari_listele(firma, QString(60000, QLatin1Char('a'))).size(), 0);
        // 3,000 characters are far below SQLite's limit, yet they too find nothing: as wildcards
        // they would match any title. A single % in the next line still works as a wildcard and
        // finds the account.
        QCOMPARE(db.cari_listele(firma, QString(3000, QLatin1Char('%'))).size(), 0);
        QCOMPARE(db.cari_listele(firma, QStringLiteral("%")).size(), 1);
    }

    // Files a start must not take for its ledger: it says why and leaves them as they were.
    void start_refuses_a_file_data() {
        // kind selects in the test how the file is changed, and text is the reason the operator
        // must be given.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("another program's database")
            << QStringLiteral("foreign") << QStringLiteral("Dosya bir Kuvelta Veresiye veritabanı değil");
        QTest::newRow("ledger with other columns")
            << QStringLiteral("columns") << QStringLiteral("cariler tablosunda eksik sütunlar: unvan");
        QTest::newRow("ledger with a foreign trigger")
            << QStringLiteral("trigger") << QStringLiteral("bu programa ait olmayan tetikleyici: t");
        QTest::newRow("damaged page") << QStringLiteral("damaged") << QStringLiteral("Veritabanı dosyası hasarlı");
    }
    void start_refuses_a_file() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        TempHome home;
        {
            // The scope ends the use of the reference before close() is called below.
            auto& db = DatabaseManager::instance();
            const qint64 firma = db.firma_ekle(QStringLiteral("F"));
            db.in_transaction([&] {
                // 300 accounts with long titles make the file large enough to have a page to
                // damage. One transaction around them saves a commit for each account.
                for (int i = 0; i < 300; ++i) {
                    db.cari_ekle(firma, QString::number(i), QStringLiteral("Hesap %1").arg(i).repeated(5));
                }
            });
        }
        // The file is changed from outside next, so the program must have let go of it first.
        DatabaseManager::close();
        if (kind == QStringLiteral("foreign")) {
            // Removes the ledger first, so that the new file at this path holds the table notlar
            // and nothing of ours.
            QFile::remove(home.db_path());
            run_sql(home.db_path(), "CREATE TABLE notlar (metin TEXT); INSERT INTO notlar VALUES ('benim');");
        } else if (kind == QStringLiteral("columns")) {
            // A renamed column leaves the table in place, so a check that looked at table names
            // alone would accept this file.
            run_sql(home.db_path(), "ALTER TABLE cariler RENAME COLUMN unvan TO isim;");
        } else if (kind == QStringLiteral("trigger")) {
            // Such a trigger would silently delete transactions whenever an account is added, so
            // the file has to be refused before the first write.
            run_sql(home.db_path(), "CREATE TRIGGER t AFTER INSERT ON cariler BEGIN DELETE FROM hareketler; END;");
        } else {
            QByteArray whole = bytes(home.db_path());
            // The next line counts in pages of 4096 bytes. More than six pages means that the page
            // to be overwritten lies well inside the file.
            QVERIFY(whole.size() > 6 * 4096);
            // Overwrites bytes 16384 to 20479, the fifth page, and keeps the length. The first
            // page with the file header stays intact, so the file can still be opened and the
            // damage is found only by a check of the contents.
            whole.replace(4 * 4096, 4096, QByteArray(4096, '\x07'));
            QFile file(home.db_path());
            // WriteOnly empties the file and the whole content is written again. The file object
            // closes at the end of this block, which flushes it before the content is read below.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(whole);
        }
        // Taken after the change: the expected state is the altered file, not the original ledger.
        const QByteArray before = bytes(home.db_path());
        if (kind == QStringLiteral("damaged")) {
            // Found by the check that runs beside the start: every write waits for it and is refused.
            auto& db = DatabaseManager::instance();
            // The start itself succeeds in this case, unlike in the others, and the refusal comes
            // with the first write.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, db.firma_ekle(QStringLiteral("Yeni")));
            try {
                // A second write is refused as well, so the result of the check stays in force and
                // is not used up by the first error.
                db.cari_sil(1);
                QFAIL("the write should have been refused");
            } catch (const DatabaseError& error) {
                QVERIFY2(error.message().startsWith(QStringLiteral("Güncelleme hatası: ") + text), error.what());
                // Where the backups are, and what to do with one.
                QVERIFY2(
                    error.message().contains(QDir::toNativeSeparators(home.data_folder() + QStringLiteral("/backups"))),
                    error.what());
            }
            // The first condition makes sure that a result is there before it is read. The stored
            // text begins with the reason itself, without the prefix that a write puts before it.
            QVERIFY(db.startup_check_result() && db.startup_check_result()->startsWith(text));
            // Closed before the final comparison, so that changes made on closing would be noticed
            // as well.
            DatabaseManager::close();
        } else {
            // In these cases the start itself fails, so there is no instance to ask and the
            // message comes from the exception.
            const QString message = start_error();
            QVERIFY2(message.startsWith(QStringLiteral("Veritabanı başlatma hatası: ")), qPrintable(message));
            QVERIFY2(message.contains(text), qPrintable(message));
        }
        // Compares the whole content, so even a changed header field or an added table of ours
        // would fail the test.
        QCOMPARE(bytes(home.db_path()), before);
    }

    // A start gives our triggers, view and indexes our own definitions again, whatever the file holds
    // under those names, and computes the kept totals afresh when a trigger or the view was not ours.
    void start_puts_back_our_own_definitions_data() {
        QTest::addColumn<QString>("sql");
        // Found below by adding an account, which fires this trigger. If it were still in place,
        // the count of transactions would drop to 0.
        QTest::newRow("trigger under our name that deletes every transaction")
            << QStringLiteral("DROP TRIGGER trg_cariler_toplam_ekle; CREATE TRIGGER trg_cariler_toplam_ekle AFTER "
                              "INSERT ON cariler BEGIN DELETE FROM hareketler; END;");
        // The totals are also set to 0 here, so putting the trigger back is not enough: they have
        // to be computed again from the transactions.
        QTest::newRow("trigger under our name that keeps wrong totals")
            << QStringLiteral("DROP TRIGGER trg_hareketler_toplam_ekle; CREATE TRIGGER trg_hareketler_toplam_ekle "
                              "AFTER INSERT ON hareketler BEGIN UPDATE cari_toplamlari SET toplam_borc = 0; END;"
                              "UPDATE cari_toplamlari SET toplam_borc = 0;");
        // A start that computed the totals through this view before replacing it would store
        // zeros. The stray credit of 7 must go too, or the balances would be off by 7.
        QTest::newRow("view under our name with other sums")
            << QStringLiteral("DROP VIEW cari_toplam_hesabi; CREATE VIEW cari_toplam_hesabi AS SELECT cari_id, 0.0 AS "
                              "toplam_borc, 0.0 AS toplam_alacak, NULL AS son_islem, NULL AS firma_id FROM hareketler "
                              "GROUP BY cari_id; UPDATE cari_toplamlari SET toplam_alacak = 7;");
        // Has the right name, table and event but refuses nothing. The last check of the test,
        // with an infinite amount, depends on the real guard.
        QTest::newRow("amount guard without its condition")
            << QStringLiteral("DROP TRIGGER trg_hareketler_tutar_ekle; CREATE TRIGGER trg_hareketler_tutar_ekle BEFORE "
                              "INSERT ON hareketler BEGIN SELECT 1; END;");
        // An index on other columns changes speed and not results, so the balances would not
        // reveal it. The comparison of the definitions does.
        QTest::newRow("index under our name on other columns")
            << QStringLiteral("DROP INDEX idx_hareketler_cari_tarih; CREATE INDEX idx_hareketler_cari_tarih ON "
                              "hareketler (aciklama);");
    }
    void start_puts_back_our_own_definitions() {
        QFETCH(QString, sql);
        TempHome home;
        // Compares the stored SQL text and not just the names, since the changed objects keep
        // their names. Sorting by name makes the order independent of when an object was created.
        const QString definitions = QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name");
        QList<RowMap> ours;
        {
            auto& db = DatabaseManager::instance();
            const qint64 firma = db.firma_ekle(QStringLiteral("F"));
            db.in_transaction([&] {
                // Three accounts with 280 debts of 2 each: 560 for an account, 1680 for the
                // company and 840 transactions in total.
                for (int c = 0; c < 3; ++c) {
                    const qint64 cari = db.cari_ekle(firma, QString::number(c), QStringLiteral("Hesap %1").arg(c));
                    for (int i = 0; i < 280; ++i) {
                        db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 2);
                    }
                }
            });
            // Read before the file is changed, as the reference for the state after the next
            // start.
            ours = db.execute_query(definitions);
        }
        DatabaseManager::close();
        // The converted text is a temporary that lives until the call has returned, so the pointer
        // is valid inside run_sql. Do not store the pointer in a variable first.
        run_sql(home.db_path(), sql.toUtf8().constData());

        auto& db = DatabaseManager::instance();
        QCOMPARE(db.execute_query(definitions), ours);
        // Fires the insert trigger on accounts, and the payment after it fires the one on
        // transactions, so the restored triggers are run and not merely compared.
        db.cari_ekle(1, QStringLiteral("Y"), QStringLiteral("Yeni"));
        db.hareket_ekle(1, QStringLiteral("2024-02-01"), QStringLiteral("TAHSILAT"), 60);
        // 840 transactions and the new payment make 841.
        QCOMPARE(count_rows(db, QStringLiteral("hareketler")), qint64(3 * 280 + 1));
        // 560 - 60 = 500 for the account that received the payment.
        QCOMPARE(db.cari_getir(1)->value(QStringLiteral("bakiye")).toDouble(), 280.0 * 2 - 60);
        QCOMPARE(db.cari_getir(2)->value(QStringLiteral("toplam_borc")).toDouble(), 280.0 * 2);
        // The payment lowers the balance but not the sum of debts, so this stays at 3 * 560 =
        // 1680.
        QCOMPARE(db.toplam_istatistikler(1).value(QStringLiteral("toplam_borc")).toDouble(), 3 * 280.0 * 2);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 db.hareket_ekle(1, QStringLiteral("2024-02-01"), QStringLiteral("BORC"), qInf()));
    }

    // SQLite's failures reach the operator as a Turkish sentence of their own, with SQLite's text after
    // it for support. Each row makes the failure happen for real on a real file.
    void failures_read_in_turkish_data() {
        // Each fault receives the path of a file that does not exist yet and has to end in an
        // exception. The last case ignores the path and works on the ledger.
        QTest::addColumn<std::function<void(const QString&)>>("fault");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("sqlite_text");
        // Shared by the cases that need a healthy file with one table before the fault is made.
        const auto make = [](const QString& path) {
            sqlite::Connection c;
            c.open(path, sqlite::Connection::Mode::ReadWriteCreate);
            c.execute(QStringLiteral("CREATE TABLE t (v); INSERT INTO t VALUES (randomblob(100));"));
        };
        QTest::newRow("full disk") << std::function<void(const QString&)>([make](const QString& path) {
            make(path);
            sqlite::Connection c;
            c.open(path, sqlite::Connection::Mode::ReadWrite);
            // The page limit leaves no room for a blob of 100,000 bytes, so SQLite reports a full
            // disk without the disk being full. The limit belongs to the connection, so both
            // statements must run on the same one.
            c.execute(QStringLiteral("PRAGMA max_page_count = 2; INSERT INTO t VALUES (randomblob(100000));"));
        }) << QStringLiteral("Diskte yer kalmadı")
                                   << QStringLiteral("database or disk is full");
        QTest::newRow("read-only file") << std::function<void(const QString&)>([make](const QString& path) {
            make(path);
            sqlite::Connection c;
            // The connection is opened read-only instead of changing the file's permission bits,
            // so the result does not depend on which user runs the test.
            c.open(path, sqlite::Connection::Mode::ReadOnly);
            c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        }) << QStringLiteral("salt okunur")
                                        << QStringLiteral("attempt to write a readonly database");
        QTest::newRow("locked by another program") << std::function<void(const QString&)>([make](const QString& path) {
            make(path);
            // Must stay alive until the insert below has failed, because it holds the lock. Both
            // connections are local to this function for that reason.
            sqlite::Connection other;
            other.open(path, sqlite::Connection::Mode::ReadWrite);
            other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
            sqlite::Connection c;
            c.open(path, sqlite::Connection::Mode::ReadWrite);
            c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        }) << QStringLiteral("başka bir program tarafından kilitlenmiş")
                                                   << QStringLiteral("database is locked");
        QTest::newRow("damaged file") << std::function<void(const QString&)>([](const QString& path) {
            {
                sqlite::Connection c;
                c.open(path, sqlite::Connection::Mode::ReadWriteCreate);
                // 50 blobs of 3,000 bytes need far more than one page, so the table's root page
                // refers to further pages.
                c.execute(QStringLiteral("CREATE TABLE t (v); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM n WHERE i < 50) INSERT INTO t SELECT randomblob(3000) FROM n;"));
            }
            QFile file(path);
            // ReadWrite keeps the existing content, where WriteOnly would empty the file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Skips the first page, so the header is still that of a database and the error is
            // damage, not "not a database". The second page is the root of the table t, which the
            // query below has to read.
            QVERIFY(file.seek(1 * 4096));
            file.write(QByteArray(4096, '\x07'));
            file.close();
            sqlite::Connection c;
            c.open(path, sqlite::Connection::Mode::ReadWrite);
            c.execute(QStringLiteral("SELECT sum(length(v)) FROM t"));
        }) << QStringLiteral("Veritabanı dosyası hasarlı")
                                      << QStringLiteral("database disk image is malformed");
        QTest::newRow("not a database") << std::function<void(const QString&)>([](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The content does not start with the header of an SQLite file. The length 8 is given
            // explicitly for the part that precedes the filler bytes.
            file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, '\x42'));
            file.close();
            sqlite::Connection c;
            c.open(path, sqlite::Connection::Mode::ReadWrite);
            // Opening does not read the file yet. The first statement does, so the error appears
            // here and not at open().
            c.execute(QStringLiteral("SELECT * FROM sqlite_master"));
        }) << QStringLiteral("geçerli bir veritabanı değil")
                                        << QStringLiteral("file is not a database");
        QTest::newRow("cannot open") << std::function<void(const QString&)>([](const QString& path) {
            sqlite::Connection c;
            // The path goes through folders that do not exist. The create mode makes a missing
            // file but no missing folders, so open() itself fails.
            c.open(path + QStringLiteral("/yok/kuvelta.db"), sqlite::Connection::Mode::ReadWriteCreate);
        }) << QStringLiteral("açılamadı")
                                     << QStringLiteral("unable to open database file");
        // Through the data layer, as a window shows it.
        QTest::newRow("full disk on a write of the ledger") << std::function<void(const QString&)>([](const QString&) {
            auto& db = DatabaseManager::instance();
            const qint64 firma = db.firma_ekle(QStringLiteral("F"));
            // SQLite does not set the limit below the present size of the file, so a limit of 1
            // means that the ledger can no longer grow. It has to be set on the data layer's own
            // connection to have an effect there.
            db.execute_query(QStringLiteral("PRAGMA max_page_count = 1"));
            // The first accounts may still fit into free space of existing pages, so the failing
            // insert is not a fixed one. 1000 titles of 60 characters are more than that space can
            // take.
            for (int i = 0; i < 1000; ++i) {
                db.cari_ekle(firma, QString::number(i), QStringLiteral("Hesap ").repeated(10));
            }
        }) << QStringLiteral("Güncelleme hatası: Diskte yer kalmadı")
                                                            << QStringLiteral("database or disk is full");
    }
    void failures_read_in_turkish() {
        QFETCH(std::function<void(const QString&)>, fault);
        QFETCH(QString, sentence);
        QFETCH(QString, sqlite_text);
        TempHome home;
        // The faults create their files directly in this folder, so it has to exist beforehand.
        QVERIFY(QDir().mkpath(home.path()));
        try {
            fault(QDir(home.path()).filePath(QStringLiteral("deneme.db")));
            QFAIL("the fault did not happen");
        } catch (const std::exception& failure) {
            const QString message = QString::fromUtf8(failure.what());
            // The sentence first, SQLite's own text after it.
            const qsizetype own = message.indexOf(sentence);
            const qsizetype theirs = message.indexOf(QStringLiteral("(SQLite: ") + sqlite_text);
            // indexOf gives -1 for a text that is not found. If SQLite's text were missing, theirs
            // would be -1 and the second condition would fail as well.
            QVERIFY2(own >= 0 && theirs > own, qPrintable(message));
        }
    }

    // The data folder, the ledger, its journal and backups are the owner's alone, even when they were
    // made readable by others before.
    void owner_only_files() {
        TempHome home;
        // The folder is made beforehand with read access for group and others, so the start has to
        // narrow an existing folder and not just create a new one properly.
        QVERIFY(QDir().mkpath(home.data_folder()));
        const QFile::Permissions open_folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(home.data_folder(), open_folder));
        auto& db = DatabaseManager::instance();
        QCOMPARE(mode(home.data_folder()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The ledger is new at this point, so this checks the bits given at creation. The second
        // start below checks an existing file.
        QCOMPARE(mode(home.db_path()), QFile::ReadOwner | QFile::WriteOwner);
        db.firma_ekle(QStringLiteral("F"));
        DatabaseManager::close();
        // Opens the file to others while the program is not using it. The next start has to take
        // that access back.
        QVERIFY(QFile::setPermissions(home.db_path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        DatabaseManager::instance();
        QCOMPARE(mode(home.db_path()), QFile::ReadOwner | QFile::WriteOwner);
        BackupManager manager(home.db_path());
        // Checked before a backup is made, so the folder has to exist with these bits once the
        // manager is constructed.
        QCOMPARE(mode(manager.backup_dir()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The second value is the path of the backup on success and the error text on failure,
        // which is why it serves as message first and as path after that.
        const auto [ok, backup] = manager.yedek_al();
        QVERIFY2(ok, qPrintable(backup));
        QCOMPARE(mode(backup), QFile::ReadOwner | QFile::WriteOwner);
    }

    // A write waits a few seconds for another connection's lock instead of failing at once.
    void busy_ledger_is_waited_for() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 cari = db.cari_ekle(db.firma_ekle(QStringLiteral("F")), QStringLiteral("C"), QStringLiteral("A"));
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(home.db_path().toUtf8().constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, so the ledger is surely locked before the
        // thread starts and the write begins.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Lets go of the lock after 700 ms while the main thread is waiting in the write. The
        // handle is captured by value, and the main thread does not use it again until join().
        std::thread release([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        // Starts while the lock is held. Without a busy wait it would fail at once with a locked
        // database.
        db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 5);
        // join() has to come before the handle is closed, since the thread may still be in its
        // COMMIT, and a thread object destroyed without it ends the program.
        release.join();
        sqlite3_close(other);
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), 5.0);
    }

    // One program per data folder: a second one opens nothing and touches nothing.
    void second_program_on_the_folder() {
        TempHome home;
        QVERIFY(QDir().mkpath(home.data_folder()));
        // Plays the other program by holding the lock file that the data layer uses. The name has
        // to match the one used there.
        QLockFile running(QDir(home.data_folder()).filePath(QStringLiteral("kuvelta.lock")));
        QVERIFY(running.tryLock(0));
        // A type of its own, so that a caller can tell this case from a ledger that cannot be
        // opened.
        QVERIFY_THROWS_EXCEPTION(AlreadyRunningError, DatabaseManager::instance());
        // The lock is taken before the database is touched: after a refused start not even an
        // empty file may be there.
        QVERIFY(!QFileInfo::exists(home.db_path()));
        running.unlock();
        // The refused attempt must not stick. Once the folder is free, the same call starts
        // normally.
        DatabaseManager::instance().firma_ekle(QStringLiteral("F"));
        // While this one holds the folder, another lock on it fails.
        QLockFile second(QDir(home.data_folder()).filePath(QStringLiteral("kuvelta.lock")));
        // With 0 a lock never counts as stale because of its age, so tryLock fails for as long as
        // the holder is running.
        second.setStaleLockTime(0);
        QVERIFY(!second.tryLock(0));
        DatabaseManager::close();
        // close() has to release the folder as well as the database, or a new start would be kept
        // out.
        QVERIFY(second.tryLock(0));
    }

    // A lock file that no running program holds is no lock: what a killed program leaves, even when it names
    // a process that is running now (a reused process id), does not keep the next start out.
    void left_lock_file_does_not_keep_a_start_out_data() {
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("empty") << QByteArray();
        // Written in the layout that QLockFile uses: process id 1, an empty application name and
        // this machine's host name. On Unix-like systems process 1 is running, so asking whether
        // the id is alive would wrongly take the file for a held lock.
        QTest::newRow("a process id in use") << QByteArray("1\n\n") + QSysInfo::machineHostName().toUtf8() + '\n';
        QTest::newRow("not a lock file") << QByteArray("\x00\xff kilit");
    }
    void left_lock_file_does_not_keep_a_start_out() {
        QFETCH(QByteArray, left);
        TempHome home;
        QVERIFY(QDir().mkpath(home.data_folder()));
        const QString path = QDir(home.data_folder()).filePath(QStringLiteral("kuvelta.lock"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Confirms that the whole content was written, so the start really meets the leftover
        // intended by the case.
        QCOMPARE(file.write(left), left.size());
        // Closed before the start, so that the content is on disk and this test's own handle does
        // not hold the file.
        file.close();
        // The start must succeed despite the file, and the write shows that the ledger is usable.
        DatabaseManager::instance().firma_ekle(QStringLiteral("F"));
        // Held now, by this program.
        QLockFile other(path);
        other.setStaleLockTime(0);
        // Taking over the leftover file must still give a real lock. Ignoring the file without
        // locking it would let a second program in.
        QVERIFY(!other.tryLock(0));
        DatabaseManager::close();
        // A proper close removes the file, so the next start finds no leftover from this one.
        QVERIFY(!QFileInfo::exists(path));
    }
};

// Runs the slots without a GUI application, and the moc file follows because the class is defined
// in this source file.
QTEST_GUILESS_MAIN(DbGuardsTest)
#include "test_db_guards.moc"
