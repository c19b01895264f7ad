#include "ui/styles.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

const char LIGHT_THEME[] = R"(
QMainWindow, QDialog, QWidget {
    background-color: #f5f7fa;
    color: #2d3748;
    font-family: 'Segoe UI', Arial, sans-serif;
    font-size: 11pt;
}
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4299e1, stop:1 #3182ce);
    color: white;
    border: none;
    border-radius: 8px;
    padding: 12px 24px;
    font-weight: 600;
    font-size: 11pt;
    min-width: 100px;
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5bb3f3, stop:1 #4299e1);
}
QPushButton:pressed {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2c5282, stop:1 #2b6cb0);
    padding-top: 13px;
    padding-right: 23px;
    padding-bottom: 11px;
    padding-left: 25px;
}
QPushButton:disabled {
    background: #cbd5e0;
    color: #a0aec0;
}
QPushButton#secondaryButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #718096, stop:1 #4a5568);
}
QPushButton#secondaryButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8895a8, stop:1 #5a6478);
}
QPushButton#successButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #48bb78, stop:1 #38a169);
}
QPushButton#successButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #68d391, stop:1 #48bb78);
}
QPushButton#dangerButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fc8181, stop:1 #f56565);
}
QPushButton#dangerButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #feb2b2, stop:1 #fc8181);
}
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit {
    background-color: #ffffff;
    border: 2px solid #e2e8f0;
    border-radius: 8px;
    padding: 10px 14px;
    color: #2d3748;
    font-size: 11pt;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus {
    border: 2px solid #4299e1;
    background-color: #ffffff;
}
QLineEdit:disabled, QTextEdit:disabled {
    background-color: #f7fafc;
    color: #a0aec0;
    border: 2px solid #edf2f7;
}
QComboBox {
    background-color: #ffffff;
    border: 2px solid #e2e8f0;
    border-radius: 8px;
    padding: 10px 14px;
    min-width: 120px;
    font-size: 11pt;
}
QComboBox:hover {
    border: 2px solid #4299e1;
}
QComboBox::drop-down {
    border: none;
    width: 30px;
}
QComboBox::down-arrow {
    image: none;
    width: 8px;
    height: 8px;
    border-top: none;
    border-left: none;
    border-right: 2px solid #4299e1;
    border-bottom: 2px solid #4299e1;
}
QComboBox QAbstractItemView {
    background-color: #ffffff;
    border: 2px solid #e2e8f0;
    selection-background-color: #4299e1;
    selection-color: white;
    padding: 6px;
}
QTableWidget, QTableView {
    background-color: #ffffff;
    alternate-background-color: #f7fafc;
    border: 2px solid #e2e8f0;
    border-radius: 10px;
    gridline-color: #e2e8f0;
    font-size: 11pt;
    outline: none;
}
QTableWidget::item, QTableView::item {
    padding: 10px;
    border-bottom: 1px solid #edf2f7;
    outline: none;
}
QTableWidget::item:selected, QTableView::item:selected {
    background-color: #bee3f8;
    color: #1a365d;
    outline: none;
}
QTableWidget::item:focus, QTableView::item:focus {
    outline: none;
    border: none;
}
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4299e1, stop:1 #3182ce);
    color: white;
    padding: 12px;
    border: none;
    font-weight: bold;
    font-size: 11pt;
}
QCheckBox {
    spacing: 10px;
    font-size: 11pt;
}
QCheckBox::indicator {
    width: 22px;
    height: 22px;
    border-radius: 5px;
    border: 2px solid #cbd5e0;
    background-color: #ffffff;
}
QCheckBox::indicator:hover {
    border: 2px solid #4299e1;
}
QCheckBox::indicator:checked {
    background-color: #4299e1;
    border-color: #4299e1;
}
QGroupBox {
    background-color: #ffffff;
    border: 2px solid #e2e8f0;
    border-radius: 12px;
    margin-top: 12px;
    padding-top: 20px;
    font-weight: bold;
    font-size: 12pt;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 15px;
    padding: 0 8px;
    color: #4299e1;
    background-color: #f5f7fa;
}
QLabel {
    color: #2d3748;
    padding: 3px;
    font-size: 11pt;
}
QLabel#titleLabel {
    font-size: 22pt;
    font-weight: bold;
    color: #2b6cb0;
}
QLabel#subtitleLabel {
    font-size: 13pt;
    color: #718096;
}
QScrollBar:vertical {
    border: none;
    background: #edf2f7;
    width: 14px;
    border-radius: 7px;
    margin: 0;
}
QScrollBar::handle:vertical {
    background: #cbd5e0;
    min-height: 30px;
    border-radius: 7px;
    margin: 2px;
}
QScrollBar::handle:vertical:hover {
    background: #a0aec0;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
}
QStatusBar {
    background-color: #ffffff;
    border-top: 1px solid #e2e8f0;
    color: #718096;
    font-size: 10pt;
    padding: 5px;
}
QMenuBar {
    background-color: #ffffff;
    border-bottom: 1px solid #e2e8f0;
    padding: 4px;
}
QMenuBar::item {
    padding: 10px 16px;
    border-radius: 6px;
    font-size: 11pt;
}
QMenuBar::item:selected {
    background-color: #edf2f7;
    color: #2b6cb0;
}
QMenu {
    background-color: #ffffff;
    border: 2px solid #e2e8f0;
    border-radius: 8px;
    padding: 5px;
}
QMenu::item {
    padding: 10px 30px;
    border-radius: 6px;
    font-size: 11pt;
}
QMenu::item:selected {
    background-color: #4299e1;
    color: white;
}
QTabWidget::pane {
    background-color: #ffffff;
    border: 2px solid #e2e8f0;
    border-radius: 10px;
    padding: 10px;
}
QTabBar::tab {
    background-color: #edf2f7;
    border: 2px solid #e2e8f0;
    padding: 12px 20px;
    margin-right: 4px;
    border-top-left-radius: 8px;
    border-top-right-radius: 8px;
    font-size: 11pt;
    font-weight: 600;
}
QTabBar::tab:selected {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4299e1, stop:1 #3182ce);
    color: white;
}
QTabBar::tab:hover {
    background-color: #e2e8f0;
}
)";

