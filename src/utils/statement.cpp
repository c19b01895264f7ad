/*
 * Builds the content of an account statement: select picks the transactions of a scope and words
 * that scope, totals adds them up, generate_report_html lays them out as one HTML page, and
 * file_name makes the name to save it under. Rows are maps read by column name, and nothing is
 * kept between calls. The order of the rows is the caller's: select keeps it and, for the scope
 * after the last payment, relies on the newest coming first. The page computes its totals from the
 * very rows it lists, so pass it the selected list, not the full one.
 */
#include "utils/statement.h"

#include "utils/files.h"
#include "utils/format.h"
#include "utils/maker.h"

#include <cmath>

namespace statement {

namespace {

// An absent key gives an invalid QVariant, whose text is empty, so missing and empty fields look
// alike to the callers.
QString text_of(const QVariantMap& row, const QString& key) {
    return row.value(key).toString();
}

// The field as shown: "-" (or the given stand-in) when empty or absent, escaped for HTML.
QString shown(const QVariantMap& row, const QString& key, const QString& missing = QStringLiteral("-")) {
    const QString value = text_of(row, key).trimmed();
    return (value.isEmpty() ? missing : text_of(row, key)).toHtmlEscaped();
}

QString money(double value) {
    return format::amount(value) + QStringLiteral(" ₺");
}

} // namespace

Selection select(const QList<QVariantMap>& hareketler, Scope scope, const QDate& baslangic, const QDate& bitis) {
    Selection selection;
    switch (scope) {
    case Scope::TumHareketler:
        selection.hareketler = hareketler;
        selection.tarih_aciklama = QStringLiteral("Tüm Dönemler");
        break;
    case Scope::SonTahsilattanSonra: {
        // With the newest row first, the first tahsilat met is the latest one, so the search stops
        // there. -1 stands for none found, since 0 is a valid place.
        qsizetype last_payment = -1;
        for (qsizetype i = 0; i < hareketler.size(); ++i) {
            if (text_of(hareketler[i], QStringLiteral("islem_turu")) == kind::kTahsilat) {
                last_payment = i;
                break;
            }
        }
        if (last_payment < 0) {
            selection.hareketler = hareketler;
            selection.tarih_aciklama = QStringLiteral("Tüm Hareketler (Tahsilat Bulunamadı)");
        } else {
            // The rows before that index are the newer ones, and the payment itself is left out.
            // Found at index 2, rows 0 and 1 are kept; found at index 0, the selection is empty.
            selection.hareketler = hareketler.mid(0, last_payment);
            selection.tarih_aciklama = QStringLiteral("Son Tahsilat (") +
                                       text_of(hareketler[last_payment], QStringLiteral("tarih")) +
                                       QStringLiteral(") Sonrası");
        }
        break;
    }
    case Scope::TarihAraligi: {
        // The dates are compared as texts, so the stored form must sort as text in the order of
        // the days, as year-month-day does. A row equal to either end is included, and a from
        // later than to selects nothing.
        const QString from = format::stored_date(baslangic);
        const QString to = format::stored_date(bitis);
        for (const QVariantMap& hareket : hareketler) {
            const QString tarih = text_of(hareket, QStringLiteral("tarih"));
            if (tarih >= from && tarih <= to) {
                selection.hareketler.append(hareket);
            }
        }
        selection.tarih_aciklama = format::shown_date(baslangic) + QStringLiteral(" - ") + format::shown_date(bitis);
        break;
    }
    }
    return selection;
}

double Totals::net() const {
    // Sums of doubles can miss by a hair: 0.3 less the sum of 0.1 and 0.2 is about -5.6e-17.
    // Without the rounding to cents, net_label would take such a settled account for "Alacaklı".
    return format::in_cents(toplam_borc - toplam_alacak);
}

QString Totals::net_label() const {
    // Only a net below zero is "Alacaklı"; a net of exactly zero is labelled "Borçlu".
    return net() < 0 ? QStringLiteral("Alacaklı") : QStringLiteral("Borçlu");
}

Totals totals(const QList<QVariantMap>& hareketler) {
    Totals sums;
    for (const QVariantMap& hareket : hareketler) {
        const double tutar = hareket.value(QStringLiteral("tutar")).toDouble();
        // A kind the ledger does not know counts nowhere, as in the data layer's sums.
        const QString kind = text_of(hareket, QStringLiteral("islem_turu"));
        // Alacak and tahsilat share the credit side. Rows of 100 borç, 30 alacak and 50 tahsilat
        // give 100 and 80, a net of 20.
        if (kind == kind::kBorc) {
            sums.toplam_borc += tutar;
        } else if (kind == kind::kAlacak || kind == kind::kTahsilat) {
            sums.toplam_alacak += tutar;
        }
    }
    return sums;
}

QString file_name(const QString& cari_kodu, const QDate& day) {
    // A long code is shortened, not the date after it.
    const QString prefix = QStringLiteral("ekstre_");
    const QString suffix = QLatin1Char('_') + format::file_day(day) + QStringLiteral(".pdf");
    // The limit counts bytes while size() counts UTF-16 units; the two agree only for ASCII, so
    // keep the prefix and suffix plain. With a limit of 200 and a suffix of 15, the 7 of "ekstre_"
    // would leave 178 bytes for the code.
    const qsizetype room = files::kMaxFileNameBytes - prefix.size() - suffix.size();
    return files::safe_file_name(prefix + files::cut_to_bytes(cari_kodu, room) + suffix);
}

QString generate_report_html(const QVariantMap& firma, const QVariantMap& cari, const QList<QVariantMap>& hareketler,
                             const QString& tarih_aciklama, const QDateTime& now) {
    QString html;
    // An estimate that saves reallocations while appending, not a limit: 10 rows reserve 6656
    // characters, and longer texts still fit.
    html.reserve(4096 + hareketler.size() * 256);
    html += QStringLiteral("<html><head><meta charset=\"utf-8\"><style>"
                           "body { font-family: 'Segoe UI', Arial, sans-serif; font-size: 10pt; }"
                           "table { width: 100%; border-collapse: collapse; }"
                           "th, td { padding: 8px; border: 1px solid #dee2e6; }"
                           "h1, h2, h3 { color: #212529; }"
                           "</style></head><body>");

    // All four values go into a single arg call, which replaces the markers in one pass. With
    // chained calls, a "%2" inside the company's name would be taken for a marker and filled by
    // the next value.
    html += QStringLiteral("<div style=\"text-align: center; margin-bottom: 20px;\">"
                           "<h1 style=\"color: #0d6efd; margin: 0px;\">%1</h1>"
                           "<p style=\"font-size: 10pt; color: #666;\">Yetkili: %2 | Tel: %3<br>%4</p></div>")
                .arg(shown(firma, QStringLiteral("firma_adi"), QStringLiteral("Firma")),
                     shown(firma, QStringLiteral("yetkili")), shown(firma, QStringLiteral("telefon")),
                     shown(firma, QStringLiteral("adres")));

    // The scope text can hold a date copied from a row, so it is escaped like the fields, for
    // which shown does it.
    html += QStringLiteral("<div style=\"margin-bottom: 20px; border-bottom: 1px solid #ddd; padding-bottom: 10px;\">"
                           "<h2 style=\"margin: 0px;\">CARİ HESAP EKSTRESİ</h2>"
                           "<p><b>Kapsam:</b> %1</p>"
                           "<table width=\"100%\" style=\"width: 100%; margin-top: 10px;\"><tr>"
                           "<td><b>Cari:</b> %2<br><b>Kodu:</b> %3</td>"
                           "<td style=\"text-align: right;\" align=\"right\"><b>Tarih:</b> %4<br><b>Tel:</b> %5</td>"
                           "</tr></table></div>")
                .arg(tarih_aciklama.toHtmlEscaped(), shown(cari, QStringLiteral("unvan")),
                     shown(cari, QStringLiteral("cari_kodu")), format::shown_time(now),
                     shown(cari, QStringLiteral("telefon")));

    html += QStringLiteral(
        // Qt's rich text sizes a table by its width attribute, not by the style's width.
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" width=\"100%\" "
        "style=\"width: 100%; border-collapse: collapse; margin-top: 20px;\">"
        "<thead><tr>"
        "<th align=\"left\" style=\"text-align: left; background-color: #f8f9fa;\">Tarih</th>"
        "<th align=\"left\" style=\"text-align: left; background-color: #f8f9fa;\">İşlem</th>"
        "<th align=\"left\" style=\"text-align: left; background-color: #f8f9fa;\">Açıklama</th>"
        "<th align=\"right\" style=\"text-align: right; background-color: #f8f9fa;\">Tutar</th></tr></thead><tbody>");
    for (const QVariantMap& hareket : hareketler) {
        const QString kind = text_of(hareket, QStringLiteral("islem_turu"));
        const QString aciklama = text_of(hareket, QStringLiteral("aciklama"));
        // Only borç is red; the other kinds are green, and so is a kind that totals leaves out of
        // the sums.
        html += QStringLiteral("<tr><td>%1</td><td style=\"color: %2;\">%3</td><td>%4</td>"
                               "<td style=\"text-align: right;\" align=\"right\">%5</td></tr>")
                    .arg(text_of(hareket, QStringLiteral("tarih")).toHtmlEscaped(),
                         kind == kind::kBorc ? QStringLiteral("#dc3545") : QStringLiteral("#198754"),
                         format::kind_name(kind).toHtmlEscaped(),
                         aciklama.isEmpty() ? QStringLiteral("-") : aciklama.toHtmlEscaped(),
                         money(hareket.value(QStringLiteral("tutar")).toDouble()));
    }
    html += QStringLiteral("</tbody>");

    const Totals sums = totals(hareketler);
    // Qt's rich text takes the background and font of a cell, not of its row.
    const QString foot_row = QStringLiteral("<tr><td colspan=\"3\" align=\"right\" style=\"text-align: right; "
                                            "background-color: %1; font-weight: bold;%2\">%3</td>"
                                            "<td align=\"right\" style=\"text-align: right; background-color: %1; "
                                            "font-weight: bold;%2\">%4</td></tr>");
    // arg returns a new string and leaves foot_row as the pattern, so it serves all three rows.
    // The second text adds to the cell's style; empty, it keeps the size as it is.
    html += foot_row.arg(QStringLiteral("#f8f9fa"), QString(), QStringLiteral("Toplam Borç:"), money(sums.toplam_borc));
    html += foot_row.arg(QStringLiteral("#f8f9fa"), QString(), QStringLiteral("Toplam Alacak/Tahsilat:"),
                         money(sums.toplam_alacak));
    // The label already names the side, so the amount is shown without its sign: 100 borç against
    // 150 alacak prints "NET BAKİYE (Alacaklı):" with 50.
    html += foot_row.arg(QStringLiteral("#e2e3e5"), QStringLiteral(" font-size: 12pt;"),
                         QStringLiteral("NET BAKİYE (") + sums.net_label() + QStringLiteral("):"),
                         money(std::fabs(sums.net())));
    html += QStringLiteral("</table>");

    html += QStringLiteral("<div style=\"margin-top: 30px; text-align: center; font-size: 9pt; color: #6c757d; "
                           "border-top: 1px solid #eee; padding-top: 10px;\">"
                           "Oluşturan: <b>Kuvelta Veresiye v2.0</b><br>%1</div></body></html>")
                .arg(maker::web_address_text().toHtmlEscaped());
    return html;
}

} // namespace statement
