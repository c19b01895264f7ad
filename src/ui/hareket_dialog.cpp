/*
 * Builds a modal form for one account transaction, fills it from the stored row when a transaction
 * id was given, and passes what was entered to transaction::save. The widgets are the working
 * state, and form() reads them into one value. After a successful load that value is kept in
 * shown_, which later serves as the baseline for saving and for judging the amount. If loading
 * fails, shown_ stays empty and saving is blocked. The line under the amount field is refreshed on
 * typing, and the dialog ends accepted only from the Saved outcome.
 */
#include "ui/hareket_dialog.h"

#include "database/db_manager.h"
#include "ui/amount_input.h"
#include "ui/prompts.h"
#include "utils/format.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

// The selector offers only the two kinds an operator enters; ALACAK comes from the carry-over.
enum KindEntry { BorcEntry = 0, TahsilatEntry = 1 };

// Works from the kind the caller passed, not from the row loaded later, so in edit mode the caller
// has to pass the row's own kind for the title to match. An unknown kind gets the neutral title,
// even when editing.
QString window_title(const QString& kind, bool edit) {
    if (kind == kind::kBorc) {
        return edit ? QStringLiteral("Borç Düzenle") : QStringLiteral("Borç Ekle");
    }
    if (kind == kind::kTahsilat) {
        return edit ? QStringLiteral("Tahsilat Düzenle") : QStringLiteral("Tahsilat Ekle");
    }
    if (kind == kind::kAlacak) {
        return edit ? QStringLiteral("Alacak Düzenle") : QStringLiteral("Alacak Ekle");
    }
    return QStringLiteral("Hareket Ekle");
}

// Fewest decimals (at least two) that show the stored amount as it is.
int decimals_for(double value) {
    // Tries each precision until rounding gives the value back. For 12.345, two decimals are off
    // by about 0.005, while three give 12345 / 1000 = 12.345, so the answer is 3. The tolerance is
    // relative, because the rounding error of a double grows with its size; for 0 both sides are 0
    // and two decimals pass.
    for (int decimals = 2; decimals < 10; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::abs(std::round(value * scale) / scale - value) <= std::abs(value) * 1e-15) {
            return decimals;
        }
    }
    // A value such as 1.0 / 3 matches at no shorter precision and is cut off here.
    return 10;
}

} // namespace

HareketDialog::HareketDialog(qint64 account_id, const QString& islem_turu, QWidget* parent,
                             std::optional<qint64> transaction_id)
    : QDialog(parent), db(DatabaseManager::instance()), cari_id(account_id), hareket_id(transaction_id),
      default_islem_turu(islem_turu), is_edit_(transaction_id.has_value()) {
    setWindowTitle(window_title(default_islem_turu, is_edit_));
    setMinimumWidth(450);
    setModal(true);
    // The widgets must exist before loading, which writes straight into them.
    setup_ui();
    if (is_edit_) {
        load_hareket_data();
    }
}

void HareketDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight);
    form->setSpacing(10);

    islem_turu_combo = new QComboBox(this);
    islem_turu_combo->setObjectName(QStringLiteral("islem_turu_combo"));
    // The order of these texts must match KindEntry, since the combo index is compared with its
    // values.
    islem_turu_combo->addItems({QStringLiteral("Borç"), QStringLiteral("Tahsilat")});
    // Any default kind other than kTahsilat starts on the debt entry; in edit mode apply_loaded
    // then selects by the stored kind.
    islem_turu_combo->setCurrentIndex(default_islem_turu == kind::kTahsilat ? TahsilatEntry : BorcEntry);
    form->addRow(QStringLiteral("<b>İşlem Türü *:</b>"), islem_turu_combo);

    tarih_input = new QDateEdit(QDate::currentDate(), this);
    tarih_input->setObjectName(QStringLiteral("tarih_input"));
    tarih_input->setCalendarPopup(true);
    tarih_input->setDisplayFormat(format::shown_date_pattern());
    form->addRow(QStringLiteral("<b>Tarih *:</b>"), tarih_input);

    tutar_input = new AmountInput(this);
    tutar_input->setObjectName(QStringLiteral("tutar_input"));
    // Decimals come before range and value, because a spin box rounds both to the precision in
    // force at the time.
    tutar_input->setDecimals(2);
    tutar_input->setRange(transaction::kMinAmount, transaction::kMaxAmount);
    tutar_input->setSuffix(QStringLiteral(" ₺"));
    tutar_input->setGroupSeparatorShown(true);
    tutar_input->setButtonSymbols(QAbstractSpinBox::NoButtons);
    tutar_input->setValue(transaction::kMinAmount);
    form->addRow(QStringLiteral("<b>Tutar *:</b>"), tutar_input);
    // Typed forms differ by locale and habit ("1.250,50", "1250.50"): the field says what it took.
    tutar_okunan_ = new QLabel(this);
    tutar_okunan_->setObjectName(QStringLiteral("tutar_okunan"));
    tutar_okunan_->setWordWrap(true);
    form->addRow(QString(), tutar_okunan_);
    connect(tutar_input, &AmountInput::typed_text_changed, this, &HareketDialog::show_understood_amount);
    // The signal was connected after the starting value was set, so the label needs this first
    // call to show anything before the operator types.
    show_understood_amount();

    aciklama_input = new QPlainTextEdit(this);
    aciklama_input->setObjectName(QStringLiteral("aciklama_input"));
    aciklama_input->setPlaceholderText(QStringLiteral("Açıklama..."));
    aciklama_input->setMaximumHeight(100);
    form->addRow(QStringLiteral("Açıklama:"), aciklama_input);

    layout->addLayout(form);

    auto* note = new QLabel(QStringLiteral("<i>* zorunlu alanlar</i>"), this);
    note->setStyleSheet(QStringLiteral("color: #6c757d;"));
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* iptal = new QPushButton(QStringLiteral("İptal"), this);
    iptal->setObjectName(QStringLiteral("secondaryButton"));
    connect(iptal, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(iptal);
    kaydet_button_ = new QPushButton(QStringLiteral("Kaydet"), this);
    kaydet_button_->setObjectName(QStringLiteral("successButton"));
    // Return in a single-line field of the dialog presses this button.
    kaydet_button_->setDefault(true);
    connect(kaydet_button_, &QPushButton::clicked, this, &HareketDialog::save_hareket);
    buttons->addWidget(kaydet_button_);
    layout->addLayout(buttons);

    // Typing starts in the amount.
    tutar_input->setFocus();
}

void HareketDialog::load_hareket_data() {
    try {
        // The id is present here: the constructor calls this method only when transaction_id has a
        // value.
        const auto hareket = db.hareket_getir(*hareket_id);
        if (hareket) {
            apply_loaded(*hareket);
            // The baseline is read back from the widgets instead of being taken from the stored
            // row, so a later form() is compared with values that went through the same
            // conversions. It is set only after every field is filled; an exception in
            // apply_loaded skips this line and leaves shown_ empty.
            shown_ = form(nullptr);
            // While the fields were being filled shown_ was still empty, so a stored amount
            // outside the entry range was reported as an error. With the baseline in place the
            // same amount is accepted.
            show_understood_amount();
        } else {
            prompts::warning(this, QStringLiteral("Hata"), QStringLiteral("Hareket bulunamadı!"));
        }
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Hareket verileri yüklenemedi:"), e));
    }
    // Saving a half-filled form would overwrite the stored row with defaults.
    kaydet_button_->setEnabled(shown_.has_value());
}

// Fills field by field, so a failure part-way leaves the remaining fields at their defaults.
void HareketDialog::apply_loaded(const QVariantMap& hareket) {
    const QString kind = hareket.value(QStringLiteral("islem_turu")).toString();
    if (kind == kind::kTahsilat) {
        islem_turu_combo->setCurrentIndex(TahsilatEntry);
    } else if (kind == kind::kAlacak) {
        // No entry chosen: saving keeps ALACAK until the operator picks one.
        islem_turu_combo->setCurrentIndex(-1);
    } else {
        islem_turu_combo->setCurrentIndex(BorcEntry);
    }

    QString invalid;
    const std::optional<QDate> date =
        format::parse_stored_date(hareket.value(QStringLiteral("tarih")).toString(), &invalid);
    // A date that cannot be parsed aborts the load through the handler in load_hareket_data, so
    // saving stays disabled. With neither a date nor an error text, the input keeps the current
    // date.
    if (!invalid.isEmpty()) {
        throw std::runtime_error(invalid.toStdString());
    }
    if (date) {
        tarih_input->setDate(*date);
    }

    show_amount(hareket.value(QStringLiteral("tutar")).toDouble());

    const QString aciklama = hareket.value(QStringLiteral("aciklama")).toString();
    if (!aciklama.isEmpty()) {
        aciklama_input->setPlainText(aciklama);
    }
}

