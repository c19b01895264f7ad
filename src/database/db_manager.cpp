#include "database/db_manager.h"

#include "utils/credential_store.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <vector>

static void init_schema_resource() {
    Q_INIT_RESOURCE(schema);
}

namespace {

// A failure with SQLite's (or the file system's) own message; public operations add their prefix.
struct SqliteFailure final : std::runtime_error {
    explicit SqliteFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

const QString kStartupPrefix = QStringLiteral("Veritabanı başlatma hatası: ");
const QString kQueryPrefix = QStringLiteral("Sorgu hatası: ");
const QString kUpdatePrefix = QStringLiteral("Güncelleme hatası: ");
const QString kCarryOverPrefix = QStringLiteral("Devir işlemi hatası: ");

const QStringList kFirmaFields = {"firma_adi", "yetkili", "telefon", "adres", "logo_yolu"};
const QStringList kCariOptionalFields = {"yetkili", "telefon", "email", "adres", "vergi_dairesi", "vergi_no"};
const QStringList kCariFields = {"cari_kodu", "unvan", "yetkili",       "telefon",
                                 "email",     "adres", "vergi_dairesi", "vergi_no"};
const QStringList kHareketFields = {"tarih", "islem_turu", "tutar", "aciklama"};

const char* const kArchiveTable = R"(
CREATE TABLE IF NOT EXISTS hareketler_arsiv (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cari_id INTEGER NOT NULL,
    tarih DATE NOT NULL,
    islem_turu TEXT NOT NULL,
    tutar REAL NOT NULL DEFAULT 0,
    aciklama TEXT,
    donem TEXT NOT NULL,
    kayit_tarihi TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (cari_id) REFERENCES cariler (id)
);
CREATE INDEX IF NOT EXISTS idx_hareketler_arsiv_cari_donem ON hareketler_arsiv (cari_id, donem);
)";

const char* const kRebuildTotals = "DELETE FROM cari_toplamlari;"
                                   "INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi;";

// The columns that the account list adds to each account row.
const QString kCariListSelect = QStringLiteral(
    "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, t.son_islem AS son_islem "
    "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id WHERE c.firma_id = ?1 ");

QString read_schema() {
    init_schema_resource();
    QFile file(QStringLiteral(":/database/schema.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw SqliteFailure(QStringLiteral("schema.sql bulunamadı"));
    }
    return QString::fromUtf8(file.readAll());
}

QVariant optional_id(std::optional<qint64> id) {
    return id ? QVariant(*id) : QVariant();
}

} // namespace

DatabaseError::DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

// A prepared statement kept for the life of the connection, with its column names read once.
class DatabaseManager::Statement final {
public:
    Statement(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt_);
            throw SqliteFailure(message);
        }
        const int count = sqlite3_column_count(stmt_);
        for (int i = 0; i < count; ++i) {
            names_.append(QString::fromUtf8(sqlite3_column_name(stmt_, i)));
        }
        for (int i = 0; i < count; ++i) {
            prototype_.insert(names_[i], QVariant());
        }
        // The map's key order, as column positions (a repeated name keeps its last column, as an insert would).
        for (auto it = prototype_.cbegin(); it != prototype_.cend(); ++it) {
            sorted_columns_.push_back(int(names_.lastIndexOf(it.key())));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QVariantList& params) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        for (int i = 0; i < params.size(); ++i) {
            check(bind_one(i + 1, params[i]));
        }
    }

    RowList fetch_all() {
        RowList rows;
        // The same statement tends to return about as many rows as last time (the account list on
        // every keystroke): reserving that many saves the list's regrowth.
        rows.reserve(last_count_);
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            rows.append(current_row());
        }
        finish(rc);
        last_count_ = rows.size();
        return rows;
    }

    void run() {
        const int rc = sqlite3_step(stmt_);
        finish(rc == SQLITE_ROW ? SQLITE_DONE : rc);
    }

private:
    int bind_one(int index, const QVariant& value) {
        if (value.isNull()) {
            return sqlite3_bind_null(stmt_, index);
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return sqlite3_bind_int64(stmt_, index, value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(stmt_, index, value.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return sqlite3_bind_blob(stmt_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            return sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }

    QVariant column_value(int i) const {
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                              sqlite3_column_bytes(stmt_, i)));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i)));
        default:
            return QVariant();
        }
    }

    // Each row starts as a copy of a row with every column name and no values: cloning that tree is
    // cheaper than inserting the names one by one, and the values then go in by position.
    RowMap current_row() const {
        RowMap row = prototype_;
        auto slot = row.begin();
        for (int i : sorted_columns_) {
            *slot = column_value(i);
            ++slot;
        }
        return row;
    }

    void check(int rc) {
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_reset(stmt_);
            throw SqliteFailure(message);
        }
    }

    // Resets the statement so it holds no lock between calls; throws when the step failed.
    void finish(int rc) {
        const QString message = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) {
            throw SqliteFailure(message);
        }
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QStringList names_;
    RowMap prototype_;
    std::vector<int> sorted_columns_;
    qsizetype last_count_ = 0;
};

