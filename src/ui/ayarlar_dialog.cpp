// The settings dialog's windows: the four tabs and how they are filled.
#include "ui/ayarlar_dialog.h"

#include "ui/window_fit.h"
#include "utils/backup_manager.h"
#include "utils/files.h"
#include "utils/security.h"
#include "utils/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the bold caption for an input and ties the two together. The name for screen readers is
// set here without the required-field star, so "Firma Adı *" is announced as "Firma Adı";
// name_inputs_by_labels skips an input that has a name, so the star does not come back. The text
// goes in as markup and must be fixed wording or already escaped.
QLabel* bold_label(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(QStringLiteral("<b>") + text + QStringLiteral("</b>"));
    label->setTextFormat(Qt::RichText);
    label->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QStringLiteral(" *")));
    return label;
}

// Creates a line edit that shows mask characters in place of what is typed. It has no parent yet;
// it gets one when its layout is installed on a widget.
QLineEdit* masked_input(const QString& object_name, const QString& placeholder) {
    auto* input = new QLineEdit;
    input->setObjectName(object_name);
    input->setEchoMode(QLineEdit::Password);
    input->setPlaceholderText(placeholder);
    return input;
}

// Passing the parent to the constructor makes the form that widget's layout at once, so the parent
// must not have a layout already.
QFormLayout* form_layout(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

// Several buttons share an object name, "successButton" for one, so a lookup by that name alone
// does not single out a button.
QPushButton* button(const QString& text, const QString& object_name = QString()) {
    auto* push = new QPushButton(text);
    if (!object_name.isEmpty()) {
        push->setObjectName(object_name);
    }
    // Return in a field must not run whichever command happens to be next to it.
    push->setAutoDefault(false);
    return push;
}

} // namespace

// The order of the steps matters. The settings are read before setup_ui because the security tab
// shows the recovery phrase while it is being built. Sizes are measured before the pages go into
// scroll areas, which would hide how much room the contents need. load_settings comes last, since
// it writes into finished widgets.
AyarlarDialog::AyarlarDialog(QWidget* parent) : QDialog(parent), db(DatabaseManager::instance()) {
    firma = db.firma_getir();
    settings_ = db.tum_ayarlari_getir();
    // Kept in a field of its own, so the theme value found at opening stays known when settings_
    // changes later.
    applied_dark_ = settings::get(settings_, settings::kDarkMode);
    setWindowTitle(QStringLiteral("Ayarlar"));
    setModal(true);
    setup_ui();
    // 850 x 750, or more where the fonts in force need it: fields are never squeezed below their text.
    // The tab widget leaves the wrapped labels of its pages out of its own minimum: each keeps the height
    // its text needs at the narrowest width it can get.
    ensurePolished();
    // The dialog is polished before this loop so that the heights are measured with the fonts of
    // the style in force, not with the defaults.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            // Measured at 710 pixels, 850 less 140: the narrower the label, the more lines it
            // wraps into and the more height it needs. heightForWidth can answer -1 when it has no
            // height to give; max turns that into 0, a minimum that constrains nothing.
            label->setMinimumHeight(std::max(0, label->heightForWidth(850 - 140)));
        }
    }
    // Return in one of these fields would otherwise reach the dialog and press its default button,
    // "Kaydet". The filter sees the key first and runs the command that belongs to the field.
    for (QLineEdit* field : {current_password_input, new_password_input, new_password_confirm_input,
                             recovery_password_input_, recovery_phrase_input_}) {
        field->installEventFilter(this);
    }
    // Drops the cached sizes, so the minimum read next includes the label heights just set.
    // expandedTo takes the larger value in each direction: a layout minimum of 900 x 600 gives 900
    // x 750.
    layout()->invalidate();
    const QSize least = QSize(850, 750).expandedTo(layout()->minimumSize());
    // Where the screen is smaller, the pages scroll and "İptal" and "Kaydet" stay in view.
    auto* tabs = findChild<QTabWidget*>(QStringLiteral("tabs"));
    // Each page goes back in at the index it came from, so the order and the count are the same
    // again after every round. The title is read first because it goes with the removed tab.
    // removeTab only takes the page out and does not delete it, so it can be wrapped and inserted
    // again.
    for (int index = 0; index < tabs->count(); ++index) {
        QWidget* page = tabs->widget(index);
        const QString title = tabs->tabText(index);
        tabs->removeTab(index);
        tabs->insertTab(index, window_fit::scrolling(page), title);
    }
    // Taking out the current page moves the selection, so the first tab is chosen again once all
    // are back.
    tabs->setCurrentIndex(0);
    window_fit::fit(this, least);
    load_settings();
}

