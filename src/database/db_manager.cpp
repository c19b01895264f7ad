#include "database/db_manager.h"

#include "database/settings_keys.h"
#include "utils/credential_store.h"
#include "utils/format.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

static void init_schema_resource() {
    Q_INIT_RESOURCE(schema);
}

namespace {

using SqliteFailure = sqlite::Failure;

const QString kStartupPrefix = QStringLiteral("Veritabanı başlatma hatası: ");
const QString kQueryPrefix = QStringLiteral("Sorgu hatası: ");
const QString kUpdatePrefix = QStringLiteral("Güncelleme hatası: ");
const QString kCarryOverPrefix = QStringLiteral("Devir işlemi hatası: ");

const QStringList kFirmaFields = {QStringLiteral("firma_adi"), QStringLiteral("yetkili"), QStringLiteral("telefon"),
                                  QStringLiteral("adres"), QStringLiteral("logo_yolu")};
const QStringList kCariOptionalFields = {QStringLiteral("yetkili"),       QStringLiteral("telefon"),
                                         QStringLiteral("email"),         QStringLiteral("adres"),
                                         QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")};
const QStringList kCariFields = {QStringLiteral("cari_kodu"),     QStringLiteral("unvan"),   QStringLiteral("yetkili"),
                                 QStringLiteral("telefon"),       QStringLiteral("email"),   QStringLiteral("adres"),
                                 QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")};
const QStringList kHareketFields = {QStringLiteral("tarih"), QStringLiteral("islem_turu"), QStringLiteral("tutar"),
                                    QStringLiteral("aciklama")};

// Long enough for another program that opens the ledger for a moment (a backup tool), short
// enough that the operator never waits on a frozen window.
constexpr int kBusyTimeoutMs = 5000;

// A search text this long is matched literally: SQLite refuses very long LIKE patterns, and no
// stored code or title is this long.
constexpr qsizetype kLiteralSearchFrom = 1000;

const QString kMissingHareket = QStringLiteral("Hareket bulunamadı (silinmiş ya da arşive taşınmış olabilir).");
const QString kMissingCari = QStringLiteral("Cari bulunamadı (silinmiş olabilir).");
const QString kMissingFirma = QStringLiteral("Firma bulunamadı.");

// Tables of a ledger with the columns this version reads and writes. A table that is not required
// is created when missing.
struct LedgerTable {
    QString name;
    QStringList columns;
    bool required;
};
const QList<LedgerTable> kLedgerTables = {
    {QStringLiteral("firmalar"),
     {QStringLiteral("id"), QStringLiteral("firma_adi"), QStringLiteral("yetkili"), QStringLiteral("telefon"),
      QStringLiteral("adres"), QStringLiteral("logo_yolu"), QStringLiteral("aktif")},
     true},
    {QStringLiteral("cariler"),
     {QStringLiteral("id"), QStringLiteral("firma_id"), QStringLiteral("cari_kodu"), QStringLiteral("unvan"),
      QStringLiteral("yetkili"), QStringLiteral("telefon"), QStringLiteral("email"), QStringLiteral("adres"),
      QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")},
     true},
    {QStringLiteral("hareketler"),
     {QStringLiteral("id"), QStringLiteral("cari_id"), QStringLiteral("tarih"), QStringLiteral("islem_turu"),
      QStringLiteral("tutar"), QStringLiteral("aciklama")},
     true},
    {QStringLiteral("ayarlar"),
     {QStringLiteral("id"), QStringLiteral("anahtar"), QStringLiteral("deger"), QStringLiteral("firma_id")},
     true},
    {QStringLiteral("hareketler_arsiv"),
     {QStringLiteral("id"), QStringLiteral("cari_id"), QStringLiteral("tarih"), QStringLiteral("islem_turu"),
      QStringLiteral("tutar"), QStringLiteral("aciklama"), QStringLiteral("donem"), QStringLiteral("kayit_tarihi")},
     false},
    {QStringLiteral("cari_toplamlari"),
     {QStringLiteral("cari_id"), QStringLiteral("toplam_borc"), QStringLiteral("toplam_alacak"),
      QStringLiteral("son_islem"), QStringLiteral("firma_id")},
     false},
};

// Our own triggers and view. Any other trigger in a file is SQL that our writes would run.
const QStringList kOwnTriggers = {
    QStringLiteral("trg_hareketler_toplam_ekle"), QStringLiteral("trg_hareketler_toplam_guncelle"),
    QStringLiteral("trg_hareketler_toplam_sil"),  QStringLiteral("trg_cariler_toplam_sil"),
    QStringLiteral("trg_cariler_toplam_ekle"),    QStringLiteral("trg_cariler_toplam_guncelle"),
    QStringLiteral("trg_hareketler_tutar_ekle"),  QStringLiteral("trg_hareketler_tutar_guncelle")};

// Constant statements: names read out of a file never become SQL.
const char* const kDropTotalsTriggers = "DROP TRIGGER IF EXISTS trg_hareketler_toplam_ekle;"
                                        "DROP TRIGGER IF EXISTS trg_hareketler_toplam_guncelle;"
                                        "DROP TRIGGER IF EXISTS trg_hareketler_toplam_sil;";
const char* const kDropOwnObjects = "DROP TRIGGER IF EXISTS trg_hareketler_toplam_ekle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_toplam_guncelle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_toplam_sil;"
                                    "DROP TRIGGER IF EXISTS trg_cariler_toplam_sil;"
                                    "DROP TRIGGER IF EXISTS trg_cariler_toplam_ekle;"
                                    "DROP TRIGGER IF EXISTS trg_cariler_toplam_guncelle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_tutar_ekle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_tutar_guncelle;"
                                    "DROP VIEW IF EXISTS cari_toplam_hesabi;"
                                    "DROP TABLE IF EXISTS cari_toplamlari;";

struct FieldLimit {
    const char* column;
    int limit;
    QString label;
};
const QList<FieldLimit> kFieldLimits = {
    {"firma_adi", 200, QStringLiteral("Firma adı")},  {"cari_kodu", 50, QStringLiteral("Cari kodu")},
    {"unvan", 200, QStringLiteral("Ünvan")},          {"yetkili", 100, QStringLiteral("Yetkili")},
    {"telefon", 30, QStringLiteral("Telefon")},       {"email", 254, QStringLiteral("E-posta")},
    {"adres", 500, QStringLiteral("Adres")},          {"vergi_dairesi", 100, QStringLiteral("Vergi dairesi")},
    {"vergi_no", 20, QStringLiteral("Vergi no")},     {"aciklama", 500, QStringLiteral("Açıklama")},
    {"logo_yolu", 4096, QStringLiteral("Logo yolu")},
};

// Longer input is refused with the field's name instead of being cut.
void check_lengths(const QVariantMap& values) {
    for (const FieldLimit& field : kFieldLimits) {
        const QVariant value = values.value(QLatin1String(field.column));
        if (!value.isNull() && value.toString().size() > field.limit) {
            throw DatabaseError(QStringLiteral("Güncelleme hatası: %1 en fazla %2 karakter olabilir (girilen: %3).")
                                    .arg(field.label)
                                    .arg(field.limit)
                                    .arg(value.toString().size()));
        }
    }
}

// An amount is stored only as a finite number, never as text that every sum would count as 0.
void check_amount(const QVariant& tutar) {
    bool numeric = false;
    switch (tutar.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        numeric = true;
        break;
    default:
        break;
    }
    if (!numeric || !std::isfinite(tutar.toDouble())) {
        throw DatabaseError(
            QStringLiteral("Güncelleme hatası: Tutar geçerli bir sayı olmalıdır (girilen: %1).").arg(tutar.toString()));
    }
}

void restrict_to_owner(const QString& path, bool folder) {
    QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (folder) {
        owner |= QFile::ExeOwner;
    }
    QFile::setPermissions(path, owner);
}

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

std::unique_ptr<DatabaseManager> DatabaseManager::shared_;

DatabaseManager& DatabaseManager::instance() {
    if (!shared_) {
        const QString folder = data_folder();
        // One program per data folder: a second one would fight the first for the file's locks.
        auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("kuvelta.lock")));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError) {
                throw AlreadyRunningError(QStringLiteral("Kuvelta Veresiye bu veri klasöründe zaten çalışıyor:\n%1\n\n"
                                                         "Açık olan programı kullanın ya da kapatıp yeniden başlatın.")
                                              .arg(QDir::toNativeSeparators(folder)));
            }
            throw DatabaseError(kStartupPrefix + QStringLiteral("Kilit dosyası oluşturulamadı: ") +
                                QDir::toNativeSeparators(lock->fileName()));
        }
        restrict_to_owner(lock->fileName(), false);
        // It holds customer data, the password hash and the backups, whoever made the folder.
        restrict_to_owner(folder, true);
        std::unique_ptr<DatabaseManager> manager(new DatabaseManager());
        manager->lock_ = std::move(lock);
        manager->open(_get_db_path());
        shared_ = std::move(manager);
    }
    return *shared_;
}

