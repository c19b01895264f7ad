#pragma once

#include <QString>

#include <optional>

// The stored form of the master password: SHA-256 of its UTF-8 bytes as 64 lowercase hex digits.
QString hash_password(const QString& password);

// True exactly when hash_password(password) equals hashed_password as text; false for an empty hash.
bool verify_password(const QString& password, const QString& hashed_password);

// What a login attempt comes to; the login dialog only shows it.
enum class LoginOutcome {
    Accepted,
    EmptyPassword,    // nothing typed
    NoMasterPassword, // no (or an empty) master password is stored: every attempt is refused
    WrongPassword,
    ReadFailed, // the settings could not be read; the attempt ends without an answer
};

struct LoginDecision {
    LoginOutcome outcome = LoginOutcome::WrongPassword;
    QString error; // the data layer's message when the settings could not be read
};

// The typed text opens the program when it is the stored recovery phrase (an empty phrase opens nothing)
// or hashes to the stored master password.
LoginOutcome decide_login(const QString& password, const std::optional<QString>& master_password,
                          const std::optional<QString>& recovery_phrase);

// The same decision over the settings of the shared database. Never throws.
LoginDecision decide_login(const QString& password);
