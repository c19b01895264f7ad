// The kept per-account totals against the plain grouped query, after many random inserts, edits,
// deletions, account deletions, carry-overs, restores and reopenings of a ledger of an older shape.
#include "database/db_manager.h"
#include "support/raw_sql.h"
#include "support/temp_home.h"
#include "utils/backup_manager.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

// The balances straight from the transactions, as the rule defines them.
const char* const kPlain =
    "SELECT c.id AS id, c.firma_id AS firma_id, c.unvan AS unvan, "
    "COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0) AS borc, "
    "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0) AS alacak, "
    "COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0) - "
    "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0) AS bakiye, "
    "MAX(h.tarih) AS son_islem FROM cariler c LEFT JOIN hareketler h ON h.cari_id = c.id GROUP BY c.id ORDER BY c.id";

const char* const kPlainCompany =
    "SELECT COALESCE(SUM(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END), 0) AS borc, "
    "COALESCE(SUM(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END), 0) AS alacak "
    "FROM hareketler h JOIN cariler c ON c.id = h.cari_id WHERE c.firma_id = ?";

// Equal to within a millionth of a lira, and exactly zero where the plain figure is exactly zero.
bool same_amount(double kept, double plain) {
    if (plain == 0.0) {
        return kept == 0.0;
    }
    return std::abs(kept - plain) <= 1e-6;
}

#define CHECK_AMOUNT(kept, plain, what)                                                                                \
    QVERIFY2(                                                                                                          \
        same_amount(kept, plain),                                                                                      \
        qPrintable(QStringLiteral("%1: kept %2, plain %3").arg(what).arg(kept, 0, 'g', 17).arg(plain, 0, 'g', 17)))

} // namespace

