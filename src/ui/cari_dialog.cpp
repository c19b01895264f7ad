/*
 * Builds a modal form for one account record and writes it to the store, as a new row or over an
 * existing one. The constructor fixes the mode from the presence of an account id, builds the
 * widgets and then, in edit mode, fills them from the database. Nothing is written until save_cari
 * runs: it trims the input, checks the required fields, then the lengths, and hands the values to
 * the shared DatabaseManager. The dialog is accepted only once that call has returned; a refused
 * or failed save leaves it open with the typed text.
 */
#include "ui/cari_dialog.h"

#include "database/db_manager.h"
#include "ui/prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The edit is created without a parent. It gets one when the form holding it is attached to the
// dialog's layout in setup_ui, and the dialog deletes it from then on.
QLineEdit* line_edit(const QString& name, const QString& placeholder) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Trimmed text; an empty optional field is stored as null.
QVariant optional_value(const QString& text) {
    // Trimming comes before the test, so a field of nothing but spaces becomes null as well, while
    // " abc " is stored as "abc".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

} // namespace

CariDialog::CariDialog(std::optional<qint64> company_id, std::optional<qint64> account_id, QWidget* parent)
    : QDialog(parent), db(&DatabaseManager::instance()), firma_id(company_id), cari_id(account_id),
      is_edit(account_id.has_value()) {
    setWindowTitle(is_edit ? QStringLiteral("Cari Düzenle") : QStringLiteral("Yeni Cari Ekle"));
    setMinimumWidth(500);
    setModal(true);
    // The inputs must exist before load_cari_data writes into them, so the form is built first in
    // both modes.
    setup_ui();
    if (is_edit) {
        load_cari_data();
    }
}

void CariDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setSpacing(10);

    cari_kodu_input = line_edit(QStringLiteral("cari_kodu_input"), QStringLiteral("Örn: CARI-001"));
    unvan_input = line_edit(QStringLiteral("unvan_input"), QStringLiteral("Firma/Kişi Ünvanı"));
    yetkili_input = line_edit(QStringLiteral("yetkili_input"), QStringLiteral("Yetkili kişi adı"));
    telefon_input = line_edit(QStringLiteral("telefon_input"), QStringLiteral("0555 123 45 67"));
    email_input = line_edit(QStringLiteral("email_input"), QStringLiteral("ornek@firma.com"));
    vergi_dairesi_input = line_edit(QStringLiteral("vergi_dairesi_input"), QStringLiteral("Vergi dairesi"));
    vergi_no_input = line_edit(QStringLiteral("vergi_no_input"), QStringLiteral("123456789"));
    adres_input = new QPlainTextEdit;
    adres_input->setObjectName(QStringLiteral("adres_input"));
    adres_input->setPlaceholderText(QStringLiteral("Adres..."));
    adres_input->setMaximumHeight(80);

    form->addRow(QStringLiteral("<b>Cari Kodu *:</b>"), cari_kodu_input);
    form->addRow(QStringLiteral("<b>Ünvan *:</b>"), unvan_input);
    form->addRow(QStringLiteral("Yetkili:"), yetkili_input);
    form->addRow(QStringLiteral("Telefon:"), telefon_input);
    form->addRow(QStringLiteral("E-posta:"), email_input);
    form->addRow(QStringLiteral("Vergi Dairesi:"), vergi_dairesi_input);
    form->addRow(QStringLiteral("Vergi No:"), vergi_no_input);
    form->addRow(QStringLiteral("Adres:"), adres_input);
    layout->addLayout(form);

    auto* note = new QLabel(QStringLiteral("<i>* zorunlu alanlar</i>"));
    note->setStyleSheet(QStringLiteral("color: #6c757d;"));
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* iptal = new QPushButton(QStringLiteral("İptal"));
    iptal->setObjectName(QStringLiteral("secondaryButton"));
    // Push buttons in a dialog are auto-default, so İptal would take over the Enter key from
    // Kaydet whenever it had the focus.
    iptal->setAutoDefault(false);
    connect(iptal, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(iptal);
    auto* kaydet = new QPushButton(QStringLiteral("Kaydet"));
    kaydet->setObjectName(QStringLiteral("successButton"));
    kaydet->setDefault(true);
    connect(kaydet, &QPushButton::clicked, this, &CariDialog::save_cari);
    buttons->addWidget(kaydet);
    layout->addLayout(buttons);
}

