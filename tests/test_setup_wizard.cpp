/*
 * Drives the setup wizard as a user would, with clicks, typed text and key presses, then checks
 * the dialog, its prompts, the database and the data folder. Each case builds its own Wizard, so
 * it starts on page 0 with an empty ledger. The helpers of Wizard carry the walk: an answer is
 * queued before the click that asks for it, and the same default button that turns the pages also
 * runs the finish on the last one. Wizard and test reach the ledger through the shared
 * DatabaseManager instance, so cases can read or sabotage the tables directly.
 */
#include "database/db_manager.h"
#include "support/buttons.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/setup_wizard.h"
#include "ui/styles.h"
#include "utils/security.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Four groups of four letters and digits, none of them a look-alike (0 o 1 l i 5 s 8 b 2 z g q).
QRegularExpression recovery_phrase_form() {
    // The pattern has no anchors, so it can pick the phrase out of a longer sentence; captured(0)
    // then holds the bare phrase of 19 characters (4 x 4 plus 3 hyphens).
    return QRegularExpression(QStringLiteral("[acdefhjkmnprtuvwxy34679]{4}(-[acdefhjkmnprtuvwxy34679]{4}){3}"));
}

// A wizard on a fresh ledger, shown in the light look, with every prompt scripted.
struct Wizard {
    // Members are built in this order and destroyed in reverse: the home folder and the scripted
    // prompts are in place before the dialog is constructed, and both still exist while it is torn
    // down.
    TempHome home;
    ScriptedPrompts prompts;
    SetupWizard dialog;

    // The look is set before the window is shown, because the colour checks read pixels that the
    // style sheet paints.
    Wizard() {
        apply_theme(false);
        dialog.show();
    }

    // Finds a field by the name a screen reader announces, so the tests also pin those names. The
    // first match among the dialog's descendants of type T wins, on whatever page it sits. A miss
    // records a test failure and returns null.
    template <typename T> T* named(const QString& accessible_name) const {
        for (T* widget : dialog.findChildren<T*>()) {
            if (widget->accessibleName() == accessible_name) {
                return widget;
            }
        }
        QTest::qFail(qPrintable(QStringLiteral("no field ") + accessible_name), __FILE__, __LINE__);
        return nullptr;
    }
    // The leading :: is needed: the member hides the helper of the same name, and without it the
    // call would look only inside Wizard.
    QPushButton* button(const QString& text) const { return ::button(dialog, text); }
    // Looked up at each call instead of being kept. The default button carries "İleri" on the
    // first three pages and "Kurulumu Tamamla" on the last.
    QPushButton* next_button() const { return default_button(&dialog); }
    int page() const { return dialog.findChild<QStackedWidget*>()->currentIndex(); }
    // Runs one ahead of page(): page 0 shows 1, page 3 shows 4, the bar's maximum.
    int progress() const { return dialog.findChild<QProgressBar*>()->value(); }
    QString title() const { return dialog.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(); }
    QLabel* preview() const { return dialog.findChild<QLabel*>(QStringLiteral("logoPreview")); }
    QLabel* strength() const { return dialog.findChild<QLabel*>(QStringLiteral("strengthLabel")); }

    // On the last page this click is the finish, so it validates the passwords and writes the
    // ledger instead of turning a page.
    void next() { QTest::mouseClick(next_button(), Qt::LeftButton); }
    void back() { QTest::mouseClick(button(QStringLiteral("Geri")), Qt::LeftButton); }
    // Expects a wizard still on page 0. The three clicks go 0 to 1, 1 to 2 and 2 to 3, passing the
    // logo page without choosing one; a blank name would stop the walk on page 1.
    void go_to_password_page(const QString& name = QStringLiteral("Demo Ticaret")) {
        next();
        named<QLineEdit>(QStringLiteral("Firma Adı"))->setText(name);
        next();
        next();
    }
    // Takes both texts separately so that a case can make them differ. It only fills the fields;
    // the comparison comes with the next click.
    void set_passwords(const QString& password, const QString& confirmation) {
        named<QLineEdit>(QStringLiteral("Şifre"))->setText(password);
        named<QLineEdit>(QStringLiteral("Şifre Tekrar"))->setText(confirmation);
    }
    // The answer has to be queued first, because the file prompt is raised and answered inside the
    // click. Must be called on the logo page.
    void choose_logo(const QString& path) {
        prompts.answer_value(path);
        QTest::mouseClick(button(QStringLiteral("Logo Yükle")), Qt::LeftButton);
    }

