#include "database/db_manager.h"
#include "database/db_manager_internal.h"

using namespace db_internal;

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