class DbTotalsTest final : public QObject {
    Q_OBJECT
private slots:
    void kept_totals_match_plain_query_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
        QTest::newRow("seed 3") << 3u;
    }
    void kept_totals_match_plain_query() {
        QFETCH(unsigned, seed);
        TempHome home;
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const QList<qint64> companies = {DatabaseManager::instance().firma_ekle(QStringLiteral("Bir")),
                                         DatabaseManager::instance().firma_ekle(QStringLiteral("İki"))};
        QList<qint64> accounts;
        // The manager is reopened on the way (an older ledger); each use asks for the current one.
        const auto new_account = [&] {
            const qint64 firma = companies[pick(2)];
            accounts.append(DatabaseManager::instance().cari_ekle(firma, QString::number(accounts.size()),
                                                                  QStringLiteral("Hesap %1").arg(pick(99))));
        };
        for (int i = 0; i < 25; ++i) {
            new_account();
        }
        // Amounts that do and do not add up exactly in binary floating point.
        const QList<double> amounts = {0.1, 0.2, 0.3, 1.0 / 3.0, 12.34, 1e6 + 0.01, 0.0005, 250.0, 99.99, 0.07};
        const QStringList kinds = {QStringLiteral("BORC"), QStringLiteral("BORC"), QStringLiteral("TAHSILAT"),
                                   QStringLiteral("ALACAK"), QStringLiteral("IADE")};
        // Amounts that are not whole kuruş, as a sum computed in floating point or a file written elsewhere
        // can hold (the dialogs store cents).
        const QList<double> odd_amounts = {10.0 + 112.0 / 100.0, 1.0 / 7.0, 123.456789, 2.5e-7};
        QList<qint64> rows;
        int carry_overs = 0;
        QString backup;
        // The accounts and rows the ledger holds now (after a deletion, a carry-over or a restore).
        const auto reload = [&] {
            auto& live = DatabaseManager::instance();
            rows.clear();
            for (const RowMap& row : live.execute_query(QStringLiteral("SELECT id FROM hareketler"))) {
                rows.append(row.value(QStringLiteral("id")).toLongLong());
            }
            accounts.clear();
            for (const RowMap& row : live.execute_query(QStringLiteral("SELECT id FROM cariler ORDER BY id"))) {
                accounts.append(row.value(QStringLiteral("id")).toLongLong());
            }
        };

        const auto check = [&](const QString& when) {
            // The manager is reopened before the last check; the one of the outer scope is gone by then.
            auto& live = DatabaseManager::instance();
            QHash<qint64, RowMap> listed;
            for (qint64 firma : companies) {
                for (const auto& row : live.cari_listele(firma)) {
                    listed.insert(row.value(QStringLiteral("id")).toLongLong(), row.to_map());
                }
            }
            QHash<qint64, QList<QPair<double, QString>>> debtors;
            for (const RowMap& plain : live.execute_query(QString::fromLatin1(kPlain))) {
                const qint64 id = plain.value(QStringLiteral("id")).toLongLong();
                const auto kept = live.cari_getir(id);
                QVERIFY2(kept, qPrintable(when));
                const QString what = when + QStringLiteral(", account %1").arg(id);
                CHECK_AMOUNT(kept->value(QStringLiteral("toplam_borc")).toDouble(),
                             plain.value(QStringLiteral("borc")).toDouble(), what + QStringLiteral(" borc"));
                CHECK_AMOUNT(kept->value(QStringLiteral("toplam_alacak")).toDouble(),
                             plain.value(QStringLiteral("alacak")).toDouble(), what + QStringLiteral(" alacak"));
                CHECK_AMOUNT(kept->value(QStringLiteral("bakiye")).toDouble(),
                             plain.value(QStringLiteral("bakiye")).toDouble(), what + QStringLiteral(" bakiye"));
                CHECK_AMOUNT(listed.value(id).value(QStringLiteral("bakiye")).toDouble(),
                             plain.value(QStringLiteral("bakiye")).toDouble(), what + QStringLiteral(" listed bakiye"));
                QCOMPARE(listed.value(id).value(QStringLiteral("son_islem")), plain.value(QStringLiteral("son_islem")));
                // A debtor is judged in cents, as the program judges balances: 0.1 + 0.2 - 0.3 owes nothing.
                if (std::llround(plain.value(QStringLiteral("bakiye")).toDouble() * 100) > 0) {
                    debtors[plain.value(QStringLiteral("firma_id")).toLongLong()].append(
                        {plain.value(QStringLiteral("bakiye")).toDouble(),
                         plain.value(QStringLiteral("unvan")).toString()});
                }
            }
            for (qint64 firma : companies) {
                const RowMap kept = live.toplam_istatistikler(firma);
                const RowMap plain = live.execute_query(QString::fromLatin1(kPlainCompany), {firma}).first();
                CHECK_AMOUNT(kept.value(QStringLiteral("toplam_borc")).toDouble(),
                             plain.value(QStringLiteral("borc")).toDouble(), when + QStringLiteral(" company"));
                CHECK_AMOUNT(kept.value(QStringLiteral("toplam_alacak")).toDouble(),
                             plain.value(QStringLiteral("alacak")).toDouble(), when + QStringLiteral(" company"));
                QList<QPair<double, QString>> expected = debtors.value(firma);
                std::sort(expected.begin(), expected.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
                const RowList top = live.get_top_debtors(firma, 1000);
                QCOMPARE(top.size(), expected.size());
                for (int i = 0; i < top.size(); ++i) {
                    CHECK_AMOUNT(top[i].value(QStringLiteral("bakiye")).toDouble(), expected[i].first,
                                 when + QStringLiteral(" debtor"));
                }
            }
        };

        for (int step = 1; step <= 1500; ++step) {
            auto& db = DatabaseManager::instance();
            const int op = pick(100);
            if (op < 48 || rows.isEmpty()) {
                const qint64 cari = accounts[pick(int(accounts.size()))];
                const QString date = QDate(2024, 1, 1).addDays(pick(700)).toString(QStringLiteral("yyyy-MM-dd"));
                rows.append(
                    db.hareket_ekle(cari, date, kinds[pick(int(kinds.size()))], amounts[pick(int(amounts.size()))]));
                // Often pay back exactly what was just owed, so exact zeros come up.
                if (pick(3) == 0) {
                    rows.append(
                        db.hareket_ekle(cari, date, QStringLiteral("TAHSILAT"),
                                        db.hareket_getir(rows.last())->value(QStringLiteral("tutar")).toDouble()));
                }
            } else if (op < 68) {
                const qint64 id = rows[pick(int(rows.size()))];
                const int field = pick(4);
                const auto amount = [&] { return QVariant(amounts[pick(int(amounts.size()))]); };
                const auto kind = [&] { return QVariant(kinds[pick(int(kinds.size()))]); };
                db.hareket_guncelle(
                    id, field == 0   ? QVariantMap{{QStringLiteral("tutar"), amount()}}
                        : field == 1 ? QVariantMap{{QStringLiteral("islem_turu"), kind()}}
                        : field == 2
                            ? QVariantMap{{QStringLiteral("tarih"), QStringLiteral("2025-0%1-15").arg(1 + pick(9))}}
                            // Kind and amount at once, as the dialog saves an edit.
                            : QVariantMap{{QStringLiteral("islem_turu"), kind()}, {QStringLiteral("tutar"), amount()}});
            } else if (op < 73) {
                // A row moved to another account (not through the dialogs, but the totals must follow).
                db.execute_update(QStringLiteral("UPDATE hareketler SET cari_id = ? WHERE id = ?"),
                                  {accounts[pick(int(accounts.size()))], rows[pick(int(rows.size()))]});
            } else if (op < 90) {
                const int index = pick(int(rows.size()));
                db.hareket_sil(rows.takeAt(index));
            } else if (op < 94) {
                const int index = pick(int(accounts.size()));
                db.cari_sil(accounts.takeAt(index));
                new_account();
                // Its rows went with it (moved rows included).
                reload();
            } else if (op < 95) {
                // A row whose account does not exist (older databases).
                db.execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                                 "VALUES (9999, '2024-06-01', 'BORC', 5)"));
            } else if (op < 96) {
                const qint64 cari = accounts[pick(int(accounts.size()))];
                const double tutar = odd_amounts[pick(int(odd_amounts.size()))];
                rows.append(db.hareket_ekle(cari, QStringLiteral("2024-03-01"), kinds[pick(int(kinds.size()))], tutar));
                if (pick(2) == 0) {
                    rows.append(db.hareket_ekle(cari, QStringLiteral("2024-03-02"), QStringLiteral("TAHSILAT"), tutar));
                }
            } else if (op < 97) {
                // A backup taken now, or the one taken before restored (its kept totals are made afresh).
                BackupManager manager(home.db_path());
                if (backup.isEmpty()) {
                    const auto [ok, path] = manager.yedek_al();
                    QVERIFY2(ok, qPrintable(path));
                    backup = path;
                    // A restore takes only the three kinds; the other kind's rows stay behind.
                    run_sql(backup, "DELETE FROM hareketler WHERE islem_turu NOT IN ('BORC', 'ALACAK', 'TAHSILAT'); "
                                    "DELETE FROM hareketler_arsiv WHERE islem_turu NOT IN ('BORC', 'ALACAK', "
                                    "'TAHSILAT');");
                } else {
                    const auto [ok, message] = manager.geri_yukle(backup);
                    QVERIFY2(ok, qPrintable(message));
                    backup.clear();
                    reload();
                }
            } else if (op < 98) {
                // A ledger last written by a version whose kept totals had the older shape (and are wrong).
                DatabaseManager::close();
                run_sql(home.db_path(), "DROP TABLE cari_toplamlari; CREATE TABLE cari_toplamlari (cari_id INTEGER "
                                        "PRIMARY KEY, toplam_borc REAL NOT NULL, toplam_alacak REAL NOT NULL, "
                                        "son_islem TEXT, firma_id INTEGER); INSERT INTO cari_toplamlari "
                                        "SELECT id, 7, 0, '1999-01-01', firma_id FROM cariler;");
                DatabaseManager::instance();
            } else if (carry_overs < 2) {
                ++carry_overs;
                db.yil_devri_yap(QStringLiteral("20%1").arg(20 + carry_overs));
                reload();
            }
            if (step % 100 == 0) {
                check(QStringLiteral("step %1").arg(step));
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
        // A fresh start reads the same totals.
        DatabaseManager::close();
        DatabaseManager::instance();
        check(QStringLiteral("after reopening"));
    }

    // Rows written before their account row exists (only possible outside the dialogs) count for the
    // account once it is there, and stop counting for the company when it moves away.
    void rows_before_their_account() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Bir"));
        const qint64 other = db.firma_ekle(QStringLiteral("İki"));
        db.execute_update(QStringLiteral("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                                         "VALUES (1, '2024-01-01', 'BORC', 70)"));
        QCOMPARE(db.toplam_istatistikler(firma).value(QStringLiteral("toplam_borc")).toDouble(), 0.0);
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C"), QStringLiteral("Ali"));
        QCOMPARE(cari, 1);
        QCOMPARE(db.toplam_istatistikler(firma).value(QStringLiteral("toplam_borc")).toDouble(), 70.0);
        QCOMPARE(db.get_top_debtors(firma).size(), 1);
        db.execute_update(QStringLiteral("UPDATE cariler SET firma_id = ? WHERE id = ?"), {other, cari});
        QCOMPARE(db.toplam_istatistikler(firma).value(QStringLiteral("toplam_borc")).toDouble(), 0.0);
        QCOMPARE(db.toplam_istatistikler(other).value(QStringLiteral("toplam_borc")).toDouble(), 70.0);
        QVERIFY(db.get_top_debtors(firma).isEmpty());
    }
};

QTEST_GUILESS_MAIN(DbTotalsTest)
#include "test_db_totals.moc"