void DatabaseManager::close() {
    shared_.reset();
}

namespace {

QString damage_message(const QString& damage, const QString& path) {
    const QString backups = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("backups"));
    return QStringLiteral("Veritabanı dosyası hasarlı (%1).\n\nBir yedeği geri yükleyin: program kapalıyken %2 "
                          "klasöründeki son sağlam yedeği %3 yerine kopyalayın.")
        .arg(damage, QDir::toNativeSeparators(backups), QDir::toNativeSeparators(path));
}

// quick_check's first findings on the connection, or empty when the file is sound.
QString damage_found(const sqlite::Connection& connection) {
    QStringList problems;
    try {
        sqlite::Statement check(connection, QStringLiteral("PRAGMA quick_check"));
        check.bind({});
        for (const RowMap& row : check.fetch_all().mid(0, 3)) {
            problems << row.first().toString();
        }
    } catch (const SqliteFailure& failure) {
        // A page too broken to check at all.
        problems << failure.message();
    }
    return problems == QStringList{QStringLiteral("ok")} ? QString() : problems.join(QStringLiteral("; "));
}

// The same on a connection of its own, so it can run beside the program's.
QString quick_check_of(const QString& path) {
    try {
        sqlite::Connection connection;
        connection.open(path, sqlite::Connection::Mode::ReadOnly);
        connection.set_busy_timeout(kBusyTimeoutMs);
        return damage_found(connection);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

// Reading the whole file takes a noticeable part of a second on a large ledger.
struct DatabaseManager::StartupCheck {
    std::thread thread;
    std::atomic<bool> done{false};
    QString message; // written by the thread before `done`

    explicit StartupCheck(const QString& path) {
        thread = std::thread([this, path] {
            const QString damage = quick_check_of(path);
            message = damage.isEmpty() ? QString() : damage_message(damage, path);
            done.store(true, std::memory_order_release);
        });
    }
    ~StartupCheck() {
        if (thread.joinable()) {
            thread.join();
        }
    }
    const QString& wait() {
        if (thread.joinable()) {
            thread.join();
        }
        return message;
    }
};

DatabaseManager::DatabaseManager() = default;

// The statements go before the connection they belong to.
DatabaseManager::~DatabaseManager() {
    statements_.clear();
}

std::optional<QString> DatabaseManager::startup_check_result() const {
    if (!startup_check_ || !startup_check_->done.load(std::memory_order_acquire)) {
        return startup_check_ ? std::nullopt : std::optional<QString>(QString());
    }
    return startup_check_->message;
}

void DatabaseManager::require_sound(const QString& prefix) {
    if (!startup_check_) {
        return;
    }
    const QString& message = startup_check_->wait();
    if (!message.isEmpty()) {
        throw DatabaseError(prefix + message);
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
        restrict_to_owner(folder, true);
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

void DatabaseManager::prepare_restored_copy(const QString& db_path) {
    DatabaseManager manager;
    manager.open(db_path, OpenMode::RestoreCopy);
}

int DatabaseManager::field_limit(const QString& column) {
    for (const FieldLimit& field : kFieldLimits) {
        if (column == QLatin1String(field.column)) {
            return field.limit;
        }
    }
    return 0;
}

void DatabaseManager::open(const QString& path, OpenMode mode) {
    const QString prefix = mode == OpenMode::Ledger ? kStartupPrefix : QString();
    try {
        // SQLite would create the file readable by everyone; its journal takes the file's bits.
        if (!QFileInfo::exists(path)) {
            QFile created(path);
            if (!created.open(QIODevice::WriteOnly)) {
                throw SqliteFailure(QStringLiteral("Veritabanı dosyası oluşturulamadı: ") + created.errorString());
            }
        }
        if (QFileInfo(path).isFile()) {
            restrict_to_owner(path, false);
        }
        connection_.open(path, sqlite::Connection::Mode::ReadWrite);
        connection_.set_busy_timeout(kBusyTimeoutMs);
        // A start checks the whole file beside the login window; a copy to be restored is checked at once.
        const bool sound_now = mode == OpenMode::RestoreCopy;
        check_ledger(path, sound_now);
        if (mode == OpenMode::RestoreCopy) {
            // A backup may come from anywhere: our triggers, view and totals are made afresh from this
            // program's schema, whatever the file held under those names.
            run_script(QStringLiteral("BEGIN IMMEDIATE;") + QString::fromUtf8(kDropOwnObjects) +
                       QStringLiteral("COMMIT;"));
        }
        const bool checked = apply_schema(path);
        if (mode == OpenMode::RestoreCopy) {
            check_ledger(path, true);
        }
        if (!sound_now && !checked) {
            startup_check_ = std::make_unique<StartupCheck>(path);
        }
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(prefix + failure.message());
    }
}

// Refuses a damaged file, and a non-empty one that is not a ledger, before anything is written to it.
void DatabaseManager::check_ledger(const QString& path, bool sound_now) {
    if (sound_now) {
        const QString damage = damage_found(connection_);
        if (!damage.isEmpty()) {
            throw SqliteFailure(damage_message(damage, path));
        }
    }
    const RowList objects =
        run_query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"), {});
    if (objects.isEmpty()) {
        return; // a new ledger
    }
    QStringList problems;
    for (const LedgerTable& table : kLedgerTables) {
        QStringList columns;
        for (const RowMap& row : run_query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.name})) {
            columns << row.value(QStringLiteral("name")).toString();
        }
        if (columns.isEmpty()) {
            if (table.required) {
                problems << QStringLiteral("%1 tablosu yok").arg(table.name);
            }
            continue;
        }
        QStringList missing;
        for (const QString& column : table.columns) {
            if (!columns.contains(column)) {
                missing << column;
            }
        }
        if (!missing.isEmpty()) {
            problems << QStringLiteral("%1 tablosunda eksik sütunlar: %2")
                            .arg(table.name, missing.join(QStringLiteral(", ")));
        }
    }
    for (const RowMap& object : objects) {
        const QString name = object.value(QStringLiteral("name")).toString();
        if (object.value(QStringLiteral("type")).toString() == QLatin1String("trigger") &&
            !kOwnTriggers.contains(name)) {
            problems << QStringLiteral("bu programa ait olmayan tetikleyici: %1").arg(name);
        }
    }
    if (!problems.isEmpty()) {
        throw SqliteFailure(QStringLiteral("Dosya bir Kuvelta Veresiye veritabanı değil (%1).")
                                .arg(problems.join(QStringLiteral("; "))));
    }
}

bool DatabaseManager::apply_schema(const QString& path) {
    const bool had_totals =
        !run_query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'cari_toplamlari'"), {})
             .isEmpty();
    const auto schema_version = [this] {
        return run_query(QStringLiteral("PRAGMA schema_version"), {}).first().first().toLongLong();
    };
    run_script(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const qint64 before = schema_version();
        // A ledger written before the totals existed gets them filled once from its transactions, in the
        // same transaction, so a failed fill leaves no empty totals table behind to be trusted next time.
        run_script(read_schema() + QString::fromUtf8(kArchiveTable) +
                   (had_totals ? QString() : QString::fromUtf8(kRebuildTotals)));
        // A file that had to change (a new or an older ledger) is checked before the change is kept.
        bool checked = false;
        if (schema_version() != before) {
            const QString damage = damage_found(connection_);
            if (!damage.isEmpty()) {
                throw SqliteFailure(damage_message(damage, path));
            }
            checked = true;
        }
        run_script(QStringLiteral("COMMIT"));
        return checked;
    } catch (...) {
        connection_.rollback();
        throw;
    }
}

void DatabaseManager::rebuild_account_totals() {
    run_script(QString::fromUtf8(kRebuildTotals));
}

sqlite::Statement& DatabaseManager::prepare(const QString& query) {
    auto found = statements_.find(query);
    if (found == statements_.end()) {
        found = statements_
                    .emplace(query, std::make_unique<sqlite::Statement>(connection_, query,
                                                                        sqlite::Statement::Use::Persistent))
                    .first;
    }
    return *found->second;
}

RowList DatabaseManager::run_query(const QString& query, const QVariantList& params) {
    sqlite::Statement& statement = prepare(query);
    statement.bind(params);
    return statement.fetch_all();
}

qint64 DatabaseManager::run_update(const QString& query, const QVariantList& params) {
    sqlite::Statement& statement = prepare(query);
    statement.bind(params);
    statement.run();
    return connection_.last_insert_id();
}

void DatabaseManager::run_script(const QString& script) {
    try {
        connection_.execute(script);
    } catch (const SqliteFailure&) {
        if (transaction_depth_ == 0) {
            connection_.rollback();
        }
        throw;
    }
}

RowList DatabaseManager::execute_query(const QString& query, const QVariantList& params) {
    try {
        return run_query(query, params);
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kQueryPrefix + failure.message());
    }
}

RowSet DatabaseManager::query_rows(const QString& query, const QVariantList& params) {
    try {
        sqlite::Statement& statement = prepare(query);
        statement.bind(params);
        return statement.fetch_set();
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kQueryPrefix + failure.message());
    }
}

