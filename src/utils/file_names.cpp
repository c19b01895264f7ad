#include "utils/file_names.h"

QString safe_file_name(const QString& text) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe = text;
    for (QChar& ch : safe) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || refused.contains(ch)) {
            ch = QLatin1Char('_');
        }
    }
    return safe;
}
