// The account list's search and order, and the order of an account's transactions.
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

namespace {

// Titles and codes chosen so that each rule of LIKE shows: ASCII-only case folding, wildcards, blanks.
const QList<QPair<QString, QString>> kAccounts = {
    {QStringLiteral("K001"), QStringLiteral("ALİ VELİ")},       // dotted capital I
    {QStringLiteral("K002"), QStringLiteral("ALI VELI")},       // plain capital I
    {QStringLiteral("K003"), QStringLiteral("ali veli")},       //
    {QStringLiteral("X_9"), QStringLiteral("Şahin Gıda")},      // code with an underscore
    {QStringLiteral("Y19"), QStringLiteral("Çelik 100% Yapı")}, // title with a percent sign
    {QStringLiteral("Z1"), QStringLiteral("Zeki ")},            // trailing blank
    {QStringLiteral("z2"), QStringLiteral("zeynep")},           //
};

// Returns the account codes in row order, so one QCOMPARE against a list checks which accounts
// were found and in what order.
QStringList codes(const RowSet& rows) {
    QStringList out;
    for (const auto& row : rows) {
        out.append(row.value(QStringLiteral("cari_kodu")).toString());
    }
    return out;
}

} // namespace

// Each test makes its TempHome before it first calls DatabaseManager::instance(), then fills the
// ledger itself. A new test has to keep that order and cannot count on rows from another one.
class DbSearchTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs search_rules once for each row added here. The column names and types must
    // match the QFETCH lines there, and the expected codes are in list order, not in the order of
    // kAccounts.
    void search_rules_data() {
        QTest::addColumn<QString>("arama");
        QTest::addColumn<QStringList>("expected");
        // Results come ordered by title bytes: "ALI VELI" < "ALİ VELİ" < "Zeki " < "ali veli" < "zeynep" < "Çelik…" <
        // "Şahin…".
        QTest::newRow("empty lists all") << QString() << QStringList{QStringLiteral("K002"), QStringLiteral("K001"),
                                                                     QStringLiteral("Z1"),   QStringLiteral("K003"),
                                                                     QStringLiteral("z2"),   QStringLiteral("Y19"),
                                                                     QStringLiteral("X_9")};
        // K001 is found as well, since the search stops before its dotted letter: "Al" only has to
        // match the "AL" of "ALİ VELİ".
        QTest::newRow("ascii letters fold both ways")
            << QStringLiteral("Al")
            << QStringList{QStringLiteral("K002"), QStringLiteral("K001"), QStringLiteral("K003")};
        // The i folds to plain I, which gives "ALI VELI" and "ali veli". The İ of K001 lies
        // outside ASCII and equals only itself, so that account is left out.
        QTest::newRow("small i does not find the dotted capital")
            << QStringLiteral("ali") << QStringList{QStringLiteral("K002"), QStringLiteral("K003")};
        QTest::newRow("dotted capital matches only itself")
            << QStringLiteral("VELİ") << QStringList{QStringLiteral("K001")};
        // Ş and ş are different letters to the search, although the rest of the word would match
        // "Şahin Gıda".
        QTest::newRow("turkish letters keep their case") << "şahin" << QStringList{};
        QTest::newRow("turkish letters in own case") << QStringLiteral("Şahin") << QStringList{QStringLiteral("X_9")};
        // The sign is not taken literally: all seven accounts are expected, not just Y19 with
        // "100%" in its title.
        QTest::newRow("percent alone lists all")
            << QStringLiteral("%")
            << QStringList{QStringLiteral("K002"), QStringLiteral("K001"), QStringLiteral("Z1"), QStringLiteral("K003"),
                           QStringLiteral("z2"),   QStringLiteral("Y19"),  QStringLiteral("X_9")};
        // Finds an a with a v anywhere after it, as in "ALI VELI", where "LI " fills the gap.
        QTest::newRow("percent is a wildcard")
            << QStringLiteral("a%v")
            << QStringList{QStringLiteral("K002"), QStringLiteral("K001"), QStringLiteral("K003")};
        // The underscore stands for exactly one character, here the 1 of Y19.
        QTest::newRow("underscore is a wildcard") << QStringLiteral("Y_9") << QStringList{QStringLiteral("Y19")};
        QTest::newRow("underscore matches itself too") << QStringLiteral("X_9") << QStringList{QStringLiteral("X_9")};
        // No title contains "k00", so these three can only come from the code column, where ASCII
        // case folds too.
        QTest::newRow("code is searched")
            << QStringLiteral("k00")
            << QStringList{QStringLiteral("K002"), QStringLiteral("K001"), QStringLiteral("K003")};
        // In K002 and K003 the match is the end of the first word plus the blank, in Z1 the end of
        // "Zeki ". A trimmed search for "i" would also bring Y19 (Çelik) and X_9 (Şahin).
        QTest::newRow("trailing blank is kept")
            << QStringLiteral("i ")
            << QStringList{QStringLiteral("K002"), QStringLiteral("Z1"), QStringLiteral("K003")};
        QTest::newRow("leading blank is kept")
            << QStringLiteral(" veli") << QStringList{QStringLiteral("K002"), QStringLiteral("K003")};
        // Only "zeynep" has no blank and drops out. Trimming would turn this into the empty
        // search, which lists all seven.
        QTest::newRow("blank alone") << QStringLiteral(" ")
                                     << QStringList{QStringLiteral("K002"), QStringLiteral("K001"),
                                                    QStringLiteral("Z1"),   QStringLiteral("K003"),
                                                    QStringLiteral("Y19"),  QStringLiteral("X_9")};
        // The whole text is looked for as a value and occurs in no account. Were it spliced into
        // the statement, the quote would end the literal and the OR would become part of the
        // condition.
        QTest::newRow("quote is bound, not parsed") << "' OR 1=1 --" << QStringList{};
        QTest::newRow("no match") << "qqq" << QStringList{};
    }
    void search_rules() {
        QFETCH(QString, arama);
        QFETCH(QStringList, expected);
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 other = db.firma_ekle(QStringLiteral("Başka"));
        // K001 is entered before K002 but expected after it, so entry order cannot pass for title
        // order.
        for (const auto& [kod, unvan] : kAccounts) {
            db.cari_ekle(firma, kod, unvan);
        }
        // Another company's accounts never show, whatever the search.
        db.cari_ekle(other, QStringLiteral("K999"), QStringLiteral("ali veli"));
        QCOMPARE(codes(db.cari_listele(firma, arama)), expected);
        // Without a company the list is empty for every search, even the empty one; it does not
        // fall back to the accounts of all companies.
        QVERIFY(db.cari_listele(std::nullopt, arama).isEmpty());
    }

    // Byte order of the UTF-8 text: capitals, then small letters, then the Turkish letters.
    void list_order_is_byte_order() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const QStringList titles = {QStringLiteral("çam"),   QStringLiteral("Şule"),  QStringLiteral("Zafer"),
                                    QStringLiteral("ahmet"), QStringLiteral("Çınar"), QStringLiteral("Ahmet"),
                                    QStringLiteral("İlker"), QStringLiteral("Ilgaz"), QStringLiteral("Özge")};
        int n = 0;
        for (const QString& title : titles) {
            // The codes run from 1 to 9 in entry order, so a list sorted by code or by id would
            // start with "çam" and fail.
            db.cari_ekle(firma, QString::number(++n), title);
        }
        QStringList listed;
        for (const auto& row : db.cari_listele(firma)) {
            listed.append(row.value(QStringLiteral("unvan")).toString());
        }
        // The Turkish capitals and small letters mix because their bytes decide: Ç is C3 87, Ö C3
        // 96, ç C3 A7, İ C4 B0 and Ş C5 9E. All of them come after the one-byte ASCII letters.
        const QStringList expected = {QStringLiteral("Ahmet"), QStringLiteral("Ilgaz"), QStringLiteral("Zafer"),
                                      QStringLiteral("ahmet"), QStringLiteral("Çınar"), QStringLiteral("Özge"),
                                      QStringLiteral("çam"),   QStringLiteral("İlker"), QStringLiteral("Şule")};
        QCOMPARE(listed, expected);
    }

    // Newest date first; within one date the later-entered row first, whatever the entry order of dates.
    void transactions_newest_first() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
        const qint64 other = db.cari_ekle(firma, QStringLiteral("D"), QStringLiteral("Veli"));
        // The amounts 1 to 5 just number this account's entries. Three of them share the date
        // 2024-03-01, with other dates entered in between.
        const qint64 a = db.hareket_ekle(cari, QStringLiteral("2024-03-01"), QStringLiteral("BORC"), 1);
        const qint64 b = db.hareket_ekle(cari, QStringLiteral("2024-01-15"), QStringLiteral("BORC"), 2);
        const qint64 c = db.hareket_ekle(cari, QStringLiteral("2024-03-01"), QStringLiteral("TAHSILAT"), 3);
        // Same date but another account, so its id must not turn up in the list below.
        db.hareket_ekle(other, QStringLiteral("2024-03-01"), QStringLiteral("BORC"), 9);
        const qint64 d = db.hareket_ekle(cari, QStringLiteral("2024-12-31"), QStringLiteral("BORC"), 4);
        const qint64 e = db.hareket_ekle(cari, QStringLiteral("2024-03-01"), QStringLiteral("BORC"), 5);
        QList<qint64> ids;
        for (const auto& row : db.hareket_listele(cari)) {
            ids.append(row.value(QStringLiteral("id")).toLongLong());
        }
        // d has the latest date; e, c and a share 2024-03-01 and come in reverse order of entry; b
        // is last by date although it was entered before c. The outer parentheses keep the macro
        // from splitting the list at its commas.
        QCOMPARE(ids, (QList<qint64>{d, e, c, a, b}));
        // An account id that does not exist gives an empty list, not an error.
        QVERIFY(db.hareket_listele(12345).isEmpty());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DbSearchTest)
#include "test_db_search.moc"
