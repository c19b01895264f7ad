// The backup taken at start-up: when it is due for each interval, and the clean-up that keeps the ten
// newest automatic backups and never touches one taken by hand.
#include "database/db_manager.h"
#include "support/temp_home.h"
#include "utils/auto_backup.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Fixed-width fields from the year down to the second: 5 March 2024, 09:07:02 becomes
// 20240305_090702. Milliseconds are dropped, so a stamp can be up to a second older than the time
// it was made from, but not younger.
const QString kStamp = QStringLiteral("yyyyMMdd_HHmmss");

QString backups_folder(const TempHome& home) {
    return QDir(home.data_folder()).filePath(QStringLiteral("backups"));
}

// A file in the backups folder with the given name; its modification time is set when given.
void place(const TempHome& home, const QString& name, const QDateTime& modified = {}) {
    // mkpath also succeeds when the folder is already there, so a test can place several files in
    // a row.
    QDir().mkpath(backups_folder(home));
    QFile file(QDir(backups_folder(home)).filePath(name));
    // By default a failed QVERIFY marks the test as failed and returns from this helper alone; the
    // calling test goes on. The macro also needs a function returning void.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("yedek");
    // Without the argument the QDateTime is invalid and the file keeps the time of writing.
    // setFileTime needs the file to be open, so it is called before the QFile closes.
    if (modified.isValid()) {
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// A backups folder that does not exist yet gives an empty list. Sorting by name gives the lists a
// fixed order, so two of them can be compared directly.
QStringList backup_names(const TempHome& home) {
    QStringList names = QDir(backups_folder(home)).entryList(QDir::Files, QDir::Name);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, and due_data only supplies the rows for due. Each test
// creates its TempHome before it first asks for DatabaseManager::instance(), so that the ledger
// belongs to that home.
class AutoBackupTest final : public QObject {
    Q_OBJECT
private slots:
    // In the three QVariant columns a null value means "leave it out": the setting is not written,
    // or no backup is placed.
    void due_data() {
        QTest::addColumn<QVariant>("auto_backup");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<QVariant>("newest_age_minutes"); // a backup taken by hand that long ago; null: none
        QTest::addColumn<int>("status");
        const int taken = int(auto_backup::Result::Status::Taken);
        const int not_due = int(auto_backup::Result::Status::NotDue);
        const int off = int(auto_backup::Result::Status::Off);
        const int day = 24 * 60;
        // The position in this array is the text stored as backup_interval: "0" stands for 1 day,
        // "4" for 30 days.
        const int days[] = {1, 3, 7, 14, 30};
        // Two rows on either side of each limit. For index 2 the limit is 7 * 1440 = 10080
        // minutes: a backup 10079 minutes old is not due yet, one of exactly 10080 minutes is.
        for (int index = 0; index < 5; ++index) {
            const QByteArray name = QByteArray::number(days[index]) + " days";
            QTest::newRow(name + ", a minute short")
                << QVariant(QStringLiteral("1")) << QVariant(QString::number(index)) << QVariant(days[index] * day - 1)
                << not_due;
            QTest::newRow(name + ", reached") << QVariant(QStringLiteral("1")) << QVariant(QString::number(index))
                                              << QVariant(days[index] * day) << taken;
        }
        // The longest interval is used, so only the lack of a backup can make this one due.
        QTest::newRow("no backup yet") << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("4")) << QVariant()
                                       << taken;
        // At 10079 minutes an interval of 1 or 3 days would already be due, so this row rules out
        // the shorter ones. The next row, at exactly 10080 minutes, rules out 14 and 30 days.
        QTest::newRow("interval missing: 7 days")
            << QVariant(QStringLiteral("1")) << QVariant() << QVariant(7 * day - 1) << not_due;
        QTest::newRow("interval unknown: 7 days")
            << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("9")) << QVariant(7 * day) << taken;
        // A negative age puts the stamp two days ahead. With a 30-day interval, Taken can only
        // come about if such a stamp does not count as a recent backup.
        QTest::newRow("stamp in the future")
            << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("4")) << QVariant(-2 * day) << taken;
        // With no backup present this would be due at once if it were switched on, so Off has to
        // come from the switch.
        QTest::newRow("switched off") << QVariant(QStringLiteral("0")) << QVariant(QStringLiteral("0")) << QVariant()
                                      << off;
        QTest::newRow("never set: on") << QVariant() << QVariant(QStringLiteral("0")) << QVariant(2 * day) << taken;
    }
    void due() {
        QFETCH(QVariant, auto_backup);
        QFETCH(QVariant, interval);
        QFETCH(QVariant, newest_age_minutes);
        QFETCH(int, status);
        TempHome home;
        auto& db = DatabaseManager::instance();
        if (!auto_backup.isNull()) {
            db.ayar_kaydet(QStringLiteral("auto_backup"), auto_backup.toString(), 1);
        }
        if (!interval.isNull()) {
            db.ayar_kaydet(QStringLiteral("backup_interval"), interval.toString(), 1);
        }
        // One moment serves both the stamp and the run. Reading the clock twice could tip a row
        // that lies close to its limit.
        const QDateTime now = QDateTime::currentDateTime();
        if (!newest_age_minutes.isNull()) {
            // A positive age goes back in time: 30 days are 43200 minutes, or 2592000 seconds
            // before now.
            const QDateTime stamp = now.addSecs(-60LL * newest_age_minutes.toInt());
            // The file time says nothing: only the stamp in the name counts.
            place(home, QStringLiteral("kuvelta_backup_") + stamp.toString(kStamp) + QStringLiteral(".db"),
                  now.addYears(-1));
        }
        const QStringList before = backup_names(home);

        const auto_backup::Result result = auto_backup::run(db, home.db_path(), now);
        QCOMPARE(int(result.status), status);
        const QStringList after = backup_names(home);
        if (status == int(auto_backup::Result::Status::Taken)) {
            // Exactly one more file also means that the clean-up removed nothing, neither the new
            // backup nor the one placed by hand.
            QCOMPARE(after.size(), before.size() + 1);
            QVERIFY(QFile::exists(result.path));
            QVERIFY2(auto_backup::is_automatic(QFileInfo(result.path).fileName()), qPrintable(result.path));
            // The copy must be as long as the ledger file, which catches an empty or cut-off copy.
            // The contents are not compared here.
            QCOMPARE(QFileInfo(result.path).size(), QFileInfo(home.db_path()).size());
        } else {
            QCOMPARE(after, before);
        }
    }

    void clean_up_keeps_the_ten_newest_automatic_backups() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // "0" is the one-day interval. The newest backup placed below is one day old, so the run
        // is due.
        db.ayar_kaydet(QStringLiteral("backup_interval"), QStringLiteral("0"), 1);
        const QDateTime now = QDateTime::currentDateTime();
        QStringList automatic;
        for (int i = 1; i <= 12; ++i) {
            // Stamps i days old; the file times run the other way round.
            const QString name =
                QStringLiteral("kuvelta_backup_") + now.addDays(-i).toString(kStamp) + QStringLiteral("_oto.db");
            place(home, name, now.addDays(-40 + i));
            automatic << name;
        }
        // Two names with a stamp but without "_oto", one without a stamp and one unrelated file.
        // Both stamps and the file times are older than those of the automatic backups, so a
        // clean-up that counted these files would remove them first.
        const QStringList by_hand = {
            QStringLiteral("kuvelta_backup_") + now.addDays(-400).toString(kStamp) + QStringLiteral(".db"),
            QStringLiteral("kuvelta_backup_") + now.addDays(-30).toString(kStamp) + QStringLiteral(".db"),
            QStringLiteral("kuvelta_backup_eski.db"), QStringLiteral("notlar.txt")};
        for (const QString& name : by_hand) {
            place(home, name, now.addYears(-2));
        }

        const auto_backup::Result result = auto_backup::run(db, home.db_path(), now);
        QCOMPARE(int(result.status), int(auto_backup::Result::Status::Taken));
        // Twelve placed and one new make 13 automatic backups; keeping ten removes three.
        QCOMPARE(result.removed, 3);
        const QStringList left = backup_names(home);
        for (const QString& name : by_hand) {
            QVERIFY2(left.contains(name), qPrintable(name));
        }
        QVERIFY(left.contains(QFileInfo(result.path).fileName()));
        // automatic[i] is stamped i + 1 days back. The new backup and indexes 0 to 8 make up the
        // ten, so the ones 10, 11 and 12 days old are gone. Going by file time would have removed
        // the other end of the list.
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(left.contains(automatic[i]), i < 9);
        }

        // Not due again the same day: nothing is taken and nothing more goes.
        const auto_backup::Result again = auto_backup::run(db, home.db_path(), now);
        QCOMPARE(int(again.status), int(auto_backup::Result::Status::NotDue));
        QCOMPARE(backup_names(home), left);
    }

    // Ten automatic backups stamped in the future (a clock set wrong once): the new backup is kept and
    // counts as the newest, the future stamps count as older than any real one and go first.
    void future_stamps_never_push_out_the_new_backup() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        db.ayar_kaydet(QStringLiteral("backup_interval"), QStringLiteral("0"), 1);
        const QDateTime now = QDateTime::currentDateTime();
        QStringList future;
        // Stamps from 30 to 300 days ahead, so they are still in the future on the last of the
        // three days simulated below.
        for (int i = 1; i <= 10; ++i) {
            future << QStringLiteral("kuvelta_backup_") + now.addDays(i * 30).toString(kStamp) +
                          QStringLiteral("_oto.db");
            place(home, future.last());
        }

        QStringList taken;
        // The moment is passed to run, so days go by without waiting. Each run makes eleven files
        // and removes one future stamp: one real and nine future are left, then two and eight,
        // then three and seven.
        for (int day = 0; day < 3; ++day) {
            const QDateTime at = now.addDays(day);
            const auto_backup::Result result = auto_backup::run(db, home.db_path(), at);
            QCOMPARE(int(result.status), int(auto_backup::Result::Status::Taken));
            QCOMPARE(result.removed, 1);
            taken << QFileInfo(result.path).fileName();
            const QStringList left = backup_names(home);
            QCOMPARE(left.size(), 10);
            for (const QString& name : taken) {
                QVERIFY2(left.contains(name), qPrintable(name));
            }
            // Not due again the same day: a stamp in the future is no newer backup than this one.
            QCOMPARE(int(auto_backup::run(db, home.db_path(), at.addSecs(60)).status),
                     int(auto_backup::Result::Status::NotDue));
        }
    }

    // The start-up check's verdict stands for the copy: a damaged ledger is not copied, and says why.
    void damaged_ledger_is_not_copied() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Demo"));
        // The rows go in as one transaction and give the ledger some content to damage.
        db.in_transaction([&] {
            for (int i = 0; i < 200; ++i) {
                db.cari_ekle(firma, QStringLiteral("C%1").arg(i), QStringLiteral("Müşteri %1").arg(i));
            }
        });
        // The connection is closed before the file is changed behind its back; the next instance()
        // call opens the damaged file afresh.
        DatabaseManager::close();
        QFile file(home.db_path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate, so the last 4096 bytes are overwritten in place and the
        // file keeps its length. Only the content is wrong.
        QVERIFY(file.seek(file.size() - 4096));
        file.write(QByteArray(4096, '\x07'));
        file.close();

        const auto_backup::Result result = auto_backup::run(DatabaseManager::instance(), home.db_path());
        QCOMPARE(int(result.status), int(auto_backup::Result::Status::Failed));
        QVERIFY(result.damaged);
        QVERIFY2(result.message.startsWith(QStringLiteral("Veritabanı dosyası hasarlı")), qPrintable(result.message));
        // Not even a partly written copy may stay behind in the backups folder.
        QCOMPARE(backup_names(home), QStringList());
    }

    void failure_is_reported() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // A plain file where the backups folder should be.
        QFile blocker(backups_folder(home));
        // Opening for writing creates the file. Its name is then taken, so no folder can be made
        // there and the backup has nowhere to go.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto_backup::Result result = auto_backup::run(db, home.db_path());
        QCOMPARE(int(result.status), int(auto_backup::Result::Status::Failed));
        // Only the fixed beginning is compared, since the cause that follows it can differ from
        // one system to another.
        QVERIFY2(result.message.startsWith(QStringLiteral("Yedekleme hatası: ")), qPrintable(result.message));
    }
};

// A QCoreApplication is enough here, so the test runs without a display. The .moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(AutoBackupTest)
#include "test_auto_backup.moc"
