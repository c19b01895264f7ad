/*
 * Checks the conversions between stored text, shown text and values: dates, file stamps, amounts
 * and transaction kinds. Most tests are table-driven: a _data slot lists input and expected
 * result, and Qt Test runs the slot of the same name once per row. Showing a date hands back
 * whatever it cannot convert, while parsing one for an input returns nothing and may fill an error
 * text. Typed amounts are read under three default locales in turn, and the previous default is
 * put back after each read, because that setting is shared by the whole process.
 */
#include "utils/format.h"

#include <QtTest>

class FormatTest final : public QObject {
    Q_OBJECT
private slots:
    // Only a text that consists entirely of year, month and day, and names a real day, is
    // rewritten. Anything else must come back unchanged, so the user still sees what is stored.
    void date_display_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "2024-03-05"
                               << "05.03.2024";
        QTest::newRow("one-digit month and day") << "2024-3-5"
                                                 << "05.03.2024";
        QTest::newRow("leap day") << "2024-02-29"
                                  << "29.02.2024";
        QTest::newRow("time after the day") << "2024-03-05 10:30:00"
                                            << "2024-03-05 10:30:00";
        QTest::newRow("T time") << "2024-03-05T10:30"
                                << "2024-03-05T10:30";
        QTest::newRow("other separator") << "2024/03/05"
                                         << "2024/03/05";
        // 2023 is no leap year, so this text stays as it is, while the same day in 2024 above is
        // converted.
        QTest::newRow("impossible") << "2023-02-29"
                                    << "2023-02-29";
        QTest::newRow("month 13") << "2024-13-01"
                                  << "2024-13-01";
        QTest::newRow("two-digit year") << "24-03-05"
                                        << "24-03-05";
        QTest::newRow("three-digit day") << "2024-03-005"
                                         << "2024-03-005";
        QTest::newRow("leading blank") << " 2024-03-05"
                                       << " 2024-03-05";
        // A pattern that ends in $ would still match before a final newline; this row demands a
        // match up to the true end.
        QTest::newRow("trailing newline") << "2024-03-05\n"
                                          << "2024-03-05\n";
        // These are digits to Unicode, and QChar::isDigit would accept them; only 0 to 9 count
        // here.
        QTest::newRow("non-ASCII digits") << "٢٠٢٤-03-05"
                                          << "٢٠٢٤-03-05";
        QTest::newRow("empty") << ""
                               << "";
    }
    void date_display() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(format::display_date(stored), shown);
    }

    // What a date input takes from a stored text: a real day, nothing (keep the input's own), or a report.
    void stored_date_parsing_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("reported");
        QTest::newRow("plain") << "2024-03-05" << QDate(2024, 3, 5) << false;
        QTest::newRow("one-digit parts, blanks") << " 2024- 3-5 " << QDate(2024, 3, 5) << false;
        QTest::newRow("two parts") << "2024-03" << QDate() << false;
        // The third part, "05 10:30", is no number and is reported. In the next row all parts are
        // numbers that form no day, which yields no date and no report.
        QTest::newRow("time after the day") << "2024-03-05 10:30" << QDate() << true;
        QTest::newRow("impossible day") << "2024-02-30" << QDate() << false;
        QTest::newRow("letters") << "2024-ab-01" << QDate() << true;
        QTest::newRow("empty") << "" << QDate() << false;
    }
    void stored_date_parsing() {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QFETCH(bool, reported);
        QString error;
        const std::optional<QDate> parsed = format::parse_stored_date(stored, &error);
        QCOMPARE(parsed.value_or(QDate()), date);
        QCOMPARE(error, reported ? QStringLiteral("Geçersiz tarih: ") + stored : QString());
        // What is read back is what is written.
        if (parsed) {
            // " 2024- 3-5 " gives 5 March 2024, is written as "2024-03-05" and must parse to the
            // same day.
            QCOMPARE(format::parse_stored_date(format::stored_date(*parsed)), parsed);
        }
    }

    // Sums of amounts are judged in cents: under half a kuruş is zero, and zero is never negative.
    void cents_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("cents");
        // In binary floating point this leaves about 5.6e-17 instead of zero.
        QTest::newRow("settled by float sums") << (0.1 + 0.2) - 0.3 << 0.0;
        QTest::newRow("a hair below zero") << -0.004 << 0.0;
        QTest::newRow("half a kurus") << 0.005 << 0.01;
        QTest::newRow("negative") << -2.5 << -2.5;
        // 1234.5678 is 123456.78 cents, rounds to 123457 and comes back as 1234.57.
        QTest::newRow("four decimals") << 1234.5678 << 1234.57;
        QTest::newRow("large") << 9876543210.004 << 9876543210.0;
    }
    void cents() {
        QFETCH(double, value);
        QFETCH(double, cents);
        // QCOMPARE allows doubles a relative difference, which vanishes at zero, so an expected
        // 0.0 must be met exactly.
        QCOMPARE(format::in_cents(value), cents);
        // -0.0 equals 0.0 in a comparison, so only the sign bit shows whether -0.004 was rounded
        // to a negative zero.
        QVERIFY(!std::signbit(format::in_cents(value)) || cents < 0);
    }

    // Every date form the program writes, and the backup stamp read back.
    void date_forms() {
        // Month 3, day 5, minute 7 and second 9 show the zero padding, and hour 14 the 24-hour
        // clock.
        const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9));
        QCOMPARE(format::stored_date(moment.date()), QStringLiteral("2024-03-05"));
        QCOMPARE(format::shown_date(moment.date()), QStringLiteral("05.03.2024"));
        QCOMPARE(moment.date().toString(format::shown_date_pattern()), QStringLiteral("05.03.2024"));
        QCOMPARE(format::shown_time(moment), QStringLiteral("05.03.2024 14:07"));
        QCOMPARE(format::file_day(moment.date()), QStringLiteral("20240305"));
        QCOMPARE(format::file_stamp(moment), QStringLiteral("20240305_140709"));
        // The stamp keeps the seconds, so it gives back the very same moment; shown_time above
        // drops them.
        QCOMPARE(format::parse_file_stamp(format::file_stamp(moment)), moment);
        QVERIFY(!format::parse_file_stamp(QStringLiteral("20241305_140709")).isValid());
        QVERIFY(!format::parse_file_stamp(QStringLiteral("2024-03-05")).isValid());
    }

    // A typed amount means the same in every locale; what the rule cannot read is refused, never re-read.
    void typed_amounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("value");
        const auto read = [](const char* name, QStringView typed, double value) {
            QTest::newRow(name) << typed.toString() << true << value;
        };
        const auto refused = [](const char* name, QStringView typed) {
            // The 0.0 only fills the column; no value is compared for a refused text.
            QTest::newRow(name) << typed.toString() << false << 0.0;
        };
        read("comma decimals", u"1250,50", 1250.5);
        read("point decimals", u"1250.50", 1250.5);
        read("Turkish grouping", u"1.250,50", 1250.5);
        read("English grouping", u"1,250.50", 1250.5);
        read("one decimal", u"12,5", 12.5);
        read("whole", u"1250", 1250.0);
        // A lone mark is read by the digits after it: exactly three make a group, so this is 1250,
        // while one or two are decimals, as in "12,5".
        read("point before three digits groups", u"1.250", 1250.0);
        read("comma before three digits groups", u"1,250", 1250.0);
        read("millions", u"1.250.000,75", 1250000.75);
        read("blank grouping", u"1 250,50", 1250.5);
        read("no-break space grouping", QStringLiteral("1\u00a0250,50"), 1250.5);
        read("lira sign and blanks", QStringLiteral("  1.250,50 ₺ "), 1250.5);
        read("no whole part", u",5", 0.5);
        read("largest entry", u"999.999.999,99", 999999999.99);
        read("negative", u"-1.250,50", -1250.5);
        refused("empty", u"");
        refused("blanks", u"   ");
        // Four digits follow the mark, too many for a group and for cents.
        refused("three decimals after the last mark, short group", u"12.3456");
        // The first point groups, so the second, with only two digits after it, cannot be the
        // decimal mark as well.
        refused("decimal mark also as grouping", u"1.250.50");
        refused("comma both ways", u"1,250,50");
        refused("group of two", u"1.25.000");
        refused("first group of four", u"1250.000");
        refused("mixed grouping", u"1.250,000.50");
        refused("trailing mark", u"1250,");
        refused("two marks in a row", u"12,,50");
        refused("letters", u"12a");
        refused("exponent", u"1e5");
        refused("sign alone", u"-");
        refused("plus sign", u"+5");
        refused("blank inside digits", u"12 50");
        refused("Arabic digits", QStringLiteral("١٢٣"));
    }
    void typed_amounts() {
        QFETCH(QString, typed);
        QFETCH(bool, readable);
        QFETCH(double, value);
        // Holds the default locale in force now and keeps it when setDefault is called below.
        const QLocale before;
        for (const QLocale& locale : {QLocale(QLocale::Turkish, QLocale::Turkey),
                                      QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
            QLocale::setDefault(locale);
            QString error;
            const std::optional<double> read = format::read_amount(typed, &error);
            // Put back before any check, because a failing check returns from the function at
            // once.
            QLocale::setDefault(before);
            if (!readable) {
                QVERIFY2(!read, qPrintable(locale.name()));
                QVERIFY(!error.isEmpty());
                if (!typed.trimmed().isEmpty()) {
                    QVERIFY2(error.contains(typed.trimmed()), qPrintable(error)); // names what it refused
                }
            } else {
                QVERIFY2(read, qPrintable(locale.name() + QLatin1Char(' ') + error));
                QCOMPARE(*read, value);
                QVERIFY(error.isEmpty());
            }
        }
    }

    void kinds() {
        QCOMPARE(format::kind_name(kind::kBorc), QStringLiteral("Borç"));
        QCOMPARE(format::kind_name(kind::kTahsilat), QStringLiteral("Tahsilat"));
        QCOMPARE(format::kind_name(kind::kAlacak), QStringLiteral("Alacak"));
        QCOMPARE(format::kind_name(QStringLiteral("IADE")), QStringLiteral("IADE"));
        QCOMPARE(format::kind_color(kind::kBorc), QColor(QStringLiteral("#dc3545")));
        QCOMPARE(format::kind_color(kind::kTahsilat), QColor(QStringLiteral("#198754")));
        QCOMPARE(format::kind_color(kind::kAlacak), QColor(QStringLiteral("#198754")));
        // Matching is case-sensitive, and a kind without a colour gives an invalid QColor, which a
        // caller has to test for.
        QVERIFY(!format::kind_color(QStringLiteral("borc")).isValid());
    }
};

QTEST_MAIN(FormatTest)
#include "test_format.moc"
