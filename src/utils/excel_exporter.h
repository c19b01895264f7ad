#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Ledger data as xlsx files: the account list and one account's transactions. Never throws: each export
// answers true when the file was written; a failure writes one "Excel export hatası: " line to standard
// output and leaves any file already at the path as it was.
class ExcelExporter final {
public:
    // The cells of one account row and one transaction row, as the data layer's lists hold them.
    struct AccountCells {
        QVariant cari_kodu, unvan, yetkili, telefon, email, bakiye, son_islem;
    };
    struct TransactionCells {
        QVariant tarih, islem_turu, tutar, aciklama;
    };

    // Any list whose rows are read by column name (row.value("unvan")), in the order given.
    template <typename Rows>
    static bool cari_listesini_export(const QString& dosya_yolu, const Rows& cariler,
                                      const QString& firma_adi = QString()) {
        QList<AccountCells> lines;
        lines.reserve(qsizetype(cariler.size()));
        for (const auto& row : cariler) {
            lines.append({row.value(QStringLiteral("cari_kodu")), row.value(QStringLiteral("unvan")),
                          row.value(QStringLiteral("yetkili")), row.value(QStringLiteral("telefon")),
                          row.value(QStringLiteral("email")), row.value(QStringLiteral("bakiye")),
                          row.value(QStringLiteral("son_islem"))});
        }
        return write_account_list(dosya_yolu, lines, firma_adi);
    }

    // The transactions newest first; baslik is the title row's text.
    template <typename Rows>
    static bool hareket_listesi_aktar(const QString& dosya_yolu, const Rows& hareketler, const QString& baslik) {
        QList<TransactionCells> lines;
        lines.reserve(qsizetype(hareketler.size()));
        for (const auto& row : hareketler) {
            lines.append({row.value(QStringLiteral("tarih")), row.value(QStringLiteral("islem_turu")),
                          row.value(QStringLiteral("tutar")), row.value(QStringLiteral("aciklama"))});
        }
        return write_transaction_list(dosya_yolu, lines, baslik);
    }

    static bool write_account_list(const QString& dosya_yolu, const QList<AccountCells>& cariler,
                                   const QString& firma_adi);
    static bool write_transaction_list(const QString& dosya_yolu, const QList<TransactionCells>& hareketler,
                                       const QString& baslik);
};
