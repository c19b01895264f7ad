/*
 * Walks a new user through four stacked pages, keeps what is typed in the page widgets themselves
 * and hands it all to setup::finish in one call at the end. The page index drives everything:
 * next_page and previous_page check it and move it, and show_page brings the progress bar, title
 * and focus into line with it. The recovery phrase is made before any widget, because the last
 * page prints it and the finish stores that same text. Nothing is passed to setup::finish until
 * the password page passes its checks, and a failed finish leaves the dialog open with its input
 * intact. Separately, each time the dialog is shown its height is fitted to the fonts and the
 * screen.
 */
#include "ui/setup_wizard.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "ui/window_fit.h"
#include "utils/files.h"
#include "utils/password_rules.h"
#include "utils/setup.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Index of the last page, where the next button finishes instead of moving on. It must match the
// position at which setup_ui adds the password page: pages count from 0, so the fourth is 3.
constexpr int kPasswordPage = 3;

// Titles in page order. The index is not checked, so callers must pass 0 to 3; a page added to the
// stack needs its title here as well. The array is static, which keeps the returned reference
// valid after the call.
const QString& page_title(int index) {
    static const QString titles[] = {
        QStringLiteral("Hoş Geldiniz"),
        QStringLiteral("Firma Bilgileri (Adım 2/4)"),
        QStringLiteral("Logo Yükleme (Adım 3/4)"),
        QStringLiteral("Güvenlik (Adım 4/4)"),
    };
    return titles[index];
}

// Sets the format outright, so the text is read as HTML without Qt having to guess. Text from
// outside must therefore be escaped before it comes here. The parent owns the label.
QLabel* rich_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

// The phrase is created once per wizard, in the initializer list, because setup_ui builds the page
// that shows it. Moving back and forth between pages keeps the same phrase, so a copy already
// written down stays right.
SetupWizard::SetupWizard(QWidget* parent) : QDialog(parent), recovery_phrase_(setup::new_recovery_phrase()) {
    DatabaseManager::instance();
    setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - Kurulum Sihirbazı"));
    setFixedSize(600, 500);
    setModal(true);
    setup_ui();
}

// Overridden here because show(), open() and exec() all come through it, so the size is fitted
// whichever way the dialog is opened.
void SetupWizard::setVisible(bool visible) {
    if (visible) {
        // Sized once the look in force has polished the pages, before the window exists.
        ensurePolished();
        fit_height();
    }
    QDialog::setVisible(visible);
    if (visible) {
        // Again once the window manager's frame is known.
        fit_height();
        // A last pass from the event loop, after pending show events have had a turn and the frame
        // size may have changed. With this as the context object, the call is dropped if the
        // wizard is destroyed first.
        QTimer::singleShot(0, this, &SetupWizard::fit_height);
    }
}

// Suppose everything around the pages takes 130 and the tallest page 430: 560 is needed, which
// beats the floor of 500. With 1000 of screen height and a frame of 30 the window becomes 560
// high; with only 560 of screen it becomes 530 and the pages scroll.
void SetupWizard::fit_height() {
    // 600 x 500 holds every page with compact fonts; where the fonts need more room the window grows
    // in height instead of squeezing the fields until their text is cut off, as far as the screen has
    // room. Beyond that the pages scroll, and "Geri" and the next button stay in view.
    layout()->activate();
    // A stacked widget reports the largest minimum of all its pages, not just the current one, so
    // the height does not jump when the page changes.
    const int pages_least = pages_->minimumSizeHint().height();
    // Word-wrapped labels get taller as they get narrower, which the plain minimum may not show,
    // so the height is also asked for at the width the pages really have. That width is current
    // only because the layout was activated first.
    const int pages_wide = pages_->hasHeightForWidth() ? pages_->heightForWidth(pages_area_->viewport()->width()) : 0;
    // Height of everything except the pages: progress bar, title, buttons, spacing and margins.
    // The layout's minimum already includes the scroll area's own small minimum, so that is taken
    // off before the full page height is added.
    const int chrome = layout()->minimumSize().height() - pages_area_->minimumSizeHint().height();
    const int needed = chrome + std::max(pages_least, pages_wide);
    const QRect room = window_fit::available_geometry(this);
    // Before the window is visible its frame is unknown and counts as 0; this is why setVisible
    // measures again after showing.
    const int frame = isVisible() ? frameGeometry().height() - geometry().height() : 0;
    const int height = std::min(std::max(needed, 500), room.height() - frame);
    // The local height hides the member function, hence this->height(). The size is touched only
    // on a real change, so the repeated calls from setVisible cost nothing once it has settled.
    if (height != this->height()) {
        setFixedSize(std::min(600, room.width()), height);
    }
}

