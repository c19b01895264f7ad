/*
 * Shows one account in a modal window with its name, balance, totals and transaction table, and
 * runs the commands that add, edit, archive-view and delete transactions. The constructor reads
 * the account into cari and sets failed_ when that does not work; exec then refuses to open. The
 * labels are drawn from cari and the table from model_, so a change in the database reaches the
 * screen through refresh, which reads both again. Adding and editing go through
 * run_hareket_dialog, deleting goes straight to the database, and a double click on a carry-over
 * row leads to the archive instead of the form.
 */
#include "ui/cari_detay.h"

#include "database/db_manager.h"
#include "ui/arsiv_dialog.h"
#include "ui/fitted_table_view.h"
#include "ui/hareket_dialog.h"
#include "ui/hareket_table_model.h"
#include "ui/prompts.h"
#include "ui/styles.h"
#include "ui/window_fit.h"
#include "utils/format.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The print, PDF, e-mail and Excel buttons share this row but carry their own copy of the same
// style text, so a change here has to be repeated in add_statement_buttons and add_excel_button to
// keep the row even.
const QString kButtonStyle = QStringLiteral("QPushButton { padding: 5px 10px; font-size: 9pt; }");

} // namespace

// The order matters: cari must be filled before setup_ui, whose labels read it, and setup_ui must
// create table and model_ before load_hareketler fills them. Messages about a failed read hang on
// the parent, because this window has not been shown at that point.
CariDetayDialog::CariDetayDialog(qint64 account_id, QWidget* parent)
    : QDialog(parent), db(DatabaseManager::instance()), cari_id(account_id) {
    try {
        const auto found = db.cari_getir(cari_id);
        if (!found) {
            failed_ = true;
            prompts::critical(parent, QStringLiteral("Hata"), QStringLiteral("Cari bulunamadı!"));
        } else {
            cari = *found;
        }
    } catch (const std::exception& e) {
        failed_ = true;
        prompts::critical(parent, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Cari bilgileri yüklenemedi:"), e));
    }
    // Leaving here means that no widget was built: the labels, button_row_, table and model_ are
    // still null. A caller that does not go through exec has to ask is_loaded first, since refresh
    // and the table commands use those pointers without a check.
    if (failed_) {
        setResult(QDialog::Rejected);
        return;
    }
    const QVariant unvan = cari.value(QStringLiteral("unvan"));
    setWindowTitle(QStringLiteral("Cari Detay - ") + unvan.toString());
    setModal(true);
    setup_ui();
    window_fit::fit(this, QSize(900, 600));
    // A failure in this call does not set failed_: the operator gets a message, and the window
    // still opens with the name and balance but no rows.
    load_hareketler();
}

int CariDetayDialog::exec() {
    // The constructor has already told the operator why, and there is no content to show, so the
    // base exec with its event loop is not entered.
    if (failed_) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void CariDetayDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(10, 10, 10, 10);

    layout->addWidget(create_info_box());

    auto* balance = new QWidget(this);
    auto* balance_layout = new QVBoxLayout(balance);
    balance_layout->setSpacing(5);
    bakiye_label = new QLabel(balance);
    bakiye_label->setObjectName(QStringLiteral("bakiye_label"));
    bakiye_label->setAlignment(Qt::AlignCenter);
    balance_layout->addWidget(bakiye_label);
    detay_label = new QLabel(balance);
    detay_label->setObjectName(QStringLiteral("detay_label"));
    detay_label->setAlignment(Qt::AlignCenter);
    detay_label->setStyleSheet(QStringLiteral("font-size: 10pt; color: #6c757d; font-weight: bold;"));
    balance_layout->addWidget(detay_label);
    layout->addWidget(balance);
    // Both labels have to exist before this call; refresh calls the same method later, so the
    // first and the updated display cannot differ in wording or colour.
    update_balance_labels();

    // Buttons added before the stretch stay at the left, those added after it move to the right.
    // The row is a member because add_statement_buttons and add_excel_button append to it, and
    // their call order gives the order on screen: print, PDF, e-mail, Excel.
    button_row_ = new QHBoxLayout();
    auto* borc = new QPushButton(QStringLiteral("+ Borç"), this);
    borc->setStyleSheet(kButtonStyle);
    connect(borc, &QPushButton::clicked, this, &CariDetayDialog::borc_ekle);
    button_row_->addWidget(borc);
    auto* tahsilat = new QPushButton(QStringLiteral("+ Tahsilat"), this);
    tahsilat->setObjectName(QStringLiteral("successButton"));
    tahsilat->setStyleSheet(kButtonStyle);
    connect(tahsilat, &QPushButton::clicked, this, &CariDetayDialog::tahsilat_ekle);
    button_row_->addWidget(tahsilat);
    button_row_->addStretch();
    add_statement_buttons();
    layout->addLayout(button_row_);

    auto* caption = new QLabel(QStringLiteral("<b>Hareket Geçmişi</b>"), this);
    caption->setTextFormat(Qt::RichText);
    caption->setStyleSheet(QStringLiteral("font-size: 12pt;"));
    layout->addWidget(caption);

    table = new FittedTableView(this);
    table->setObjectName(QStringLiteral("table"));
    table->setAccessibleName(QStringLiteral("Hareket Geçmişi"));
    model_ = new HareketTableModel(table);
    table->setModel(model_);
    // The id stays in the model, out of the operator's sight; the commands get it by row number
    // through id_at.
    table->setColumnHidden(HareketTableModel::Id, true);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(35);
    QHeaderView* header = table->horizontalHeader();
    // These calls need the model to be set already, since the header has no sections before a
    // model supplies columns. Date, kind and amount take the width of their contents, and the
    // description gets whatever is left.
    header->setSectionResizeMode(HareketTableModel::Tarih, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HareketTableModel::IslemTuru, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HareketTableModel::Tutar, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HareketTableModel::Aciklama, QHeaderView::Stretch);
    // Newest first until the operator clicks a header.
    header->setSortIndicator(HareketTableModel::Tarih, Qt::DescendingOrder);
    // Switching sorting on sorts at once by the current indicator, so the indicator has to be set
    // before this line.
    table->setSortingEnabled(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QTableView::customContextMenuRequested, this, &CariDetayDialog::show_hareket_context_menu);
    // The view sits directly on model_, so a view row is also the row that id_at expects, whatever
    // the sorting. A proxy model in between would need its indexes mapped here and in
    // get_selected_hareket_id.
    connect(table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { edit_hareket(index.row(), index.column()); });
    layout->addWidget(table);

    auto* closing = new QHBoxLayout();
    closing->addStretch();
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    kapat->setObjectName(QStringLiteral("secondaryButton"));
    connect(kapat, &QPushButton::clicked, this, &QDialog::accept);
    closing->addWidget(kapat);
    layout->addLayout(closing);
    add_excel_button();
}

QGroupBox* CariDetayDialog::create_info_box() {
    auto* box = new QGroupBox(this);
    box->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0px; padding: 0px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 5, 0, 5);
    const QVariant unvan = cari.value(QStringLiteral("unvan"));
    // A null or absent name shows a dash; a name that is empty but not null shows as it is, a
    // blank label.
    auto* name = new QLabel(unvan.isNull() ? QStringLiteral("-") : unvan.toString(), box);
    name->setObjectName(QStringLiteral("unvan_label"));
    // The name is the operator's text, never markup.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    // The fixed dark name would vanish on the dark look's slate group box: there it takes the look's text colour.
    name->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold; color: %1;")
                            .arg(dark_theme_applied() ? QStringLiteral("#e2e8f0") : QStringLiteral("#212529")));
    layout->addWidget(name);
    return box;
}