// Returning true stops the key at the field; passing it on as well would run the command and then
// save the dialog with the same key press. Everything not handled here goes to the base class.
bool AyarlarDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, so that bit is masked out before the
        // test. Plain Return and keypad Enter both count, while Ctrl+Return or Shift+Return does
        // not.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (watched == current_password_input || watched == new_password_input ||
                watched == new_password_confirm_input) {
                change_password();
                return true;
            }
            if (watched == recovery_password_input_ || watched == recovery_phrase_input_) {
                change_recovery_phrase();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AyarlarDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    // The constructor finds the tab widget by this name when it wraps the pages, so the two texts
    // must stay the same.
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(create_appearance_tab(), QStringLiteral("📱 Görünüm"));
    tabs->addTab(create_security_tab(), QStringLiteral("🔒 Güvenlik"));
    tabs->addTab(create_smtp_tab(), QStringLiteral("📧 E-posta (SMTP)"));
    tabs->addTab(create_backup_tab(), QStringLiteral("💾 Yedekleme"));
    tabs->addTab(create_company_tab(), QStringLiteral("🏢 Firma"));
    layout->addWidget(tabs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = button(QStringLiteral("İptal"), QStringLiteral("secondaryButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* save = button(QStringLiteral("Kaydet"), QStringLiteral("successButton"));
    // button() turns autoDefault off, so moving the focus to another button does not shift the
    // default. Return in a field the event filter does not watch, such as the company name,
    // therefore presses this one.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &AyarlarDialog::save_settings);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

QWidget* AyarlarDialog::create_appearance_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* theme_group = new QGroupBox(QStringLiteral("Tema"));
    QFormLayout* theme_form = form_layout(theme_group);
    tema_combo = new QComboBox;
    tema_combo->setObjectName(QStringLiteral("tema_combo"));
    // The position carries the meaning: load_settings picks index 1 for dark mode and 0 otherwise,
    // so the light theme has to stay first.
    tema_combo->addItems({QStringLiteral("Açık Tema"), QStringLiteral("Koyu Tema")});
    theme_form->addRow(QStringLiteral("Tema Seçimi:"), tema_combo);
    layout->addWidget(theme_group);

    auto* logo_group = new QGroupBox(QStringLiteral("Firma Logosu"));
    auto* logo_layout = new QVBoxLayout(logo_group);
    logo_preview = new QLabel;
    logo_preview->setObjectName(QStringLiteral("logo_preview"));
    logo_preview->setAccessibleName(QStringLiteral("Logo önizleme"));
    logo_preview->setAlignment(Qt::AlignCenter);
    // Leaves room for the 140 pixels show_logo_file scales to, and keeps the frame from shrinking
    // to one line of text when there is no picture.
    logo_preview->setMinimumHeight(150);
    logo_preview->setStyleSheet(QStringLiteral("border: 2px dashed #ced4da; border-radius: 8px;"));
    logo_layout->addWidget(logo_preview);
    auto* logo_buttons = new QHBoxLayout;
    logo_buttons->addStretch();
    QPushButton* change = button(QStringLiteral("Logo Değiştir"), QStringLiteral("changeLogoButton"));
    connect(change, &QPushButton::clicked, this, &AyarlarDialog::change_logo);
    logo_buttons->addWidget(change);
    QPushButton* remove = button(QStringLiteral("Logo Kaldır"), QStringLiteral("dangerButton"));
    connect(remove, &QPushButton::clicked, this, &AyarlarDialog::remove_logo);
    logo_buttons->addWidget(remove);
    logo_layout->addLayout(logo_buttons);
    layout->addWidget(logo_group);

    layout->addStretch();
    return tab;
}

// The details the wizard asked for, with its rules: a name is required, the rest may stay empty.
QWidget* AyarlarDialog::create_company_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* group = new QGroupBox(QStringLiteral("Firma Bilgileri"));
    QFormLayout* form = form_layout(group);
    const auto line = [](const QString& object_name, const QString& placeholder) {
        auto* input = new QLineEdit;
        input->setObjectName(object_name);
        input->setPlaceholderText(placeholder);
        return input;
    };
    firma_adi_input_ = line(QStringLiteral("firma_adi_input"), QStringLiteral("Örn: ABC Ticaret Ltd. Şti."));
    form->addRow(bold_label(QStringLiteral("Firma Adı *"), firma_adi_input_), firma_adi_input_);
    yetkili_input_ = line(QStringLiteral("yetkili_input"), QStringLiteral("Örn: Ahmet Yılmaz"));
    form->addRow(bold_label(QStringLiteral("Yetkili Kişi"), yetkili_input_), yetkili_input_);
    telefon_input_ = line(QStringLiteral("telefon_input"), QStringLiteral("Örn: 0555 123 45 67"));
    form->addRow(bold_label(QStringLiteral("Telefon"), telefon_input_), telefon_input_);
    adres_input_ = new QPlainTextEdit;
    adres_input_->setObjectName(QStringLiteral("adres_input"));
    adres_input_->setPlaceholderText(QStringLiteral("Firma adresi"));
    adres_input_->setMaximumHeight(100);
    // Lets Tab move on to the next field; by default a text edit takes it as a character of the
    // text.
    adres_input_->setTabChangesFocus(true);
    form->addRow(bold_label(QStringLiteral("Adres"), adres_input_), adres_input_);
    layout->addWidget(group);
    auto* hint = new QLabel(QStringLiteral("💡 <i>Bu bilgiler ana pencerenin başlığında, ekstrelerde ve dışa "
                                           "aktarılan dosyalarda kullanılır.</i>"));
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #6c757d; padding: 8px;"));
    layout->addWidget(hint);
    layout->addStretch();
    return tab;
}

// Builds two forms, one for the password and one for the recovery phrase, each with its own
// current-password field, and below them the notice that shows the phrase in force. Needs
// settings_ to be loaded already, because the notice is filled before the tab is returned.
QWidget* AyarlarDialog::create_security_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* password_group = new QGroupBox(QStringLiteral("Master Password Değiştir"));
    auto* password_layout = new QVBoxLayout(password_group);
    auto* info = new QLabel(QStringLiteral("🔒 Master password, programınıza giriş yapmak için kullandığınız şifredir.\n"
                                           "Güvenliğiniz için düzenli olarak değiştirmeniz önerilir."));
    info->setWordWrap(true);
    info->setStyleSheet(
        QStringLiteral("color: #6c757d; padding: 10px; background-color: #f8f9fa; border-radius: 8px;"));
    password_layout->addWidget(info);
    password_layout->addSpacing(15);
    current_password_input =
        masked_input(QStringLiteral("current_password_input"), QStringLiteral("Mevcut şifrenizi girin..."));
    password_layout->addWidget(bold_label(QStringLiteral("Mevcut Şifre *"), current_password_input));
    password_layout->addWidget(current_password_input);
    password_layout->addSpacing(10);
    new_password_input = masked_input(QStringLiteral("new_password_input"), QStringLiteral("En az 6 karakter"));
    password_layout->addWidget(bold_label(QStringLiteral("Yeni Şifre *"), new_password_input));
    password_layout->addWidget(new_password_input);
    new_password_confirm_input =
        masked_input(QStringLiteral("new_password_confirm_input"), QStringLiteral("Yeni şifrenizi tekrar girin..."));
    password_layout->addWidget(bold_label(QStringLiteral("Yeni Şifre Tekrar *"), new_password_confirm_input));
    password_layout->addWidget(new_password_confirm_input);
    password_layout->addSpacing(15);
    QPushButton* change = button(QStringLiteral("🔑 Şifre Değiştir"), QStringLiteral("successButton"));
    connect(change, &QPushButton::clicked, this, &AyarlarDialog::change_password);
    password_layout->addWidget(change);
    layout->addWidget(password_group);

    // The phrase the login takes in place of the password, replaced after the current password is given.
    auto* recovery_group = new QGroupBox(QStringLiteral("Kurtarma İfadesi Değiştir"));
    // Captions stand in row 0 and their inputs in row 1 below them. The button in column 2 shares
    // row 1, which lines it up with the inputs instead of the captions.
    auto* recovery_layout = new QGridLayout(recovery_group);
    recovery_password_input_ =
        masked_input(QStringLiteral("recovery_password_input"), QStringLiteral("Mevcut şifrenizi girin..."));
    recovery_layout->addWidget(bold_label(QStringLiteral("Mevcut Şifre *"), recovery_password_input_), 0, 0);
    recovery_layout->addWidget(recovery_password_input_, 1, 0);
    recovery_phrase_input_ = new QLineEdit;
    recovery_phrase_input_->setObjectName(QStringLiteral("recovery_phrase_input"));
    recovery_phrase_input_->setPlaceholderText(QStringLiteral("En az 6 karakter"));
    recovery_layout->addWidget(bold_label(QStringLiteral("Yeni Kurtarma İfadesi *"), recovery_phrase_input_), 0, 1);
    recovery_layout->addWidget(recovery_phrase_input_, 1, 1);
    QPushButton* replace = button(QStringLiteral("🔁 İfadeyi Değiştir"), QStringLiteral("successButton"));
    replace->setAccessibleName(QStringLiteral("Kurtarma ifadesini değiştir"));
    connect(replace, &QPushButton::clicked, this, &AyarlarDialog::change_recovery_phrase);
    recovery_layout->addWidget(replace, 1, 2);
    layout->addWidget(recovery_group);

    recovery_notice_ = new QLabel;
    recovery_notice_->setObjectName(QStringLiteral("recovery_notice"));
    recovery_notice_->setWordWrap(true);
    recovery_notice_->setTextFormat(Qt::RichText);
    recovery_notice_->setStyleSheet(QStringLiteral("color: #dc3545; padding: 12px; background-color: #fff3cd; "
                                                   "border-radius: 8px; border-left: 4px solid #dc3545;"));
    layout->addWidget(recovery_notice_);
    // Filled here and not only in load_settings, because the constructor measures the wrapped
    // labels between the two. With an empty notice the height would be worked out for no text, and
    // the full wording could be cut off.
    update_recovery_notice();

    layout->addStretch();
    return tab;
}

QWidget* AyarlarDialog::create_smtp_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* group = new QGroupBox(QStringLiteral("SMTP Ayarları"));
    QFormLayout* form = form_layout(group);
    smtp_server_input = new QLineEdit;
    smtp_server_input->setObjectName(QStringLiteral("smtp_server_input"));
    smtp_server_input->setPlaceholderText(QStringLiteral("smtp.gmail.com"));
    // addRow with a text creates the label and makes the field its buddy. That is how
    // name_inputs_by_labels can find a name for these inputs, though none is set here.
    form->addRow(QStringLiteral("SMTP Sunucusu:"), smtp_server_input);
    smtp_port_input = new QSpinBox;
    smtp_port_input->setObjectName(QStringLiteral("smtp_port_input"));
    // The range has to come before the value. A new spin box accepts 0 to 99, so setting 587 first
    // would store 99.
    smtp_port_input->setRange(1, 65535);
    smtp_port_input->setValue(587);
    form->addRow(QStringLiteral("Port:"), smtp_port_input);
    smtp_user_input = new QLineEdit;
    smtp_user_input->setObjectName(QStringLiteral("smtp_user_input"));
    smtp_user_input->setPlaceholderText(QStringLiteral("ornek@gmail.com"));
    form->addRow(QStringLiteral("Kullanıcı Adı:"), smtp_user_input);
    smtp_password_input = masked_input(QStringLiteral("smtp_password_input"), QStringLiteral("**********"));
    form->addRow(QStringLiteral("Şifre:"), smtp_password_input);
    smtp_password_status_ = new QLabel;
    smtp_password_status_->setObjectName(QStringLiteral("smtp_password_status"));
    smtp_password_status_->setWordWrap(true);
    // The status includes the reason or exception text of a failed read; as plain text it is shown
    // literally, even where it contains "<" or "&".
    smtp_password_status_->setTextFormat(Qt::PlainText);
    smtp_password_status_->setStyleSheet(QStringLiteral("color: #dc3545;"));
    smtp_password_status_->setVisible(false);
    // An empty caption adds no label, so the message stands in the field column, right under the
    // password it is about.
    form->addRow(QString(), smtp_password_status_);
    layout->addWidget(group);

    auto* test_row = new QHBoxLayout;
    test_row->addStretch();
    QPushButton* test = button(QStringLiteral("📧 Bağlantı Test Et"), QStringLiteral("testSmtpButton"));
    connect(test, &QPushButton::clicked, this, &AyarlarDialog::test_smtp);
    test_row->addWidget(test);
    layout->addLayout(test_row);

    auto* help = new QLabel(QStringLiteral(
        "<b>Popüler SMTP Ayarları:</b><br>"
        "<b>Gmail:</b> smtp.gmail.com - Port: 587<br>"
        "<b>Outlook:</b> smtp-mail.outlook.com - Port: 587<br>"
        "<b>Yandex:</b> smtp.yandex.com.tr - Port: 587<br>"
        "<br><b>⚠️ Gmail için Uygulama Şifresi Nasıl Alınır?</b><br>"
        "1. <b>myaccount.google.com</b> adresine gidin<br>"
        "2. Sol menüden <b>Güvenlik</b> sekmesine tıklayın<br>"
        "3. <b>2 Adımlı Doğrulama</b> özelliğini aktif edin (zorunlu)<br>"
        "4. Aşağıda <b>Uygulama Şifreleri</b> bölümünü bulun<br>"
        "5. Uygulama: <b>Mail</b>, Cihaz: <b>Windows Bilgisayar</b> seçin<br>"
        "6. Oluşan <b>16 haneli şifreyi</b> yukarıdaki alana yazın<br>"
        "<br><span style=\"color: #dc3545;\"><i>⚠️ Normal Gmail şifreniz ÇALIŞMAZ! Uygulama şifresi "
        "kullanmalısınız.</i></span>"));
    help->setObjectName(QStringLiteral("smtp_help"));
    help->setTextFormat(Qt::RichText);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: #495057; padding: 12px; background-color: #f8f9fa; "
                                       "border-radius: 8px; border-left: 4px solid #0d6efd;"));
    layout->addWidget(help);

    layout->addStretch();
    return tab;
}