void SetupWizard::setup_ui() {
    auto* layout = new QVBoxLayout(this);

    progress_bar_ = new QProgressBar(this);
    progress_bar_->setRange(0, 4);
    progress_bar_->setValue(1);
    progress_bar_->setAccessibleName(QStringLiteral("Kurulum adımı"));
    layout->addWidget(progress_bar_);

    title_label_ = new QLabel(page_title(0), this);
    title_label_->setObjectName(QStringLiteral("titleLabel"));
    title_label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_label_);

    // The order of these calls defines the page indexes used by page_title, kPasswordPage and the
    // company check in next_page. Adding the pages also makes the stack their parent.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(create_welcome_page());
    pages_->addWidget(create_company_page());
    pages_->addWidget(create_logo_page());
    pages_->addWidget(create_password_page());
    pages_area_ = window_fit::scrolling(pages_);
    layout->addWidget(pages_area_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    back_button_ = new QPushButton(QStringLiteral("Geri"), this);
    back_button_->setObjectName(QStringLiteral("secondaryButton"));
    back_button_->setEnabled(false);
    // In a dialog an auto-default button takes over Return while it has the focus. Switching that
    // off leaves Return with the next button.
    back_button_->setAutoDefault(false);
    connect(back_button_, &QPushButton::clicked, this, &SetupWizard::previous_page);
    buttons->addWidget(back_button_);
    next_button_ = new QPushButton(QStringLiteral("İleri"), this);
    // Return on any page moves on, as the next button says.
    next_button_->setDefault(true);
    connect(next_button_, &QPushButton::clicked, this, &SetupWizard::next_page);
    buttons->addWidget(next_button_);
    layout->addLayout(buttons);
}

QWidget* SetupWizard::create_welcome_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);

    auto* icon = new QLabel(QStringLiteral("🎉"), page);
    icon->setStyleSheet(QStringLiteral("font-size: 80pt;"));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto* text = rich_label(
        QStringLiteral("<h2>Kuvelta Veresiye 2.0'a Hoş Geldiniz!</h2>"
                       "<p>Bu sihirbaz size programı ilk kurulumda yapmanız gereken adımlarda yol gösterecek.</p>"
                       "<p>4 basit adımda kurulumu tamamlayabilirsiniz:</p>"
                       "<ul><li>✓ Firma bilgilerinizi girin</li><li>✓ Firmanızın logosunu yükleyin</li>"
                       "<li>✓ Güvenli bir şifre belirleyin</li></ul>"
                       "<p><b>Başlamak için 'İleri' butonuna tıklayın.</b></p>"),
        page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return page;
}

QWidget* SetupWizard::create_company_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Puts a label above its field and makes the field its buddy, which ties the two together for
    // assistive tools. It captures locals by reference, so it must not outlive this function.
    const auto add_field = [&](const QString& label_text, QWidget* field) {
        auto* label = rich_label(label_text, page);
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field);
    };

    firma_adi_input_ = new QLineEdit(page);
    firma_adi_input_->setPlaceholderText(QStringLiteral("Örn: ABC Ticaret Ltd. Şti."));
    firma_adi_input_->setAccessibleName(QStringLiteral("Firma Adı"));
    add_field(QStringLiteral("<b>Firma Adı *</b>"), firma_adi_input_);

    yetkili_input_ = new QLineEdit(page);
    yetkili_input_->setPlaceholderText(QStringLiteral("Örn: Ahmet Yılmaz"));
    yetkili_input_->setAccessibleName(QStringLiteral("Yetkili Kişi"));
    add_field(QStringLiteral("<b>Yetkili Kişi</b>"), yetkili_input_);

    telefon_input_ = new QLineEdit(page);
    telefon_input_->setPlaceholderText(QStringLiteral("Örn: 0555 123 45 67"));
    telefon_input_->setAccessibleName(QStringLiteral("Telefon"));
    add_field(QStringLiteral("<b>Telefon</b>"), telefon_input_);

    adres_input_ = new QPlainTextEdit(page);
    adres_input_->setPlaceholderText(QStringLiteral("Firma adresiniz..."));
    adres_input_->setMaximumHeight(80);
    // Tab moves to the next field; otherwise it would insert a tab character into the address and
    // hold the keyboard user there.
    adres_input_->setTabChangesFocus(true);
    adres_input_->setAccessibleName(QStringLiteral("Adres"));
    add_field(QStringLiteral("<b>Adres</b>"), adres_input_);

    layout->addStretch();
    auto* note = rich_label(QStringLiteral("<i>* zorunlu alan</i>"), page);
    note->setStyleSheet(QStringLiteral("color: #6c757d;"));
    layout->addWidget(note);
    return page;
}

