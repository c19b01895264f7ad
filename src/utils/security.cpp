#include "utils/security.h"

#include <QCryptographicHash>

QString hash_password(const QString& password) {
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool verify_password(const QString& password, const QString& hashed_password) {
    // Databases hold the lowercase form only; a capitalised digest is not the stored form and never matches.
    return !hashed_password.isEmpty() && hash_password(password) == hashed_password;
}