QWidget* AyarlarDialog::create_backup_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* settings_group = new QGroupBox(QStringLiteral("Yedekleme Ayarları"));
    auto* settings_layout = new QVBoxLayout(settings_group);
    auto_backup_checkbox = new QCheckBox(QStringLiteral("Otomatik yedekleme aktif"));
    auto_backup_checkbox->setObjectName(QStringLiteral("auto_backup_checkbox"));
    settings_layout->addWidget(auto_backup_checkbox);
    auto* interval_row = new QHBoxLayout;
    auto* interval_label = new QLabel(QStringLiteral("Yedekleme Aralığı:"));
    interval_row->addWidget(interval_label);
    backup_interval_combo = new QComboBox;
    backup_interval_combo->setObjectName(QStringLiteral("backup_interval_combo"));
    // load_settings uses the stored setting as an index into this list, so the order is part of
    // the saved data. Putting a new interval anywhere but at the end would change what existing
    // settings select.
    backup_interval_combo->addItems({QStringLiteral("Her Gün"), QStringLiteral("3 Günde Bir"),
                                     QStringLiteral("Haftada Bir (7 Gün)"), QStringLiteral("2 Haftada Bir (14 Gün)"),
                                     QStringLiteral("Ayda Bir (30 Gün)")});
    // Index 2 is the weekly entry. It holds only until load_settings sets the stored choice.
    backup_interval_combo->setCurrentIndex(2);
    // This caption stands in a plain row and not in a form, so the tie to the drop-down has to be
    // made by hand. Without it name_inputs_by_labels would pass over the drop-down and its list.
    interval_label->setBuddy(backup_interval_combo);
    interval_row->addWidget(backup_interval_combo);
    interval_row->addStretch();
    settings_layout->addLayout(interval_row);
    auto* hint =
        new QLabel(QStringLiteral("💡 <i>Otomatik yedekleme, program başlatıldığında belirlenen aralıkta çalışır.</i>"));
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #6c757d; padding: 8px;"));
    settings_layout->addWidget(hint);
    layout->addWidget(settings_group);

    auto* actions_group = new QGroupBox(QStringLiteral("Yedekleme İşlemleri"));
    auto* actions_layout = new QVBoxLayout(actions_group);
    auto* backup_row = new QHBoxLayout;
    backup_row->addWidget(new QLabel(QStringLiteral("Elle yedek almak için:")));
    backup_row->addStretch();
    QPushButton* backup = button(QStringLiteral("💾 Şimdi Yedekle"), QStringLiteral("backupNowButton"));
    connect(backup, &QPushButton::clicked, this, &AyarlarDialog::backup_now);
    backup_row->addWidget(backup);
    actions_layout->addLayout(backup_row);
    auto* restore_row = new QHBoxLayout;
    restore_row->addWidget(new QLabel(QStringLiteral("Yedekten geri yüklemek için:")));
    restore_row->addStretch();
    QPushButton* restore = button(QStringLiteral("♻️ Geri Yükle"), QStringLiteral("dangerButton"));
    connect(restore, &QPushButton::clicked, this, &AyarlarDialog::restore_backup);
    restore_row->addWidget(restore);
    actions_layout->addLayout(restore_row);
    layout->addWidget(actions_group);

    const QString db_path = DatabaseManager::_get_db_path();
    // A temporary manager, made only to ask where the backups for this database go; the tab keeps
    // just the path.
    const QString backups = BackupManager(db_path).backup_dir();
    // Both paths are put into rich text, so each is escaped: a folder called "A&B" would otherwise
    // be read as the start of an entity. The separators are turned into the platform's own form
    // first, for display only.
    auto* locations = new QLabel(
        QStringLiteral("<b>Veritabanı Konumu:</b><br>") + QDir::toNativeSeparators(db_path).toHtmlEscaped() +
        QStringLiteral("<br><br><b>Yedekler Klasörü:</b><br>") + QDir::toNativeSeparators(backups).toHtmlEscaped());
    locations->setObjectName(QStringLiteral("locations"));
    locations->setTextFormat(Qt::RichText);
    locations->setWordWrap(true);
    // Lets the operator mark a path and copy it, which a label does not allow by default.
    locations->setTextInteractionFlags(Qt::TextSelectableByMouse);
    locations->setStyleSheet(QStringLiteral("color: #6c757d; padding: 10px;"));
    layout->addWidget(locations);

    layout->addStretch();
    return tab;
}

