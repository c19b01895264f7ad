/*
 * Drives the transaction dialog through its widgets and then reads the database to see what was
 * stored. A test typically makes its own fixture with a database, an account and a record of the
 * prompts, opens the dialog for a new entry or, with a transaction id as the fourth argument, for
 * an edit, fills in fields, presses Kaydet and checks the result, the last prompt and the row. The
 * edit tests hold the dialog to one rule: only what the operator changed is written. Where saving
 * is refused the result stays Rejected, which is also the value a QDialog starts with.
 */
#include "database/db_manager.h"
#include "support/account_fixture.h"
#include "support/buttons.h"
#include "ui/hareket_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Declare it before the dialog in a test: locals are destroyed in reverse order, so the database
// and the prompt record outlive the dialog that uses them. A fresh one per test also lets the
// tests count rows and prompts from zero.
struct Fixture : AccountFixture {
    Fixture() : AccountFixture(QStringLiteral("Ayşe Yılmaz")) {}
};

// This and the helpers below look the inputs up by type and object name. findChild returns null
// when nothing fits, so a renamed widget breaks the tests at its first use.
QComboBox* combo(QDialog& d) {
    return d.findChild<QComboBox*>(QStringLiteral("islem_turu_combo"));
}
QDateEdit* tarih(QDialog& d) {
    return d.findChild<QDateEdit*>(QStringLiteral("tarih_input"));
}
QDoubleSpinBox* tutar(QDialog& d) {
    return d.findChild<QDoubleSpinBox*>(QStringLiteral("tutar_input"));
}
QPlainTextEdit* aciklama(QDialog& d) {
    return d.findChild<QPlainTextEdit*>(QStringLiteral("aciklama_input"));
}
// The label that tells the operator, before saving, how the typed amount was understood.
QLabel* okunan(QDialog& d) {
    return d.findChild<QLabel*>(QStringLiteral("tutar_okunan"));
}

// Sets the default locale for one test and puts the previous one back.
struct LocaleScope {
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(before); }
    // A copy would put the locale back a second time, at the wrong moment.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    // Members are initialised before the constructor body runs, so this default-constructed
    // QLocale still takes the old default.
    QLocale before;
};

} // namespace

