/*
 * Turns amounts, transaction kinds and dates into text, and amounts and dates back again. Amounts
 * are written by one grouping routine, and amount_length predicts its length by arithmetic,
 * falling back to the real text where rounding could change the digit count. Reading an amount
 * takes two stages: read_amount finds the decimal mark, then whole_digits checks the thousands
 * grouping before the number is rebuilt and converted. Dates go through fixed patterns, and
 * impossible days are not accepted when stored dates are read.
 */
#include "utils/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace format {

QString amount(double value) {
    const QString digits = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString grouped = digits.mid(point);
    // Groups are cut from the point leftwards and put in front: 1234567.89 gives "567.89", then
    // "234,567.89", then "1,234,567.89". Infinity and NaN have no point, so the loop is skipped
    // and the text stays as it is.
    for (qsizetype end = point; end > 0; end -= 3) {
        const qsizetype start = std::max<qsizetype>(0, end - 3);
        grouped.prepend(digits.mid(start, end - start));
        if (start > 0) {
            grouped.prepend(QLatin1Char(','));
        }
    }
    // The sign follows value, not the rounded digits: -0.0 has none, while -0.001 gives "-0.00".
    // amount_length uses the same test and has to stay in step.
    return std::signbit(value) && value != 0.0 ? QLatin1Char('-') + grouped : grouped;
}

