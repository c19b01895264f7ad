#pragma once

// What the parts of DatabaseManager's implementation share; not for use outside src/database.

#include "database/sqlite.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace db_internal {

using SqliteFailure = sqlite::Failure;

inline const QString kStartupPrefix = QStringLiteral("Veritabanı başlatma hatası: ");
inline const QString kQueryPrefix = QStringLiteral("Sorgu hatası: ");
inline const QString kUpdatePrefix = QStringLiteral("Güncelleme hatası: ");
inline const QString kCarryOverPrefix = QStringLiteral("Devir işlemi hatası: ");

using sqlite::kBusyTimeoutMs;

// Constant statements: names read out of a file never become SQL.
inline const char* const kDropTotalsTriggers = "DROP TRIGGER IF EXISTS trg_hareketler_toplam_ekle;"
                                               "DROP TRIGGER IF EXISTS trg_hareketler_toplam_guncelle;"
                                               "DROP TRIGGER IF EXISTS trg_hareketler_toplam_sil;";

// This version's tables, indexes, triggers and view.
QString read_schema();

// quick_check's first findings on the connection, or empty when the file is sound.
QString damage_found(const sqlite::Connection& connection);

void restrict_to_owner(const QString& path, bool folder);

inline QVariant optional_id(std::optional<qint64> id) {
    return id ? QVariant(*id) : QVariant();
}

} // namespace db_internal
