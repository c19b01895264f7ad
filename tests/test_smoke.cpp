/*
 * Takes one customer through the basic calls of the database layer, from first entry to year-end,
 * to show quickly that they work together.
 */
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

class SmokeTest final : public QObject {
    Q_OBJECT
private slots:
    void opens_database() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Ali"));
        db.hareket_ekle(cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 100);
        db.hareket_ekle(cari, QStringLiteral("2024-02-01"), QStringLiteral("TAHSILAT"), 30);
        const auto rows = db.cari_listele(firma);
        QCOMPARE(rows.size(), 1);
        // A debt of 100 less a payment of 30 leaves 70.
        QCOMPARE(rows[0].value("bakiye").toDouble(), 70.0);
        QCOMPARE(rows[0].value("son_islem").toString(), QStringLiteral("2024-02-01"));
        QVERIFY(db.yil_devri_yap(QStringLiteral("2024")));
        // Closing the year moves both entries to the archive and leaves one that carries the 70
        // forward, so the balance checked last is unchanged.
        QCOMPARE(db.hareket_listele(cari).size(), 1);
        QCOMPARE(db.get_arsiv_hareketler(cari, QStringLiteral("2024")).size(), 2);
        QCOMPARE(db.cari_getir(cari)->value("bakiye").toDouble(), 70.0);
    }
};

QTEST_MAIN(SmokeTest)
#include "test_smoke.moc"
