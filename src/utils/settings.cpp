/*
 * Converts between the settings table's texts and typed values, and reaches the SMTP password
 * through a credential store. Each typed get looks a row up, in the database or in a map of rows,
 * and hands the optional text to the parse overload of its type, so the same text reads the same
 * from either source. set goes the other way through text_of, except for Text, which is stored as
 * given. The password functions share the one store that credential_store returns.
 */
#include "utils/settings.h"

#include "database/db_manager.h"

namespace settings {

namespace {

// Keeps an absent key apart from a key with empty text: the first leads parse to the fallback, the
// second makes a Text setting read as empty.
std::optional<QString> row_of(const QMap<QString, QString>& rows, const QString& key) {
    const auto it = rows.constFind(key);
    if (it == rows.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace

bool parse(const Flag& setting, const std::optional<QString>& text) {
    if (!text) {
        return setting.fallback;
    }
    if (*text == settings_value::kOn) {
        return true;
    }
    if (*text == settings_value::kOff) {
        return false;
    }
    // Flag text is compared exactly, without trimming, so "true" or "1 " with a blank ends here.
    return setting.fallback;
}

int parse(const Number& setting, const std::optional<QString>& text) {
    if (!text) {
        return setting.fallback;
    }
    bool numeric = false;
    // toInt also clears numeric for empty text and for numbers beyond int. With kSmtpPort (1 to
    // 65535, default 587), " 465 " gives 465, while "70000" and "abc" give 587.
    const int value = text->trimmed().toInt(&numeric);
    return numeric && value >= setting.min && value <= setting.max ? value : setting.fallback;
}

QString parse(const Text& setting, const std::optional<QString>& text) {
    return text ? *text : setting.fallback;
}

QString text_of(const Flag&, bool value) {
    return value ? settings_value::kOn : settings_value::kOff;
}

QString text_of(const Number& setting, int value) {
    // Checks the same range as parse, so what is stored reads back as the same number: a backup
    // interval of 9 is stored as "2", its default.
    return QString::number(value >= setting.min && value <= setting.max ? value : setting.fallback);
}

bool get(DatabaseManager& db, const Flag& setting) {
    return parse(setting, db.ayar_getir(setting.key));
}

int get(DatabaseManager& db, const Number& setting) {
    return parse(setting, db.ayar_getir(setting.key));
}

QString get(DatabaseManager& db, const Text& setting) {
    return parse(setting, db.ayar_getir(setting.key));
}

std::optional<QString> stored(DatabaseManager& db, const Text& setting) {
    return db.ayar_getir(setting.key);
}

bool get(const QMap<QString, QString>& rows, const Flag& setting) {
    return parse(setting, row_of(rows, setting.key));
}

int get(const QMap<QString, QString>& rows, const Number& setting) {
    return parse(setting, row_of(rows, setting.key));
}

QString get(const QMap<QString, QString>& rows, const Text& setting) {
    return parse(setting, row_of(rows, setting.key));
}

void set(DatabaseManager& db, const Flag& setting, bool value, std::optional<qint64> firma_id) {
    db.ayar_kaydet(setting.key, text_of(setting, value), firma_id);
}

void set(DatabaseManager& db, const Number& setting, int value, std::optional<qint64> firma_id) {
    db.ayar_kaydet(setting.key, text_of(setting, value), firma_id);
}

void set(DatabaseManager& db, const Text& setting, const QString& value, std::optional<qint64> firma_id) {
    db.ayar_kaydet(setting.key, value, firma_id);
}

std::shared_ptr<CredentialStore> credential_store(DatabaseManager& db) {
    // Made only when db has none, so a store handed in beforehand is kept.
    if (!db.credential_store()) {
        db.set_credential_store(std::make_shared<SystemCredentialStore>(db.ledger_folder()));
    }
    return db.credential_store();
}

CredentialRead smtp_password(DatabaseManager& db) {
    return credential_store(db)->fetch(settings_key::kSmtpPassword);
}

void smtp_password_async(DatabaseManager& db, QObject* context, std::function<void(CredentialRead)> done) {
    credential_store(db)->fetch_async(settings_key::kSmtpPassword, context, std::move(done));
}

std::pair<bool, QString> set_smtp_password(DatabaseManager& db, const QString& secret) {
    return credential_store(db)->write(settings_key::kSmtpPassword, secret);
}

std::pair<bool, QString> move_clear_text_password(DatabaseManager& db) {
    const std::optional<QString> row = db.ayar_getir(settings_key::kSmtpPassword);
    // An empty row counts as nothing to move, which makes a repeated call harmless after the row
    // was emptied.
    if (!row || row->isEmpty()) {
        return {true, {}};
    }
    const std::shared_ptr<CredentialStore> store = credential_store(db);
    if (!store->fetch(settings_key::kSmtpPassword).found()) {
        const auto [stored, message] = store->write(settings_key::kSmtpPassword, *row);
        if (!stored) {
            return {false, message};
        }
    }
    // Comes last on purpose: emptying the row before the store has the password could lose the
    // only copy if the write failed.
    db.ayar_guvenli_temizle(settings_key::kSmtpPassword);
    return {true, {}};
}

} // namespace settings
