#pragma once

#include <QDialog>

class QTextBrowser;

// The built-in user guide: one fixed page with a close button.
class GuideDialog final : public QDialog {
    Q_OBJECT

public:
    explicit GuideDialog(QWidget* parent = nullptr);

    // The whole page as the browser shows it.
    static QString guide_html();

private:
    void setup_ui();

    QTextBrowser* browser_ = nullptr;
};