std::unique_ptr<DatabaseManager> DatabaseManager::shared_;

DatabaseManager& DatabaseManager::instance() {
    if (!shared_) {
        std::unique_ptr<DatabaseManager> manager(new DatabaseManager());
        manager->open(_get_db_path());
        shared_ = std::move(manager);
    }
    return *shared_;
}

void DatabaseManager::close() {
    shared_.reset();
}

DatabaseManager::DatabaseManager() = default;

DatabaseManager::~DatabaseManager() {
    statements_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
    }
}

QString DatabaseManager::data_folder() {
#ifdef Q_OS_WIN
    const QString appdata = qEnvironmentVariable("APPDATA");
    if (appdata.isEmpty()) {
        throw DatabaseError(kStartupPrefix + QStringLiteral("APPDATA ortam değişkeni tanımlı değil"));
    }
    const QString folder = QDir(appdata).filePath(QStringLiteral("KuveltaVeresiye"));
#else
    const QString folder = QDir(QDir::homePath()).filePath(QStringLiteral(".kuveltaveresiye"));
#endif
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            throw DatabaseError(kStartupPrefix + QStringLiteral("Veri klasörü oluşturulamadı: ") + folder);
        }
        // It holds customer data, the password hash and the backups.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ExeUser);
    }
    return folder;
}

QString DatabaseManager::_get_db_path() {
    return QDir(data_folder()).filePath(QStringLiteral("kuvelta.db"));
}

void DatabaseManager::apply_schema_to(const QString& db_path) {
    DatabaseManager manager;
    manager.open(db_path);
}

void DatabaseManager::open(const QString& path) {
    try {
        const QByteArray utf8 = QDir::toNativeSeparators(path).toUtf8();
        if (sqlite3_open_v2(utf8.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            throw SqliteFailure(db_ ? QString::fromUtf8(sqlite3_errmsg(db_))
                                    : QStringLiteral("Veritabanı dosyası açılamadı: ") + path);
        }
        apply_schema();
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kStartupPrefix + failure.message());
    }
}

void DatabaseManager::apply_schema() {
    const bool had_totals =
        !run_query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'cari_toplamlari'"), {})
             .isEmpty();
    // A ledger written before the totals existed gets them filled once from its transactions, in the
    // same transaction, so a failed fill leaves no empty totals table behind to be trusted next time.
    run_script(QStringLiteral("BEGIN IMMEDIATE;") + read_schema() + QString::fromUtf8(kArchiveTable) +
               (had_totals ? QString() : QString::fromUtf8(kRebuildTotals)) + QStringLiteral("COMMIT;"));
}

void DatabaseManager::rebuild_account_totals() {
    run_script(QString::fromUtf8(kRebuildTotals));
}

DatabaseManager::Statement& DatabaseManager::prepare(const QString& query) {
    auto found = statements_.find(query);
    if (found == statements_.end()) {
        found = statements_.emplace(query, std::make_unique<Statement>(db_, query)).first;
    }
    return *found->second;
}

RowList DatabaseManager::run_query(const QString& query, const QVariantList& params) {
    Statement& statement = prepare(query);
    statement.bind(params);
    return statement.fetch_all();
}

qint64 DatabaseManager::run_update(const QString& query, const QVariantList& params) {
    Statement& statement = prepare(query);
    statement.bind(params);
    statement.run();
    return sqlite3_last_insert_rowid(db_);
}

void DatabaseManager::run_script(const QString& script) {
    char* error = nullptr;
    if (sqlite3_exec(db_, script.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db_));
        sqlite3_free(error);
        if (transaction_depth_ == 0 && !sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw SqliteFailure(message);
    }
}

RowList DatabaseManager::execute_query(const QString& query, const QVariantList& params) {
    try {
        return run_query(query, params);
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kQueryPrefix + failure.message());
    }
}

