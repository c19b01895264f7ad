// The year-end carry-over and the archive read.
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

#include <sqlite3.h>

namespace {

// Another connection holding a write lock on the file for its lifetime.
struct Lock final {
    // Set by sqlite3_open in the constructor and kept until the destructor passes it to
    // sqlite3_close.
    sqlite3* handle = nullptr;
    // BEGIN EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for its first
    // statement, so the file is locked as soon as the object exists.
    explicit Lock(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &handle);
        sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    // Ends the transaction before closing, so the lock is gone when the scope ends, also when a
    // test returns early or an exception unwinds it. locked_database relies on this for its second
    // attempt.
    ~Lock() {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
    // The object owns the connection. A copy would roll back and close the same handle a second
    // time.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Gives today's date in the form the ledger rows use. Year, month and day stand in that order with
// fixed widths, so comparing two such strings as text also compares the dates.
QString local_today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}
// A day later than any carry-over written today, which lets a test tell its own new row from the
// carry-over by date.
QString local_tomorrow() {
    return QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

// Every row of a table, every column, in id order: "exactly as before" compares these.
RowList dump(DatabaseManager& db, const QString& table) {
    // The table name is joined into the SQL as text, because SQLite cannot bind a name as a
    // parameter, so pass fixed table names. The order by id lets two dumps be compared row by row.
    return db.execute_query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id"));
}

using Amounts = QList<QPair<QString, double>>;

} // namespace

// Each test creates its own TempHome before it first asks for DatabaseManager::instance(). Keep
// that order in new tests: counts and expected ids assume a ledger that holds nothing but the
// test's own rows.
class DbCarryOverTest final : public QObject {
    Q_OBJECT
private slots:
    // Each account's rows (kind, amount) give at most one carry-over row.
    void carry_over_rows_data() {
        // moves is the input; kind and amount describe the expected row. An empty kind means that
        // no carry-over row may be written, and amount is then not looked at.
        QTest::addColumn<Amounts>("moves");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("amount");
        // BORC adds and TAHSILAT subtracts: 200 - 50 = 150, carried as BORC.
        QTest::newRow("debt") << Amounts{{QStringLiteral("BORC"), 200}, {QStringLiteral("TAHSILAT"), 50}}
                              << QStringLiteral("BORC") << 150.0;
        // 10 - 50 = -40. The sign goes into the kind and the amount stays positive, so the row is
        // ALACAK 40.
        QTest::newRow("credit") << Amounts{{QStringLiteral("BORC"), 10}, {QStringLiteral("ALACAK"), 50}}
                                << QStringLiteral("ALACAK") << 40.0;
        // A payment without any debt gives 0 - 40 = -40. It is carried as ALACAK, not under its
        // former kind TAHSILAT.
        QTest::newRow("payment beyond debt")
            << Amounts{{QStringLiteral("TAHSILAT"), 40}} << QStringLiteral("ALACAK") << 40.0;
        // 30 - 30 = 0: the account is settled, so it starts the new period with no row at all.
        QTest::newRow("zero") << Amounts{{QStringLiteral("BORC"), 30}, {QStringLiteral("TAHSILAT"), 30}} << QString()
                              << 0.0;
        QTest::newRow("below the threshold") << Amounts{{QStringLiteral("BORC"), 0.0005}} << QString() << 0.0;
        // The limit itself is still too small: exactly 0.001 leaves no row, while 0.002 in the
        // next case is carried. Changing the comparison from "greater" to "greater or equal" would
        // break this case.
        QTest::newRow("at the threshold") << Amounts{{QStringLiteral("ALACAK"), 0.001}} << QString() << 0.0;
        QTest::newRow("above the threshold")
            << Amounts{{QStringLiteral("BORC"), 0.002}} << QStringLiteral("BORC") << 0.002;
        QTest::newRow("unrounded") << Amounts{{QStringLiteral("BORC"), 0.1}, {QStringLiteral("BORC"), 0.2}}
                                   << QStringLiteral("BORC") << 0.1 + 0.2;
        // 500 of the unknown kind is neither debt nor credit, so 5 - 0 = 5 remains. The row is
        // still expected in the archive, since the size check below counts both moves.
        QTest::newRow("unknown kind counts nowhere")
            << Amounts{{QStringLiteral("IADE"), 500}, {QStringLiteral("BORC"), 5}} << QStringLiteral("BORC") << 5.0;
        // With no moves the expected archive is empty too, and the loops over it do not run.
        QTest::newRow("no transactions") << Amounts{} << QString() << 0.0;
    }
    void carry_over_rows() {
        QFETCH(Amounts, moves);
        QFETCH(QString, kind);
        QFETCH(double, amount);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
        int n = 0;
        for (const auto& [islem, tutar] : moves) {
            // n becomes the month, so the moves are dated 2024-01-10, 2024-02-10 and so on, which
            // gives the newest-first check distinct dates. The pattern has one digit for the
            // month, so a case can hold at most nine moves.
            ++n;
            db.hareket_ekle(cari, QStringLiteral("2024-0%1-10").arg(n), islem, tutar,
                            QStringLiteral("satır %1").arg(n));
        }
        // Read before the run, because the carry-over row has to reproduce this balance from a
        // single amount.
        const double before = db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble();

        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));

