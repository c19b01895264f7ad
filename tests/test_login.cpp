/*
 * Exercises the login dialog through simulated clicks and keys, and checks the password hashing
 * behind it. The dialog tests build a Login, write settings or a company through the shared
 * DatabaseManager instance, and only then call open(), so the dialog starts on a finished store.
 * Outcomes are read from the dialog's result and visibility, from the login_successful signal and
 * from the prompts that ScriptedPrompts recorded. The attempt and logo tests take their cases from
 * the matching _data slots, while hashing() calls the security functions directly, without a
 * dialog.
 */
#include "database/db_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/login_dialog.h"
#include "utils/security.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A ledger with the given settings (a null QVariant leaves the key out) and a login dialog on it.
struct Login {
    // Members are destroyed in reverse order, so the dialog goes first, then the prompts, then the
    // home. Keep the dialog last, or it would outlive what it was opened on.
    TempHome home;
    ScriptedPrompts prompts;
    // Null until open() has run. The three lookups below dereference it without a check, so a test
    // has to call open() first.
    std::unique_ptr<LoginDialog> dialog;

    // The check is on the variant, not on its text: a variant holding an empty QString is still
    // saved. That is what separates the "no stored password" row from "empty stored password".
    void store(const QString& key, const QVariant& value) {
        if (!value.isNull()) {
            DatabaseManager::instance().ayar_kaydet(key, value.toString());
        }
    }
    // The dialog is shown, not run with exec(), so control returns to the test, which can then
    // send events and inspect the dialog, even after it has closed.
    void open() {
        dialog = std::make_unique<LoginDialog>();
        dialog->show();
    }
    // Finds the field by type alone, which works as long as the dialog holds a single QLineEdit.
    // The button lookup relies on the same condition.
    QLineEdit* field() const { return dialog->findChild<QLineEdit*>(); }
    QPushButton* button() const { return dialog->findChild<QPushButton*>(); }
    // Needs the object name because the dialog has more than one label, the title among them.
    QLabel* logo() const { return dialog->findChild<QLabel*>(QStringLiteral("logoLabel")); }
};

