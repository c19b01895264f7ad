#pragma once

#include "database/aging.h"
#include "database/row_set.h"
#include "database/sqlite.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class FolderLock;
class CredentialStore;

// Every failure of the data layer; what() is the UTF-8 message with its Turkish prefix.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Another running program holds the data folder; nothing was opened or changed.
class AlreadyRunningError final : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The one shared access to the ledger file: one connection, prepared statements cached and reused.
class DatabaseManager final {
public:
    // On first use: takes the data folder's lock (AlreadyRunningError when another program holds it),
    // checks the ledger and applies the schema; later calls return the same object.
    static DatabaseManager& instance();
    // Closes the connection and forgets it, so the next instance() reopens.
    static void close();

    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;
    ~DatabaseManager();

    // Full path of kuvelta.db; creates the data folder (readable only by its user) when missing.
    static QString _get_db_path();
    // The folder that holds the database, the logos and the backups.
    static QString data_folder();
    // Gives the file at db_path this version's schema (tables, indexes, triggers and the account totals,
    // created where missing) on a connection of its own, as a start-up would, and closes it again. For a
    // ledger file that did not come through instance(), such as a generated one. Throws DatabaseError
    // ("Veritabanı başlatma hatası: ...").
    static void apply_schema_to(const QString& db_path);
    // quick_check's first findings in the file and how many more there were, read on a connection of its
    // own; empty when the file is sound, the reason when it cannot be read at all.
    static QString damage_in(const QString& path);
    // Builds a file fit to replace the ledger from a private copy of a backup: the copy must pass the
    // ledger test (whole, a ledger of ours), then `target` is made afresh with this version's schema and
    // takes the backup's records, column by column where both know the column; values that cannot be
    // right (an amount that is no finite number, an id that is no integer) refuse the backup. Nothing of
    // the backup's own definitions survives; the kept totals are computed again. Throws DatabaseError
    // with the reason, in Turkish.
    static void prepare_restored_copy(const QString& backup_copy, const QString& target);
    // The start-up's full check of the ledger runs beside the program on a connection of its own, so the
    // login window is not kept waiting. Its one verdict: empty text once the ledger was found sound,
    // otherwise the reason (with the hint to restore a backup). Every write waits for it, and so does a
    // copy that must be of a sound file (the automatic backup), instead of reading the file again.
    // The future finishes on the check's own thread: watch it with a QFutureWatcher. A file that was
    // checked while it was opened (a new ledger, an upgraded one) gives a finished future.
    QFuture<QString> startup_check() const;
    // The verdict once known (no value while the check runs).
    std::optional<QString> startup_check_result() const;
    // The verdict, waiting for it while the check runs.
    QString startup_verdict();

    // Longest text each stored field takes (0: no limit of ours).
    static int field_limit(const QString& column);

    RowList execute_query(const QString& query, const QVariantList& params = {});
    qint64 execute_update(const QString& query, const QVariantList& params = {});

    // Companies
    qint64 firma_ekle(const QString& firma_adi, const QVariant& yetkili = {}, const QVariant& telefon = {},
                      const QVariant& adres = {}, const QVariant& logo_yolu = {});
    // Without an id (or with 0): the active company with the lowest id.
    std::optional<RowMap> firma_getir(std::optional<qint64> firma_id = std::nullopt);
    void firma_guncelle(qint64 firma_id, const QVariantMap& fields);

    // Accounts
    qint64 cari_ekle(qint64 firma_id, const QString& cari_kodu, const QString& unvan, const QVariantMap& fields = {});
    RowSet cari_listele(std::optional<qint64> firma_id, const QString& arama = {});
    std::optional<RowMap> cari_getir(qint64 cari_id);
    void cari_guncelle(qint64 cari_id, const QVariantMap& fields);
    void cari_sil(qint64 cari_id);

