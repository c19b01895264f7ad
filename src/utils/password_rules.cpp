/*
 * Judges password and recovery-phrase changes by a chain of early returns, so the order of the
 * tests decides which answer the operator sees. Both change checks let accepts_current confirm the
 * present secret before they judge the new one. Nothing is stored here: the stored values come in
 * as arguments and only a verdict goes out.
 */
#include "utils/password_rules.h"

#include "utils/security.h"

namespace password_rules {

bool accepts_current(const QString& current, const std::optional<QString>& stored_hash,
                     const std::optional<QString>& recovery_phrase) {
    if (stored_hash && verify_password(current, *stored_hash)) {
        return true;
    }
    // The recovery phrase is whatever the settings hold; an empty one opens nothing.
    return recovery_phrase && !recovery_phrase->isEmpty() && current == *recovery_phrase;
}

Check check_new_password(const QString& fresh, const QString& repeat, const QString& recovery_phrase) {
    if (fresh.size() < kMinimumLength) {
        return Check::TooShort;
    }
    if (fresh != repeat) {
        return Check::Mismatch;
    }
    if (fresh == recovery_phrase) {
        return Check::SameAsPassword;
    }
    return Check::Ok;
}

Check check_password_change(const QString& current, const QString& fresh, const QString& repeat,
                            const std::optional<QString>& stored_hash, const std::optional<QString>& recovery_phrase) {
    if (current.isEmpty() || fresh.isEmpty() || repeat.isEmpty()) {
        return Check::Missing;
    }
    if (!accepts_current(current, stored_hash, recovery_phrase)) {
        return Check::WrongCurrent;
    }
    if (fresh.size() < kMinimumLength) {
        return Check::TooShort;
    }
    if (fresh != repeat) {
        return Check::Mismatch;
    }
    // The operator may have entered the recovery phrase as current, so comparing with it alone
    // would miss the old master password; the hash check catches that. The plain comparison also
    // refuses the phrase itself as the new password.
    if (fresh == current || (stored_hash && verify_password(fresh, *stored_hash))) {
        return Check::Unchanged;
    }
    return Check::Ok;
}

Check check_recovery_phrase_change(const QString& current, const QString& phrase,
                                   const std::optional<QString>& stored_hash,
                                   const std::optional<QString>& recovery_phrase) {
    if (current.isEmpty() || phrase.isEmpty()) {
        return Check::Missing;
    }
    if (!accepts_current(current, stored_hash, recovery_phrase)) {
        return Check::WrongCurrent;
    }
    if (phrase.size() < kMinimumLength) {
        return Check::TooShort;
    }
    // The login compares exactly: an unseen space would lock the operator out.
    if (phrase.trimmed() != phrase) {
        return Check::BlankEdges;
    }
    // The master password is at hand only as a hash, so equality is tested by verifying the phrase
    // against it; without a stored hash the test is skipped.
    if (stored_hash && verify_password(phrase, *stored_hash)) {
        return Check::SameAsPassword;
    }
    return Check::Ok;
}

} // namespace password_rules
