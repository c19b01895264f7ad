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
