/*
 * Compares the two theme sheets as text, then checks what widgets look like under them by grabbing
 * images and reading pixels or by asking widgets for palettes and icons. For the text half, parse
 * turns a sheet into selectors with their properties, and sizes reduces a property value to the
 * measures both looks must share. The drawing tests call apply_theme first and take their readings
 * afterwards, since the look in force is state that passes from one test to the next. Colours are
 * judged mostly by contrast ratio and by which channel is strongest, so a shade can change without
 * breaking those tests.
 */
#include "support/contrast.h"
#include "ui/styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// One block of a sheet. A comma separated selector list stays a single string, and the map sorts
// properties by name, so the order of declarations is lost and a property given twice keeps its
// last value.
struct Rule {
    QString selector;
    QMap<QString, QString> properties;
};

// Splits a sheet into its blocks in sheet order, which the structure test relies on when it
// compares selector lists. For example "QLineEdit { padding: 2px 4px; color: #fff }" becomes the
// selector "QLineEdit" with padding "2px 4px" and color "#fff".
QList<Rule> parse(const QString& sheet) {
    QList<Rule> rules;
    // The selector is all text since the previous closing brace, so a comment written between two
    // blocks would become part of the next selector. Nested braces are not handled; the sheets
    // must be flat.
    static const QRegularExpression block(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
    for (const auto& match : block.globalMatch(sheet)) {
        Rule rule;
        rule.selector = match.captured(1).simplified();
        for (const QString& declaration : match.captured(2).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(u':');
            // SkipEmptyParts drops only truly empty pieces. The line break between the last
            // semicolon and the closing brace still arrives here as a piece without a colon.
            if (colon < 0) {
                continue;
            }
            // Cutting at the first colon keeps a value that holds colons itself, such as a
            // resource path, in one piece. Collapsing white space makes line breaks and
            // indentation irrelevant to the comparison.
            rule.properties.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).simplified());
        }
        rules.append(rule);
    }
    return rules;
}

// Every size in a value (2px, 11pt, ...) and a font weight, in order: what must match between the looks.
QStringList sizes(const QString& property, const QString& value) {
    // A weight such as 600 or bold has no unit and would slip through the pattern below, so the
    // whole value is what gets compared.
    if (property == QStringLiteral("font-weight")) {
        return {value};
    }
    QStringList found;
    // Zero is commonly written without a unit, hence the second alternative. "0 8px" gives 0 and
    // 8px, while "1px solid #e2e8f0" gives just 1px, which leaves the colour free to differ
    // between the looks.
    static const QRegularExpression size(QStringLiteral(R"(\b\d+(px|pt)\b|\b0\b)"));
    for (const auto& match : size.globalMatch(value)) {
        found.append(match.captured(0));
    }
    return found;
}

// A desktop whose style puts stock icons on dialog buttons, as the X11 desktops do.
class IconButtonsStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Answering this one hint with yes makes the dialog button test meaningful on any
        // platform: a missing icon must then come from the applied look and not from a desktop
        // that shows none anyway. Other hints go to the wrapped style.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Samples the fill 6 pixels in from the left at half height, away from rounded corners and, on a
// wide button with a short centred label, away from the text. The widget need not be shown, as
// grab renders it directly.
QColor fill_colour(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

// The strongest contrast inside the button's indicator against the window colour beside its text.
double indicator_contrast(QAbstractButton& button, QStyle::SubElement element, bool checked) {
    // State and size must be settled before the grab: the tick changes what is drawn, and a widget
    // that was never shown has no layout to give it a fitting size.
    button.setChecked(checked);
    button.resize(button.sizeHint());
    const QImage image = button.grab().toImage();
    QStyleOptionButton option;
    // The style places the indicator from the option's rectangle and state, so the option is
    // filled from the button after its resize. The rectangle returned then fits the grabbed image.
    option.initFrom(&button);
    const QRect indicator = button.style()->subElementRect(element, &option, &button);
    // The top right corner lies beyond the text and the indicator, so it shows the plain
    // background.
    const QColor behind = image.pixelColor(image.width() - 2, 1);
    // A colour against itself has ratio 1, the lowest there is. The maximum over the area lets a
    // thin ring count by its strongest pixel instead of being averaged away by the empty middle.
    double best = 1;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
            best = std::max(best, contrast(behind, image.pixelColor(x, y)));
        }
    }
    return best;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot with a _data partner once for
