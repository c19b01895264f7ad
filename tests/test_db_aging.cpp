// How old the open balances are: hand-made ledgers with known answers, and generated ledgers (edited
// rows, carry-overs, archived periods, another company) against a plain first-in-first-out replay.
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

#include <cmath>
#include <deque>
#include <map>
#include <numeric>
#include <random>

namespace {

// ISO text sorts in date order, which the ORDER BY on tarih in replay() relies on.
QString day(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

using Buckets = std::array<qint64, AgingRow::kBuckets>;

// What one account should show, worked out without the data layer's walk.
struct Expected {
    QString cari_kodu;
    qint64 bakiye_kurus = 0;
    Buckets dilim{};
    // Stays an invalid date until an unpaid debt is found.
    QDate en_eski;
    // Stays invalid when the account has no TAHSILAT row; an ALACAK does not set it.
    QDate son_tahsilat;
};

// Every current row of the company's accounts, replayed oldest first: a debt joins the queue, a payment
// pays off the queue's head (what it leaves over waits as credit for the next debts).
std::map<qint64, Expected> replay(DatabaseManager& db, qint64 firma, const QDate& today) {
    // The order is part of the algorithm: by account, then by date, then by id, so that rows of
    // the same day are replayed in the order of their ids. The company is reached through the
    // account.
    const RowList rows =
        db.execute_query(QStringLiteral("SELECT h.cari_id, c.cari_kodu, h.tarih, h.islem_turu, h.tutar "
                                        "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
                                        "WHERE c.firma_id = ? ORDER BY h.cari_id, h.tarih, h.id"),
                         {firma});
    struct Debt {
        QDate date;
        double left;
    };
    struct Account {
        QString code;
        std::deque<Debt> debts;
        // Money paid in while no debt was open. It is above zero only while the queue is empty,
        // since a new debt uses it up before anything is queued.
        double credit = 0;
        double borc = 0;
        double alacak = 0;
        QDate paid;
    };
    std::map<qint64, Account> accounts;
    for (const RowMap& row : rows) {
        // The entry is created by the account's first row, so an account without rows never
        // appears in the result.
        Account& a = accounts[row.value(QStringLiteral("cari_id")).toLongLong()];
        a.code = row.value(QStringLiteral("cari_kodu")).toString();
        const QString kind = row.value(QStringLiteral("islem_turu")).toString();
        const QDate date = QDate::fromString(row.value(QStringLiteral("tarih")).toString(), Qt::ISODate);
        double amount = row.value(QStringLiteral("tutar")).toDouble();
        if (kind == QStringLiteral("BORC")) {
            a.borc += amount;
            // Waiting credit is used first. With 50 in credit and a new debt of 80, the credit
            // drops to 0 and 30 is queued under the debt's own date.
            const double used = std::min(a.credit, amount);
            a.credit -= used;
            if (amount - used > 0) {
                a.debts.push_back({date, amount - used});
            }
        } else if (kind == QStringLiteral("TAHSILAT") || kind == QStringLiteral("ALACAK")) {
            a.alacak += amount;
            // Both kinds lower the balance, but only a TAHSILAT counts as a collection. An invalid
            // QDate sorts before every valid one, so the first collection always replaces it.
            if (kind == QStringLiteral("TAHSILAT")) {
                a.paid = std::max(a.paid, date);
            }
            // With debts of 100, 50 and 30, a payment of 120 removes the first and takes 20 off
            // the second, leaving 30 and 30.
            while (amount > 0 && !a.debts.empty()) {
                const double used = std::min(amount, a.debts.front().left);
                a.debts.front().left -= used;
                amount -= used;
                if (a.debts.front().left <= 0) {
                    a.debts.pop_front();
                }
            }
            // By now either the payment is used up and this adds zero, or the queue is empty and
            // the rest waits as credit.
            a.credit += amount;
        }
    }
    std::map<qint64, Expected> expected;
    for (const auto& [id, a] : accounts) {
        // Rounds the difference of the totals once, not each row. 100.004 owed against 100 paid is
        // 0.4 kuruş and becomes 0; 100.006 gives 0.6 and becomes 1. Zero and credit balances are
        // then left out.
        const qint64 cents = std::llround((a.borc - a.alacak) * 100.0);
        if (cents <= 0) {
            continue;
        }
        Expected e;
        e.cari_kodu = a.code;
        e.bakiye_kurus = cents;
        std::array<double, AgingRow::kBuckets> sums{};
        for (const Debt& debt : a.debts) {
            // generate() writes whole kuruş, so a rest below half of one is taken as the rounding
            // error of double arithmetic. Without this skip, such a rest could set the date of the
            // oldest debt.
            if (debt.left < 0.005) {
                continue;
            }
            // The queue runs oldest first, so the first debt that gets here is the oldest unpaid
            // one.
            if (!e.en_eski.isValid()) {
                e.en_eski = debt.date;
            }
            const qint64 age = debt.date.daysTo(today);
            // The upper edges belong to the younger bucket: 30 days is still bucket 0 and 31 is
            // bucket 1. A debt dated after today has a negative age and also lands in bucket 0.
            const int bucket = age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
            sums[std::size_t(bucket)] += debt.left;
        }
        for (int b = 0; b < AgingRow::kBuckets; ++b) {
            // Each bucket is rounded after summing, so fractions of a kuruş in several debts can
            // add up.
            e.dilim[std::size_t(b)] = std::llround(sums[std::size_t(b)] * 100.0);
        }
        e.son_tahsilat = a.paid;
        expected[id] = e;
    }
    return expected;
}

// A ledger written through the data layer from a seed: several periods closed by a carry-over, rows
// edited and deleted on the way, an account removed, and a second company's accounts beside it.
void generate(DatabaseManager& db, qint64 firma, qint64 other, unsigned seed, const QDate& today) {
    // A fixed seed makes a failing ledger repeatable, but only with the same toolchain: the
    // distributions' algorithms and the order in which function arguments are evaluated are not
    // fixed by the standard. The dates also move along with today.
    std::mt19937 rng(seed);
    // From three days in the future to 400 days back, so all four buckets and future dates can
    // occur.
    std::uniform_int_distribution<int> age(-3, 400);
    std::uniform_int_distribution<int> cents(1, 90000);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<qint64> accounts;
    for (int i = 0; i < 25; ++i) {
        // Accounts 5, 11, 17 and 23 go to the other company, the remaining 21 to the first.
        accounts.push_back(db.cari_ekle(i % 6 == 5 ? other : firma,
                                        QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')),
                                        QStringLiteral("Hesap %1").arg(i)));
    }
    // Ids that edit_rows() may pick from. The list is emptied after each carry-over, because those
    // ids belong to the period just closed.
    std::vector<qint64> moves;
    // Each batch is one transaction: a commit per row would make the test slow for nothing.
    const auto add_rows = [&](int count) {
        db.in_transaction([&] {
            for (int n = 0; n < count; ++n) {
                const qint64 cari = accounts[std::size_t(rng() % accounts.size())];
                const double roll = unit(rng);
                // About 55% debts, 35% collections and 10% credits, so a good share of accounts
                // should end with a balance owed.
                const char* kind = roll < 0.55 ? "BORC" : roll < 0.9 ? "TAHSILAT" : "ALACAK";
                moves.push_back(db.hareket_ekle(cari, day(today.addDays(-age(rng))), QString::fromLatin1(kind),
                                                cents(rng) / 100.0));
            }
        });
    };
    const auto edit_rows = [&](int count) {
        db.in_transaction([&] {
            for (int n = 0; n < count && !moves.empty(); ++n) {
                const std::size_t at = rng() % moves.size();
                switch (rng() % 3) {
                case 0:
                    db.hareket_guncelle(moves[at], {{QStringLiteral("tutar"), cents(rng) / 100.0}});
                    break;
                case 1:
                    // A new date moves the row to another place in the first-in-first-out order,
                    // so payments may settle other debts than before.
                    db.hareket_guncelle(moves[at], {{QStringLiteral("tarih"), day(today.addDays(-age(rng)))}});
                    break;
                default:
                    db.hareket_sil(moves[at]);
                    // A deleted id has to leave the list, or a later round could try to edit a row
                    // that is gone.
                    moves.erase(moves.begin() + qsizetype(at));
                    break;
                }
            }
        });
    };
    add_rows(300);
    edit_rows(40);
    db.yil_devri_yap(QStringLiteral("2023"));
    moves.clear();
    add_rows(200);
    edit_rows(20);
    // Seeds 1, 3 and 5 close a second period, while 2, 4 and 6 stop after one.
    if (seed % 2) {
        db.yil_devri_yap(QStringLiteral("2024"));
        moves.clear();
        add_rows(150);
    }
    // Account 3 belongs to the first company. It is removed last, when it may already have rows
    // and carry-overs behind it.
    db.cari_sil(accounts[3]);
}

QStringList moves_of(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list.append(QString::fromUtf8(text));
    }
    return list;
}

// Buckets not given stay zero. The copy has no bounds check, so pass at most kBuckets values.
Buckets buckets(std::initializer_list<qint64> values) {
    Buckets b{};
    std::copy(values.begin(), values.end(), b.begin());
    return b;
}

} // namespace

