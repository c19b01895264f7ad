#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include "database/settings_keys.h"
#include "utils/credential_store.h"

#include <QFileInfo>

using namespace db_internal;

// ---- Settings ----

namespace {

// Overwrites deleted content with zeros while it lives.
class SecureDelete final {
public:
    explicit SecureDelete(sqlite::Connection* connection) : connection_(connection) {
        if (connection_) {
            connection_->execute(QStringLiteral("PRAGMA secure_delete = ON"));
        }
    }
    ~SecureDelete() {
        try {
            if (connection_) {
                connection_->execute(QStringLiteral("PRAGMA secure_delete = OFF"));
            }
        } catch (const std::exception&) {
            // Only a slower delete later on; nothing to report.
        }
    }
    SecureDelete(const SecureDelete&) = delete;
    SecureDelete& operator=(const SecureDelete&) = delete;

private:
    sqlite::Connection* connection_;
};

} // namespace

void DatabaseManager::set_credential_store(std::shared_ptr<CredentialStore> store) {
    credential_store_ = std::move(store);
}

CredentialStore& DatabaseManager::credential_store() {
    if (!credential_store_) {
        // Beside the ledger this connection has open.
        QString folder = data_folder();
        for (const RowMap& row : execute_query(QStringLiteral("PRAGMA database_list"))) {
            const QString file = row.value(QStringLiteral("file")).toString();
            if (row.value(QStringLiteral("name")).toString() == QStringLiteral("main") && !file.isEmpty()) {
                folder = QFileInfo(file).absolutePath();
            }
        }
        credential_store_ = std::make_shared<SystemCredentialStore>(folder);
    }
    return *credential_store_;
}

// smtp_password goes to the credential store; its row only ever holds empty text (or a password an
// earlier version left there, read until the next save).
void DatabaseManager::ayar_kaydet(const QString& anahtar, const QString& deger, std::optional<qint64> firma_id) {
    const bool secret = anahtar == settings_key::kSmtpPassword;
    if (secret) {
        const auto [stored, message] = credential_store().write(anahtar, deger);
        if (!stored) {
            throw DatabaseError(kUpdatePrefix + message);
        }
    }
    const QString row_value = secret ? QString() : deger;
    const bool exists = !execute_query(QStringLiteral("SELECT id FROM ayarlar WHERE anahtar = ?"), {anahtar}).isEmpty();
    if (exists) {
        // A password an earlier version kept in the row must not linger in the page's free space.
        const SecureDelete wipe(secret ? &connection_ : nullptr);
        execute_update(QStringLiteral("UPDATE ayarlar SET deger = ?, firma_id = ? WHERE anahtar = ?"),
                       {row_value, optional_id(firma_id), anahtar});
    } else {
        execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger, firma_id) VALUES (?, ?, ?)"),
                       {anahtar, row_value, optional_id(firma_id)});
    }
}

std::optional<QString> DatabaseManager::ayar_getir(const QString& anahtar) {
    if (anahtar == settings_key::kSmtpPassword) {
        if (std::optional<QString> stored = credential_store().read(anahtar)) {
            return stored;
        }
    }
    const RowList rows =
        execute_query(QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = ? ORDER BY id LIMIT 1"), {anahtar});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first().value(QStringLiteral("deger")).toString();
}

QMap<QString, QString> DatabaseManager::tum_ayarlari_getir() {
    QMap<QString, QString> settings;
    for (const RowMap& row : execute_query(QStringLiteral("SELECT anahtar, deger FROM ayarlar ORDER BY id"), {})) {
        settings.insert(row.value(QStringLiteral("anahtar")).toString(), row.value(QStringLiteral("deger")).toString());
    }
    if (std::optional<QString> stored = credential_store().read(settings_key::kSmtpPassword)) {
        settings.insert(settings_key::kSmtpPassword, *stored);
    }
    return settings;
}

bool DatabaseManager::kurulum_tamamlandi_mi() {
    return ayar_getir(settings_key::kIsSetupCompleted) == settings_value::kOn;
}

void DatabaseManager::kurulum_tamamla() {
    ayar_kaydet(settings_key::kIsSetupCompleted, settings_value::kOn);
}
