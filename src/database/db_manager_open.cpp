#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <QFuture>
#include <QPromise>

#include <thread>

using namespace db_internal;

namespace {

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
const char* const kDropOwnObjects = "DROP TRIGGER IF EXISTS trg_hareketler_toplam_ekle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_toplam_guncelle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_toplam_sil;"
                                    "DROP TRIGGER IF EXISTS trg_cariler_toplam_sil;"
                                    "DROP TRIGGER IF EXISTS trg_cariler_toplam_ekle;"
                                    "DROP TRIGGER IF EXISTS trg_cariler_toplam_guncelle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_tutar_ekle;"
                                    "DROP TRIGGER IF EXISTS trg_hareketler_tutar_guncelle;"
                                    "DROP VIEW IF EXISTS cari_toplam_hesabi;"
                                    "DROP VIEW IF EXISTS gunluk_toplam_hesabi;"
                                    "DROP VIEW IF EXISTS hareket_paylari;"
                                    "DROP TABLE IF EXISTS cari_toplamlari;"
                                    "DROP TABLE IF EXISTS gunluk_toplamlar;";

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
                                   "INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi;"
                                   "DELETE FROM gunluk_toplamlar;"
                                   "INSERT INTO gunluk_toplamlar SELECT * FROM gunluk_toplam_hesabi;";

// A kept table of this version's shape holds the column named beside it. A ledger whose kept figures
// lack one (written before they existed, or in an older shape) gets them made afresh.
const QList<QPair<QString, QString>> kKeptTables = {
    {QStringLiteral("cari_toplamlari"), QStringLiteral("firma_id")},
    {QStringLiteral("gunluk_toplamlar"), QStringLiteral("hacim_kesir")},
};

QString damage_message(const QString& damage, const QString& path) {
    const QString backups = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("backups"));
    return QStringLiteral("Veritabanı dosyası hasarlı (%1).\n\nBir yedeği geri yükleyin: program kapalıyken %2 "
                          "klasöründeki son sağlam yedeği %3 yerine kopyalayın.")
        .arg(damage, QDir::toNativeSeparators(backups), QDir::toNativeSeparators(path));
}

} // namespace

namespace db_internal {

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

} // namespace db_internal

namespace {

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

// Reading the whole file takes a noticeable part of a second on a large ledger, so it runs on a thread of
// its own beside the first windows; the future carries its one verdict to whoever needs it.
struct DatabaseManager::StartupCheck {
    QPromise<QString> promise;
    QFuture<QString> future = promise.future();
    std::thread thread;

    explicit StartupCheck(const QString& path) {
        promise.start();
        thread = std::thread([this, path] {
            const QString damage = quick_check_of(path);
            promise.addResult(damage.isEmpty() ? QString() : damage_message(damage, path));
            promise.finish();
        });
    }
    ~StartupCheck() {
        if (thread.joinable()) {
            thread.join();
        }
    }
    QString wait() {
        future.waitForFinished();
        return future.result();
    }
};

DatabaseManager::DatabaseManager() = default;

// The statements go before the connection they belong to.
DatabaseManager::~DatabaseManager() {
    statements_.clear();
}

QFuture<QString> DatabaseManager::startup_check() const {
    return startup_check_ ? startup_check_->future : QtFuture::makeReadyFuture(QString());
}

std::optional<QString> DatabaseManager::startup_check_result() const {
    const QFuture<QString> check = startup_check();
    if (!check.isFinished()) {
        return std::nullopt;
    }
    return check.result();
}

QString DatabaseManager::startup_verdict() {
    return startup_check_ ? startup_check_->wait() : QString();
}

void DatabaseManager::require_sound(const QString& prefix) {
    const QString message = startup_verdict();
    if (!message.isEmpty()) {
        throw DatabaseError(prefix + message);
    }
}

void DatabaseManager::apply_schema_to(const QString& db_path) {
    DatabaseManager manager;
    manager.open(db_path);
}

void DatabaseManager::prepare_restored_copy(const QString& db_path) {
    DatabaseManager manager;
    manager.open(db_path, OpenMode::RestoreCopy);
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
    bool had_totals = true;
    for (const auto& [table, column] : kKeptTables) {
        had_totals =
            had_totals &&
            !run_query(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}).isEmpty();
    }
    const auto schema_version = [this] {
        return run_query(QStringLiteral("PRAGMA schema_version"), {}).first().first().toLongLong();
    };
    run_script(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const qint64 before = schema_version();
        // A ledger written before the totals existed gets them filled once from its transactions, in the
        // same transaction, so a failed fill leaves no empty totals table behind to be trusted next time.
        // Kept figures of an older shape go with the triggers and views that fed them.
        run_script((had_totals ? QString() : QString::fromUtf8(kDropOwnObjects)) + read_schema() +
                   QString::fromUtf8(kArchiveTable) + (had_totals ? QString() : QString::fromUtf8(kRebuildTotals)));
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

void DatabaseManager::rebuild_kept_figures() {
    run_script(QString::fromUtf8(kRebuildTotals));
}