// Checks yaslandirma() in two ways: small ledgers whose answers were worked out by hand, and
// random ones compared with replay(). The hand-made cases pin rounding and bucket edges; the
// random ones cover edits, deletions and closed periods in combination.
class DbAgingTest final : public QObject {
    Q_OBJECT
private slots:
    // Each row: the account's transactions as "KIND days-ago amount" (or "DEVIR" for a carry-over), then
    // what it should show; an empty bucket list means the account is not listed.
    void one_account_data() {
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<QList<qint64>>("dilim");
        // Age in days of the oldest unpaid debt; son_tahsilat is likewise in days before today,
        // with -1 for no collection. The amounts in dilim are in kuruş.
        QTest::addColumn<int>("yas");
        QTest::addColumn<int>("son_tahsilat");

        // The 120 settles the debt of 100 and 20 of the 50, leaving 30 at 45 days and 30 at 10
        // days.
        QTest::newRow("payments settle the oldest debts first")
            << moves_of({"BORC 100 100", "BORC 45 50", "BORC 10 30", "TAHSILAT 5 120"})
            << QList<qint64>{3000, 3000, 0, 0} << 45 << 5;
        QTest::newRow("a credit counts as a payment, not as a collection")
            << moves_of({"BORC 100 100", "ALACAK 50 100", "BORC 20 40"}) << QList<qint64>{4000, 0, 0, 0} << 20 << -1;
        // The early 50 covers part of the later 80, and the remaining 30 is aged from the debt's
        // day, not the payment's.
        QTest::newRow("a payment before the debt waits for it")
            << moves_of({"TAHSILAT 100 50", "BORC 60 80"}) << QList<qint64>{0, 3000, 0, 0} << 60 << 100;
        QTest::newRow("bucket edges 30 and 31")
            << moves_of({"BORC 30 1", "BORC 31 2"}) << QList<qint64>{100, 200, 0, 0} << 31 << -1;
        QTest::newRow("bucket edges 60 and 61")
            << moves_of({"BORC 60 1", "BORC 61 2"}) << QList<qint64>{0, 100, 200, 0} << 61 << -1;
        QTest::newRow("bucket edges 90 and 91")
            << moves_of({"BORC 90 1", "BORC 91 2"}) << QList<qint64>{0, 0, 100, 200} << 91 << -1;
        // Five days ahead, yet the age is reported as 0 and not as -5.
        QTest::newRow("a debt dated after today is young")
            << moves_of({"BORC -5 10"}) << QList<qint64>{1000, 0, 0, 0} << 0 << -1;
        // All three payments reduce the one debt to 470, but the ALACAK of three days ago does not
        // count as a collection, so the answer is 40.
        QTest::newRow("the latest collection, not the first found")
            << moves_of({"BORC 200 500", "TAHSILAT 150 10", "TAHSILAT 40 10", "ALACAK 3 10"})
            << QList<qint64>{0, 0, 0, 47000} << 200 << 40;
        QTest::newRow("a balance paid off is not listed")
            << moves_of({"BORC 100 100", "TAHSILAT 1 100"}) << QList<qint64>{} << 0 << 0;
        QTest::newRow("a credit balance is not listed")
            << moves_of({"BORC 100 100", "TAHSILAT 1 150"}) << QList<qint64>{} << 0 << 0;
        QTest::newRow("under half a kuruş is zero")
            << moves_of({"BORC 10 100.004", "TAHSILAT 1 100"}) << QList<qint64>{} << 0 << 0;
        QTest::newRow("from half a kuruş on it is one")
            << moves_of({"BORC 100 100.006", "TAHSILAT 1 100"}) << QList<qint64>{0, 0, 0, 1} << 100 << 1;
        // Each row is 0.4 kuruş. The two old ones make 0.8 and round to 1, while the young one
        // alone rounds to 0.
        QTest::newRow("the kuruş of a sum, not of each row")
            << moves_of({"BORC 100 0.004", "BORC 100 0.004", "BORC 5 0.004"}) << QList<qint64>{0, 0, 0, 1} << 100 << -1;
        // The 200 still owed is carried over as a debt dated on the day of the carry-over, so with
        // the new 5 it makes 205 at age 0. The collection from the closed period is no longer
        // seen.
        QTest::newRow("a carry-over row is a debt of its own day")
            << moves_of({"BORC 200 300", "TAHSILAT 150 100", "DEVIR", "BORC 0 5"}) << QList<qint64>{20500, 0, 0, 0} << 0
            << -1;
        QTest::newRow("an archived period never counts")
            << moves_of({"BORC 200 300", "TAHSILAT 150 300", "DEVIR", "BORC 70 40"}) << QList<qint64>{0, 0, 4000, 0}
            << 70 << -1;
    }

