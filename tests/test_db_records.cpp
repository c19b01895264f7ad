// Companies, accounts and transactions: the balance rule, the added columns, the update allow-lists,
// deleting an account and failing writes. Each case runs on a fresh database in its own home folder.
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

namespace {

// One transaction as the data rows write it, without an account, since account_with supplies that.
// The rows fill it by position, so the order of the members matters. The pointers refer to string
// literals, which outlive every copy of the struct.
struct Move {
    const char* tarih;
    const char* islem_turu;
    double tutar;
};

// Adds an account to the company and writes its transactions in list order, not by date, so a row
// can enter a later date first. Returns the new account's id. An empty list gives an account
// without transactions.
qint64 account_with(DatabaseManager& db, qint64 firma, const QString& kod, const QList<Move>& moves) {
    const qint64 cari = db.cari_ekle(firma, kod, QStringLiteral("Ünvan ") + kod);
    for (const Move& move : moves) {
        db.hareket_ekle(cari, QString::fromLatin1(move.tarih), QString::fromLatin1(move.islem_turu), move.tutar);
    }
    return cari;
}

// Counts with plain SQL instead of the record methods, so a test sees what the table really holds.
// The table name is joined into the text because a name cannot be bound as a parameter. COUNT(*)
// gives one row even for an empty table, so first() has something to return.
qint64 count_rows(DatabaseManager& db, const QString& table) {
    return db.execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

} // namespace

// addColumn and QFETCH carry the list through Qt's meta type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Move>)

class DbRecordsTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the slot of the same name without _data and runs that slot once
    // per row. BORC adds to borc, ALACAK and TAHSILAT add to alacak, and bakiye is borc less
    // alacak.
    void balance_and_added_columns_data() {
        QTest::addColumn<QList<Move>>("moves");
        QTest::addColumn<double>("borc");
        QTest::addColumn<double>("alacak");
        QTest::addColumn<double>("bakiye");
        // A QVariant rather than a QString, so that a row can expect null where the account has no
        // transactions.
        QTest::addColumn<QVariant>("son_islem");
        // 100 owed less 30 paid leaves 70, and the payment has the later date.
        QTest::newRow("debt less payment") << QList<Move>{{"2024-01-05", "BORC", 100}, {"2024-01-06", "TAHSILAT", 30}}
                                           << 100.0 << 30.0 << 70.0 << QVariant(QStringLiteral("2024-01-06"));
        QTest::newRow("credit only") << QList<Move>{{"2024-03-01", "ALACAK", 50}} << 0.0 << 50.0 << -50.0
                                     << QVariant(QStringLiteral("2024-03-01"));
        QTest::newRow("no transactions") << QList<Move>{} << 0.0 << 0.0 << 0.0 << QVariant();
        // The second entry has the earlier date, so taking the last one written would give
        // 2024-01-31. As text in year-month-day order, "2024-02-01" is the greater. Both amounts
        // count: 10 + 5 = 15.
        QTest::newRow("latest date by text, not by entry")
            << QList<Move>{{"2024-02-01", "BORC", 10}, {"2024-01-31", "BORC", 5}} << 15.0 << 0.0 << 15.0
            << QVariant(QStringLiteral("2024-02-01"));
        // The kind is matched exactly, so lower-case "borc" with 99 and IADE with 7 leave the
        // balance at 10. Their dates still count: the last transaction is the "borc" one of
        // 2024-05-01.
        QTest::newRow("other kind text counts in neither sum")
            << QList<Move>{{"2024-01-01", "BORC", 10}, {"2024-05-01", "borc", 99}, {"2024-01-02", "IADE", 7}} << 10.0
            << 0.0 << 10.0 << QVariant(QStringLiteral("2024-05-01"));
        QTest::newRow("alacak and tahsilat both pay")
            << QList<Move>{{"2024-01-01", "BORC", 100}, {"2024-01-02", "ALACAK", 25}, {"2024-01-03", "TAHSILAT", 25}}
            << 100.0 << 50.0 << 50.0 << QVariant(QStringLiteral("2024-01-03"));
    }
    void balance_and_added_columns() {
        QFETCH(QList<Move>, moves);
        QFETCH(double, borc);
        QFETCH(double, alacak);
        QFETCH(double, bakiye);
        QFETCH(QVariant, son_islem);
        // The home folder is set up before the first call to instance(), because the database
        // belongs inside it. The other tests keep the same order.
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = account_with(db, firma, QStringLiteral("C1"), moves);

        // The result is empty when there is no such account, so it is checked before it is
        // dereferenced.
        const auto row = db.cari_getir(cari);
        QVERIFY(row);
        QCOMPARE(row->value(QStringLiteral("toplam_borc")).toDouble(), borc);
        QCOMPARE(row->value(QStringLiteral("toplam_alacak")).toDouble(), alacak);
        QCOMPARE(row->value(QStringLiteral("bakiye")).toDouble(), bakiye);
        QCOMPARE(row->value(QStringLiteral("cari_kodu")).toString(), QStringLiteral("C1"));
        // The two reads add different columns: a single account has both totals but no last date,
        // while the list has the last date but no totals. Both have bakiye.
        QVERIFY(!row->contains(QStringLiteral("son_islem")));

        const auto list = db.cari_listele(firma);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].value(QStringLiteral("bakiye")).toDouble(), bakiye);
        QCOMPARE(list[0].value(QStringLiteral("son_islem")), son_islem);
        // Nullness is compared on its own too, so an account without transactions must give a real
        // null and not some empty value.
        QCOMPARE(list[0].value(QStringLiteral("son_islem")).isNull(), son_islem.isNull());
        QVERIFY(!list[0].contains(QStringLiteral("toplam_borc")));
        // Every column of the account row comes with the added ones.
        for (const char* column : {"id", "firma_id", "cari_kodu", "unvan", "yetkili", "telefon", "email", "adres",
                                   "vergi_dairesi", "vergi_no"}) {
            // The column name doubles as the failure message, which tells which of the ten is
            // missing.
            QVERIFY2(list[0].contains(QString::fromLatin1(column)), column);
            QVERIFY2(row->contains(QString::fromLatin1(column)), column);
        }
    }

    // The kept sums are exact where the amounts are: whole kuruş that settle leave exactly zero in any order,
    // one amount alone comes back as it was written, and rows written and taken away again leave no trace.
    void kept_sums_are_exact_data() {
        // The expected values are exact doubles, since the test compares them with == and allows
        // no rounding difference.
        QTest::addColumn<QList<Move>>("moves");
        QTest::addColumn<double>("borc");
        QTest::addColumn<double>("alacak");
        QTest::addColumn<double>("bakiye");
        // In plain doubles 0.1 + 0.2 is 0.30000000000000004, so taking 0.3 away would leave about
        // 5.6e-17 instead of zero, and borc would not equal 0.3.
        QTest::newRow("settled to the kuruş")
            << QList<Move>{{"2024-01-01", "BORC", 0.1}, {"2024-01-02", "BORC", 0.2}, {"2024-01-03", "TAHSILAT", 0.3}}
            << 0.3 << 0.3 << 0.0;
        // Adding 0.1 ten times in doubles gives 0.9999999999999999, not 1. One of the ten payments
        // is ALACAK, so the two paying kinds have to add up exactly together.
        QTest::newRow("settled in ten payments")
            << QList<Move>{{"2024-01-01", "BORC", 1.0},     {"2024-01-02", "TAHSILAT", 0.1},
                           {"2024-01-03", "TAHSILAT", 0.1}, {"2024-01-04", "TAHSILAT", 0.1},
                           {"2024-01-05", "TAHSILAT", 0.1}, {"2024-01-06", "ALACAK", 0.1},
                           {"2024-01-07", "TAHSILAT", 0.1}, {"2024-01-08", "TAHSILAT", 0.1},
                           {"2024-01-09", "TAHSILAT", 0.1}, {"2024-01-10", "TAHSILAT", 0.1},
                           {"2024-01-11", "TAHSILAT", 0.1}}
            << 1.0 << 1.0 << 0.0;
        // Rounding to two decimals would turn 0.001 into zero; a single amount has to survive
        // unrounded.
        QTest::newRow("one amount under a kuruş")
            << QList<Move>{{"2024-01-01", "ALACAK", 0.001}} << 0.0 << 0.001 << -0.001;
        // The amount is 0.30000000000000004 and must come back as that, not tidied to 0.3.
        QTest::newRow("one amount summed in floating point")
            << QList<Move>{{"2024-01-01", "BORC", 0.1 + 0.2}} << 0.1 + 0.2 << 0.0 << 0.1 + 0.2;
        // Neither amount is a whole number of kuruş, and the payments come in the opposite order
        // to the debts. The balance must still end at exactly zero.
        QTest::newRow("fractions that settle") << QList<Move>{{"2024-01-01", "BORC", 1.0 / 3.0},
                                                              {"2024-01-02", "BORC", 0.0005},
                                                              {"2024-01-03", "TAHSILAT", 0.0005},
                                                              {"2024-01-04", "TAHSILAT", 1.0 / 3.0}}
                                               << 1.0 / 3.0 + 0.0005 << 1.0 / 3.0 + 0.0005 << 0.0;
        // 5e15 is below 2^53, so a double holds it exactly and any difference would come from the
        // summing.
        QTest::newRow("amounts beyond a trillion")
            << QList<Move>{{"2024-01-01", "BORC", 5e15}, {"2024-01-02", "TAHSILAT", 5e15}} << 5e15 << 5e15 << 0.0;
    }
    void kept_sums_are_exact() {
        QFETCH(QList<Move>, moves);
        QFETCH(double, borc);
        QFETCH(double, alacak);
        QFETCH(double, bakiye);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = account_with(db, firma, QStringLiteral("C1"), moves);
        // Compares both totals and the balance, and the balance from the list as well, so the two
        // reads must agree. It runs after the first writes and again after the extra ones are
        // gone. By default a failed QVERIFY here returns from the lambda only, with the failure
        // already recorded.
        const auto check = [&](const char* when) {
            const auto row = db.cari_getir(cari);
            QVERIFY(row);
            // Uses == because QCOMPARE accepts doubles that are merely close and would let
            // 0.30000000000000004 pass for 0.3. Seventeen significant digits are enough to tell
            // any two doubles apart in the message.
            const auto same = [&](const char* what, double kept, double expected) {
                QVERIFY2(kept == expected, qPrintable(QStringLiteral("%1, %2: %3, not %4")
                                                          .arg(QString::fromLatin1(when), QString::fromLatin1(what))
                                                          .arg(kept, 0, 'g', 17)
                                                          .arg(expected, 0, 'g', 17)));
            };
            same("borc", row->value(QStringLiteral("toplam_borc")).toDouble(), borc);
            same("alacak", row->value(QStringLiteral("toplam_alacak")).toDouble(), alacak);
            same("bakiye", row->value(QStringLiteral("bakiye")).toDouble(), bakiye);
            same("listed", db.cari_listele(firma).first().value(QStringLiteral("bakiye")).toDouble(), bakiye);
        };
        check("written");
        // Other amounts come and go, also by an edit.
        const qint64 a = db.hareket_ekle(cari, QStringLiteral("2024-02-01"), QStringLiteral("BORC"), 1.0 / 7.0);
        const qint64 b = db.hareket_ekle(cari, QStringLiteral("2024-02-02"), QStringLiteral("TAHSILAT"), 0.07);
        // The edit changes kind and amount at once: 0.07 has to leave alacak and 12.34 has to
        // enter borc. If the old amount stayed behind, the second check would find it.
        db.hareket_guncelle(b,
                            {{QStringLiteral("islem_turu"), QStringLiteral("BORC")}, {QStringLiteral("tutar"), 12.34}});
        // Deleted in the order they were written, not in reverse, so the sums cannot simply
        // retrace their steps.
        db.hareket_sil(a);
        db.hareket_sil(b);
        check("after others came and went");
    }

    // Looking up something that is not there is no error: the single reads return an empty result
    // and the list is empty. Nothing here may throw DatabaseError.
    void missing_rows_give_no_value() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // Without an id this asks for the current company, and an empty database has none.
        QVERIFY(!db.firma_getir());
        QVERIFY(!db.firma_getir(7));
        QVERIFY(!db.cari_getir(7));
        QVERIFY(!db.hareket_getir(7));
        QVERIFY(!db.ayar_getir(QStringLiteral("dark_mode")));
        QVERIFY(db.cari_listele(std::nullopt).isEmpty());
    }

    // Optional values left out are stored as null, and a new company starts active. Of the extra
    // account fields only email is taken: bakiye and id are dropped.
    void inserts_store_nulls_and_defaults() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Kuvelta Ticaret"));
        const auto company = db.firma_getir(firma);
        QVERIFY(company);
        QCOMPARE(company->value(QStringLiteral("aktif")).toLongLong(), 1);
        QVERIFY(company->value(QStringLiteral("yetkili")).isNull());
        QVERIFY(company->value(QStringLiteral("logo_yolu")).isNull());

        const qint64 cari = db.cari_ekle(firma, QStringLiteral("K1"), QStringLiteral("Şükrü Öztürk"),
                                         {{QStringLiteral("email"), QStringLiteral("s@example.com")},
                                          {QStringLiteral("bakiye"), 5},
                                          {QStringLiteral("id"), 99}});
        // The caller cannot choose the id. The bakiye of 5 is ignored as well, so the balance
        // below is 0, as no transaction exists yet.
        QVERIFY(cari != 99);
        const auto account = db.cari_getir(cari);
        QCOMPARE(account->value(QStringLiteral("unvan")).toString(), QStringLiteral("Şükrü Öztürk"));
        QCOMPARE(account->value(QStringLiteral("email")).toString(), QStringLiteral("s@example.com"));
        QVERIFY(account->value(QStringLiteral("telefon")).isNull());
        QCOMPARE(account->value(QStringLiteral("bakiye")).toDouble(), 0.0);

        const qint64 hareket = db.hareket_ekle(cari, QStringLiteral("2024-04-01"), QStringLiteral("BORC"), 12.5);
        const auto move = db.hareket_getir(hareket);
        QVERIFY(move);
        QVERIFY(move->value(QStringLiteral("aciklama")).isNull());
        QCOMPARE(move->value(QStringLiteral("tutar")).toDouble(), 12.5);
        QCOMPARE(move->value(QStringLiteral("cari_id")).toLongLong(), cari);
    }

    void current_company_is_lowest_active_id() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // Plain SQL lets the test set the ids and the inactive state. Company 2 has the lowest id
        // but is inactive, and 5 is inserted before 3, so only the lowest active id gives 3.
        db.execute_update(QStringLiteral("INSERT INTO firmalar (id, firma_adi, aktif) VALUES (2, 'Pasif', 0)"));
        db.execute_update(QStringLiteral("INSERT INTO firmalar (id, firma_adi) VALUES (5, 'Beş')"));
        db.execute_update(QStringLiteral("INSERT INTO firmalar (id, firma_adi) VALUES (3, 'Üç')"));
        QCOMPARE(db.firma_getir()->value(QStringLiteral("id")).toLongLong(), 3);
        // An id of 0 counts as no id and also gives the current company.
        QCOMPARE(db.firma_getir(0)->value(QStringLiteral("id")).toLongLong(), 3);
        // By id, whatever its state.
        QCOMPARE(db.firma_getir(2)->value(QStringLiteral("firma_adi")).toString(), QStringLiteral("Pasif"));
    }

    // Names outside the allow-list are dropped; with none left nothing runs (not even a failing statement).
    void update_allow_lists_data() {
        // The table name selects which update method runs. The expected map may also name columns
        // the update must leave alone, so a dropped field shows up as an unchanged value.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QVariantMap>("expected");
        // firma_adi changes while aktif stays 1 although 0 was passed. The unknown x must not stop
        // the allowed field from being written.
        QTest::newRow("firma: allowed and unknown")
            << QStringLiteral("firmalar")
            << QVariantMap{{QStringLiteral("firma_adi"), QStringLiteral("Yeni")},
                           {QStringLiteral("aktif"), 0},
                           {QStringLiteral("x"), 1}}
            << QVariantMap{{QStringLiteral("firma_adi"), QStringLiteral("Yeni")}, {QStringLiteral("aktif"), 1}};
        QTest::newRow("firma: only unknown")
            << QStringLiteral("firmalar") << QVariantMap{{QStringLiteral("aktif"), 0}, {QStringLiteral("id"), 9}}
            << QVariantMap{{QStringLiteral("firma_adi"), QStringLiteral("Eski")},
                           {QStringLiteral("aktif"), 1},
                           {QStringLiteral("id"), 1}};
        // A null under an allowed name is a real change, not a field left out: it erases the logo
        // path the company was created with.
        QTest::newRow("firma: null clears")
            << QStringLiteral("firmalar") << QVariantMap{{QStringLiteral("logo_yolu"), QVariant()}}
            << QVariantMap{{QStringLiteral("logo_yolu"), QVariant()}};
        QTest::newRow("cari: allowed and unknown") << QStringLiteral("cariler")
                                                   << QVariantMap{{QStringLiteral("unvan"), QStringLiteral("Çağla")},
                                                                  {QStringLiteral("vergi_no"), QStringLiteral("123")},
                                                                  {QStringLiteral("firma_id"), 42},
                                                                  {QStringLiteral("bakiye"), 1}}
                                                   << QVariantMap{{QStringLiteral("unvan"), QStringLiteral("Çağla")},
                                                                  {QStringLiteral("vergi_no"), QStringLiteral("123")},
                                                                  {QStringLiteral("firma_id"), 1}};
        // Column names cannot be bound like values. Put into a statement as it stands, this key
        // would set unvan to 'x' and turn the rest into a comment, so it has to be dropped as a
        // whole.
        QTest::newRow("cari: only unknown; name that would break the statement")
            << QStringLiteral("cariler")
            << QVariantMap{{QStringLiteral("unvan = 'x'; --"), QStringLiteral("y")}, {QStringLiteral("firma_id"), 42}}
            << QVariantMap{{QStringLiteral("unvan"), QStringLiteral("Eski")}, {QStringLiteral("firma_id"), 1}};
        QTest::newRow("hareket: allowed; never moves to another account")
            << QStringLiteral("hareketler")
            << QVariantMap{{QStringLiteral("tutar"), 75.5},
                           {QStringLiteral("aciklama"), QStringLiteral("düzeltme")},
                           {QStringLiteral("cari_id"), 99}}
            << QVariantMap{{QStringLiteral("tutar"), 75.5},
                           {QStringLiteral("aciklama"), QStringLiteral("düzeltme")},
                           {QStringLiteral("cari_id"), 1}};
        QTest::newRow("hareket: only unknown")
            << QStringLiteral("hareketler")
            << QVariantMap{{QStringLiteral("id"), 5}, {QStringLiteral("islem"), QStringLiteral("X")}}
            << QVariantMap{{QStringLiteral("tutar"), 10.0}, {QStringLiteral("id"), 1}};
    }
    void update_allow_lists() {
        QFETCH(QString, table);
        QFETCH(QVariantMap, fields);
        QFETCH(QVariantMap, expected);
        TempHome home;
        auto& db = DatabaseManager::instance();
        // The logo path is set so that the row which clears it has something to clear.
        const qint64 firma = db.firma_ekle(QStringLiteral("Eski"), {}, {}, {}, QStringLiteral("/tmp/logo.png"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Eski"));
        const qint64 hareket = db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 10);
        // The expected maps contain the id 1 as a literal, so the ids are checked before anything
        // relies on them.
        QCOMPARE(firma, 1);
        QCOMPARE(cari, 1);
        QCOMPARE(hareket, 1);

        std::optional<RowMap> after;
        if (table == QStringLiteral("firmalar")) {
            db.firma_guncelle(firma, fields);
            after = db.firma_getir(firma);
        } else if (table == QStringLiteral("cariler")) {
            db.cari_guncelle(cari, fields);
            after = db.cari_getir(cari);
        } else {
            // This BORC entry is the account's only transaction, so the balance must equal its
            // amount: 75.5 after the edit, or 10 when every field was dropped.
            db.hareket_guncelle(hareket, fields);
            after = db.hareket_getir(hareket);
            // The account's totals follow an edited amount.
            QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(),
                     expected.value(QStringLiteral("tutar"), 10.0).toDouble());
        }
        QVERIFY(after);
        // Only the columns named in the expected map are compared; a change to another column
        // would go unnoticed here.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(after->value(it.key()), it.value());
        }
    }

    void cari_sil_removes_current_rows_and_keeps_archive() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 gone = account_with(db, firma, QStringLiteral("A"), {{"2023-06-01", "BORC", 300}});
        const qint64 kept = account_with(db, firma, QStringLiteral("B"), {{"2023-06-01", "BORC", 40}});
        // Moves the 2023 transactions to the archive. Balances carry over, as B still shows 40 at
        // the end.
        db.yil_devri_yap(QStringLiteral("2023"));
        // Gives the account a transaction after the year change, so the deletion has to remove
        // current rows while the archived one stays.
        db.hareket_ekle(gone, QStringLiteral("2024-01-02"), QStringLiteral("TAHSILAT"), 100);

        db.cari_sil(gone);
        QVERIFY(!db.cari_getir(gone));
        QVERIFY(db.hareket_listele(gone).isEmpty());
        QCOMPARE(db.get_arsiv_hareketler(gone, QStringLiteral("2023")).size(), 1);
        // Only B's 40 is left in the company's totals. A's 300 of debt and 100 of payment must
        // both be gone.
        QCOMPARE(db.toplam_istatistikler(firma).value(QStringLiteral("toplam_borc")).toDouble(), 40.0);
        QCOMPARE(db.toplam_istatistikler(firma).value(QStringLiteral("toplam_alacak")).toDouble(), 0.0);
        QCOMPARE(db.cari_listele(firma).size(), 1);
        QCOMPARE(db.cari_getir(kept)->value(QStringLiteral("bakiye")).toDouble(), 40.0);
        // Ids are never reused: the archived rows cannot come back under a new account.
        QVERIFY(db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Yeni")) > gone);
    }

    // A failure in the middle of the deletion takes the whole deletion back.
    void cari_sil_is_all_or_nothing() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari =
            account_with(db, firma, QStringLiteral("A"), {{"2024-01-01", "BORC", 10}, {"2024-01-02", "BORC", 5}});
        // The trigger aborts as soon as a transaction row is deleted, which makes cari_sil fail
        // partway. It fires per row, so the account needs transactions for the test to mean
        // anything.
        db.execute_update(QStringLiteral("CREATE TRIGGER test_refuse BEFORE DELETE ON hareketler "
                                         "BEGIN SELECT RAISE(ABORT, 'silinemez'); END"));
        try {
            db.cari_sil(cari);
            QFAIL("the deletion should have failed");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Güncelleme hatası: ")), what(error));
            QVERIFY(error.message().contains(QStringLiteral("silinemez")));
        }
        // The account, both transactions and the balance of 10 + 5 = 15 must be as before.
        QVERIFY(db.cari_getir(cari));
        QCOMPARE(db.hareket_listele(cari).size(), 2);
        QCOMPARE(db.cari_getir(cari)->value(QStringLiteral("bakiye")).toDouble(), 15.0);
    }

    void failing_writes_leave_nothing_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        // The null stands for tarih, which the table requires. The account with id 1 exists, so
        // the missing date is what makes the insert fail.
        QTest::newRow("missing non-null value")
            << "INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) VALUES (?, ?, ?, ?)"
            << QVariantList{1, QVariant(), QStringLiteral("BORC"), 5.0};
        // bakiye is worked out when an account is read and is not a column of cariler, so the
        // insert cannot name it.
        QTest::newRow("unknown column")
            << "INSERT INTO cariler (firma_id, cari_kodu, unvan, bakiye) VALUES (1, ?, ?, ?)"
            << QVariantList{QStringLiteral("X"), QStringLiteral("Y"), 1};
        QTest::newRow("missing table") << "INSERT INTO yok (a) VALUES (?)" << QVariantList{1};
    }
    void failing_writes_leave_nothing() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Ali"));
        try {
            db.execute_update(sql, params);
            QFAIL("the write should have failed");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Güncelleme hatası: ")), what(error));
            // Something must follow the prefix, so the reason for the failure reaches the caller.
            QVERIFY(error.message().size() > QStringLiteral("Güncelleme hatası: ").size());
        }
        QCOMPARE(count_rows(db, QStringLiteral("hareketler")), 0);
        QCOMPARE(count_rows(db, QStringLiteral("cariler")), 1);
        // The connection is usable and not left inside a transaction.
        db.hareket_ekle(1, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 1);
        // Closing and opening again shows that the insert was committed. Had the failed write left
        // a transaction open, the new row would be lost on closing and the count would be 0.
        DatabaseManager::close();
        QCOMPARE(count_rows(DatabaseManager::instance(), QStringLiteral("hareketler")), 1);
    }

    // Reads and writes carry different prefixes, and the message must name the column that was not
    // found.
    void failing_read_has_query_prefix() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        try {
            db.execute_query(QStringLiteral("SELECT bakiye FROM cariler"));
            QFAIL("the read should have failed");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Sorgu hatası: ")), what(error));
            QVERIFY(error.message().contains(QStringLiteral("bakiye")));
        }
    }

    // A nested transaction joins the outer one; a throw rolls everything back and goes on.
    void in_transaction_all_or_nothing() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // The inner call has already finished when the throw comes, yet B must vanish with A
        // because the inner call commits nothing by itself. The exception has to reach the caller
        // with its own type.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.in_transaction([&] {
            db.firma_ekle(QStringLiteral("A"));
            db.in_transaction([&] { db.firma_ekle(QStringLiteral("B")); });
            throw std::runtime_error("vazgeç");
        }));
        QCOMPARE(count_rows(db, QStringLiteral("firmalar")), 0);
        // The same connection must accept a new transaction after the rollback. The company and
        // the finished setup are written together, then read back after closing to show that both
        // were stored.
        db.in_transaction([&] {
            db.firma_ekle(QStringLiteral("A"));
            db.kurulum_tamamla();
        });
        DatabaseManager::close();
        QCOMPARE(count_rows(DatabaseManager::instance(), QStringLiteral("firmalar")), 1);
        QVERIFY(DatabaseManager::instance().kurulum_tamamlandi_mi());
    }

private:
    // QVERIFY2 wants a const char* as its message. The text belongs to the exception, so use the
    // pointer only inside the catch block.
    static const char* what(const std::exception& error) { return error.what(); }
};

// Runs the slots with a core application only, so no display is needed. The .moc include after it
// is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(DbRecordsTest)
#include "test_db_records.moc"
