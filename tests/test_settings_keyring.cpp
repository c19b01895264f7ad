// The SMTP password when the keyring is there but cannot be read: locked over D-Bus (gnome-keyring on a
// private bus), or a Secret Service that never answers. Run through support/session_bus.sh, which names
// the case in KUVELTA_TEST_BUS.
#include "database/db_manager.h"
#include "support/buttons.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/ayarlar_dialog.h"
#include "utils/settings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kAccount = QStringLiteral("smtp_password");

// Runs support/secret_service.py as another client of the bus; its standard output.
QString secret_service(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(VERESIYE_TEST_SUPPORT_DIR "/secret_service.py"), command});
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A company, and the platform's store beside the ledger with a short time-out.
std::shared_ptr<SystemCredentialStore> set_up_ledger(const TempHome& home, std::chrono::milliseconds timeout) {
    DatabaseManager& db = DatabaseManager::instance();
    db.firma_ekle(QStringLiteral("Demo Ticaret"));
    db.ayar_kaydet(QStringLiteral("smtp_server"), QStringLiteral("smtp.example.com"), 1);
    auto store = std::make_shared<SystemCredentialStore>(home.data_folder(), timeout);
    db.set_credential_store(store);
    return store;
}

QLineEdit* password_field(AyarlarDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("smtp_password_input"));
}

QLabel* password_status(AyarlarDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("smtp_password_status"));
}

// Presses "Kaydet" without touching the password field; true when the save said so.
bool save_untouched(AyarlarDialog& dialog, ScriptedPrompts& prompts) {
    button(&dialog, QStringLiteral("Kaydet"))->click();
    return prompts.count() > 0 && prompts.last().text == QStringLiteral("Ayarlar kaydedildi!");
}

} // namespace

// gnome-keyring, its collection locked over D-Bus (no prompter can unlock it here).
class LockedKeyringTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DatabaseManager::close(); }

    // An empty entry that an earlier version left in the fallback file hid the keyring's password for
    // good; it is dropped and the keyring is read.
    void empty_file_entry_no_longer_hides_the_keyring() {
        TempHome home;
        auto store = set_up_ledger(home, 5s);
        QVERIFY(store->write(kAccount, QStringLiteral("Anahtarlıkta-31")).first);
        QFile file(store->fallback_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"smtp_password":""})");
        file.close();

        const CredentialRead read = SystemCredentialStore(home.data_folder(), 5s).fetch(kAccount);
        QVERIFY(read.found());
        QCOMPARE(read.secret, QStringLiteral("Anahtarlıkta-31"));
        QVERIFY(!QFile::exists(store->fallback_path()));
        QVERIFY(store->write(kAccount, QString()).first);
    }

    // Runs last: the collection stays locked for the rest of the session.
    void locked_keyring_keeps_its_password() {
        TempHome home;
        auto store = set_up_ledger(home, 3s);
        QVERIFY(store->write(kAccount, QStringLiteral("Kilitli-Şifre-7")).first);
        QCOMPARE(secret_service(QStringLiteral("items")), QStringLiteral("1 0"));
        QCOMPARE(secret_service(QStringLiteral("lock")), QString());
        QCOMPARE(secret_service(QStringLiteral("items")), QStringLiteral("0 1"));

        const CredentialRead read = settings::smtp_password(DatabaseManager::instance());
        QVERIFY2(read.unreadable(), qPrintable(read.reason));
        QVERIFY(!read.reason.isEmpty());

        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        QTRY_VERIFY(!password_status(dialog)->isHidden());
        QVERIFY2(password_status(dialog)->text().contains(QStringLiteral("parola deposundan okunamadı")),
                 qPrintable(password_status(dialog)->text()));
        QVERIFY(password_status(dialog)->text().contains(read.reason));
        QCOMPARE(password_field(dialog)->text(), QString());

        // A save that did not touch the field writes no password anywhere.
        QVERIFY(save_untouched(dialog, prompts));
        QVERIFY(!QFile::exists(store->fallback_path()));
        QCOMPARE(secret_service(QStringLiteral("items")), QStringLiteral("0 1"));
        // Nor does anything now stand in front of the keyring's entry.
        QVERIFY(SystemCredentialStore(home.data_folder(), 3s).fetch(kAccount).unreadable());
    }
};

// A Secret Service that holds its bus name and never answers.
class SilentServiceTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DatabaseManager::close(); }

    void dialog_opens_at_once_and_says_why() {
        TempHome home;
        auto store = set_up_ledger(home, 1500ms);
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        // Built without waiting for the store: the read is still under way.
        QVERIFY(password_status(dialog)->isHidden());
        QCOMPARE(password_field(dialog)->placeholderText(), QStringLiteral("Şifre okunuyor…"));
        QVERIFY(password_field(dialog)->isEnabled());
        dialog.show();

        QTRY_VERIFY(!password_status(dialog)->isHidden());
        QVERIFY2(password_status(dialog)->text().contains(QStringLiteral("yanıt vermedi")),
                 qPrintable(password_status(dialog)->text()));
        QCOMPARE(password_field(dialog)->placeholderText(), QStringLiteral("**********"));
        QVERIFY(save_untouched(dialog, prompts));
        QVERIFY(!QFile::exists(store->fallback_path()));
    }

    // What the operator typed while the store was silent is kept rather than lost, and read back first.
    void typed_password_is_kept_in_the_file() {
        TempHome home;
        auto store = set_up_ledger(home, 1500ms);
        ScriptedPrompts prompts;
        {
            AyarlarDialog dialog;
            password_field(dialog)->setText(QStringLiteral("Yeni-Şifre-12"));
            QTRY_VERIFY(!password_status(dialog)->isHidden());
            QCOMPARE(password_field(dialog)->text(), QStringLiteral("Yeni-Şifre-12"));
            QVERIFY(save_untouched(dialog, prompts));
        }
        QVERIFY(QFile::exists(store->fallback_path()));
        AyarlarDialog again;
        QTRY_COMPARE(password_field(again)->text(), QStringLiteral("Yeni-Şifre-12"));
        QVERIFY(password_status(again)->isHidden());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray mode = qgetenv("KUVELTA_TEST_BUS");
    if (mode == "keyring") {
        LockedKeyringTest test;
        return QTest::qExec(&test, argc, argv);
    }
    if (mode == "silent") {
        SilentServiceTest test;
        return QTest::qExec(&test, argc, argv);
    }
    qCritical("run through tests/support/session_bus.sh keyring|silent");
    return 2;
}

#include "test_settings_keyring.moc"
