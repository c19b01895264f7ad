/*
 * Stores, changes, lists and deletes companies, their accounts and the accounts' transactions.
 * Inserts and updates check their input first: texts against one table of lengths, amounts for
 * being finite numbers. The three update methods share a helper that builds the statement from a
 * list of permitted columns. Writes aimed at an existing row or account are followed directly by
 * require_change, which carries the message for a missing one, while single-row reads answer with
 * an empty optional. Balances are not summed here but taken from the kept totals in
 * cari_toplamlari.
 */
#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include <cmath>

using namespace db_internal;

namespace {

// The aktif column is left out, so firma_guncelle ignores it when a caller passes it.
const QStringList kFirmaFields = {QStringLiteral("firma_adi"), QStringLiteral("yetkili"), QStringLiteral("telefon"),
                                  QStringLiteral("adres"), QStringLiteral("logo_yolu")};
// The order must match the end of the column list in cari_ekle's INSERT, because the values are
// bound by position. Swapping two names here would store them in each other's columns.
const QStringList kCariOptionalFields = {QStringLiteral("yetkili"),       QStringLiteral("telefon"),
                                         QStringLiteral("email"),         QStringLiteral("adres"),
                                         QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")};
// Without firma_id, so an edit cannot move an account to another company.
const QStringList kCariFields = {QStringLiteral("cari_kodu"),     QStringLiteral("unvan"),   QStringLiteral("yetkili"),
                                 QStringLiteral("telefon"),       QStringLiteral("email"),   QStringLiteral("adres"),
                                 QStringLiteral("vergi_dairesi"), QStringLiteral("vergi_no")};
// Without cari_id, so an edit cannot move a transaction to another account.
const QStringList kHareketFields = {QStringLiteral("tarih"), QStringLiteral("islem_turu"), QStringLiteral("tutar"),
                                    QStringLiteral("aciklama")};

// A search text this long is matched literally: SQLite refuses very long LIKE patterns, and no
// stored code or title is this long.
constexpr qsizetype kLiteralSearchFrom = 1000;

// The carry-over empties hareketler, so an id that a window still holds may have no row any more.
const QString kMissingHareket = QStringLiteral("Hareket bulunamadı (silinmiş ya da arşive taşınmış olabilir).");
const QString kMissingCari = QStringLiteral("Cari bulunamadı (silinmiş olabilir).");
const QString kMissingFirma = QStringLiteral("Firma bulunamadı.");

// The limit counts UTF-16 units, as QString::size() does; the label is the name shown to the user.
struct FieldLimit {
    const char* column;
    int limit;
    QString label;
};
// Looked up by column name alone, so yetkili, telefon and adres have the same limit for companies
// and for accounts.
const QList<FieldLimit> kFieldLimits = {
    {"firma_adi", 200, QStringLiteral("Firma adı")},  {"cari_kodu", 50, QStringLiteral("Cari kodu")},
    {"unvan", 200, QStringLiteral("Ünvan")},          {"yetkili", 100, QStringLiteral("Yetkili")},
    {"telefon", 30, QStringLiteral("Telefon")},       {"email", 254, QStringLiteral("E-posta")},
    {"adres", 500, QStringLiteral("Adres")},          {"vergi_dairesi", 100, QStringLiteral("Vergi dairesi")},
    {"vergi_no", 20, QStringLiteral("Vergi no")},     {"aciklama", 500, QStringLiteral("Açıklama")},
    {"logo_yolu", 4096, QStringLiteral("Logo yolu")},
};

// Longer input is refused with the field's name instead of being cut.
void check_lengths(const QVariantMap& values) {
    // Walks the limits rather than the values: a column without a limit passes unchecked, and a
    // limited column absent from the map reads as null and passes too.
    for (const FieldLimit& field : kFieldLimits) {
        const QVariant value = values.value(QLatin1String(field.column));
        // The limit itself is still accepted: a cari_kodu of 50 characters passes, one of 51 is
        // refused.
        if (!value.isNull() && value.toString().size() > field.limit) {
            throw DatabaseError(QStringLiteral("Güncelleme hatası: %1 en fazla %2 karakter olabilir (girilen: %3).")
                                    .arg(field.label)
                                    .arg(field.limit)
                                    .arg(value.toString().size()));
        }
    }
}

// An amount is stored only as a finite number, never as text that every sum would count as 0.
void check_amount(const QVariant& tutar) {
    bool numeric = false;
    switch (tutar.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        numeric = true;
        break;
    default:
        break;
    }
    // The finite test also refuses NaN and both infinities, which are of type double and pass the
    // switch.
    if (!numeric || !std::isfinite(tutar.toDouble())) {
        throw DatabaseError(
            QStringLiteral("Güncelleme hatası: Tutar geçerli bir sayı olmalıdır (girilen: %1).").arg(tutar.toString()));
    }
}

// The columns that the account list adds to each account row.
const QString kCariListSelect = QStringLiteral(
    "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, t.son_islem AS son_islem "
    "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id WHERE c.firma_id = ?1 ");

} // namespace

// Gives 0 for a column that has no limit, so a caller must read 0 as unlimited and not as a length
// of zero.
int DatabaseManager::field_limit(const QString& column) {
    for (const FieldLimit& field : kFieldLimits) {
        if (column == QLatin1String(field.column)) {
            return field.limit;
        }
    }
    return 0;
}

// Changes only the columns present in the map, so a partial edit leaves the others alone. The
// table and column names become part of the SQL text and must come from constants: a key gets
// there only when it equals an entry of the allowed list. The values are bound.
void DatabaseManager::update_fields(const QString& table, const QStringList& allowed, qint64 id,
                                    const QVariantMap& fields, const QString& missing) {
    // Runs before the filter below, so an overlong text is refused even under a key that this
    // table's list would drop.
    check_lengths(fields);
    QStringList assignments;
    QVariantList values;
    // Names and values are appended in the same pass, which keeps each placeholder beside its
    // value. A map of telefon and adres is walked in key order and gives "adres = ?, telefon = ?".
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (allowed.contains(it.key())) {
            assignments.append(it.key() + QStringLiteral(" = ?"));
            values.append(it.value());
        }
    }
    // With no permitted column there is no valid UPDATE to run. The call then ends quietly, even
    // when the id does not exist.
    if (assignments.isEmpty()) {
        return;
    }
    // Must come last, as the WHERE placeholder follows those of the SET list.
    values.append(id);
    execute_update(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, assignments.join(QStringLiteral(", "))),
                   values);
    require_change(missing);
}