qint64 DatabaseManager::execute_update(const QString& query, const QVariantList& params) {
    try {
        return run_update(query, params);
    } catch (const SqliteFailure& failure) {
        if (transaction_depth_ == 0 && !sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw DatabaseError(kUpdatePrefix + failure.message());
    }
}

void DatabaseManager::in_transaction(const std::function<void()>& fn) {
    if (transaction_depth_ > 0) {
        fn();
        return;
    }
    try {
        run_script(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kUpdatePrefix + failure.message());
    }
    ++transaction_depth_;
    try {
        fn();
        run_script(QStringLiteral("COMMIT"));
        --transaction_depth_;
    } catch (...) {
        --transaction_depth_;
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        try {
            throw;
        } catch (const SqliteFailure& failure) {
            throw DatabaseError(kUpdatePrefix + failure.message());
        }
    }
}

void DatabaseManager::update_fields(const QString& table, const QStringList& allowed, qint64 id,
                                    const QVariantMap& fields) {
    QStringList assignments;
    QVariantList values;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (allowed.contains(it.key())) {
            assignments.append(it.key() + QStringLiteral(" = ?"));
            values.append(it.value());
        }
    }
    if (assignments.isEmpty()) {
        return;
    }
    values.append(id);
    execute_update(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, assignments.join(QStringLiteral(", "))),
                   values);
}

// ---- Companies ----

qint64 DatabaseManager::firma_ekle(const QString& firma_adi, const QVariant& yetkili, const QVariant& telefon,
                                   const QVariant& adres, const QVariant& logo_yolu) {
    return execute_update(
        QStringLiteral("INSERT INTO firmalar (firma_adi, yetkili, telefon, adres, logo_yolu) VALUES (?, ?, ?, ?, ?)"),
        {firma_adi, yetkili, telefon, adres, logo_yolu});
}

