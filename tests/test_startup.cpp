/*
 * Runs the program's start-up in temporary homes and checks which window comes first, the look in
 * force, the prompts, the exit code and the state of the data folder. A case prepares the ledger
 * or breaks something, registers what to do with the windows, and only then calls run(), which
 * does not return until the start has ended. Modal windows are handled by callbacks, the main
 * window by a polling timer. The ledger is closed after it is prepared so that the start has to
 * open the file itself.
 */
#include "database/db_manager.h"
#include "startup.h"
#include "support/buttons.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/login_dialog.h"
#include "ui/setup_wizard.h"
#include "ui/styles.h"
#include "utils/security.h"
#include "utils/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Has a blank and a letter outside ASCII, so every login with it also tests that such text is
// hashed the same way each time.
const QString kPassword = QStringLiteral("gizli şifre");

// One start of the program in a fresh home folder. A watchdog ends any window left open, so a start
// that goes wrong fails the case instead of hanging it.
struct Start {
    // Declared first, so it is built before the other members and destroyed after them.
    TempHome home;
    ScriptedPrompts prompts;
    QTimer watchdog;
    // Tells a forced end from a normal one. The exit code cannot do that, because closing the
    // login or the wizard also ends with 0.
    bool timed_out = false;

    Start() {
        watchdog.setSingleShot(true);
        watchdog.setInterval(15000);
        // Rejects the open dialog first so that its nested event loop returns, then closes the
        // remaining windows to end the main loop. The flag is set before either, so it is readable
        // once run() is back.
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [this] {
            timed_out = true;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
            QApplication::closeAllWindows();
        });
        // Whatever look was in force before must not leak into what this start applies.
        qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    }

    // The watchdog covers only the start itself, and each call gets the full 15 seconds again, so
    // one Start can be run twice.
    int run() {
        watchdog.start();
        const int code = run_startup();
        watchdog.stop();
        return code;
    }

    // A ledger whose setup is finished, as the wizard leaves it (a null QVariant leaves the key out).
    void complete_setup(const QVariant& master = hash_password(kPassword),
                        const QVariant& recovery = QStringLiteral("lumarix"), const QVariant& dark = QVariant()) {
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Demo"));
        if (!master.isNull()) {
            db.ayar_kaydet(QStringLiteral("master_password"), master.toString(), firma);
        }
        if (!recovery.isNull()) {
            db.ayar_kaydet(QStringLiteral("recovery_phrase"), recovery.toString(), firma);
        }
        if (!dark.isNull()) {
            db.ayar_kaydet(QStringLiteral("dark_mode"), dark.toString(), firma);
        }
        db.kurulum_tamamla();
        // The start opens the file itself, as the program does.
        DatabaseManager::close();
    }

    // What the start showed first, and the look in force then; that window is closed at once.
    struct FirstWindow {
        // Overwritten with the exit code. If no modal window opens, kind and sheet stay empty, so
        // a comparison with a class name fails.
        int code = -1;
        QString kind;
        QString sheet;
    };
    // The callback is registered before run(), since run() returns only after that window is
    // closed. It writes to a local by reference, which holds because the start ends before the
    // local goes out of scope.
    FirstWindow close_first_window() {
        FirstWindow first;
        when_modal_opens([&first](QWidget* modal) {
            first.kind = QString::fromLatin1(modal->metaObject()->className());
            // Read before closing, while the look is the one the window was shown with.
            first.sheet = qApp->styleSheet();
            modal->close();
        });
        first.code = run();
        return first;
    }

    qint64 settings_count() const {
        return DatabaseManager::instance()
            .execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ayarlar"))
            .first()
            .value(QStringLiteral("n"))
            .toLongLong();
    }
};

// Searches by accessible name and takes the first match. A miss returns null without recording a
// failure, so callers use it for fields the window is known to have.
template <typename T> T* by_name(QWidget* window, const QString& accessible_name) {
    for (T* widget : window->findChildren<T*>()) {
        if (widget->accessibleName() == accessible_name) {
            return widget;
        }
    }
    return nullptr;
}