    // Transactions
    qint64 hareket_ekle(qint64 cari_id, const QString& tarih, const QString& islem_turu, double tutar,
                        const QVariant& aciklama = {});
    RowSet hareket_listele(qint64 cari_id);
    std::optional<RowMap> hareket_getir(qint64 hareket_id);
    void hareket_guncelle(qint64 hareket_id, const QVariantMap& fields);
    void hareket_sil(qint64 hareket_id);

    // Settings
    void ayar_kaydet(const QString& anahtar, const QString& deger, std::optional<qint64> firma_id = std::nullopt);
    std::optional<QString> ayar_getir(const QString& anahtar);
    QMap<QString, QString> tum_ayarlari_getir();
    bool kurulum_tamamlandi_mi();
    void kurulum_tamamla();
    // Empties a setting's row so that its old text leaves no bytes in the file (for a secret an earlier
    // version kept there).
    void ayar_guvenli_temizle(const QString& anahtar);
    // The folder of the ledger this connection has open.
    QString ledger_folder();
    // Where the settings keep secrets for this ledger (utils/settings hands the default one in).
    void set_credential_store(std::shared_ptr<CredentialStore> store);
    std::shared_ptr<CredentialStore> credential_store() const { return credential_store_; }

    // Statistics over the company's current-period transactions
    RowMap toplam_istatistikler(std::optional<qint64> firma_id);
    RowList get_monthly_transaction_stats(std::optional<qint64> firma_id);
    RowList get_top_debtors(std::optional<qint64> firma_id, int limit = 10);
    RowMap get_peak_month(std::optional<qint64> firma_id);
    RowMap get_this_month_stats(std::optional<qint64> firma_id);

    // How old the open balances are: every account of the company with a balance above zero (in cents),
    // split by age as of `bugun`; oldest unpaid part first. Only current-period rows count.
    std::vector<AgingRow> yaslandirma(std::optional<qint64> firma_id, const QDate& bugun = QDate::currentDate());

    // Year-end carry-over and the archive
    bool yil_devri_yap(const QString& donem_yili);
    RowSet get_arsiv_hareketler(qint64 cari_id, const QString& donem);

    // Runs fn as one transaction: committed when it returns, rolled back when it throws (the
    // exception goes on). Nested calls join the outer transaction.
    void in_transaction(const std::function<void()>& fn);

private:
    DatabaseManager();
    void open(const QString& path);
    // Whether the connection's file is a ledger (for a backup also quick_check, at once); throws the reason.
    void check_ledger(bool backup);
    // Drops our triggers, view and indexes whose text in the file is not ours; true when totals may be off.
    bool drop_foreign_definitions();
    // Fills this empty connection's file from the attached backup (see prepare_restored_copy).
    void copy_records_from(const QString& backup_copy);
    // Throws (with the prefix) when the start-up check found damage; waits for it while it runs.
    void require_sound(const QString& prefix);
    struct StartupCheck;
    // True when the file had to change and was checked whole on the way.
    bool apply_schema(const QString& path);
    void rebuild_kept_figures();

    sqlite::Statement& prepare(const QString& query);
    // Runs one statement; throws the bare SQLite message (callers add their prefix).
    RowList run_query(const QString& query, const QVariantList& params);
    qint64 run_update(const QString& query, const QVariantList& params);
    // A list read: the rows as one set, failures with the read prefix.
    RowSet query_rows(const QString& query, const QVariantList& params);
    void run_script(const QString& script);

    void update_fields(const QString& table, const QStringList& allowed, qint64 id, const QVariantMap& fields,
                       const QString& missing);
    // Throws when the last statement changed no row (it was deleted or archived meanwhile).
    void require_change(const QString& missing);

    // First, so it is released last: the folder is ours until the connection is closed.
    std::unique_ptr<FolderLock> lock_;
    sqlite::Connection connection_;
    int transaction_depth_ = 0;
    std::unordered_map<QString, std::unique_ptr<sqlite::Statement>> statements_;
    std::unique_ptr<StartupCheck> startup_check_;
    std::shared_ptr<CredentialStore> credential_store_;

    static std::unique_ptr<DatabaseManager> shared_;
};