QWidget* SetupWizard::create_logo_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);

    layout->addWidget(rich_label(QStringLiteral("<h3>Firma Logosunu Yükleyin</h3>"), page));

    auto* text = new QLabel(QStringLiteral("Firmanızın logosunu yükleyebilirsiniz. Logo giriş ekranında,\n"
                                           "PDF raporlarda ve e-postalarda görünecektir.\n\n"
                                           "Bu adım isteğe bağlıdır, daha sonra ayarlardan da ekleyebilirsiniz."),
                            page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);

    layout->addSpacing(20);

    logo_preview_ = new QLabel(QStringLiteral("Logo yüklenmedi"), page);
    logo_preview_->setObjectName(QStringLiteral("logoPreview"));
    logo_preview_->setAlignment(Qt::AlignCenter);
    // Leaves room for a logo scaled to fit 180 x 180 plus the border, so loading one of any shape
    // does not enlarge the preview.
    logo_preview_->setMinimumSize(200, 200);
    logo_preview_->setStyleSheet(QStringLiteral("border: 2px dashed #ced4da; border-radius: 8px;"));
    layout->addWidget(logo_preview_, 0, Qt::AlignCenter);

    layout->addSpacing(20);

    auto* choose = new QPushButton(QStringLiteral("Logo Yükle"), page);
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &SetupWizard::choose_logo);
    layout->addWidget(choose, 0, Qt::AlignCenter);

    layout->addStretch();
    return page;
}

QWidget* SetupWizard::create_password_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);

    layout->addWidget(rich_label(QStringLiteral("<h3>Güvenli Bir Şifre Belirleyin</h3>"), page));

    auto* text = new QLabel(QStringLiteral("Bu şifre programınıza giriş yapmak için kullanılacaktır.\n"
                                           "Güçlü bir şifre seçin ve unutmayın!"),
                            page);
    text->setWordWrap(true);
    layout->addWidget(text);

    layout->addSpacing(20);

    auto* password_label = rich_label(QStringLiteral("<b>Şifre *</b>"), page);
    layout->addWidget(password_label);
    password_input_ = new QLineEdit(page);
    password_input_->setEchoMode(QLineEdit::Password);
    password_input_->setPlaceholderText(
        QStringLiteral("En az %1 karakter").arg(QString::number(password_rules::kMinimumLength)));
    password_input_->setAccessibleName(QStringLiteral("Şifre"));
    password_label->setBuddy(password_input_);
    // The slot writes to strength_label_, which is created further down and is null until then.
    // Nothing may change this field's text before that label exists.
    connect(password_input_, &QLineEdit::textChanged, this, &SetupWizard::show_password_strength);
    layout->addWidget(password_input_);

    auto* confirm_label = rich_label(QStringLiteral("<b>Şifre Tekrar *</b>"), page);
    layout->addWidget(confirm_label);
    password_confirm_input_ = new QLineEdit(page);
    password_confirm_input_->setEchoMode(QLineEdit::Password);
    password_confirm_input_->setPlaceholderText(QStringLiteral("Şifrenizi tekrar girin"));
    password_confirm_input_->setAccessibleName(QStringLiteral("Şifre Tekrar"));
    confirm_label->setBuddy(password_confirm_input_);
    layout->addWidget(password_confirm_input_);

    strength_label_ = new QLabel(page);
    strength_label_->setObjectName(QStringLiteral("strengthLabel"));
    layout->addWidget(strength_label_);

    layout->addStretch();

    // The one way in when the password is forgotten: this ledger's own phrase, said before it is stored.
    auto* recovery = new QLabel(
        QStringLiteral("🔑 <b>Kurtarma ifadeniz:</b> <span style=\"font-family: monospace; font-size: 15pt;\">") +
            recovery_phrase_.toHtmlEscaped() +
            QStringLiteral("</span><br>Şifrenizi unutursanız giriş ekranında şifre yerine bu ifadeyi yazabilirsiniz. "
                           "<b>Bir kağıda yazıp güvenli bir yerde saklayın;</b> ifadeyi bilen herkes programı "
                           "açabilir."),
        page);
    recovery->setObjectName(QStringLiteral("recovery_phrase_label"));
    recovery->setTextFormat(Qt::RichText);
    recovery->setWordWrap(true);
    recovery->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recovery->setStyleSheet(QStringLiteral("color: #842029; padding: 8px; background-color: #fff3cd; "
                                           "border-radius: 8px; border-left: 4px solid #dc3545;"));
    recovery->setAccessibleName(QStringLiteral("Kurtarma ifadeniz: ") + recovery_phrase_);
    layout->addWidget(recovery);
    return page;
}

