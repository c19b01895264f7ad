#include "utils/format.h"

#include <QRegularExpression>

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

double in_cents(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    return rounded == 0.0 ? 0.0 : rounded;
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
    return date.isValid() ? shown_date(date) : stored;
}

std::optional<QDate> parse_stored_date(const QString& stored, QString* error) {
    const QStringList parts = stored.split(QLatin1Char('-'));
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
