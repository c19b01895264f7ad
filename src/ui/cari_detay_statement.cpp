// The statement commands of the detail window: the scope choice, the print preview, the PDF and e-mail.
#include "ui/cari_detay.h"

#include "database/db_manager.h"
#include "ui/email_dialog.h"
#include "ui/prompts.h"
#include "utils/format.h"
#include "utils/pdf_generator.h"
#include "utils/statement.h"
#include "utils/statement_pages.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

void CariDetayDialog::add_statement_buttons() {
    const QString style = QStringLiteral("QPushButton { padding: 5px 10px; font-size: 9pt; }");
    // The three commands share one signature, so a member pointer is enough to wire them. The look
    // becomes the object name, which two of the buttons share, so it does not identify a single
    // button.
    const auto add = [this, &style](const QString& text, const QString& look, void (CariDetayDialog::*command)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(look);
        button->setStyleSheet(style);
        connect(button, &QPushButton::clicked, this, command);
        button_row_->addWidget(button);
    };
    add(QStringLiteral("🖨️ Yazdır"), QStringLiteral("primaryButton"), &CariDetayDialog::yazdir_onizleme);
    add(QStringLiteral("📄 PDF İndir"), QStringLiteral("secondaryButton"), &CariDetayDialog::ekstre_yazdir);
    add(QStringLiteral("📧 E-posta"), QStringLiteral("secondaryButton"), &CariDetayDialog::email_gonder);
}

// Runs a small modal form, then reads the choice from its widgets, fetches the rows and lets
// statement::select narrow them. The preview and the PDF both start here, so they offer the same
// scopes; the e-mail command does not pass through it.
std::optional<statement::Selection> CariDetayDialog::get_tarih_araligi_ve_hareketler() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("rapor_secenekleri"));
    dialog.setWindowTitle(QStringLiteral("Rapor Seçenekleri"));
    dialog.setMinimumWidth(300);
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QStringLiteral("Tarih Aralığı"), &dialog);
    auto* box_layout = new QVBoxLayout(box);
    // The three radio buttons share one parent, which makes them exclude each other. The first is
    // checked at the start, so there is a valid scope even if the operator just presses OK.
    auto* tum = new QRadioButton(QStringLiteral("Tüm Hareketler"), box);
    tum->setObjectName(QStringLiteral("tum_hareketler"));
    tum->setChecked(true);
    auto* son_tahsilat = new QRadioButton(QStringLiteral("Son Tahsilattan Sonra"), box);
    son_tahsilat->setObjectName(QStringLiteral("son_tahsilat"));
    auto* aralik = new QRadioButton(QStringLiteral("Tarih Aralığı"), box);
    aralik->setObjectName(QStringLiteral("tarih_araligi"));
    box_layout->addWidget(tum);
    box_layout->addWidget(son_tahsilat);
    box_layout->addWidget(aralik);

    auto* dates = new QHBoxLayout();
    const auto date_field = [box](const QString& name) {
        auto* field = new QDateEdit(QDate::currentDate(), box);
        field->setObjectName(name);
        field->setCalendarPopup(true);
        field->setDisplayFormat(format::shown_date_pattern());
        // Matches the initial choice of all transactions; the date fields open up when the date
        // range is picked.
        field->setEnabled(false);
        // Room for the whole date beside the pop-up arrow, whatever the look's paddings.
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 96);
        return field;
    };
    auto* baslangic = date_field(QStringLiteral("baslangic"));
    auto* bitis = date_field(QStringLiteral("bitis"));
    auto* baslangic_label = new QLabel(QStringLiteral("Başlangıç:"), box);
    baslangic_label->setBuddy(baslangic);
    auto* bitis_label = new QLabel(QStringLiteral("Bitiş:"), box);
    bitis_label->setBuddy(bitis);
    dates->addWidget(baslangic_label);
    dates->addWidget(baslangic);
    dates->addWidget(bitis_label);
    dates->addWidget(bitis);
    box_layout->addLayout(dates);
    // The signal carries the new state, so the same connection enables the fields when the range
    // is chosen and disables them when another option takes over.
    connect(aralik, &QRadioButton::toggled, baslangic, &QWidget::setEnabled);
    connect(aralik, &QRadioButton::toggled, bitis, &QWidget::setEnabled);
    layout->addWidget(box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // The form is a local object that outlives exec, so the radio buttons and dates can still be
    // read below. The database is not queried after a cancel.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }

    const auto rows = db.hareket_listele(cari_id);
    const QList<QVariantMap> hareketler = statement::row_maps(rows);
    // An account without transactions gets its own message; the later check covers an account that
    // has some, but none within the chosen scope.
    if (hareketler.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"),
                         QStringLiteral("Hareketi olmayan cari için rapor oluşturulamaz."));
        return std::nullopt;
    }
    // All transactions is the fallback when neither of the other two buttons is checked.
    const statement::Scope scope = son_tahsilat->isChecked() ? statement::Scope::SonTahsilattanSonra
                                   : aralik->isChecked()     ? statement::Scope::TarihAraligi
                                                             : statement::Scope::TumHareketler;
    // Both dates are passed whatever the scope. Fields the operator did not change hold the day
    // the form was opened, so a range left untouched means that single day.
    statement::Selection selection = statement::select(hareketler, scope, baslangic->date(), bitis->date());
    if (selection.hareketler.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Seçilen kriterlere uygun hareket bulunamadı."));
        return std::nullopt;
    }
    return selection;
}