// each row of it. They share one application, so the style installed by
// dialog_buttons_have_no_stock_icons stays in place for the slots after it.
class StylesTest final : public QObject {
    Q_OBJECT
private slots:
    // Pins the default argument to the light look and requires the sheets to be returned
    // unaltered, byte for byte after decoding.
    void default_is_light() {
        QCOMPARE(get_theme_stylesheet(), QString::fromUtf8(LIGHT_THEME));
        QCOMPARE(get_theme_stylesheet(false), QString::fromUtf8(LIGHT_THEME));
        QCOMPARE(get_theme_stylesheet(true), QString::fromUtf8(DARK_THEME));
    }

    // Same selectors in the same order (the light arrow rule aside) and the same sizes; the dark sheet
    // may only add text colours.
    void looks_share_their_structure() {
        const QList<Rule> light = parse(QString::fromUtf8(LIGHT_THEME));
        QList<Rule> dark = parse(QString::fromUtf8(DARK_THEME));
        // The fixed count keeps the loops below from passing on an empty or half parsed sheet.
        // Adding or removing a light rule means changing this number as well; the dark sheet must
        // then have one rule fewer than it.
        QCOMPARE(light.size(), 57);
        QStringList light_selectors;
        for (const Rule& rule : light) {
            light_selectors.append(rule.selector);
        }
        QStringList dark_selectors;
        for (const Rule& rule : dark) {
            dark_selectors.append(rule.selector);
        }
        QStringList expected = light_selectors;
        // The arrow rule exists in the light sheet alone, so it is taken out of the expected list
        // here and skipped in the loop below.
        expected.removeOne(QStringLiteral("QComboBox::down-arrow"));
        QCOMPARE(dark_selectors, expected);

        for (const Rule& rule : light) {
            if (rule.selector == QStringLiteral("QComboBox::down-arrow")) {
                continue;
            }
            // Finds the first dark rule with this selector, so pairing the rules correctly depends
            // on a selector heading one block per sheet.
            const auto other = std::find_if(dark.cbegin(), dark.cend(),
                                            [&](const Rule& candidate) { return candidate.selector == rule.selector; });
            QVERIFY(other != dark.cend());
            for (auto it = rule.properties.cbegin(); it != rule.properties.cend(); ++it) {
                QVERIFY2(other->properties.contains(it.key()), qPrintable(rule.selector + u' ' + it.key()));
                // Only measures are compared: "1px solid #ccc" and "1px solid #444" both reduce to
                // 1px and match, while 1px against 2px fails.
                QCOMPARE(sizes(it.key(), other->properties.value(it.key())), sizes(it.key(), it.value()));
            }
            // The reverse direction catches properties that only the dark sheet has. Together with
            // the loop above, color is the single name allowed to be extra.
            for (auto it = other->properties.cbegin(); it != other->properties.cend(); ++it) {
                QVERIFY2(rule.properties.contains(it.key()) || it.key() == QStringLiteral("color"),
                         qPrintable(rule.selector + u' ' + it.key()));
            }
        }
    }