// Dereferences cari_id without a test, so it may run only in edit mode; the constructor calls it
// under is_edit.
void CariDialog::load_cari_data() {
    try {
        const std::optional<RowMap> cari = db->cari_getir(*cari_id);
        if (!cari) {
            return;
        }
        // A null column turns into an empty string here, the reverse of optional_value: null is
        // shown as a blank field, and a field left blank goes back as null.
        const auto text = [&](const char* field) { return cari->value(QLatin1String(field)).toString(); };
        cari_kodu_input->setText(text("cari_kodu"));
        unvan_input->setText(text("unvan"));
        yetkili_input->setText(text("yetkili"));
        telefon_input->setText(text("telefon"));
        email_input->setText(text("email"));
        vergi_dairesi_input->setText(text("vergi_dairesi"));
        vergi_no_input->setText(text("vergi_no"));
        adres_input->setPlainText(text("adres"));
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Cari verileri yüklenemedi:"), failure));
    }
}

// Stops at the first problem found, names it and puts the focus on the field concerned, so the
// user corrects one thing at a time. Required fields are tested before lengths, and the store is
// not touched until both have passed.
void CariDialog::save_cari() {
    const QString cari_kodu = cari_kodu_input->text().trimmed();
    const QString unvan = unvan_input->text().trimmed();
    if (cari_kodu.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Cari kodu zorunludur!"));
        cari_kodu_input->setFocus();
        return;
    }
    if (unvan.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Ünvan zorunludur!"));
        unvan_input->setFocus();
        return;
    }
    // Longer text is refused by name here, before the store would refuse it.
    const struct {
        // The key given to field_limit, spelled like the key under which the value is saved.
        QString column;
        QString label;
        // Held as the common base class because the address is a QPlainTextEdit and the other
        // inputs are QLineEdits; only setFocus is needed from it.
        QWidget* input;
        // Trimmed just like the value that gets saved, so surrounding spaces do not count towards
        // the limit.
        QString text;
    } lengths[] = {
        {QStringLiteral("cari_kodu"), QStringLiteral("Cari kodu"), cari_kodu_input, cari_kodu},
        {QStringLiteral("unvan"), QStringLiteral("Ünvan"), unvan_input, unvan},
        {QStringLiteral("yetkili"), QStringLiteral("Yetkili"), yetkili_input, yetkili_input->text().trimmed()},
        {QStringLiteral("telefon"), QStringLiteral("Telefon"), telefon_input, telefon_input->text().trimmed()},
        {QStringLiteral("email"), QStringLiteral("E-posta"), email_input, email_input->text().trimmed()},
        {QStringLiteral("vergi_dairesi"), QStringLiteral("Vergi dairesi"), vergi_dairesi_input,
         vergi_dairesi_input->text().trimmed()},
        {QStringLiteral("vergi_no"), QStringLiteral("Vergi no"), vergi_no_input, vergi_no_input->text().trimmed()},
        {QStringLiteral("adres"), QStringLiteral("Adres"), adres_input, adres_input->toPlainText().trimmed()},
    };
    for (const auto& field : lengths) {
        const int limit = DatabaseManager::field_limit(field.column);
        // A text of exactly the limit passes: with a limit of 50, 50 is accepted and 51 refused.
        // size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
        if (field.text.size() > limit) {
            prompts::warning(this, QStringLiteral("Uyarı"),
                             QStringLiteral("%1 en fazla %2 karakter olabilir!").arg(field.label).arg(limit));
            field.input->setFocus();
            return;
        }
    }

    // Holds just the optional fields at first. Code and title are passed to cari_ekle as arguments
    // of their own, so they join the map only on the update path.
    QVariantMap fields{
        {QStringLiteral("yetkili"), optional_value(yetkili_input->text())},
        {QStringLiteral("telefon"), optional_value(telefon_input->text())},
        {QStringLiteral("email"), optional_value(email_input->text())},
        {QStringLiteral("adres"), optional_value(adres_input->toPlainText())},
        {QStringLiteral("vergi_dairesi"), optional_value(vergi_dairesi_input->text())},
        {QStringLiteral("vergi_no"), optional_value(vergi_no_input->text())},
    };
    try {
        if (is_edit) {
            fields.insert(QStringLiteral("cari_kodu"), cari_kodu);
            fields.insert(QStringLiteral("unvan"), unvan);
            db->cari_guncelle(*cari_id, fields);
            prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Cari güncellendi!"));
        } else {
            // Without a recorded company the account would belong to no one and never be listed.
            if (!firma_id) {
                // Caught by the handler below, so a missing company is reported in the same way as
                // a failure of the store.
                throw std::runtime_error("Kayıtlı firma bulunamadı.");
            }
            db->cari_ekle(*firma_id, cari_kodu, unvan, fields);
            prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Yeni cari eklendi!"));
        }
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Kayıt sırasında hata:"), failure));
        // Returning here skips accept(), which keeps the dialog open so that the save can be tried
        // again.
        return;
    }
    accept();
}