// A stored amount may lie outside what the operator enters (a carry-over of a large balance, a row
// written by an earlier version): the input widens to show it as it is.
void HareketDialog::show_amount(double stored) {
    // NaN and infinity are stopped before they reach the decimals and range calculations, where
    // comparisons with NaN are false and would give meaningless bounds.
    if (!std::isfinite(stored)) {
        throw std::runtime_error(QStringLiteral("Geçersiz tutar: %1").arg(stored).toStdString());
    }
    // Precision only grows: 0.125 raises it from 2 to 3, while 12.5 leaves it at 2. It has to be
    // raised before setValue, which would otherwise round the stored amount.
    tutar_input->setDecimals(std::max(tutar_input->decimals(), decimals_for(stored)));
    // An amount inside the normal limits leaves them unchanged; one outside moves only the bound
    // it crosses.
    tutar_input->setRange(std::min(transaction::kMinAmount, stored), std::max(transaction::kMaxAmount, stored));
    tutar_input->setValue(stored);
}

transaction::Form HareketDialog::form(QString* amount_error) const {
    QString error;
    const std::optional<double> tutar = tutar_input->typed_amount(&error);
    if (amount_error) {
        *amount_error = tutar ? QString() : error;
    }
    // An amount that cannot be read becomes 0.0 here, so the number alone does not tell it from a
    // typed zero. A caller that needs the difference passes amount_error, which is empty exactly
    // when the amount was readable or no reason was given.
    return {selected_kind(), tarih_input->date(), tutar.value_or(0.0), aciklama_input->toPlainText()};
}

void HareketDialog::show_understood_amount() {
    QString error;
    const std::optional<double> tutar = tutar_input->typed_amount(&error);
    // Exact comparison is intended: both numbers come from typed_amount on the same field, so an
    // untouched amount compares equal and skips the range check.
    if (tutar && (shown_ && *tutar == shown_->tutar)) {
        error.clear(); // a stored amount is kept as it is
    } else if (tutar) {
        error = transaction::amount_range_error(*tutar);
    }
    // Reading *tutar below relies on typed_amount giving a reason whenever it returns no value.
    if (error.isEmpty()) {
        tutar_okunan_->setStyleSheet(QStringLiteral("color: #6c757d;"));
        tutar_okunan_->setText(QStringLiteral("Kaydedilecek tutar: ₺") + format::amount(*tutar));
    } else {
        tutar_okunan_->setStyleSheet(QStringLiteral("color: #dc3545;"));
        tutar_okunan_->setText(error);
    }
}

QString HareketDialog::selected_kind() const {
    switch (islem_turu_combo->currentIndex()) {
    case BorcEntry:
        return kind::kBorc;
    case TahsilatEntry:
        return kind::kTahsilat;
    // Index -1, set by apply_loaded for a stored kAlacak row, ends up here and returns that kind
    // unchanged.
    default:
        return kind::kAlacak;
    }
}

void HareketDialog::save_hareket() {
    // This is a public slot, so it can be called without the button; the check repeats the rule
    // that the disabled button enforces.
    if (is_edit_ && !shown_) {
        return;
    }
    QString amount_error;
    const transaction::Form now = form(&amount_error);
    // The save gets both the baseline and the current form. For a new transaction hareket_id and
    // shown_ are both empty.
    const transaction::Outcome outcome = transaction::save(db, cari_id, hareket_id, shown_, now, amount_error);
    switch (outcome.status) {
    case transaction::Outcome::Status::Saved:
        prompts::information(this, QStringLiteral("Başarılı"), outcome.message);
        accept();
        return;
    case transaction::Outcome::Status::Refused:
        prompts::warning(this, QStringLiteral("Uyarı"), outcome.message);
        // The cursor goes to the field that was refused; anything other than the description leads
        // to the amount.
        if (outcome.field == transaction::Outcome::Field::Aciklama) {
            aciklama_input->setFocus();
        } else {
            tutar_input->setFocus();
        }
        return;
    case transaction::Outcome::Status::Missing:
        prompts::warning(this, QStringLiteral("Hata"), outcome.message);
        return;
    case transaction::Outcome::Status::Failed:
        // The outcome carries plain text, while failure_text takes an exception, so the message is
        // wrapped in one. The dialog stays open with the entries intact.
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Hareket kaydedilirken hata:"),
                                                std::runtime_error(outcome.message.toStdString())));
        return;
    }
}
