// The rules of saving a transaction, without the dialog: range, cents, the stored date form and what an
// edit writes.
#include "database/db_manager.h"
#include "support/account_fixture.h"
#include "utils/format.h"
#include "utils/transaction.h"

#include <QtTest>

using transaction::Form;
using transaction::Outcome;

// Lets a Form travel in a QVariant, which the test table needs for its Form column. The macro
// specialises a Qt template, so it has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(transaction::Form)

namespace {

// Fills the Form by position, so the order here must follow the order of its members. Without a
// description the form holds a null string.
Form form(const QString& kind, const QDate& tarih, double tutar, const QString& aciklama = QString()) {
    return {kind, tarih, tutar, aciklama};
}

} // namespace

// Tests that touch the database build their own AccountFixture for each row, so no row sees
// transactions left by another. changed_fields compares two forms in memory and needs no database.
class TransactionTest final : public QObject {
    Q_OBJECT
private slots:
    // A new transaction: what is stored, or why nothing is.
    void save_new_data() {
        QTest::addColumn<double>("tutar");
        QTest::addColumn<QString>("amount_error");
        QTest::addColumn<QString>("aciklama");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message");
        // The statuses travel through the table as int and are compared that way, so a failure
        // prints plain numbers.
        const int saved = int(Outcome::Status::Saved);
        const int refused = int(Outcome::Status::Refused);
        const QString range = QStringLiteral("Tutar 0.01 ile 999,999,999.99 arasında olmalıdır!");
        QTest::newRow("plain") << 1250.5 << QString() << QString() << saved << 1250.5 << "Borç kaydedildi!";
        // A value with more than cents (a stepped or computed one) is written to the cent.
        QTest::newRow("rounded to the cent") << 19.996 << QString() << QString() << saved << 20.0 << "Borç kaydedildi!";
        QTest::newRow("smallest") << 0.01 << QString() << QString() << saved << 0.01 << "Borç kaydedildi!";
        QTest::newRow("largest") << 999999999.99 << QString() << QString() << saved << 999999999.99
                                 << "Borç kaydedildi!";
        // The range applies to the rounded amount: 0.004 becomes 0.00, which is under the smallest
        // amount of 0.01.
        QTest::newRow("below a cent") << 0.004 << QString() << QString() << refused << 0.0 << range;
        QTest::newRow("zero") << 0.0 << QString() << QString() << refused << 0.0 << range;
        QTest::newRow("negative") << -5.0 << QString() << QString() << refused << 0.0 << range;
        // 1e9 is a single cent above the largest accepted amount, so this row and "largest" hold
        // the limit from both sides.
        QTest::newRow("above the largest") << 1e9 << QString() << QString() << refused << 0.0 << range;
        // When the amount could not be read, the caller's own error text must come back, not the
        // range message that the amount of 0.0 would give by itself.
        QTest::newRow("not read") << 0.0 << QStringLiteral("okunamadı") << QString() << refused << 0.0 << "okunamadı";
        // 501 characters is one over the limit. The amount is valid here, so the refusal can only
        // come from the description.
        QTest::newRow("description too long") << 5.0 << QString() << QString(501, QLatin1Char('a')) << refused << 0.0
                                              << "Açıklama en fazla 500 karakter olabilir!";
    }
    void save_new() {
        QFETCH(double, tutar);
        QFETCH(QString, amount_error);
        QFETCH(QString, aciklama);
        QFETCH(int, status);
        QFETCH(double, stored);
        QFETCH(QString, message);
        AccountFixture f;
        // No id and no shown form mean a new transaction. The leap day also checks that an unusual
        // but valid date is stored correctly.
        const Outcome outcome = transaction::save(f.db, f.cari, std::nullopt, std::nullopt,
                                                  form(kind::kBorc, QDate(2024, 2, 29), tutar, aciklama), amount_error);
        QCOMPARE(int(outcome.status), status);
        QCOMPARE(outcome.message, message);
        const RowSet rows = f.db.hareket_listele(f.cari);
        // A refusal must leave the account empty, so the rows are counted in the database as well
        // as reading the returned status.
        QCOMPARE(rows.size(), status == int(Outcome::Status::Saved) ? 1 : 0);
        if (rows.size() == 1) {
            QCOMPARE(rows[0].value(QStringLiteral("tutar")).toDouble(), stored);
            QCOMPARE(rows[0].value(QStringLiteral("tarih")).toString(), QStringLiteral("2024-02-29"));
        } else {
            // A refusal also names the input at fault. Among the refused rows only the one with
            // the overlong text has a description, which is enough to tell which field to expect.
            QCOMPARE(outcome.field, aciklama.isEmpty() ? Outcome::Field::Tutar : Outcome::Field::Aciklama);
        }
    }

