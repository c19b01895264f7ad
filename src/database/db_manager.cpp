#include "database/db_manager.h"

#include "database/settings_keys.h"
#include "utils/format.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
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

// The statements go before the connection they belong to.
DatabaseManager::~DatabaseManager() {
    statements_.clear();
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
        connection_.open(path, sqlite::Connection::Mode::ReadWriteCreate);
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

qint64 DatabaseManager::execute_update(const QString& query, const QVariantList& params) {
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

void DatabaseManager::ayar_kaydet(const QString& anahtar, const QString& deger, std::optional<qint64> firma_id) {
    const bool exists = !execute_query(QStringLiteral("SELECT id FROM ayarlar WHERE anahtar = ?"), {anahtar}).isEmpty();
    if (exists) {
        execute_update(QStringLiteral("UPDATE ayarlar SET deger = ?, firma_id = ? WHERE anahtar = ?"),
                       {deger, optional_id(firma_id), anahtar});
    } else {
        execute_update(QStringLiteral("INSERT INTO ayarlar (anahtar, deger, firma_id) VALUES (?, ?, ?)"),
                       {anahtar, deger, optional_id(firma_id)});
    }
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

RowList DatabaseManager::get_arsiv_hareketler(qint64 cari_id, const QString& donem) {
    return execute_query(QStringLiteral("SELECT * FROM hareketler_arsiv WHERE cari_id = ? AND donem = ? "
                                        "ORDER BY tarih DESC, id DESC"),
                         {cari_id, donem});
}
