// The row form of the list reads: cells by name and position, shared lifetime, the text order without
// decoding, and the amount width estimate the tables size their columns by.
#include "database/db_manager.h"
#include "database/row_set.h"
#include "support/temp_home.h"
#include "utils/format.h"

#include <QtTest>

namespace {

// Two rows of every cell type, as the data layer would fill them.
RowSet sample() {
    // No call marks the end of a row. Cells go in from left to right, and ten cells over five
    // columns read back as two rows, so a skipped or extra add would move each later cell into the
    // wrong column.
    RowSet::Builder rows({QStringLiteral("id"), QStringLiteral("unvan"), QStringLiteral("bakiye"),
                          QStringLiteral("son_islem"), QStringLiteral("logo")},
                         0, 0);
    rows.add_integer(7);
    // The length counts UTF-8 bytes, not characters: Ş, Ö and ü take two bytes each, so these 11
    // characters are 14 bytes.
    rows.add_text("Şule Öztürk", qsizetype(qstrlen("Şule Öztürk")));
    rows.add_real(-2.5);
    rows.add_null();
    // The blob begins with a zero byte, so its length must be given; measured as a C string it
    // would come out empty.
    rows.add_blob("\0\1\2", 3);
    rows.add_integer(8);
    rows.add_text("", 0);
    // The same column held a real in the first row. The type belongs to the cell, not to the
    // column, and the typed readers below rely on that.
    rows.add_integer(3);
    rows.add_text("2024-02-01", 10);
    rows.add_null();
    return rows.finish();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot without that ending then runs once for each row of it.
class RowSetTest final : public QObject {
    Q_OBJECT

private slots:
    void reads_cells_by_name_and_position() {
        const auto rows = sample();
        QCOMPARE(rows.size(), 2);
        QVERIFY(!rows.isEmpty());
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE(rows.columns(), (QStringList{QStringLiteral("id"), QStringLiteral("unvan"), QStringLiteral("bakiye"),
                                              QStringLiteral("son_islem"), QStringLiteral("logo")}));

        const auto row = rows.first();
        // These four reads pass the name as a QString, a char literal, a UTF-16 literal and a
        // Latin-1 string, so each accepted kind of name is looked up once.
        QCOMPARE(row.value(QStringLiteral("id")), QVariant(qint64(7)));
        QCOMPARE(row.value("unvan"), QVariant(QStringLiteral("Şule Öztürk")));
        QCOMPARE(row.value(u"bakiye"), QVariant(-2.5));
        QCOMPARE(row.value(QLatin1String("logo")), QVariant(QByteArray("\0\1\2", 3)));
        // NULL and a column the query does not have both read as no value, as from a row map.
        QVERIFY(!row.value("son_islem").isValid());
        // Presence is a question about the column, not the cell: son_islem is NULL in this row and
        // still counts as contained.
        QVERIFY(row.contains("son_islem"));
        QVERIFY(!row.value("toplam_borc").isValid());
        QVERIFY(!row.contains("toplam_borc"));
        // The fallback stands in for a missing column only. A NULL cell in an existing column
        // stays an invalid QVariant even when 5 is offered, which the next check shows.
        QCOMPARE(row.value("toplam_borc", 5), QVariant(5));
        QCOMPARE(row.value("son_islem", 5), QVariant());
        QCOMPARE(row.keys(), rows.columns());

        // Typed readers convert as QVariant does.
        const int bakiye = rows.column_index(u"bakiye");
        QCOMPARE(rows.column_index("yok"), -1);
        QCOMPARE(rows.real(1, bakiye), 3.0);
        // The expected value is computed by QVariant instead of being written out, so the reader
        // is held to whatever QVariant makes of the half in -2.5.
        QCOMPARE(rows.integer(0, bakiye), QVariant(-2.5).toLongLong());
        QCOMPARE(rows.text(1, bakiye), QStringLiteral("3"));
        // Read as text, NULL gives an empty string, and read as a real it gives 0.0. A caller that
        // must tell NULL from those values has to ask is_null.
        QCOMPARE(rows.text(0, rows.column_index(u"son_islem")), QString());
        QCOMPARE(rows.real(0, rows.column_index(u"son_islem")), 0.0);
        QCOMPARE(rows.text(1, rows.column_index(u"son_islem")), QStringLiteral("2024-02-01"));
        QCOMPARE(rows.utf8(1, rows.column_index(u"son_islem")), QByteArrayView("2024-02-01"));
        // Unlike text, which turns the number 3 into "3", utf8 converts nothing: a cell that holds
        // a number yields an empty view.
        QVERIFY(rows.utf8(0, bakiye).isEmpty());
        // This cell was added with length 0 and still has the type Text, so empty text and NULL
        // remain distinct.
        QCOMPARE(rows.type(1, 1), RowSet::Type::Text);
        QVERIFY(rows.is_null(1, 4));

        // The map carries all five columns. The NULL logo keeps its key with an invalid value, so
        // contains answers the same for the map as for the row.
        const QVariantMap map = rows.last().to_map();
        QCOMPARE(map.size(), 5);
        QCOMPARE(map.value(QStringLiteral("unvan")), QVariant(QString()));
        QVERIFY(!map.value(QStringLiteral("logo")).isValid());
        QVERIFY(map.contains(QStringLiteral("logo")));
    }

    void iterates_in_order_and_rows_outlive_their_set() {
        QList<qint64> ids;
        RowSet::Row kept;
        {
            const auto rows = sample();
            for (const auto& row : rows) {
                ids.append(row.value("id").toLongLong());
            }
            QCOMPARE(rows.end() - rows.begin(), 2);
            // The set is destroyed at the end of this block, so the copied row must keep the cell
            // data alive by itself for the read of son_islem further down.
            kept = rows[1];
        }
        QCOMPARE(ids, (QList<qint64>{7, 8}));
        QCOMPARE(kept.value("son_islem").toString(), QStringLiteral("2024-02-01"));

        const RowSet none;
        QVERIFY(none.isEmpty());
        QVERIFY(none.begin() == none.end());
        QCOMPARE(none.column_index(u"id"), -1);
        // A row that belongs to no set has no columns to search and must still answer with an
        // invalid value.
        QVERIFY(!RowSet::Row().value("id").isValid());
    }

    // The list reads give exactly the records the map form gives for the same statement.
    void lists_match_the_map_form() {
        TempHome home;
        auto& db = DatabaseManager::instance();
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        const qint64 cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Çınar"),
                                         {{QStringLiteral("telefon"), QStringLiteral("0555")}});
        db.hareket_ekle(cari, QStringLiteral("2024-01-02"), QStringLiteral("BORC"), 12.5, QStringLiteral("Fiş"));
        // This movement is given no description, and its date is the later one. It therefore comes
        // first in the descending list, where its aciklama is expected to read as no value.
        db.hareket_ekle(cari, QStringLiteral("2024-01-03"), QStringLiteral("TAHSILAT"), 2);
        const auto listed = db.hareket_listele(cari);
        const RowList maps = db.execute_query(
            QStringLiteral("SELECT * FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC, id DESC"), {cari});
        QCOMPARE(listed.to_maps(), maps);
        QVERIFY(!listed.first().value("aciklama").isValid());

        const auto accounts = db.cari_listele(firma);
        QCOMPARE(accounts.size(), 1);
        const RowMap account = *db.cari_getir(cari);
        for (const QString& column : accounts.columns()) {
            // Only the columns found in both forms are compared here; son_islem and bakiye get
            // checks of their own below, with fixed values.
            if (account.contains(column)) {
                QCOMPARE(accounts.first().value(column), account.value(column));
            }
        }
        QCOMPARE(accounts.first().value("son_islem"), QVariant(QStringLiteral("2024-01-03")));
        // The debt of 12.5 less the collection of 2 leaves 10.5.
        QCOMPARE(accounts.first().value("bakiye"), QVariant(10.5));
        // A reading failure keeps its prefix.
        db.execute_update(QStringLiteral("ALTER TABLE hareketler RENAME TO eski"));
        // The table no longer exists under the name the list reads, so the call must throw; a
        // normal return runs into QFAIL.
        try {
            db.hareket_listele(cari);
            QFAIL("no error");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Sorgu hatası: ")), qPrintable(error.message()));
        }
    }

    void compares_utf8_as_qstring_does_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The order is by character, not by number: '1' is below '2', so C10 comes before C2.
        QTest::newRow("ascii") << "C10"
                               << "C2";
        QTest::newRow("prefix") << "Ali"
                                << "Ali Veli";
        QTest::newRow("empty") << ""
                               << "a";
        QTest::newRow("equal") << "Özge"
                               << "Özge";
        QTest::newRow("capital before small") << "Zafer"
                                              << "ahmet";
        QTest::newRow("turkish after ascii") << "Şule"
                                             << "zeynep";
        QTest::newRow("dotted capital I") << "İlker"
                                          << "Ilgaz";
        // Code point order and UTF-16 order part here: U+FFFD sorts after U+1F600 in UTF-16.
        QTest::newRow("private use vs emoji") << QStringLiteral("a\uE000") << QStringLiteral("a\U0001F600");
        // In UTF-16 the emoji starts with the surrogate D83D, below FFFD. In UTF-8 it starts with
        // F0, above EF, so a plain byte comparison gives the opposite answer.
        QTest::newRow("replacement vs emoji") << QStringLiteral("\uFFFD") << QStringLiteral("\U0001F600");
        // U+D55C lies below the surrogates, so here both encodings put the emoji last. A
        // correction that moved emoji below all three-byte characters would fail on this row.
        QTest::newRow("emoji vs hangul") << QStringLiteral("\U0001F600") << QStringLiteral("\uD55C");
        QTest::newRow("two emoji") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F601");
    }

