#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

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

// The value to the nearest cent, with no negative zero: sums of amounts land a hair off their cents, and
// under half a kuruş is nothing owed. Every balance and total is judged and written in this.
double in_cents(double value);

// An amount as the operator typed it, whatever the locale: the last comma or point followed by one or two
// digits is the decimal mark ("1250,50", "1250.50"); a comma, point or blank between groups of exactly three
// digits separates thousands ("1.250,50", "1,250.50", "1 250"). A "₺" before or after and a leading minus are
// allowed. Any other text gives no value and sets *error to a Turkish sentence saying why; it is never read
// as some other number.
std::optional<double> read_amount(const QString& typed, QString* error = nullptr);

// "Borç", "Tahsilat", "Alacak"; any other kind text unchanged.
QString kind_name(const QString& islem_turu);

// #dc3545 for BORC, #198754 for TAHSILAT and ALACAK; an invalid colour (the default) otherwise.
QColor kind_color(const QString& islem_turu);

// A date as it is stored: "2024-03-05".
QString stored_date(const QDate& date);

// A date as windows and documents show it: "05.03.2024".
QString shown_date(const QDate& date);
// The same form as a date input's display format.
QString shown_date_pattern();
// The moment a document was made, as it shows it: "05.03.2024 14:30".
QString shown_time(const QDateTime& moment);
// The day in a file name: "20240305".
QString file_day(const QDate& date);
// The moment in a backup's file name, "20240305_143000", and back (invalid when the text is not one).
QString file_stamp(const QDateTime& moment);
QDateTime parse_file_stamp(const QString& text);

// A stored date as lists of the archive and date inputs show it: "2024-03-05" as "05.03.2024". Any text
// that is not strictly such a date (four-digit year, one- or two-digit month and day) comes back unchanged.
QString display_date(const QString& stored);

// The date of a stored "year-month-day" text whose three parts are numbers (blanks around them allowed);
// no value when it does not have three parts or names no real day. A part that is not a number sets
// *error to "Geçersiz tarih: <text>".
std::optional<QDate> parse_stored_date(const QString& stored, QString* error = nullptr);

} // namespace format
