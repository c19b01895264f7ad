// The five statistics over the company's current-period transactions, with dates around the database's
// own (UTC) clock.
#include "database/db_manager.h"
#include "support/raw_sql.h"
#include "support/temp_home.h"
#include "utils/backup_manager.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

// Checks the totals, monthly trend, top debtors, peak month and this-month figures that
// DatabaseManager returns, on small ledgers with known answers and on random ones compared with
// plain SQL over the transactions. Each test builds a TempHome before it first asks for
// DatabaseManager::instance(). Most then build a Ledger, which adds two companies so that rows of
// the second can be shown not to leak into the first. Dates come from the UTC clock because
// SQLite's 'now' is UTC as well; a local date could fall in another day or month. The random test
// closes and reopens the manager, so its steps fetch the instance again instead of keeping one.
QDate utc_today() {
    return QDateTime::currentDateTimeUtc().date();
}

// Text in this form sorts in date order, which the plain queries rely on when they compare tarih
// with date(...) as text.
QString day(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// SQLite's "-12 months": the same day number a year back, an impossible day rolling forward.
QDate cut_off(const QDate& today) {
    // Starting from the first of the month and adding days lets a missing day run over: 2024-02-29
    // gives 2023-02-01 plus 28 days, which is 2023-03-01. addYears(-1) would stop at 28 February
    // and disagree with SQLite.
    return QDate(today.year() - 1, today.month(), 1).addDays(today.day() - 1);
}

QString month(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM"));
}

// The three month figures straight from the transactions, as the rules define them.
const char* const kPlainMonthly =
    "SELECT strftime('%Y-%m', h.tarih) AS ay, "
    "COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0) AS borc, "
    "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) AS alacak "
    "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
    "WHERE c.firma_id = ? AND h.tarih >= date('now', '-12 months') GROUP BY ay ORDER BY ay";
// Every kind counts towards the volume, IADE included, unlike the debt and payment sums. Rows
// whose date SQLite cannot read share one group with a null month. There is no order, so the
// caller looks for the largest itself.
const char* const kPlainVolumes =
    "SELECT strftime('%Y-%m', h.tarih) AS ay, SUM(h.tutar) AS hacim "
    "FROM hareketler h JOIN cariler c ON c.id = h.cari_id WHERE c.firma_id = ? GROUP BY ay";
// Comparing year and month as text bounds the month at both ends. An aggregate without GROUP BY
// returns one row even when nothing matches, so the caller may take first() unchecked, and
// COALESCE turns the empty sums into 0.0.
const char* const kPlainThisMonth =
    "SELECT COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0.0) AS borc, "
    "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0.0) AS alacak "
    "FROM hareketler h JOIN cariler c ON c.id = h.cari_id "
    "WHERE c.firma_id = ? AND strftime('%Y-%m', h.tarih) = strftime('%Y-%m', 'now')";

// Equal to within a millionth of a lira, and exactly zero where the plain figure is exactly zero.
bool same_amount(const QVariant& kept, const QVariant& plain) {
    // Zero gets no tolerance, so that residue in the kept sums shows up: 0.1 + 0.2 - 0.3 leaves
    // about 5.6e-17, which would pass the check below but fails here.
    if (plain.toDouble() == 0.0) {
        return kept.toDouble() == 0.0;
    }
    return std::abs(kept.toDouble() - plain.toDouble()) <= 1e-6;
}

// Seventeen significant digits tell any two different doubles apart, so a failure message never
// shows two equal numbers.
QString both(const QVariant& kept, const QVariant& plain) {
    return QStringLiteral("kept %1, plain %2").arg(kept.toDouble(), 0, 'g', 17).arg(plain.toDouble(), 0, 'g', 17);
}

// The dates a ledger's rows take: around the cut-off and the month's ends (from the database's own
// clock), leap days, the future, and texts that are not plain dates.
QStringList edge_dates(DatabaseManager& db) {
    // The expression becomes part of the SQL text because a bound value would come back as a plain
    // string instead of being evaluated. Pass only literals written here.
    const auto sql_date = [&](const char* expression) {
        return db.execute_query(QStringLiteral("SELECT %1 AS d").arg(QString::fromLatin1(expression)))
            .first()
            .value(QStringLiteral("d"))
            .toString();
    };
    const QString today = sql_date("date('now')");
    const QString cut = sql_date("date('now', '-12 months')");
    // The odd texts matter because the trend compares dates as text. The cut-off with "T00:00" is
    // longer than the bare date, so it sorts after it and counts; the day before with " 23:59"
    // still sorts below it; a leading space sorts below every digit. "bilinmiyor" sorts above
    // every date and so passes the cut-off, yet has no month. The bare integer is a Julian day,
    // which SQLite reads as a date, and day 31 is one that shorter months lack.
    return {today,
            cut,
            sql_date("date('now', '-12 months', '-1 day')"),
            sql_date("date('now', '-12 months', '+1 day')"),
            sql_date("date('now', '-12 months', 'start of month')"),
            sql_date("date('now', '-12 months', 'start of month', '+1 month', '-1 day')"),
            sql_date("date('now', 'start of month')"),
            sql_date("date('now', 'start of month', '-1 day')"),
            sql_date("date('now', 'start of month', '+1 month', '-1 day')"),
            sql_date("date('now', 'start of month', '+1 month')"),
            sql_date("date('now', '-13 months')"),
            sql_date("date('now', '+1 year')"),
            QStringLiteral("2024-02-29"),
            QStringLiteral("2023-03-01"),
            QStringLiteral("2024-12-31"),
            today + QStringLiteral(" 10:00"),
            cut + QStringLiteral("T00:00"),
            sql_date("date('now', '-12 months', '-1 day')") + QStringLiteral(" 23:59"),
            QStringLiteral(" ") + today,
            sql_date("CAST(julianday('now') AS INTEGER)"),
            sql_date("strftime('%Y-%m', 'now')") + QStringLiteral("-31"),
            QStringLiteral("bilinmiyor")};
}

} // namespace

