/*
 * Runs setup::finish() and setup::copy_logo() against a real ledger in a temporary home, then
 * looks at the database rows and the logos folder they leave. finish() takes no database argument:
 * it and the tests meet in the DatabaseManager singleton, so a trigger created there beforehand
 * can make a chosen write fail. The checks cover a complete run, a run that breaks off and must
 * take back its work, and a logo that already lies where its copy would go.
 */
#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "support/temp_home.h"
#include "utils/files.h"
#include "utils/security.h"
#include "utils/setup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The content is no real picture, and finish() is still expected to accept it. The path is
// returned even when the file could not be opened, which then shows in the caller's checks.
QString make_file(const QString& path, const QByteArray& content = "logo") {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
    return path;
}

int count(const char* table) {
    // A table name cannot be bound as a parameter, hence the joined text; pass literals only.
    // COUNT(*) yields a row even for an empty table, so first() has something to return.
    return int(DatabaseManager::instance()
                   .execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QString::fromLatin1(table))
                   .first()
                   .value(QStringLiteral("n"))
                   .toLongLong());
}

// Filled by position: name, contact, telephone, address, logo, password, recovery phrase. The
// blank telephone and the null address should both end up as NULL, and the empty phrase asks for a
// generated one.
setup::Values values(const std::optional<QString>& logo = std::nullopt) {
    return {QStringLiteral("  Demo Ticaret "),
            QStringLiteral(" Ayşe "),
            QStringLiteral("   "),
            QString(),
            logo,
            QStringLiteral("gizli1"),
            QString()};
}

} // namespace

class SetupTest final : public QObject {
    Q_OBJECT
private slots:
    void finish_records_company_settings_and_logo() {
        TempHome home;
        QTemporaryDir pictures;
        const QString logo = make_file(QDir(pictures.path()).filePath(QStringLiteral("Logo.PNG")));
        // Thirty days back, so a time carried over from the source cannot be mistaken for that of
        // a fresh copy.
        const QDateTime old_time = QDateTime::currentDateTime().addDays(-30);
        {
            // The time can only be set through an open file; the block closes it again before the
            // file is made read-only.
            QFile file(logo);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
        }
        // Readable by the group and writable by nobody, the opposite of what the copy must have on
        // both counts, so inherited bits would be noticed.
        QVERIFY(QFile::setPermissions(logo, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup));

        const auto [ok, error] = setup::finish(values(logo));
        QVERIFY2(ok, qPrintable(error));

        DatabaseManager& db = DatabaseManager::instance();
        const RowMap firma = *db.firma_getir();
        const qint64 id = firma.value(QStringLiteral("id")).toLongLong();
        QCOMPARE(firma.value(QStringLiteral("firma_adi")).toString(), QStringLiteral("Demo Ticaret"));
        QCOMPARE(firma.value(QStringLiteral("yetkili")).toString(), QStringLiteral("Ayşe"));
        QVERIFY(firma.value(QStringLiteral("telefon")).isNull());
        QVERIFY(firma.value(QStringLiteral("adres")).isNull());
        const QString copy = QDir(home.data_folder()).filePath(QStringLiteral("logos/firma_%1.PNG").arg(id));
        QCOMPARE(firma.value(QStringLiteral("logo_yolu")).toString(), copy);
        // Compared in whole seconds, as the finer part of a file time may not survive the copy.
        QCOMPARE(QFileInfo(copy).lastModified().toSecsSinceEpoch(), old_time.toSecsSinceEpoch());
        // Owner only, like every file in the data folder, whatever the chosen file's bits.
        QCOMPARE(files::mode_bits(QFileInfo(copy)), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QCOMPARE(db.ayar_getir(settings_key::kMasterPassword), hash_password(QStringLiteral("gizli1")));
        QCOMPARE(db.ayar_getir(settings_key::kDarkMode), QStringLiteral("0"));
        QCOMPARE(db.ayar_getir(settings_key::kAutoBackup), QStringLiteral("1"));
        // A phrase of its own when none was handed in.
        const QString phrase = db.ayar_getir(settings_key::kRecoveryPhrase).value_or(QString());
        // Four groups of four, for example "ab12-cd34-ef56-gh78". A missing phrase becomes an
        // empty text and fails the match.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]{4}(-[a-z0-9]{4}){3}$")).match(phrase).hasMatch(),
                 qPrintable(phrase));
        QVERIFY(db.kurulum_tamamlandi_mi());
        QCOMPARE(count("ayarlar"), 5);
    }

    // A failure anywhere leaves no company, no setting and no logo copy behind.
    void failed_finish_leaves_nothing_data() {
        QTest::addColumn<bool>("settings_fail");
        QTest::newRow("a settings write fails after the logo copy") << true;
        QTest::newRow("the chosen logo is gone") << false;
    }
    void failed_finish_leaves_nothing() {
        QFETCH(bool, settings_fail);
        TempHome home;
        QTemporaryDir pictures;
        QString logo = QDir(pictures.path()).filePath(QStringLiteral("logo.png"));
        DatabaseManager& db = DatabaseManager::instance();
        if (settings_fail) {
            make_file(logo);
            // RAISE(ABORT) undoes only the failing statement and leaves an open transaction as it
            // is, so the company and the earlier settings disappear only if finish() rolls them
            // back itself.
            db.execute_update(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON ayarlar "
                                             "WHEN NEW.anahtar = 'auto_backup' "
                                             "BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
        }

        const auto [ok, error] = setup::finish(values(logo));
        QVERIFY(!ok);
        QVERIFY2(
            error.contains(settings_fail ? QStringLiteral("disk dolu") : QStringLiteral("Logo dosyası bulunamadı")),
            qPrintable(error));
        QCOMPARE(count("firmalar"), 0);
        QCOMPARE(count("ayarlar"), 0);
        // A folder that does not exist lists as empty too, so this holds whether or not logos was
        // created.
        QCOMPARE(QDir(QDir(home.data_folder()).filePath(QStringLiteral("logos"))).entryList(QDir::Files),
                 QStringList());
        // Only the copy may be cleaned up: the chosen file stays in the first case, and in the
        // second it never existed.
        QCOMPARE(QFileInfo::exists(logo), settings_fail);
    }

    // The file that already is the company's copy is used where it is, and a failed finish keeps it.
    void logo_in_place_is_kept() {
        TempHome home;
        const QString logos = QDir(home.data_folder()).filePath(QStringLiteral("logos"));
        QVERIFY(QDir().mkpath(logos));
        // firma_1.png is the name a copy for company 1 would get, so source and target are one
        // file.
        const QString logo = make_file(QDir(logos).filePath(QStringLiteral("firma_1.png")), "eski logo");

        // The second value is the path on success and the error text on failure.
        const auto [copied, path] = setup::copy_logo(1, logo);
        QVERIFY2(copied, qPrintable(path));
        QCOMPARE(path, logo);
        QFile file(logo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Copying the file onto itself could have emptied it, so the content is checked and not
        // just the path.
        QCOMPARE(file.readAll(), QByteArray("eski logo"));
        file.close();

        // With no WHEN clause the trigger already stops the first settings row.
        DatabaseManager::instance().execute_update(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON ayarlar "
                                                                  "BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
        // The first company of the fresh ledger gets id 1, so this logo is again its own copy. The
        // clean-up after the failure must delete only a file that finish() itself created.
        QVERIFY(!setup::finish(values(logo)).first);
        QVERIFY(QFileInfo::exists(logo));
    }
};

QTEST_MAIN(SetupTest)
#include "test_setup.moc"