    // An edit writes what differs from the shown form, in the stored forms.
    void changed_fields_data() {
        QTest::addColumn<Form>("now");
        QTest::addColumn<QVariantMap>("fields");
        const QDate day(2024, 3, 5);
        // Untouched values must not count as changes, although the amount has four decimals and
        // the description has outer spaces. Rounding or trimming before the comparison would
        // report an edit nobody made.
        QTest::newRow("nothing") << form(kind::kAlacak, day, 1234.5678, QStringLiteral(" eski ")) << QVariantMap();
        QTest::newRow("kind") << form(kind::kBorc, day, 1234.5678, QStringLiteral(" eski "))
                              << QVariantMap{{QStringLiteral("islem_turu"), kind::kBorc}};
        QTest::newRow("date, stored form")
            << form(kind::kAlacak, QDate(2024, 12, 1), 1234.5678, QStringLiteral(" eski "))
            << QVariantMap{{QStringLiteral("tarih"), QStringLiteral("2024-12-01")}};
        // The amount is rounded only once it has changed: 1235.5678 is written as 1235.57.
        QTest::newRow("amount, in cents") << form(kind::kAlacak, day, 1235.5678, QStringLiteral(" eski "))
                                          << QVariantMap{{QStringLiteral("tutar"), 1235.57}};
        QTest::newRow("description trimmed") << form(kind::kAlacak, day, 1234.5678, QStringLiteral(" yeni "))
                                             << QVariantMap{{QStringLiteral("aciklama"), QStringLiteral("yeni")}};
        // A description of white space alone is written as an invalid QVariant and not as an empty
        // string.
        QTest::newRow("description emptied") << form(kind::kAlacak, day, 1234.5678, QStringLiteral(" \n "))
                                             << QVariantMap{{QStringLiteral("aciklama"), QVariant()}};
    }
    void changed_fields() {
        QFETCH(Form, now);
        QFETCH(QVariantMap, fields);
        // Must stay in step with the table: its rows repeat these values except for the one field
        // they change. Comparing whole maps also fails on a field reported in excess.
        const Form shown = form(kind::kAlacak, QDate(2024, 3, 5), 1234.5678, QStringLiteral(" eski "));
        QCOMPARE(transaction::changed_fields(shown, now), fields);
    }

    // Stepping a stored amount of four decimals writes cents; a stored amount outside the range is kept,
    // a typed one is held to it.
    void save_edit_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("after");
        // One step up from 1234.5678 gives 1235.5678, saved as 1235.57.
        QTest::newRow("stepped four decimals") << 1234.5678 << 1235.5678 << int(Outcome::Status::Saved) << 1235.57;
        // 2e9 is above the limit for typed amounts but is unchanged, so saving succeeds and keeps
        // it. In the next row 1.5e9 is a new value, so it is refused and 2e9 stays stored.
        QTest::newRow("large stored amount kept") << 2e9 << 2e9 << int(Outcome::Status::Saved) << 2e9;
        QTest::newRow("typed outside the range") << 2e9 << 1.5e9 << int(Outcome::Status::Refused) << 2e9;
    }
    void save_edit() {
        QFETCH(double, stored);
        QFETCH(double, typed);
        QFETCH(int, status);
        QFETCH(double, after);
        AccountFixture f;
        // The row is added through the database directly, since transaction::save would refuse 2e9
        // as a new amount.
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), kind::kAlacak, stored);
        const Form shown = form(kind::kAlacak, QDate(2024, 1, 1), stored);
        const Outcome outcome =
            transaction::save(f.db, f.cari, id, shown, form(kind::kAlacak, QDate(2024, 1, 1), typed));
        QCOMPARE(int(outcome.status), status);
        // Reads the row again from the database, so a refused edit is shown to have left the old
        // amount in place.
        QCOMPARE(f.db.hareket_getir(id)->value(QStringLiteral("tutar")).toDouble(), after);
    }

    // A row deleted while the form was open: no success, changed or not.
    void stale_edit_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("amount changed") << true;
    }
    void stale_edit() {
        QFETCH(bool, changed);
        AccountFixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), kind::kBorc, 7);
        const Form shown = form(kind::kBorc, QDate(2024, 1, 1), 7);
        // The order matters: the form is taken while the row exists and the row goes before the
        // save, as when it is deleted elsewhere during editing.
        f.db.hareket_sil(id);
        // With the amount still 7 there is nothing to write, yet the missing row must be noticed;
        // with 8 the write itself finds no row.
        const Outcome outcome =
            transaction::save(f.db, f.cari, id, shown, form(kind::kBorc, QDate(2024, 1, 1), changed ? 8 : 7));
        // Which failure status is returned is left open; the message must say that the transaction
        // was not found.
        QVERIFY(outcome.status != Outcome::Status::Saved);
        QVERIFY2(outcome.message.contains(QStringLiteral("Hareket bulunamadı")), qPrintable(outcome.message));
        // A late save must not bring the deleted row back.
        QVERIFY(f.db.hareket_listele(f.cari).isEmpty());
    }
};

QTEST_MAIN(TransactionTest)
#include "test_transaction.moc"