const char DARK_THEME[] = R"(
QMainWindow, QDialog, QWidget {
    background-color: #1a202c;
    color: #e2e8f0;
    font-family: 'Segoe UI', Arial, sans-serif;
    font-size: 11pt;
}
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4299e1, stop:1 #3182ce);
    color: white;
    border: none;
    border-radius: 8px;
    padding: 12px 24px;
    font-weight: 600;
    font-size: 11pt;
    min-width: 100px;
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5bb3f3, stop:1 #4299e1);
}
QPushButton:pressed {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2c5282, stop:1 #2b6cb0);
    padding-top: 13px;
    padding-right: 23px;
    padding-bottom: 11px;
    padding-left: 25px;
}
QPushButton:disabled {
    background: #4a5568;
    color: #718096;
}
QPushButton#secondaryButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a5568, stop:1 #2d3748);
}
QPushButton#secondaryButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5a6478, stop:1 #3d4858);
}
QPushButton#successButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #48bb78, stop:1 #38a169);
}
QPushButton#successButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #68d391, stop:1 #48bb78);
}
QPushButton#dangerButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fc8181, stop:1 #f56565);
}
QPushButton#dangerButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #feb2b2, stop:1 #fc8181);
}
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit {
    background-color: #2d3748;
    border: 2px solid #4a5568;
    border-radius: 8px;
    padding: 10px 14px;
    color: #e2e8f0;
    font-size: 11pt;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus {
    border: 2px solid #4299e1;
    background-color: #374151;
}
QLineEdit:disabled, QTextEdit:disabled {
    background-color: #374151;
    color: #718096;
    border: 2px solid #4a5568;
}
QComboBox {
    background-color: #2d3748;
    border: 2px solid #4a5568;
    border-radius: 8px;
    padding: 10px 14px;
    min-width: 120px;
    color: #e2e8f0;
    font-size: 11pt;
}
QComboBox:hover {
    border: 2px solid #4299e1;
}
QComboBox::drop-down {
    border: none;
    width: 30px;
}
QComboBox QAbstractItemView {
    background-color: #2d3748;
    border: 2px solid #4a5568;
    color: #e2e8f0;
    selection-background-color: #4299e1;
    selection-color: white;
    padding: 6px;
}
QTableWidget, QTableView {
    background-color: #2d3748;
    alternate-background-color: #374151;
    border: 2px solid #4a5568;
    border-radius: 10px;
    gridline-color: #4a5568;
    color: #e2e8f0;
    font-size: 11pt;
    outline: none;
}
QTableWidget::item, QTableView::item {
    padding: 10px;
    border-bottom: 1px solid #4a5568;
    outline: none;
}
QTableWidget::item:selected, QTableView::item:selected {
    background-color: #2c5282;
    color: #ffffff;
    outline: none;
}
QTableWidget::item:focus, QTableView::item:focus {
    outline: none;
    border: none;
}
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4299e1, stop:1 #3182ce);
    color: white;
    padding: 12px;
    border: none;
    font-weight: bold;
    font-size: 11pt;
}
QCheckBox {
    spacing: 10px;
    color: #e2e8f0;
    font-size: 11pt;
}
QCheckBox::indicator {
    width: 22px;
    height: 22px;
    border-radius: 5px;
    border: 2px solid #718096;
    background-color: #2d3748;
}
QCheckBox::indicator:hover {
    border: 2px solid #4299e1;
}
QCheckBox::indicator:checked {
    background-color: #4299e1;
    border-color: #4299e1;
}
QGroupBox {
    background-color: #2d3748;
    border: 2px solid #4a5568;
    border-radius: 12px;
    margin-top: 12px;
    padding-top: 20px;
    color: #e2e8f0;
    font-weight: bold;
    font-size: 12pt;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 15px;
    padding: 0 8px;
    color: #4299e1;
    background-color: #1a202c;
}
QLabel {
    color: #e2e8f0;
    padding: 3px;
    font-size: 11pt;
}
QLabel#titleLabel {
    font-size: 22pt;
    font-weight: bold;
    color: #4299e1;
}
QLabel#subtitleLabel {
    font-size: 13pt;
    color: #a0aec0;
}
QScrollBar:vertical {
    border: none;
    background: #2d3748;
    width: 14px;
    border-radius: 7px;
    margin: 0;
}
QScrollBar::handle:vertical {
    background: #4a5568;
    min-height: 30px;
    border-radius: 7px;
    margin: 2px;
}
QScrollBar::handle:vertical:hover {
    background: #718096;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
}
QStatusBar {
    background-color: #2d3748;
    border-top: 1px solid #4a5568;
    color: #a0aec0;
    font-size: 10pt;
    padding: 5px;
}
QMenuBar {
    background-color: #1a202c;
    border-bottom: 1px solid #4a5568;
    padding: 4px;
}
QMenuBar::item {
    padding: 10px 16px;
    border-radius: 6px;
    color: #e2e8f0;
    font-size: 11pt;
}
QMenuBar::item:selected {
    background-color: #2d3748;
    color: #4299e1;
}
QMenu {
    background-color: #2d3748;
    border: 2px solid #4a5568;
    border-radius: 8px;
    padding: 5px;
}
QMenu::item {
    padding: 10px 30px;
    border-radius: 6px;
    color: #e2e8f0;
    font-size: 11pt;
}
QMenu::item:selected {
    background-color: #4299e1;
    color: white;
}
QTabWidget::pane {
    background-color: #2d3748;
    border: 2px solid #4a5568;
    border-radius: 10px;
    padding: 10px;
}
QTabBar::tab {
    background-color: #374151;
    border: 2px solid #4a5568;
    padding: 12px 20px;
    margin-right: 4px;
    border-top-left-radius: 8px;
    border-top-right-radius: 8px;
    color: #e2e8f0;
    font-size: 11pt;
    font-weight: 600;
}
QTabBar::tab:selected {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4299e1, stop:1 #3182ce);
    color: white;
}
QTabBar::tab:hover {
    background-color: #4a5568;
}
)";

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