qint64 DatabaseManager::execute_update(const QString& query, const QVariantList& params) {
    require_sound(kUpdatePrefix);
    try {
        return run_update(query, params);
    } catch (const SqliteFailure& failure) {
        if (transaction_depth_ == 0) {
            connection_.rollback();
        }
        throw DatabaseError(kUpdatePrefix + failure.message());
    }
}

void DatabaseManager::in_transaction(const std::function<void()>& fn) {
    if (transaction_depth_ > 0) {
        fn();
        return;
    }
    require_sound(kUpdatePrefix);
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
        connection_.rollback();
        try {
            throw;
        } catch (const SqliteFailure& failure) {
            throw DatabaseError(kUpdatePrefix + failure.message());
        }
    }
}

void DatabaseManager::require_change(const QString& missing) {
    if (connection_.changes() == 0) {
        throw DatabaseError(kUpdatePrefix + missing);
    }
}

void DatabaseManager::update_fields(const QString& table, const QStringList& allowed, qint64 id,
                                    const QVariantMap& fields, const QString& missing) {
    check_lengths(fields);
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
    require_change(missing);
}

// ---- Companies ----

qint64 DatabaseManager::firma_ekle(const QString& firma_adi, const QVariant& yetkili, const QVariant& telefon,
                                   const QVariant& adres, const QVariant& logo_yolu) {
    check_lengths({{QStringLiteral("firma_adi"), firma_adi},
                   {QStringLiteral("yetkili"), yetkili},
                   {QStringLiteral("telefon"), telefon},
                   {QStringLiteral("adres"), adres},
                   {QStringLiteral("logo_yolu"), logo_yolu}});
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
    update_fields(QStringLiteral("firmalar"), kFirmaFields, firma_id, fields, kMissingFirma);
}

