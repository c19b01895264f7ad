/*
 * Lists accounts that owe money, lets the user narrow and tick them, and e-mails each chosen one
 * its statement with a shared subject and message. The table is filled once, at construction, and
 * row r stands for accounts_[r] in every method, so rows may be hidden but never sorted or
 * removed. Filters and ticks meet in selected_accounts, which feeds the counts, the preview and
 * the check before sending. send_all turns the listed rows into a plan, asks for confirmation and
 * starts a run, whose signals move the progress bar and then fill the summary. While it runs the
 * inputs are locked, and closing the window is put off until the run has finished.
 */
#include "ui/bulk_statement_dialog.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "ui/styles.h"
#include "ui/window_fit.h"
#include "utils/format.h"
#include "utils/statement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

using bulk_statement::Account;
using bulk_statement::Entry;
using bulk_statement::Outcome;

namespace {

// The order must match the header labels given in setup_ui, as these values are used as column
// indexes. The last entry of each enum is not a column but the count, here 6, and 5 for the
// summary.
enum Column { kSec, kKod, kUnvan, kBakiye, kYas, kEposta, kColumns };
enum SummaryColumn { kSumKod, kSumUnvan, kSumEposta, kSumDurum, kSumAciklama, kSumColumns };

// Only the starting texts; the user may edit both. The names in braces stay as they are in the
// fields and are replaced for each account when a text is expanded.
const QString kDefaultSubject = QStringLiteral("{firma} - Cari Hesap Ekstresi");
const QString kDefaultMessage =
    QStringLiteral("Sayın {unvan},\n\n{tarih} tarihi itibarıyla cari hesap bakiyeniz {bakiye} olarak "
                   "görünmektedir. Cari hesap ekstreniz ekte yer almaktadır.\n\n"
                   "Herhangi bir sorunuz olması durumunda bizimle iletişime geçebilirsiniz.\n\n"
                   "Saygılarımızla,\n{firma}\n");

// The flags leave out Qt::ItemIsEditable and Qt::ItemIsUserCheckable, so the cell can be selected
// but neither edited nor ticked. The caller has to put the item into a table, which then owns it.
QTableWidgetItem* text_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Text colours that read at 4.5:1 on the rows of the look in force.
enum class Tone { Good, Bad, Quiet };
// The theme is asked on each call and the colour is stored in the item, so cells already filled
// keep their colour if the theme changes later.
QColor tone_colour(Tone tone) {
    const bool dark = dark_theme_applied();
    switch (tone) {
    case Tone::Good:
        return QColor(dark ? QStringLiteral("#68d391") : QStringLiteral("#157347"));
    case Tone::Bad:
        return QColor(dark ? QStringLiteral("#fc8f8f") : QStringLiteral("#c82333"));
    case Tone::Quiet:
        break;
    }
    return QColor(dark ? QStringLiteral("#adb5bd") : QStringLiteral("#5c636a"));
}

} // namespace

// The widgets must exist before load_accounts, which fills the table and then reads the filters
// and the letter fields.
BulkStatementDialog::BulkStatementDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Toplu Ekstre Gönder"));
    setModal(true);
    setup_ui();
    load_accounts();
}

BulkStatementDialog::~BulkStatementDialog() = default;