    // The table name is pasted into the statement, since SQL cannot bind an identifier; pass
    // literals only. COUNT(*) yields one row even for an empty table, so first() has something to
    // return.
    qint64 count(const QString& table) const {
        return DatabaseManager::instance()
            .execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
            .first()
            .value(QStringLiteral("n"))
            .toLongLong();
    }
    // Only builds the path and creates nothing, so cases can use the folder's existence as proof
    // of whether a copy was made.
    QString logos_folder() const { return QDir(home.data_folder()).filePath(QStringLiteral("logos")); }
};

// Reads the colour actually painted, not the one a style sheet asks for. The sample sits 6 pixels
// from the left edge at half height, away from the rounded corners and from the centred caption.
QColor fill_colour(QPushButton* button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

// Green has to beat both other channels strictly, so greys fail. For #198754 the channels are 25,
// 135 and 84, which passes.
bool is_green(const QColor& colour) {
    return colour.green() > colour.blue() && colour.green() > colour.red();
}
// The same rule for blue: #2b6cb0 has 43, 108 and 176 and passes. Testing for dominance lets the
// exact shade change without breaking the case.
bool is_blue(const QColor& colour) {
    return colour.blue() > colour.green() && colour.blue() > colour.red();
}

// Writes a one-colour picture and returns its path, so the call can be nested in an assignment.
// The format is passed explicitly because one case saves under a name with no extension. The
// parent folder must exist already, and a file of that name is overwritten.
QString make_image(const QString& path, int width, int height, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size holds uninitialised pixels until it is filled.
    image.fill(QColor(QStringLiteral("#2b6cb0")));
    if (!image.save(path, format)) {
        QTest::qFail("cannot write the test image", __FILE__, __LINE__);
    }
    return path;
}

} // namespace

// QtTest runs each private slot as a case, once per row where a slot with the suffix _data
// supplies rows. No members are kept here, so cases cannot pass state to one another through the
// object.
class SetupWizardTest final : public QObject {
    Q_OBJECT
private slots:
    void page_walk() {
        Wizard w;
        QCOMPARE(w.dialog.windowTitle(), QStringLiteral("Kuvelta Veresiye 2.0 - Kurulum Sihirbazı"));
        QVERIFY(w.dialog.isModal());
        QCOMPARE(w.dialog.findChild<QProgressBar*>()->maximum(), 4);
        // The Back button is one widget on all pages, so this pointer stays good for the whole
        // walk while its enabled state changes.
        QPushButton* back = w.button(QStringLiteral("Geri"));
        QCOMPARE(back->objectName(), QStringLiteral("secondaryButton"));

        const QStringList titles{QStringLiteral("Hoş Geldiniz"), QStringLiteral("Firma Bilgileri (Adım 2/4)"),
                                 QStringLiteral("Logo Yükleme (Adım 3/4)"), QStringLiteral("Güvenlik (Adım 4/4)")};
        // Checks everything that depends on the page in one go: stack index, progress, title, the
        // Back button's state and the look of the default button.
        const auto expect_page = [&](int index) {
            QCOMPARE(w.page(), index);
            QCOMPARE(w.progress(), index + 1);
            QCOMPARE(w.title(), titles[index]);
            QCOMPARE(back->isEnabled(), index > 0);
            QPushButton* next = w.next_button();
            // The colour is checked besides the object name because a style sheet rule chosen by
            // name takes effect on an existing widget only after it is polished again; the name
            // alone could change while the button stays blue.
            if (index == 3) {
                QCOMPARE(next->text(), QStringLiteral("Kurulumu Tamamla"));
                QCOMPARE(next->objectName(), QStringLiteral("successButton"));
                QVERIFY2(is_green(fill_colour(next)), "the finish button is restyled green");
            } else {
                QCOMPARE(next->text(), QStringLiteral("İleri"));
                // After a step back from the last page the name must be empty again, or the green
                // rule would still apply.
                QCOMPARE(next->objectName(), QString());
                QVERIFY2(is_blue(fill_colour(next)), "the next button is the standard blue");
            }
        };

        expect_page(0);
        w.next();
        expect_page(1);
        QLineEdit* name = w.named<QLineEdit>(QStringLiteral("Firma Adı"));
        name->setText(QStringLiteral("Demo Ticaret"));
        // Return in a field moves on like the next button.
        QTest::keyClick(name, Qt::Key_Return);
        expect_page(2);
        w.next();
        expect_page(3);
        // Walking back from the last page checks that its caption, name and colour are undone,
        // which a forward walk alone would not show.
        w.back();
        expect_page(2);
        w.back();
        expect_page(1);
        w.back();
        expect_page(0);
        // On page 0 the Back button is disabled, so the click must change nothing.
        w.back();
        expect_page(0);
        // The company name typed earlier is still in its field, so three clicks reach the last
        // page without typing it again.
        w.next();
        w.next();
        w.next();
        expect_page(3);
        // Valid input passes through every page without a single prompt.
        QCOMPARE(w.prompts.count(), 0);
    }

