#pragma once

// What the parts of DatabaseManager's implementation share; not for use outside src/database.

#include "database/sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db_internal {

using SqliteFailure = sqlite::Failure;

inline const QString kStartupPrefix = QStringLiteral("Veritabanı başlatma hatası: ");
inline const QString kQueryPrefix = QStringLiteral("Sorgu hatası: ");
inline const QString kUpdatePrefix = QStringLiteral("Güncelleme hatası: ");
inline const QString kCarryOverPrefix = QStringLiteral("Devir işlemi hatası: ");

using sqlite::kBusyTimeoutMs;

// Tables of a ledger with the columns this version reads and writes. A required table must be in every
// ledger; the others are created when missing. The records (`copied`) are what a restore takes over from
// a backup; the kept totals are computed again from them.
struct LedgerTable {
    QString name;
    QStringList columns;
    bool required;
    bool copied;
};
inline const QList<LedgerTable> kLedgerTables = {
    {QStringLiteral("firmalar"),
     {QStringLiteral("id"), QStringLiteral("firma_adi"), QStringLiteral("yetkili"), QStringLiteral("telefon"),
      QStringLiteral("adres"), QStringLiteral("logo_yolu"), QStringLiteral("aktif")},
     true,
     true},
    {QStringLiteral("cariler"),
     {QStringLiteral("id"), QStringLiteral("firma_id"), QStringLiteral("cari_kodu"), QStringLiteral("unvan"),
      QStringLiteral("yetkili"), QStringLiteral("telefon"), QStringLiteral("email"), QStringLiteral("adres"),
      QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")},
     true,
     true},
    {QStringLiteral("hareketler"),
     {QStringLiteral("id"), QStringLiteral("cari_id"), QStringLiteral("tarih"), QStringLiteral("islem_turu"),
      QStringLiteral("tutar"), QStringLiteral("aciklama")},
     true,
     true},
    {QStringLiteral("ayarlar"),
     {QStringLiteral("id"), QStringLiteral("anahtar"), QStringLiteral("deger"), QStringLiteral("firma_id")},
     true,
     true},
    {QStringLiteral("hareketler_arsiv"),
     {QStringLiteral("id"), QStringLiteral("cari_id"), QStringLiteral("tarih"), QStringLiteral("islem_turu"),
      QStringLiteral("tutar"), QStringLiteral("aciklama"), QStringLiteral("donem"), QStringLiteral("kayit_tarihi")},
     false,
     true},
    {QStringLiteral("cari_toplamlari"),
     {QStringLiteral("cari_id"), QStringLiteral("toplam_borc"), QStringLiteral("toplam_alacak"),
      QStringLiteral("son_islem"), QStringLiteral("firma_id")},
     false,
     false},
};

// This version's tables, indexes, triggers and view.
QString read_schema();
// The archive's definition, which belongs to the data layer rather than to schema.sql.
QString archive_schema();

// One table, index, view or trigger as this version defines it: its SQL text exactly as SQLite keeps
// it in sqlite_master, so a file's object is ours only when its text is the same.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};
// Every object of schema.sql and the archive, in the order they are created; read from the schema
// itself (applied to an empty database in memory), so an object added there is known here.
const QList<SchemaObject>& own_schema();
// The object of that name, or none.
const SchemaObject* own_object(const QString& name);
// DROP ... IF EXISTS for the object. Names come from our own schema, never from a file.
QString drop_statement(const SchemaObject& object);
// Drops every trigger of our schema on the table (put back by running the schema again).
QString drop_own_triggers_on(const QString& table);

// quick_check's first findings on the connection, or empty when the file is sound.
QString damage_found(const sqlite::Connection& connection);

void restrict_to_owner(const QString& path, bool folder);

inline QVariant optional_id(std::optional<qint64> id) {
    return id ? QVariant(*id) : QVariant();
}

} // namespace db_internal