void CariDetayDialog::update_balance_labels() {
    // The text and the colour below both use this one converted value, so the sign shown and the
    // colour cannot disagree.
    const double bakiye = format::in_cents(cari.value(QStringLiteral("bakiye")).toDouble());
    bakiye_label->setText(QStringLiteral("Bakiye: ₺") + format::amount(bakiye));
    // Zero belongs to the green side: 0.00 and 150.00 are green, -0.01 is red.
    bakiye_label->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; padding: 0px; color: %1;")
                                    .arg(bakiye >= 0 ? QStringLiteral("#198754") : QStringLiteral("#dc3545")));
    detay_label->setText(QStringLiteral("Bugüne Kadarki Borç: ₺") +
                         format::amount(cari.value(QStringLiteral("toplam_borc")).toDouble()) +
                         QStringLiteral("  |  Bugüne Kadarki Tahsilat: ₺") +
                         format::amount(cari.value(QStringLiteral("toplam_alacak")).toDouble()));
}

void CariDetayDialog::load_hareketler() {
    try {
        // The list is fetched before the model is touched, so when the query throws, the table
        // keeps its earlier rows.
        model_->set_rows(db.hareket_listele(cari_id));
        const QHeaderView* header = table->horizontalHeader();
        // The view sorts by itself when the indicator changes, not when rows are replaced.
        // Applying the indicator again keeps the operator's chosen column and direction after a
        // reload.
        model_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Hareketler yüklenirken hata:"), e));
    }
}

void CariDetayDialog::refresh() {
    try {
        // When the account is not found or the read fails, cari keeps its previous contents and
        // the rest of the refresh goes on with them. The export title and the statements read cari
        // as well, so a stale copy would show there too.
        if (const auto found = db.cari_getir(cari_id)) {
            cari = *found;
        }
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Cari bilgileri yüklenemedi:"), e));
    }
    load_hareketler();
    update_balance_labels();
}

// New transaction without an id, edit mode with one; the window follows a successful store.
void CariDetayDialog::run_hareket_dialog(const QString& islem_turu, std::optional<qint64> hareket_id) {
    HareketDialog dialog(cari_id, islem_turu, this, hareket_id);
    // A cancelled form leaves the window as it is, without another query.
    if (dialog.exec() == QDialog::Accepted) {
        refresh();
    }
}

