#include "ui/styles.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

// Both sheets are Qt resources (light.qss, dark.qss) so they can be read and edited as style sheets.
static void init_ui_resources() {
    Q_INIT_RESOURCE(ui_resources);
}

namespace {

QByteArray read_sheet(const QString& path) {
    init_ui_resources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("Stil dosyası bulunamadı: %s", qPrintable(path));
    }
    return file.readAll();
}

} // namespace

const QByteArray LIGHT_THEME = read_sheet(QStringLiteral(":/ui/light.qss"));
const QByteArray DARK_THEME = read_sheet(QStringLiteral(":/ui/dark.qss"));

QString get_theme_stylesheet(bool dark_mode) {
    return QString::fromUtf8(dark_mode ? DARK_THEME : LIGHT_THEME);
}

QColor placeholder_color(bool dark_mode) {
    return dark_mode ? QColor(0x71, 0x80, 0x96) : QColor(0xa0, 0xae, 0xc0);
}

namespace {

bool current_dark = false;

bool shows_placeholder(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

// The style sheet derives the placeholder colour from the text colour whenever it polishes a text field,
// overriding the widget's own palette, so the look's colour is put back after each such change.
void colour_placeholder(QWidget* widget) {
    const QColor wanted = placeholder_color(current_dark);
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, QPalette::PlaceholderText) == wanted &&
        palette.color(QPalette::Inactive, QPalette::PlaceholderText) == wanted &&
        palette.color(QPalette::Disabled, QPalette::PlaceholderText) == wanted) {
        return;
    }
    palette.setColor(QPalette::PlaceholderText, wanted);
    widget->setPalette(palette);
}

class PlaceholderPainter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) && watched->isWidgetType() &&
            shows_placeholder(watched)) {
            colour_placeholder(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

} // namespace

bool dark_theme_applied() {
    return current_dark;
}

void apply_theme(bool dark_mode) {
    static PlaceholderPainter* painter = nullptr;
    if (!painter) {
        painter = new PlaceholderPainter(qApp);
        qApp->installEventFilter(painter);
    }
    current_dark = dark_mode;
    qApp->setStyleSheet(get_theme_stylesheet(dark_mode));
    for (QWidget* widget : QApplication::allWidgets()) {
        if (shows_placeholder(widget) && widget->testAttribute(Qt::WA_WState_Polished)) {
            colour_placeholder(widget);
        }
    }
}