std::optional<RowMap> DatabaseManager::firma_getir(std::optional<qint64> firma_id) {
    const RowList rows =
        firma_id && *firma_id != 0
            ? execute_query(QStringLiteral("SELECT * FROM firmalar WHERE id = ?"), {*firma_id})
            : execute_query(QStringLiteral("SELECT * FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1"), {});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

void DatabaseManager::firma_guncelle(qint64 firma_id, const QVariantMap& fields) {
    update_fields(QStringLiteral("firmalar"), kFirmaFields, firma_id, fields);
}

// ---- Accounts ----

qint64 DatabaseManager::cari_ekle(qint64 firma_id, const QString& cari_kodu, const QString& unvan,
                                  const QVariantMap& fields) {
    QVariantList values = {firma_id, cari_kodu, unvan};
    for (const QString& name : kCariOptionalFields) {
        values.append(fields.value(name));
    }
    return execute_update(QStringLiteral("INSERT INTO cariler (firma_id, cari_kodu, unvan, yetkili, telefon, email, "
                                         "adres, vergi_dairesi, vergi_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
}

RowList DatabaseManager::cari_listele(std::optional<qint64> firma_id, const QString& arama) {
    if (arama.isEmpty()) {
        return execute_query(kCariListSelect + QStringLiteral("ORDER BY c.unvan"), {optional_id(firma_id)});
    }
    return execute_query(kCariListSelect + QStringLiteral("AND (c.unvan LIKE '%' || ?2 || '%' OR c.cari_kodu LIKE '%' "
                                                          "|| ?2 || '%') ORDER BY c.unvan"),
                         {optional_id(firma_id), arama});
}

std::optional<RowMap> DatabaseManager::cari_getir(qint64 cari_id) {
    const RowList rows =
        execute_query(QStringLiteral("SELECT c.*, COALESCE(t.toplam_borc, 0.0) AS toplam_borc, "
                                     "COALESCE(t.toplam_alacak, 0.0) AS toplam_alacak, "
                                     "COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye "
                                     "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id WHERE c.id = ?"),
                      {cari_id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

void DatabaseManager::cari_guncelle(qint64 cari_id, const QVariantMap& fields) {
    update_fields(QStringLiteral("cariler"), kCariFields, cari_id, fields);
}

void DatabaseManager::cari_sil(qint64 cari_id) {
    // The account row goes first so the totals trigger skips the rows of an account that is gone.
    in_transaction([&] {
        execute_update(QStringLiteral("DELETE FROM cariler WHERE id = ?"), {cari_id});
        execute_update(QStringLiteral("DELETE FROM hareketler WHERE cari_id = ?"), {cari_id});
    });
}

// ---- Transactions ----

qint64 DatabaseManager::hareket_ekle(qint64 cari_id, const QString& tarih, const QString& islem_turu, double tutar,
                                     const QVariant& aciklama) {
    return execute_update(
        QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) VALUES (?, ?, ?, ?, ?)"),
        {cari_id, tarih, islem_turu, tutar, aciklama});
}

RowList DatabaseManager::hareket_listele(qint64 cari_id) {
    return execute_query(QStringLiteral("SELECT * FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC, id DESC"),
                         {cari_id});
}

std::optional<RowMap> DatabaseManager::hareket_getir(qint64 hareket_id) {
    const RowList rows = execute_query(QStringLiteral("SELECT * FROM hareketler WHERE id = ?"), {hareket_id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

void DatabaseManager::hareket_guncelle(qint64 hareket_id, const QVariantMap& fields) {
    update_fields(QStringLiteral("hareketler"), kHareketFields, hareket_id, fields);
}

void DatabaseManager::hareket_sil(qint64 hareket_id) {
    execute_update(QStringLiteral("DELETE FROM hareketler WHERE id = ?"), {hareket_id});
}

// ---- Settings ----

namespace {

// Kept in the credential store; its row only ever holds empty text (or a password an earlier version left).
const QString kSmtpPasswordKey = QStringLiteral("smtp_password");

// Overwrites deleted content with zeros while it lives.
struct SecureDelete {
    explicit SecureDelete(sqlite3* db) : db_(db) {
        if (db_) {
            sqlite3_exec(db_, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
        }
    }
    ~SecureDelete() {
        if (db_) {
            sqlite3_exec(db_, "PRAGMA secure_delete = OFF", nullptr, nullptr, nullptr);
        }
    }
    SecureDelete(const SecureDelete&) = delete;
    SecureDelete& operator=(const SecureDelete&) = delete;
    sqlite3* db_;
};

} // namespace

void DatabaseManager::set_credential_store(std::shared_ptr<CredentialStore> store) {
    credential_store_ = std::move(store);
}

CredentialStore& DatabaseManager::credential_store() {
    if (!credential_store_) {
        const char* file = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
        const QString folder = file && *file ? QFileInfo(QString::fromUtf8(file)).absolutePath() : data_folder();
        credential_store_ = std::make_shared<SystemCredentialStore>(folder);
    }
    return *credential_store_;
}

void DatabaseManager::ayar_kaydet(const QString& anahtar, const QString& deger, std::optional<qint64> firma_id) {
    const bool secret = anahtar == kSmtpPasswordKey;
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
        const SecureDelete wipe(secret ? db_ : nullptr);
        execute_update(QStringLiteral("UPDATE ayarlar SET deger = ?, firma_id = ? WHERE anahtar = ?"),
                       {row_value, optional_id(firma_id), anahtar});
    } else {
        execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger, firma_id) VALUES (?, ?, ?)"),
                       {anahtar, row_value, optional_id(firma_id)});
    }
}

std::optional<QString> DatabaseManager::ayar_getir(const QString& anahtar) {
    if (anahtar == kSmtpPasswordKey) {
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
    if (std::optional<QString> stored = credential_store().read(kSmtpPasswordKey)) {
        settings.insert(kSmtpPasswordKey, *stored);
    }
    return settings;
}

bool DatabaseManager::kurulum_tamamlandi_mi() {
    return ayar_getir(QStringLiteral("is_setup_completed")) == "1";
}

void DatabaseManager::kurulum_tamamla() {
    ayar_kaydet(QStringLiteral("is_setup_completed"), QStringLiteral("1"));
}

// ---- Statistics ----

namespace {

RowMap first_or(const RowList& rows, const RowMap& fallback) {
    return rows.isEmpty() ? fallback : rows.first();
}

} // namespace

RowMap DatabaseManager::toplam_istatistikler(std::optional<qint64> firma_id) {
    return execute_query(QStringLiteral("SELECT COALESCE(SUM(toplam_borc), 0.0) AS toplam_borc, "
                                        "COALESCE(SUM(toplam_alacak), 0.0) AS toplam_alacak, "
                                        "COALESCE(SUM(toplam_alacak), 0.0) - COALESCE(SUM(toplam_borc), 0.0) "
                                        "AS net_bakiye FROM cari_toplamlari WHERE firma_id = ?"),
                         {optional_id(firma_id)})
        .first();
}

RowList DatabaseManager::get_monthly_transaction_stats(std::optional<qint64> firma_id) {
    return execute_query(
        QStringLiteral("SELECT strftime('%Y-%m', h.tarih) AS ay, "
                       "COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0) AS borc, "
                       "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) "
                       "AS alacak "
                       "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                       "WHERE c.firma_id = ? AND h.tarih >= date('now', '-12 months') "
                       "GROUP BY ay ORDER BY ay"),
        {optional_id(firma_id)});
}

RowList DatabaseManager::get_top_debtors(std::optional<qint64> firma_id, int limit) {
    return execute_query(QStringLiteral("SELECT c.unvan AS unvan, t.toplam_borc - t.toplam_alacak AS bakiye "
                                        "FROM cari_toplamlari t JOIN cariler c ON c.id = t.cari_id "
                                        "WHERE t.firma_id = ? AND t.toplam_borc - t.toplam_alacak > 0 "
                                        "ORDER BY bakiye DESC LIMIT ?"),
                         {optional_id(firma_id), limit});
}

RowMap DatabaseManager::get_peak_month(std::optional<qint64> firma_id) {
    return first_or(
        execute_query(QStringLiteral("SELECT strftime('%Y-%m', h.tarih) AS ay, SUM(h.tutar) AS toplam_hacim "
                                     "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                                     "WHERE c.firma_id = ? GROUP BY ay "
                                     "ORDER BY toplam_hacim DESC LIMIT 1"),
                      {optional_id(firma_id)}),
        RowMap{{QStringLiteral("ay"), QStringLiteral("-")}, {QStringLiteral("toplam_hacim"), 0.0}});
}

RowMap DatabaseManager::get_this_month_stats(std::optional<qint64> firma_id) {
    // The range lets the date index serve; the month test keeps the exact rule for odd date texts.
    return execute_query(
               QStringLiteral(
                   "SELECT COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0) AS aylik_borc, "
                   "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) "
                   "AS aylik_tahsilat "
                   "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                   "WHERE c.firma_id = ? AND h.tarih >= date('now', 'start of month') "
                   "AND h.tarih < date('now', 'start of month', '+1 month') "
                   "AND strftime('%Y-%m', h.tarih) = strftime('%Y-%m', 'now')"),
               {optional_id(firma_id)})
        .first();
}

// ---- Year-end carry-over and archive ----

bool DatabaseManager::yil_devri_yap(const QString& donem_yili) {
    struct CarryOver {
        qint64 cari_id;
        double bakiye;
    };
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString aciklama = donem_yili + QStringLiteral(" Yılı Devir Bakiyesi");
    // Only a transaction this call began is rolled back: a failed BEGIN leaves the caller's own alone.
    bool begun = false;
    try {
        run_script(QStringLiteral("BEGIN IMMEDIATE"));
        begun = true;
        ++transaction_depth_;
        // The totals triggers are set aside while the period is emptied and rebuilt once at the end.
        for (const RowMap& trigger : run_query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                                              "AND name LIKE 'trg_hareketler_toplam_%'"),
                                               {})) {
            run_script(QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger.value(QStringLiteral("name")).toString()));
        }
        run_update(QStringLiteral("INSERT INTO hareketler_arsiv (cari_id, tarih, islem_turu, tutar, aciklama, donem) "
                                  "SELECT cari_id, tarih, islem_turu, tutar, aciklama, ? FROM hareketler ORDER BY id"),
                   {donem_yili});
        std::vector<CarryOver> carry_overs;
        for (const RowMap& row : run_query(QStringLiteral("SELECT c.id AS cari_id, COALESCE(t.toplam_borc, 0.0) - "
                                                          "COALESCE(t.toplam_alacak, 0.0) AS bakiye FROM cariler c "
                                                          "LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                                                          "ORDER BY c.id"),
                                           {})) {
            const double bakiye = row.value(QStringLiteral("bakiye")).toDouble();
            if (std::abs(bakiye) > 0.001) {
                carry_overs.push_back({row.value(QStringLiteral("cari_id")).toLongLong(), bakiye});
            }
        }
        run_update(QStringLiteral("DELETE FROM hareketler"), {});
        for (const CarryOver& carry : carry_overs) {
            run_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {carry.cari_id, today, carry.bakiye > 0 ? QStringLiteral("BORC") : QStringLiteral("ALACAK"),
                        std::abs(carry.bakiye), aciklama});
        }
        run_script(read_schema());
        rebuild_account_totals();
        run_script(QStringLiteral("COMMIT"));
        --transaction_depth_;
        return true;
    } catch (const std::exception& failure) {
        if (begun) {
            --transaction_depth_;
            if (!sqlite3_get_autocommit(db_)) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        throw DatabaseError(kCarryOverPrefix + QString::fromUtf8(failure.what()));
    }
}

RowList DatabaseManager::get_arsiv_hareketler(qint64 cari_id, const QString& donem) {
    return execute_query(QStringLiteral("SELECT * FROM hareketler_arsiv WHERE cari_id = ? AND donem = ? "
                                        "ORDER BY tarih DESC, id DESC"),
                         {cari_id, donem});
}
