#include "database/db_manager.h"
#include "database/db_manager_internal.h"
#include "utils/format.h"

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

// The monthly figures group the kept per-day figures (gunluk_toplamlar), whose date is the transactions'
// own text: the month test and the cut-off compare exactly what they would on the transactions.
RowList DatabaseManager::get_monthly_transaction_stats(std::optional<qint64> firma_id) {
    return execute_query(
        QStringLiteral("SELECT strftime('%Y-%m', tarih) AS ay, "
                       "SUM(borc) AS borc, "
                       "SUM(alacak) AS alacak "
                       "FROM gunluk_toplamlar WHERE firma_id = ? AND tarih >= date('now', '-12 months') "
                       "GROUP BY ay ORDER BY ay"),
        {optional_id(firma_id)});
}

// A balance is judged in cents, as everywhere the program shows one: an account whose debts and payments
// settle to the kuruş owes nothing, even where a plain float sum leaves a hair above zero. Nothing under
// 0.004 can round up to a kuruş; the rest are cut by the same rounding, and being the smallest they can
// only trail the list.
RowList DatabaseManager::get_top_debtors(std::optional<qint64> firma_id, int limit) {
    RowList debtors = execute_query(QStringLiteral("SELECT c.unvan AS unvan, t.toplam_borc - t.toplam_alacak AS bakiye "
                                                   "FROM cari_toplamlari t JOIN cariler c ON c.id = t.cari_id "
                                                   "WHERE t.firma_id = ? AND t.toplam_borc - t.toplam_alacak > 0.004 "
                                                   "ORDER BY bakiye DESC LIMIT ?"),
                                    {optional_id(firma_id), limit});
    while (!debtors.isEmpty() && format::in_cents(debtors.last().value(QStringLiteral("bakiye")).toDouble()) <= 0.0) {
        debtors.removeLast();
    }
    return debtors;
}

RowMap DatabaseManager::get_peak_month(std::optional<qint64> firma_id) {
    return first_or(execute_query(QStringLiteral("SELECT strftime('%Y-%m', tarih) AS ay, "
                                                 "SUM(hacim) AS toplam_hacim "
                                                 "FROM gunluk_toplamlar WHERE firma_id = ? GROUP BY ay "
                                                 "ORDER BY toplam_hacim DESC LIMIT 1"),
                                  {optional_id(firma_id)}),
                    RowMap{{QStringLiteral("ay"), QStringLiteral("-")}, {QStringLiteral("toplam_hacim"), 0.0}});
}

RowMap DatabaseManager::get_this_month_stats(std::optional<qint64> firma_id) {
    // The month test alone: a date text such as "2025-03-05 10:00" or a day number is in the month its
    // date formatting gives, whatever its text compares with.
    return execute_query(QStringLiteral("SELECT COALESCE(SUM(borc), 0.0) AS aylik_borc, "
                                        "COALESCE(SUM(alacak), 0.0) "
                                        "AS aylik_tahsilat FROM gunluk_toplamlar "
                                        "WHERE firma_id = ? AND strftime('%Y-%m', tarih) = strftime('%Y-%m', 'now')"),
                         {optional_id(firma_id)})
        .first();
}
