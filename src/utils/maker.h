#pragma once

#include <QString>

// The maker's web address: linked in the about box and the guide, printed on statements.
namespace maker {

inline constexpr char kWebAddress[] = "https://www.kuvelta.example";

// The address as link text: without its scheme ("www.kuvelta.example").
inline QString web_address_text() {
    const QString address = QString::fromLatin1(kWebAddress);
    const qsizetype scheme_end = address.indexOf(QLatin1String("://"));
    return scheme_end < 0 ? address : address.mid(scheme_end + 3);
}

} // namespace maker
