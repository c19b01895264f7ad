#include "utils/file_names.h"

namespace files {

QString safe_file_name(const QString& name) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        safe += (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) ? QLatin1Char('_') : c;
    }
    // Windows drops trailing dots and blanks, which would merge names; "." and ".." name folders.
    if (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' '))) {
        safe.back() = QLatin1Char('_');
    }
    if (safe.isEmpty()) {
        safe = QStringLiteral("_");
    }
    return safe;
}

} // namespace files
