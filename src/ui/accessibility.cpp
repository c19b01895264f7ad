/*
 * Gives inputs a readable name for screen readers, taken from the label tied to each as its buddy.
 * A single filter on the application waits for a window's Show event, then walks that window's
 * labels and sets their text, stripped of markup, on the inputs.
 */
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QTextDocumentFragment>

QString label_plain_text(const QLabel& label) {
    const QString text = label.text();
    const bool rich =
        label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText().trimmed() : text;
}

void name_inputs_by_labels(QWidget& root) {
    const QList<QLabel*> labels = root.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        QWidget* input = label->buddy();
        // A name already set wins, so showing a window again leaves named inputs alone and a
        // caller can choose its own wording.
        if (!input || !input->accessibleName().isEmpty()) {
            continue;
        }
        input->setAccessibleName(label_plain_text(*label));
        // A drop-down's list is a control of its own to a screen reader once it opens.
        if (auto* combo = qobject_cast<QComboBox*>(input); combo && combo->view()->accessibleName().isEmpty()) {
            combo->view()->setAccessibleName(input->accessibleName());
        }
    }
}

namespace {

class AccessibleNames final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                name_inputs_by_labels(*widget);
            }
        }
        // False lets the Show event go on to the window; true would swallow it.
        return false;
    }
};

} // namespace

void install_accessible_names() {
    static AccessibleNames* filter = nullptr;
    if (!filter) {
        filter = new AccessibleNames(qApp);
        qApp->installEventFilter(filter);
    }
}
