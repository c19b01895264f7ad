#pragma once

#include <QColor>
#include <QString>

// The transaction kind codes (`islem_turu`) as they are stored.
namespace kind {

// The customer's debt grows.
inline const QString kBorc = QStringLiteral("BORC");
// A payment received.
inline const QString kTahsilat = QStringLiteral("TAHSILAT");
// A credit; written by the carry-over for negative balances.
inline const QString kAlacak = QStringLiteral("ALACAK");

} // namespace kind

// Amounts and transaction kinds as every window and document shows them.
namespace format {

// "1,234.56": comma thousands, point decimals, two decimals, a leading minus; whatever the locale.
QString amount(double value);
// The number of characters amount(value) has, computed without building the text.
int amount_length(double value);

// "Borç", "Tahsilat", "Alacak"; any other kind text unchanged.
QString kind_name(const QString& islem_turu);

// #dc3545 for BORC, #198754 for TAHSILAT and ALACAK; an invalid colour (the default) otherwise.
QColor kind_color(const QString& islem_turu);

} // namespace format