// Builds the widgets from top to bottom, connects them and sizes the window last, since the sizes
// depend on everything placed before.
void BulkStatementDialog::setup_ui() {
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(10);
    // Everything above the run row scrolls where the screen is smaller than the window needs.
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Placed directly in the outer layout for now, so that the sizing at the end can measure it;
    // after that it is moved into a scrolling wrapper.
    outer->addWidget(content, 1);

    auto* title = new QLabel(QStringLiteral("📧 Toplu Ekstre Gönder"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #0d6efd;"));
    layout->addWidget(title);

    // Filters and the selection.
    auto* filters = new QHBoxLayout;
    auto* min_bakiye_label = new QLabel(QStringLiteral("En az bakiye (₺):"), this);
    min_bakiye_ = new QDoubleSpinBox(this);
    min_bakiye_->setObjectName(QStringLiteral("min_bakiye"));
    min_bakiye_->setRange(0, 999'999'999.99);
    min_bakiye_->setDecimals(2);
    min_bakiye_->setGroupSeparatorShown(true);
    min_bakiye_label->setBuddy(min_bakiye_);
    filters->addWidget(min_bakiye_label);
    filters->addWidget(min_bakiye_);
    filters->addSpacing(20);
    auto* min_yas_label = new QLabel(QStringLiteral("En az borç yaşı:"), this);
    min_yas_ = new QComboBox(this);
    min_yas_->setObjectName(QStringLiteral("min_yas"));
    // The data beside each text is the least age in days, which apply_filters reads; the text is
    // only for display. "31 gün ve üzeri" includes day 31 and carries 31, while "90 günden eski"
    // excludes day 90 and so carries 91.
    min_yas_->addItem(QStringLiteral("Tümü"), 0);
    min_yas_->addItem(QStringLiteral("31 gün ve üzeri"), 31);
    min_yas_->addItem(QStringLiteral("61 gün ve üzeri"), 61);
    min_yas_->addItem(QStringLiteral("90 günden eski"), 91);
    min_yas_label->setBuddy(min_yas_);
    filters->addWidget(min_yas_label);
    filters->addWidget(min_yas_);
    filters->addSpacing(20);
    auto* all = new QPushButton(QStringLiteral("Tümünü Seç"), this);
    all->setObjectName(QStringLiteral("select_all"));
    connect(all, &QPushButton::clicked, this, [this] { set_all_checked(true); });
    filters->addWidget(all);
    auto* none = new QPushButton(QStringLiteral("Seçimi Kaldır"), this);
    none->setObjectName(QStringLiteral("select_none"));
    connect(none, &QPushButton::clicked, this, [this] { set_all_checked(false); });
    filters->addWidget(none);
    filters->addStretch();
    layout->addLayout(filters);
    // The new value that each signal carries is dropped: apply_filters reads both widgets itself,
    // so either change applies the two conditions together.
    connect(min_bakiye_, &QDoubleSpinBox::valueChanged, this, &BulkStatementDialog::apply_filters);
    connect(min_yas_, &QComboBox::currentIndexChanged, this, &BulkStatementDialog::apply_filters);

    // The accounts, and after a run its summary.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("bulk_tabs"));
    tabs_->setAccessibleName(QStringLiteral("Cariler ve gönderim sonucu"));
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("accounts_table"));
    table_->setAccessibleName(QStringLiteral("Borçlu cariler"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Gönder"), QStringLiteral("Cari Kodu"), QStringLiteral("Ünvan"),
                                       QStringLiteral("Bakiye (₺)"), QStringLiteral("Borç Yaşı"),
                                       QStringLiteral("E-posta")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Limits how many rows are measured for a column's width, which keeps a long list quick to lay
    // out. A wider text further down may therefore be cut short.
    table_->horizontalHeader()->setResizeContentsPrecision(200);
    // Must come after the call that sets the mode for all sections, which would otherwise
    // overwrite it.
    table_->horizontalHeader()->setSectionResizeMode(kUnvan, QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    // The signal fires for any change to any item, so it is narrowed to the tick column, the only
    // one that alters the selection. Code that changes many ticks blocks it and refreshes once
    // afterwards.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kSec) {
            update_selection_count();
            update_preview();
        }
    });
    tabs_->addTab(table_, QStringLiteral("Cariler"));
    summary_ = new QTableWidget(0, kSumColumns, this);
    summary_->setObjectName(QStringLiteral("summary_table"));
    summary_->setAccessibleName(QStringLiteral("Gönderim sonucu"));
    summary_->setHorizontalHeaderLabels({QStringLiteral("Cari Kodu"), QStringLiteral("Ünvan"),
                                         QStringLiteral("E-posta"), QStringLiteral("Durum"),
                                         QStringLiteral("Açıklama")});
    summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    summary_->horizontalHeader()->setSectionResizeMode(kSumAciklama, QHeaderView::Stretch);
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Works together with resizeRowsToContents in show_summary: a long reason wraps within its
    // column and the row grows to show it.
    summary_->setWordWrap(true);
    summary_->verticalHeader()->hide();
    tabs_->addTab(summary_, QStringLiteral("Sonuç"));
    // The counts beside the tabs, where their length never squeezes the filter row.
    selection_label_ = new QLabel(this);
    selection_label_->setObjectName(QStringLiteral("selection_label"));
    tabs_->setCornerWidget(selection_label_, Qt::TopRightCorner);
    layout->addWidget(tabs_, 1);

    // One subject and one message for all, the placeholders beside them, and the preview.
    auto* letter = new QGroupBox(QStringLiteral("E-posta"), this);
    auto* grid = new QGridLayout(letter);
    auto* subject_label = new QLabel(QStringLiteral("<b>Konu:</b>"), letter);
    subject_ = new QLineEdit(kDefaultSubject, letter);
    subject_->setObjectName(QStringLiteral("subject_input"));
    subject_->setAccessibleName(QStringLiteral("Konu"));
    subject_label->setBuddy(subject_);
    grid->addWidget(subject_label, 0, 0);
    grid->addWidget(subject_, 0, 1);
    auto* message_label = new QLabel(QStringLiteral("<b>Mesaj:</b>"), letter);
    message_ = new QPlainTextEdit(kDefaultMessage, letter);
    message_->setObjectName(QStringLiteral("message_input"));
    message_->setAccessibleName(QStringLiteral("Mesaj"));
    message_label->setBuddy(message_);
    grid->addWidget(message_label, 1, 0, Qt::AlignTop);
    grid->addWidget(message_, 1, 1);
    QString help = QStringLiteral("<b>Yer tutucular</b> (her cari için yerine konur):<br>");
    for (const auto& [name, meaning] : bulk_statement::placeholders()) {
        // Name and meaning are escaped because the label shows rich text. Passing both to one arg
        // call fills the two places in a single pass, so a percent sign in the first text cannot
        // be taken for a place of the second.
        help += QStringLiteral("<code>%1</code> — %2<br>").arg(name.toHtmlEscaped(), meaning.toHtmlEscaped());
    }
    auto* help_label = new QLabel(help, letter);
    help_label->setObjectName(QStringLiteral("placeholder_help"));
    help_label->setTextFormat(Qt::RichText);
    help_label->setWordWrap(true);
    // Spans both rows, beside the subject and the message, so the help does not stretch the
    // subject row.
    grid->addWidget(help_label, 0, 2, 2, 1, Qt::AlignTop);
    auto* preview_label = new QLabel(QStringLiteral("<b>Önizleme:</b>"), letter);
    preview_ = new QTextBrowser(letter);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAccessibleName(QStringLiteral("Önizleme"));
    preview_label->setBuddy(preview_);
    grid->addWidget(preview_label, 0, 3);
    grid->addWidget(preview_, 1, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 3);
    // With its height capped, the letter leaves further vertical space to the tabs, which have the
    // stretch in this layout.
    letter->setMaximumHeight(260);
    layout->addWidget(letter);
    connect(subject_, &QLineEdit::textChanged, this, &BulkStatementDialog::update_preview);
    connect(message_, &QPlainTextEdit::textChanged, this, &BulkStatementDialog::update_preview);

    // The run.
    auto* run_row = new QHBoxLayout;
    resend_ = new QCheckBox(QStringLiteral("Bu pencerede gönderilmiş olanlara yeniden gönder"), this);
    resend_->setObjectName(QStringLiteral("resend"));
    run_row->addWidget(resend_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Gönderim ilerlemesi"));
    progress_->setFormat(QStringLiteral("%v / %m gönderildi"));
    // A range from 0 to 0 would make the bar show an endless busy animation, so its maximum is 1
    // until a run sets the real one.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setVisible(false);
    run_row->addWidget(progress_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("run_status"));
    run_row->addWidget(status_);
    outer->addLayout(run_row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_button_ = new QPushButton(QStringLiteral("⏹ Gönderimi Durdur"), this);
    cancel_button_->setObjectName(QStringLiteral("cancel_run"));
    cancel_button_->setEnabled(false);
    connect(cancel_button_, &QPushButton::clicked, this, &BulkStatementDialog::cancel_run);
    buttons->addWidget(cancel_button_);
    close_button_ = new QPushButton(QStringLiteral("Kapat"), this);
    close_button_->setObjectName(QStringLiteral("secondaryButton"));
    // The slot is named through QDialog, but reject is virtual, so the version at the end of this
    // file runs and a send in progress is stopped first.
    connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close_button_);
    send_button_ = new QPushButton(QStringLiteral("📧 Seçilenlere Gönder"), this);
    send_button_->setObjectName(QStringLiteral("successButton"));
    connect(send_button_, &QPushButton::clicked, this, &BulkStatementDialog::send_all);
    buttons->addWidget(send_button_);
    outer->addLayout(buttons);

    // Sized in the look's fonts and paddings. The filter row is never squeezed, as the sheet lets a button
    // shrink below its text: where the screen has room the window is that wide; elsewhere it scrolls.
    ensurePolished();
    content->setMinimumWidth(filters->sizeHint().width());
    // Drops the sizes the layout has cached, so that the minimum width just set counts in the
    // measurements that follow.
    outer->invalidate();
    // Takes the larger value in each direction: a layout that needs 1120 by 640 gives a minimum of
    // 1120 by 700.
    const QSize least = QSize(1000, 700).expandedTo(outer->minimumSize());
    // Tall enough for a dozen accounts in view.
    const QSize preferred = outer->sizeHint().expandedTo(QSize(1100, 860));
    // Done only after measuring, because a scroll area asks for far less room than its content and
    // would hide what the window really needs. It takes the first place with the same stretch that
    // the content had.
    outer->insertWidget(0, window_fit::scrolling(content), 1);
    window_fit::fit(this, least, preferred);
}

// Called once, from the constructor. If reading fails the error is shown and the rest still runs
// with whatever accounts_ holds, so the window opens with an empty list instead of not opening.
void BulkStatementDialog::load_accounts() {
    try {
        DatabaseManager& db = DatabaseManager::instance();
        const auto firma = db.firma_getir();
        values_.firma = firma ? firma->value(QStringLiteral("firma_adi")).toString() : QString();
        // With no company record the query gets no company id at all, rather than an id of 0.
        accounts_ = bulk_statement::accounts_from(db.yaslandirma(
            firma ? std::optional<qint64>(firma->value(QStringLiteral("id")).toLongLong()) : std::nullopt));
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"), prompts::failure_text(QStringLiteral("Cariler okunamadı:"), e));
    }

    // Needed for correctness, not only for speed. Setting an item emits itemChanged, whose handler
    // walks every row and reads its tick item; the rows not yet filled have none, and the handler
    // would follow a null pointer. The block lasts to the end of the method, so apply_filters
    // refreshes the counts and the preview by direct calls.
    const QSignalBlocker quiet(table_);
    table_->setRowCount(int(accounts_.size()));
    for (int r = 0; r < int(accounts_.size()); ++r) {
        const Account& account = accounts_[r];
        auto* check = new QTableWidgetItem;
        check->setData(Qt::UserRole, r);
        // The tick cell has no text, so this gives a screen reader the account it belongs to.
        check->setData(Qt::AccessibleTextRole, QStringLiteral("Gönder: ") + account.unvan);
        if (account.has_address()) {
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            check->setCheckState(Qt::Checked);
        } else {
            // Listed, so the operator sees who cannot be reached, but never ticked.
            check->setFlags(Qt::ItemIsSelectable);
            // Without the user-checkable flag, set_all_checked passes this row by as well, so
            // neither a click nor "Tümünü Seç" can tick it.
            check->setCheckState(Qt::Unchecked);
        }
        table_->setItem(r, kSec, check);
        table_->setItem(r, kKod, text_item(account.cari_kodu));
        table_->setItem(r, kUnvan, text_item(account.unvan));
        auto* bakiye = text_item(format::amount(account.bakiye()));
        bakiye->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, kBakiye, bakiye);
        table_->setItem(r, kYas, text_item(bulk_statement::bucket_name(account.dilim)));
        auto* email = text_item(account.has_address() ? account.email : QStringLiteral("⚠ E-posta adresi yok"));
        if (!account.has_address()) {
            email->setForeground(tone_colour(Tone::Bad));
        }
        table_->setItem(r, kEposta, email);
    }
    apply_filters();
}

// Rows are hidden, not removed. This keeps row r matched to accounts_[r], and a tick survives
// while its row is hidden: such an account drops out of the selection and returns to it, still
// ticked, when the filter is loosened.
void BulkStatementDialog::apply_filters() {
    const bulk_statement::Filter filter{min_bakiye_->value(), min_yas_->currentData().toInt()};
    for (int r = 0; r < table_->rowCount(); ++r) {
        table_->setRowHidden(r, !bulk_statement::passes(accounts_[r], filter));
    }
    update_selection_count();
    update_preview();
}

void BulkStatementDialog::set_all_checked(bool checked) {
    {
        // Each changed tick would otherwise recount the table and rebuild the preview, so ticking
        // 300 rows would do that 300 times. Blocked, it happens once, below.
        const QSignalBlocker quiet(table_);
        for (int r = 0; r < table_->rowCount(); ++r) {
            QTableWidgetItem* item = table_->item(r, kSec);
            // Hidden rows keep their ticks, so the two buttons act only on what the user can see.
            if (!table_->isRowHidden(r) && (item->flags() & Qt::ItemIsUserCheckable)) {
                item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    update_selection_count();
    update_preview();
}

// An account counts as selected only while its row is both visible and ticked. The result follows
// the table's order, which is why the preview shows the topmost one.
QList<Account> BulkStatementDialog::selected_accounts() const {
    QList<Account> selected;
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (!table_->isRowHidden(r) && table_->item(r, kSec)->checkState() == Qt::Checked) {
            selected.append(accounts_[r]);
        }
    }
    return selected;
}

// The three numbers are separate counts, not parts of a sum. With 12 rows shown, 9 ticked and 2
// lacking an address, the label reads 12, 9 and 2, and the remaining row is simply unticked.
void BulkStatementDialog::update_selection_count() {
    int shown = 0;
    int without_address = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (!table_->isRowHidden(r)) {
            ++shown;
            without_address += accounts_[r].has_address() ? 0 : 1;
        }
    }
    selection_label_->setText(QStringLiteral("%1 listelendi · %2 seçili · %3 adressiz")
                                  .arg(shown)
                                  .arg(selected_accounts().size())
                                  .arg(without_address));
}

// Shows the letter as the first selected account would get it, with its placeholders filled in. It
// is rebuilt after each change of text, tick or filter.
void BulkStatementDialog::update_preview() {
    const QList<Account> selected = selected_accounts();
    if (selected.isEmpty()) {
        preview_->setPlainText(QStringLiteral("Önizleme için en az bir cari seçin."));
        return;
    }
    const Account& first = selected.first();
    // Renewed on each rebuild, so a window left open past midnight does not go on showing
    // yesterday's date after the next change.
    values_.tarih = QDate::currentDate();
    preview_->setPlainText(QStringLiteral("Alıcı: ") + first.email + QStringLiteral("\nKonu: ") +
                           bulk_statement::expand_subject(subject_->text(), first, values_) + QStringLiteral("\nEk: ") +
                           statement::file_name(first.cari_kodu) + QStringLiteral("\n\n") +
                           bulk_statement::expand(message_->toPlainText(), first, values_));
}

// Passes its checks from the cheapest to the most costly and returns at the first that fails.
// Until the new run is created nothing is locked or changed, so the user can correct the cause and
// press the button again.
void BulkStatementDialog::send_all() {
    // Assigning run_ further down destroys the previous run, which must therefore not be working
    // any more.
    if (run_ && run_->running()) {
        return;
    }
    if (subject_->text().trimmed().isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Konu gereklidir!"));
        subject_->setFocus();
        return;
    }
    // Serves only to check that something is ticked. Without it, a list showing nothing but
    // accounts without an address would start a run that has nobody to write to.
    const QList<Account> selected = selected_accounts();
    if (selected.isEmpty()) {
        prompts::warning(this, QStringLiteral("Uyarı"), QStringLiteral("Gönderilecek cari seçilmedi."));
        return;
    }
    // The listed accounts without an address go into the run as well, so the summary names them.
    QList<Account> in_run;
    for (int r = 0; r < table_->rowCount(); ++r) {
        // With five rows shown, three ticked, one unticked and one without an address, four go in:
        // the unticked one is left out as the user's choice, the unreachable one is taken along to
        // be reported.
        if (!table_->isRowHidden(r) &&
            (table_->item(r, kSec)->checkState() == Qt::Checked || !accounts_[r].has_address())) {
            in_run.append(accounts_[r]);
        }
    }
    // session_ belongs to the dialog and is handed to each run, so accounts served by an earlier
    // run in this window can be recognised. The check box decides whether they are sent to again
    // or skipped.
    bulk_statement::Plan plan = session_.plan(in_run, resend_->isChecked());
    // At least one ticked account went in, and a row can be ticked only if it has an address, so
    // an empty list here means that the ticked ones were already served.
    if (plan.to_send.isEmpty()) {
        prompts::information(this, QStringLiteral("Bilgi"),
                             QStringLiteral("Seçilen carilerin hepsine bu pencerede zaten gönderildi.\n\n"
                                            "Yeniden göndermek için \"Bu pencerede gönderilmiş olanlara yeniden "
                                            "gönder\" kutusunu işaretleyin."));
        return;
    }
    // The second sentence appears only when something is skipped: three to send and one skipped
    // reads "3 cariye ekstre e-postası gönderilecek. 1 cari atlanacak."
    if (prompts::question(this, QStringLiteral("Toplu Ekstre Gönder"),
                          QStringLiteral("%1 cariye ekstre e-postası gönderilecek.%2\n\nDevam edilsin mi?")
                              .arg(plan.to_send.size())
                              .arg(plan.skipped.isEmpty()
                                       ? QString()
                                       : QStringLiteral(" %1 cari atlanacak.").arg(plan.skipped.size()))) !=
        QMessageBox::Yes) {
        return;
    }
    // The password is read once for the whole run.
    auto [smtp, problem] = bulk_statement::read_smtp(DatabaseManager::instance());
    // Without usable SMTP settings the reason is shown and no run is created; ticks and texts stay
    // for another try.
    if (!smtp) {
        prompts::warning(this, QStringLiteral("Hata"), problem);
        return;
    }
    smtp->ca_file = ca_file_;
    // Set again here because the preview may have been built on an earlier day.
    values_.tarih = QDate::currentDate();
    // The plan is moved into the run and must not be read afterwards; the total for the bar below
    // comes from the run itself.
    run_ = std::make_unique<bulk_statement::Run>(session_, std::move(plan), *smtp, subject_->text(),
                                                 message_->toPlainText(), values_);
    // Connected before start, so that no signal can be missed, not even from a run that ends at
    // once.
    connect(run_.get(), &bulk_statement::Run::progress, this, &BulkStatementDialog::run_progress);
    connect(run_.get(), &bulk_statement::Run::finished, this, &BulkStatementDialog::run_finished);
    // Locks the window before the run starts. Done after start, it could follow the finished
    // signal of a very short run and leave the inputs locked.
    set_running(true);
    progress_->setRange(0, run_->total());
    progress_->setValue(0);
    progress_->setVisible(true);
    run_->start();
}

// Only asks the run to stop; the window is unlocked later, by run_finished. The button is disabled
// at once to show that the request was taken. With no run in progress the call does nothing.
void BulkStatementDialog::cancel_run() {
    if (run_ && run_->running()) {
        run_->cancel();
        cancel_button_->setEnabled(false);
        status_->setText(QStringLiteral("Durduruluyor: gönderilmekte olan e-posta bitince durulacak…"));
    }
}

void BulkStatementDialog::run_progress(int done, int total) {
    // Kept at 1 or more, since a maximum of 0 would turn the bar into the busy animation.
    progress_->setMaximum(std::max(total, 1));
    progress_->setValue(done);
}

// Reached after a complete run and after a cancelled one alike. It unlocks the inputs, shows the
// summary and counts the outcomes, then closes the window if that was asked for during the run.
void BulkStatementDialog::run_finished() {
    const QList<Entry> entries = run_->entries();
    set_running(false);
    show_summary(entries);
    int sent = 0;
    int failed = 0;
    for (const Entry& entry : entries) {
        sent += entry.outcome == Outcome::Sent ? 1 : 0;
        failed += entry.outcome == Outcome::Failed ? 1 : 0;
    }
    // The last number is what remains after the other two: of 12 entries with 9 sent and 1 failed,
    // 2 are reported as skipped. Any outcome other than Sent and Failed therefore counts there.
    status_->setText(QStringLiteral("%1 gönderildi, %2 gönderilemedi, %3 atlandı")
                         .arg(sent)
                         .arg(failed)
                         .arg(entries.size() - sent - failed));
    // Calls the base version on purpose: the override would put the close off again if the run
    // still reported itself as running at this moment.
    if (close_when_done_) {
        QDialog::reject();
    }
}

// Replaces the summary of an earlier run: the row count is set to the new size and each cell gets
// a new item, so nothing of the old result remains.
void BulkStatementDialog::show_summary(const QList<Entry>& entries) {
    summary_->setRowCount(int(entries.size()));
    for (int r = 0; r < int(entries.size()); ++r) {
        const Entry& entry = entries[r];
        summary_->setItem(r, kSumKod, text_item(entry.account.cari_kodu));
        summary_->setItem(r, kSumUnvan, text_item(entry.account.unvan));
        summary_->setItem(r, kSumEposta, text_item(entry.account.email));
        auto* outcome = text_item(bulk_statement::outcome_name(entry.outcome));
        outcome->setForeground(tone_colour(entry.outcome == Outcome::Sent     ? Tone::Good
                                           : entry.outcome == Outcome::Failed ? Tone::Bad
                                                                              : Tone::Quiet));
        summary_->setItem(r, kSumDurum, outcome);
        summary_->setItem(r, kSumAciklama, text_item(entry.reason));
    }
    // Comes after the cells are filled, as the row heights depend on how the texts wrap.
    summary_->resizeRowsToContents();
    tabs_->setCurrentWidget(summary_);
}

// Subject and message become read-only rather than disabled, so their text can still be scrolled
// and copied. The close button is left alone on purpose: during a run it leads to reject, which
// stops the run first.
void BulkStatementDialog::set_running(bool running) {
    send_button_->setEnabled(!running);
    cancel_button_->setEnabled(running);
    min_bakiye_->setEnabled(!running);
    min_yas_->setEnabled(!running);
    table_->setEnabled(!running);
    subject_->setReadOnly(running);
    message_->setReadOnly(running);
    resend_->setEnabled(!running);
    // Only the start has a text of its own; at the end run_finished writes the counts into the
    // same label.
    if (running) {
        status_->setText(QStringLiteral("Gönderiliyor…"));
    }
}

// Handles the window's own close button. Ignoring the event keeps the dialog, and with it the run
// and its connections, alive until run_finished closes it.
void BulkStatementDialog::closeEvent(QCloseEvent* event) {
    if (run_ && run_->running()) {
        // The message in flight finishes first; the window then closes by itself.
        close_when_done_ = true;
        cancel_run();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and "Kapat" arrive here without passing through closeEvent first, so the same delay is
// needed in both. With no run in progress the dialog closes at once.
void BulkStatementDialog::reject() {
    if (run_ && run_->running()) {
        close_when_done_ = true;
        cancel_run();
        return;
    }
    QDialog::reject();
}