// Checks the page being left, then moves on. The logo page has no check because a logo is
// optional.
void SetupWizard::next_page() {
    const int index = pages_->currentIndex();
    // Trimming serves the test only, so a name of nothing but spaces is refused; finish_setup
    // passes the text on as typed.
    if (index == 1 && firma_adi_input_->text().trimmed().isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Firma adı zorunludur!"));
        firma_adi_input_->setFocus();
        return;
    }
    // Must come before show_page: one step past the last page would make page_title read beyond
    // its array.
    if (index == kPasswordPage) {
        finish_setup();
        return;
    }
    show_page(index + 1);
    back_button_->setEnabled(true);
    if (index + 1 == kPasswordPage) {
        name_next_button(QStringLiteral("Kurulumu Tamamla"), QStringLiteral("successButton"));
    }
}

// Does not validate or clear anything: the fields live as long as the wizard, so the user finds
// the input again on returning.
void SetupWizard::previous_page() {
    const int index = pages_->currentIndex();
    if (index <= 0) {
        return;
    }
    show_page(index - 1);
    // The back button may hold the focus at this moment, and a disabled button cannot keep it, so
    // the focus goes to the next button explicitly.
    if (index - 1 == 0) {
        back_button_->setEnabled(false);
        next_button_->setFocus();
    }
    // Here index is still the page just left. Going from 3 to 2 gives the button back its ordinary
    // text and look, undoing what next_page did on the way in.
    if (index == kPasswordPage) {
        name_next_button(QStringLiteral("İleri"), QString());
    }
}

// Keeps stack, progress bar and title in step, so pages should be changed through here. The bar
// shows index + 1: page 0 gives 1 of 4 and the password page 4 of 4, before the setup has been
// stored. The button states are left to the callers.
void SetupWizard::show_page(int index) {
    pages_->setCurrentIndex(index);
    progress_bar_->setValue(index + 1);
    title_label_->setText(page_title(index));
    if (index == 1) {
        firma_adi_input_->setFocus();
    } else if (index == kPasswordPage) {
        password_input_->setFocus();
    }
}

// The object name selects the style sheet rule. An empty name drops the special one, so the button
// falls back to the general button style.
void SetupWizard::name_next_button(const QString& text, const QString& object_name) {
    next_button_->setText(text);
    next_button_->setObjectName(object_name);
    // The sheet matches object names only when the widget is styled again.
    next_button_->setStyleSheet(QString());
    next_button_->style()->unpolish(next_button_);
    next_button_->style()->polish(next_button_);
    next_button_->update();
}

// Rates length alone and is only a hint; whether the password is accepted is decided in
// finish_setup. Given a minimum below 10, 9 characters rate as medium and 10 as strong. The size
// counts UTF-16 units, so an emoji outside the basic plane counts as two.
void SetupWizard::show_password_strength(const QString& password) {
    const qsizetype length = password.size();
    if (length < password_rules::kMinimumLength) {
        strength_label_->setText(
            QStringLiteral("❌ Çok kısa (en az %1 karakter)").arg(QString::number(password_rules::kMinimumLength)));
        strength_label_->setStyleSheet(QStringLiteral("color: #dc3545;"));
    } else if (length < 10) {
        strength_label_->setText(QStringLiteral("⚠️ Orta güçlü"));
        strength_label_->setStyleSheet(QStringLiteral("color: #ffc107;"));
    } else {
        strength_label_->setText(QStringLiteral("✅ Güçlü şifre"));
        strength_label_->setStyleSheet(QStringLiteral("color: #198754;"));
    }
}

