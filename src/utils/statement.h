#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <type_traits>

// The account statement's rules, shared by the print preview, the PDF and the e-mail: which transactions
// a scope keeps and how it is named, the totals, the file name and the statement's HTML.
namespace statement {

enum class Scope {
    TumHareketler,       // every transaction
    SonTahsilattanSonra, // those recorded after the most recent payment
    TarihAraligi,        // those dated within a range, both ends included
};

struct Selection {
    QList<QVariantMap> hareketler; // newest first, as listed
    QString tarih_aciklama;        // the scope text printed after "Kapsam:"
};

// The transactions (newest first, as hareket_listele gives them) that a scope keeps, with its text.
// Only TAHSILAT counts as a payment; a range is compared on the stored date text.
Selection select(const QList<QVariantMap>& hareketler, Scope scope, const QDate& baslangic = {},
                 const QDate& bitis = {});

struct Totals {
    double toplam_borc = 0;   // BORC
    double toplam_alacak = 0; // ALACAK and TAHSILAT; a kind the ledger does not know counts nowhere
    // Debt less credit, rounded to cents so that equal sums are exactly zero.
    double net() const;
    // "Alacaklı" below zero, "Borçlu" otherwise, zero included.
    QString net_label() const;
};
Totals totals(const QList<QVariantMap>& hareketler);

// "ekstre_<code>_<yyyyMMdd>.pdf", with the code made safe as a file name.
QString file_name(const QString& cari_kodu, const QDate& day = QDate::currentDate());

// The statement as one HTML page, for the print preview. Every operator text is escaped.
QString generate_report_html(const QVariantMap& firma, const QVariantMap& cari, const QList<QVariantMap>& hareketler,
                             const QString& tarih_aciklama, const QDateTime& now = QDateTime::currentDateTime());

// The rows of any list whose rows answer value(column), as the statements read them.
template <typename Rows> QList<QVariantMap> row_maps(const Rows& rows) {
    if constexpr (std::is_same_v<Rows, QList<QVariantMap>>) {
        return rows;
    } else {
        static const QStringList columns = {QStringLiteral("id"),    QStringLiteral("cari_id"),
                                            QStringLiteral("tarih"), QStringLiteral("islem_turu"),
                                            QStringLiteral("tutar"), QStringLiteral("aciklama")};
        QList<QVariantMap> maps;
        for (const auto& row : rows) {
            QVariantMap map;
            for (const QString& column : columns) {
                map.insert(column, row.value(column));
            }
            maps.append(map);
        }
        return maps;
    }
}

} // namespace statement
