/*
 * Checks a transaction form and stores it, either as a new row or as the changes to an existing
 * one. save() goes through its checks in a fixed order and returns at the first that fails, so no
 * row is written from a refused form. An edit then goes through changed_fields() and writes just
 * the differing columns, while a new entry writes them all. Both paths store the date, the cents
 * and the description through the same conversions.
 */
#include "utils/transaction.h"

#include "database/db_manager.h"
#include "utils/format.h"

#include <stdexcept>

namespace transaction {

namespace {

// Blank input becomes a null value, not an empty string: "  kira " is stored as "kira", "   " as
// null.
QVariant description(const QString& typed) {
    const QString text = typed.trimmed();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

Outcome refused(const QString& message, Outcome::Field field) {
    return {Outcome::Status::Refused, message, field};
}

} // namespace

// Both bounds are inclusive, and the value is compared before rounding: 0.01 passes, 0.004 does
// not. NaN fails both comparisons and so gets the warning too.
QString amount_range_error(double tutar) {
    if (tutar >= kMinAmount && tutar <= kMaxAmount) {
        return {};
    }
    return QStringLiteral("Tutar %1 ile %2 arasında olmalıdır!")
        .arg(format::amount(kMinAmount), format::amount(kMaxAmount));
}

QVariantMap changed_fields(const Form& shown, const Form& now) {
    QVariantMap fields;
    if (now.islem_turu != shown.islem_turu) {
        fields.insert(QStringLiteral("islem_turu"), now.islem_turu);
    }
    if (now.tarih != shown.tarih) {
        fields.insert(QStringLiteral("tarih"), format::stored_date(now.tarih));
    }
    // The raw values are compared and just a changed one is rounded, so an untouched amount is not
    // rewritten in cents.
    if (now.tutar != shown.tutar) {
        fields.insert(QStringLiteral("tutar"), format::in_cents(now.tutar));
    }
    if (now.aciklama != shown.aciklama) {
        fields.insert(QStringLiteral("aciklama"), description(now.aciklama));
    }
    return fields;
}

Outcome save(DatabaseManager& db, qint64 cari_id, std::optional<qint64> hareket_id, const std::optional<Form>& shown,
             const Form& now, const QString& amount_error) {
    const bool edit = hareket_id.has_value();
    if (edit && !shown) {
        // A row that could not be read is never overwritten with a form's defaults.
        return {Outcome::Status::Missing, QStringLiteral("Hareket bulunamadı!"), Outcome::Field::None};
    }
    // Measured after trimming, as the text is stored, so surrounding spaces do not count towards
    // the limit.
    const int limit = DatabaseManager::field_limit(QStringLiteral("aciklama"));
    if (now.aciklama.trimmed().size() > limit) {
        return refused(QStringLiteral("Açıklama en fazla %1 karakter olabilir!").arg(limit), Outcome::Field::Aciklama);
    }
    // Must precede the range check: with an unreadable amount, tutar holds no meaningful value to
    // judge.
    if (!amount_error.isEmpty()) {
        return refused(amount_error, Outcome::Field::Tutar);
    }
    // Only an amount the operator typed is held to the entry range; a stored one is kept as it is.
    const bool amount_typed = !edit || now.tutar != shown->tutar;
    if (const QString error = amount_range_error(now.tutar); amount_typed && !error.isEmpty()) {
        return refused(error, Outcome::Field::Tutar);
    }
    try {
        if (edit) {
            const QVariantMap fields = changed_fields(*shown, now);
            if (fields.isEmpty()) {
                // Nothing to write, but no success for a row that is gone.
                if (!db.hareket_getir(*hareket_id)) {
                    return {Outcome::Status::Missing, QStringLiteral("Hareket bulunamadı!"), Outcome::Field::None};
                }
            } else {
                db.hareket_guncelle(*hareket_id, fields);
            }
            return {Outcome::Status::Saved, QStringLiteral("Hareket güncellendi!"), Outcome::Field::None};
        }
        db.hareket_ekle(cari_id, format::stored_date(now.tarih), now.islem_turu, format::in_cents(now.tutar),
                        description(now.aciklama));
        return {Outcome::Status::Saved, format::kind_name(now.islem_turu) + QStringLiteral(" kaydedildi!"),
                Outcome::Field::None};
    } catch (const std::exception& e) {
        return {Outcome::Status::Failed, QString::fromUtf8(e.what()), Outcome::Field::None};
    }
}

} // namespace transaction
