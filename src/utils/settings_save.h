#pragma once

#include "utils/password_rules.h"

#include <QString>

#include <optional>

class DatabaseManager;

// The settings dialog's writes: its "Kaydet", the master password and the recovery phrase. Each writes
// for the recorded company and throws the data layer's DatabaseError, or std::runtime_error when no
// company is recorded or the logo cannot be copied; what was written before a failure stays.
namespace settings_save {

// The company's details as the wizard asks them: a name, and an optional contact, telephone and address.
struct Company {
    QString firma_adi;
    QString yetkili;
    QString telefon;
    QString adres;
};

// What the dialog gathered; texts as typed (trimmed here).
struct Values {
    // No value: the company's details stay as they are.
    std::optional<Company> company;
    bool dark_mode = false;
    // No value: the logo stays; an empty text removes it; else the chosen file, copied into the data folder.
    std::optional<QString> logo;
    QString smtp_server;
    int smtp_port = 0;
    QString smtp_user;
    // No value: the field was not touched, and nothing is written (the stored password may not have been
    // readable, so an empty field says nothing about it).
    std::optional<QString> smtp_password;
    bool auto_backup = false;
    // Position in the dialog's interval list.
    int backup_interval = 0;
};

// Writes the company's details (trimmed; empty optional ones as NULL; an empty name is refused before
// anything is written), then dark_mode, then the logo, then smtp_server, smtp_port, smtp_user, the SMTP password (into
// the credential store, when given), auto_backup and backup_interval. Choosing the file already in use copies nothing.
void save(DatabaseManager& db, const Values& values);

// Checks the change against the stored password and recovery phrase and, when it is Check::Ok, stores
// the new password's hash.
password_rules::Check change_password(DatabaseManager& db, const QString& current, const QString& fresh,
                                      const QString& repeat);

// Likewise for the recovery phrase, stored as typed.
password_rules::Check change_recovery_phrase(DatabaseManager& db, const QString& current, const QString& phrase);

} // namespace settings_save