// ---- Companies ----

qint64 DatabaseManager::firma_ekle(const QString& firma_adi, const QVariant& yetkili, const QVariant& telefon,
                                   const QVariant& adres, const QVariant& logo_yolu) {
    check_lengths({{QStringLiteral("firma_adi"), firma_adi},
                   {QStringLiteral("yetkili"), yetkili},
                   {QStringLiteral("telefon"), telefon},
                   {QStringLiteral("adres"), adres},
                   {QStringLiteral("logo_yolu"), logo_yolu}});
    return execute_update(
        QStringLiteral("INSERT INTO firmalar (firma_adi, yetkili, telefon, adres, logo_yolu) VALUES (?, ?, ?, ?, ?)"),
        {firma_adi, yetkili, telefon, adres, logo_yolu});
}

// No id, or the id 0, means the active company with the lowest id. A company asked for by its id
// is returned even when it is not active.
std::optional<RowMap> DatabaseManager::firma_getir(std::optional<qint64> firma_id) {
    const RowList rows =
        firma_id && *firma_id != 0
            ? execute_query(QStringLiteral("SELECT * FROM firmalar WHERE id = ?"), {*firma_id})
            : execute_query(QStringLiteral("SELECT * FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1"), {});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

void DatabaseManager::firma_guncelle(qint64 firma_id, const QVariantMap& fields) {
    update_fields(QStringLiteral("firmalar"), kFirmaFields, firma_id, fields, kMissingFirma);
}

// ---- Accounts ----

qint64 DatabaseManager::cari_ekle(qint64 firma_id, const QString& cari_kodu, const QString& unvan,
                                  const QVariantMap& fields) {
    QVariantList values = {firma_id, cari_kodu, unvan};
    // Built separately under the column names, because check_lengths finds its values by name
    // while the INSERT needs them by position.
    QVariantMap checked = {{QStringLiteral("cari_kodu"), cari_kodu}, {QStringLiteral("unvan"), unvan}};
    for (const QString& name : kCariOptionalFields) {
        // A field missing from the map gives a null value, which passes the length check. Keys
        // outside the optional list are ignored.
        values.append(fields.value(name));
        checked.insert(name, fields.value(name));
    }
    check_lengths(checked);
    return execute_update(QStringLiteral("INSERT INTO cariler (firma_id, cari_kodu, unvan, yetkili, telefon, email, "
                                         "adres, vergi_dairesi, vergi_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
}

RowSet DatabaseManager::cari_listele(std::optional<qint64> firma_id, const QString& arama) {
    static const QString all = kCariListSelect + QStringLiteral("ORDER BY c.unvan");
    // One bound text serves both comparisons through ?2, so a match in either the title or the
    // code is enough.
    static const QString matching =
        kCariListSelect + QStringLiteral("AND (c.unvan LIKE '%' || ?2 || '%' OR c.cari_kodu LIKE '%' "
                                         "|| ?2 || '%') ORDER BY c.unvan");
    if (arama.isEmpty()) {
        return query_rows(all, {optional_id(firma_id)});
    }
    // From 1000 characters on, instr() takes the place of LIKE; % and _ then stand for themselves
    // instead of acting as wildcards.
    if (arama.size() >= kLiteralSearchFrom) {
        // lower() folds ASCII only, as LIKE does.
        static const QString literal =
            kCariListSelect + QStringLiteral("AND (instr(lower(c.unvan), lower(?2)) > 0 OR "
                                             "instr(lower(c.cari_kodu), lower(?2)) > 0) ORDER BY c.unvan");
        return query_rows(literal, {optional_id(firma_id), arama});
    }
    return query_rows(matching, {optional_id(firma_id), arama});
}

// The left join keeps an account that has no row of kept totals; its sums and balance then read as
// 0.0. Totals of 300 and 120 give a bakiye of 180.
std::optional<RowMap> DatabaseManager::cari_getir(qint64 cari_id) {
    const RowList rows =
        execute_query(QStringLiteral("SELECT c.*, COALESCE(t.toplam_borc, 0.0) AS toplam_borc, "
                                     "COALESCE(t.toplam_alacak, 0.0) AS toplam_alacak, "
                                     "COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye "
                                     "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id WHERE c.id = ?"),
                      {cari_id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

void DatabaseManager::cari_guncelle(qint64 cari_id, const QVariantMap& fields) {
    update_fields(QStringLiteral("cariler"), kCariFields, cari_id, fields, kMissingCari);
}

void DatabaseManager::cari_sil(qint64 cari_id) {
    // The account row goes first so the totals trigger skips the rows of an account that is gone.
    in_transaction([&] {
        execute_update(QStringLiteral("DELETE FROM cariler WHERE id = ?"), {cari_id});
        // Has to stand before the second delete: an account without transactions removes no rows
        // there, which would look like a missing account.
        require_change(kMissingCari);
        execute_update(QStringLiteral("DELETE FROM hareketler WHERE cari_id = ?"), {cari_id});
    });
}

// ---- Transactions ----

qint64 DatabaseManager::hareket_ekle(qint64 cari_id, const QString& tarih, const QString& islem_turu, double tutar,
                                     const QVariant& aciklama) {
    // A double always passes the type test, so here only NaN and the infinities are refused.
    check_amount(tutar);
    check_lengths({{QStringLiteral("aciklama"), aciklama}});
    // Only against an account that exists: a window may still show one deleted meanwhile.
    const qint64 id =
        execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar, aciklama) "
                                      "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS "
                                      "(SELECT 1 FROM cariler WHERE id = ?1)"),
                       {cari_id, tarih, islem_turu, tutar, aciklama});
    // For a missing account the SELECT yields no row and nothing is inserted. This check must come
    // before the return, since the id would then belong to no new row.
    require_change(kMissingCari);
    return id;
}

RowSet DatabaseManager::hareket_listele(qint64 cari_id) {
    // The id settles the order within one date, with the higher id first.
    return query_rows(QStringLiteral("SELECT * FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC, id DESC"),
                      {cari_id});
}

std::optional<RowMap> DatabaseManager::hareket_getir(qint64 hareket_id) {
    const RowList rows = execute_query(QStringLiteral("SELECT * FROM hareketler WHERE id = ?"), {hareket_id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

void DatabaseManager::hareket_guncelle(qint64 hareket_id, const QVariantMap& fields) {
    // Tests for the key and not for a value: an edit without tutar is fine, but a tutar that is
    // present and null is refused.
    if (fields.contains(QStringLiteral("tutar"))) {
        check_amount(fields.value(QStringLiteral("tutar")));
    }
    update_fields(QStringLiteral("hareketler"), kHareketFields, hareket_id, fields, kMissingHareket);
}

void DatabaseManager::hareket_sil(qint64 hareket_id) {
    execute_update(QStringLiteral("DELETE FROM hareketler WHERE id = ?"), {hareket_id});
    require_change(kMissingHareket);
}