// Logs in on the login dialog with the given text.
void log_in(QWidget* dialog, const QString& text) {
    dialog->findChild<QLineEdit*>()->setText(text);
    dialog->findChild<QPushButton*>()->click();
}

// Closes the main window once it is shown, which ends the event loop.
void close_main_window_when_shown(QString* shown_sheet) {
    auto* poller = new QTimer(qApp);
    QObject::connect(poller, &QTimer::timeout, qApp, [poller, shown_sheet] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // While the login is still open no visible QMainWindow exists, so the earlier ticks
            // find nothing and the timer goes on.
            if (qobject_cast<QMainWindow*>(widget) && widget->isVisible()) {
                *shown_sheet = qApp->styleSheet();
                // Deleted later and not at once, because this code is running inside the timer's
                // own signal.
                poller->deleteLater();
                widget->close();
                return;
            }
        }
    });
    poller->start(10);
}

} // namespace

// Each case makes its own Start, so home folder, prompts and watchdog are not carried from one
// case to another.
class StartupTest final : public QObject {
    Q_OBJECT
private slots:
    void new_database_shows_the_wizard_in_the_light_look() {
        Start start;
        const Start::FirstWindow first = start.close_first_window();
        QCOMPARE(first.code, 0);
        QVERIFY(!start.timed_out);
        QCOMPARE(first.kind, QStringLiteral("SetupWizard"));
        QCOMPARE(first.sheet, get_theme_stylesheet(false));
        QCOMPARE(start.prompts.count(), 0);

        // The file and its tables are made before the wizard opens, so they exist although it was
        // closed. No company and no setting may be in them yet, or the next start could take the
        // setup for finished.
        QVERIFY(QFile::exists(start.home.db_path()));
        const RowList tables = DatabaseManager::instance().execute_query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                           "('firmalar', 'cariler', 'hareketler', 'ayarlar')"));
        QCOMPARE(tables.size(), 4);
        QCOMPARE(start.settings_count(), 0);
        QVERIFY(!DatabaseManager::instance().firma_getir());

        // The next start, on the same file, shows the wizard again.
        DatabaseManager::close();
        const Start::FirstWindow again = start.close_first_window();
        QCOMPARE(again.code, 0);
        QCOMPARE(again.kind, QStringLiteral("SetupWizard"));

        // Qt's own texts (the buttons of a question among them) speak Turkish from the start on.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Evet"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Hayır"));
    }

    // The whole first run: wizard, login at once (showing the logo just chosen), main window, exit 0.
    void first_run_reaches_the_main_window() {
        Start start;
        QTemporaryDir pictures;
        const QString logo = QDir(pictures.path()).filePath(QStringLiteral("logo.png"));
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(logo, "PNG"));
        // Queued before the start, because the file prompt comes up while run() is still going.
        start.prompts.answer_value(logo);

        QString login_kind;
        QString login_sheet;
        QSize login_logo;
        QString main_sheet;
        when_modal_opens([&](QWidget* wizard) {
            // One button serves the whole walk, so the pointer is kept: it turns the pages and, on
            // the last click, finishes the setup.
            QPushButton* next = default_button(wizard);
            next->click();
            by_name<QLineEdit>(wizard, QStringLiteral("Firma Adı"))->setText(QStringLiteral("Demo Ticaret"));
            next->click();
            button(wizard, QStringLiteral("Logo Yükle"))->click();
            next->click();
            by_name<QLineEdit>(wizard, QStringLiteral("Şifre"))->setText(kPassword);
            by_name<QLineEdit>(wizard, QStringLiteral("Şifre Tekrar"))->setText(kPassword);
            // Has to be registered before the finishing click, since the login follows as soon as
            // the wizard closes.
            when_modal_opens([&](QWidget* login) {
                login_kind = QString::fromLatin1(login->metaObject()->className());
                login_sheet = qApp->styleSheet();
                login_logo = login->findChild<QLabel*>(QStringLiteral("logoLabel"))->pixmap().size();
                close_main_window_when_shown(&main_sheet);
                log_in(login, kPassword);
            });
            next->click();
        });
        QCOMPARE(start.run(), 0);
        QVERIFY(!start.timed_out);
        // The wizard's own message is still the last prompt, so neither the login nor anything
        // after it raised another.
        QCOMPARE(start.prompts.last().title, QStringLiteral("Kurulum Tamamlandı"));
        QCOMPARE(login_kind, QStringLiteral("LoginDialog"));
        QCOMPARE(login_sheet, get_theme_stylesheet(false));
        // The 400 x 100 picture appears at 180 x 45, its proportions kept, so the login reads the
        // logo that was stored moments ago.
        QCOMPARE(login_logo, QSize(180, 45));
        QCOMPARE(main_sheet, get_theme_stylesheet(false));
        QVERIFY(DatabaseManager::instance().kurulum_tamamlandi_mi());
    }

    // Only the exact text "1" means dark. A missing key, an empty value, "true" and a 1 with a
    // blank before it all give the light look.
    void look_follows_dark_mode_data() {
        QTest::addColumn<QVariant>("dark_mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1") << QVariant(QStringLiteral("1")) << true;
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << false;
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("1 with a blank") << QVariant(QStringLiteral(" 1")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
    }
    // The look is applied before the login shows; closing the login ends the program with 0.
    void look_follows_dark_mode() {
        QFETCH(QVariant, dark_mode);
        QFETCH(bool, dark);
        Start start;
        start.complete_setup(hash_password(kPassword), QStringLiteral("lumarix"), dark_mode);
        const Start::FirstWindow first = start.close_first_window();
        QCOMPARE(first.code, 0);
        QVERIFY(!start.timed_out);
        QCOMPARE(first.kind, QStringLiteral("LoginDialog"));
        QCOMPARE(first.sheet, get_theme_stylesheet(dark));
        QCOMPARE(start.prompts.count(), 0);
    }

    // The setting must hold beyond the login: the sheet is read again when the main window is up.
    void dark_look_reaches_the_main_window() {
        Start start;
        start.complete_setup(hash_password(kPassword), QStringLiteral("lumarix"), QStringLiteral("1"));
        QString main_sheet;
        when_modal_opens([&](QWidget* login) {
            close_main_window_when_shown(&main_sheet);
            log_in(login, kPassword);
        });
        QCOMPARE(start.run(), 0);
        QVERIFY(!start.timed_out);
        QCOMPARE(main_sheet, get_theme_stylesheet(true));
    }

    // Without a stored password the login refuses everything, the recovery phrase too.
    void missing_master_password_refuses_every_attempt() {
        Start start;
        // Two null values leave out both the password and the phrase.
        start.complete_setup(QVariant(), QVariant());
        QStringList answers;
        bool stayed_open = false;
        when_modal_opens([&](QWidget* login) {
            for (const QString& text : {kPassword, QStringLiteral("lumarix")}) {
                log_in(login, text);
                answers.append(start.prompts.last().text);
            }
            // Read before the case closes the login itself, to show that neither refused attempt
            // ended it.
            stayed_open = login->isVisible();
            login->close();
        });
        QCOMPARE(start.run(), 0);
        QVERIFY(!start.timed_out);
        QVERIFY(stayed_open);
        // Both attempts must get the same message, which speaks of a missing password and not of a
        // wrong one.
        QCOMPARE(answers, QStringList(2, QStringLiteral("Sistem şifresi bulunamadı. Kurulum gerekli.")));
    }

    // Only a missing key is filled in by the start. A value that is present stays as it is, even
    // an empty one, so absence and emptiness must not be treated alike.
    void recovery_phrase_is_stored_once_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QVariant>("firma_id");
        QTest::newRow("missing: the phrase it always had") << QVariant() << QStringLiteral("lumarix") << QVariant(1);
        QTest::newRow("changed: kept") << QVariant(QStringLiteral("yedek söz")) << QStringLiteral("yedek söz")
                                       << QVariant(1);
        QTest::newRow("empty: kept") << QVariant(QString()) << QString() << QVariant(1);
    }
    void recovery_phrase_is_stored_once() {
        QFETCH(QVariant, stored);
        QFETCH(QString, after);
        QFETCH(QVariant, firma_id);
        Start start;
        start.complete_setup(hash_password(kPassword), stored);
        QString main_sheet;
        when_modal_opens([&](QWidget* login) {
            close_main_window_when_shown(&main_sheet);
            // Logs in with the phrase itself where there is one, which shows that the stored value
            // also works. An empty phrase cannot serve as a login, so that row uses the password.
            log_in(login, after.isEmpty() ? kPassword : after);
        });
        QCOMPARE(start.run(), 0);
        QVERIFY(!start.timed_out);
        // The timer fills this only when it sees the main window, so a text here proves that the
        // login went through.
        QVERIFY(!main_sheet.isEmpty());
        const RowList rows = DatabaseManager::instance().execute_query(
            QStringLiteral("SELECT deger, firma_id FROM ayarlar WHERE anahtar = 'recovery_phrase'"));
        // One row, so the start neither adds a second phrase beside an existing one nor stores it
        // twice.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("deger")).toString(), after);
        QCOMPARE(rows.first().value(QStringLiteral("firma_id")).toLongLong(), firma_id.toLongLong());
    }

    // The third row switches the backup on but makes it impossible; it must cost one warning and
    // not the start.
    void automatic_backup_after_login_data() {
        QTest::addColumn<QString>("auto_backup");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("backups");
        QTest::newRow("due: taken without a word") << QStringLiteral("1") << false << 1;
        QTest::newRow("switched off") << QStringLiteral("0") << false << 0;
        QTest::newRow("failing: one warning, the start goes on") << QStringLiteral("1") << true << 0;
    }
    void automatic_backup_after_login() {
        QFETCH(QString, auto_backup);
        QFETCH(bool, blocked);
        QFETCH(int, backups);
        Start start;
        // Saved first because complete_setup ends by closing the database. The id 1 is the one its
        // company is about to get.
        DatabaseManager::instance().ayar_kaydet(QStringLiteral("auto_backup"), auto_backup, 1);
        start.complete_setup();
        const QString folder = QDir(start.home.data_folder()).filePath(QStringLiteral("backups"));
        // A plain file in the folder's place keeps the backup folder from being created, which
        // works whatever rights the test runs with.
        if (blocked) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QString main_sheet;
        int prompts_before_login = -1;
        when_modal_opens([&](QWidget* login) {
            // Counted when the login opens: a warning at that point would mean that the backup ran
            // before anyone had logged in.
            prompts_before_login = start.prompts.count();
            close_main_window_when_shown(&main_sheet);
            log_in(login, kPassword);
        });
        QCOMPARE(start.run(), 0);
        QVERIFY(!start.timed_out);
        QVERIFY(!main_sheet.isEmpty());
        QCOMPARE(prompts_before_login, 0);
        // In the blocked row the path is a file and not a folder, so the list is empty and the
        // count is 0.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), backups);
        if (blocked) {
            QCOMPARE(start.prompts.count(), 1);
            QCOMPARE(start.prompts.last().kind, prompts::Kind::Warning);
            QCOMPARE(start.prompts.last().title, QStringLiteral("Hata"));
            QVERIFY2(
                start.prompts.last().text.startsWith(QStringLiteral("Otomatik yedek alınamadı:\nYedekleme hatası: ")),
                qPrintable(start.prompts.last().text));
        } else {
            QCOMPARE(start.prompts.count(), 0);
        }
    }

    // A ledger of an earlier version keeps the SMTP password in clear text: the start moves it out before
    // the automatic backup after the login, so neither the backup nor the ledger holds a byte of it.
    void clear_text_password_never_reaches_a_backup() {
        Start start;
        start.complete_setup();
        // The files are searched for these raw bytes, so the text is turned into the UTF-8 form
        // that the database file holds.
        const QByteArray secret = QStringLiteral("Açık-Metin-Şifre-2291").toUtf8();
        DatabaseManager::instance().execute_update(
            QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES ('smtp_password', ?)"),
            {QString::fromUtf8(secret)});
        DatabaseManager::close();
        const auto bytes_of = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // Checks the method first: the text can be found in the raw file before the start, so not
        // finding it afterwards means something.
        QVERIFY(bytes_of(start.home.db_path()).contains(secret));

        QString main_sheet;
        when_modal_opens([&](QWidget* login) {
            close_main_window_when_shown(&main_sheet);
            log_in(login, kPassword);
        });
        QCOMPARE(start.run(), 0);
        QVERIFY(!main_sheet.isEmpty());
        QCOMPARE(start.prompts.count(), 0);
        const QDir backups(QDir(start.home.data_folder()).filePath(QStringLiteral("backups")));
        const QStringList taken = backups.entryList(QDir::Files);
        QCOMPARE(taken.size(), 1);
        // The raw bytes are searched instead of querying the table, because SQLite can leave the
        // content of deleted rows in unused parts of the file.
        QVERIFY(!bytes_of(backups.filePath(taken.first())).contains(secret));
        // Closed before reading, so that the file on disk is in its final state.
        DatabaseManager::close();
        QVERIFY(!bytes_of(start.home.db_path()).contains(secret));
        // Kept, in the private file that stands in where no keyring is.
        QCOMPARE(settings::smtp_password(DatabaseManager::instance()).secret, QString::fromUtf8(secret));
    }

    // The first two rows expect only the general lead, the third also names the damage, so a
    // damaged ledger has to be recognised as such.
    void failed_start_data() {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("data folder cannot be made")
            << QStringLiteral("home is a file") << QStringLiteral("Veritabanı başlatma hatası: ");
        QTest::newRow("database file is not a database")
            << QStringLiteral("garbage database") << QStringLiteral("Veritabanı başlatma hatası: ");
        QTest::newRow("damaged ledger") << QStringLiteral("damaged ledger")
                                        << QStringLiteral("Veritabanı başlatma hatası: Veritabanı dosyası hasarlı");
    }
    void failed_start() {
        QFETCH(QString, breakage);
        QFETCH(QString, message_start);
        Start start;
        // With a plain file as home, no folder can be created beneath it. Both variables are set
        // because the platforms look in different ones.
        if (breakage == QStringLiteral("home is a file")) {
            const QString file = QDir(start.home.path()).filePath(QStringLiteral("dosya"));
            QFile plain(file);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.close();
            qputenv("HOME", file.toUtf8());
            qputenv("APPDATA", file.toUtf8());
        } else if (breakage == QStringLiteral("damaged ledger")) {
            start.complete_setup();
            QFile database(start.home.db_path());
            QVERIFY(database.open(QIODevice::ReadWrite));
            QByteArray whole = database.readAll();
            // Overwrites the last 4096 bytes and keeps the size. The header at the front stays
            // intact, so the file still opens as a database and the damage has to be found by
            // looking further.
            whole.replace(whole.size() - 4096, 4096, QByteArray(4096, '\x07'));
            QVERIFY(database.seek(0));
            database.write(whole);
        } else {
            // No start has run yet, so the data folder must be made here. The 4096 bytes of x have
            // no SQLite header at all.
            QVERIFY(QDir().mkpath(start.home.data_folder()));
            QFile database(start.home.db_path());
            QVERIFY(database.open(QIODevice::WriteOnly));
            database.write(QByteArray(4096, 'x'));
        }
        QCOMPARE(start.run(), 1);
        QCOMPARE(start.prompts.count(), 1);
        const prompts::Prompt& box = start.prompts.last();
        QCOMPARE(box.kind, prompts::Kind::Critical);
        QCOMPARE(box.title, QStringLiteral("Kritik Hata"));
        // No window exists when the start fails this early, so the message has no parent.
        QCOMPARE(box.parent, nullptr);
        const QString lead = QStringLiteral("Uygulama başlatılırken hata oluştu:\n\n");
        const QString tail = QStringLiteral("\n\nLütfen destek ekibiyle iletişime geçin.");
        QVERIFY2(box.text.startsWith(lead + message_start), qPrintable(box.text));
        QVERIFY(box.text.endsWith(tail));
        // Strictly longer than the fixed parts together, so the actual cause has to stand between
        // them.
        QVERIFY(box.text.size() > lead.size() + message_start.size() + tail.size());
    }

    // A second start on a data folder in use says so and ends without touching the folder.
    void second_start_leaves_everything_alone() {
        Start start;
        start.complete_setup();
        const QString data = start.home.data_folder();
        // Stands in for the running program and holds the lock until the case ends. tryLock(0)
        // does not wait, so a lock that is already taken fails at once.
        QLockFile running(QDir(data).filePath(QStringLiteral("kuvelta.lock")));
        QVERIFY(running.tryLock(0));
        // Bears a name that an ordinary start removes as a leftover. Here it may belong to the
        // running program, so it has to stay.
        QFile leftover(QDir(data).filePath(QStringLiteral("temp_backup_20240101_000000.db")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        // Gives the group access on purpose: a start that tightened the folder's permissions would
        // take these bits away and be noticed below.
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup));
        const QDateTime ledger_time = QFileInfo(start.home.db_path()).lastModified();

        // Ends with 0 and a warning: a program already running is not treated as a failed start.
        QCOMPARE(start.run(), 0);
        QCOMPARE(start.prompts.count(), 1);
        QCOMPARE(start.prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(start.prompts.last().title, QStringLiteral("Program Zaten Açık"));
        QVERIFY2(start.prompts.last().text.startsWith(QStringLiteral("Kuvelta Veresiye bu veri klasöründe zaten "
                                                                     "çalışıyor")),
                 qPrintable(start.prompts.last().text));
        // The other program's safety copy, the folder's bits and the ledger are as they were.
        QVERIFY(leftover.exists());
        QVERIFY(QFileInfo(data).permissions() & QFile::ReadGroup);
        QCOMPARE(QFileInfo(start.home.db_path()).lastModified(), ledger_time);
    }

    // What a killed backup or restore left behind goes at the next start.
    void start_removes_leftovers_of_a_killed_restore() {
        Start start;
        start.complete_setup();
        const QDir data(start.home.data_folder());
        QVERIFY(data.mkpath(QStringLiteral("backups")));
        // One name for each kind of leftover: a backup and a restore copy, a journal beside one,
        // and an unfinished backup ending in .part.
        const QStringList leftovers = {QStringLiteral("temp_backup_20240101_000000.db"),
                                       QStringLiteral("temp_restore_20240101_000000.db"),
                                       QStringLiteral("temp_restore_20240101_000000.db-journal"),
                                       QStringLiteral("backups/kuvelta_backup_20240101_000000.db.part")};
        // Differs from the last leftover only by the missing .part. All the files get the same
        // content, so the name alone decides what goes.
        const QString kept = QStringLiteral("backups/kuvelta_backup_20240101_000000.db");
        for (const QString& name : leftovers + QStringList{kept}) {
            QFile file(data.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
        }
        // The setup is complete, so a login would otherwise wait here; it is closed to end the
        // start.
        when_modal_opens([](QWidget* modal) { modal->close(); });
        QCOMPARE(start.run(), 0);
        for (const QString& name : leftovers) {
            QVERIFY2(!QFileInfo::exists(data.filePath(name)), qPrintable(name));
        }
        QVERIFY(QFileInfo::exists(data.filePath(kept)));
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
