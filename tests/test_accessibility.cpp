/*
 * Checks the names a screen reader gets for form inputs. Each test builds a small form, applies
 * the naming either directly through name_inputs_by_labels() or by showing the window, and reads
 * the result through Qt's accessibility interface, not from the widget's own property.
 */
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// Asks for the name as assistive tools do, which includes the fallback Qt takes from a buddy
// label.
QString announced(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

class TestAccessibility final : public QObject {
    Q_OBJECT

private slots:
    void inputs_are_announced_by_plain_label_text_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bold required") << QStringLiteral("<b>Tarih *:</b>") << QStringLiteral("Tarih *:");
        QTest::newRow("plain") << QStringLiteral("Açıklama:") << QStringLiteral("Açıklama:");
        QTest::newRow("entity") << QStringLiteral("<b>Vergi &amp; Daire</b>") << QStringLiteral("Vergi & Daire");
        // A less-than sign alone does not make a label rich text; stripping from it as if it were
        // a tag would lose "< 10:".
        QTest::newRow("plain text with a less-than sign")
            << QStringLiteral("Tutar < 10:") << QStringLiteral("Tutar < 10:");
    }
    // A form row's label is its field's buddy; Qt alone would announce the raw text.
    void inputs_are_announced_by_plain_label_text() {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QDialog dialog;
        auto* form = new QFormLayout(&dialog);
        auto* field = new QLineEdit(&dialog);
        form->addRow(label, field);
        name_inputs_by_labels(dialog);
        QCOMPARE(announced(field), expected);
    }

    // A name set by hand wins over the label, and a combo box passes its label on to its popup
    // list.
    void own_names_and_drop_down_lists() {
        QDialog dialog;
        auto* form = new QFormLayout(&dialog);
        auto* named = new QLineEdit(&dialog);
        named->setAccessibleName(QStringLiteral("Firma Adı"));
        form->addRow(QStringLiteral("<b>Firma Adı *</b>"), named);
        auto* kind = new QComboBox(&dialog);
        kind->addItems({QStringLiteral("Borç"), QStringLiteral("Tahsilat")});
        form->addRow(QStringLiteral("<b>İşlem Türü *:</b>"), kind);
        name_inputs_by_labels(dialog);
        // The label reads "Firma Adı *", so the absent asterisk shows that the label did not
        // replace the name.
        QCOMPARE(announced(named), QStringLiteral("Firma Adı"));
        // The popup view is a separate widget that no label is buddy of.
        QCOMPARE(announced(kind->view()), QStringLiteral("İşlem Türü *:"));
    }

    // Every window is named as it is shown, also one built after the names were installed.
    void windows_are_named_when_shown() {
        install_accessible_names();
        QDialog dialog;
        auto* form = new QFormLayout(&dialog);
        auto* field = new QLineEdit(&dialog);
        form->addRow(QStringLiteral("<b>Cari Kodu *:</b>"), field);
        // Checked before show(): the markup is still announced here, so the clean name below must
        // come from showing the window.
        QVERIFY(announced(field).contains(QLatin1Char('<')));
        dialog.show();
        QCOMPARE(announced(field), QStringLiteral("Cari Kodu *:"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
