// Typed settings over the table's texts: what each stored text reads as, and what a write stores.
#include "database/db_manager.h"
#include "support/temp_home.h"
#include "utils/settings.h"

#include "utils/settings_save.h"

#include <QFile>
#include <QtTest>

namespace {

// The stored row, or "-" for none.
QString row_text(DatabaseManager& db, const QString& key) {
    return db.ayar_getir(key).value_or(QStringLiteral("-"));
}

// Gives an empty array when the file cannot be opened, so a caller that searches the bytes must
// first check that there are some.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SettingsTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each row of a table, so no run starts
    // on the connection of the one before. The last test has already closed the database when this
    // runs, so close must accept a second call.
    void cleanup() { DatabaseManager::close(); }

    // A reader never sees a text it cannot use: an absent row and a malformed one both give the default.
    void reads_the_stored_text_data() {
        // The expected value is a QVariant so that booleans, numbers and texts fit into one table.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // null: no row
        QTest::addColumn<QVariant>("expected");
        const QVariant none;
        QTest::newRow("dark mode absent") << settings_key::kDarkMode << none << QVariant(false);
        QTest::newRow("dark mode on") << settings_key::kDarkMode << QVariant(QStringLiteral("1")) << QVariant(true);
        // Only "1" turns the switch on; the word true is malformed and falls back to the default,
        // false.
        QTest::newRow("dark mode 'true'")
            << settings_key::kDarkMode << QVariant(QStringLiteral("true")) << QVariant(false);
        QTest::newRow("auto backup absent") << settings_key::kAutoBackup << none << QVariant(true);
        QTest::newRow("auto backup off") << settings_key::kAutoBackup << QVariant(QStringLiteral("0"))
                                         << QVariant(false);
        // The default here is true, so this row shows that an empty text counts as malformed and
        // not as off.
        QTest::newRow("auto backup empty") << settings_key::kAutoBackup << QVariant(QString()) << QVariant(true);
        QTest::newRow("setup absent") << settings_key::kIsSetupCompleted << none << QVariant(false);
        QTest::newRow("interval absent") << settings_key::kBackupInterval << none << QVariant(2);
        // Four is the highest interval accepted; the next row tries 5 and gets the default of 2.
        QTest::newRow("interval monthly")
            << settings_key::kBackupInterval << QVariant(QStringLiteral("4")) << QVariant(4);
        QTest::newRow("interval past the list")
            << settings_key::kBackupInterval << QVariant(QStringLiteral("5")) << QVariant(2);
        QTest::newRow("interval negative")
            << settings_key::kBackupInterval << QVariant(QStringLiteral("-1")) << QVariant(2);
        QTest::newRow("port absent") << settings_key::kSmtpPort << none << QVariant(587);
        // Blanks around a number are ignored, so this text is read as 465 and not as malformed.
        QTest::newRow("port 465 with blanks")
            << settings_key::kSmtpPort << QVariant(QStringLiteral(" 465 ")) << QVariant(465);
        // A port ends at 65535. Squeezed into 16 bits 70000 would turn into 4464, so the range has
        // to be checked on the full number.
        QTest::newRow("port too large") << settings_key::kSmtpPort << QVariant(QStringLiteral("70000"))
                                        << QVariant(587);
        QTest::newRow("port text") << settings_key::kSmtpPort << QVariant(QStringLiteral("smtp")) << QVariant(587);
        QTest::newRow("server absent") << settings_key::kSmtpServer << none << QVariant(QString());
        // An absent phrase is read as the default although nothing is stored; settings::stored,
        // used in the next test, tells the two apart.
        QTest::newRow("phrase absent") << settings_key::kRecoveryPhrase << none << QVariant(QStringLiteral("lumarix"));
        QTest::newRow("phrase stored") << settings_key::kRecoveryPhrase << QVariant(QStringLiteral("K7PM-2QXR"))
                                       << QVariant(QStringLiteral("K7PM-2QXR"));
    }
    void reads_the_stored_text() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        if (!stored.isNull()) {
            db.ayar_kaydet(key, stored.toString());
        }
        // Taken after the write, this map holds the same texts as the table, so the reader working
        // on a map can be checked against the one that asks the database.
        const QMap<QString, QString> rows = db.tum_ayarlari_getir();
        QVariant read;
        QVariant read_from_rows;
        // The table carries a key as text, while get needs the matching settings constant, whose
        // value type differs from setting to setting. Each key therefore needs its own branch. A
        // new key in the table without one would fall through to the last branch and be compared
        // with the recovery phrase.
        if (key == settings_key::kDarkMode) {
            read = settings::get(db, settings::kDarkMode);
            read_from_rows = settings::get(rows, settings::kDarkMode);
        } else if (key == settings_key::kAutoBackup) {
            read = settings::get(db, settings::kAutoBackup);
            read_from_rows = settings::get(rows, settings::kAutoBackup);
        } else if (key == settings_key::kIsSetupCompleted) {
            read = settings::get(db, settings::kIsSetupCompleted);
            read_from_rows = settings::get(rows, settings::kIsSetupCompleted);
        } else if (key == settings_key::kBackupInterval) {
            read = settings::get(db, settings::kBackupInterval);
            read_from_rows = settings::get(rows, settings::kBackupInterval);
        } else if (key == settings_key::kSmtpPort) {
            read = settings::get(db, settings::kSmtpPort);
            read_from_rows = settings::get(rows, settings::kSmtpPort);
        } else if (key == settings_key::kSmtpServer) {
            read = settings::get(db, settings::kSmtpServer);
            read_from_rows = settings::get(rows, settings::kSmtpServer);
        } else {
            read = settings::get(db, settings::kRecoveryPhrase);
            read_from_rows = settings::get(rows, settings::kRecoveryPhrase);
        }
        QCOMPARE(read, expected);
        QCOMPARE(read_from_rows, expected);
    }

    // The texts written are those earlier versions wrote and read: "1"/"0" and plain decimals.
    void writes_the_known_texts() {
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        // The last argument names the company the row is written for; the query further down finds
        // it again in firma_id.
        settings::set(db, settings::kDarkMode, true, firma);
        settings::set(db, settings::kAutoBackup, false, firma);
        settings::set(db, settings::kSmtpPort, 2525, firma);
        settings::set(db, settings::kBackupInterval, 9, firma);
        settings::set(db, settings::kSmtpServer, QStringLiteral("smtp.example.com"), firma);
        QCOMPARE(row_text(db, settings_key::kDarkMode), QStringLiteral("1"));
        QCOMPARE(row_text(db, settings_key::kAutoBackup), QStringLiteral("0"));
        QCOMPARE(row_text(db, settings_key::kSmtpPort), QStringLiteral("2525"));
        // Out of range: the default's text, never a value no reader takes.
        QCOMPARE(row_text(db, settings_key::kBackupInterval), QStringLiteral("2"));
        QCOMPARE(row_text(db, settings_key::kSmtpServer), QStringLiteral("smtp.example.com"));
        // The key is spelled out in the SQL, so this also pins the text behind kDarkMode: renaming
        // it would leave the query without a row.
        QCOMPARE(db.execute_query(QStringLiteral("SELECT firma_id FROM ayarlar WHERE anahtar = 'dark_mode'"))
                     .first()
                     .value(QStringLiteral("firma_id"))
                     .toLongLong(),
                 firma);
        // The recovery phrase was not set above, so it must have no row: writing other settings
        // does not store its default along the way.
        QCOMPARE(row_text(db, settings_key::kRecoveryPhrase), QStringLiteral("-"));
        QVERIFY(!settings::stored(db, settings::kRecoveryPhrase));
    }

    // A password an earlier version left in the table leaves no byte in the file once its row is emptied,
    // whether the library wipes freed space by default or not.
    void emptied_password_leaves_no_bytes_data() {
        // Both ways end with an empty row, but the first must keep the password available and the
        // second drops it.
        QTest::addColumn<QString>("how");
        QTest::newRow("moved out at the start") << QStringLiteral("move");
        QTest::newRow("a save of the settings") << QStringLiteral("save");
    }
    void emptied_password_leaves_no_bytes() {
        QFETCH(QString, how);
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        db.firma_ekle(QStringLiteral("Firma"));
        // Long enough that the empty text written over it cannot cover it by chance.
        const QString secret = QStringLiteral("Eski-Açık-Şifre-5150-").repeated(4);
        // The row is inserted with plain SQL so that the password lands in the table as clear
        // text, without passing through the settings functions.
        db.execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES ('smtp_password', ?)"), {secret});
        // With secure_delete off SQLite leaves the old bytes in freed space, so the code under
        // test has to see to the wiping itself. It must also restore this setting, which is read
        // back below.
        db.execute_query(QStringLiteral("PRAGMA secure_delete = OFF"));
        if (how == QStringLiteral("move")) {
            QVERIFY(settings::move_clear_text_password(db).first);
            // Emptying the row must not lose the password: after the move it is still returned by
            // settings::smtp_password.
            QCOMPARE(settings::smtp_password(db).secret, secret);
        } else {
            // Only the password is assigned, and the assigned value is empty, which save must
            // write over the old text.
            settings_save::Values values;
            values.smtp_password = QString();
            settings_save::save(db, values);
        }
        // The row itself stays, with an empty text. Had it been deleted, the result would be
        // nullopt and the comparison would fail.
        QCOMPARE(db.ayar_getir(settings_key::kSmtpPassword), std::optional<QString>(QString()));
        // The connection is left as it was found.
        QCOMPARE(db.execute_query(QStringLiteral("PRAGMA secure_delete")).first().first().toInt(), 0);
        // The connection is closed before the file is read, so the search sees what was finally
        // written to disk and not a state still held by the open database.
        DatabaseManager::close();
        const QByteArray bytes = file_bytes(home.db_path());
        // Without this check an unreadable file would give no bytes, and the search below would
        // pass without having looked at anything.
        QVERIFY(!bytes.isEmpty());
        // Nor any part of it: a shorter row written over the old one's place covers only its end.
        const QByteArray utf8 = secret.toUtf8();
        // Slides a window of six bytes over the password. One repeat is 21 characters or 24 bytes,
        // since ç, ı and Ş take two each, so four repeats make 96 bytes and 91 windows. A
        // surviving run of six or more bytes is found wherever it was cut, even in the middle of a
        // character, while much shorter windows could match unrelated content by chance.
        for (qsizetype at = 0; at + 6 <= utf8.size(); ++at) {
            QVERIFY2(!bytes.contains(utf8.mid(at, 6)), utf8.mid(at, 6).constData());
        }
    }
};

// These tests need no window system, so the guiless form runs them with a QCoreApplication.
QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