// The blank and the non-ASCII letter are useful here: trimming the input or hashing it in another
// encoding would change the result.
const QString kPassword = QStringLiteral("gizli şifre 1");

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data supplies
// the rows for the slot of the same name and is not a test itself.
class LoginTest final : public QObject {
    Q_OBJECT
private slots:
    void layout() {
        Login login;
        login.open();
        LoginDialog& dialog = *login.dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kuvelta Veresiye 2.0 - Giriş"));
        QCOMPARE(dialog.size(), QSize(400, 500));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.isModal());
        auto* title = dialog.findChild<QLabel*>(QStringLiteral("titleLabel"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Kuvelta Veresiye 2.0"));
        QCOMPARE(login.field()->placeholderText(), QStringLiteral("Şifrenizi girin..."));
        QCOMPARE(login.field()->echoMode(), QLineEdit::Password);
        QCOMPARE(login.button()->text(), QStringLiteral("Giriş"));
        QCOMPARE(login.button()->height(), 40);
        // Asks the dialog which child would receive the keys, so the check does not depend on the
        // window being active on the desktop.
        QCOMPARE(dialog.focusWidget(), login.field());
    }

    // Each row gives the two stored settings, the typed text and the expected outcome. A null
    // master or recovery variant means that the key is not saved at all.
    void attempt_data() {
        QTest::addColumn<QVariant>("master");
        QTest::addColumn<QVariant>("recovery");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left_in_field");

        // The store holds the hash of the password, whereas the recovery phrase below is stored as
        // plain text.
        const QVariant hashed = hash_password(kPassword);
        const QVariant lumarix = QStringLiteral("lumarix");
        // Marks a row in which no prompt may appear. attempt() tests for the same -1.
        const int none = -1;
        const int warning = int(prompts::Kind::Warning);
        const int critical = int(prompts::Kind::Critical);
        const QString failed = QStringLiteral("Giriş Başarısız");
        const QString wrong = QStringLiteral("Hatalı şifre. Lütfen tekrar deneyin.");
        const QString missing = QStringLiteral("Sistem şifresi bulunamadı. Kurulum gerekli.");
        const QString empty = QStringLiteral("Lütfen şifrenizi girin.");

        QTest::newRow("right password") << hashed << lumarix << kPassword << true << none << ""
                                        << "" << kPassword;
        QTest::newRow("wrong password") << hashed << lumarix << "gizli" << false << warning << failed << wrong << "";
        // The input must be compared as typed: trimming it would make this row succeed.
        QTest::newRow("trailing blank") << hashed << lumarix << kPassword + u' ' << false << warning << failed << wrong
                                        << "";
        // The stored hex is compared case-sensitively, so the right password fails against an
        // upper-case copy of its own hash.
        QTest::newRow("capital hex stored") << QVariant(hashed.toString().toUpper()) << lumarix << kPassword << false
                                            << warning << failed << wrong << "";
        QTest::newRow("empty field") << hashed << lumarix << "" << false << warning << QStringLiteral("Uyarı") << empty
                                     << "";
        // With nothing stored, a dialog that read the store first would report the missing
        // password as critical. The plain warning shows that the empty field is checked earlier.
        QTest::newRow("empty field, before the store is read")
            << QVariant() << QVariant() << "" << false << warning << QStringLiteral("Uyarı") << empty << "";
        QTest::newRow("no stored password")
            << QVariant() << lumarix << kPassword << false << critical << "Hata" << missing << kPassword;
        // The recovery phrase replaces a forgotten password, not a missing one: without a master
        // password the setup error comes first, even though the phrase matches. The typed text
        // also stays in the field, unlike after a wrong password.
        QTest::newRow("no stored password, recovery phrase")
            << QVariant() << lumarix << "lumarix" << false << critical << "Hata" << missing << "lumarix";
        QTest::newRow("empty stored password")
            << QVariant(QString()) << lumarix << "lumarix" << false << critical << "Hata" << missing << "lumarix";
        QTest::newRow("recovery phrase") << hashed << lumarix << "lumarix" << true << none << ""
                                         << ""
                                         << "lumarix";
        QTest::newRow("recovery phrase in other case")
            << hashed << lumarix << "Lumarix" << false << warning << failed << wrong << "";
        QTest::newRow("changed phrase opens")
            << hashed << QVariant(QStringLiteral("yedek söz")) << "yedek söz" << true << none << ""
            << ""
            << "yedek söz";
        QTest::newRow("changed phrase, old one refused") << hashed << QVariant(QStringLiteral("yedek söz")) << "lumarix"
                                                         << false << warning << failed << wrong << "";
        // The phrase that opens the dialog in an earlier row is refused here because only the
        // stored setting gives it any meaning.
        QTest::newRow("no phrase stored, nothing built in")
            << hashed << QVariant() << "lumarix" << false << warning << failed << wrong << "";
    }
    void attempt() {
        QFETCH(QVariant, master);
        QFETCH(QVariant, recovery);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, left_in_field);

        Login login;
        login.store(QStringLiteral("master_password"), master);
        login.store(QStringLiteral("recovery_phrase"), recovery);
        login.open();
        // The spy has to exist before the click, since it counts only signals emitted after its
        // creation.
        QSignalSpy successes(login.dialog.get(), &LoginDialog::login_successful);
        login.field()->setText(typed);
        // Moves the focus away from the field, so that the focus check at the end proves the
        // dialog moved it back.
        login.button()->setFocus();
        QTest::mouseClick(login.button(), Qt::LeftButton);

        // QDialog::Rejected is 0, which is also the result of a dialog that has not finished. The
        // visibility check below tells a refused attempt, still open, from a closed dialog.
        QCOMPARE(login.dialog->result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(login.dialog->isVisible(), !accepted);
        QCOMPARE(successes.count(), accepted ? 1 : 0);
        // Rows without a prompt end here, so their title, text and left_in_field values are not
        // compared.
        if (kind == -1) {
            QCOMPARE(login.prompts.count(), 0);
            return;
        }
        QCOMPARE(login.prompts.count(), 1);
        QCOMPARE(int(login.prompts.last().kind), kind);
        QCOMPARE(login.prompts.last().title, title);
        QCOMPARE(login.prompts.last().text, text);
        QCOMPARE(login.prompts.last().parent, login.dialog.get());
        QCOMPARE(login.field()->text(), left_in_field);
        // Only a wrong password is required to return the focus to the field. The other messages
        // carry no such check.
        if (text == QStringLiteral("Hatalı şifre. Lütfen tekrar deneyin.")) {
            QCOMPARE(login.dialog->focusWidget(), login.field());
        }
    }

    // Return in the field tries once (a default button would make it twice), and attempts are unlimited.
    void return_key_tries_once() {
        Login login;
        login.store(QStringLiteral("master_password"), hash_password(kPassword));
        login.open();
        for (int round = 1; round <= 3; ++round) {
            QTest::keyClicks(login.field(), QStringLiteral("yanlis"));
            QTest::keyClick(login.field(), Qt::Key_Return);
            // One prompt per round gives 1, 2, 3. If Return also pressed a default button, the
            // first round would already count 2.
            QCOMPARE(login.prompts.count(), round);
            // The field has to be empty again, because keyClicks() adds to what is there and the
            // next round types into it.
            QCOMPARE(login.field()->text(), QString());
        }
        login.field()->setText(kPassword);
        // Key_Enter is the keypad key, so both keys are covered. The prompt count staying at 3
        // shows that three failures do not block a correct login.
        QTest::keyClick(login.field(), Qt::Key_Enter);
        QCOMPARE(login.prompts.count(), 3);
        QCOMPARE(login.dialog->result(), int(QDialog::Accepted));
    }

    void escape_rejects() {
        Login login;
        login.store(QStringLiteral("master_password"), hash_password(kPassword));
        login.open();
        QSignalSpy successes(login.dialog.get(), &LoginDialog::login_successful);
        QTest::keyClick(login.dialog.get(), Qt::Key_Escape);
        QCOMPARE(login.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(successes.count(), 0);
    }

    void logo_data() {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QSize>("shown");
        // The longer side becomes 180 and the ratio is kept: 400x100 is scaled by 0.45 to 180x45.
        // The 40x20 picture below grows by 4.5 to 180x90.
        QTest::newRow("wide") << QStringLiteral("wide") << QSize(180, 45);
        QTest::newRow("tall") << QStringLiteral("tall") << QSize(45, 180);
        QTest::newRow("small is enlarged to fit") << QStringLiteral("small") << QSize(180, 90);
        // An invalid QSize() marks the rows that expect the fallback symbol instead of a picture.
        QTest::newRow("file deleted") << QStringLiteral("deleted") << QSize();
        QTest::newRow("not an image") << QStringLiteral("garbage") << QSize();
        QTest::newRow("no logo path") << QStringLiteral("none") << QSize();
        QTest::newRow("no company") << QString() << QSize();
    }
    void logo() {
        QFETCH(QString, logo);
        QFETCH(QSize, shown);
        Login login;
        QTemporaryDir pictures;
        const QString path = QDir(pictures.path()).filePath(QStringLiteral("logo.png"));
        const QMap<QString, QSize> sizes{{QStringLiteral("wide"), {400, 100}},
                                         {QStringLiteral("tall"), {100, 400}},
                                         {QStringLiteral("small"), {40, 20}},
                                         {QStringLiteral("deleted"), {50, 50}}};
        // Only the rows listed in the map get a real picture. "garbage" writes plain text under
        // the same .png name, and the remaining rows create no file.
        if (sizes.contains(logo)) {
            QImage image(sizes.value(logo), QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            QVERIFY(image.save(path, "PNG"));
        } else if (logo == QStringLiteral("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("resim değil");
        }
        // The empty name stands for no company at all, while "none" adds a company whose logo path
        // is null.
        if (!logo.isEmpty()) {
            DatabaseManager::instance().firma_ekle(QStringLiteral("Demo"), {}, {}, {},
                                                   logo == QStringLiteral("none") ? QVariant() : QVariant(path));
        }
        // The file is removed only after the company was saved with its path, so the store points
        // to a picture that is gone.
        if (logo == QStringLiteral("deleted")) {
            QVERIFY(QFile::remove(path));
        }
        login.open();
        if (shown.isValid()) {
            QCOMPARE(login.logo()->pixmap().size(), shown);
        } else {
            QVERIFY(login.logo()->pixmap().isNull());
            QCOMPARE(login.logo()->text(), QStringLiteral("🏢"));
            QCOMPARE(login.logo()->styleSheet(), QStringLiteral("font-size: 50pt;"));
        }
    }

    // Pins the stored form of a password: SHA-256 over the UTF-8 bytes, written as lower-case hex.
    // Changing any part of this would lock out users whose hash is already stored.
    void hashing() {
        QCOMPARE(hash_password(QString()),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QCOMPARE(hash_password(QStringLiteral("abc")),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // UTF-8 bytes, not Latin-1 or UTF-16.
        QCOMPARE(hash_password(QStringLiteral("şifre")),
                 QString::fromLatin1(QCryptographicHash::hash("\xc5\x9f"
                                                              "ifre",
                                                              QCryptographicHash::Sha256)
                                         .toHex()));
        QVERIFY(verify_password(kPassword, hash_password(kPassword)));
        QVERIFY(!verify_password(kPassword, hash_password(kPassword).toUpper()));
        // An empty stored hash matches nothing, not even an empty password, so a blank setting
        // cannot open the program.
        QVERIFY(!verify_password(QString(), QString()));
        QVERIFY(!verify_password(kPassword, QString()));
    }
};

// Creates the application object that widgets need and runs the tests. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LoginTest)
#include "test_login.moc"
