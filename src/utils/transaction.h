#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

class DatabaseManager;

// The rules of recording a debt or payment, or changing a transaction: the amount range, cents, the
// stored date form and what an edit writes. The transaction dialog gathers a Form and shows the Outcome.
namespace transaction {

// The range an operator enters an amount in, to the cent.
constexpr double kMinAmount = 0.01;
constexpr double kMaxAmount = 999999999.99;

// What the form holds (or held right after loading a stored transaction).
struct Form {
    QString islem_turu; // the kind code the selector stands for
    QDate tarih;
    double tutar = 0;
    QString aciklama; // as typed; trimmed, and empty written as null
};

// The warning for an amount outside the range, or empty when it is within.
QString amount_range_error(double tutar);

// The stored fields an edit writes: only those that differ from what was shown after loading, so a save
// without changes leaves the stored row exactly as it was. The amount in cents, the date in the stored form.
QVariantMap changed_fields(const Form& shown, const Form& now);

struct Outcome {
    enum class Status {
        Saved,   // message: the success text
        Refused, // message: the warning; nothing written
        Missing, // the transaction is no longer there; nothing written
        Failed,  // message: the store's failure
    };
    enum class Field { None, Tutar, Aciklama };
    Status status = Status::Failed;
    QString message;
    Field field = Field::None; // where the operator corrects a refused value
};

// Checks and stores a new transaction of the account (no shown form), or the changes to transaction
// hareket_id since `shown`. `tutar` is no value when the typed amount could not be read (amount_error
// says why). Never throws.
Outcome save(DatabaseManager& db, qint64 cari_id, std::optional<qint64> hareket_id, const std::optional<Form>& shown,
             const Form& now, const QString& amount_error = QString());

} // namespace transaction
