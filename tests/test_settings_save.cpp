// The settings dialog's writes without the dialog: real ledgers in a temporary home, the SMTP password
// in a store handed to the data layer.
#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "support/temp_home.h"
#include "utils/credential_store.h"
#include "utils/security.h"
#include "utils/settings_save.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <memory>

using password_rules::Check;

// Q_DECLARE_METATYPE lets Check travel through the test tables, which keep their cells as
// meta-typed values. It specialises a Qt template, so it has to stand at global scope and ahead of
// the first addColumn<Check>().
Q_DECLARE_METATYPE(password_rules::Check)

namespace {

// The password is stored only as a hash and checked through verify_password(), while the phrase is
// stored as it stands and compared directly.
const QString kPassword = QStringLiteral("eski-şifre");
const QString kPhrase = QStringLiteral("kurtar-123");

// Keeps secrets in memory, or refuses every write.
class MemoryStore final : public CredentialStore {
public:
    explicit MemoryStore(bool refuse = false) : refuse_(refuse) {}
    // An account that was never written gives a default-constructed CredentialRead; one written
    // with an empty secret would still be reported as Found, because the test is on the key and
    // not on the text.
    CredentialRead fetch(const QString& account) override {
        if (!entries_.contains(account)) {
            return {};
        }
        return {CredentialRead::State::Found, entries_.value(account), {}};
    }
    std::pair<bool, QString> write(const QString& account, const QString& secret) override {
        // Refusal comes before the insert, so a refused secret leaves no trace in entries_. The
        // text of the pair is what failures() expects to find again behind "Güncelleme hatası: ".
        if (refuse_) {
            return {false, QStringLiteral("Parola deposu erişime izin vermedi")};
        }
        entries_.insert(account, secret);
        return {true, QString()};
    }

private:
    bool refuse_;
    QMap<QString, QString> entries_;
};

// A company with its master password and recovery phrase, a logo copy in the data folder, and the given
// store; returns the company id.
qint64 set_up_ledger(const TempHome& home, std::shared_ptr<CredentialStore> store) {
    // The store is handed over before anything else is written, so no password can reach the
    // platform's own store during a test.
    DatabaseManager& db = DatabaseManager::instance();
    db.set_credential_store(std::move(store));
    const QString logos = QDir(home.data_folder()).filePath(QStringLiteral("logos"));
    QDir().mkpath(logos);
    // 16x8 differs from the 32x32 picture that logo_choices() brings in, so the size alone tells
    // which file is being read.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    image.save(QDir(logos).filePath(QStringLiteral("firma_1.png")), "PNG");
    // The file name is fixed before the id is known: it relies on the first company of a fresh
    // ledger getting id 1, as the expected paths in logo_choices_data() do too.
    const qint64 firma =
        db.firma_ekle(QStringLiteral("Demo Ticaret"), {}, {}, {}, QDir(logos).filePath(QStringLiteral("firma_1.png")));
    db.ayar_kaydet(settings_key::kMasterPassword, hash_password(kPassword), firma);
    db.ayar_kaydet(settings_key::kRecoveryPhrase, kPhrase, firma);
    return firma;
}

// Every settings row but the two set up above: key -> (value, company id).
QMap<QString, QPair<QString, qint64>> saved_rows() {
    QMap<QString, QPair<QString, qint64>> out;
    // Leaving out the two prepared keys makes an empty result mean that save() wrote no setting at
    // all.
    for (const auto& row : DatabaseManager::instance().execute_query(
             QStringLiteral("SELECT anahtar, deger, firma_id FROM ayarlar WHERE anahtar NOT IN (?, ?)"),
             {settings_key::kMasterPassword, settings_key::kRecoveryPhrase})) {
        out.insert(row.value(QStringLiteral("anahtar")).toString(),
                   {row.value(QStringLiteral("deger")).toString(), row.value(QStringLiteral("firma_id")).toLongLong()});
    }
    return out;
}

// Returned as a QVariant so that a removed logo (NULL) can be told from a text. The result of
// firma_getir() is dereferenced unchecked, so a company must exist; failures() looks at its
// company flag first.
QVariant stored_logo() {
    return DatabaseManager::instance().firma_getir()->value(QStringLiteral("logo_yolu"));
}

// The texts carry blanks at their ends on purpose, so that trimming shows in the stored rows. Logo
// and company are left untouched here; the tests concerned with them assign them on top.
settings_save::Values typed_values() {
    settings_save::Values values;
    values.dark_mode = true;
    values.smtp_server = QStringLiteral("  smtp.example.com ");
    values.smtp_port = 465;
    values.smtp_user = QStringLiteral(" kasa@example.com");
    values.smtp_password = QStringLiteral(" gizli parola ");
    values.auto_backup = false;
    values.backup_interval = 3;
    return values;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test creates its TempHome before it first touches the
// DatabaseManager singleton, so that the ledger belongs to that home; keep that order in new
// tests.
class SettingsSaveTest final : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row, also after a failed one, so the next row does not
    // carry on with the ledger of a home that is already gone.
    void cleanup() { DatabaseManager::close(); }

    // Texts are trimmed, flags are "1"/"0", every row belongs to the company; the password reaches the
    // store only.
    void save_writes_every_setting() {
        TempHome home;
        auto store = std::make_shared<MemoryStore>();
        const qint64 firma = set_up_ledger(home, store);
        settings_save::save(DatabaseManager::instance(), typed_values());

        // The password's row is expected but empty: its text may only be in the store. Numbers
        // become plain decimal text, so port 465 is "465" and interval 3 is "3".
        const QMap<QString, QPair<QString, qint64>> expected = {
            {settings_key::kDarkMode, {QStringLiteral("1"), firma}},
            {settings_key::kSmtpServer, {QStringLiteral("smtp.example.com"), firma}},
            {settings_key::kSmtpPort, {QStringLiteral("465"), firma}},
            {settings_key::kSmtpUser, {QStringLiteral("kasa@example.com"), firma}},
            {settings_key::kSmtpPassword, {QString(), firma}},
            {settings_key::kAutoBackup, {QStringLiteral("0"), firma}},
            {settings_key::kBackupInterval, {QStringLiteral("3"), firma}}};
        // Comparing whole maps also catches a missing row, an extra key and a row filed under
        // another company.
        QCOMPARE(saved_rows(), expected);
        // Only the ends are trimmed: " gizli parola " arrives as "gizli parola", with its inner
        // blank kept.
        QCOMPARE(store->read(settings_key::kSmtpPassword), std::optional<QString>(QStringLiteral("gizli parola")));
    }

    // The company's details follow the wizard's rules: trimmed, empty optional ones NULL, a name required.
    void company_details_data() {
        QTest::addColumn<QStringList>("typed"); // name, contact, telephone, address
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QString>("refusal");
        // The line break inside the address survives, since trimming touches only the ends.
        QTest::newRow("all changed, trimmed")
            << QStringList{QStringLiteral(" Yeni Ticaret "), QStringLiteral(" Ayşe "), QStringLiteral("0555 1"),
                           QStringLiteral(" Çarşı Cad. 5\nİzmir ")}
            << QVariantList{QStringLiteral("Yeni Ticaret"), QStringLiteral("Ayşe"), QStringLiteral("0555 1"),
                            QStringLiteral("Çarşı Cad. 5\nİzmir")}
            << QString();
        // Two blanks count as empty just like a null string; an invalid QVariant() stands for NULL
        // in the expected list.
        QTest::newRow("optional ones emptied")
            << QStringList{QStringLiteral("Demo Ticaret"), QStringLiteral("  "), QString(), QString()}
            << QVariantList{QStringLiteral("Demo Ticaret"), QVariant(), QVariant(), QVariant()} << QString();
        // Three blanks trim to no name. The expected values are the ones company_details() writes
        // before the save, not the typed ones.
        QTest::newRow("no name: nothing written")
            << QStringList{QStringLiteral("   "), QStringLiteral("Ayşe"), QString(), QString()}
            << QVariantList{QStringLiteral("Demo Ticaret"), QStringLiteral("Eski"), QStringLiteral("0212"),
                            QStringLiteral("Eski adres")}
            << QStringLiteral("Firma adı zorunludur!");
    }
    void company_details() {
        QFETCH(QStringList, typed);
        QFETCH(QVariantList, stored);
        QFETCH(QString, refusal);
        TempHome home;
        const qint64 firma = set_up_ledger(home, std::make_shared<MemoryStore>());
        DatabaseManager& db = DatabaseManager::instance();
        // Old details are written first so that a NULL afterwards proves the save cleared the
        // column, and so that a refused save has something to leave intact.
        db.firma_guncelle(firma, {{QStringLiteral("yetkili"), QStringLiteral("Eski")},
                                  {QStringLiteral("telefon"), QStringLiteral("0212")},
                                  {QStringLiteral("adres"), QStringLiteral("Eski adres")}});
        settings_save::Values values = typed_values();
        values.company = settings_save::Company{typed[0], typed[1], typed[2], typed[3]};
        try {
            settings_save::save(db, values);
            // Reached only when save() returned, so a row that expects a refusal fails here. An
            // unexpected exception fails in the handler instead, where its text is compared with
            // an empty refusal.
            QVERIFY(refusal.isEmpty());
        } catch (const std::exception& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), refusal);
            // No settings row exists either, which shows that the name is checked before the first
            // setting is written.
            QVERIFY(saved_rows().isEmpty());
        }
        const RowMap row = *db.firma_getir();
        const QStringList columns = {QStringLiteral("firma_adi"), QStringLiteral("yetkili"), QStringLiteral("telefon"),
                                     QStringLiteral("adres")};
        for (int i = 0; i < columns.size(); ++i) {
            // Nullness is compared separately because toString() gives an equal empty text for
            // NULL and for "".
            QCOMPARE(row.value(columns[i]).isNull(), stored[i].isNull());
            QCOMPARE(row.value(columns[i]).toString(), stored[i].toString());
        }
    }

    void logo_choices_data() {
        // "keep" leaves values.logo unassigned, an empty choice asks for removal, and anything
        // else is a path relative to the home.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("expected"); // relative to the home; "-" for none
        QTest::newRow("left as it is") << QStringLiteral("keep")
                                       << QStringLiteral(".kuveltaveresiye/logos/firma_1.png");
        QTest::newRow("removed") << QString() << QStringLiteral("-");
        // The copy is named after the company id and keeps the extension with its case: "Yeni
        // Logo.JPG" becomes firma_1.JPG.
        QTest::newRow("a new file is copied")
            << QStringLiteral("Yeni Logo.JPG") << QStringLiteral(".kuveltaveresiye/logos/firma_1.JPG");
        // The detour through "../logos" leads to the very file in use, so the save must recognise
        // it and store the plain path.
        QTest::newRow("the file in use, written another way")
            << QStringLiteral(".kuveltaveresiye/logos/../logos/firma_1.png")
            << QStringLiteral(".kuveltaveresiye/logos/firma_1.png");
    }
    void logo_choices() {
        QFETCH(QString, choice);
        QFETCH(QString, expected);
        TempHome home;
        set_up_ledger(home, std::make_shared<MemoryStore>());
        // Guards the folder name written into the expected paths; if the data folder moved, this
        // fails first and names the cause.
        QCOMPARE(QDir(home.path()).relativeFilePath(home.data_folder()), QStringLiteral(".kuveltaveresiye"));
        // Path and time are taken before the save, as the row may point elsewhere afterwards.
        const QString in_use = stored_logo().toString();
        const QDateTime in_use_time = QFileInfo(in_use).lastModified();

        settings_save::Values values = typed_values();
        if (choice == QStringLiteral("Yeni Logo.JPG")) {
            QImage image(32, 32, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(QDir(home.path()).filePath(choice), "JPG"));
        }
        if (choice != QStringLiteral("keep")) {
            // Assigning even a null string counts as a choice, namely removal; only a field never
            // assigned means no change.
            values.logo = choice.isEmpty() ? QString() : QDir(home.path()).filePath(choice);
        }
        settings_save::save(DatabaseManager::instance(), values);

        if (expected == QStringLiteral("-")) {
            QVERIFY(stored_logo().isNull());
        } else {
            // A comparison of texts, not of files: a stored path that still held "logos/../logos"
            // would fail although it opens the same picture.
            QCOMPARE(stored_logo().toString(), QDir(home.path()).filePath(expected));
        }
        if (choice == QStringLiteral("Yeni Logo.JPG")) {
            QCOMPARE(QImage(stored_logo().toString()).size(), QSize(32, 32));
        }
        // The earlier copy is neither removed nor rewritten.
        QCOMPARE(QImage(in_use).size(), QSize(16, 8));
        // An unchanged time also rules out that the file in use was copied onto itself.
        QCOMPARE(QFileInfo(in_use).lastModified(), in_use_time);
        // The same seven keys that save_writes_every_setting() lists: whatever happens to the
        // logo, the settings are all written.
        QCOMPARE(saved_rows().size(), 7);
    }

    // The writes go in their order and stop at the first failure; what came before stays.
    void failures_data() {
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("refusing_store");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<bool>("logo_removed");
        // Nothing is written, not even the dark mode row, so the company is looked up before the
        // first write.
        QTest::newRow("no company") << false << false << QString() << QStringLiteral("Kayıtlı firma bulunamadı.")
                                    << QStringList() << false;
        // Dark mode is there and the SMTP server is not, which places the logo step between them.
        // The message is only a beginning, since more text follows the colon.
        QTest::newRow("logo file missing")
            << true << false << QStringLiteral("yok.png") << QStringLiteral("Logo dosyası bulunamadı: ")
            << QStringList{settings_key::kDarkMode} << false;
        // The empty logo asks for removal, and that has already happened when the store refuses.
        // The password's own row is missing too, so the store is asked before that row is written;
        // both backup settings come later and are missing as well.
        QTest::newRow("password store refuses")
            << true << true << QString() << QStringLiteral("Güncelleme hatası: Parola deposu erişime izin vermedi")
            << QStringList{settings_key::kDarkMode, settings_key::kSmtpServer, settings_key::kSmtpPort,
                           settings_key::kSmtpUser}
            << true;
    }
    void failures() {
        QFETCH(bool, company);
        QFETCH(bool, refusing_store);
        QFETCH(QString, logo);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        QFETCH(bool, logo_removed);
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        // Without a company no store is set either; the save has to fail before it needs one.
        if (company) {
            set_up_ledger(home, std::make_shared<MemoryStore>(refusing_store));
        }
        settings_save::Values values = typed_values();
        values.logo = logo.isEmpty() ? QString() : QDir(home.path()).filePath(logo);
        try {
            settings_save::save(db, values);
            QFAIL("a failed save returned normally");
        } catch (const std::exception& failure) {
            const QString text = QString::fromUtf8(failure.what());
            QVERIFY2(text.startsWith(message), qPrintable(text));
        }
        // QMap::keys() comes sorted by key, whereas the table lists the keys in the order they are
        // written, so that list is sorted before the comparison.
        QCOMPARE(saved_rows().keys(), [&] {
            QStringList sorted = written;
            sorted.sort();
            return sorted;
        }());
        if (company) {
            QCOMPARE(stored_logo().isNull(), logo_removed);
        } else {
            QVERIFY(!db.firma_getir());
        }
    }

    void password_change_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<Check>("check");
        const QString fresh = QStringLiteral("yeni-şifre");
        QTest::newRow("a field empty") << kPassword << fresh << QString() << Check::Missing;
        // Both faults are present: "yanlış" is not the current password and "kısa" has four
        // characters. The expected answer fixes which check goes first.
        QTest::newRow("wrong current comes before too short")
            << QStringLiteral("yanlış") << QStringLiteral("kısa") << QStringLiteral("kısa") << Check::WrongCurrent;
        QTest::newRow("five characters") << kPassword << QStringLiteral("12345") << QStringLiteral("12345")
                                         << Check::TooShort;
        // The repetition differs in a single letter, s for ş, so the comparison must not fold
        // accents.
        QTest::newRow("repetition differs") << kPassword << fresh << QStringLiteral("yeni-sifre") << Check::Mismatch;
        QTest::newRow("unchanged") << kPassword << kPassword << kPassword << Check::Unchanged;
        // Password and repetition both end in a blank. Were they trimmed, this would come out as
        // Unchanged rather than Ok.
        QTest::newRow("not trimmed: a space makes it another password")
            << kPassword << kPassword + QLatin1Char(' ') << kPassword + QLatin1Char(' ') << Check::Ok;
        QTest::newRow("changed") << kPassword << fresh << fresh << Check::Ok;
        // The recovery phrase is accepted in place of the current password.
        QTest::newRow("with the recovery phrase") << kPhrase << fresh << fresh << Check::Ok;
    }
    void password_change() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(Check, check);
        TempHome home;
        const qint64 firma = set_up_ledger(home, std::make_shared<MemoryStore>());
        DatabaseManager& db = DatabaseManager::instance();
        QCOMPARE(settings_save::change_password(db, current, fresh, repeat), check);

        const QString stored = *db.ayar_getir(settings_key::kMasterPassword);
        // A refused change must leave the old password working, so both outcomes are checked
        // against what is really stored.
        QVERIFY(verify_password(check == Check::Ok ? fresh : kPassword, stored));
        if (check == Check::Ok) {
            QVERIFY(!verify_password(kPassword, stored));
        }
        const auto row = db.execute_query(QStringLiteral("SELECT firma_id FROM ayarlar WHERE anahtar = ?"),
                                          {settings_key::kMasterPassword});
        // One row, still the company's: a change replaces the stored value rather than adding a
        // second row under the same key.
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.first().value(QStringLiteral("firma_id")).toLongLong(), firma);
        QCOMPARE(db.ayar_getir(settings_key::kRecoveryPhrase), std::optional<QString>(kPhrase));
    }

    void recovery_phrase_change_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<Check>("check");
        // The markup must come back character for character, neither escaped nor stripped.
        QTest::newRow("replaced, kept as typed") << kPassword << QStringLiteral("<i>yeni ifade</i>") << Check::Ok;
        QTest::newRow("with the old phrase") << kPhrase << QStringLiteral("başka-ifade") << Check::Ok;
        QTest::newRow("a field empty") << kPassword << QString() << Check::Missing;
        QTest::newRow("wrong current") << QStringLiteral("yanlış") << QStringLiteral("başka-ifade")
                                       << Check::WrongCurrent;
        QTest::newRow("too short") << kPassword << QStringLiteral("kısa5") << Check::TooShort;
        // Blanks at the ends are refused rather than trimmed away, unlike the texts that save()
        // takes.
        QTest::newRow("blank at an end") << kPassword << QStringLiteral(" ifade-7") << Check::BlankEdges;
        QTest::newRow("the master password") << kPassword << kPassword << Check::SameAsPassword;
    }
    void recovery_phrase_change() {
        QFETCH(QString, current);
        QFETCH(QString, phrase);
        QFETCH(Check, check);
        TempHome home;
        set_up_ledger(home, std::make_shared<MemoryStore>());
        DatabaseManager& db = DatabaseManager::instance();
        QCOMPARE(settings_save::change_recovery_phrase(db, current, phrase), check);
        // A refused change leaves the earlier phrase; an accepted one is stored exactly as typed.
        QCOMPARE(db.ayar_getir(settings_key::kRecoveryPhrase),
                 std::optional<QString>(check == Check::Ok ? phrase : kPhrase));
        QVERIFY(verify_password(kPassword, *db.ayar_getir(settings_key::kMasterPassword)));
    }

    // Without a company a change the checks allow is not stored anywhere.
    void change_without_a_company_fails() {
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        // Stored without a company id, so the current password can be verified and only the
        // missing company is left to make the changes fail.
        db.ayar_kaydet(settings_key::kMasterPassword, hash_password(kPassword));
        const QString fresh = QStringLiteral("yeni-şifre");
        // Current password, length and repetition are all in order here, so the exception cannot
        // stem from one of the checks; those are reported as a Check value and not thrown.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, settings_save::change_password(db, kPassword, fresh, fresh));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 settings_save::change_recovery_phrase(db, kPassword, QStringLiteral("yeni-ifade")));
        QVERIFY(verify_password(kPassword, *db.ayar_getir(settings_key::kMasterPassword)));
        QVERIFY(!db.ayar_getir(settings_key::kRecoveryPhrase));
    }
};

QTEST_MAIN(SettingsSaveTest)
#include "test_settings_save.moc"
