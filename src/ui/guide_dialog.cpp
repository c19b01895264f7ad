#include "ui/guide_dialog.h"

#include "ui/window_fit.h"
#include "utils/maker.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

static void init_guide_resource() {
    Q_INIT_RESOURCE(ui_resources);
}

GuideDialog::GuideDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kuvelta Veresiye - Kullanım Kılavuzu"));
    setModal(true);
    setup_ui();
    window_fit::fit(this, QSize(900, 700));
}

QString GuideDialog::guide_html() {
    // The page is a resource (guide.html); %1 and %2 are the web address and its link text.
    init_guide_resource();
    QFile page(QStringLiteral(":/ui/guide.html"));
    if (!page.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(page.readAll())
        .arg(QString::fromLatin1(maker::kWebAddress).toHtmlEscaped(), maker::web_address_text().toHtmlEscaped());
}

void GuideDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);

    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("browser"));
    browser_->setAccessibleName(QStringLiteral("Kullanım Kılavuzu"));
    browser_->setOpenExternalLinks(true);
    // The page has fixed dark text and light hint boxes: keep it on white in the dark look too.
    browser_->setStyleSheet(QStringLiteral("QTextBrowser { background-color: #ffffff; color: #333333; }"));
    browser_->setHtml(guide_html());
    layout->addWidget(browser_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* kapat = new QPushButton(QStringLiteral("Kapat"));
    kapat->setMinimumWidth(100);
    connect(kapat, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(kapat);
    layout->addLayout(buttons);
}