namespace {

// Members are initialised in the order they are declared, so db must stay above the two companies
// that are added through it. Building a Ledger writes to the database at once, hence the TempHome
// before it in each test.
struct Ledger {
    DatabaseManager& db = DatabaseManager::instance();
    qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    qint64 other = db.firma_ekle(QStringLiteral("Başka"));
    int accounts = 0;

    // A company of 0 means the ledger's own. The counter runs across both companies and gives the
    // code and the title, so the third account made is "Hesap 03" whichever company holds it; the
    // debtor tests find accounts by that number.
    qint64 account(qint64 company = 0) {
        ++accounts;
        return db.cari_ekle(company ? company : firma, QString::number(accounts),
                            QStringLiteral("Hesap %1").arg(accounts, 2, 10, QLatin1Char('0')));
    }
    // The kind is passed on unchecked, which lets a test store one outside the usual three. Only
    // real dates fit through here; the random test calls hareket_ekle itself to store other texts.
    void move(qint64 cari, const QDate& date, const char* kind, double amount) {
        db.hareket_ekle(cari, day(date), QString::fromLatin1(kind), amount);
    }
};

// One row of an account: its kind and amount.
struct Move {
    // Only the pointer is kept, so it must point to text that outlives the test row, as string
    // literals do.
    const char* kind;
    double amount;
};
using Moves = QList<Move>;

} // namespace

// Lets a test table carry a Moves value in a column and QFETCH read it back. The macro specialises
// a Qt template, so it has to stand at global scope, after the type and before its first use.
Q_DECLARE_METATYPE(Moves)