    void one_account() {
        QFETCH(QStringList, moves);
        QFETCH(QList<qint64>, dilim);
        QFETCH(int, yas);
        QFETCH(int, son_tahsilat);
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Şükrü Öztürk"),
                                         {{QStringLiteral("email"), QStringLiteral("sukru@example.com")}});
        // Another company's debtor and an account without rows stay out.
        db.hareket_ekle(db.cari_ekle(db.firma_ekle(QStringLiteral("Başka")), QStringLiteral("X"), QStringLiteral("X")),
                        day(QDate::currentDate()), QStringLiteral("BORC"), 99);
        db.cari_ekle(firma, QStringLiteral("C2"), QStringLiteral("Boş"));
        const QDate today = QDate::currentDate();
        for (const QString& move : moves) {
            // The parts are kind, days ago and amount. A negative day count gives a future date,
            // because it is negated again below.
            const QStringList parts = move.split(QLatin1Char(' '));
            if (parts.first() == QStringLiteral("DEVIR")) {
                db.yil_devri_yap(QStringLiteral("2020"));
                continue;
            }
            db.hareket_ekle(cari, day(today.addDays(-parts[1].toInt())), parts[0], parts[2].toDouble());
        }

        const std::vector<AgingRow> rows = db.yaslandirma(firma);
        // For an account that should not be listed, the other columns hold only fillers, so the
        // test ends here.
        if (dilim.isEmpty()) {
            QCOMPARE(rows.size(), std::size_t(0));
            return;
        }
        QCOMPARE(rows.size(), std::size_t(1));
        const AgingRow& row = rows.front();
        QCOMPARE(row.cari_id, cari);
        QCOMPARE(row.cari_kodu, QStringLiteral("C1"));
        QCOMPARE(row.unvan, QStringLiteral("Şükrü Öztürk"));
        QCOMPARE(row.email, QStringLiteral("sukru@example.com"));
        QCOMPARE(QList<qint64>(row.dilim_kurus.begin(), row.dilim_kurus.end()), dilim);
        // The balance must equal the sum of the separately rounded buckets.
        QCOMPARE(row.bakiye_kurus, std::accumulate(dilim.begin(), dilim.end(), qint64(0)));
        QCOMPARE(row.yas_gun, yas);
        QCOMPARE(row.dilim, AgingRow::bucket_of(yas));
        QCOMPARE(row.son_tahsilat, son_tahsilat < 0 ? QDate() : today.addDays(-son_tahsilat));
    }

    void generated_ledgers_data() {
        QTest::addColumn<unsigned>("seed");
        // The seed is part of the row name, so a failing ledger can be run again on its own.
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            QTest::addRow("seed %u", seed) << seed;
        }
    }

    void generated_ledgers() {
        QFETCH(unsigned, seed);
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        const QDate today = QDate::currentDate();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 other = db.firma_ekle(QStringLiteral("Başka"));
        generate(db, firma, other, seed, today);

        for (qint64 company : {firma, other}) {
            // The same date goes to replay() and yaslandirma(), so both count ages from one day.
            const std::map<qint64, Expected> expected = replay(db, company, today);
            const std::vector<AgingRow> rows = db.yaslandirma(company, today);
            // The lookup below catches accounts that should not be listed; only the count reveals
            // one that is missing.
            QCOMPARE(rows.size(), expected.size());
            if (company == firma) {
                // Guards against an empty pass: if both sides listed nothing, the comparisons
                // would succeed without testing anything.
                QVERIFY(rows.size() > 2);
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const AgingRow& row = rows[i];
                const auto found = expected.find(row.cari_id);
                QVERIFY2(found != expected.end(), qPrintable(row.cari_kodu));
                const Expected& e = found->second;
                QCOMPARE(row.cari_kodu, e.cari_kodu);
                QCOMPARE(row.bakiye_kurus, e.bakiye_kurus);
                QCOMPARE(row.dilim_kurus, e.dilim);
                QCOMPARE(row.en_eski_borc, e.en_eski);
                QCOMPARE(row.yas_gun, std::max(qint64(0), e.en_eski.daysTo(today)));
                QCOMPARE(row.son_tahsilat, e.son_tahsilat);
                // Oldest unpaid part first.
                if (i > 0) {
                    // Ages may be equal, and the order among those is left open.
                    QVERIFY(rows[i - 1].yas_gun >= row.yas_gun);
                }
            }
        }
    }

    // The buckets follow the day asked about, not only the real today.
    void buckets_as_of_a_day() {
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("A"));
        db.hareket_ekle(cari, QStringLiteral("2024-01-31"), QStringLiteral("BORC"), 10);
        db.hareket_ekle(cari, QStringLiteral("2024-03-01"), QStringLiteral("BORC"), 20);
        const auto at = [&](const QDate& when) { return db.yaslandirma(firma, when).front(); };
        // 2024 is a leap year, so 31 January to 1 March is exactly 30 days and both debts are in
        // the first bucket. One day later the older debt is 31 days old and moves on.
        QCOMPARE(at(QDate(2024, 3, 1)).dilim_kurus, buckets({3000, 0, 0, 0}));
        QCOMPARE(at(QDate(2024, 3, 2)).dilim_kurus, buckets({2000, 1000, 0, 0}));
        // On 15 May the debts are 75 and 105 days old. By 1 June the younger has reached 92, so
        // both are in the last bucket.
        QCOMPARE(at(QDate(2024, 5, 15)).dilim_kurus, buckets({0, 0, 2000, 1000}));
        QCOMPARE(at(QDate(2024, 5, 15)).yas_gun, 105);
        QCOMPARE(at(QDate(2024, 6, 1)).dilim_kurus, buckets({0, 0, 0, 3000}));
    }

    void read_failure_has_the_prefix() {
        TempHome home;
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        // yaslandirma() needs this table, so dropping it makes the read fail.
        db.execute_update(QStringLiteral("DROP TABLE cari_toplamlari"));
        try {
            db.yaslandirma(firma);
            // QFAIL records the failure and returns, so a call that does not throw cannot pass
            // unnoticed.
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Sorgu hatası: ")), qPrintable(e.message()));
        }
    }
};

// No widgets are used here, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(DbAgingTest)
#include "test_db_aging.moc"