        const auto current = db.hareket_listele(cari);
        // The balance is compared only when a row is carried. In the case of 0.0005 the remainder
        // is dropped, so the balances before and after differ on purpose.
        if (kind.isEmpty()) {
            QVERIFY(current.isEmpty());
        } else {
            QCOMPARE(current.size(), 1);
            QCOMPARE(current[0].value(QStringLiteral("islem_turu")).toString(), kind);
            QCOMPARE(current[0].value(QStringLiteral("tutar")).toDouble(), amount);
            // The carry-over bears the day of the run, not the last day of the year given as
            // label.
            QCOMPARE(current[0].value(QStringLiteral("tarih")).toString(), local_today());
            QCOMPARE(current[0].value(QStringLiteral("aciklama")).toString(),
                     QStringLiteral("2024 Yılı Devir Bakiyesi"));
            QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), before);
        }
        // Every former row in the archive under the label, newest first, with its own values.
        const auto archived = db.get_arsiv_hareketler(cari, QStringLiteral("2024"));
        // Equal sizes mean that no move was lost, and also that the new carry-over row was not
        // archived along with the old ones.
        QCOMPARE(archived.size(), moves.size());
        for (const auto& row : archived) {
            QCOMPARE(row.value(QStringLiteral("donem")).toString(), QStringLiteral("2024"));
            // The descriptions given above start with "satır ", so this tells the original rows
            // from a carry-over text.
            QVERIFY(row.value(QStringLiteral("aciklama")).toString().startsWith(QStringLiteral("satır ")));
            QVERIFY(!row.value(QStringLiteral("kayit_tarihi")).toString().isEmpty());
        }
        // Starts at 1 to compare each row with the one before it, so an archive of no or one row
        // passes without a comparison. Equal dates are allowed.
        for (int i = 1; i < archived.size(); ++i) {
            QVERIFY(archived[i - 1].value(QStringLiteral("tarih")).toString() >=
                    archived[i].value(QStringLiteral("tarih")).toString());
        }
        // The label selects the rows: a year that was never carried over gives an empty list, not
        // an error.
        QVERIFY(db.get_arsiv_hareketler(cari, QStringLiteral("2023")).isEmpty());
    }

    // Several accounts and companies: archive in id order, carry-overs in account order, one date.
    void whole_ledger_order() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 f1 = db.firma_ekle(QStringLiteral("Bir"));
        const qint64 f2 = db.firma_ekle(QStringLiteral("İki"));
        // The ids rise from a to c, while the titles and the companies follow other orders. This
        // way an order by title or by company would not pass for the order by account id checked
        // below.
        const qint64 a = db.cari_ekle(f1, QStringLiteral("A"), QStringLiteral("Zeynep"));
        const qint64 b = db.cari_ekle(f2, QStringLiteral("B"), QStringLiteral("Ahmet"));
        const qint64 c = db.cari_ekle(f1, QStringLiteral("C"), QStringLiteral("Mert"));
        // Entered as c, a, b with dates in May, January and March, so the entry order differs from
        // both account order and date order. The archive has to follow the entry order.
        db.hareket_ekle(c, QStringLiteral("2024-05-01"), QStringLiteral("BORC"), 30);
        db.hareket_ekle(a, QStringLiteral("2024-01-01"), QStringLiteral("ALACAK"), 20);
        db.hareket_ekle(b, QStringLiteral("2024-03-01"), QStringLiteral("BORC"), 10);
        // A row of an account that no longer exists (older databases) is archived, never carried.
        db.execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                         "VALUES (999, '2024-02-02', 'BORC', 5)"));
        // Taken after the row of account 999 was added, so four rows are expected in the archive.
        const RowList before = dump(db, QStringLiteral("hareketler"));

        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));

        const RowList archive = dump(db, QStringLiteral("hareketler_arsiv"));
        QCOMPARE(archive.size(), before.size());
        for (int i = 0; i < archive.size(); ++i) {
            // The id is left out: the archive has to keep the order of the rows, while their
            // numbers there are not compared.
            for (const char* column : {"cari_id", "tarih", "islem_turu", "tutar", "aciklama"}) {
                QCOMPARE(archive[i].value(QString::fromLatin1(column)), before[i].value(QString::fromLatin1(column)));
            }
        }
        const RowList carried = dump(db, QStringLiteral("hareketler"));
        QList<qint64> accounts;
        for (const RowMap& row : carried) {
            accounts.append(row.value(QStringLiteral("cari_id")).toLongLong());
            QCOMPARE(row.value(QStringLiteral("tarih")).toString(), local_today());
        }
        // One row for each of the three accounts, in id order. Account 999 is missing here
        // although its row was archived.
        QCOMPARE(accounts, (QList<qint64>{a, b, c}));
        // The first row belongs to account a, whose single move was ALACAK 20.
        QCOMPARE(carried[0].value(QStringLiteral("islem_turu")).toString(), QStringLiteral("ALACAK"));
        // Company f1 holds c with a debt of 30 and a with a credit of 20. The 10 of account b
        // belongs to f2 and the 5 of account 999 to no company, so neither may show up here.
        QCOMPARE(db.toplam_istatistikler(f1).value(QStringLiteral("toplam_borc")).toDouble(), 30.0);
        QCOMPARE(db.toplam_istatistikler(f1).value(QStringLiteral("toplam_alacak")).toDouble(), 20.0);
        // The totals are kept again afterwards.
        db.hareket_ekle(a, local_tomorrow(), QStringLiteral("BORC"), 20);
        // Credit of 20 carried over, then a debt of 20: 20 - 20 = 0. A total that had stopped
        // following new rows would still show -20.
        QCOMPARE(db.cari_getir(a)->value(QStringLiteral("bakiye")).toDouble(), 0.0);
        // last() has to be account a, the one with a row dated tomorrow, so this also needs the
        // list to put Zeynep after Mert although a has the lower id.
        QCOMPARE(db.cari_listele(f1).last().value(QStringLiteral("son_islem")).toString(), local_tomorrow());
    }

    // A second run with the same label archives the first run's carry-overs too and carries the same
    // balances again.
    void second_run_same_label() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
        db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 80);
        db.hareket_ekle(cari, QStringLiteral("2024-01-02"), QStringLiteral("TAHSILAT"), 30);
        // 80 - 30 = 50 is carried as one BORC row, and two rows go to the archive.
        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));
        db.hareket_ekle(cari, local_tomorrow(), QStringLiteral("BORC"), 5);
        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));
        const auto archived = db.get_arsiv_hareketler(cari, QStringLiteral("2024"));
        // Two rows from the first run, then its carry-over of 50 and the new 5: four under the
        // same label. A run adds to the label and does not replace what is there.
        QCOMPARE(archived.size(), 4);
        QCOMPARE(archived[0].value(QStringLiteral("tarih")).toString(), local_tomorrow());
        const auto current = db.hareket_listele(cari);
        QCOMPARE(current.size(), 1);
        // 50 carried over plus 5 new makes 55, with no amount counted twice although both runs
        // share a label.
        QCOMPARE(current[0].value(QStringLiteral("tutar")).toDouble(), 55.0);
        QVERIFY(db.yil_devri_yap(QStringLiteral("2025")));
        QCOMPARE(db.hareket_listele(cari).first().value(QStringLiteral("aciklama")).toString(),
                 QStringLiteral("2025 Yılı Devir Bakiyesi"));
        // Before the third run the ledger held a single row, the carry-over of 55, so just that
        // one is archived under 2025.
        QCOMPARE(db.get_arsiv_hareketler(cari, QStringLiteral("2025")).size(), 1);
    }

    // An account without transactions is no error: the run returns true and writes to neither
    // table.
    void empty_ledger() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        db.cari_ekle(db.firma_ekle(QStringLiteral("Firma")), QStringLiteral("C"), QStringLiteral("Ali"));
        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));
        QVERIFY(dump(db, QStringLiteral("hareketler")).isEmpty());
        QVERIFY(dump(db, QStringLiteral("hareketler_arsiv")).isEmpty());
    }

    // A failure at any step leaves both tables (and the totals machinery) exactly as before.
    void failure_changes_nothing_data() {
        QTest::addColumn<QString>("trap");
        // The condition looks at the description, so ordinary inserts pass and the trap springs on
        // a carry-over row. In these traps RAISE(ABORT) undoes the failing statement but leaves
        // the transaction open, so the steps before it return only if the whole transaction is
        // rolled back.
        QTest::newRow("insert of the carry-over rows")
            << "CREATE TRIGGER test_trap BEFORE INSERT ON hareketler WHEN NEW.aciklama LIKE '% Yılı Devir Bakiyesi' "
               "BEGIN SELECT RAISE(ABORT, 'devir reddedildi'); END";
        // At the second run two of the three current rows have the amount 7: the one carried over
        // from 2023 and the one of account b.
        QTest::newRow("archive copy")
            << "CREATE TRIGGER test_trap BEFORE INSERT ON hareketler_arsiv WHEN NEW.tutar = 7 "
               "BEGIN SELECT RAISE(ABORT, 'arşiv reddedildi'); END";
        QTest::newRow("emptying the period")
            << "CREATE TRIGGER test_trap BEFORE DELETE ON hareketler WHEN OLD.tutar = 7 "
               "BEGIN SELECT RAISE(ABORT, 'silme reddedildi'); END";
    }
    void failure_changes_nothing() {
        QFETCH(QString, trap);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 a = db.cari_ekle(firma, QStringLiteral("A"), QStringLiteral("Ali"));
        const qint64 b = db.cari_ekle(firma, QStringLiteral("B"), QStringLiteral("Veli"));
        db.hareket_ekle(a, QStringLiteral("2023-04-01"), QStringLiteral("BORC"), 7);
        // Fills the archive with one row, so that comparing it before and after the failure has
        // something to compare. This run must come before the trap is created, or it would fail
        // itself.
        QVERIFY(db.yil_devri_yap(QStringLiteral("2023")));
        db.hareket_ekle(a, QStringLiteral("2024-02-01"), QStringLiteral("BORC"), 100);
        db.hareket_ekle(b, QStringLiteral("2024-02-02"), QStringLiteral("ALACAK"), 7);
        db.execute_update(trap);
        const RowList current = dump(db, QStringLiteral("hareketler"));
        const RowList archive = dump(db, QStringLiteral("hareketler_arsiv"));
        // The kept totals are compared as stored rows. Balances alone could hide a change that
        // cancels out, such as debt and credit both too high by the same amount.
        const RowList totals = db.execute_query(QStringLiteral("SELECT * FROM cari_toplamlari ORDER BY cari_id"));
        // Includes the SQL text of each trigger, so a trigger that the run removed and did not put
        // back, or put back differently, shows up here.
        const RowList schema =
            db.execute_query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));

        try {
            db.yil_devri_yap(QStringLiteral("2024"));
            QFAIL("the carry-over should have failed");
        } catch (const DatabaseError& error) {
            // The message carries the prefix of the carry-over and also the trap's own text, which
            // shows that the planned failure happened and not some other one.
            QVERIFY2(error.message().startsWith(QStringLiteral("Devir işlemi hatası: ")), error.what());
            QVERIFY2(error.message().contains(QStringLiteral("reddedildi")), error.what());
        }
        QCOMPARE(dump(db, QStringLiteral("hareketler")), current);
        QCOMPARE(dump(db, QStringLiteral("hareketler_arsiv")), archive);
        QCOMPARE(db.execute_query(QStringLiteral("SELECT * FROM cari_toplamlari ORDER BY cari_id")), totals);
        QCOMPARE(db.execute_query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")),
                 schema);
        // Still consistent on a fresh start, and the totals still follow new rows.
        db.execute_update(QStringLiteral("DROP TRIGGER test_trap"));
        // Closing makes the next instance() open the file again. The reference db must not be used
        // after this point, which is why a new one is taken.
        DatabaseManager::close();
        auto& again = DatabaseManager::instance();
        again.hareket_ekle(a, QStringLiteral("2024-03-01"), QStringLiteral("TAHSILAT"), 1);
        // 7 from 2023 plus 100 minus the payment of 1 makes 106. The second run failed, so the
        // amounts are still spread over separate rows.
        QCOMPARE(again.cari_getir(a)->value(QStringLiteral("bakiye")).toDouble(), 106.0);
        QCOMPARE(again.cari_getir(b)->value(QStringLiteral("bakiye")).toDouble(), -7.0);
    }

    // Called inside a running transaction it cannot begin its own: it fails without touching the
    // caller's transaction, which goes on and commits, and later transactions still roll back whole.
    void inside_a_transaction_leaves_it_alone() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 cari =
            db.cari_ekle(db.firma_ekle(QStringLiteral("Firma")), QStringLiteral("C"), QStringLiteral("Ali"));
        QString message;
        // The error is caught inside the lambda. If it left the lambda, the outer transaction
        // would be rolled back, and the rows around the failed call could not be checked.
        db.in_transaction([&] {
            db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 10);
            try {
                db.yil_devri_yap(QStringLiteral("2024"));
            } catch (const DatabaseError& error) {
                message = error.message();
            }
            db.hareket_ekle(cari, QStringLiteral("2024-01-02"), QStringLiteral("TAHSILAT"), 4);
        });
        QVERIFY2(message.startsWith(QStringLiteral("Devir işlemi hatası: ")), qPrintable(message));
        // Both rows, the one before and the one after the failed call, were committed: 10 - 4 = 6
        // is the balance checked below.
        QCOMPARE(db.hareket_listele(cari).size(), 2);
        QVERIFY(dump(db, QStringLiteral("hareketler_arsiv")).isEmpty());
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), 6.0);

        // The first insert works and the second names a table that does not exist. The count
        // staying at 2 shows that the first was undone as well, so the failed carry-over has not
        // upset how later transactions end.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.in_transaction([&] {
            db.hareket_ekle(cari, QStringLiteral("2024-01-03"), QStringLiteral("BORC"), 1);
            db.execute_update(QStringLiteral("INSERT INTO yok (a) VALUES (1)"));
        }));
        QCOMPARE(db.hareket_listele(cari).size(), 2);
    }

    // A lock held by another connection makes the carry-over fail cleanly, not half-done.
    void locked_database() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 cari =
            db.cari_ekle(db.firma_ekle(QStringLiteral("Firma")), QStringLiteral("C"), QStringLiteral("Ali"));
        db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 10);
        {
            // Taken after the row was written, since the lock would block that write too. The
            // braces end the lock before the checks below read the ledger.
            Lock other(home.db_path());
            try {
                db.yil_devri_yap(QStringLiteral("2024"));
                QFAIL("the carry-over should have failed");
            } catch (const DatabaseError& error) {
                QVERIFY2(error.message().startsWith(QStringLiteral("Devir işlemi hatası: ")), error.what());
            }
        }
        QCOMPARE(db.hareket_listele(cari).size(), 1);
        QVERIFY(dump(db, QStringLiteral("hareketler_arsiv")).isEmpty());
        // The same call succeeds once the lock is gone, so the failed attempt left no open
        // transaction behind on this connection.
        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));
    }

    // A trigger name is never spliced into SQL: a crafted name cannot make the carry-over run its text.
    void crafted_trigger_name_runs_nothing() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 cari =
            db.cari_ekle(db.firma_ekle(QStringLiteral("Firma")), QStringLiteral("C"), QStringLiteral("Ali"));
        db.hareket_ekle(cari, QStringLiteral("2023-04-01"), QStringLiteral("BORC"), 7);
        // Puts one row into the archive under 2023. That row is the evidence: a DELETE run from
        // the trigger name would remove it.
        db.yil_devri_yap(QStringLiteral("2023"));
        // Spliced into "DROP TRIGGER "%1"" and run as a script, this name would empty the archive and
        // put back the trigger it named first, so the carry-over would go on and succeed.
        db.execute_update(
            QStringLiteral("CREATE TRIGGER \"trg_hareketler_toplam_z\"\"; DELETE FROM hareketler_arsiv; CREATE TRIGGER "
                           "\"\"trg_hareketler_toplam_z\"\" AFTER UPDATE ON ayarlar BEGIN SELECT 1; END; --\" "
                           "AFTER UPDATE ON ayarlar BEGIN SELECT 1; END"));
        // This is the plain trigger whose name the crafted one begins with. It has to exist, or a
        // spliced DROP TRIGGER would fail on a missing name before reaching the text after it.
        // Both triggers wait for updates of ayarlar and change nothing.
        db.execute_update(
            QStringLiteral("CREATE TRIGGER trg_hareketler_toplam_z AFTER UPDATE ON ayarlar BEGIN SELECT 1; END"));
        db.yil_devri_yap(QStringLiteral("2024"));
        // The row of 2023 is still there, and the carried 7 went to the archive under 2024, so
        // each label has one row and the balance stays at 7.
        QCOMPARE(db.get_arsiv_hareketler(cari, QStringLiteral("2023")).size(), 1);
        QCOMPARE(db.get_arsiv_hareketler(cari, QStringLiteral("2024")).size(), 1);
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), 7.0);
    }
};

// Runs the slots without a GUI application. The class with Q_OBJECT is defined in this source
// file, so the generated moc file has to be included after it.
QTEST_GUILESS_MAIN(DbCarryOverTest)
#include "test_db_carryover.moc"
