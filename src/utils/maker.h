#pragma once

#include <QString>

// The maker's web address: linked in the about box and the guide, printed on statements.
namespace maker {

inline constexpr char kWebAddress[] = "https://www.kuvelta.example";

// One reverse-DNS id under the maker's domain names the desktop entry, the icon and the AppStream
// metadata; the build reads both constants from this file, so they are written only here.
inline constexpr char kAppId[] = "example.kuvelta.veresiye";

// The address as link text: without its scheme ("www.kuvelta.example").
inline QString web_address_text() {
    const QString address = QString::fromLatin1(kWebAddress);
    const qsizetype scheme_end = address.indexOf(QLatin1String("://"));
    return scheme_end < 0 ? address : address.mid(scheme_end + 3);
}

} // namespace maker