void CariDetayDialog::borc_ekle() {
    run_hareket_dialog(kind::kBorc);
}

void CariDetayDialog::tahsilat_ekle() {
    run_hareket_dialog(kind::kTahsilat);
}

// Handles the double click. The row is read again from the database, because its description
// decides between the archive and the edit form, and its kind is handed to the form.
void CariDetayDialog::edit_hareket(int row, int /*column*/) {
    try {
        // This is a public slot, so the row may be -1 or past the end; id_at is reached with an
        // existing row.
        if (row < 0 || row >= model_->rowCount()) {
            return;
        }
        const qint64 hareket_id = model_->id_at(row);
        const auto hareket = db.hareket_getir(hareket_id);
        if (!hareket) {
            return;
        }
        const QString aciklama = hareket->value(QStringLiteral("aciklama")).toString();
        // The description is the sole mark of a carry-over row. The match is case-sensitive and
        // may sit anywhere in the text, so changing the wording of these rows would send them to
        // the edit form.
        if (aciklama.contains(QStringLiteral("Devir Bakiyesi"))) {
            open_archive(aciklama);
            return;
        }
        run_hareket_dialog(hareket->value(QStringLiteral("islem_turu")).toString(), hareket_id);
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Düzenleme penceresi açılamadı:"), e));
    }
}

// A carry-over row's description starts with the closed period ("2024 Yılı Devir Bakiyesi"). Any
// Unicode white space separates words (a hand-typed no-break space too), not only the ASCII blanks.
void CariDetayDialog::open_archive(const QString& aciklama) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // "2024 Yılı Devir Bakiyesi" gives "2024". Leading blanks produce empty parts, which are
    // skipped, and value(0) returns an empty string rather than reading out of range when no word
    // is left.
    const QString donem = aciklama.split(blanks, Qt::SkipEmptyParts).value(0);
    ArsivHareketDialog dialog(cari_id, donem, this);
    dialog.exec();
}

void CariDetayDialog::show_hareket_context_menu(const QPoint& position) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("💰 Borç Ekle"), this, &CariDetayDialog::borc_ekle);
    menu.addAction(QStringLiteral("💵 Tahsilat Ekle"), this, &CariDetayDialog::tahsilat_ekle);
    // Adding needs no row, so those two entries are offered on an empty table too; editing and
    // deleting appear with a selection.
    if (table->selectionModel()->hasSelection()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("✏️ Düzenle"), this, &CariDetayDialog::hareket_duzenle);
        menu.addAction(QStringLiteral("🗑️ Sil"), this, &CariDetayDialog::hareket_sil);
    }
    // The position arrives in viewport coordinates; mapping it from the table itself would shift
    // the menu by the size of the headers.
    menu.exec(table->viewport()->mapToGlobal(position));
}

std::optional<qint64> CariDetayDialog::get_selected_hareket_id() const {
    // Takes the current cell, not the selection: with three rows selected, edit and delete act on
    // the current row alone.
    const QModelIndex current = table->currentIndex();
    if (!current.isValid()) {
        return std::nullopt;
    }
    return model_->id_at(current.row());
}

void CariDetayDialog::hareket_duzenle() {
    try {
        const auto hareket_id = get_selected_hareket_id();
        if (!hareket_id) {
            return;
        }
        const auto hareket = db.hareket_getir(*hareket_id);
        // The row can be gone from the database while the table still lists it. This command says
        // so, whereas the double click returns silently.
        if (!hareket) {
            prompts::warning(this, QStringLiteral("Hata"), QStringLiteral("Hareket bulunamadı!"));
            return;
        }
        // Every row opens the form here, carry-over rows too; only the double click leads to the archive.
        run_hareket_dialog(hareket->value(QStringLiteral("islem_turu")).toString(), hareket_id);
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Hareket düzenleme hatası:"), e));
    }
}

void CariDetayDialog::hareket_sil() {
    // The id is fixed before the question is asked, so the answer applies to the row that was
    // current when the command started.
    const auto hareket_id = get_selected_hareket_id();
    if (!hareket_id) {
        return;
    }
    const auto answer = prompts::question(this, QStringLiteral("Hareketi Sil"),
                                          QStringLiteral("Bu hareketi silmek istediğinizden emin misiniz?\n\n"
                                                         "Bu işlem geri alınamaz ve bakiye yeniden hesaplanacaktır!"));
    // Anything other than Yes keeps the transaction.
    if (answer != QMessageBox::Yes) {
        return;
    }
    try {
        db.hareket_sil(*hareket_id);
        prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Hareket silindi!"));
        // Deleting changes the balance and totals as well as the list, so the account is read
        // again too. If the deletion throws, this is skipped and the display stays.
        refresh();
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Hareket silinirken hata:"), e));
    }
}