class HareketDialogTest final : public QObject {
    Q_OBJECT
private slots:
    void titles_by_kind_and_mode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("new_title");
        QTest::addColumn<QString>("edit_title");
        // Index of the selector entry a new dialog starts on. ALACAK has a title of its own but no
        // entry, so it starts on 0 like an unknown kind.
        QTest::addColumn<int>("preselected");
        QTest::newRow("borc") << "BORC"
                              << "Borç Ekle"
                              << "Borç Düzenle" << 0;
        QTest::newRow("tahsilat") << "TAHSILAT"
                                  << "Tahsilat Ekle"
                                  << "Tahsilat Düzenle" << 1;
        QTest::newRow("alacak") << "ALACAK"
                                << "Alacak Ekle"
                                << "Alacak Düzenle" << 0;
        // An unknown kind has one general title for both modes.
        QTest::newRow("other") << "IADE"
                               << "Hareket Ekle"
                               << "Hareket Ekle" << 0;
    }
    void titles_by_kind_and_mode() {
        QFETCH(QString, kind);
        QFETCH(QString, new_title);
        QFETCH(QString, edit_title);
        QFETCH(int, preselected);
        Fixture f;
        HareketDialog fresh(f.cari, kind);
        QCOMPARE(fresh.windowTitle(), new_title);
        QVERIFY(!fresh.is_edit());
        QCOMPARE(combo(fresh)->currentIndex(), preselected);
        QCOMPARE(combo(fresh)->count(), 2);
        QCOMPARE(combo(fresh)->itemText(0), QStringLiteral("Borç"));
        QCOMPARE(combo(fresh)->itemText(1), QStringLiteral("Tahsilat"));

        // The title follows the argument, not the stored kind.
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-03-05"), QStringLiteral("TAHSILAT"), 5);
        HareketDialog edit(f.cari, kind, nullptr, id);
        QCOMPARE(edit.windowTitle(), edit_title);
        QVERIFY(edit.is_edit());
    }

    void new_debt_defaults() {
        Fixture f;
        HareketDialog d(f.cari);
        QCOMPARE(d.windowTitle(), QStringLiteral("Borç Ekle"));
        QCOMPARE(tarih(d)->date(), QDate::currentDate());
        QCOMPARE(tarih(d)->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QVERIFY(tarih(d)->calendarPopup());
        // 0.01 is the smallest amount that can be entered, so a new form does not start at zero.
        QCOMPARE(tutar(d)->value(), 0.01);
        QCOMPARE(tutar(d)->suffix(), QStringLiteral(" ₺"));
        QCOMPARE(tutar(d)->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QVERIFY(tutar(d)->isGroupSeparatorShown());
        QCOMPARE(aciklama(d)->placeholderText(), QStringLiteral("Açıklama..."));
        // The amount has the focus, so the operator can type at once; focusWidget() tells this
        // even though the dialog is not shown.
        QCOMPARE(d.focusWidget(), tutar(d));
        QVERIFY(d.minimumWidth() >= 450);
    }

    void amount_bounds() {
        Fixture f;
        HareketDialog d(f.cari);
        QDoubleSpinBox* input = tutar(d);
        // setValue clamps to the range, here 0.01 to 999999999.99, so 0 and -5 both become 0.01
        // and 1e12 becomes the maximum.
        input->setValue(0);
        QCOMPARE(input->value(), 0.01);
        input->setValue(-5);
        QCOMPARE(input->value(), 0.01);
        input->setValue(1e12);
        QCOMPARE(input->value(), 999999999.99);
        // Two decimals are kept, and 12.345 goes up to 12.35.
        input->setValue(12.345);
        QCOMPARE(input->value(), 12.35);

        // Typing past the maximum is refused digit by digit.
        d.show();
        input->setFocus();
        // Selected so that the first key replaces the default amount.
        input->findChild<QLineEdit*>()->selectAll();
        // Nine nines still fit below 999999999.99 and a tenth would pass it, so the surplus keys
        // must be dropped. The lower bound of eight nines proves that the digits before them were
        // kept.
        QTest::keyClicks(input, QStringLiteral("99999999999"));
        // Enter makes the spin box take over the typed text as its value.
        QTest::keyClick(input, Qt::Key_Enter);
        QVERIFY(input->value() <= 999999999.99);
        QVERIFY(input->value() >= 99999999.0);
    }

    // Saving a new transaction: the selector decides the kind, the description is trimmed or null.
    void save_new_data() {
        QTest::addColumn<QString>("kind_argument");
        // -2 leaves the selector alone; -1 would not do, as it is the index of a selector with no
        // choice made.
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored_kind");
        // A null QVariant expects NULL in the database.
        QTest::addColumn<QVariant>("stored_text");
        QTest::addColumn<QString>("message");
        QTest::newRow("debt") << "BORC" << -2 << "  Ekmek  " << QStringLiteral("BORC")
                              << QVariant(QStringLiteral("Ekmek")) << QStringLiteral("Borç kaydedildi!");
        // The entry picked wins over the kind the dialog was opened with.
        QTest::newRow("payment picked in a debt dialog") << "BORC" << 1 << ""
                                                         << "TAHSILAT" << QVariant() << "Tahsilat kaydedildi!";
        QTest::newRow("payment, blank description") << "TAHSILAT" << -2 << " \n\t "
                                                    << "TAHSILAT" << QVariant() << "Tahsilat kaydedildi!";
        QTest::newRow("debt picked in a payment dialog")
            << "TAHSILAT" << 0 << "Çay, şeker" << QStringLiteral("BORC") << QVariant(QStringLiteral("Çay, şeker"))
            << QStringLiteral("Borç kaydedildi!");
    }
    void save_new() {
        QFETCH(QString, kind_argument);
        QFETCH(int, pick);
        QFETCH(QString, text);
        QFETCH(QString, stored_kind);
        QFETCH(QVariant, stored_text);
        QFETCH(QString, message);
        Fixture f;
        HareketDialog d(f.cari, kind_argument);
        // Kept to show that picking another kind does not change the title.
        const QString title = d.windowTitle();
        if (pick != -2) {
            combo(d)->setCurrentIndex(pick);
        }
        tarih(d)->setDate(QDate(2024, 2, 29));
        tutar(d)->setValue(1234.5);
        aciklama(d)->setPlainText(text);
        button(d, QStringLiteral("Kaydet"))->click();

        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.windowTitle(), title);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Başarılı"));
        QCOMPARE(f.prompts.last().text, message);
        // The message must belong to the dialog itself, not to another window or to none.
        QCOMPARE(f.prompts.last().parent, &d);
        const auto rows = f.db.hareket_listele(f.cari);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("islem_turu")).toString(), stored_kind);
        QCOMPARE(rows[0].value(QStringLiteral("tarih")).toString(), QStringLiteral("2024-02-29"));
        QCOMPARE(rows[0].value(QStringLiteral("tutar")).toDouble(), 1234.5);
        // Checked apart from the text, since toString() gives an empty string for NULL and for ""
        // alike.
        QCOMPARE(rows[0].value(QStringLiteral("aciklama")).isNull(), stored_text.isNull());
        QCOMPARE(rows[0].value(QStringLiteral("aciklama")).toString(), stored_text.toString());
    }

    void cancel_writes_nothing() {
        Fixture f;
        HareketDialog d(f.cari);
        // A changed amount makes sure there is something that cancelling could have written.
        tutar(d)->setValue(50);
        button(d, QStringLiteral("İptal"))->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(f.db.hareket_listele(f.cari).isEmpty());
        QCOMPARE(f.prompts.count(), 0);
    }

    // ALACAK is no entry: it stays ALACAK until the operator picks one.
    void edit_keeps_or_changes_kind_data() {
        QTest::addColumn<QString>("stored");
        // -1 means that the selector shows no entry as chosen.
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("after");
        QTest::newRow("alacak untouched") << "ALACAK" << -1 << -2 << "ALACAK";
        QTest::newRow("alacak to borc") << "ALACAK" << -1 << 0 << "BORC";
        QTest::newRow("alacak to tahsilat") << "ALACAK" << -1 << 1 << "TAHSILAT";
        QTest::newRow("tahsilat untouched") << "TAHSILAT" << 1 << -2 << "TAHSILAT";
        QTest::newRow("borc to tahsilat") << "BORC" << 0 << 1 << "TAHSILAT";
        // Shown as "Borç", but only a kind the operator picks is written.
        QTest::newRow("unknown kind untouched") << "IADE" << 0 << -2 << "IADE";
        QTest::newRow("unknown kind to tahsilat") << "IADE" << 0 << 1 << "TAHSILAT";
    }
    void edit_keeps_or_changes_kind() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QFETCH(int, pick);
        QFETCH(QString, after);
        Fixture f;
        const qint64 other = f.db.cari_ekle(f.firma, QStringLiteral("C2"), QStringLiteral("Başka"));
        const qint64 id =
            f.db.hareket_ekle(f.cari, QStringLiteral("2023-12-31"), stored, 40.25, QStringLiteral("2023 Yılı Devir"));
        // The caller passes another account id: editing never moves the transaction.
        HareketDialog d(other, stored, nullptr, id);
        QCOMPARE(combo(d)->currentIndex(), shown);
        QCOMPARE(tarih(d)->date(), QDate(2023, 12, 31));
        QCOMPARE(tutar(d)->value(), 40.25);
        QCOMPARE(aciklama(d)->toPlainText(), QStringLiteral("2023 Yılı Devir"));
        if (pick != -2) {
            combo(d)->setCurrentIndex(pick);
        }
        button(d, QStringLiteral("Kaydet"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Hareket güncellendi!"));
        const auto row = f.db.hareket_getir(id);
        QCOMPARE(row->value(QStringLiteral("islem_turu")).toString(), after);
        QCOMPARE(row->value(QStringLiteral("cari_id")).toLongLong(), f.cari);
        // The other account must stay empty: the account id given to the dialog matters for new
        // entries, not for edits.
        QVERIFY(f.db.hareket_listele(other).isEmpty());
    }

    void edit_clears_emptied_description() {
        Fixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-02"), QStringLiteral("BORC"), 10,
                                            QStringLiteral("Eski not"));
        HareketDialog d(f.cari, QStringLiteral("BORC"), nullptr, id);
        // Blanks count as empty: they are trimmed to nothing, and the column is set to NULL rather
        // than to "".
        aciklama(d)->setPlainText(QStringLiteral("   "));
        button(d, QStringLiteral("Kaydet"))->click();
        QVERIFY(f.db.hareket_getir(id)->value(QStringLiteral("aciklama")).isNull());
    }

    void load_edge_cases_data() {
        QTest::addColumn<QString>("stored_date");
        QTest::addColumn<double>("stored_amount");
        QTest::addColumn<QDate>("shown_date");
        QTest::addColumn<double>("shown_amount");
        QTest::addColumn<bool>("reports");
        const QDate today = QDate::currentDate();
        QTest::newRow("one-digit parts") << "2024-3-5" << 7.0 << QDate(2024, 3, 5) << 7.0 << false;
        // Two parts give no date and no error, so the date input keeps its own value while loading
        // goes on to the amount.
        QTest::newRow("two parts keep today") << "2024-03" << 7.0 << today << 7.0 << false;
        QTest::newRow("impossible date keeps today") << "2024-02-30" << 7.0 << today << 7.0 << false;
        // Stored amounts are shown as they are, beyond the range and the cents the operator types.
        QTest::newRow("amount above range") << "2024-01-01" << 5e12 << QDate(2024, 1, 1) << 5e12 << false;
        QTest::newRow("amount below a cent") << "2024-01-01" << 0.004 << QDate(2024, 1, 1) << 0.004 << false;
        // Not numbers: reported, and the fields after the date keep their defaults.
        QTest::newRow("letters in date") << "2024-ab-01" << 7.0 << today << 0.01 << true;
    }
    void load_edge_cases() {
        QFETCH(QString, stored_date);
        QFETCH(double, stored_amount);
        QFETCH(QDate, shown_date);
        QFETCH(double, shown_amount);
        QFETCH(bool, reports);
        Fixture f;
        // hareket_ekle takes the date text and the amount as given, so a row can hold values the
        // dialog itself would not write.
        const qint64 id = f.db.hareket_ekle(f.cari, stored_date, QStringLiteral("TAHSILAT"), stored_amount);
        HareketDialog d(f.cari, QStringLiteral("TAHSILAT"), nullptr, id);
        QCOMPARE(combo(d)->currentIndex(), 1);
        QCOMPARE(tarih(d)->date(), shown_date);
        QCOMPARE(tutar(d)->value(), shown_amount);
        QCOMPARE(f.prompts.count(), reports ? 1 : 0);
        if (reports) {
            QCOMPARE(f.prompts.last().kind, prompts::Kind::Critical);
            QCOMPARE(f.prompts.last().title, QStringLiteral("Hata"));
            QVERIFY(f.prompts.last().text.startsWith(QStringLiteral("Hareket verileri yüklenemedi:\n")));
        }
    }

    // A row that could not be read cannot be overwritten with the form's defaults.
    void unloaded_row_cannot_be_saved_data() {
        QTest::addColumn<QString>("stored_date");
        QTest::addColumn<bool>("missing");
        QTest::newRow("deleted meanwhile") << "2024-01-01" << true;
        QTest::newRow("date not readable") << "2024-ab-01" << false;
    }
    void unloaded_row_cannot_be_saved() {
        QFETCH(QString, stored_date);
        QFETCH(bool, missing);
        Fixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, stored_date, QStringLiteral("BORC"), 7);
        // Copied before the delete, since the dereference needs the row to exist, and later
        // compared whole to show that no column changed.
        const RowMap before = *f.db.hareket_getir(id);
        if (missing) {
            f.db.hareket_sil(id);
        }
        HareketDialog d(f.cari, QStringLiteral("BORC"), nullptr, id);
        // Loading happens in the constructor, so the message is already there before any click.
        QCOMPARE(f.prompts.count(), 1);
        QCOMPARE(f.prompts.last().title, QStringLiteral("Hata"));
        QVERIFY(!button(d, QStringLiteral("Kaydet"))->isEnabled());
        // Called directly, because a disabled button would not get this far. The method has to
        // refuse by itself, and without a second message, hence the unchanged count.
        d.save_hareket();
        QCOMPARE(f.prompts.count(), 1);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        if (missing) {
            QVERIFY(!f.db.hareket_getir(id));
        } else {
            QCOMPARE(*f.db.hareket_getir(id), before);
        }
    }

    // Saving without touching a field leaves the stored row exactly as it was, whatever the form
    // could show of it; a changed field is the only one written.
    void save_writes_only_changed_fields_data() {
        QTest::addColumn<QString>("stored_date");
        QTest::addColumn<double>("stored_amount");
        QTest::addColumn<QString>("stored_text");
        // Names the field to touch; an empty text saves straight away.
        QTest::addColumn<QString>("change");
        QTest::newRow("large carry-over amount") << "2024-01-01" << 1200000000.0 << "2024 Yılı Devir Bakiyesi"
                                                 << "";
        // With two decimals this would be shown as 0.00, and it lies below the entry minimum, yet
        // it has to survive the save.
        QTest::newRow("below a cent") << "2024-01-01" << 0.002 << ""
                                      << "";
        QTest::newRow("four decimals") << "2024-01-01" << 1234.5678 << ""
                                       << "";
        // The form shows today for such a date, which must not replace the stored text.
        QTest::newRow("impossible date") << "2024-02-30" << 5.0 << ""
                                         << "";
        // The default range of a QDateEdit starts on 14 September 1752, so by default it cannot
        // show this date.
        QTest::newRow("before 1752") << "1700-01-01" << 5.0 << ""
                                     << "";
        // Trimming applies to a changed description only; these blanks stay.
        QTest::newRow("description with blanks") << "2024-01-01" << 5.0 << "  not  "
                                                 << "";
        // The odd date and the four decimals are left in place beside the new text.
        QTest::newRow("only the description changes") << "2024-02-30" << 1234.5678 << "eski"
                                                      << "aciklama";
        QTest::newRow("only the amount changes") << "2024-02-30" << 1234.5678 << "eski"
                                                 << "tutar";
    }
    void save_writes_only_changed_fields() {
        QFETCH(QString, stored_date);
        QFETCH(double, stored_amount);
        QFETCH(QString, stored_text);
        QFETCH(QString, change);
        Fixture f;
        // ALACAK has no selector entry, so every data row also checks that the kind survives a
        // save with nothing selected. An empty text is stored as NULL.
        const qint64 id = f.db.hareket_ekle(f.cari, stored_date, QStringLiteral("ALACAK"), stored_amount,
                                            stored_text.isEmpty() ? QVariant() : QVariant(stored_text));
        // Starts as the stored row and takes over just the touched field, so the final comparison
        // covers all columns.
        RowMap expected = *f.db.hareket_getir(id);
        HareketDialog d(f.cari, QStringLiteral("ALACAK"), nullptr, id);
        QCOMPARE(f.prompts.count(), 0);
        QCOMPARE(tutar(d)->value(), stored_amount);
        if (change == QStringLiteral("aciklama")) {
            aciklama(d)->setPlainText(QStringLiteral(" yeni "));
            expected.insert(QStringLiteral("aciklama"), QStringLiteral("yeni"));
        } else if (change == QStringLiteral("tutar")) {
            tutar(d)->setValue(99.5);
            expected.insert(QStringLiteral("tutar"), 99.5);
        }
        button(d, QStringLiteral("Kaydet"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.prompts.last().text, QStringLiteral("Hareket güncellendi!"));
        QCOMPARE(*f.db.hareket_getir(id), expected);
    }

    // A typed amount is still held to the entry range when the field was widened for a stored one.
    void typed_amount_outside_the_range() {
        // The stored 2e9 widens the field, so the spin box accepts 1.5e9. The save still compares
        // it with the entry maximum of 999999999.99, warns and leaves the row at 2e9.
        Fixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), QStringLiteral("ALACAK"), 2e9);
        HareketDialog d(f.cari, QStringLiteral("ALACAK"), nullptr, id);
        tutar(d)->setValue(1.5e9);
        button(d, QStringLiteral("Kaydet"))->click();
        QCOMPARE(f.prompts.last().title, QStringLiteral("Uyarı"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(f.db.hareket_getir(id)->value(QStringLiteral("tutar")).toDouble(), 2e9);
    }

    // What the operator types means the same under every locale; what cannot be read is refused as typed.
    void typed_amounts_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("by_return");
        QTest::addColumn<double>("stored"); // 0: refused
        const QList<std::pair<const char*, QLocale>> locales = {
            {"tr", QLocale(QLocale::Turkish, QLocale::Turkey)},
            {"en", QLocale(QLocale::English, QLocale::UnitedStates)},
            {"C", QLocale::c()}};
        for (const auto& [name, locale] : locales) {
            // Read by the locale these would differ: 1.250,50 is 1250.5 in Turkish but no valid
            // number in English.
            for (const char* typed : {"1250,50", "1250.50", "1.250,50", "1,250.50"}) {
                QTest::addRow("%s %s", name, typed) << locale << QString::fromLatin1(typed) << false << 1250.5;
            }
            // English or C rules would make this 1.25; three digits after a lone mark make it 1250
            // here.
            QTest::addRow("%s thousands only", name) << locale << QStringLiteral("1.250") << true << 1250.0;
            QTest::addRow("%s Return", name) << locale << QStringLiteral("1.250,5") << true << 1250.5;
            // Before, these were read as 125,050 or 1.25, or put back to the previous value.
            QTest::addRow("%s mark used twice", name) << locale << QStringLiteral("1.250.50") << false << 0.0;
            QTest::addRow("%s mark used twice, Return", name) << locale << QStringLiteral("1,250,50") << true << 0.0;
            // Four digits after the comma fit neither a group nor cents.
            QTest::addRow("%s three decimals", name) << locale << QStringLiteral("12,5055") << false << 0.0;
            QTest::addRow("%s letters", name) << locale << QStringLiteral("12a") << false << 0.0;
        }
    }
    void typed_amounts() {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, by_return);
        QFETCH(double, stored);
        // Set before the dialog is built and, by reverse destruction, put back after it is gone,
        // so its widgets live wholly under the tested locale.
        LocaleScope scope(locale);
        Fixture f;
        HareketDialog d(f.cari);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QDoubleSpinBox* input = tutar(d);
        input->setFocus();
        input->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(input, typed);
        // The field says what it understood before anything is saved.
        if (stored > 0) {
            QCOMPARE(okunan(d)->text(), QStringLiteral("Kaydedilecek tutar: ₺") + format::amount(stored));
        } else {
            // An unreadable amount is quoted back, so the operator sees what was not understood.
            QVERIFY2(okunan(d)->text().contains(typed), qPrintable(okunan(d)->text()));
        }
        if (by_return) {
            // Return in the amount field saves just as the button does.
            QTest::keyClick(input, Qt::Key_Return);
        } else {
            // A real mouse click, unlike click(), also brings the focus change a press can cause,
            // so the field may lose the focus before the save runs.
            QTest::mouseClick(button(d, QStringLiteral("Kaydet")), Qt::LeftButton);
        }
        const RowSet rows = f.db.hareket_listele(f.cari);
        if (stored > 0) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].value(QStringLiteral("tutar")).toDouble(), stored);
            // The field shows the amount in the locale's own form.
            QCOMPARE(input->text(), locale.toString(stored, 'f', 2) + QStringLiteral(" ₺"));
        } else {
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QVERIFY(rows.isEmpty());
            // A refused entry is a warning, whereas a failed load or store is Critical.
            QCOMPARE(f.prompts.last().kind, prompts::Kind::Warning);
            QVERIFY2(f.prompts.last().text.contains(typed), qPrintable(f.prompts.last().text));
            // Kept as typed, for the operator to correct.
            QCOMPARE(input->text(), typed + QStringLiteral(" ₺"));
            // The operator is back in the field even when the button was pressed.
            QCOMPARE(d.focusWidget(), input);
        }
    }

    // Stepping a stored amount of four decimals with the arrow keys writes cents.
    void stepped_stored_amount_is_written_in_cents() {
        // One step adds 1: 1234.5678 becomes 1235.5678, which is rounded to 1235.57 both in the
        // label and in the row. Left untouched, the amount would keep its four decimals.
        Fixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 1234.5678);
        HareketDialog d(f.cari, QStringLiteral("BORC"), nullptr, id);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        tutar(d)->setFocus();
        QTest::keyClick(tutar(d), Qt::Key_Up);
        // The label names the rounded amount before saving, so what is announced is what is
        // stored.
        QCOMPARE(okunan(d)->text(), QStringLiteral("Kaydedilecek tutar: ₺1,235.57"));
        button(d, QStringLiteral("Kaydet"))->click();
        QCOMPARE(f.db.hareket_getir(id)->value(QStringLiteral("tutar")).toDouble(), 1235.57);
    }

    // A row deleted while the dialog was open is no success, whether or not anything was changed.
    void stale_edit_is_refused_data() {
        // With nothing changed there is no field to write, so no update could fail; the save has
        // to look for the row all the same.
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("description changed") << true;
    }
    void stale_edit_is_refused() {
        QFETCH(bool, changed);
        Fixture f;
        const qint64 id = f.db.hareket_ekle(f.cari, QStringLiteral("2024-01-01"), QStringLiteral("BORC"), 7);
        HareketDialog d(f.cari, QStringLiteral("BORC"), nullptr, id);
        // Deleted after the dialog has loaded the row, unlike the test above that deletes it
        // first.
        f.db.hareket_sil(id);
        if (changed) {
            aciklama(d)->setPlainText(QStringLiteral("yeni"));
        }
        button(d, QStringLiteral("Kaydet"))->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(f.prompts.last().title, QStringLiteral("Hata"));
        QVERIFY2(f.prompts.last().text.contains(QStringLiteral("Hareket bulunamadı")),
                 qPrintable(f.prompts.last().text));
        QVERIFY(f.db.hareket_listele(f.cari).isEmpty());
    }

    void failed_store_stays_open() {
        Fixture f;
        HareketDialog d(f.cari);
        tutar(d)->setValue(99);
        aciklama(d)->setPlainText(QStringLiteral("kalsın"));
        // The dialog is already open and filled; without its table the insert that follows must
        // fail.
        f.db.execute_update(QStringLiteral("DROP TABLE hareketler"));
        // Shown first, since otherwise isVisible() below would be false whatever the save did.
        d.show();
        button(d, QStringLiteral("Kaydet"))->click();
        QCOMPARE(f.prompts.last().kind, prompts::Kind::Critical);
        // Only the start is compared, the dialog's own line and the prefix of the database error;
        // the reason after them is left open.
        QVERIFY(f.prompts.last().text.startsWith(QStringLiteral("Hareket kaydedilirken hata:\nGüncelleme hatası: ")));
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // What was entered stays, so the operator can try again.
        QCOMPARE(tutar(d)->value(), 99.0);
        QCOMPARE(aciklama(d)->toPlainText(), QStringLiteral("kalsın"));
    }
};

QTEST_MAIN(HareketDialogTest)
#include "test_hareket_dialog.moc"
