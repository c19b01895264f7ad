/*
 * Checks how a login attempt is decided from the typed text, the stored password hash and the
 * recovery phrase. One table of cases drives two forms of decide_login: the first is handed the
 * stored values directly, the second reads them from a database the test has just filled, and both
 * must reach the same outcome. A last test removes the settings table and expects a separate
 * outcome that carries the error text.
 */
#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "support/temp_home.h"
#include "utils/security.h"

#include <QtTest>

// Lets the enum travel through the QVariant-based columns of the test table.
Q_DECLARE_METATYPE(LoginOutcome)

namespace {

const QString kPassword = QStringLiteral("gizli şifre 1");

// In Qt 6 a QVariant holding an empty QString is not null, so an empty stored text stays an empty
// string and only a missing one becomes nullopt.
std::optional<QString> optional(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

} // namespace

class SecurityTest final : public QObject {
    Q_OBJECT
private slots:
    void login_decision_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("master");
        QTest::addColumn<QVariant>("recovery");
        QTest::addColumn<LoginOutcome>("outcome");
        const QVariant hashed = hash_password(kPassword);
        const QVariant phrase = QStringLiteral("lumarix");
        QTest::newRow("right password") << kPassword << hashed << phrase << LoginOutcome::Accepted;
        QTest::newRow("wrong password") << QStringLiteral("gizli") << hashed << phrase << LoginOutcome::WrongPassword;
        QTest::newRow("nothing typed") << QString() << hashed << phrase << LoginOutcome::EmptyPassword;
        // Empty input is judged before the stored values, so it wins over the missing master
        // password.
        QTest::newRow("nothing typed, nothing stored")
            << QString() << QVariant() << QVariant() << LoginOutcome::EmptyPassword;
        // The phrase matches, yet without a master password it is not what decides the outcome.
        QTest::newRow("no master password, recovery phrase")
            << QStringLiteral("lumarix") << QVariant() << phrase << LoginOutcome::NoMasterPassword;
        QTest::newRow("empty master password")
            << kPassword << QVariant(QString()) << phrase << LoginOutcome::NoMasterPassword;
        QTest::newRow("recovery phrase") << QStringLiteral("lumarix") << hashed << phrase << LoginOutcome::Accepted;
        QTest::newRow("recovery phrase in other case")
            << QStringLiteral("Lumarix") << hashed << phrase << LoginOutcome::WrongPassword;
        QTest::newRow("no phrase stored, nothing built in")
            << QStringLiteral("lumarix") << hashed << QVariant() << LoginOutcome::WrongPassword;
        // A blank is typed because empty input would already end as EmptyPassword. It must not be
        // trimmed into a match with the empty phrase.
        QTest::newRow("empty phrase opens nothing")
            << QStringLiteral(" ") << hashed << QVariant(QString()) << LoginOutcome::WrongPassword;
        QTest::newRow("the hash itself is no password")
            << hashed.toString() << hashed << phrase << LoginOutcome::WrongPassword;
    }
    void login_decision() {
        QFETCH(QString, typed);
        QFETCH(QVariant, master);
        QFETCH(QVariant, recovery);
        QFETCH(LoginOutcome, outcome);
        QCOMPARE(decide_login(typed, optional(master), optional(recovery)), outcome);

        // The same answer from the settings of a real ledger.
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        // A null value writes no row, which keeps "never set" apart from "set to empty" in the
        // database too.
        if (!master.isNull()) {
            db.ayar_kaydet(settings_key::kMasterPassword, master.toString());
        }
        if (!recovery.isNull()) {
            db.ayar_kaydet(settings_key::kRecoveryPhrase, recovery.toString());
        }
        const LoginDecision decision = decide_login(typed);
        QCOMPARE(decision.outcome, outcome);
        // A refusal is not an error: the text stays empty for each outcome in the table.
        QVERIFY(decision.error.isEmpty());
    }

    // Settings that cannot be read end the attempt with the store's message, neither opening nor refusing.
    void unreadable_settings() {
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        db.ayar_kaydet(settings_key::kMasterPassword, hash_password(kPassword));
        db.execute_update(QStringLiteral("DROP TABLE ayarlar"));
        // The correct password is typed, so only the failed read can account for the outcome.
        const LoginDecision decision = decide_login(kPassword);
        QCOMPARE(decision.outcome, LoginOutcome::ReadFailed);
        QVERIFY2(decision.error.startsWith(QStringLiteral("Sorgu hatası: ")), qPrintable(decision.error));
    }
};

QTEST_MAIN(SecurityTest)
#include "test_security.moc"