// ---- Accounts ----

qint64 DatabaseManager::cari_ekle(qint64 firma_id, const QString& cari_kodu, const QString& unvan,
                                  const QVariantMap& fields) {
    QVariantList values = {firma_id, cari_kodu, unvan};
    QVariantMap checked = {{QStringLiteral("cari_kodu"), cari_kodu}, {QStringLiteral("unvan"), unvan}};
    for (const QString& name : kCariOptionalFields) {
        values.append(fields.value(name));
        checked.insert(name, fields.value(name));
    }
    check_lengths(checked);
    return execute_update(QStringLiteral("INSERT INTO cariler (firma_id, cari_kodu, unvan, yetkili, telefon, email, "
                                         "adres, vergi_dairesi, vergi_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
}

RowSet DatabaseManager::cari_listele(std::optional<qint64> firma_id, const QString& arama) {
    static const QString all = kCariListSelect + QStringLiteral("ORDER BY c.unvan");
    static const QString matching =
        kCariListSelect + QStringLiteral("AND (c.unvan LIKE '%' || ?2 || '%' OR c.cari_kodu LIKE '%' "
                                         "|| ?2 || '%') ORDER BY c.unvan");
    if (arama.isEmpty()) {
        return query_rows(all, {optional_id(firma_id)});
    }
    if (arama.size() >= kLiteralSearchFrom) {
        // lower() folds ASCII only, as LIKE does.
        static const QString literal =
            kCariListSelect + QStringLiteral("AND (instr(lower(c.unvan), lower(?2)) > 0 OR "
                                             "instr(lower(c.cari_kodu), lower(?2)) > 0) ORDER BY c.unvan");
        return query_rows(literal, {optional_id(firma_id), arama});
    }
    return query_rows(matching, {optional_id(firma_id), arama});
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
    update_fields(QStringLiteral("cariler"), kCariFields, cari_id, fields, kMissingCari);
}

void DatabaseManager::cari_sil(qint64 cari_id) {
    // The account row goes first so the totals trigger skips the rows of an account that is gone.
    in_transaction([&] {
        execute_update(QStringLiteral("DELETE FROM cariler WHERE id = ?"), {cari_id});
        require_change(kMissingCari);
        execute_update(QStringLiteral("DELETE FROM hareketler WHERE cari_id = ?"), {cari_id});
    });
}

// ---- Transactions ----

qint64 DatabaseManager::hareket_ekle(qint64 cari_id, const QString& tarih, const QString& islem_turu, double tutar,
                                     const QVariant& aciklama) {
    check_amount(tutar);
    check_lengths({{QStringLiteral("aciklama"), aciklama}});
    // Only against an account that exists: a window may still show one deleted meanwhile.
    const qint64 id =
        execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) "
                                      "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS "
                                      "(SELECT 1 FROM cariler WHERE id = ?1)"),
                       {cari_id, tarih, islem_turu, tutar, aciklama});
    require_change(kMissingCari);
    return id;
}

