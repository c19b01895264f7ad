// The settings dialog, driven in-process with scripted prompts, on a real ledger, a real Secret Service
// (run through support/session_bus.sh keyring) and a real SMTP server.
#include "database/db_manager.h"
#include "support/buttons.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/smtp_fixture.h"
#include "support/temp_home.h"
#include "ui/ayarlar_dialog.h"
#include "ui/main_window.h"
#include "ui/styles.h"
#include "utils/backup_manager.h"
#include "utils/security.h"
#include "utils/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// Holds a letter outside ASCII, so hashing and checking a password are also tried with text that
// is longer in bytes than in characters.
const QString kPassword = QStringLiteral("eski-şifre");
const QString kPhrase = QStringLiteral("kurtar-123");

// A ledger with one company, its master password and recovery phrase; returns the company id.
qint64 set_up_ledger(const QString& logo = QString()) {
    DatabaseManager& db = DatabaseManager::instance();
    // Without a logo the column gets a null and not an empty text. logo_path() relies on that
    // difference to tell "no logo" from a path.
    const qint64 firma =
        db.firma_ekle(QStringLiteral("Demo Ticaret"), {}, {}, {}, logo.isEmpty() ? QVariant() : QVariant(logo));
    // The password is stored as a hash and has to be checked with verify_password(), while the
    // phrase is stored as typed and can be compared directly.
    db.ayar_kaydet(QStringLiteral("master_password"), hash_password(kPassword), firma);
    db.ayar_kaydet(QStringLiteral("recovery_phrase"), kPhrase, firma);
    return firma;
}

// Finds a widget at any depth by its object name and type. The names are thus part of what the
// dialog offers these tests: renaming one there makes the test fail here with the missing name in
// the log.
template <typename T> T* child(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget) {
        QTest::qFail(name, __FILE__, __LINE__);
    }
    return widget;
}

// The size of 64 x 32 is checked again after the dialog has copied the image. The format is given
// explicitly, so the content is PNG however the name is written.
QString image_file(const QString& folder, const QString& name) {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    const QString path = QDir(folder).filePath(name);
    image.save(path, "PNG");
    return path;
}

// Every settings row: key -> (value, company id).
QMap<QString, QPair<QString, QVariant>> rows() {
    QMap<QString, QPair<QString, QVariant>> out;
    // The map holds one entry per key: if a key were stored for two companies, the later row would
    // replace the earlier one. The tests here work with a single company.
    for (const auto& row :
         DatabaseManager::instance().execute_query(QStringLiteral("SELECT anahtar, deger, firma_id FROM ayarlar"))) {
        out.insert(row.value(QStringLiteral("anahtar")).toString(),
                   {row.value(QStringLiteral("deger")).toString(), row.value(QStringLiteral("firma_id"))});
    }
    return out;
}

// Asks the Secret Service through a separate program, so the check does not depend on the
// application's own keyring code. No result covers three cases alike: the tool did not start, did
// not finish within 20 seconds, or ended with an error code, as it does when there is no such
// entry.
std::optional<QString> keyring_entry() {
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("KuveltaVeresiye"),
                  QStringLiteral("user"), QStringLiteral("smtp_password")});
    if (!lookup.waitForFinished(20000) || lookup.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

// Needs a company in the ledger, because the result of firma_getir() is dereferenced unchecked. A
// null column becomes nullopt; the other branch names the optional type because both sides of the
// conditional need a common type.
std::optional<QString> logo_path() {
    const QVariant path = DatabaseManager::instance().firma_getir()->value(QStringLiteral("logo_yolu"));
    return path.isNull() ? std::nullopt : std::optional<QString>(path.toString());
}

} // namespace

