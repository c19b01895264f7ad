/*
 * Turns a password into its stored digest and decides what a login attempt comes to. The
 * one-argument decide_login reads both stored texts from the shared database and passes them to
 * the three-argument one, which touches no database and leaves the comparison to password_rules. A
 * failed read becomes an outcome of its own instead of an exception.
 */
#include "utils/security.h"

#include "database/db_manager.h"
#include "utils/password_rules.h"
#include "utils/settings.h"

#include <QCryptographicHash>

QString hash_password(const QString& password) {
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool verify_password(const QString& password, const QString& hashed_password) {
    // Databases hold the lowercase form only; a capitalised digest is not the stored form and never matches.
    return !hashed_password.isEmpty() && hash_password(password) == hashed_password;
}

LoginOutcome decide_login(const QString& password, const std::optional<QString>& master_password,
                          const std::optional<QString>& recovery_phrase) {
    if (password.isEmpty()) {
        return LoginOutcome::EmptyPassword;
    }
    // Comes before the recovery phrase is looked at, so without a stored master password even the
    // right phrase is refused.
    if (!master_password || master_password->isEmpty()) {
        return LoginOutcome::NoMasterPassword;
    }
    return password_rules::accepts_current(password, master_password, recovery_phrase) ? LoginOutcome::Accepted
                                                                                       : LoginOutcome::WrongPassword;
}

LoginDecision decide_login(const QString& password) {
    // Answered before the database is touched, so an empty field gives EmptyPassword even when the
    // settings cannot be read.
    if (password.isEmpty()) {
        return {LoginOutcome::EmptyPassword, QString()};
    }
    try {
        DatabaseManager& db = DatabaseManager::instance();
        const std::optional<QString> stored = settings::stored(db, settings::kMasterPassword);
        const std::optional<QString> recovery = settings::stored(db, settings::kRecoveryPhrase);
        return {decide_login(password, stored, recovery), QString()};
    } catch (const std::exception& failure) {
        return {LoginOutcome::ReadFailed, QString::fromUtf8(failure.what())};
    }
}
