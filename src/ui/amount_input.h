#pragma once

#include <QDoubleSpinBox>
#include <QString>

#include <optional>

// An amount field that shows numbers in the locale's form but reads what the operator types by one rule in
// every locale (format::read_amount). Text the rule refuses stays as typed — it is never put back to the
// previous value or re-read as another number — so a save can say why it cannot take it.
class AmountInput final : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit AmountInput(QWidget* parent = nullptr);

    // What the text in the field means now: the shown value while it is the field's own text, otherwise the
    // typed text read by the rule; no value (and *error says why) when the rule refuses it.
    std::optional<double> typed_amount(QString* error = nullptr) const;

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;

signals:
    // Every change of the text, also to text that is no amount (textChanged stays silent for that).
    void typed_text_changed();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The text without prefix and suffix, trimmed.
    QString number_text(const QString& text) const;
    bool holds_own_text(const QString& number) const;
};