    // The tab just clicked stays readable while the pointer is still on it: its text against its fill,
    // both as drawn, at least 4.5:1 in both looks.
    void selected_tab_readable_under_the_pointer_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void selected_tab_readable_under_the_pointer() {
        QFETCH(bool, dark);
        apply_theme(dark);
        QTabBar bar;
        bar.addTab(QStringLiteral("Genel Bakış"));
        bar.addTab(QStringLiteral("Aylık Trendler"));
        bar.setCurrentIndex(0);
        bar.show();
        // The pointer can only enter a window that is really on screen, so the simulated move has
        // to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QRect tab = bar.tabRect(0);
        QTest::mouseMove(&bar, tab.center());
        // The move is delivered through the event loop, so the hover state is polled for. The
        // short wait after it leaves time for the hover repaint before the grab.
        QTRY_VERIFY(bar.testAttribute(Qt::WA_UnderMouse));
        QTest::qWait(50);
        const QImage image = bar.grab().toImage();
        // The fill is the commonest colour inside the tab; the text, the colour farthest from it.
        QMap<QRgb, int> counts;
        // Taking 6 pixels off each side keeps borders and neighbouring tabs out of the colour
        // count.
        const QRect inner = tab.adjusted(6, 6, -6, -6);
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        // Zero serves as a start value: if no pixel has it, its count reads as 0 and the first
        // colour seen replaces it. On a tie the colour met first stays.
        QRgb fill = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(fill)) {
                fill = it.key();
            }
        }
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            best = std::max(best, contrast(QColor(fill), QColor(it.key())));
        }
        // The light look is put back before the verdict, because a failing QVERIFY2 leaves the
        // slot at once.
        apply_theme(false);
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("text on %1: %2:1").arg(QColor(fill).name()).arg(best)));
    }

    // Fields that live through a change of look follow it, and fields made later take the look in force.
    void placeholders_take_the_look_colour() {
        QWidget window;
        auto* line = new QLineEdit(&window);
        auto* plain = new QPlainTextEdit(&window);
        auto* rich = new QTextEdit(&window);
        window.show();
        // The sequence goes through both directions of change, light to dark twice and dark to
        // light once, with the same three fields alive throughout. A colour set only at creation
        // would fail on the second pass.
        for (const bool dark : {false, true, false, true}) {
            apply_theme(dark);
            QLineEdit later;
            // This field is never shown, and polishing normally happens on show, so it is forced
            // before the palette is read.
            later.ensurePolished();
            for (QWidget* widget : std::initializer_list<QWidget*>{line, plain, rich, &later}) {
                // A palette keeps a separate colour for each group, so a field could look right
                // while focused and wrong in an inactive window or when disabled.
                for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                    QCOMPARE(widget->palette().color(group, QPalette::PlaceholderText), placeholder_color(dark));
                }
            }
        }
        QCOMPARE(placeholder_color(false), QColor(QStringLiteral("#a0aec0")));
        QCOMPARE(placeholder_color(true), QColor(QStringLiteral("#718096")));
    }

    // Stock icons sat pressed against the button texts ("Tamam"); both looks keep dialog buttons text only.
    // Every kind of input shows that it takes no text while disabled (the scope dialog's date fields did not).
    void disabled_fields_look_disabled_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        for (const bool dark : {false, true}) {
            for (const char* kind : {"QLineEdit", "QPlainTextEdit", "QDoubleSpinBox", "QDateEdit"}) {
                // Two looks times four kinds make eight rows, named like "dark QDateEdit", so a
                // failure tells which field in which look went wrong.
                QTest::addRow("%s %s", dark ? "dark" : "light", kind) << dark << QString::fromLatin1(kind);
            }
        }
    }

    void disabled_fields_look_disabled() {
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        apply_theme(dark);
        std::unique_ptr<QWidget> field;
        if (kind == QLatin1String("QLineEdit")) {
            field = std::make_unique<QLineEdit>(QStringLiteral("21.12.2026"));
        } else if (kind == QLatin1String("QPlainTextEdit")) {
            field = std::make_unique<QPlainTextEdit>(QStringLiteral("21.12.2026"));
        } else if (kind == QLatin1String("QDoubleSpinBox")) {
            auto spin = std::make_unique<QDoubleSpinBox>();
            spin->setValue(21.12);
            field = std::move(spin);
        } else {
            field = std::make_unique<QDateEdit>(QDate(2026, 12, 21));
        }
        // One fixed size keeps the two grabs equal in dimensions, so a difference between them can
        // only come from what is drawn.
        field->resize(220, 48);
        const QImage enabled = field->grab().toImage();
        field->setEnabled(false);
        // One differing pixel is enough to pass; the test asks that the disabled state be drawn
        // differently, not how strongly.
        QVERIFY(field->grab().toImage() != enabled);
    }

    // The scope dialog's choices were near invisible in the dark look: a radio button's indicator stands
    // out from the window behind it as well as the look's check box does, ticked or not.
    void radio_indicators_stand_out_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        for (const bool dark : {false, true}) {
            for (const bool checked : {false, true}) {
                QTest::addRow("%s %s", dark ? "dark" : "light", checked ? "ticked" : "empty") << dark << checked;
            }
        }
    }
    void radio_indicators_stand_out() {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        apply_theme(dark);
        QRadioButton radio(QStringLiteral("Tarih Aralığı"));
        QCheckBox box(QStringLiteral("Yeniden gönder"));
        // The check box serves as the yardstick in the same look and tick state, so both are
        // measured before the light look returns.
        const double radio_contrast = indicator_contrast(radio, QStyle::SE_RadioButtonIndicator, checked);
        const double box_contrast = indicator_contrast(box, QStyle::SE_CheckBoxIndicator, checked);
        apply_theme(false);
        // The radio button may fall short by 5 percent, which absorbs small drawing differences.
        // Against a check box at 4.0:1 it needs at least 3.8:1.
        QVERIFY2(radio_contrast >= 0.95 * box_contrast,
                 qPrintable(QStringLiteral("radio %1:1, check box %2:1").arg(radio_contrast).arg(box_contrast)));
    }

    void dialog_buttons_have_no_stock_icons() {
        // QApplication takes ownership of the style and deletes it, so nothing here may keep or
        // delete the pointer.
        QApplication::setStyle(new IconButtonsStyle);
        for (const bool dark : {false, true}) {
            apply_theme(dark);
            QMessageBox box(QMessageBox::Question, QStringLiteral("Onay"), QStringLiteral("Silinsin mi?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
            const QList<QAbstractButton*> buttons = box.buttons();
            // Guards the loop below, which would pass without checking anything if the box had no
            // buttons.
            QCOMPARE(buttons.size(), 3);
            for (const QAbstractButton* button : buttons) {
                QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
            }
        }
    }

    void buttons_take_their_look_by_name() {
        apply_theme(false);
        QPushButton plain(QStringLiteral("A"));
        QPushButton primary(QStringLiteral("A"));
        primary.setObjectName(QStringLiteral("primaryButton"));
        QPushButton success(QStringLiteral("A"));
        success.setObjectName(QStringLiteral("successButton"));
        QPushButton danger(QStringLiteral("A"));
        danger.setObjectName(QStringLiteral("dangerButton"));
        for (QPushButton* button : {&plain, &primary, &success, &danger}) {
            button->resize(120, 44);
        }
        // An unnamed button already has the primary look, pixel for pixel. The equal text and size
        // set above are what make the images comparable.
        QCOMPARE(primary.grab().toImage(), plain.grab().toImage());
        const QColor blue = fill_colour(plain);
        const QColor green = fill_colour(success);
        const QColor red = fill_colour(danger);
        // Tests the hue by its dominant channel: a fill of (50, 130, 200) counts as blue, and the
        // sheet may change its exact shade freely.
        QVERIFY(blue.blue() > blue.green() && blue.blue() > blue.red());
        QVERIFY(green.green() > green.red() && green.green() > green.blue());
        QVERIFY(red.red() > red.green() && red.red() > red.blue());
    }

    void preview_tool_bar_fields_show_whole_digits_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The print preview's zoom and page fields sit in a tool bar, lower than a form's fields: with a form's
    // paddings their text is cut to the tops of its digits. The rows of the text's ink, grabbed, must
    // hold the whole height of the digits.
    void preview_tool_bar_fields_show_whole_digits() {
        QFETCH(bool, dark);
        apply_theme(dark);
        // The checks below can leave the slot at many points, so a scope guard restores the light
        // look on each of them.
        const auto back_to_light = qScopeGuard([] { apply_theme(false); });
        // The dialog keeps using this printer through its pointer, so the printer is declared
        // first and destroyed last.
        QPrinter printer;
        QPrintPreviewDialog dialog(&printer);
        dialog.resize(1000, 800);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QList<QLineEdit*> fields;
        for (QToolBar* bar : dialog.findChildren<QToolBar*>()) {
            // The search goes through all levels below the tool bar, which is how the line edit
            // inside the zoom combo box is found.
            fields << bar->findChildren<QLineEdit*>();
        }
        QVERIFY(fields.size() >= 2); // the zoom box's field and the page number
        for (QLineEdit* field : fields) {
            // An empty field would have no ink to measure, and the height check would then say
            // nothing about clipping.
            QVERIFY(!field->text().isEmpty());
            const QImage image = field->grab().toImage();
            const QColor fill = image.pixelColor(1, image.height() / 2);
            int top = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // A ratio of 3:1 passes over the faint edges of smoothed glyphs. One such
                    // pixel marks the row as ink, so the scan moves on; top keeps the first marked
                    // row and bottom the last.
                    if (contrast(fill, image.pixelColor(x, y)) >= 3) {
                        top = top < 0 ? y : top;
                        bottom = y;
                        break;
                    }
                }
            }
            const int digits = field->fontMetrics().tightBoundingRect(field->text()).height();
            // One missing row is tolerated for smoothing at the edge of a digit. With digits 10
            // high, ink in rows 5 to 13 is 9 rows and passes, while 5 to 12 is 8 and fails.
            QVERIFY2(top >= 0 && bottom - top + 1 >= digits - 1,
                     qPrintable(QStringLiteral("'%1': ink rows %2..%3 of %4, digits %5 high")
                                    .arg(field->text())
                                    .arg(top)
                                    .arg(bottom)
                                    .arg(image.height())
                                    .arg(digits)));
        }
    }
};

QTEST_MAIN(StylesTest)
#include "test_styles.moc"