// Copies the settings and company record read by the constructor into the widgets, replacing
// whatever they hold. The SMTP password is the exception: it is requested at the end and may
// arrive after this method has returned.
void AyarlarDialog::load_settings() {
    tema_combo->setCurrentIndex(settings::get(settings_, settings::kDarkMode) ? 1 : 0);
    // Without a company record each column reads as empty text, so the fields are cleared and
    // nothing is dereferenced. The name is converted as Latin-1, so the column names passed in
    // must stay within that set.
    const auto column = [this](const char* name) {
        return firma ? firma->value(QString::fromLatin1(name)).toString() : QString();
    };
    firma_adi_input_->setText(column("firma_adi"));
    yetkili_input_->setText(column("yetkili"));
    telefon_input_->setText(column("telefon"));
    adres_input_->setPlainText(column("adres"));

    // Setting an invalid QVariant removes a dynamic property, so no pending logo is left over when
    // the stored one is shown.
    logo_preview->setProperty(kPendingLogo, QVariant());
    logo_preview->clear();
    const QString logo = firma ? firma->value(QStringLiteral("logo_yolu")).toString() : QString();
    // A recorded path whose file is gone gets a message different from no path at all. The test is
    // only for existence: a file that is there but does not load as an image takes this branch too
    // and ends with an empty preview.
    if (!logo.isEmpty() && QFileInfo::exists(logo)) {
        show_logo_file(logo);
    } else if (!logo.isEmpty()) {
        logo_preview->setText(QStringLiteral("Logo bulunamadı"));
    } else {
        logo_preview->setText(QStringLiteral("Logo yüklenmedi"));
    }

    smtp_server_input->setText(settings::get(settings_, settings::kSmtpServer));
    // The spin box holds the value within its range: a stored 0 would show as 1 and 70000 as
    // 65535.
    smtp_port_input->setValue(settings::get(settings_, settings::kSmtpPort));
    smtp_user_input->setText(settings::get(settings_, settings::kSmtpUser));
    auto_backup_checkbox->setChecked(settings::get(settings_, settings::kAutoBackup));
    // An index outside 0 to 4 leaves the drop-down with nothing selected.
    backup_interval_combo->setCurrentIndex(settings::get(settings_, settings::kBackupInterval));
    update_recovery_notice();
    read_smtp_password();
}

