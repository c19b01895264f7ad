#pragma once

#include <QString>

// The keys of the settings table (`ayarlar`) and what a reader takes when a key is absent. Every value is
// text; flags are "1" (on) and "0" (off). Read and write them through these names only.
namespace settings_key {

inline const QString kIsSetupCompleted = QStringLiteral("is_setup_completed");
inline const QString kMasterPassword = QStringLiteral("master_password");
inline const QString kRecoveryPhrase = QStringLiteral("recovery_phrase");
inline const QString kDarkMode = QStringLiteral("dark_mode");
inline const QString kAutoBackup = QStringLiteral("auto_backup");
inline const QString kBackupInterval = QStringLiteral("backup_interval");
inline const QString kSmtpServer = QStringLiteral("smtp_server");
inline const QString kSmtpPort = QStringLiteral("smtp_port");
inline const QString kSmtpUser = QStringLiteral("smtp_user");
// Kept in the platform's credential store, not in the table.
inline const QString kSmtpPassword = QStringLiteral("smtp_password");

} // namespace settings_key

namespace settings_value {

inline const QString kOn = QStringLiteral("1");
inline const QString kOff = QStringLiteral("0");

// The recovery phrase a new ledger starts with. It is stored as a setting (the operator may change it
// there); the login only ever compares against the stored value.
inline const QString kDefaultRecoveryPhrase = QStringLiteral("lumarix");
// Position in the settings dialog's interval list: "Haftada Bir (7 Gün)".
inline const QString kDefaultBackupInterval = QStringLiteral("2");
inline const QString kDefaultSmtpPort = QStringLiteral("587");

} // namespace settings_value