void SetupWizard::choose_logo() {
    const std::optional<QString> path = prompts::open_file(
        this, QStringLiteral("Logo Seç"), QString(), QStringLiteral("Resim Dosyaları (*.png *.jpg *.jpeg *.bmp)"));
    // No file was chosen; a logo picked earlier stays in force.
    if (!path) {
        return;
    }
    const QPixmap logo = QPixmap::fromImage(files::read_logo(*path));
    // The picture is tested before the preview or logo_path_ is touched, so a file that cannot be
    // read leaves the earlier choice whole and both still agree.
    if (logo.isNull()) {
        prompts::warning(this, QStringLiteral("Hata"),
                         QStringLiteral("Logo yüklenirken hata: ") +
                             QStringLiteral("Dosya bir resim olarak açılamadı: ") + QDir::toNativeSeparators(*path));
        return;
    }
    // Fits the picture into 180 x 180 with its proportions kept: 400 x 100 becomes 180 x 45, and a
    // small 90 x 45 is enlarged to 180 x 90. Only the preview is scaled.
    logo_preview_->setPixmap(logo.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo_preview_->setStyleSheet(QStringLiteral("border: 2px solid #198754; border-radius: 8px;"));
    // The picture has no text to announce; until then the label's own text says no logo is loaded.
    logo_preview_->setAccessibleName(QStringLiteral("Yüklenen logo: ") + QFileInfo(*path).fileName());
    // Just the path is remembered, for setup::finish to receive later. It stays empty when the
    // user skips this step.
    logo_path_ = *path;
}

// Each refused check puts the focus on the field to correct and returns with the wizard still
// open. The recovery phrase takes part in the check because it is entered in the same place as the
// password at login, so the two must differ.
void SetupWizard::finish_setup() {
    const QString password = password_input_->text();
    switch (password_rules::check_new_password(password, password_confirm_input_->text(), recovery_phrase_)) {
    case password_rules::Check::Ok:
        break;
    case password_rules::Check::Mismatch:
        prompts::warning(this, QStringLiteral("Hata"), QStringLiteral("Şifreler eşleşmiyor!"));
        password_confirm_input_->setFocus();
        return;
    case password_rules::Check::SameAsPassword:
        prompts::warning(this, QStringLiteral("Hata"), QStringLiteral("Şifre kurtarma ifadesiyle aynı olamaz!"));
        password_input_->setFocus();
        return;
    // Every result not named above ends here and is reported as a password that is too short. A
    // new kind of check result needs its own case to get a fitting message.
    default:
        prompts::warning(
            this, QStringLiteral("Hata"),
            QStringLiteral("Şifre en az %1 karakter olmalıdır!").arg(QString::number(password_rules::kMinimumLength)));
        password_input_->setFocus();
        return;
    }

    // The values are matched by position, and most are plain strings, so swapping two would still
    // compile and store them under the wrong heading. Keep this order in step with the parameter
    // type of setup::finish.
    const auto [done, error] = setup::finish({firma_adi_input_->text(), yetkili_input_->text(), telefon_input_->text(),
                                              adres_input_->toPlainText(), logo_path_, password, recovery_phrase_});
    // The dialog stays open with all fields and the same recovery phrase, so the user can try
    // again without writing down a new one.
    if (!done) {
        prompts::critical(this, QStringLiteral("Hata"), QStringLiteral("Kurulum sırasında hata oluştu:\n") + error);
        return;
    }

    prompts::information(this, QStringLiteral("Kurulum Tamamlandı"),
                         QStringLiteral("Kuvelta Veresiye 2.0 başarıyla kuruldu!\n\nŞimdi giriş yapabilirsiniz."));
    // Reached only after setup::finish reported success, so a caller can take an accepted result
    // to mean that the setup was stored.
    accept();
}
