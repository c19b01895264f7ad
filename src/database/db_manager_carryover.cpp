/*
 * Closes a ledger period in one transaction and reads closed periods back. The current
 * transactions are copied to the archive under a period label, the balances are read from the kept
 * totals, the transactions are deleted, and an opening entry is written for each account with a
 * balance left. The order matters: copy and balances come before the delete, and the totals
 * triggers stay off until the new entries are in. A failure on the way rolls the whole move back.
 */
#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include "database/settings_keys.h"
#include "utils/format.h"

#include <QDate>

#include <cmath>
#include <vector>

using namespace db_internal;

// ---- Year-end carry-over and archive ----

bool DatabaseManager::yil_devri_yap(const QString& donem_yili) {
    struct CarryOver {
        qint64 cari_id;
        double bakiye;
    };
    const QString today = format::stored_date(QDate::currentDate());
    const QString aciklama = donem_yili + QStringLiteral(" Yılı Devir Bakiyesi");
    // Waits for the startup check to finish. It stands outside the try block, so its message gets
    // the prefix only once.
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
        run_script(drop_own_triggers_on(QStringLiteral("hareketler")));
        // No date filter: all rows move under the given label, whatever their own date.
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
            // Adding and subtracting doubles can leave a tiny rest, as 0.1 + 0.2 - 0.3 does, which
            // must not become an opening entry.
            if (std::abs(bakiye) > 0.001) {
                carry_overs.push_back({row.value(QStringLiteral("cari_id")).toLongLong(), bakiye});
            }
        }
        run_update(QStringLiteral("DELETE FROM hareketler"), {});
        for (const CarryOver& carry : carry_overs) {
            // The sign chooses the kind and the amount is stored positive: a balance of -250
            // becomes a kAlacak entry of 250.
            run_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {carry.cari_id, today, carry.bakiye > 0 ? kind::kBorc : kind::kAlacak, std::abs(carry.bakiye),
                        aciklama});
        }
        run_script(read_schema());
        rebuild_kept_figures();
        run_script(QStringLiteral("COMMIT"));
        // Lowered only after COMMIT succeeds; when it fails, the handler below lowers the depth
        // instead, so it drops exactly once.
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

// donem must equal the label that was passed to yil_devri_yap.
RowSet DatabaseManager::get_arsiv_hareketler(qint64 cari_id, const QString& donem) {
    return query_rows(QStringLiteral("SELECT * FROM hareketler_arsiv WHERE cari_id = ? AND donem = ? "
                                     "ORDER BY tarih DESC, id DESC"),
                      {cari_id, donem});
}
