/*
 * Carries out the settings dialog's writes for the recorded company. save reads the company row
 * once, takes from it the id for the table's writes and the logo path to compare with the chosen
 * file, then works through its steps in order; a throw skips the rest. The two change functions
 * leave the decision to password_rules and write only on Check::Ok, so a refused change is a
 * return value, while a missing company is an exception.
 */
#include "utils/settings_save.h"

#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "utils/security.h"
#include "utils/settings.h"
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
    // An empty path names no file, so it matches nothing, not even another empty path.
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    const QFileInfo first(a);
    const QFileInfo second(b);
    // canonicalFilePath resolves links and "..", but is empty for a file that does not exist.
    // Asking first to exist keeps two missing files from matching through two empty results.
    return first == second || (first.exists() && first.canonicalFilePath() == second.canonicalFilePath());
}

void save_logo(DatabaseManager& db, const RowMap& firma, const QString& chosen) {
    const qint64 firma_id = firma.value(QStringLiteral("id")).toLongLong();
    // The invalid QVariant stands for NULL. Only the company's row changes here; the image file is
    // not touched.
    if (chosen.isEmpty()) {
        db.firma_guncelle(firma_id, {{kLogoColumn, QVariant()}});
        return;
    }
    if (same_file(chosen, firma.value(kLogoColumn).toString())) {
        return;
    }
    const auto [copied, logo] = setup::copy_logo(firma_id, chosen);
    // On failure logo holds the reason instead of a path. The row is updated only after a
    // successful copy, so it still names the old logo then.
    if (!copied) {
        throw std::runtime_error(logo.toStdString());
    }
    db.firma_guncelle(firma_id, {{kLogoColumn, logo}});
}

} // namespace

void save(DatabaseManager& db, const Values& values) {
    // Read before the first write, so a missing company ends the save with nothing written.
    const RowMap firma = require_firma(db);
    const qint64 firma_id = firma.value(QStringLiteral("id")).toLongLong();
    if (values.company) {
        const Company& company = *values.company;
        if (company.firma_adi.trimmed().isEmpty()) {
            throw std::runtime_error("Firma adı zorunludur!");
        }
        // Blank text becomes an invalid QVariant, the data layer's NULL: "  " gives NULL, " Depo 2
        // " gives "Depo 2".
        const auto optional_text = [](const QString& text) {
            const QString trimmed = text.trimmed();
            return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
        };
        db.firma_guncelle(firma_id, {{QStringLiteral("firma_adi"), company.firma_adi.trimmed()},
                                     {QStringLiteral("yetkili"), optional_text(company.yetkili)},
                                     {QStringLiteral("telefon"), optional_text(company.telefon)},
                                     {QStringLiteral("adres"), optional_text(company.adres)}});
    }
    settings::set(db, settings::kDarkMode, values.dark_mode, firma_id);
    if (values.logo) {
        // firma was read before the details were updated, but that update leaves logo_yolu alone,
        // so the path compared is still the current one.
        save_logo(db, firma, *values.logo);
    }
    settings::set(db, settings::kSmtpServer, values.smtp_server.trimmed(), firma_id);
    settings::set(db, settings::kSmtpPort, values.smtp_port, firma_id);
    settings::set(db, settings::kSmtpUser, values.smtp_user.trimmed(), firma_id);
    if (values.smtp_password) {
        // Trimmed first, so a touched field holding only blanks counts as empty and removes the
        // stored password.
        const auto [stored, message] = settings::set_smtp_password(db, values.smtp_password->trimmed());
        if (!stored) {
            throw std::runtime_error(QStringLiteral("Güncelleme hatası: %1").arg(message).toStdString());
        }
    }
    // The row stays, as empty text: the password itself is never in the table.
    db.ayar_kaydet(settings_key::kSmtpPassword, QString(), firma_id);
    settings::set(db, settings::kAutoBackup, values.auto_backup, firma_id);
    settings::set(db, settings::kBackupInterval, values.backup_interval, firma_id);
}

password_rules::Check change_password(DatabaseManager& db, const QString& current, const QString& fresh,
                                      const QString& repeat) {
    const password_rules::Check check =
        password_rules::check_password_change(current, fresh, repeat, settings::stored(db, settings::kMasterPassword),
                                              settings::stored(db, settings::kRecoveryPhrase));
    // require_firma_id is evaluated before set runs, so with no company recorded it throws and the
    // old hash stays.
    if (check == password_rules::Check::Ok) {
        settings::set(db, settings::kMasterPassword, hash_password(fresh), require_firma_id(db));
    }
    return check;
}

password_rules::Check change_recovery_phrase(DatabaseManager& db, const QString& current, const QString& phrase) {
    const password_rules::Check check =
        password_rules::check_recovery_phrase_change(current, phrase, settings::stored(db, settings::kMasterPassword),
                                                     settings::stored(db, settings::kRecoveryPhrase));
    if (check == password_rules::Check::Ok) {
        settings::set(db, settings::kRecoveryPhrase, phrase, require_firma_id(db));
    }
    return check;
}

} // namespace settings_save
