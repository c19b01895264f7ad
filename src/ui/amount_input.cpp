#include "ui/amount_input.h"

#include "utils/format.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

AmountInput::AmountInput(QWidget* parent) : QDoubleSpinBox(parent) {
    // The editor's signal covers typing (also of text that is no amount); the spin box's own covers the
    // text it sets itself (a step, a set value), which the editor does not report.
    connect(lineEdit(), &QLineEdit::textChanged, this, &AmountInput::typed_text_changed);
    connect(this, &QDoubleSpinBox::textChanged, this, &AmountInput::typed_text_changed);
}

QString AmountInput::number_text(const QString& text) const {
    QString number = text;
    if (!suffix().isEmpty() && number.endsWith(suffix())) {
        number.chop(suffix().size());
    }
    if (!prefix().isEmpty() && number.startsWith(prefix())) {
        number.remove(0, prefix().size());
    }
    return number.trimmed();
}

// The locale's own text for the value (which may carry more than two decimals for a stored amount) means
// that value, even where the typing rule would read it otherwise.
bool AmountInput::holds_own_text(const QString& number) const {
    return number == number_text(textFromValue(value()));
}

std::optional<double> AmountInput::typed_amount(QString* error) const {
    const QString number = number_text(lineEdit()->text());
    if (holds_own_text(number)) {
        return value();
    }
    return format::read_amount(number, error);
}

QValidator::State AmountInput::validate(QString& input, int& /*pos*/) const {
    const QString number = number_text(input);
    if (holds_own_text(number)) {
        return QValidator::Acceptable;
    }
    const std::optional<double> read = format::read_amount(number);
    if (!read) {
        // Kept as typed: the operator sees why beside the field and may go on typing.
        return QValidator::Intermediate;
    }
    if (*read > maximum()) {
        return QValidator::Invalid; // a digit past the largest amount is not taken
    }
    return *read < minimum() ? QValidator::Intermediate : QValidator::Acceptable;
}

double AmountInput::valueFromText(const QString& text) const {
    const QString number = number_text(text);
    if (holds_own_text(number)) {
        return value();
    }
    return format::read_amount(number).value_or(value());
}

// The base class drops group separators from text it cannot take, which reads "1.250.50" as 125050.
void AmountInput::fixup(QString& /*input*/) const {}

// Leaving a field whose text is not an amount keeps the text, instead of putting the last value back.
void AmountInput::focusOutEvent(QFocusEvent* event) {
    QString text = lineEdit()->text();
    int pos = lineEdit()->cursorPosition();
    if (validate(text, pos) == QValidator::Acceptable) {
        QDoubleSpinBox::focusOutEvent(event);
        return;
    }
    QCoreApplication::sendEvent(lineEdit(), event);
    // Past the spin box on purpose: its handler would put the last value back.
    QWidget::focusOutEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

// Return with such a text goes to the dialog's default button as it is, so the save can refuse it.
void AmountInput::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QString text = lineEdit()->text();
        int pos = lineEdit()->cursorPosition();
        if (validate(text, pos) != QValidator::Acceptable) {
            event->ignore();
            return;
        }
    }
    QDoubleSpinBox::keyPressEvent(event);
}
