#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// Writes an account statement as an A4 PDF: logo, company, account details, the transactions with their
// totals and the footer. Every letter of Turkish and "₺" is drawn in one embedded TrueType family
// (Arial on Windows, DejaVu Sans elsewhere). Never throws: false, and one line on standard output.
class PDFGenerator final {
public:
    PDFGenerator();

    // How the file is kept. Saved replaces dosya_yolu only when the whole document is on disk, synced with
    // its folder. Scratch is for a file removed right after use, in a folder of its own (a mail's
    // attachment): written in place without syncs, only where no file is yet, and removed again when the
    // statement fails.
    enum class Keep { Saved, Scratch };

    // hareketler are listed in the order given (callers pass newest first); an empty scope text leaves
    // out the "Kapsam:" line.
    bool cari_ekstre_olustur(const QString& dosya_yolu, const QVariantMap& firma_bilgileri,
                             const QVariantMap& cari_bilgileri, const QList<QVariantMap>& hareketler,
                             const QString& logo_yolu = QString(), const QString& tarih_araligi = QString(),
                             Keep keep = Keep::Saved);

    // The family the statements are drawn in.
    QString font_family() const { return family_; }

private:
    QString family_;
};
