#pragma once

#include "database/settings_keys.h"
#include "utils/credential_store.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DatabaseManager;
class QObject;

// Typed access to the settings table. Each setting below is one row of the table of names, types and
// defaults; the texts stored stay those of settings_key / settings_value ("1"/"0" flags, decimal numbers).
// A reader never parses a stored text itself: it asks here and gets the default when the row is absent or
// its text does not read as the type.
namespace settings {

struct Flag {
    const QString& key;
    bool fallback;
};

// A whole number in [min, max].
struct Number {
    const QString& key;
    int fallback;
    int min;
    int max;
};

struct Text {
    const QString& key;
    const QString& fallback;
};

inline const QString kNoText;

inline const Flag kIsSetupCompleted{settings_key::kIsSetupCompleted, false};
inline const Flag kDarkMode{settings_key::kDarkMode, false};
inline const Flag kAutoBackup{settings_key::kAutoBackup, true};
// Position in the settings dialog's interval list (1, 3, 7, 14 or 30 days).
inline const Number kBackupInterval{settings_key::kBackupInterval, 2, 0, 4};
inline const Number kSmtpPort{settings_key::kSmtpPort, 587, 1, 65535};
inline const Text kSmtpServer{settings_key::kSmtpServer, kNoText};
inline const Text kSmtpUser{settings_key::kSmtpUser, kNoText};
// The login hash; an absent row means no password was ever set (see stored()).
inline const Text kMasterPassword{settings_key::kMasterPassword, kNoText};
inline const Text kRecoveryPhrase{settings_key::kRecoveryPhrase, settings_value::kDefaultRecoveryPhrase};
// The SMTP password is not a row of the table: see smtp_password() below.

// The text read as the setting's type; no text (an absent row) and unreadable text give the default.
bool parse(const Flag& setting, const std::optional<QString>& text);
int parse(const Number& setting, const std::optional<QString>& text);
QString parse(const Text& setting, const std::optional<QString>& text);
// The stored text of a value.
QString text_of(const Flag& setting, bool value);
QString text_of(const Number& setting, int value);

// Read from the table (throws the data layer's DatabaseError).
bool get(DatabaseManager& db, const Flag& setting);
int get(DatabaseManager& db, const Number& setting);
QString get(DatabaseManager& db, const Text& setting);
// The stored text itself; no value when the row is absent.
std::optional<QString> stored(DatabaseManager& db, const Text& setting);

// Read from a map of every row (DatabaseManager::tum_ayarlari_getir), for a window that reads all at once.
bool get(const QMap<QString, QString>& rows, const Flag& setting);
int get(const QMap<QString, QString>& rows, const Number& setting);
QString get(const QMap<QString, QString>& rows, const Text& setting);

// Written to the table, for firma_id when given (throws the data layer's DatabaseError). A number out of
// range is stored as the default.
void set(DatabaseManager& db, const Flag& setting, bool value, std::optional<qint64> firma_id = std::nullopt);
void set(DatabaseManager& db, const Number& setting, int value, std::optional<qint64> firma_id = std::nullopt);
void set(DatabaseManager& db, const Text& setting, const QString& value, std::optional<qint64> firma_id = std::nullopt);

// ---- The SMTP password ----
// Kept in the credential store beside the ledger (the platform's keyring, or a private file where there is
// none), never in the table. Read it only where it is needed and write it only when it changed.

// The store the ledger open in db uses; the platform's one unless a test handed another in.
std::shared_ptr<CredentialStore> credential_store(DatabaseManager& db);
// Waits for the store (bounded by its time-out).
CredentialRead smtp_password(DatabaseManager& db);
// Without waiting: done runs later on context's thread.
void smtp_password_async(DatabaseManager& db, QObject* context, std::function<void(CredentialRead)> done);
// Stores the password; an empty one removes it. (false, Turkish message) when it could not be stored.
std::pair<bool, QString> set_smtp_password(DatabaseManager& db, const QString& secret);
// A password an earlier version kept in clear text in the table goes into the store (unless the store has
// one already) and its row is emptied so that no byte of it stays in the file. Call it when the ledger is
// opened, before any backup is taken. (false, Turkish message) when it could not be moved; the row then stays.
std::pair<bool, QString> move_clear_text_password(DatabaseManager& db);

} // namespace settings
