/*
 * Opens CariDialog on a real database and checks that it adds and edits rows of cariler as
 * intended. Each test creates its TempHome before it first asks for DatabaseManager::instance(),
 * adds a company, and builds the dialog with that company's id, plus an account id for editing.
 * Inputs are set through the helper accessors and save_cari() is called directly. The outcome is
 * then read from the prompts ScriptedPrompts recorded, from the dialog's own state and from the
 * table.
 */
#include "database/db_manager.h"
#include "support/cari_dialog_fields.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/cari_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Reads the table with plain SQL, so the checks do not lean on the dialog's own loading. An
// unknown id gives an empty map, in which every column reads as null; a null check therefore
// proves something only beside a check of a filled column.
RowMap stored(qint64 cari_id) {
    return DatabaseManager::instance()
        .execute_query(QStringLiteral("SELECT * FROM cariler WHERE id = ?"), {cari_id})
        .value(0);
}

// Counts the accounts of all companies together. COUNT(*) returns one row even for an empty table,
// so first() has something to read.
int account_count() {
    return DatabaseManager::instance()
        .execute_query(QStringLiteral("SELECT COUNT(*) AS n FROM cariler"))
        .first()
        .value(QStringLiteral("n"))
        .toInt();
}

} // namespace

// QtTest runs the private slots in the order declared here. The slot ending in _data is not a test
// itself: it supplies the rows for the slot of the same name, which runs once for each.
class CariDialogTest final : public QObject {
    Q_OBJECT

private slots:
    void form();
    void checks_required_fields_in_order_data();
    void checks_required_fields_in_order();
    void new_account_is_trimmed_with_nulls();
    void edit_loads_and_clears_fields();
    void store_failures_keep_the_dialog_open();
};

void CariDialogTest::form() {
    TempHome home;
    const qint64 firma = DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    CariDialog dialog(firma);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Yeni Cari Ekle"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumWidth(), 500);
    // Checked for null before use, because the loop below dereferences it.
    auto* form = dialog.findChild<QFormLayout*>();
    QVERIFY(form);
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        // Expects a QLabel in the label role of every row. A row that spans both columns has none,
        // and this chain would then dereference null.
        labels << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
    }
    // The star and bold type mark the two fields that checks_required_fields_in_order() shows to
    // be mandatory.
    QCOMPARE(labels,
             (QStringList{QStringLiteral("<b>Cari Kodu *:</b>"), QStringLiteral("<b>Ünvan *:</b>"),
                          QStringLiteral("Yetkili:"), QStringLiteral("Telefon:"), QStringLiteral("E-posta:"),
                          QStringLiteral("Vergi Dairesi:"), QStringLiteral("Vergi No:"), QStringLiteral("Adres:")}));
    // The label texts alone do not show which input sits beside them, so the first and last rows
    // are tied to their widgets.
    QCOMPARE(form->itemAt(0, QFormLayout::FieldRole)->widget(), cari_kodu_input(dialog));
    QCOMPARE(form->itemAt(7, QFormLayout::FieldRole)->widget(), adres_input(dialog));
    QCOMPARE(adres_input(dialog)->maximumHeight(), 80);
    QStringList buttons;
    // The order comes from the object tree, not from positions on screen. Joining text and object
    // name lets one comparison cover both.
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        buttons << button->text() + QLatin1Char('/') + button->objectName();
    }
    QCOMPARE(buttons, (QStringList{QStringLiteral("İptal/secondaryButton"), QStringLiteral("Kaydet/successButton")}));
}

void CariDialogTest::checks_required_fields_in_order_data() {
    QTest::addColumn<QString>("kod");
    QTest::addColumn<QString>("unvan");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focus_on_code");
    // With both fields missing, the message about the code shows that the code is checked before
    // the title.
    QTest::newRow("both empty") << ""
                                << ""
                                << "Cari kodu zorunludur!" << true;
    // Blanks count as missing, so a check for an empty string on the raw text would let this row
    // through.
    QTest::newRow("blank code") << "   "
                                << "Ali"
                                << "Cari kodu zorunludur!" << true;
    QTest::newRow("blank title") << "C1"
                                 << " \t" << QStringLiteral("Ünvan zorunludur!") << false;
    // Longer than the field takes: refused by name, never cut.
    QTest::newRow("code too long") << QString(51, QLatin1Char('k')) << QStringLiteral("Ali")
                                   << QStringLiteral("Cari kodu en fazla 50 karakter olabilir!") << true;
    // One character over the limit of 200. The code is valid here, so the checks get as far as the
    // title.
    QTest::newRow("title too long") << QStringLiteral("C1") << QString(201, QChar(u'ş'))
                                    << QStringLiteral("Ünvan en fazla 200 karakter olabilir!") << false;
}

