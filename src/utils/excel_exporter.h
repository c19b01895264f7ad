#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Ledger data as xlsx files: the account list and one account's transactions. Never throws: each export
// answers true when the file was written; a failure writes one "Excel export hatası: " line to standard
// output and leaves any file already at the path as it was. The files are written by the xlsx module
// (utils/xlsx_writer.h), loaded on the first export.
class ExcelExporter final {
public:
    // The cells of one account row and one transaction row, as the data layer's lists hold them.
    struct AccountCells {
        QVariant cari_kodu, unvan, yetkili, telefon, email, bakiye, son_islem;
    };
    struct TransactionCells {
        QVariant tarih, islem_turu, tutar, aciklama;
    };

    // One row after another into `cells`; false when there are no more.
    using AccountSource = std::function<bool(AccountCells& cells)>;
    using TransactionSource = std::function<bool(TransactionCells& cells)>;

    // Any list whose rows are read by column name (row.value("unvan")), in the order given. Each row's
    // cells are taken as it is written, so the list is never copied.
    template <typename Rows>
    static bool cari_listesini_export(const QString& dosya_yolu, const Rows& cariler,
                                      const QString& firma_adi = QString()) {
        auto next = cariler.begin();
        const auto end = cariler.end();
        return write_account_list(
            dosya_yolu,
            [&](AccountCells& cells) {
                if (next == end) {
                    return false;
                }
                const auto row = *next;
                ++next;
                cells = {row.value(QStringLiteral("cari_kodu")), row.value(QStringLiteral("unvan")),
                         row.value(QStringLiteral("yetkili")),   row.value(QStringLiteral("telefon")),
                         row.value(QStringLiteral("email")),     row.value(QStringLiteral("bakiye")),
                         row.value(QStringLiteral("son_islem"))};
                return true;
            },
            firma_adi);
    }

    // The transactions newest first; baslik is the title row's text.
    template <typename Rows>
    static bool hareket_listesi_aktar(const QString& dosya_yolu, const Rows& hareketler, const QString& baslik) {
        auto next = hareketler.begin();
        const auto end = hareketler.end();
        return write_transaction_list(
            dosya_yolu,
            [&](TransactionCells& cells) {
                if (next == end) {
                    return false;
                }
                const auto row = *next;
                ++next;
                cells = {row.value(QStringLiteral("tarih")), row.value(QStringLiteral("islem_turu")),
                         row.value(QStringLiteral("tutar")), row.value(QStringLiteral("aciklama"))};
                return true;
            },
            baslik);
    }

    static bool write_account_list(const QString& dosya_yolu, const AccountSource& cariler, const QString& firma_adi);
    static bool write_transaction_list(const QString& dosya_yolu, const TransactionSource& hareketler,
                                       const QString& baslik);

    // What the operator is told when an export answered false: with the reason when the xlsx module could
    // not be loaded.
    static QString failure_text();
    // Tests only: load the xlsx module from this folder (empty: the program's own again).
    static void use_module_folder(const QString& folder);
};
