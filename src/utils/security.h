#pragma once

#include <QString>

// The stored form of the master password: SHA-256 of its UTF-8 bytes as 64 lowercase hex digits.
QString hash_password(const QString& password);

// True exactly when hash_password(password) equals hashed_password as text; false for an empty hash.
bool verify_password(const QString& password, const QString& hashed_password);
