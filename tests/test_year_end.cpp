/*
 * Checks the year-end carry-over at two levels: through the main window's command with its prompts
 * answered by script, and through year_end::run with no window. Each test creates a TempHome first
 * and then fills the ledger with the same four accounts and five transactions, so the row counts
 * 5, 2 and 0 used throughout follow from that one fixture. Results are read from the live
 * database, from the backup file through a separate SQLite connection, and from the main list.
 * Failures are provoked either by a plain file named like the backups folder or by a trigger that
 * refuses inserts into the archive table.
 */
#include "database/db_manager.h"
#include "support/main_window_parts.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"
#include "utils/year_end.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Ids of the four accounts that make_ledger creates, one for each kind of balance a carry-over has
// to handle: positive, negative, zero after movement, and never used.
struct Ledger {
    qint64 firma = 0;
    qint64 borclu = 0;   // owes 150
    qint64 alacakli = 0; // is owed 40
    qint64 kapali = 0;   // balance 0 with transactions
    qint64 bos = 0;      // no transactions
};

// Fills the current database with five transactions: two for C1, one for C2, two for C3 and none
// for C4. BORC raises a balance, TAHSILAT and ALACAK lower it, so C1 ends at 200 - 50 = 150, C2 at
// -40 and C3 at 10 - 10 = 0. The tests hard-code these sums and the count of five, so changing an
// entry here means changing their expectations too.
Ledger make_ledger() {
    auto& db = DatabaseManager::instance();
    Ledger ledger;
    ledger.firma = db.firma_ekle(QStringLiteral("Deneme Ticaret"));
    ledger.borclu = db.cari_ekle(ledger.firma, QStringLiteral("C1"), QStringLiteral("Borçlu Müşteri"));
    ledger.alacakli = db.cari_ekle(ledger.firma, QStringLiteral("C2"), QStringLiteral("Alacaklı Müşteri"));
    ledger.kapali = db.cari_ekle(ledger.firma, QStringLiteral("C3"), QStringLiteral("Kapalı Hesap"));
    ledger.bos = db.cari_ekle(ledger.firma, QStringLiteral("C4"), QStringLiteral("Boş Hesap"));
    db.hareket_ekle(ledger.borclu, QStringLiteral("2025-03-01"), QStringLiteral("BORC"), 200);
    db.hareket_ekle(ledger.borclu, QStringLiteral("2025-04-01"), QStringLiteral("TAHSILAT"), 50);
    db.hareket_ekle(ledger.alacakli, QStringLiteral("2025-05-01"), QStringLiteral("ALACAK"), 40);
    db.hareket_ekle(ledger.kapali, QStringLiteral("2025-06-01"), QStringLiteral("BORC"), 10);
    db.hareket_ekle(ledger.kapali, QStringLiteral("2025-06-02"), QStringLiteral("TAHSILAT"), 10);
    return ledger;
}