// The HTML is built once from the chosen rows, and the preview then asks for pages as often as it
// needs them. Changes stored later do not reach an open preview.
void CariDetayDialog::yazdir_onizleme() {
    try {
        const auto selection = get_tarih_araligi_ve_hareketler();
        if (!selection) {
            return;
        }
        // Without a company record the report is built from an empty map instead of being refused.
        const QVariantMap firma = db.firma_getir().value_or(QVariantMap());
        const QString html =
            statement::generate_report_html(firma, cari, selection->hareketler, selection->tarih_aciklama);
        // The printer and the HTML are declared before the preview, so they are destroyed after
        // it. The preview keeps a pointer to the printer and the paint handler a reference to the
        // HTML; moving either below the preview would break that.
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, this);
        preview.setObjectName(QStringLiteral("baski_onizleme"));
        preview.setWindowTitle(QStringLiteral("Baskı Önizleme - ") + cari.value(QStringLiteral("unvan")).toString());
        preview.resize(1000, 800);
        // Every page request (opening, a changed setting, printing) lays the same HTML out afresh; a long
        // statement takes a moment, shown by the wait cursor until the preview has taken the pages in
        // (it lays them into its view after this returns) and the event loop runs again.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &html](QPrinter* target) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Queued before the layout starts, so the restore is due even when print_html throws.
            // The application object is the context, which keeps the timer independent of the
            // preview's lifetime.
            QTimer::singleShot(0, qApp, [] { QApplication::restoreOverrideCursor(); });
            // The exception has to be caught inside the handler, since Qt does not support
            // exceptions passing through its signal delivery; the outer catch covers the steps
            // before the preview opens.
            try {
                statement::print_html(html, *target);
            } catch (const std::exception& e) {
                QApplication::setOverrideCursor(Qt::ArrowCursor); // the box is not waited on
                prompts::critical(this, QStringLiteral("Hata"),
                                  prompts::failure_text(QStringLiteral("Yazdırma hatası:"), e));
                QApplication::restoreOverrideCursor();
            }
        });
        preview.exec();
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"), prompts::failure_text(QStringLiteral("Yazdırma hatası:"), e));
    }
}

// Asks for the scope first and the file second, and starts the PDF when both are given, so
// cancelling either leaves nothing written.
void CariDetayDialog::ekstre_yazdir() {
    try {
        const auto selection = get_tarih_araligi_ve_hareketler();
        if (!selection) {
            return;
        }
        // The desktop, or the home folder where there is none (the dialog would otherwise start anywhere).
        QDir folder(QDir::homePath());
        // The folder object starts at the home directory and moves down if Desktop exists there;
        // otherwise the proposal stays in the home folder.
        if (folder.exists(QStringLiteral("Desktop"))) {
            folder.cd(QStringLiteral("Desktop"));
        }
        const QString proposed =
            folder.filePath(statement::file_name(cari.value(QStringLiteral("cari_kodu")).toString()));
        const auto path = prompts::save_file(this, QStringLiteral("Ekstre Kaydet"), proposed,
                                             QStringLiteral("PDF Dosyaları (*.pdf)"));
        if (!path) {
            return;
        }
        const QVariantMap firma = db.firma_getir().value_or(QVariantMap());
        PDFGenerator generator;
        // The company map may be empty, in which case the logo path is an empty string. The scope
        // text goes into the document call and is repeated in the success message, so the operator
        // can check which transactions were covered.
        if (generator.cari_ekstre_olustur(*path, firma, cari, selection->hareketler,
                                          firma.value(QStringLiteral("logo_yolu")).toString(),
                                          selection->tarih_aciklama)) {
            prompts::information(this, QStringLiteral("Başarılı"),
                                 QStringLiteral("Ekstre oluşturuldu:\n") + *path + QStringLiteral("\n\nKapsam: ") +
                                     selection->tarih_aciklama);
        } else {
            // A false result carries no reason, hence the general message; exceptions reach the
            // handler below with their own text.
            prompts::warning(this, QStringLiteral("Hata"), QStringLiteral("PDF oluşturulamadı."));
        }
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Ekstre oluşturma hatası:"), e));
    }
}

void CariDetayDialog::email_gonder() {
    // Hands over the account id alone, not cari or a selection made here. The result of the dialog
    // is not used and the window is not refreshed afterwards.
    EmailDialog dialog(cari_id, this);
    dialog.exec();
}