    // The window must hold every page without squeezing a field below the height its text needs.
    void every_page_fits() {
        Wizard w;
        auto* pages = w.dialog.findChild<QStackedWidget*>();
        for (int index = 0; index < pages->count(); ++index) {
            QWidget* page = pages->widget(index);
            // The size hint comes from the page's layout, so it can be asked of pages that are not
            // the current one. The index is printed to tell which page is too tall.
            QVERIFY2(page->minimumSizeHint().height() <= pages->height(), qPrintable(QString::number(index)));
            for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
                QVERIFY(field->minimumSizeHint().height() <= field->maximumHeight());
            }
        }
        // The width is fixed by this check, while the height may grow above 500 to give the pages
        // the room tested above.
        QCOMPARE(w.dialog.width(), 600);
        QVERIFY(w.dialog.height() >= 500);
    }

    // The second column chooses the route: false tests the first visit to the page, true tests a
    // name that was accepted once and then wiped.
    void company_name_required_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("after_going_back");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << QStringLiteral("   \t ") << false;
        QTest::newRow("cleared after going back") << QString() << true;
        QTest::newRow("blanked after going back") << QStringLiteral("  ") << true;
    }
    void company_name_required() {
        QFETCH(QString, name);
        QFETCH(bool, after_going_back);
        Wizard w;
        w.next();
        QLineEdit* field = w.named<QLineEdit>(QStringLiteral("Firma Adı"));
        // Walks 1 to 2 to 3 and back to 1 with a valid name first, so the check must run again at
        // each attempt and may not rely on an earlier pass.
        if (after_going_back) {
            field->setText(QStringLiteral("Demo"));
            w.next();
            w.next();
            w.back();
            w.back();
            QCOMPARE(w.page(), 1);
        }
        field->setText(name);
        w.next();
        // The refusal leaves the wizard where it was: still index 1, which the bar shows as 2.
        QCOMPARE(w.page(), 1);
        QCOMPARE(w.progress(), 2);
        QCOMPARE(w.prompts.count(), 1);
        QCOMPARE(w.prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(w.prompts.last().title, QStringLiteral("Uyarı"));
        QCOMPARE(w.prompts.last().text, QStringLiteral("Firma adı zorunludur!"));
        // The warning belongs to the wizard window, so it opens above it.
        QCOMPARE(w.prompts.last().parent, &w.dialog);
        // The field keeps the rejected text exactly as typed, blanks included; trimming is for the
        // check and the stored value, not for what the user sees.
        QCOMPARE(field->text(), name);
    }

    // Every wizard gives its ledger a phrase of its own, shown on the last page with the line to keep it safe.
    void recovery_phrase_is_shown_on_the_last_page() {
        QSet<QString> seen;
        // Twenty wizards must give twenty different phrases. The set drops duplicates, so a single
        // repeat would leave 19 entries and fail the size check below.
        for (int i = 0; i < 20; ++i) {
            Wizard w;
            w.go_to_password_page();
            auto* label = w.dialog.findChild<QLabel*>(QStringLiteral("recovery_phrase_label"));
            QVERIFY(label);
            // Widgets on the pages of a stack that are not current are hidden, so this holds only
            // if the label sits on the page the walk has reached.
            QVERIFY(label->isVisibleTo(&w.dialog));
            const QRegularExpressionMatch match = recovery_phrase_form().match(label->text());
            QVERIFY2(match.hasMatch(), qPrintable(label->text()));
            QVERIFY(label->text().contains(QStringLiteral("güvenli bir yerde saklayın")));
            // The accessible name must carry the phrase itself, so that a screen reader user can
            // write it down too.
            QVERIFY(label->accessibleName().contains(match.captured(0)));
            // This fixed phrase is the one a start gives to ledgers that have none stored; a new
            // ledger must not offer it.
            QVERIFY(!label->text().contains(QStringLiteral("lumarix")));
            seen.insert(match.captured(0));
        }
        QCOMPARE(seen.size(), 20);
    }

    // The rows fix the order of the two checks, length first and equality second, and that both
    // work on the raw text without trimming.
    void password_checks_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        const QString too_short = QStringLiteral("Şifre en az 6 karakter olmalıdır!");
        const QString mismatch = QStringLiteral("Şifreler eşleşmiyor!");
        QTest::newRow("empty") << QString() << QString() << too_short;
        // Five characters are below the limit of six and the two texts differ as well; the length
        // message must win.
        QTest::newRow("five, differing: length first")
            << QStringLiteral("12345") << QStringLiteral("abcdef") << too_short;
        QTest::newRow("five blanks, not trimmed away")
            << QStringLiteral("     ") << QStringLiteral("     ") << too_short;
        // Six characters just reach the limit, so the row gets past the length check and fails on
        // equality.
        QTest::newRow("six, differing") << QStringLiteral("123456") << QStringLiteral("1234567") << mismatch;
        // Seven characters against six: both are long enough, and they would be equal if the
        // trailing blank were trimmed.
        QTest::newRow("trailing blank counts") << QStringLiteral("gizli1 ") << QStringLiteral("gizli1") << mismatch;
    }
    // Beyond the message itself, a refused password must leave the wizard open on its last page
    // and both tables empty.
    void password_checks() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        Wizard w;
        w.go_to_password_page();
        w.set_passwords(password, confirmation);
        w.next();
        QCOMPARE(w.prompts.count(), 1);
        QCOMPARE(w.prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(w.prompts.last().title, QStringLiteral("Hata"));
        QCOMPARE(w.prompts.last().text, message);
        QCOMPARE(w.page(), 3);
        // Rejected is also the result of a dialog that has not ended yet, so the visibility check
        // on the next line is what shows it is still open.
        QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
        QVERIFY(w.dialog.isVisible());
        QCOMPARE(w.count(QStringLiteral("firmalar")), 0);
        QCOMPARE(w.count(QStringLiteral("ayarlar")), 0);
    }

    // The rows sit on the edges of the three bands: below 6 is too short, 6 to 9 is medium, 10 and
    // up is strong.
    void strength_meter_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        const QString short_text = QStringLiteral("❌ Çok kısa (en az 6 karakter)");
        const QString medium = QStringLiteral("⚠️ Orta güçlü");
        const QString strong = QStringLiteral("✅ Güçlü şifre");
        const QString red = QStringLiteral("color: #dc3545;");
        const QString amber = QStringLiteral("color: #ffc107;");
        const QString green = QStringLiteral("color: #198754;");
        QTest::newRow("cleared") << QString() << short_text << red;
        QTest::newRow("5") << QStringLiteral("abcde") << short_text << red;
        QTest::newRow("6") << QStringLiteral("abcdef") << medium << amber;
        QTest::newRow("9") << QStringLiteral("abcdefghi") << medium << amber;
        QTest::newRow("10") << QStringLiteral("abcdefghij") << strong << green;
        // Length is counted in characters, not bytes. These six letters take 12 bytes in UTF-8, so
        // a byte count would call them strong.
        QTest::newRow("6 Turkish letters (12 bytes)") << QStringLiteral("şğüöçı") << medium << amber;
        // Nine letters but 13 bytes in UTF-8, so counting bytes would again jump to the strong
        // band.
        QTest::newRow("9 Turkish letters") << QStringLiteral("çalışkanı") << medium << amber;
    }
    void strength_meter() {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, style);
        Wizard w;
        w.go_to_password_page();
        // The meter stays blank until something is typed into the password field, so nobody is
        // told off before starting.
        QCOMPARE(w.strength()->text(), QString());
        // The confirmation does not drive the meter.
        w.named<QLineEdit>(QStringLiteral("Şifre Tekrar"))->setText(QStringLiteral("abcdefghijkl"));
        QCOMPARE(w.strength()->text(), QString());
        QLineEdit* field = w.named<QLineEdit>(QStringLiteral("Şifre"));
        // QLineEdit signals a change only when the text differs. The "cleared" row sets an empty
        // text, which on a field still empty would signal nothing, so the field is filled with
        // something longer first.
        field->setText(QStringLiteral("xyzxyzxyzxyzxyz"));
        field->setText(password);
        QCOMPARE(w.strength()->text(), text);
        QCOMPARE(w.strength()->styleSheet(), style);
    }

    // A null QVariant in a stored_ column means that the database must hold NULL there, not an
    // empty text.
    void finish_stores_everything_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("yetkili");
        QTest::addColumn<QString>("telefon");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QVariant>("stored_yetkili");
        QTest::addColumn<QVariant>("stored_telefon");
        QTest::addColumn<QVariant>("stored_adres");
        QTest::newRow("only the name") << QStringLiteral("Demo Ticaret") << QString() << QString() << QString()
                                       << QVariant() << QVariant() << QVariant();
        // Fields with nothing but blanks or line breaks count as not filled in, while the name
        // loses only its outer blanks.
        QTest::newRow("blanks are empty")
            << QStringLiteral("  Şahin & Oğulları  ") << QStringLiteral("   ") << QStringLiteral(" ")
            << QStringLiteral("\n  \n") << QVariant() << QVariant() << QVariant();
        // Trimming works on the ends only: the line break inside the address stays, the blank and
        // the break after it go.
        QTest::newRow("everything, trimmed")
            << QStringLiteral("Demo") << QStringLiteral(" Ayşe Kaya ") << QStringLiteral(" 0555 123 45 67")
            << QStringLiteral(" Atatürk Cd. 5\nİzmir \n") << QVariant(QStringLiteral("Ayşe Kaya"))
            << QVariant(QStringLiteral("0555 123 45 67")) << QVariant(QStringLiteral("Atatürk Cd. 5\nİzmir"));
    }
    // Fills all the fields, finishes, then reads the raw tables instead of asking the wizard, so
    // the stored form itself is checked.
    void finish_stores_everything() {
        QFETCH(QString, name);
        QFETCH(QString, yetkili);
        QFETCH(QString, telefon);
        QFETCH(QString, adres);
        QFETCH(QVariant, stored_yetkili);
        QFETCH(QVariant, stored_telefon);
        QFETCH(QVariant, stored_adres);
        Wizard w;
        w.next();
        w.named<QLineEdit>(QStringLiteral("Firma Adı"))->setText(name);
        w.named<QLineEdit>(QStringLiteral("Yetkili Kişi"))->setText(yetkili);
        w.named<QLineEdit>(QStringLiteral("Telefon"))->setText(telefon);
        w.named<QPlainTextEdit>(QStringLiteral("Adres"))->setPlainText(adres);
        w.next();
        w.next();
        // A password with a blank and a letter outside ASCII has to go through hashing unchanged.
        w.set_passwords(QStringLiteral("gizli şifre"), QStringLiteral("gizli şifre"));
        w.next();

        QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
        // One prompt in total, so the success message is not joined by a warning.
        QCOMPARE(w.prompts.count(), 1);
        QCOMPARE(w.prompts.last().kind, prompts::Kind::Information);
        QCOMPARE(w.prompts.last().title, QStringLiteral("Kurulum Tamamlandı"));
        QCOMPARE(w.prompts.last().text,
                 QStringLiteral("Kuvelta Veresiye 2.0 başarıyla kuruldu!\n\nŞimdi giriş yapabilirsiniz."));

        DatabaseManager& db = DatabaseManager::instance();
        const RowList firmalar = db.execute_query(QStringLiteral("SELECT * FROM firmalar"));
        QCOMPARE(firmalar.size(), 1);
        const RowMap firma = firmalar.first();
        const qint64 id = firma.value(QStringLiteral("id")).toLongLong();
        QCOMPARE(firma.value(QStringLiteral("firma_adi")).toString(), name.trimmed());
        for (const auto& [column, expected] :
             {std::pair{QStringLiteral("yetkili"), stored_yetkili},
              std::pair{QStringLiteral("telefon"), stored_telefon}, std::pair{QStringLiteral("adres"), stored_adres}}) {
            // Null-ness is compared separately because NULL and an empty text both turn into the
            // same empty QString in the next comparison.
            QCOMPARE(firma.value(column).isNull(), expected.isNull());
            QCOMPARE(firma.value(column).toString(), expected.toString());
        }
        // With no logo chosen the column stays NULL and the logos folder is not even created.
        QVERIFY(firma.value(QStringLiteral("logo_yolu")).isNull());
        QVERIFY(!QFileInfo::exists(w.logos_folder()));

        // QMap keeps its keys sorted, so the list of keys can be compared whatever order the rows
        // come back in. Each entry holds the value and the company id.
        QMap<QString, QPair<QString, QVariant>> settings;
        for (const RowMap& row : db.execute_query(QStringLiteral("SELECT anahtar, deger, firma_id FROM ayarlar"))) {
            settings.insert(row.value(QStringLiteral("anahtar")).toString(),
                            {row.value(QStringLiteral("deger")).toString(), row.value(QStringLiteral("firma_id"))});
        }
        // Compares the complete set, so a setting added to or dropped from the finish has to be
        // reflected here. The extra parentheses stop the macro from splitting the list at its
        // commas.
        QCOMPARE(settings.keys(), (QStringList{QStringLiteral("auto_backup"), QStringLiteral("dark_mode"),
                                               QStringLiteral("is_setup_completed"), QStringLiteral("master_password"),
                                               QStringLiteral("recovery_phrase")}));
        // The stored value is the hash, not the text. The comparison needs hash_password to return
        // the same result for the same input each time.
        QCOMPARE(settings.value(QStringLiteral("master_password")).first, hash_password(QStringLiteral("gizli şifre")));
        QCOMPARE(settings.value(QStringLiteral("dark_mode")).first, QStringLiteral("0"));
        QCOMPARE(settings.value(QStringLiteral("auto_backup")).first, QStringLiteral("1"));
        // The ledger's own phrase, the one the last page showed; never a phrase every ledger shares.
        const QString phrase = settings.value(QStringLiteral("recovery_phrase")).first;
        QVERIFY2(recovery_phrase_form().match(phrase).hasMatch(), qPrintable(phrase));
        QVERIFY(w.dialog.findChild<QLabel*>(QStringLiteral("recovery_phrase_label"))->text().contains(phrase));
        QCOMPARE(settings.value(QStringLiteral("is_setup_completed")).first, QStringLiteral("1"));
        // These four belong to the company and carry its id. The completion flag below has no id,
        // as it speaks for the ledger as a whole.
        for (const char* key : {"master_password", "dark_mode", "auto_backup", "recovery_phrase"}) {
            QCOMPARE(settings.value(QString::fromLatin1(key)).second.toLongLong(), id);
        }
        QVERIFY(settings.value(QStringLiteral("is_setup_completed")).second.isNull());
        QVERIFY(db.kurulum_tamamlandi_mi());
    }

    // All pages are filled with valid input, so the only thing missing is the finish; this shows
    // that the pages do not write anything on their own.
    void closing_writes_nothing() {
        Wizard w;
        w.go_to_password_page();
        w.set_passwords(QStringLiteral("gizli1"), QStringLiteral("gizli1"));
        // Escape rejects a QDialog, the same result as giving up the setup.
        QTest::keyClick(&w.dialog, Qt::Key_Escape);
        QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
        QVERIFY(!w.dialog.isVisible());
        QCOMPARE(w.count(QStringLiteral("firmalar")), 0);
        QCOMPARE(w.count(QStringLiteral("ayarlar")), 0);
    }

    // The copy is named firma_ plus the company id plus the last extension as written, and a fresh
    // ledger hands out id 1. So marka.v2.jpg becomes firma_1.jpg, and a name without a dot gets no
    // extension.
    void logo_is_copied_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("copy_name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("read_only");
        QTest::newRow("capital extension kept")
            << QStringLiteral("Logo.PNG") << QStringLiteral("firma_1.PNG") << QByteArray("PNG") << false;
        QTest::newRow("no extension") << QStringLiteral("logo") << QStringLiteral("firma_1") << QByteArray("PNG")
                                      << false;
        QTest::newRow("last extension only")
            << QStringLiteral("marka.v2.jpg") << QStringLiteral("firma_1.jpg") << QByteArray("JPG") << false;
        // The file name brings a subfolder of its own, so letters outside ASCII occur in the
        // folder as well as in the name.
        QTest::newRow("Turkish folder and name") << QStringLiteral("Şirket Görselleri/logo ı.bmp")
                                                 << QStringLiteral("firma_1.bmp") << QByteArray("BMP") << false;
        QTest::newRow("read-only file") << QStringLiteral("logo.png") << QStringLiteral("firma_1.png")
                                        << QByteArray("PNG") << true;
    }
    // Follows one picture from the choice to the finished copy and compares name, content, time
    // and permissions with the source.
    void logo_is_copied() {
        QFETCH(QString, file_name);
        QFETCH(QString, copy_name);
        QFETCH(QByteArray, format);
        QFETCH(bool, read_only);
        Wizard w;
        QTemporaryDir pictures;
        const QString source = QDir(pictures.path()).filePath(file_name);
        // Saving an image does not create folders, and one row puts its file in a subfolder.
        QDir().mkpath(QFileInfo(source).absolutePath());
        make_image(source, 400, 100, format.constData());
        // A time 30 days back cannot be mistaken for the moment of copying, so the later check
        // shows that the source's time was carried over.
        const QDateTime old_time = QDateTime::currentDateTime().addDays(-30);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
        }
        // Has to come after the block above: a file without write permission could not be opened
        // there to set its time.
        if (read_only) {
            QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }

        w.next();
        w.named<QLineEdit>(QStringLiteral("Firma Adı"))->setText(QStringLiteral("Demo"));
        w.next();
        w.choose_logo(source);
        QCOMPARE(w.prompts.last().kind, prompts::Kind::OpenFile);
        QCOMPARE(w.prompts.last().title, QStringLiteral("Logo Seç"));
        QCOMPARE(w.prompts.last().directory, QString());
        QCOMPARE(w.prompts.last().filter, QStringLiteral("Resim Dosyaları (*.png *.jpg *.jpeg *.bmp)"));
        // The picture is scaled to fit with its proportions kept: 400 x 100 becomes 180 wide and
        // 180 * 100 / 400 = 45 high.
        QCOMPARE(w.preview()->pixmap().size(), QSize(180, 45));
        QCOMPARE(w.preview()->styleSheet(), QStringLiteral("border: 2px solid #198754; border-radius: 8px;"));
        // Nothing is copied before the finish.
        QVERIFY(!QFileInfo::exists(w.logos_folder()));

        w.next();
        w.set_passwords(QStringLiteral("gizli1"), QStringLiteral("gizli1"));
        w.next();
        QCOMPARE(w.dialog.result(), int(QDialog::Accepted));

        const QString copy = QDir(w.logos_folder()).filePath(copy_name);
        // Exactly one file, so no temporary or second copy stays beside it.
        QCOMPARE(QDir(w.logos_folder()).entryList(QDir::Files), QStringList{copy_name});
        QCOMPARE(DatabaseManager::instance().firma_getir()->value(QStringLiteral("logo_yolu")).toString(), copy);
        QFile original(source);
        QFile copied(copy);
        QVERIFY(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), original.readAll());
        // Compared in whole seconds, since file systems differ in how finely they keep times.
        QCOMPARE(QFileInfo(copy).lastModified().toSecsSinceEpoch(), old_time.toSecsSinceEpoch());
        // Readable by its owner only, whatever the chosen file's bits; so is the folder.
        QCOMPARE(QFileInfo(copy).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The folder also needs the owner's execute bit, without which its files could not be
        // reached.
        QCOMPARE(QFileInfo(w.logos_folder()).permissions() &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A logo chosen from the logos folder itself (left there by an earlier ledger) is neither deleted by
    // the copy onto itself nor by a finish that fails.
    void logo_already_in_place_is_kept() {
        // The wizard makes the logos folder only when it finishes, so the case creates it by hand
        // to have a logo lying there beforehand.
        Wizard w;
        QVERIFY(QDir().mkpath(w.logos_folder()));
        // This is the very name the first company's PNG copy gets, so source and target of the
        // copy are the same path.
        const QString logo = make_image(QDir(w.logos_folder()).filePath(QStringLiteral("firma_1.png")), 64, 64);
        QFile file(logo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        file.close();
        DatabaseManager& db = DatabaseManager::instance();
        w.next();
        w.named<QLineEdit>(QStringLiteral("Firma Adı"))->setText(QStringLiteral("Demo"));
        w.next();
        w.choose_logo(logo);
        w.next();
        w.set_passwords(QStringLiteral("gizli1"), QStringLiteral("gizli1"));

        // Aborts every insert into ayarlar, so the finish fails. Whatever it then takes back must
        // not include the logo, which was there before the attempt.
        db.execute_update(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON ayarlar "
                                         "BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
        w.next();
        QCOMPARE(w.prompts.last().kind, prompts::Kind::Critical);
        QVERIFY(QFileInfo::exists(logo));

        db.execute_update(QStringLiteral("DROP TRIGGER disk_full"));
        // The same dialog tries again with its fields unchanged. The path still ends in
        // firma_1.png, so the copy meets its own source a second time.
        w.next();
        QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(db.firma_getir()->value(QStringLiteral("logo_yolu")).toString(), logo);
        QCOMPARE(QDir(w.logos_folder()).entryList(QDir::Files), QStringList{QStringLiteral("firma_1.png")});
        // Existence is not enough: a copy onto itself could leave the file there but empty, so the
        // bytes are compared with those read at the start.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // Three choices in a row, namely cancelled, good and unreadable, check that only a picture
    // that loads replaces the current one.
    void failed_logo_choice_keeps_the_previous_one() {
        Wizard w;
        QTemporaryDir pictures;
        const QString good = make_image(QDir(pictures.path()).filePath(QStringLiteral("iyi.png")), 100, 100);
        const QString bad = QDir(pictures.path()).filePath(QStringLiteral("bozuk.png"));
        {
            // The name passes the file filter but the content is no picture, so the failure comes
            // from reading the image, not from its extension.
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bu bir resim değil");
        }
        w.next();
        w.named<QLineEdit>(QStringLiteral("Firma Adı"))->setText(QStringLiteral("Demo"));
        w.next();

        // Queued by hand because choose_logo can only answer with a path. Cancelling must leave
        // the placeholder as it was and raise no warning.
        w.prompts.answer_cancel();
        QTest::mouseClick(w.button(QStringLiteral("Logo Yükle")), Qt::LeftButton);
        QCOMPARE(w.preview()->text(), QStringLiteral("Logo yüklenmedi"));
        QCOMPARE(w.preview()->styleSheet(), QStringLiteral("border: 2px dashed #ced4da; border-radius: 8px;"));
        // A screen reader hears what the preview shows.
        const auto announced = [&] {
            return QAccessible::queryAccessibleInterface(w.preview())->text(QAccessible::Name);
        };
        QCOMPARE(announced(), QStringLiteral("Logo yüklenmedi"));

        w.choose_logo(good);
        w.choose_logo(bad);
        QCOMPARE(announced(), QStringLiteral("Yüklenen logo: iyi.png"));
        QCOMPARE(w.prompts.last().kind, prompts::Kind::Warning);
        QCOMPARE(w.prompts.last().title, QStringLiteral("Hata"));
        QVERIFY(w.prompts.last().text.startsWith(QStringLiteral("Logo yüklenirken hata: ")));
        // The good picture is still shown, enlarged from 100 x 100 to 180 x 180, so small images
        // are scaled up as well.
        QCOMPARE(w.preview()->pixmap().size(), QSize(180, 180));

        w.next();
        w.set_passwords(QStringLiteral("gizli1"), QStringLiteral("gizli1"));
        w.next();
        QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QDir(w.logos_folder()).entryList(QDir::Files), QStringList{QStringLiteral("firma_1.png")});
    }

    // A finish that fails half-way leaves nothing behind, and the next try makes exactly one company.
    void finish_is_all_or_nothing_data() {
        // The two rows break the finish at different points: one in the database after the file
        // was copied, the other because there is nothing left to copy.
        QTest::addColumn<bool>("settings_fail");
        QTest::newRow("a settings write fails after the logo copy") << true;
        QTest::newRow("the chosen logo vanished") << false;
    }
    // One dialog goes through a failed finish, a check that both tables and the folder are empty,
    // the repair, and a second finish.
    void finish_is_all_or_nothing() {
        QFETCH(bool, settings_fail);
        Wizard w;
        QTemporaryDir pictures;
        const QString logo = make_image(QDir(pictures.path()).filePath(QStringLiteral("logo.png")), 64, 64);
        DatabaseManager& db = DatabaseManager::instance();
        w.next();
        w.named<QLineEdit>(QStringLiteral("Firma Adı"))->setText(QStringLiteral("Demo"));
        w.next();
        w.choose_logo(logo);
        w.next();
        w.set_passwords(QStringLiteral("gizli1"), QStringLiteral("gizli1"));
        // Refuses a single key, so whatever the finish wrote before reaching it must be rolled
        // back, and the copied logo removed. The trigger's text must reach the user in the
        // message.
        if (settings_fail) {
            db.execute_update(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON ayarlar "
                                             "WHEN NEW.anahtar = 'auto_backup' "
                                             "BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
        } else {
            // The file goes after it was chosen and previewed, so the finish has to notice on its
            // own that it is missing.
            QVERIFY(QFile::remove(logo));
        }
        w.next();

        QCOMPARE(w.prompts.last().kind, prompts::Kind::Critical);
        QCOMPARE(w.prompts.last().title, QStringLiteral("Hata"));
        QVERIFY2(w.prompts.last().text.startsWith(QStringLiteral("Kurulum sırasında hata oluştu:\n")),
                 qPrintable(w.prompts.last().text));
        QVERIFY(w.prompts.last().text.contains(settings_fail ? QStringLiteral("disk dolu")
                                                             : QStringLiteral("Logo dosyası bulunamadı")));
        QVERIFY(w.dialog.isVisible());
        // The failed finish must not close the dialog; the user stays on the last page with the
        // same button to try again.
        QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
        QCOMPARE(w.page(), 3);
        QCOMPARE(w.next_button()->text(), QStringLiteral("Kurulumu Tamamla"));
        QCOMPARE(w.count(QStringLiteral("firmalar")), 0);
        QCOMPARE(w.count(QStringLiteral("ayarlar")), 0);
        // A folder that does not exist gives an empty list too, so this holds whether the folder
        // was never made or only its copy removed.
        QCOMPARE(QDir(w.logos_folder()).entryList(QDir::Files), QStringList());

        if (settings_fail) {
            db.execute_update(QStringLiteral("DROP TRIGGER disk_full"));
        } else {
            // Put back under the same path, because the wizard still remembers the earlier choice
            // and is not asked to pick again.
            make_image(logo, 64, 64);
        }
        w.next();
        QCOMPARE(w.prompts.last().title, QStringLiteral("Kurulum Tamamlandı"));
        QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
        const RowList firmalar = db.execute_query(QStringLiteral("SELECT id, logo_yolu FROM firmalar"));
        QCOMPARE(firmalar.size(), 1);
        // The second try gets id 1 again, so the failed one left no company row behind, and the
        // logo is again named after that id.
        QCOMPARE(firmalar.first().value(QStringLiteral("id")).toLongLong(), 1);
        QCOMPARE(QDir(w.logos_folder()).entryList(QDir::Files), QStringList{QStringLiteral("firma_1.png")});
        QVERIFY(db.kurulum_tamamlandi_mi());
    }
};

// Supplies main with a QApplication, which widgets need. The include after it brings in the
// meta-object code that a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(SetupWizardTest)
#include "test_setup_wizard.moc"
