// The settings store: one row per key, the writer's company id, the setup state.
#include "database/db_manager.h"
#include "support/temp_home.h"

#include <QtTest>

// Writes go through ayar_kaydet. Where the company id matters the row is read back with plain SQL,
// because ayar_getir returns only the value.
class DbSettingsTest final : public QObject {
    Q_OBJECT
private slots:
    void upsert_keeps_one_row_with_last_writer() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        db.ayar_kaydet(QStringLiteral("dark_mode"), QStringLiteral("0"), firma);
        db.ayar_kaydet(QStringLiteral("auto_backup"), QStringLiteral("1"), firma);
        // Saved without a company: the same row has to take the new value and also lose the
        // company id stored two lines earlier.
        db.ayar_kaydet(QStringLiteral("dark_mode"), QStringLiteral("1"));
        RowList rows = db.execute_query(QStringLiteral("SELECT deger, firma_id FROM ayarlar WHERE anahtar = ?"),
                                        {QStringLiteral("dark_mode")});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("deger")).toString(), QStringLiteral("1"));
        // Null, not the earlier firma: the id belongs to the last write and is not kept from a
        // former one.
        QVERIFY(rows[0].value(QStringLiteral("firma_id")).isNull());

        db.ayar_kaydet(QStringLiteral("dark_mode"), QStringLiteral("0"), firma);
        rows = db.execute_query(QStringLiteral("SELECT deger, firma_id FROM ayarlar WHERE anahtar = ?"),
                                {QStringLiteral("dark_mode")});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("firma_id")).toLongLong(), firma);
        QCOMPARE(db.ayar_getir(QStringLiteral("dark_mode")), std::optional<QString>(QStringLiteral("0")));

        const QMap<QString, QString> all = db.tum_ayarlari_getir();
        // Four writes to two keys leave two entries.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.value(QStringLiteral("dark_mode")), QStringLiteral("0"));
        QCOMPARE(all.value(QStringLiteral("auto_backup")), QStringLiteral("1"));
    }

    void values_keep_their_text() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        // Blanks at both ends, a quote followed by SQL, and Turkish letters: the text must come
        // back unchanged, neither trimmed nor run as a statement.
        const QString text = QStringLiteral("  Şifre'; DROP TABLE ayarlar; -- ğüİ  ");
        db.ayar_kaydet(QStringLiteral("recovery_phrase"), text);
        db.ayar_kaydet(QStringLiteral("smtp_server"), QString());
        QCOMPARE(db.ayar_getir(QStringLiteral("recovery_phrase")), std::optional<QString>(text));
        // A key stored with empty text is still present, so the optional holds an empty string.
        // Only a key without a row gives an empty optional, as the next check shows for a key that
        // differs in the case of one letter.
        QCOMPARE(db.ayar_getir(QStringLiteral("smtp_server")), std::optional<QString>(QString()));
        QVERIFY(!db.ayar_getir(QStringLiteral("Recovery_phrase")));
    }

    void setup_state_data() {
        // A QVariant rather than a QString, so that an invalid value can stand for "no row at
        // all", apart from any stored text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("complete");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("one") << QVariant(QStringLiteral("1")) << true;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << false;
        // Only the exact text "1" counts as complete; "true" and "1 " do not.
        QTest::newRow("true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("one with blank") << QVariant(QStringLiteral("1 ")) << false;
    }
    void setup_state() {
        QFETCH(QVariant, stored);
        QFETCH(bool, complete);
        TempHome home;
        auto& db = DatabaseManager::instance();
        if (!stored.isNull()) {
            // The row starts with company id 1, so the last check proves that kurulum_tamamla
            // clears the id and does not merely change the value.
            db.ayar_kaydet(QStringLiteral("is_setup_completed"), stored.toString(), 1);
        }
        QCOMPARE(db.kurulum_tamamlandi_mi(), complete);
        // Runs in every case, also when the state is already "1": it must update the existing row
        // or add the missing one, and end with a single row either way.
        db.kurulum_tamamla();
        QVERIFY(db.kurulum_tamamlandi_mi());
        const RowList rows = db.execute_query(QStringLiteral("SELECT deger, firma_id FROM ayarlar WHERE anahtar = ?"),
                                              {QStringLiteral("is_setup_completed")});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("deger")).toString(), QStringLiteral("1"));
        QVERIFY(rows[0].value(QStringLiteral("firma_id")).isNull());
    }
};

QTEST_GUILESS_MAIN(DbSettingsTest)
#include "test_db_settings.moc"
