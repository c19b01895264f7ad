#include "utils/format.h"

#include <cmath>

namespace format {

QString amount(double value) {
    const QString digits = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString grouped = digits.mid(point);
    for (qsizetype end = point; end > 0; end -= 3) {
        const qsizetype start = std::max<qsizetype>(0, end - 3);
        grouped.prepend(digits.mid(start, end - start));
        if (start > 0) {
            grouped.prepend(QLatin1Char(','));
        }
    }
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
    if (!(cents < 1e15)) {
        return int(amount(value).size()); // beyond exact cents, or not a number
    }
    const auto exact = static_cast<long long>(cents);
    const int digits = digit_count(exact / 100);
    // A hair from a new digit (9.995) the text's own rounding decides.
    if (digit_count((exact + 1) / 100) != digits || (exact > 0 && digit_count((exact - 1) / 100) != digits)) {
        return int(amount(value).size());
    }
    const int sign = std::signbit(value) && value != 0.0 ? 1 : 0;
    return sign + digits + (digits - 1) / 3 + 3;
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

} // namespace format