// The table name is joined into the SQL because SQLite cannot bind an identifier as a parameter.
// COUNT(*) without grouping yields exactly one row even for an empty table, which is why first()
// is used without a check.
qint64 count_rows(const QString& table) {
    return DatabaseManager::instance()
        .execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

// Returns bare file names, not paths, so callers join them to the backups folder again. A backups
// folder that does not exist gives an empty list, which the cancelling test relies on.
QStringList backups(const TempHome& home) {
    return QDir(QDir(home.data_folder()).filePath(QStringLiteral("backups")))
        .entryList({QStringLiteral("kuvelta_backup_*.db")}, QDir::Files);
}

// The row of the main list that shows the account with this code, as its four texts.
QStringList list_row(const MainWindow& window, const QString& kod) {
    // Goes through the model's display texts, so it sees what the list shows and not what the
    // database holds. Callers use mid(2) to drop the first two columns and compare only the
    // balance and the last date.
    for (int row = 0; row < model(window)->rowCount(); ++row) {
        if (model(window)->index(row, CariTableModel::KodColumn).data().toString() == kod) {
            QStringList texts;
            for (int col = 0; col < CariTableModel::ColumnCount; ++col) {
                texts << model(window)->index(row, col).data().toString();
            }
            return texts;
        }
    }
    // With no matching row the list is empty, and mid(2) of it is empty too, so a missing account
    // fails the comparison instead of reading out of range.
    return {};
}

// Confirms the warning, chooses the year and runs the command.
void run_carry_over(MainWindow& window, ScriptedPrompts& prompts, const QString& year) {
    // Both answers must be queued before the command starts, in the order of the questions, since
    // the command asks them while it runs. The message that reports the outcome gets no answer
    // here.
    prompts.answer_button(QMessageBox::Yes);
    prompts.answer_value(year);
    window.yil_devri_baslat();
}

// Counts rows through a connection of its own, apart from DatabaseManager, so the backup is judged
// by what is in the file. Returns -1 when the file or table cannot be read, which keeps a broken
// backup from passing as one with 0 rows.
qint64 rows_in_file(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    // Read-only without the create flag: a missing file is an error, not a new empty database, and
    // the check cannot alter the backup.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT COUNT(*) FROM ") + table).constData(), -1, &stmt, nullptr);
    // If opening or preparing failed, stmt is still null; sqlite3_step then returns an error code
    // and not SQLITE_ROW, so the result is -1. Finalizing a null statement does nothing.
    const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

} // namespace

class YearEndTest final : public QObject {
    Q_OBJECT

private slots:
    // The two points where the user can back out: at the first warning, or after accepting it, at
    // the year choice.
    void cancelling_either_question_changes_nothing_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("warning answered No") << false;
        QTest::newRow("year choice cancelled") << true;
    }

    void cancelling_either_question_changes_nothing() {
        QFETCH(bool, confirm);
        TempHome home;
        make_ledger();
        MainWindow window;
        ScriptedPrompts prompts;
        prompts.answer_button(confirm ? QMessageBox::Yes : QMessageBox::No);
        if (confirm) {
            prompts.answer_cancel();
        }

        window.yil_devri_baslat();

        // Answering No must end the command after one prompt; cancelling the year choice ends it
        // after two. A higher count would mean the command went on.
        QCOMPARE(prompts.count(), confirm ? 2 : 1);
        const prompts::Prompt& warning = prompts.seen().first();
        QCOMPARE(warning.kind, prompts::Kind::Warning);
        QCOMPARE(warning.title, QStringLiteral("Yıl Sonu Devir İşlemi"));
        QCOMPARE(warning.default_button, QMessageBox::No);
        if (confirm) {
            const prompts::Prompt& choice = prompts.last();
            QCOMPARE(choice.kind, prompts::Kind::Item);
            QCOMPARE(choice.title, QStringLiteral("Devir Yılı Seçimi"));
            QCOMPARE(choice.text, QStringLiteral("Hangi yılı arşive kaldırıp kapatmak istiyorsunuz?"));
            const int year = QDate::currentDate().year();
            // This year comes first and is preselected, last year second. The list is not
            // editable, so no other year can be typed.
            QCOMPARE(choice.items, QStringList({QString::number(year), QString::number(year - 1)}));
            QCOMPARE(choice.current, 0);
            QVERIFY(!choice.editable);
        }
        QCOMPARE(count_rows(QStringLiteral("hareketler")), 5);
        QCOMPARE(count_rows(QStringLiteral("hareketler_arsiv")), 0);
        // Cancelling must leave no backup either, so the backup may be taken only after both
        // questions are answered.
        QVERIFY(backups(home).isEmpty());
    }

    void carry_over_round_trip() {
        TempHome home;
        const Ledger ledger = make_ledger();
        MainWindow window;
        // Only C1's name matches this text. After the run the list is expected to hold all four
        // accounts while the text stays in the search box.
        search_input(window)->setText(QStringLiteral("Borçlu"));
        ScriptedPrompts prompts;
        // The transactions carry fixed 2025 dates while the chosen year follows the clock. The
        // archive is still expected to hold them under the chosen year, so that year acts as the
        // archive's label and does not select transactions by date.
        const QString year = QString::number(QDate::currentDate().year() - 1);

        run_carry_over(window, prompts, year);

        // A backup of the ledger as it was before the carry-over.
        const QStringList taken = backups(home);
        QCOMPARE(taken.size(), 1);
        const QString backup_path = QDir(home.data_folder()).filePath(QStringLiteral("backups/") + taken.first());
        QCOMPARE(rows_in_file(backup_path, "hareketler"), 5);
        QCOMPARE(rows_in_file(backup_path, "hareketler_arsiv"), 0);

        const prompts::Prompt& done = prompts.last();
        QCOMPARE(done.kind, prompts::Kind::Information);
        QCOMPARE(done.title, QStringLiteral("Başarılı"));
        QVERIFY2(done.text.startsWith(year + QStringLiteral(" yılı başarıyla arşivlendi ve devir işlemi tamamlandı.\n"
                                                            "Program yeni dönem için hazır.\n")),
                 qPrintable(done.text));
        // The message may show the path with the platform's separators or with forward slashes;
        // the two differ on Windows.
        QVERIFY2(done.text.endsWith(QDir::toNativeSeparators(backup_path)) || done.text.endsWith(backup_path),
                 qPrintable(done.text));

        // Every balance stays, dated today; closed and empty accounts show no transaction.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(model(window)->rowCount(), 4);
        QCOMPARE(list_row(window, QStringLiteral("C1")).mid(2), QStringList({QStringLiteral("150.00"), today}));
        QCOMPARE(list_row(window, QStringLiteral("C2")).mid(2), QStringList({QStringLiteral("-40.00"), today}));
        QCOMPARE(list_row(window, QStringLiteral("C3")).mid(2),
                 QStringList({QStringLiteral("0.00"), QStringLiteral("-")}));
        QCOMPARE(list_row(window, QStringLiteral("C4")).mid(2),
                 QStringList({QStringLiteral("0.00"), QStringLiteral("-")}));
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Hazır | 4 Kayıt Listelendi | Toplam Alacak: ₺40.00 | Toplam Borç: ₺150.00"));
        QCOMPARE(search_input(window)->text(), QStringLiteral("Borçlu"));

        auto& db = DatabaseManager::instance();
        QCOMPARE(db.get_arsiv_hareketler(ledger.borclu, year).size(), 2);
        QCOMPARE(db.get_arsiv_hareketler(ledger.kapali, year).size(), 2);
        // Two rows remain, one carrying C1's 150 and one C2's -40. C3 and C4 have a zero balance
        // and get no opening row.
        QCOMPARE(count_rows(QStringLiteral("hareketler")), 2);
    }

    void failed_backup_stops_the_carry_over() {
        TempHome home;
        make_ledger();
        // A file where the backups folder belongs: no backup can be written.
        QFile blocker(QDir(home.data_folder()).filePath(QStringLiteral("backups")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MainWindow window;
        ScriptedPrompts prompts;

        run_carry_over(window, prompts, QString::number(QDate::currentDate().year()));

        // The backup manager reported its failure: a warning, not a critical box.
        QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
        QCOMPARE(prompts.last().parent, &window);
        QVERIFY2(prompts.last().text.startsWith(
                     QStringLiteral("Devir öncesi yedek alınamadığı için devir işlemi yapılmadı:\nYedekleme hatası: ")),
                 qPrintable(prompts.last().text));
        // The warning, the year choice and the failure message: no further prompt follows a failed
        // backup.
        QCOMPARE(prompts.count(), 3);
        QCOMPARE(count_rows(QStringLiteral("hareketler")), 5);
        QCOMPARE(count_rows(QStringLiteral("hareketler_arsiv")), 0);
    }

    void failed_carry_over_is_reported_and_changes_nothing() {
        TempHome home;
        make_ledger();
        // The trigger aborts each insert into the archive, so the carry-over fails at the database
        // after the backup has been taken. Its text must reach the user behind the carry-over's
        // own prefix.
        DatabaseManager::instance().execute_update(
            QStringLiteral("CREATE TRIGGER arsiv_dolu BEFORE INSERT ON hareketler_arsiv "
                           "BEGIN SELECT RAISE(ABORT, 'arsiv kilitli'); END"));
        MainWindow window;
        ScriptedPrompts prompts;

        run_carry_over(window, prompts, QString::number(QDate::currentDate().year()));

        QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
        QCOMPARE(prompts.last().text, QStringLiteral("Devir işlemi sırasında hata oluştu:\n"
                                                     "Devir işlemi hatası: arsiv kilitli"));
        QCOMPARE(count_rows(QStringLiteral("hareketler")), 5);
        // C1 keeps its balance with the date of its last real transaction; a carry-over that went
        // through would show today's date.
        QCOMPARE(list_row(window, QStringLiteral("C1")).mid(2),
                 QStringList({QStringLiteral("150.00"), QStringLiteral("2025-04-01")}));
    }

    // The run itself, without a window: the backup comes first and holds the ledger as it was before the
    // carry-over; without a backup nothing is carried over; a refused carry-over keeps the backup.
    void year_end_run_data() {
        // Names what the test sabotages before the run: empty for nothing, "backups" for the
        // folder, "archive" for the archive table.
        QTest::addColumn<QString>("breakage");
        // The status travels as an int, so the enum needs no metatype declaration for the data
        // table and a mismatch prints as a number.
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("rows_after"); // current-period transactions left in the ledger
        QTest::newRow("sound: backup, then the carry-over")
            << QString() << int(year_end::Result::Status::Done) << qint64(2);
        QTest::newRow("no backup folder: nothing carried over")
            << QStringLiteral("backups") << int(year_end::Result::Status::BackupFailed) << qint64(5);
        QTest::newRow("carry-over refused: the backup stays")
            << QStringLiteral("archive") << int(year_end::Result::Status::CarryOverFailed) << qint64(5);
    }
    void year_end_run() {
        QFETCH(QString, breakage);
        QFETCH(int, status);
        QFETCH(qint64, rows_after);
        TempHome home;
        make_ledger();
        auto& db = DatabaseManager::instance();
        if (breakage == QStringLiteral("backups")) {
            // Opening for writing creates the file, and it stays on disk when the QFile closes at
            // the end of this block, so it still occupies the folder's name during the run.
            QFile blocker(QDir(home.data_folder()).filePath(QStringLiteral("backups")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (breakage == QStringLiteral("archive")) {
            db.execute_update(QStringLiteral("CREATE TRIGGER arsiv_dolu BEFORE INSERT ON hareketler_arsiv "
                                             "BEGIN SELECT RAISE(ABORT, 'arsiv kilitli'); END"));
        }
        const QString year = QString::number(QDate::currentDate().year());

        const year_end::Result run = year_end::run(db, home.db_path(), year);
        QCOMPARE(int(run.status), status);
        QCOMPARE(count_rows(QStringLiteral("hareketler")), rows_after);
        if (status == int(year_end::Result::Status::BackupFailed)) {
            QVERIFY2(run.message.startsWith(QStringLiteral("Yedekleme hatası: ")), qPrintable(run.message));
            QVERIFY(run.backup_path.isEmpty());
            QCOMPARE(count_rows(QStringLiteral("hareketler_arsiv")), 0);
            return;
        }
        // Exactly one backup exists and it is the one the result names, also when the carry-over
        // itself was refused.
        QCOMPARE(backups(home), QStringList{QFileInfo(run.backup_path).fileName()});
        QCOMPARE(rows_in_file(run.backup_path, "hareketler"), 5);
        QCOMPARE(rows_in_file(run.backup_path, "hareketler_arsiv"), 0);
        if (status == int(year_end::Result::Status::CarryOverFailed)) {
            QCOMPARE(run.message, QStringLiteral("Devir işlemi hatası: arsiv kilitli"));
        } else {
            QVERIFY(run.message.isEmpty());
            // All five transactions move to the archive, while the two rows left in the ledger are
            // the new opening balances.
            QCOMPARE(count_rows(QStringLiteral("hareketler_arsiv")), 5);
        }
    }
};

// Supplies main() with the application object that the window tests need. The moc include has to
// follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(YearEndTest)
#include "test_year_end.moc"