// Requests the stored password and returns without waiting for a later answer. The field and
// loaded_password_ are emptied together, which gives the callback a starting point to compare
// with, and a warning from an earlier read is hidden.
void AyarlarDialog::read_smtp_password() {
    loaded_password_.clear();
    smtp_password_input->clear();
    smtp_password_input->setPlaceholderText(QStringLiteral("Şifre okunuyor…"));
    smtp_password_status_->setVisible(false);
    // Numbers this read so that a late answer to an older one can be told apart. If read 1 is
    // still under way when read 2 starts, the counter stands at 2 and the answer to read 1 is
    // dropped before it touches any widget.
    const quint64 read = ++password_read_;
    try {
        settings::smtp_password_async(db, this, [this, read](const CredentialRead& result) {
            if (read != password_read_) {
                return;
            }
            smtp_password_input->setPlaceholderText(QStringLiteral("**********"));
            // What the operator typed meanwhile stays.
            if (result.found() && smtp_password_input->text() == loaded_password_) {
                // Kept beside the field so that the text as loaded can later be told from an
                // edited one.
                loaded_password_ = result.secret;
                smtp_password_input->setText(result.secret);
            }
            // A result that is neither found nor unreadable shows no warning: the field simply
            // stays without a loaded password.
            if (result.unreadable()) {
                smtp_password_status_->setText(
                    QStringLiteral("⚠️ Kayıtlı SMTP şifresi parola deposundan okunamadı: ") + result.reason +
                    QStringLiteral(".\nAlanı boş bırakırsanız kayıtlı şifre olduğu gibi kalır; yeni bir şifre "
                                   "yazarsanız o kaydedilir."));
                smtp_password_status_->setVisible(true);
            }
        });
    } catch (const std::exception& failure) {
        // When starting the read throws, no answer can be counted on to take away the "Şifre
        // okunuyor…" text, so the usual placeholder is put back here.
        smtp_password_input->setPlaceholderText(QStringLiteral("**********"));
        smtp_password_status_->setText(QStringLiteral("⚠️ Kayıtlı SMTP şifresi okunamadı: ") +
                                       QString::fromUtf8(failure.what()));
        smtp_password_status_->setVisible(true);
    }
}

