#include "utils/settings_save.h"

#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "utils/security.h"
#include "utils/setup.h"

#include <QFileInfo>

#include <stdexcept>

namespace settings_save {

namespace {

const QString kLogoColumn = QStringLiteral("logo_yolu");

RowMap require_firma(DatabaseManager& db) {
    std::optional<RowMap> firma = db.firma_getir();
    if (!firma) {
        throw std::runtime_error("Kayıtlı firma bulunamadı.");
    }
    return *firma;
}

qint64 require_firma_id(DatabaseManager& db) {
    return require_firma(db).value(QStringLiteral("id")).toLongLong();
}

// Same file, whichever way its path is written.
bool same_file(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first == second || (first.exists() && first.canonicalFilePath() == second.canonicalFilePath());
}

void save_logo(DatabaseManager& db, const RowMap& firma, const QString& chosen) {
    const qint64 firma_id = firma.value(QStringLiteral("id")).toLongLong();
    if (chosen.isEmpty()) {
        db.firma_guncelle(firma_id, {{kLogoColumn, QVariant()}});
        return;
    }
    if (same_file(chosen, firma.value(kLogoColumn).toString())) {
        return;
    }
    const auto [copied, logo] = setup::copy_logo(firma_id, chosen);
    if (!copied) {
        throw std::runtime_error(logo.toStdString());
    }
    db.firma_guncelle(firma_id, {{kLogoColumn, logo}});
}

const QString& flag(bool on) {
    return on ? settings_value::kOn : settings_value::kOff;
}

} // namespace

void save(DatabaseManager& db, const Values& values) {
    const RowMap firma = require_firma(db);
    const qint64 firma_id = firma.value(QStringLiteral("id")).toLongLong();
    const auto write = [&db, firma_id](const QString& key, const QString& value) {
        db.ayar_kaydet(key, value, firma_id);
    };
    write(settings_key::kDarkMode, flag(values.dark_mode));
    if (values.logo) {
        save_logo(db, firma, *values.logo);
    }
    write(settings_key::kSmtpServer, values.smtp_server.trimmed());
    write(settings_key::kSmtpPort, QString::number(values.smtp_port));
    write(settings_key::kSmtpUser, values.smtp_user.trimmed());
    write(settings_key::kSmtpPassword, values.smtp_password.trimmed());
    write(settings_key::kAutoBackup, flag(values.auto_backup));
    write(settings_key::kBackupInterval, QString::number(values.backup_interval));
}

password_rules::Check change_password(DatabaseManager& db, const QString& current, const QString& fresh,
                                      const QString& repeat) {
    const password_rules::Check check =
        password_rules::check_password_change(current, fresh, repeat, db.ayar_getir(settings_key::kMasterPassword),
                                              db.ayar_getir(settings_key::kRecoveryPhrase));
    if (check == password_rules::Check::Ok) {
        db.ayar_kaydet(settings_key::kMasterPassword, hash_password(fresh), require_firma_id(db));
    }
    return check;
}

password_rules::Check change_recovery_phrase(DatabaseManager& db, const QString& current, const QString& phrase) {
    const password_rules::Check check = password_rules::check_recovery_phrase_change(
        current, phrase, db.ayar_getir(settings_key::kMasterPassword), db.ayar_getir(settings_key::kRecoveryPhrase));
    if (check == password_rules::Check::Ok) {
        db.ayar_kaydet(settings_key::kRecoveryPhrase, phrase, require_firma_id(db));
    }
    return check;
}

} // namespace settings_save
