#pragma once

#include <QString>

#include <optional>
#include <utility>

// The first run's writes: the company, its logo copy, the first settings and the finished setup.
namespace setup {

// What the first-run wizard gathered, as typed. Texts are trimmed here; empty optional ones are stored as NULL.
struct Values {
    QString firma_adi;
    QString yetkili;
    QString telefon;
    QString adres;
    // The chosen logo file, if any.
    std::optional<QString> logo_path;
    // The master password in clear; only its hash is stored.
    QString password;
    // The ledger's own recovery phrase (see new_recovery_phrase), shown to the operator before the finish.
    QString recovery_phrase;
};

// A fresh random recovery phrase: four groups of four lower-case letters and digits, without characters
// that are easily taken for one another (0/o, 1/l/i, 5/s, 8/b, 2/z, g/q beside 9), joined by "-" (about
// 72 bits).
QString new_recovery_phrase();

// Copies a company's logo to <data folder>/logos/firma_<id><ext> with its times and mode bits and returns
// (true, the copy's path), or (false, the reason). A file that already is that copy is used in place.
std::pair<bool, QString> copy_logo(qint64 firma_id, const QString& source);

// Records everything in one transaction: the company, the copy of its logo, master_password (hashed),
// dark_mode "0", auto_backup "1", recovery_phrase (the values' own; a fresh one when empty) and
// is_setup_completed. On failure nothing is stored, a
// logo copied here is removed again, and the result is (false, the data layer's or the copy's message).
std::pair<bool, QString> finish(const Values& values);

} // namespace setup
