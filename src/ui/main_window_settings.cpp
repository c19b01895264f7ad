// The settings command of the main window.
#include "ui/ayarlar_dialog.h"
#include "ui/main_window.h"
#include "ui/prompts.h"
#include "ui/styles.h"

#include <QLabel>

void MainWindow::ayarlar_ac() {
    try {
        AyarlarDialog dialog(this);
        connect(&dialog, &AyarlarDialog::tema_degisti, this, &MainWindow::on_tema_degisti);
        const int result = dialog.exec();
        // A restore replaced the ledger under this window; a save may have changed the logo.
        if (dialog.restored() || result == QDialog::Accepted) {
            reload_firma();
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Ayarlar açılırken hata:"), failure));
    }
}

// Every open window takes the new look at once, the settings dialog still showing included.
void MainWindow::on_tema_degisti(bool dark) {
    apply_theme(dark);
}

void MainWindow::reload_firma() {
    firma = db->firma_getir();
    firma_id.reset();
    if (firma) {
        firma_id = firma->value(QStringLiteral("id")).toLongLong();
    }
    const QString name = firma ? firma->value(QStringLiteral("firma_adi")).toString() : QString();
    setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - ") + name);
    firma_label_->setText(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()));
    firma_label_->setVisible(firma.has_value());
    logo_label->clear();
    logo_label->setStyleSheet(QString());
    load_logo();
    load_cariler();
}