// Each test builds its own TempHome and, but for the last one, a ledger through set_up_ledger().
// Answers to message boxes and file dialogs are queued in ScriptedPrompts before the click that
// needs them, since the click returns only once the dialog code has run through.
class AyarlarDialogTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, failed ones included. The next
    // instance() call then opens the ledger of the next TempHome and not the one just used.
    void cleanup() { DatabaseManager::close(); }

    void loads_the_stored_settings_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("auto_backup");
        // The values shown when the ledger holds no settings: light theme, index 2 (7 days), port
        // 587 and the automatic backup switched on.
        QTest::newRow("nothing stored") << QVariantMap() << 0 << 2 << 587 << true;
        QTest::newRow("dark, monthly, off") << QVariantMap{{QStringLiteral("dark_mode"), QStringLiteral("1")},
                                                           {QStringLiteral("backup_interval"), QStringLiteral("4")},
                                                           {QStringLiteral("auto_backup"), QStringLiteral("0")},
                                                           {QStringLiteral("smtp_port"), QStringLiteral("465")}}
                                            << 1 << 4 << 465 << false;
        // Texts that cannot be used give the same values as missing ones: "true" is not "1", 7
        // lies beyond the last interval index of 4, and 70000 is above the highest port number of
        // 65535.
        QTest::newRow("texts out of range") << QVariantMap{{QStringLiteral("dark_mode"), QStringLiteral("true")},
                                                           {QStringLiteral("backup_interval"), QStringLiteral("7")},
                                                           {QStringLiteral("smtp_port"), QStringLiteral("70000")}}
                                            << 0 << 2 << 587 << true;
    }
    void loads_the_stored_settings() {
        QFETCH(QVariantMap, stored);
        QFETCH(int, theme);
        QFETCH(int, interval);
        QFETCH(int, port);
        QFETCH(bool, auto_backup);
        TempHome home;
        // The path names a file that was never created. The preview must then say that the logo
        // was not found, which is a different text from the one for a company without a logo.
        set_up_ledger(QDir(home.path()).filePath(QStringLiteral("gone.png")));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            DatabaseManager::instance().ayar_kaydet(it.key(), it.value().toString(), 1);
        }
        // The dialog is created after the settings are stored and is never shown, so the values
        // checked below must have been loaded by the constructor.
        AyarlarDialog dialog;
        QCOMPARE(child<QComboBox>(&dialog, "tema_combo")->currentIndex(), theme);
        QCOMPARE(child<QComboBox>(&dialog, "backup_interval_combo")->currentIndex(), interval);
        QCOMPARE(child<QSpinBox>(&dialog, "smtp_port_input")->value(), port);
        QCOMPARE(child<QCheckBox>(&dialog, "auto_backup_checkbox")->isChecked(), auto_backup);
        QCOMPARE(child<QLabel>(&dialog, "logo_preview")->text(), QStringLiteral("Logo bulunamadı"));
        QVERIFY(dialog.minimumWidth() >= 850 && dialog.minimumHeight() >= 750);
    }

    // Company details edited in the settings reach the main window's title line at once.
    void company_details_reach_the_main_window() {
        TempHome home;
        set_up_ledger();
        ScriptedPrompts prompts;
        MainWindow window;
        QVERIFY(window.windowTitle().endsWith(QStringLiteral("Demo Ticaret")));
        QString shown;
        // The handler has to be in place before ayarlar_ac(), which returns only when the modal
        // dialog has closed. What the handler sees is kept in a variable outside and compared
        // afterwards.
        when_modal_opens([&](QWidget* modal) {
            shown = child<QLineEdit>(modal, "firma_adi_input")->text();
            // The blanks around the name must be gone in the window title, so the text is trimmed
            // on saving.
            child<QLineEdit>(modal, "firma_adi_input")->setText(QStringLiteral("  Demo Ticaret ve Oğulları "));
            child<QLineEdit>(modal, "telefon_input")->setText(QStringLiteral("0232 111 22 33"));
            button(modal, QStringLiteral("Kaydet"))->click();
        });
        window.ayarlar_ac();
        QCOMPARE(shown, QStringLiteral("Demo Ticaret"));
        QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedildi!"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Kuvelta Veresiye 2.0 - Demo Ticaret ve Oğulları"));
        QVERIFY(child<QLabel>(&window, "firmaLabel")->text().contains(QStringLiteral("Demo Ticaret ve Oğulları")));
        const RowMap firma = *DatabaseManager::instance().firma_getir();
        QCOMPARE(firma.value(QStringLiteral("telefon")).toString(), QStringLiteral("0232 111 22 33"));
        // The contact field was left empty and must stay null in the ledger, not turn into an
        // empty text.
        QVERIFY(firma.value(QStringLiteral("yetkili")).isNull());

        // An emptied name is refused in the dialog; nothing is written.
        when_modal_opens([&](QWidget* modal) {
            child<QLineEdit>(modal, "firma_adi_input")->clear();
            // The refused save leaves the dialog open, so the handler also has to press "İptal";
            // otherwise ayarlar_ac() would not return and the test would hang.
            button(modal, QStringLiteral("Kaydet"))->click();
            button(modal, QStringLiteral("İptal"))->click();
        });
        window.ayarlar_ac();
        QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(prompts.last().text, QStringLiteral("Firma adı zorunludur!"));
        // Still the name from the first save, which shows that the refusal came before any write
        // to the company row.
        QCOMPARE(DatabaseManager::instance().firma_getir()->value(QStringLiteral("firma_adi")).toString(),
                 QStringLiteral("Demo Ticaret ve Oğulları"));
    }

    void untouched_save_writes_the_eight_keys_and_emits_nothing() {
        TempHome home;
        const qint64 firma = set_up_ledger();
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "logo_preview")->text(), QStringLiteral("Logo yüklenmedi"));
        // The spy is connected before the click, as it records only the signals sent after its
        // creation.
        QSignalSpy themes(&dialog, &AyarlarDialog::tema_degisti);
        button(&dialog, QStringLiteral("Kaydet"))->click();
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().kind, prompts::Kind::Information);
        QCOMPARE(prompts.last().title, QStringLiteral("Başarılı"));
        QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedildi!"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(themes.count(), 0);

        const auto stored = rows();
        // The values shown for an empty ledger are written out as they stand, so after the first
        // save the defaults are real rows: "587", "1" and "2". The password row is written too,
        // but empty.
        const QMap<QString, QString> expected = {{QStringLiteral("dark_mode"), QStringLiteral("0")},
                                                 {QStringLiteral("smtp_server"), QString()},
                                                 {QStringLiteral("smtp_port"), QStringLiteral("587")},
                                                 {QStringLiteral("smtp_user"), QString()},
                                                 {QStringLiteral("smtp_password"), QString()},
                                                 {QStringLiteral("auto_backup"), QStringLiteral("1")},
                                                 {QStringLiteral("backup_interval"), QStringLiteral("2")}};
        // Each key is looked up before its value is compared, because value() on a missing key
        // returns an empty text and would pass for the keys expected to be empty.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(stored.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(stored.value(it.key()).first, it.value());
            QCOMPARE(stored.value(it.key()).second.toLongLong(), firma);
        }
        // Seven keys and the two rows from set_up_ledger() make nine, so a save that wrote an
        // additional key would fail here.
        QCOMPARE(stored.size(), expected.size() + 2); // with the password hash and the recovery phrase
        // An empty password field must not leave an entry in the keyring either.
        QVERIFY(!keyring_entry());
    }

    // The password goes to the keyring and never into the ledger file; the other fields are trimmed.
    void smtp_settings_are_saved() {
        TempHome home;
        set_up_ledger();
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        // The server has blanks at both ends and the user name one in front; the stored values are
        // expected without them.
        child<QLineEdit>(&dialog, "smtp_server_input")->setText(QStringLiteral("  smtp.example.com "));
        child<QSpinBox>(&dialog, "smtp_port_input")->setValue(2525);
        child<QLineEdit>(&dialog, "smtp_user_input")->setText(QStringLiteral(" kasa@example.com"));
        const QString secret = QStringLiteral("Uygulama-Şifresi-4242");
        // The password gets a blank at both ends as well, and the keyring entry compared below
        // must come without them.
        child<QLineEdit>(&dialog, "smtp_password_input")->setText(QStringLiteral(" ") + secret + QStringLiteral(" "));
        // Index 0 and the cleared check box differ from the defaults of 2 and on, so the rows
        // checked below cannot come from untouched fields.
        child<QComboBox>(&dialog, "backup_interval_combo")->setCurrentIndex(0);
        child<QCheckBox>(&dialog, "auto_backup_checkbox")->setChecked(false);
        button(&dialog, QStringLiteral("Kaydet"))->click();
        QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedildi!"));

        const auto stored = rows();
        QCOMPARE(stored.value(QStringLiteral("smtp_server")).first, QStringLiteral("smtp.example.com"));
        QCOMPARE(stored.value(QStringLiteral("smtp_port")).first, QStringLiteral("2525"));
        QCOMPARE(stored.value(QStringLiteral("smtp_user")).first, QStringLiteral("kasa@example.com"));
        // The row for the password exists in the ledger but stays empty; the value itself is
        // looked for in the keyring.
        QCOMPARE(stored.value(QStringLiteral("smtp_password")).first, QString());
        QCOMPARE(stored.value(QStringLiteral("auto_backup")).first, QStringLiteral("0"));
        QCOMPARE(stored.value(QStringLiteral("backup_interval")).first, QStringLiteral("0"));
        QCOMPARE(keyring_entry(), std::optional<QString>(secret));

        // The next showing reads it back from the keyring.
        AyarlarDialog again;
        // QTRY_COMPARE keeps the event loop running and repeats the comparison until it holds or
        // its time limit is up, so the password may arrive after the constructor has returned.
        QTRY_COMPARE(child<QLineEdit>(&again, "smtp_password_input")->text(), secret);
        // The connection is closed before the file is read as raw bytes, so the search runs over
        // the ledger as it lies on disk.
        DatabaseManager::close();
        QFile file(home.db_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(secret.toUtf8()));

        // Saving an empty password removes the entry again. The keyring is shared by the tests of
        // one session, so an entry left here would show up in the password field of later dialogs.
        QVERIFY(settings::set_smtp_password(DatabaseManager::instance(), QString()).first);
        QVERIFY(!keyring_entry());
    }

    void theme_change_is_told_once_after_the_box_data() {
        // choices lists the theme indexes picked one after the other before saving; emitted lists
        // the values the signal must carry, with an empty list for no signal.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QList<bool>>("emitted");
        QTest::newRow("light to dark") << QStringLiteral("0") << QList<int>{1} << QList<bool>{true};
        QTest::newRow("dark to light") << QStringLiteral("1") << QList<int>{0} << QList<bool>{false};
        // The theme goes from light to dark and back before the save. No signal may come, so what
        // counts is the difference between the stored theme and the one chosen at the time of
        // saving, not each change of the combo box.
        QTest::newRow("dark and back") << QStringLiteral("0") << QList<int>{1, 0} << QList<bool>{};
        QTest::newRow("same theme") << QStringLiteral("1") << QList<int>{1} << QList<bool>{};
    }
    void theme_change_is_told_once_after_the_box() {
        QFETCH(QString, stored);
        QFETCH(QList<int>, choices);
        QFETCH(QList<bool>, emitted);
        TempHome home;
        set_up_ledger();
        DatabaseManager::instance().ayar_kaydet(QStringLiteral("dark_mode"), stored, 1);
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        QList<bool> seen;
        // -1 means that the signal never came; neither a number of boxes nor the results checked
        // here can have that value.
        int boxes_before = -1;
        int result_then = -1;
        // Notes the state at the moment of the signal, since afterwards the order of events could
        // no longer be told from the outcome.
        connect(&dialog, &AyarlarDialog::tema_degisti, this, [&](bool dark) {
            seen << dark;
            boxes_before = prompts.count();
            result_then = dialog.result();
        });
        for (int choice : choices) {
            child<QComboBox>(&dialog, "tema_combo")->setCurrentIndex(choice);
        }
        button(&dialog, QStringLiteral("Kaydet"))->click();
        QCOMPARE(seen, emitted);
        if (!emitted.isEmpty()) {
            // One box at that moment means the success message was already answered, and a result
            // of 0 means the dialog was not yet accepted. The order is therefore message, signal,
            // close.
            QCOMPARE(boxes_before, 1);
            QCOMPARE(result_then, 0);
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The last choice is stored even when no signal was sent.
        QCOMPARE(rows().value(QStringLiteral("dark_mode")).first,
                 choices.last() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // From the main window's menu command: the new look is on every open window before the dialog closes.
    void main_window_restyles_at_once() {
        TempHome home;
        set_up_ledger();
        // The style sheet belongs to the application and outlives a test, so the light theme is
        // set here as a known start and again at the end for the tests that follow.
        apply_theme(false);
        ScriptedPrompts prompts;
        MainWindow window;
        window.show();
        QString sheet_at_box_time;
        QString sheet_when_closed;
        when_modal_opens([&](QWidget* modal) {
            // finished is sent as the dialog closes. The sheet read there shows whether the new
            // look was applied before that point or only after ayarlar_ac() went on.
            child<QComboBox>(modal, "tema_combo")->setCurrentIndex(1);
            connect(qobject_cast<QDialog*>(modal), &QDialog::finished, this,
                    [&] { sheet_when_closed = qApp->styleSheet(); });
            // Read after the choice in the combo box but before the save: picking a theme alone
            // must not change the look.
            sheet_at_box_time = qApp->styleSheet();
            button(modal, QStringLiteral("Kaydet"))->click();
        });
        // Through the menu, as the operator opens it.
        QMenu* menu = nullptr;
        // The menu is looked up by its title, so its place in the menu bar may change without
        // breaking the test.
        for (QAction* entry : window.menuBar()->actions()) {
            if (entry->text() == QStringLiteral("Ayarlar")) {
                menu = entry->menu();
            }
        }
        QVERIFY(menu);
        const QList<QAction*> entries = menu->actions();
        QVERIFY(entries.size() >= 3);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("⚙ Genel Ayarlar"));
        QVERIFY(entries.at(1)->isSeparator());
        QCOMPARE(entries.at(2)->text(), QStringLiteral("🔄 Yıl Sonu Devir İşlemi"));
        // trigger() opens the modal dialog and returns when the handler's click on "Kaydet" has
        // closed it, so both sheets are filled in on the next lines.
        entries.at(0)->trigger();
        QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedildi!"));
        QCOMPARE(sheet_at_box_time, get_theme_stylesheet(false));
        QCOMPARE(sheet_when_closed, get_theme_stylesheet(true));
        apply_theme(false);
    }

    void logo_choices_data() {
        // One word per row steers the branches of logo_choices(), from the button pressed to the
        // path expected at the end.
        QTest::addColumn<QString>("action");
        QTest::newRow("new image with a capital extension") << QStringLiteral("new");
        QTest::newRow("removed, then saved") << QStringLiteral("remove");
        QTest::newRow("removed, then cancelled") << QStringLiteral("remove-cancel");
        QTest::newRow("removal declined") << QStringLiteral("remove-no");
        QTest::newRow("the file already in use") << QStringLiteral("same");
    }
    void logo_choices() {
        QFETCH(QString, action);
        TempHome home;
        QVERIFY(QDir().mkpath(QDir(home.data_folder()).filePath(QStringLiteral("logos"))));
        // The logo in use lies in the application's own logos folder under the name made from
        // company id 1. The id is checked two lines below, because the paths in this test depend
        // on it.
        const QString in_use =
            image_file(QDir(home.data_folder()).filePath(QStringLiteral("logos")), QStringLiteral("firma_1.png"));
        const qint64 firma = set_up_ledger(in_use);
        QCOMPARE(firma, 1);
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        auto* preview = child<QLabel>(&dialog, "logo_preview");
        QVERIFY(!preview->pixmap().isNull());

        // The path stays as it was for the rows "same", "remove-cancel" and "remove-no"; the other
        // two replace this value below.
        std::optional<QString> expected = in_use;
        if (action == QStringLiteral("new")) {
            const QString chosen = image_file(home.path(), QStringLiteral("Yeni Logo.PNG"));
            prompts.answer_value(chosen);
            button(&dialog, QStringLiteral("Logo Değiştir"))->click();
            QCOMPARE(prompts.last().kind, prompts::Kind::OpenFile);
            QCOMPARE(prompts.last().title, QStringLiteral("Logo Seç"));
            QCOMPARE(prompts.last().filter, QStringLiteral("Resim Dosyaları (*.png *.jpg *.jpeg *.bmp)"));
            // The copy is named after the company id but keeps the extension as written, here
            // ".PNG". Where file names are case-sensitive it is a second file next to firma_1.png.
            expected = QDir(home.data_folder()).filePath(QStringLiteral("logos/firma_1.PNG"));
        } else if (action == QStringLiteral("same")) {
            // Source and target are the same file here. The image must still be readable
            // afterwards, which would fail if the target were deleted or emptied before copying.
            prompts.answer_value(in_use);
            button(&dialog, QStringLiteral("Logo Değiştir"))->click();
        } else {
            // The answer is queued before the click, because the question is asked while the click
            // is being handled.
            prompts.answer_button(action == QStringLiteral("remove-no") ? QMessageBox::No : QMessageBox::Yes);
            button(&dialog, QStringLiteral("Logo Kaldır"))->click();
            QCOMPARE(prompts.last().kind, prompts::Kind::Question);
            QCOMPARE(prompts.last().title, QStringLiteral("Logo Kaldır"));
            QCOMPARE(prompts.last().text, QStringLiteral("Logoyu kaldırmak istediğinizden emin misiniz?"));
            // After a "Yes" the preview changes at once, although the ledger still holds the old
            // path until the save.
            if (action != QStringLiteral("remove-no")) {
                QCOMPARE(preview->text(), QStringLiteral("Logo kaldırıldı"));
                QVERIFY(preview->pixmap().isNull());
            }
            if (action == QStringLiteral("remove")) {
                expected = std::nullopt;
            }
        }
        // Cancelling after a confirmed removal must leave the stored path alone, so a removal
        // takes effect only through "Kaydet".
        if (action == QStringLiteral("remove-cancel")) {
            button(&dialog, QStringLiteral("İptal"))->click();
        } else {
            button(&dialog, QStringLiteral("Kaydet"))->click();
            QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedildi!"));
        }
        QCOMPARE(logo_path(), expected);
        // The old copy stays on disk whatever was chosen.
        QVERIFY(QImage(in_use).width() == 64);
        if (action == QStringLiteral("new")) {
            QCOMPARE(QImage(*expected).size(), QSize(64, 32));
            // The copy carries the modification time of the chosen file and not the time of
            // copying.
            QCOMPARE(QFileInfo(*expected).lastModified(),
                     QFileInfo(QDir(home.path()).filePath(QStringLiteral("Yeni Logo.PNG"))).lastModified());
        }
    }

    void password_change_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const int warning = int(prompts::Kind::Warning);
        const int information = int(prompts::Kind::Information);
        // The new password is valid and only its repetition is missing, so the empty field must be
        // noticed before the two are compared.
        QTest::newRow("a field empty") << kPassword << QStringLiteral("yeni-şifre") << QString() << warning
                                       << QStringLiteral("Uyarı") << QStringLiteral("Lütfen tüm alanları doldurun!");
        // Both the current password and the new one are wrong here. The message names the current
        // one, which fixes the order of the checks.
        QTest::newRow("wrong current comes before too short")
            << QStringLiteral("yanlış") << QStringLiteral("kısa") << QStringLiteral("kısa") << warning
            << QStringLiteral("Hata") << QStringLiteral("Mevcut şifre hatalı!");
        // Current password and repetition are right, so only the length is at fault: five
        // characters where six are the minimum.
        QTest::newRow("five characters") << kPassword << QStringLiteral("12345") << QStringLiteral("12345") << warning
                                         << QStringLiteral("Hata")
                                         << QStringLiteral("Yeni şifre en az 6 karakter olmalıdır!");
        // The two differ in a single letter, "ş" against "s", so the comparison must not treat a
        // letter and its plain form as equal.
        QTest::newRow("repetition differs")
            << kPassword << QStringLiteral("yeni-şifre") << QStringLiteral("yeni-sifre") << warning
            << QStringLiteral("Hata") << QStringLiteral("Yeni şifreler eşleşmiyor!");
        // The password is long enough and the repetition matches, so the earlier checks pass and
        // the comparison with the old password is reached.
        QTest::newRow("unchanged") << kPassword << kPassword << kPassword << warning << QStringLiteral("Uyarı")
                                   << QStringLiteral("Yeni şifre eski şifreden farklı olmalıdır!");
        QTest::newRow("changed") << kPassword << QStringLiteral("yeni-şifre") << QStringLiteral("yeni-şifre")
                                 << information << QStringLiteral("Başarılı")
                                 << QStringLiteral("Master password başarıyla değiştirildi!\n\n"
                                                   "Bir sonraki girişte yeni şifrenizi kullanmanız gerekecektir.");
        // The recovery phrase is accepted in place of the current password, so someone who has
        // forgotten the password can still set a new one.
        QTest::newRow("recovery phrase as the current password")
            << kPhrase << QStringLiteral("yeni-şifre") << QStringLiteral("yeni-şifre") << information
            << QStringLiteral("Başarılı")
            << QStringLiteral("Master password başarıyla değiştirildi!\n\n"
                              "Bir sonraki girişte yeni şifrenizi kullanmanız gerekecektir.");
    }
    void password_change() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TempHome home;
        set_up_ledger();
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        auto* current_input = child<QLineEdit>(&dialog, "current_password_input");
        current_input->setText(current);
        child<QLineEdit>(&dialog, "new_password_input")->setText(fresh);
        child<QLineEdit>(&dialog, "new_password_confirm_input")->setText(repeat);
        button(&dialog, QStringLiteral("🔑 Şifre Değiştir"))->click();
        // One click gives exactly one box, so the checks stop at the first one that fails.
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(int(prompts.last().kind), kind);
        QCOMPARE(prompts.last().title, title);
        QCOMPARE(prompts.last().text, text);

        const bool changed = kind == int(prompts::Kind::Information);
        // Cancelling afterwards undoes nothing.
        button(&dialog, QStringLiteral("İptal"))->click();
        // Read after the dialog was cancelled. The password change is written by its own button
        // and does not wait for "Kaydet".
        const QString stored = *DatabaseManager::instance().ayar_getir(QStringLiteral("master_password"));
        // The stored text is a hash, so it is checked with verify_password(): against the new
        // password after a change, against the old one after a refusal.
        QCOMPARE(verify_password(changed ? fresh : kPassword, stored), true);
        // A successful change empties the field; after a refusal the text stays where it was
        // typed.
        QCOMPARE(current_input->text(), changed ? QString() : current);
        if (changed) {
            // The new hash must remain under company id 1, in the row set_up_ledger() wrote.
            QCOMPARE(rows().value(QStringLiteral("master_password")).second.toLongLong(), 1);
        }
    }

    void recovery_phrase_change_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("text");
        // The phrase contains HTML tags on purpose: they must be stored as typed but shown as
        // plain characters in the notice, which is rich text.
        QTest::newRow("replaced") << kPassword << QStringLiteral("<i>yeni ifade</i>")
                                  << QStringLiteral("Kurtarma ifadesi başarıyla değiştirildi!\n\n"
                                                    "Şifrenizi unutursanız giriş ekranında yeni ifadeyi kullanın.");
        QTest::newRow("with the old phrase") << kPhrase << QStringLiteral("başka-ifade")
                                             << QStringLiteral("Kurtarma ifadesi başarıyla değiştirildi!\n\n"
                                                               "Şifrenizi unutursanız giriş ekranında yeni ifadeyi "
                                                               "kullanın.");
        QTest::newRow("wrong current") << QStringLiteral("yanlış") << QStringLiteral("başka-ifade")
                                       << QStringLiteral("Mevcut şifre hatalı!");
        // "kısa5" has five characters but six bytes in UTF-8, because "ı" takes two. The refusal
        // shows that the limit counts characters.
        QTest::newRow("too short") << kPassword << QStringLiteral("kısa5")
                                   << QStringLiteral("Kurtarma ifadesi en az 6 "
                                                     "karakter olmalıdır!");
        // Long enough at eight characters. The blank at the end is refused and not cut off, unlike
        // in the SMTP fields, so the stored phrase is always what was typed.
        QTest::newRow("blank at an end") << kPassword << QStringLiteral("ifade-7 ")
                                         << QStringLiteral("Kurtarma ifadesi boşlukla başlayamaz veya bitemez!");
        // The phrase passes the length and blank checks and is refused only because it equals the
        // master password.
        QTest::newRow("the master password") << kPassword << kPassword
                                             << QStringLiteral("Kurtarma ifadesi master password'den farklı "
                                                               "olmalıdır!");
    }
    void recovery_phrase_change() {
        QFETCH(QString, current);
        QFETCH(QString, phrase);
        QFETCH(QString, text);
        TempHome home;
        set_up_ledger();
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        child<QLineEdit>(&dialog, "recovery_password_input")->setText(current);
        child<QLineEdit>(&dialog, "recovery_phrase_input")->setText(phrase);
        button(&dialog, QStringLiteral("🔁 İfadeyi Değiştir"))->click();
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().text, text);
        // Success is read from the kind of box, since the table has no column for it. The
        // information box belongs to the two rows that replace the phrase.
        const bool replaced = prompts.last().kind == prompts::Kind::Information;
        const auto stored = rows().value(QStringLiteral("recovery_phrase"));
        QCOMPARE(stored.first, replaced ? phrase : kPhrase);
        QCOMPARE(stored.second.toLongLong(), 1);
        // The notice must follow the ledger: the new phrase directly after a change, the old one
        // after a refusal. The escaped form is expected, so the angle brackets of the first row
        // appear as entities and are not taken as tags.
        const QString notice = child<QLabel>(&dialog, "recovery_notice")->text();
        QVERIFY2(notice.contains(QStringLiteral("<b>'") + (replaced ? phrase : kPhrase).toHtmlEscaped() +
                                 QStringLiteral("'</b>")),
                 qPrintable(notice));
    }

    // Return in a field of the password or phrase change runs that change, never the dialog's "Kaydet".
    void return_runs_the_change_of_its_field_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        const QString password = QStringLiteral("Master password başarıyla değiştirildi!\n\n"
                                                "Bir sonraki girişte yeni şifrenizi kullanmanız gerekecektir.");
        const QString phrase = QStringLiteral("Kurtarma ifadesi başarıyla değiştirildi!\n\n"
                                              "Şifrenizi unutursanız giriş ekranında yeni ifadeyi kullanın.");
        QTest::newRow("current password") << QStringLiteral("current_password_input") << password;
        QTest::newRow("new password") << QStringLiteral("new_password_input") << password;
        QTest::newRow("repeat") << QStringLiteral("new_password_confirm_input") << password;
        QTest::newRow("phrase's current password") << QStringLiteral("recovery_password_input") << phrase;
        QTest::newRow("new phrase") << QStringLiteral("recovery_phrase_input") << phrase;
    }
    void return_runs_the_change_of_its_field() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        TempHome home;
        set_up_ledger();
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        // A hidden dialog cannot give a field the keyboard focus, so it is shown and the test
        // waits until it is on screen.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The password and phrase fields are on the second tab. The tab has to be selected first,
        // as a widget on a hidden page does not get the focus.
        child<QTabWidget>(&dialog, "tabs")->setCurrentIndex(1);
        // Both forms are filled with valid values, so either change would succeed if it ran. The
        // text of the single box then tells which one Return started.
        child<QLineEdit>(&dialog, "current_password_input")->setText(kPassword);
        child<QLineEdit>(&dialog, "new_password_input")->setText(QStringLiteral("yeni-şifre"));
        child<QLineEdit>(&dialog, "new_password_confirm_input")->setText(QStringLiteral("yeni-şifre"));
        child<QLineEdit>(&dialog, "recovery_password_input")->setText(kPassword);
        child<QLineEdit>(&dialog, "recovery_phrase_input")->setText(QStringLiteral("yeni ifade"));
        // findChild is called directly because the field name comes from the table as a QString,
        // while child() takes a plain character string.
        auto* input = dialog.findChild<QLineEdit*>(field);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        // Exactly one box: a second would mean that Return had also reached the other form or the
        // dialog's default button.
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().text, text);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        // Saving writes dark_mode even when nothing was changed, so a missing row proves that
        // "Kaydet" did not run.
        QVERIFY(!rows().contains(QStringLiteral("dark_mode")));
        const bool password_changed = text.startsWith(QStringLiteral("Master"));
        // Both values are checked in each row: the one whose form was used must be new and the
        // other must still be the old one.
        QCOMPARE(verify_password(QStringLiteral("yeni-şifre"),
                                 *DatabaseManager::instance().ayar_getir(QStringLiteral("master_password"))),
                 password_changed);
        QCOMPARE(rows().value(QStringLiteral("recovery_phrase")).first,
                 password_changed ? kPhrase : QStringLiteral("yeni ifade"));
    }

    void backup_now_reports_the_new_file() {
        TempHome home;
        set_up_ledger();
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        button(&dialog, QStringLiteral("💾 Şimdi Yedekle"))->click();
        QCOMPARE(prompts.last().kind, prompts::Kind::Information);
        QVERIFY(prompts.last().text.startsWith(QStringLiteral("Yedek alındı:\n")));
        // The rest of the message after the fixed first line is taken as the path, so the box must
        // hold nothing after the file name.
        const QString path = prompts.last().text.mid(QStringLiteral("Yedek alındı:\n").size());
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(home.data_folder()).filePath(QStringLiteral("backups")));
    }

    void restore_refuses_a_wrong_file() {
        TempHome home;
        set_up_ledger();
        // The file has the ending of a ledger but holds plain text, so the refusal must come from
        // its content and not from its name.
        const QString wrong = QDir(home.path()).filePath(QStringLiteral("notlar.db"));
        QFile file(wrong);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bu bir veritabanı değil");
        file.close();
        ScriptedPrompts prompts;
        // Two answers in the order they are needed: the file for the open dialog, then "Yes" for
        // the warning that follows it.
        prompts.answer_value(wrong);
        prompts.answer_button(QMessageBox::Yes);
        AyarlarDialog dialog;
        button(&dialog, QStringLiteral("♻️ Geri Yükle"))->click();
        QCOMPARE(prompts.seen().at(0).kind, prompts::Kind::OpenFile);
        QCOMPARE(prompts.seen().at(0).directory, QDir(home.data_folder()).filePath(QStringLiteral("backups")));
        QCOMPARE(prompts.seen().at(1).title, QStringLiteral("Dikkat!"));
        // The question starts on "No", so pressing Return without reading it does not start the
        // restore.
        QCOMPARE(prompts.seen().at(1).default_button, QMessageBox::No);
        QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
        QVERIFY2(prompts.last().text.startsWith(QStringLiteral("Geri yükleme hatası: ")),
                 qPrintable(prompts.last().text));
        // After the refusal the dialog does not report a restore, stays open, and the ledger still
        // has its company.
        QVERIFY(!dialog.restored());
        QCOMPARE(dialog.result(), 0); // still open
        QCOMPARE(DatabaseManager::instance().firma_getir()->value(QStringLiteral("firma_adi")).toString(),
                 QStringLiteral("Demo Ticaret"));
    }

    // After a restore the fields show the restored ledger, a save writes those, and the main window shows
    // the restored company once the dialog closes.
    void restore_reloads_the_fields_and_the_main_window() {
        TempHome home;
        const qint64 firma = set_up_ledger();
        DatabaseManager& db = DatabaseManager::instance();
        db.ayar_kaydet(QStringLiteral("smtp_server"), QStringLiteral("eski.sunucu"), firma);
        db.ayar_kaydet(QStringLiteral("backup_interval"), QStringLiteral("4"), firma);
        // The backup holds the old values. The company name, the server and the interval are
        // changed after it, so each field tells which of the two states it was read from.
        const auto [taken, backup] = BackupManager(home.db_path()).yedek_al();
        QVERIFY(taken);
        db.firma_guncelle(firma, {{QStringLiteral("firma_adi"), QStringLiteral("Yeni Ad")}});
        db.ayar_kaydet(QStringLiteral("smtp_server"), QStringLiteral("yeni.sunucu"), firma);
        db.ayar_kaydet(QStringLiteral("backup_interval"), QStringLiteral("1"), firma);

        ScriptedPrompts prompts;
        MainWindow window;
        QVERIFY(window.windowTitle().endsWith(QStringLiteral("Yeni Ad")));
        QString before;
        QString after;
        int interval_after = -1;
        // The fields are read before and after the restore within the same opening of the dialog,
        // which shows that they are refilled without reopening it.
        when_modal_opens([&](QWidget* modal) {
            before = child<QLineEdit>(modal, "smtp_server_input")->text();
            prompts.answer_value(backup);
            prompts.answer_button(QMessageBox::Yes);
            button(modal, QStringLiteral("♻️ Geri Yükle"))->click();
            after = child<QLineEdit>(modal, "smtp_server_input")->text();
            interval_after = child<QComboBox>(modal, "backup_interval_combo")->currentIndex();
            // The dialog is closed with "İptal". The main window must show the restored company
            // all the same, so its refresh may not depend on the dialog being accepted.
            button(modal, QStringLiteral("İptal"))->click();
        });
        window.ayarlar_ac();
        QCOMPARE(before, QStringLiteral("yeni.sunucu"));
        QCOMPARE(after, QStringLiteral("eski.sunucu"));
        // 4 comes from the backup; the ledger held 1 just before the restore.
        QCOMPARE(interval_after, 4);
        QCOMPARE(prompts.last().text,
                 QStringLiteral("Veritabanı geri yüklendi!\n\nProgramı yeniden başlatmanız önerilir."));
        QVERIFY(window.windowTitle().endsWith(QStringLiteral("Demo Ticaret")));
        QVERIFY(child<QLabel>(&window, "firmaLabel")->text().contains(QStringLiteral("Demo Ticaret")));

        // A save after the restore writes what the restored ledger holds, not what the dialog first showed.
        db.ayar_kaydet(QStringLiteral("smtp_server"), QStringLiteral("yeni.sunucu"), firma);
        // This dialog is built while the ledger holds "yeni.sunucu". If the restore did not refill
        // its fields, the save below would write that text back over the restored one.
        AyarlarDialog dialog;
        prompts.answer_value(backup);
        prompts.answer_button(QMessageBox::Yes);
        button(&dialog, QStringLiteral("♻️ Geri Yükle"))->click();
        // The restore leaves the dialog usable and is remembered in restored(), so "Kaydet" can
        // still be pressed afterwards.
        QVERIFY(dialog.restored());
        button(&dialog, QStringLiteral("Kaydet"))->click();
        QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedildi!"));
        QCOMPARE(rows().value(QStringLiteral("smtp_server")).first, QStringLiteral("eski.sunucu"));
        QCOMPARE(rows().value(QStringLiteral("backup_interval")).first, QStringLiteral("4"));
    }

    void smtp_connection_test_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("title");
        // A null text means "use what the test server expects"; the test tells it from a given
        // text with isNull().
        QTest::newRow("accepted login") << QString() << QString() << QStringLiteral("Başarılı");
        QTest::newRow("wrong password") << QStringLiteral("yanlış") << QString() << QStringLiteral("Bağlantı Hatası");
        // The server is a single blank and not an empty text. It must count as empty, so the field
        // is trimmed before it is checked.
        QTest::newRow("a field empty") << QString() << QStringLiteral(" ") << QStringLiteral("Uyarı");
    }
    void smtp_connection_test() {
        QFETCH(QString, password);
        QFETCH(QString, server);
        QFETCH(QString, title);
        TempHome home;
        set_up_ledger();
        SmtpTestServer smtp;
        QVERIFY(smtp.is_running());
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        // The test server's certificate is not known to the system, so the dialog is given the CA
        // file to check it against before the connection is tried.
        dialog.set_smtp_ca_file(smtp.ca_file());
        child<QLineEdit>(&dialog, "smtp_server_input")->setText(server.isNull() ? smtp.host() : server);
        child<QSpinBox>(&dialog, "smtp_port_input")->setValue(smtp.port());
        child<QLineEdit>(&dialog, "smtp_user_input")->setText(smtp.user());
        child<QLineEdit>(&dialog, "smtp_password_input")->setText(password.isNull() ? smtp.password() : password);
        button(&dialog, QStringLiteral("📧 Bağlantı Test Et"))->click();
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().title, title);
        if (title == QStringLiteral("Başarılı")) {
            QCOMPARE(prompts.last().text, QStringLiteral("SMTP bağlantısı başarılı!"));
            // The server's own record is asked as well: the success message must stand for one
            // real login and not only for an opened connection.
            QCOMPARE(smtp.logins().size(), 1);
        } else if (title == QStringLiteral("Uyarı")) {
            QCOMPARE(prompts.last().text, QStringLiteral("Tüm alan SMTP alanlarını doldurun!"));
        } else {
            QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
            QVERIFY(!prompts.last().text.isEmpty());
            // The refused attempt does not appear in the server's list of logins, and the box must
            // give some reason, whose wording is left open.
            QVERIFY(smtp.logins().isEmpty());
        }
        // The test stores nothing.
        QVERIFY(!rows().contains(QStringLiteral("smtp_server")));
    }

    void without_a_company_the_writes_fail() {
        // No company is added here, so the dialog has to open on an empty ledger, and the save
        // finds no company id to store its rows under.
        TempHome home;
        ScriptedPrompts prompts;
        AyarlarDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "logo_preview")->text(), QStringLiteral("Logo yüklenmedi"));
        button(&dialog, QStringLiteral("Kaydet"))->click();
        QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
        QCOMPARE(prompts.last().text, QStringLiteral("Ayarlar kaydedilirken hata:\nKayıtlı firma bulunamadı."));
        // After the error the dialog stays open with its fields.
        QCOMPARE(dialog.result(), 0);
        // Not one of the settings may be left behind: the save fails as a whole and not after the
        // first few keys.
        QVERIFY(rows().isEmpty());
    }
};

// Dialogs and windows need a QApplication, which this macro creates since the widgets module is
// used; the guiless variant would not do. The .moc file follows because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(AyarlarDialogTest)
#include "test_ayarlar_dialog.moc"
