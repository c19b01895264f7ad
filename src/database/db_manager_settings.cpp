#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include "database/settings_keys.h"

#include <QFileInfo>

#include <sqlite3.h>

using namespace db_internal;

// ---- Settings ----

namespace {

// Overwrites deleted content with zeros while it lives, whatever the library's default (Debian builds
// SQLite with it on, others do not), and leaves the connection as it found it.
class SecureDelete final {
public:
    explicit SecureDelete(sqlite::Connection* connection) : connection_(connection) {
        if (connection_) {
            was_on_ = secure_delete_on(connection_->handle());
            connection_->execute(QStringLiteral("PRAGMA secure_delete = ON"));
        }
    }
    ~SecureDelete() {
        try {
            if (connection_ && !was_on_) {
                connection_->execute(QStringLiteral("PRAGMA secure_delete = OFF"));
            }
        } catch (const std::exception&) {
            // Only a slower delete later on; nothing to report.
        }
    }
    SecureDelete(const SecureDelete&) = delete;
    SecureDelete& operator=(const SecureDelete&) = delete;

private:
    // The pragma's current value, read without changing it.
    static bool secure_delete_on(sqlite3* handle) {
        sqlite3_stmt* statement = nullptr;
        bool on = false;
        if (sqlite3_prepare_v2(handle, "PRAGMA secure_delete", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            on = sqlite3_column_int(statement, 0) != 0;
        }
        sqlite3_finalize(statement);
        return on;
    }

    sqlite::Connection* connection_;
    bool was_on_ = false;
};

} // namespace

void DatabaseManager::set_credential_store(std::shared_ptr<CredentialStore> store) {
    credential_store_ = std::move(store);
}

QString DatabaseManager::ledger_folder() {
    QString folder = data_folder();
    for (const RowMap& row : execute_query(QStringLiteral("PRAGMA database_list"))) {
        const QString file = row.value(QStringLiteral("file")).toString();
        if (row.value(QStringLiteral("name")).toString() == QStringLiteral("main") && !file.isEmpty()) {
            folder = QFileInfo(file).absolutePath();
        }
    }
    return folder;
}

// Secrets never reach the table: smtp_password lives in the settings' credential store, and its row only
// ever holds empty text (or a password an earlier version left there, until it is moved out).
void DatabaseManager::ayar_kaydet(const QString& anahtar, const QString& deger, std::optional<qint64> firma_id) {
    if (anahtar == settings_key::kSmtpPassword && !deger.isEmpty()) {
        throw DatabaseError(kUpdatePrefix + QStringLiteral("SMTP şifresi veritabanına yazılmaz."));
    }
    const bool exists = !execute_query(QStringLiteral("SELECT id FROM ayarlar WHERE anahtar = ?"), {anahtar}).isEmpty();
    if (exists) {
        // A password an earlier version kept in the row must not linger in the page's free space.
        const SecureDelete wipe(anahtar == settings_key::kSmtpPassword ? &connection_ : nullptr);
        execute_update(QStringLiteral("UPDATE ayarlar SET deger = ?, firma_id = ? WHERE anahtar = ?"),
                       {deger, optional_id(firma_id), anahtar});
    } else {
        execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger, firma_id) VALUES (?, ?, ?)"),
                       {anahtar, deger, optional_id(firma_id)});
    }
}

void DatabaseManager::ayar_guvenli_temizle(const QString& anahtar) {
    const SecureDelete wipe(&connection_);
    execute_update(QStringLiteral("UPDATE ayarlar SET deger = '' WHERE anahtar = ?"), {anahtar});
}

std::optional<QString> DatabaseManager::ayar_getir(const QString& anahtar) {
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
    return settings;
}

bool DatabaseManager::kurulum_tamamlandi_mi() {
    return ayar_getir(settings_key::kIsSetupCompleted) == settings_value::kOn;
}

void DatabaseManager::kurulum_tamamla() {
    ayar_kaydet(settings_key::kIsSetupCompleted, settings_value::kOn);
}