    void compares_utf8_as_qstring_does() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Only the sign is compared, because the two functions may return different magnitudes for
        // the same order.
        const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
        const QByteArray x = a.toUtf8();
        const QByteArray y = b.toUtf8();
        QCOMPARE(sign(RowSet::compare_utf8(x, y)), sign(QString::compare(a, b, Qt::CaseSensitive)));
        QCOMPARE(sign(RowSet::compare_utf8(y, x)), sign(QString::compare(b, a, Qt::CaseSensitive)));
    }

    void amount_length_is_the_text_length_data() {
        QTest::addColumn<double>("value");
        // Some values sit just below a power of ten, where rounding can add a digit: 99.999
        // written with two decimals is 100.00, one character longer than 99.99.
        for (const double value : {0.0,        -0.0,        0.004,        -0.004, -0.005,  0.5,    7.0,     -2.5,
                                   9.99,       9.995,       9.994999,     99.999, 999.995, 1000.0, -1000.0, 123456.789,
                                   999999.995, 1234567.891, -987654321.5, 1e14,   -1e15,   1e300}) {
            // Seventeen digits keep the row names apart. With the default six, 9.994999 would be
            // named 9.995 like its neighbour.
            QTest::newRow(qPrintable(QString::number(value, 'g', 17))) << value;
        }
    }

    void amount_length_is_the_text_length() {
        QFETCH(double, value);
        QCOMPARE(format::amount_length(value), int(format::amount(value).size()));
    }
};

QTEST_MAIN(RowSetTest)
#include "test_row_set.moc"
