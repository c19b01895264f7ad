#pragma once

#include <QString>

#include <optional>

// The checks of the settings' password and recovery-phrase changes, in the order they are made; the
// first one that fails is the answer.
namespace password_rules {

inline constexpr int kMinimumLength = 6;

enum class Check {
    Ok,
    Missing,        // a field is empty
    WrongCurrent,   // neither the master password nor the recovery phrase
    TooShort,       // under kMinimumLength characters
    Mismatch,       // the repetition differs
    Unchanged,      // the new password is the current one
    BlankEdges,     // a recovery phrase that starts or ends with white space
    SameAsPassword, // a recovery phrase equal to the master password
};

// The login and the current-password field take the master password, or the recovery phrase (for an
// operator who has forgotten the password). A missing stored hash never matches.
bool accepts_current(const QString& current, const std::optional<QString>& stored_hash,
                     const std::optional<QString>& recovery_phrase);

// A first password, as the setup wizard takes it: TooShort (empty too), Mismatch, or SameAsPassword when it
// is the recovery phrase the ledger gets with it.
Check check_new_password(const QString& fresh, const QString& repeat, const QString& recovery_phrase);

// Passwords are taken as typed, never trimmed.
Check check_password_change(const QString& current, const QString& fresh, const QString& repeat,
                            const std::optional<QString>& stored_hash, const std::optional<QString>& recovery_phrase);

Check check_recovery_phrase_change(const QString& current, const QString& phrase,
                                   const std::optional<QString>& stored_hash,
                                   const std::optional<QString>& recovery_phrase);

} // namespace password_rules