class DbStatisticsTest final : public QObject {
    Q_OBJECT
private slots:
    // Only the company's current rows of the three kinds count: not another company's, not archived
    // ones, not rows whose account is gone, not an unknown kind.
    void totals_scope() {
        TempHome home;
        Ledger l;
        const QDate today = utc_today();
        const qint64 a = l.account();
        l.move(a, today.addYears(-3), "BORC", 999); // archived below
        l.db.yil_devri_yap(QStringLiteral("2000"));
        // Empties the live table after the carry-over, so that the 999 can reach a figure only
        // through the archive and nothing the carry-over left behind disturbs the sums below.
        l.db.execute_update(QStringLiteral("DELETE FROM hareketler"));
        const qint64 b = l.account();
        l.move(a, today, "BORC", 200);
        l.move(b, today.addMonths(-30), "BORC", 100);
        l.move(a, today, "ALACAK", 40);
        l.move(b, today, "TAHSILAT", 60);
        // Each row that must not count has an amount of its own (5000, 777, 888, and 999 above),
        // so a wrong total tells which one slipped in.
        l.move(b, today, "IADE", 5000);
        l.move(l.account(l.other), today, "BORC", 777);
        // Written with plain SQL because no account 4242 exists for the row to belong to.
        l.db.execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                           "VALUES (4242, ?, 'BORC', 888)"),
                            {day(today)});
        const RowMap totals = l.db.toplam_istatistikler(l.firma);
        QCOMPARE(totals.keys(), (QStringList{QStringLiteral("net_bakiye"), QStringLiteral("toplam_alacak"),
                                             QStringLiteral("toplam_borc")}));
        // Debt is 200 + 100, with no date limit on the row 30 months back, and credit is 40 + 60.
        // The net figure is credit minus debt, 100 - 300 = -200, the opposite sign to a debtor's
        // bakiye.
        QCOMPARE(totals.value(QStringLiteral("toplam_borc")).toDouble(), 300.0);
        QCOMPARE(totals.value(QStringLiteral("toplam_alacak")).toDouble(), 100.0);
        QCOMPARE(totals.value(QStringLiteral("net_bakiye")).toDouble(), -200.0);

        const RowMap now = l.db.get_this_month_stats(l.firma);
        // The debt of 100 from 30 months ago drops out here. aylik_tahsilat takes ALACAK as well
        // as TAHSILAT, hence 40 + 60.
        QCOMPARE(now.value(QStringLiteral("aylik_borc")).toDouble(), 200.0);
        QCOMPARE(now.value(QStringLiteral("aylik_tahsilat")).toDouble(), 100.0);

        // Deleting an account takes its rows out of every figure.
        l.db.cari_sil(b);
        QCOMPARE(l.db.toplam_istatistikler(l.firma).value(QStringLiteral("toplam_borc")).toDouble(), 200.0);
        QCOMPARE(l.db.toplam_istatistikler(l.firma).value(QStringLiteral("toplam_alacak")).toDouble(), 40.0);
        QCOMPARE(l.db.get_this_month_stats(l.firma).value(QStringLiteral("aylik_tahsilat")).toDouble(), 40.0);
        // 200 of debt and 40 of credit remain on the first account. The IADE row of 5000 belonged
        // to the deleted one and went with it.
        QCOMPARE(l.db.get_peak_month(l.firma).value(QStringLiteral("toplam_hacim")).toDouble(), 240.0);
    }

    void empty_ledger_data() {
        QTest::addColumn<bool>("with_company");
        QTest::newRow("company without transactions") << true;
        QTest::newRow("no company id") << false;
    }
    void empty_ledger() {
        QFETCH(bool, with_company);
        TempHome home;
        Ledger l;
        l.account();
        const std::optional<qint64> firma = with_company ? std::optional<qint64>(l.firma) : std::nullopt;
        if (!with_company) {
            // Rows of some company must still not leak into a call without one.
            l.move(l.account(), utc_today(), "BORC", 10);
        }
        const RowMap totals = l.db.toplam_istatistikler(firma);
        QCOMPARE(totals.value(QStringLiteral("toplam_borc")).toDouble(), 0.0);
        QCOMPARE(totals.value(QStringLiteral("toplam_alacak")).toDouble(), 0.0);
        QCOMPARE(totals.value(QStringLiteral("net_bakiye")).toDouble(), 0.0);
        QVERIFY(l.db.get_monthly_transaction_stats(firma).isEmpty());
        QVERIFY(l.db.get_top_debtors(firma).isEmpty());
        // With no volume at all the month is a dash and not an empty text; the random test expects
        // the same for a company without rows.
        const RowMap peak = l.db.get_peak_month(firma);
        QCOMPARE(peak.value(QStringLiteral("ay")).toString(), QStringLiteral("-"));
        QCOMPARE(peak.value(QStringLiteral("toplam_hacim")).toDouble(), 0.0);
        const RowMap now = l.db.get_this_month_stats(firma);
        QCOMPARE(now.value(QStringLiteral("aylik_borc")).toDouble(), 0.0);
        QCOMPARE(now.value(QStringLiteral("aylik_tahsilat")).toDouble(), 0.0);
    }

    // The trend starts at the cut-off day a year back, has no upper bound and shows no empty months.
    void monthly_trend() {
        TempHome home;
        Ledger l;
        const QDate today = utc_today();
        const QDate cut = cut_off(today);
        const qint64 a = l.account();
        // This day usually lies in the same month as the cut-off, so the first month of the trend
        // is a partial one: 10 and 4 without the 1000.
        l.move(a, cut.addDays(-1), "BORC", 1000);      // just before: left out
        l.move(a, today.addMonths(-13), "BORC", 2000); // left out
        l.move(a, cut, "BORC", 10);                    // the cut-off day itself counts
        l.move(a, cut, "TAHSILAT", 4);
        l.move(a, today, "ALACAK", 7);
        l.move(a, today, "BORC", 3);
        l.move(a, QDate(today.year() + 1, 6, 15), "BORC", 50); // the future has its own month
        l.move(l.account(l.other), today, "BORC", 99);

        const RowList months = l.db.get_monthly_transaction_stats(l.firma);
        QList<QStringList> got;
        for (const RowMap& row : months) {
            QCOMPARE(row.keys(), (QStringList{QStringLiteral("alacak"), QStringLiteral("ay"), QStringLiteral("borc")}));
            got.append({row.value(QStringLiteral("ay")).toString(),
                        QString::number(row.value(QStringLiteral("borc")).toDouble()),
                        QString::number(row.value(QStringLiteral("alacak")).toDouble())});
        }
        // Months come oldest first, and those without rows between the cut-off and today are
        // absent. Payments and credits share the alacak column, which is 0 and not missing for the
        // future month that has only a debt.
        QList<QStringList> expected;
        expected.append({month(cut), QStringLiteral("10"), QStringLiteral("4")});
        expected.append({month(today), QStringLiteral("3"), QStringLiteral("7")});
        expected.append({QStringLiteral("%1-06").arg(today.year() + 1), QStringLiteral("50"), QStringLiteral("0")});
        QCOMPARE(got, expected);
    }

    // The cut-off rule itself, against SQLite's month arithmetic on fixed dates.
    void cut_off_arithmetic_data() {
        QTest::addColumn<QDate>("today");
        QTest::newRow("ordinary") << QDate(2025, 6, 15);
        QTest::newRow("leap day rolls into March") << QDate(2024, 2, 29);
        QTest::newRow("first of January") << QDate(2025, 1, 1);
        QTest::newRow("end of month") << QDate(2025, 3, 31);
    }
    // monthly_trend places its rows with cut_off, so its answers hold only if that helper agrees
    // with SQLite on awkward days too. Binding a fixed date in place of 'now' lets those days be
    // tried on any day of the year.
    void cut_off_arithmetic() {
        QFETCH(QDate, today);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const QString sqlite = db.execute_query(QStringLiteral("SELECT date(?, '-12 months') AS d"), {day(today)})
                                   .first()
                                   .value(QStringLiteral("d"))
                                   .toString();
        QCOMPARE(day(cut_off(today)), sqlite);
        // Pins the outcome itself, so that the leap day does not rest on the two calculations
        // merely agreeing.
        if (today == QDate(2024, 2, 29)) {
            QCOMPARE(sqlite, QStringLiteral("2023-03-01"));
        }
    }

    void top_debtors_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        // A limit of -1 stands for calling without one, which tests the method's own default. The
        // last row asks for 50 and gets 12, because only twelve of the company's accounts owe
        // anything.
        QTest::newRow("default ten") << -1 << 10;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("more than there are") << 50 << 12;
    }
    void top_debtors() {
        QFETCH(int, limit);
        QFETCH(int, count);
        TempHome home;
        Ledger l;
        const QDate today = utc_today();
        for (int i = 1; i <= 12; ++i) {
            const qint64 cari = l.account();
            // The quarter is paid off two years back, so account i owes exactly 100 * i only if
            // old rows count towards the balance. 0.25 is exact in binary, which allows the exact
            // comparison below.
            l.move(cari, today, "BORC", 100.0 * i + 0.25);
            l.move(cari, today.addYears(-2), "TAHSILAT", 0.25);
        }
        // From here on come the accounts that must stay off the list: one settled, one in credit,
        // one without rows and one of the other company, whose 5000 would otherwise head it.
        const qint64 zero = l.account();
        l.move(zero, today, "BORC", 50);
        l.move(zero, today, "ALACAK", 50);
        l.move(l.account(), today, "TAHSILAT", 10);
        l.account();
        l.move(l.account(l.other), today, "BORC", 5000);

        const RowList debtors = limit < 0 ? l.db.get_top_debtors(l.firma) : l.db.get_top_debtors(l.firma, limit);
        QCOMPARE(debtors.size(), count);
        for (int i = 0; i < debtors.size(); ++i) {
            QCOMPARE(debtors[i].keys(), (QStringList{QStringLiteral("bakiye"), QStringLiteral("unvan")}));
            // Largest debt first: index 0 is "Hesap 12" with 1200 and index 2 is "Hesap 10" with
            // 1000. The debtors were made first, so their numbers match their amounts.
            QCOMPARE(debtors[i].value(QStringLiteral("unvan")).toString(),
                     QStringLiteral("Hesap %1").arg(12 - i, 2, 10, QLatin1Char('0')));
            QCOMPARE(debtors[i].value(QStringLiteral("bakiye")).toDouble(), 100.0 * (12 - i));
        }
    }

    // A debtor owes at least a kuruş once the balance is rounded to cents: accounts that settle to the
    // kuruş, or owe less than half of one, are not listed; half a kuruş rounds up to one.
    void top_debtors_in_cents_data() {
        QTest::addColumn<Moves>("moves");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<double>("bakiye");
        QTest::newRow("settled to the kuruş") << Moves{{"BORC", 0.2}, {"BORC", 0.1}, {"TAHSILAT", 0.3}} << false << 0.0;
        QTest::newRow("float hair above zero")
            << Moves{{"BORC", 0.1 + 0.2}, {"TAHSILAT", 0.1}, {"TAHSILAT", 0.2}} << false << 0.0;
        // 10.0045 - 10 leaves 0.45 of a kuruş, which rounds to none. The next row leaves 0.5,
        // which rounds up to one and is listed, but with its unrounded 0.005: rounding decides who
        // is listed, not the amount shown.
        QTest::newRow("under half a kuruş") << Moves{{"BORC", 10.0045}, {"TAHSILAT", 10}} << false << 0.0;
        QTest::newRow("half a kuruş") << Moves{{"BORC", 0.005}} << true << 0.005;
        QTest::newRow("one kuruş") << Moves{{"BORC", 10.01}, {"ALACAK", 10}} << true << 0.01;
        QTest::newRow("paid beyond the debt")
            << Moves{{"BORC", 0.1}, {"BORC", 0.2}, {"TAHSILAT", 0.31}} << false << 0.0;
    }
    void top_debtors_in_cents() {
        QFETCH(Moves, moves);
        QFETCH(bool, listed);
        QFETCH(double, bakiye);
        TempHome home;
        Ledger l;
        const QDate today = utc_today();
        // A first account owing 50 is listed in every case, so the size is 1 or 2 and the account
        // under test can only come second.
        l.move(l.account(), today, "BORC", 50);
        const qint64 cari = l.account();
        for (const Move& move : moves) {
            l.move(cari, today, move.kind, move.amount);
        }
        const RowList debtors = l.db.get_top_debtors(l.firma);
        QCOMPARE(debtors.size(), listed ? 2 : 1);
        QCOMPARE(debtors[0].value(QStringLiteral("unvan")).toString(), QStringLiteral("Hesap 01"));
        if (listed) {
            QCOMPARE(debtors[1].value(QStringLiteral("unvan")).toString(), QStringLiteral("Hesap 02"));
            // A tolerance is needed because 10.01 - 10 is not exactly 0.01 in floating point.
            QVERIFY(std::abs(debtors[1].value(QStringLiteral("bakiye")).toDouble() - bakiye) < 1e-9);
        }
    }

    // Volume adds debts and payments; there is no date limit.
    void peak_month() {
        TempHome home;
        Ledger l;
        // Twenty months back lies well outside the trend's year. That month wins with 100 + 60 =
        // 160 against 150 now; counting debts alone, or one account at a time, would pick the
        // current month.
        const QDate old = utc_today().addMonths(-20);
        const qint64 a = l.account();
        const qint64 b = l.account();
        l.move(a, old, "BORC", 100);
        l.move(b, old, "TAHSILAT", 60);
        l.move(a, utc_today(), "BORC", 150);
        l.move(l.account(l.other), utc_today(), "BORC", 10000);
        const RowMap peak = l.db.get_peak_month(l.firma);
        QCOMPARE(peak.keys(), (QStringList{QStringLiteral("ay"), QStringLiteral("toplam_hacim")}));
        QCOMPARE(peak.value(QStringLiteral("ay")).toString(), month(old));
        QCOMPARE(peak.value(QStringLiteral("toplam_hacim")).toDouble(), 160.0);
    }

    // The current month is the database's UTC month, from its first day to its last.
    void this_month() {
        TempHome home;
        Ledger l;
        const QDate today = utc_today();
        const QDate first(today.year(), today.month(), 1);
        const qint64 a = l.account();
        l.move(a, first, "BORC", 1);
        // The last day of the month may still lie ahead of today and counts all the same: 2 here
        // and the ALACAK of 4 below make the 6.
        l.move(a, first.addMonths(1).addDays(-1), "TAHSILAT", 2);
        l.move(a, first.addDays(-1), "BORC", 100);
        l.move(a, first.addMonths(1), "BORC", 200);
        // The same month a year earlier, which would slip in if only the month number were
        // compared.
        l.move(a, today.addYears(-1), "ALACAK", 300);
        l.move(a, today, "ALACAK", 4);
        const RowMap now = l.db.get_this_month_stats(l.firma);
        QCOMPARE(now.keys(), (QStringList{QStringLiteral("aylik_borc"), QStringLiteral("aylik_tahsilat")}));
        QCOMPARE(now.value(QStringLiteral("aylik_borc")).toDouble(), 1.0);
        QCOMPARE(now.value(QStringLiteral("aylik_tahsilat")).toDouble(), 6.0);
    }

    // The month figures read from the kept per-day figures against the same figures computed from the
    // transactions, on random ledgers: inserts, edits that move a row to another day, kind, amount,
    // account or company, deletions, accounts deleted or moved to another company, carry-overs, an older
    // ledger without the kept figures, and a restored backup whose kept figures were tampered with.
    void kept_month_figures_match_plain_queries_data() {
        // A fixed seed repeats the same run with the same standard library. The generator's output
        // is set by the C++ standard, but how the distribution uses it is not, so another library
        // may take other steps.
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
    }
    void kept_month_figures_match_plain_queries() {
        QFETCH(unsigned, seed);
        TempHome home;
        auto& db = DatabaseManager::instance();
        std::mt19937 rng(seed);
        // Gives 0 to n - 1, so n must be at least 1. The account list therefore must never run
        // empty: a deletion below is followed at once by a new account.
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const QList<qint64> companies = {db.firma_ekle(QStringLiteral("Bir")), db.firma_ekle(QStringLiteral("İki"))};
        QList<qint64> accounts;
        const auto new_account = [&] {
            accounts.append(DatabaseManager::instance().cari_ekle(companies[pick(2)], QString::number(accounts.size()),
                                                                  QStringLiteral("H")));
        };
        for (int i = 0; i < 8; ++i) {
            new_account();
        }
        const QStringList dates = edge_dates(db);
        const QList<double> amounts = {0.1, 0.2, 0.3, 1.0 / 3.0, 12.34, 1e6 + 0.01, 0.0005, 250.0, 99.99};
        const QStringList kinds = {QStringLiteral("BORC"), QStringLiteral("BORC"), QStringLiteral("TAHSILAT"),
                                   QStringLiteral("ALACAK"), QStringLiteral("IADE")};
        // Picks a row by its position in id order. With no rows the count of 0 is raised to 1, the
        // offset becomes 0, the query finds nothing and the result is empty.
        const auto any_row = [&]() -> std::optional<qint64> {
            const RowList rows = DatabaseManager::instance().execute_query(
                QStringLiteral("SELECT id FROM hareketler ORDER BY id LIMIT 1 OFFSET ?"),
                {pick(std::max(1, int(DatabaseManager::instance()
                                          .execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM hareketler"))
                                          .first()
                                          .value(QStringLiteral("n"))
                                          .toInt())))});
            return rows.isEmpty() ? std::nullopt
                                  : std::optional<qint64>(rows.first().value(QStringLiteral("id")).toLongLong());
        };

        // A failed QCOMPARE or QVERIFY2 returns only from this lambda, not from the test, so the
        // caller has to ask whether the test has failed.
        const auto check = [&](const QString& when) {
            auto& live = DatabaseManager::instance();
            for (qint64 firma : companies) {
                const QString what = when + QStringLiteral(", company %1").arg(firma);
                const RowList kept = live.get_monthly_transaction_stats(firma);
                const RowList plain = live.execute_query(QString::fromLatin1(kPlainMonthly), {firma});
                // The sizes must match before the loop indexes both lists by the same position;
                // both come in month order.
                QCOMPARE(kept.size(), plain.size());
                for (int i = 0; i < kept.size(); ++i) {
                    QCOMPARE(kept[i].value(QStringLiteral("ay")), plain[i].value(QStringLiteral("ay")));
                    for (const char* key : {"borc", "alacak"}) {
                        const QVariant k = kept[i].value(QLatin1String(key));
                        const QVariant p = plain[i].value(QLatin1String(key));
                        QVERIFY2(same_amount(k, p), qPrintable(what + QLatin1String(key) + both(k, p)));
                    }
                }
                const RowMap now = live.get_this_month_stats(firma);
                const RowMap plain_now = live.execute_query(QString::fromLatin1(kPlainThisMonth), {firma}).first();
                QVERIFY2(same_amount(now.value(QStringLiteral("aylik_borc")), plain_now.value(QStringLiteral("borc"))),
                         qPrintable(what));
                QVERIFY2(
                    same_amount(now.value(QStringLiteral("aylik_tahsilat")), plain_now.value(QStringLiteral("alacak"))),
                    qPrintable(what));
                // Equal volumes may go either way; the kept month must be one of the largest.
                const RowMap peak = live.get_peak_month(firma);
                const RowList volumes = live.execute_query(QString::fromLatin1(kPlainVolumes), {firma});
                if (volumes.isEmpty()) {
                    QCOMPARE(peak.value(QStringLiteral("ay")).toString(), QStringLiteral("-"));
                    QCOMPARE(peak.value(QStringLiteral("toplam_hacim")).toDouble(), 0.0);
                    continue;
                }
                // Starts below every possible sum, so the first month always replaces it.
                double largest = -HUGE_VAL;
                for (const RowMap& month : volumes) {
                    largest = std::max(largest, month.value(QStringLiteral("hacim")).toDouble());
                }
                QVERIFY2(same_amount(peak.value(QStringLiteral("toplam_hacim")), largest), qPrintable(what));
                bool among_largest = false;
                for (const RowMap& month : volumes) {
                    // The month passes if its own plain volume is within a millionth of the
                    // largest. Two months of 250 are both right answers, and rounding in the sums
                    // may favour either.
                    among_largest =
                        among_largest || (month.value(QStringLiteral("ay")) == peak.value(QStringLiteral("ay")) &&
                                          month.value(QStringLiteral("hacim")).toDouble() >= largest - 1e-6);
                }
                QVERIFY2(among_largest, qPrintable(what + peak.value(QStringLiteral("ay")).toString()));
            }
        };

        for (int step = 1; step <= 600; ++step) {
            auto& live = DatabaseManager::instance();
            const int op = pick(100);
            // Taken before the operation is chosen: with no row to work on, the step becomes an
            // insert whatever was drawn. Inserts take 45 draws in 100 and row deletions 16, so the
            // ledger tends to grow; draws of 98 and 99 change nothing.
            const std::optional<qint64> row = any_row();
            if (op < 45 || !row) {
                live.hareket_ekle(accounts[pick(int(accounts.size()))], dates[pick(int(dates.size()))],
                                  kinds[pick(int(kinds.size()))], amounts[pick(int(amounts.size()))]);
            } else if (op < 65) {
                const int field = pick(3);
                live.hareket_guncelle(
                    *row, field == 0   ? QVariantMap{{QStringLiteral("tutar"), amounts[pick(int(amounts.size()))]}}
                          : field == 1 ? QVariantMap{{QStringLiteral("islem_turu"), kinds[pick(int(kinds.size()))]}}
                                       : QVariantMap{{QStringLiteral("tarih"), dates[pick(int(dates.size()))]}});
            } else if (op < 72) {
                // To another account, often of the other company.
                live.execute_update(QStringLiteral("UPDATE hareketler SET cari_id = ? WHERE id = ?"),
                                    {accounts[pick(int(accounts.size()))], *row});
            } else if (op < 88) {
                live.hareket_sil(*row);
            } else if (op < 92) {
                // The id leaves the list together with the account, so that later steps do not use
                // a deleted one, and the replacement keeps the number of accounts at eight.
                live.cari_sil(accounts.takeAt(pick(int(accounts.size()))));
                new_account();
            } else if (op < 95) {
                live.execute_update(QStringLiteral("UPDATE cariler SET firma_id = ? WHERE id = ?"),
                                    {companies[pick(2)], accounts[pick(int(accounts.size()))]});
            } else if (op < 96) {
                // The sum stays between 10 and 89, so the label always has four digits: step 81
                // gives 10 + 1 and so "2011".
                live.yil_devri_yap(QStringLiteral("20%1").arg(10 + step % 80));
            } else if (op < 97) {
                // An older ledger, without the kept figures: the next start makes them.
                live.execute_update(QStringLiteral("DROP TABLE gunluk_toplamlar"));
                // After this, live must not be used again. The next step and the check ask for the
                // instance anew, which opens the ledger without the dropped table.
                DatabaseManager::close();
            } else if (op < 98) {
                // A backup whose kept figures are wrong is put back: they are made afresh. A restore takes
                // only plain dates and the three kinds.
                live.execute_update(QStringLiteral("DELETE FROM hareketler WHERE date(tarih) IS NOT tarih "
                                                   "OR islem_turu NOT IN ('BORC', 'ALACAK', 'TAHSILAT')"));
                live.execute_update(QStringLiteral("DELETE FROM hareketler_arsiv WHERE date(tarih) IS NOT tarih "
                                                   "OR islem_turu NOT IN ('BORC', 'ALACAK', 'TAHSILAT')"));
                BackupManager manager(home.db_path());
                const auto [backed_up, backup] = manager.yedek_al();
                QVERIFY2(backed_up, qPrintable(backup));
                // Every day's debt is now 7 too high in the backup file only. If the restore kept
                // these figures, the next check would see them differ from the transactions.
                run_sql(backup, "UPDATE gunluk_toplamlar SET borc = borc + 7, satir = satir + 1;");
                // Nothing changes in the live ledger between backup and restore, so the ids in
                // accounts are still right afterwards and need no reloading.
                const auto [restored, message] = manager.geri_yukle(backup);
                QVERIFY2(restored, qPrintable(message));
            }
            // Comparing everything is much slower than a single step, so it runs twelve times in
            // all; 600 is a multiple of 50, so the final state is checked too.
            if (step % 50 == 0) {
                check(QStringLiteral("step %1").arg(step));
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
    }
};

// Runs with a core application and needs no display. The moc include must follow because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DbStatisticsTest)
#include "test_db_statistics.moc"