void CariDialogTest::checks_required_fields_in_order() {
    QFETCH(QString, kod);
    QFETCH(QString, unvan);
    QFETCH(QString, message);
    QFETCH(bool, focus_on_code);
    TempHome home;
    ScriptedPrompts prompts;
    const qint64 firma = DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    CariDialog dialog(firma);
    // The dialog has to be shown, or the isVisible() check after the refused save could not hold.
    dialog.show();
    cari_kodu_input(dialog)->setText(kod);
    unvan_input(dialog)->setText(unvan);
    // Parks the focus on a field that is never the expected one, so the focus check passes only if
    // save_cari() moved it.
    vergi_no_input(dialog)->setFocus();
    dialog.save_cari();
    // Exactly one prompt: the checks stop at the first failure, even when both fields are empty.
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().kind, prompts::Kind::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Uyarı"));
    QCOMPARE(prompts.last().text, message);
    QCOMPARE(prompts.last().parent, &dialog);
    QCOMPARE(dialog.focusWidget(),
             focus_on_code ? static_cast<QWidget*>(cari_kodu_input(dialog)) : unvan_input(dialog));
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that was never finished, so only together with
    // isVisible() does it show that the dialog is still open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(account_count(), 0);
}

void CariDialogTest::new_account_is_trimmed_with_nulls() {
    TempHome home;
    ScriptedPrompts prompts;
    const qint64 firma = DatabaseManager::instance().firma_ekle(QStringLiteral("Firma"));
    CariDialog dialog(firma);
    dialog.show();
    cari_kodu_input(dialog)->setText(QStringLiteral("  CARI-001 "));
    unvan_input(dialog)->setText(QStringLiteral(" Şule Öztürk\t"));
    yetkili_input(dialog)->setText(QStringLiteral("  Ömer "));
    telefon_input(dialog)->setText(QStringLiteral("   "));
    email_input(dialog)->setText(QStringLiteral(" sule@example.com "));
    // Only the outer blanks and line breaks may go; the break between the two address lines has to
    // survive.
    adres_input(dialog)->setPlainText(QStringLiteral("\n  Atatürk Cad. 5\nİzmir  \n"));
    vergi_no_input(dialog)->setText(QStringLiteral(" 123 "));
    dialog.save_cari();

    QCOMPARE(prompts.last().kind, prompts::Kind::Information);
    QCOMPARE(prompts.last().title, QStringLiteral("Başarılı"));
    QCOMPARE(prompts.last().text, QStringLiteral("Yeni cari eklendi!"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto rows = DatabaseManager::instance().cari_listele(firma);
    QCOMPARE(rows.size(), 1);
    const RowMap row = stored(rows[0].value(QStringLiteral("id")).toLongLong());
    QCOMPARE(row.value(QStringLiteral("firma_id")).toLongLong(), firma);
    QCOMPARE(row.value(QStringLiteral("cari_kodu")).toString(), QStringLiteral("CARI-001"));
    QCOMPARE(row.value(QStringLiteral("unvan")).toString(), QStringLiteral("Şule Öztürk"));
    QCOMPARE(row.value(QStringLiteral("yetkili")).toString(), QStringLiteral("Ömer"));
    QCOMPARE(row.value(QStringLiteral("email")).toString(), QStringLiteral("sule@example.com"));
    QCOMPARE(row.value(QStringLiteral("adres")).toString(), QStringLiteral("Atatürk Cad. 5\nİzmir"));
    QCOMPARE(row.value(QStringLiteral("vergi_no")).toString(), QStringLiteral("123"));
    // Both must be NULL and not empty text: telefon was given only blanks, and vergi_dairesi was
    // never touched.
    QVERIFY(row.value(QStringLiteral("telefon")).isNull());
    QVERIFY(row.value(QStringLiteral("vergi_dairesi")).isNull());
}

void CariDialogTest::edit_loads_and_clears_fields() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    // Only two optional fields are given, so the e-mail input must load as empty text.
    const qint64 id = db.cari_ekle(firma, QStringLiteral("C7"), QStringLiteral("Gül Ağaç"),
                                   {{QStringLiteral("telefon"), QStringLiteral("0555 111 22 33")},
                                    {QStringLiteral("adres"), QStringLiteral("Satır 1\nSatır 2")}});

    CariDialog dialog(firma, id);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Cari Düzenle"));
    QCOMPARE(cari_kodu_input(dialog)->text(), QStringLiteral("C7"));
    QCOMPARE(unvan_input(dialog)->text(), QStringLiteral("Gül Ağaç"));
    QCOMPARE(telefon_input(dialog)->text(), QStringLiteral("0555 111 22 33"));
    QCOMPARE(adres_input(dialog)->toPlainText(), QStringLiteral("Satır 1\nSatır 2"));
    QVERIFY(email_input(dialog)->text().isEmpty());

    // Emptying a field that had a value must write NULL over it, not leave the old number in
    // place.
    telefon_input(dialog)->clear();
    unvan_input(dialog)->setText(QStringLiteral(" Gül Ağaç Ltd. "));
    vergi_dairesi_input(dialog)->setText(QStringLiteral(" Konak "));
    dialog.save_cari();
    QCOMPARE(prompts.last().text, QStringLiteral("Cari güncellendi!"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const RowMap row = stored(id);
    QVERIFY(row.value(QStringLiteral("telefon")).isNull());
    QCOMPARE(row.value(QStringLiteral("unvan")).toString(), QStringLiteral("Gül Ağaç Ltd."));
    QCOMPARE(row.value(QStringLiteral("vergi_dairesi")).toString(), QStringLiteral("Konak"));
    // The address was loaded but not edited, so saving must write it back unchanged, line break
    // included.
    QCOMPARE(row.value(QStringLiteral("adres")).toString(), QStringLiteral("Satır 1\nSatır 2"));
    // Still one account: the save updated the row and did not insert a second.
    QCOMPARE(account_count(), 1);

    // An account that is gone leaves the inputs empty and says nothing.
    prompts.clear();
    CariDialog missing(firma, id + 100);
    QVERIFY(cari_kodu_input(missing)->text().isEmpty());
    QCOMPARE(prompts.count(), 0);
}

void CariDialogTest::store_failures_keep_the_dialog_open() {
    TempHome home;
    ScriptedPrompts prompts;
    auto& db = DatabaseManager::instance();
    const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
    const qint64 id = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Ali"));
    // With the table renamed, later statements that name cariler fail while the connection itself
    // still works. The account is added first because that needs the table.
    db.execute_update(QStringLiteral("ALTER TABLE cariler RENAME TO cariler_eski"));

    // The load happens in the constructor, so its error prompt is there without show() or a save.
    CariDialog edit(firma, id);
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    QCOMPARE(prompts.last().title, QStringLiteral("Hata"));
    QVERIFY2(prompts.last().text.startsWith(QStringLiteral("Cari verileri yüklenemedi:\nSorgu hatası: ")),
             qPrintable(prompts.last().text));

    CariDialog dialog(firma);
    dialog.show();
    cari_kodu_input(dialog)->setText(QStringLiteral("C2"));
    unvan_input(dialog)->setText(QStringLiteral("Veli"));
    dialog.save_cari();
    QCOMPARE(prompts.last().kind, prompts::Kind::Critical);
    // The failed load above also left a Critical prompt, so the kind alone would not prove a new
    // one; this text does. Only the start is compared, since the rest is the database's own
    // wording.
    QVERIFY2(prompts.last().text.startsWith(QStringLiteral("Kayıt sırasında hata:\nGüncelleme hatası: ")),
             qPrintable(prompts.last().text));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // What was typed stays in the form, so the user can try again.
    QCOMPARE(unvan_input(dialog)->text(), QStringLiteral("Veli"));
}

// QTEST_MAIN sets up a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(CariDialogTest)
#include "test_cari_dialog.moc"