// Scales the picture to fit a square of 140 pixels and keeps its proportions: 1400 x 700 becomes
// 140 x 70, and a small 70 x 35 is enlarged to the same size. The pixmap replaces whatever text
// the preview held. A null image is passed on unscaled, since there is nothing to scale.
void AyarlarDialog::show_logo_file(const QString& path) {
    const QPixmap image = QPixmap::fromImage(files::read_logo(path));
    // An image that does not load leaves the preview empty.
    logo_preview->setPixmap(image.isNull() ? image
                                           : image.scaled(140, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Reads the copy in settings_, not the database, so a changed phrase shows up only after that copy
// has been updated.
QString AyarlarDialog::recovery_phrase() const {
    return settings::get(settings_, settings::kRecoveryPhrase);
}

// Writes the phrase in force into the notice. Has to be called again after the phrase in settings_
// changes, because the label keeps the text it was given.
void AyarlarDialog::update_recovery_notice() {
    // Until the security tab has created its label there is nothing to fill, so an early call does
    // nothing.
    if (!recovery_notice_) {
        return;
    }
    // The phrase is free text inside rich text and is escaped for that reason: a phrase such as
    // "a<b" would otherwise lose characters on screen, and the operator would note down a wrong
    // one.
    recovery_notice_->setText(
        QStringLiteral("⚠️ <b>ŞİFRE KURTARMA:</b> Şifrenizi unutursanız, giriş ekranında <b>'") +
        recovery_phrase().toHtmlEscaped() +
        QStringLiteral("'</b> yazarak programa erişebilir ve şifrenizi buradan "
                       "sıfırlayabilirsiniz.<br>Bu özellik veritabanı sıfırlama ihtiyacını "
                       "ortadan kaldırır."));
}