RowSet DatabaseManager::hareket_listele(qint64 cari_id) {
    return query_rows(QStringLiteral("SELECT * FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC, id DESC"),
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
    if (fields.contains(QStringLiteral("tutar"))) {
        check_amount(fields.value(QStringLiteral("tutar")));
    }
    update_fields(QStringLiteral("hareketler"), kHareketFields, hareket_id, fields, kMissingHareket);
}

void DatabaseManager::hareket_sil(qint64 hareket_id) {
    execute_update(QStringLiteral("DELETE FROM hareketler WHERE id = ?"), {hareket_id});
    require_change(kMissingHareket);
}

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
    const QString today = format::stored_date(QDate::currentDate());
    const QString aciklama = donem_yili + QStringLiteral(" Yılı Devir Bakiyesi");
    require_sound(kCarryOverPrefix);
    // Only a transaction this call began is rolled back: a failed BEGIN leaves the caller's own alone.
    bool begun = false;
    try {
        run_script(QStringLiteral("BEGIN IMMEDIATE"));
        begun = true;
        ++transaction_depth_;
        // A damaged ledger is not carried over: its sums could be wrong, and the damage would spread.
        const QString damage = damage_found(connection_);
        if (!damage.isEmpty()) {
            throw SqliteFailure(
                QStringLiteral("Veritabanı dosyası hasarlı (%1). Bir yedeği geri yükleyin.").arg(damage));
        }
        // The totals triggers are set aside while the period is emptied and rebuilt once at the end.
        run_script(QString::fromUtf8(kDropTotalsTriggers));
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
                       {carry.cari_id, today, carry.bakiye > 0 ? kind::kBorc : kind::kAlacak, std::abs(carry.bakiye),
                        aciklama});
        }
        run_script(read_schema());
        rebuild_account_totals();
        run_script(QStringLiteral("COMMIT"));
        --transaction_depth_;
        return true;
    } catch (const std::exception& failure) {
        if (begun) {
            --transaction_depth_;
            connection_.rollback();
        }
        throw DatabaseError(kCarryOverPrefix + QString::fromUtf8(failure.what()));
    }
}

RowSet DatabaseManager::get_arsiv_hareketler(qint64 cari_id, const QString& donem) {
    return query_rows(QStringLiteral("SELECT * FROM hareketler_arsiv WHERE cari_id = ? AND donem = ? "
                                     "ORDER BY tarih DESC, id DESC"),
                      {cari_id, donem});
}