namespace {

int digit_count(long long whole) {
    int digits = 1;
    while (whole >= 10) {
        whole /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

int amount_length(double value) {
    const double cents = std::round(std::fabs(value) * 100.0);
    // Written as a negation so that NaN, which fails the comparison, takes this way too, before
    // the cast to an integer that could not hold it.
    if (!(cents < 1e15)) {
        return int(amount(value).size()); // beyond exact cents, or not a number
    }
    const auto exact = static_cast<long long>(cents);
    const int digits = digit_count(exact / 100);
    // A hair from a new digit (9.995) the text's own rounding decides.
    if (digit_count((exact + 1) / 100) != digits || (exact > 0 && digit_count((exact - 1) / 100) != digits)) {
        // For 9.995 the cents come to 999 or 1000; either way a neighbour lies across 10.00, so
        // the length is taken from the text.
        return int(amount(value).size());
    }
    const int sign = std::signbit(value) && value != 0.0 ? 1 : 0;
    // 1234.56 has 4 whole digits, so (4 - 1) / 3 = 1 comma, and 3 for the point and cents: 8
    // characters.
    return sign + digits + (digits - 1) / 3 + 3;
}

double in_cents(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    // -0.001 rounds to -0.0, which equals 0.0 and is replaced by plain zero, so amount prints no
    // minus for it.
    return rounded == 0.0 ? 0.0 : rounded;
}

namespace {

bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool is_separator(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Blanks some locales group thousands with (a space, a no-break space, a narrow no-break space).
bool is_blank_separator(QChar c) {
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The whole part: digits, or groups of three after a first of one to three, all split by one separator
// that is not the decimal mark.
std::optional<QString> whole_digits(QStringView text, QChar decimal_mark) {
    QString digits;
    QChar separator;
    int group = 0; // digits since the last separator
    bool grouped = false;
    for (const QChar c : text) {
        if (is_digit(c)) {
            digits.append(c);
            ++group;
            continue;
        }
        if (!is_separator(c) && !is_blank_separator(c)) {
            return std::nullopt;
        }
        // In "1,250,50" the last comma is the decimal mark, so the one left in the whole part is
        // refused; so is a mix of two separators such as "1.250 000".
        if (c == decimal_mark || (!separator.isNull() && c != separator)) {
            return std::nullopt;
        }
        // The group before a separator: one to three digits at the front, exactly three after that.
        if (group == 0 || group > 3 || (grouped && group != 3)) {
            return std::nullopt;
        }
        separator = c;
        grouped = true;
        group = 0;
    }
    // The last group has no separator after it, so it is checked here: "1.2500" fails, while
    // "1250" without separators passes.
    if (grouped && group != 3) {
        return std::nullopt;
    }
    return digits;
}

} // namespace

std::optional<double> read_amount(const QString& typed, QString* error) {
    const auto refuse = [&](const QString& why) -> std::optional<double> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    QString text = typed.trimmed();
    if (text.startsWith(QStringLiteral("₺"))) {
        text = text.mid(1).trimmed();
    } else if (text.endsWith(QStringLiteral("₺"))) {
        text.chop(1);
        text = text.trimmed();
    }
    if (text.isEmpty()) {
        return refuse(QStringLiteral("Tutar girilmedi."));
    }
    // The minus has to come first once the lira sign is gone: "₺-5" is read, "-₺5" is refused by
    // whole_digits.
    const bool negative = text.startsWith(QLatin1Char('-'));
    QStringView rest = QStringView(text).mid(negative ? 1 : 0);

    // The decimal mark: the last comma or point, when one or two digits follow it and nothing else.
    QChar decimal_mark;
    QStringView whole = rest;
    QStringView fraction;
    // Only the last separator can be the decimal mark. "1.25" has two digits after it and gives
    // 1.25; "1.250" has three, so the point goes to whole_digits as a thousands separator and the
    // result is 1250.
    for (qsizetype i = rest.size() - 1; i >= 0; --i) {
        if (is_separator(rest[i])) {
            const QStringView after = rest.mid(i + 1);
            if ((after.size() == 1 || after.size() == 2) && std::all_of(after.begin(), after.end(), is_digit)) {
                decimal_mark = rest[i];
                whole = rest.left(i);
                fraction = after;
            }
            break;
        }
    }
    const std::optional<QString> digits = whole_digits(whole, decimal_mark);
    if (!digits || (digits->isEmpty() && fraction.isEmpty())) {
        return refuse(QStringLiteral("\"%1\" bir tutar olarak okunamadı. Kuruşu son virgül ya da noktadan sonra "
                                     "bir ya da iki rakamla yazın; binlikler yalnızca üçer rakamlık gruplar "
                                     "arasında ayrılabilir (örnek: 1250,50 ya da 1.250,50).")
                          .arg(typed.trimmed()));
    }
    const QString plain = (digits->isEmpty() ? QStringLiteral("0") : *digits) + QLatin1Char('.') +
                          (fraction.isEmpty() ? QStringLiteral("0") : fraction.toString());
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return refuse(QStringLiteral("\"%1\" bir tutar olarak okunamadı: sayı çok büyük.").arg(typed.trimmed()));
    }
    return negative ? -value : value;
}

QString kind_name(const QString& islem_turu) {
    if (islem_turu == kind::kBorc) {
        return QStringLiteral("Borç");
    }
    if (islem_turu == kind::kTahsilat) {
        return QStringLiteral("Tahsilat");
    }
    if (islem_turu == kind::kAlacak) {
        return QStringLiteral("Alacak");
    }
    return islem_turu;
}

QColor kind_color(const QString& islem_turu) {
    if (islem_turu == kind::kBorc) {
        return QColor(220, 53, 69);
    }
    if (islem_turu == kind::kTahsilat || islem_turu == kind::kAlacak) {
        return QColor(25, 135, 84);
    }
    return QColor();
}

QString stored_date(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString shown_date_pattern() {
    return QStringLiteral("dd.MM.yyyy");
}

QString shown_date(const QDate& date) {
    return date.toString(shown_date_pattern());
}

QString shown_time(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString file_day(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

namespace {

// Shared by writing and parsing so that a stamp can be read back; fractions of a second are lost.
const QString kFileStamp = QStringLiteral("yyyyMMdd_HHmmss");

} // namespace

QString file_stamp(const QDateTime& moment) {
    return moment.toString(kFileStamp);
}

QDateTime parse_file_stamp(const QString& text) {
    return QDateTime::fromString(text, kFileStamp);
}

QString display_date(const QString& stored) {
    // Nothing may follow the day, not even a line end; ASCII digits only.
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})\\z"));
    const QRegularExpressionMatch match = pattern.match(stored);
    if (!match.hasMatch()) {
        return stored;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern admits "2024-2-30", but no such day exists, so it comes back as stored;
    // "2024-3-5" becomes "05.03.2024".
    return date.isValid() ? shown_date(date) : stored;
}

std::optional<QDate> parse_stored_date(const QString& stored, QString* error) {
    const QStringList parts = stored.split(QLatin1Char('-'));
    // A wrong number of parts or an impossible day returns no value with *error left alone, so an
    // empty message does not mean success.
    if (parts.size() != 3) {
        return std::nullopt;
    }
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            if (error) {
                *error = QStringLiteral("Geçersiz tarih: %1").arg(stored);
            }
            return std::nullopt;
        }
    }
    const QDate date(numbers[0], numbers[1], numbers[2]);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace format
