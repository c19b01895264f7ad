/*
 * Shows the company's accounts in a searchable, sortable table and opens the dialogs that work on
 * them. The constructor reads the company record first, because the title, logo and top bar are
 * built from it, and loads the accounts last. Later changes to the list go through load_cariler,
 * which refills the model and refreshes the totals in the status bar. Actions on an account take
 * their target from the table's current row through get_selected_cari_id, and do nothing when
 * there is none.
 */
#include "ui/main_window.h"

#include "ui/cari_detay.h"
#include "ui/cari_dialog.h"
#include "ui/cari_table_model.h"
#include "ui/fitted_table_view.h"
#include "ui/guide_dialog.h"
#include "ui/prompts.h"
#include "ui/window_fit.h"
#include "utils/files.h"
#include "utils/format.h"
#include "utils/maker.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QVBoxLayout>

MainWindow::MainWindow() {
    db = &DatabaseManager::instance();
    // Read before setup_ui, which uses firma for the logo and name and firma_id for the totals. An
    // exception here is not caught and leaves the constructor.
    firma = db->firma_getir();
    if (firma) {
        firma_id = firma->value(QStringLiteral("id")).toLongLong();
    }
    setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - ") +
                   (firma ? firma->value(QStringLiteral("firma_adi")).toString() : QString()));
    setup_ui();
    window_fit::fit(this, QSize(1000, 600));
    // Comes last, because it needs the table, the model and the status bar.
    load_cariler();
}

void MainWindow::setup_ui() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->addLayout(create_top_bar());

    model_ = new CariTableModel(this);
    table = new FittedTableView(central);
    table->setObjectName(QStringLiteral("table"));
    // The model is set before the header is configured: resize modes are given per column, and the
    // header has no columns until a model supplies them.
    table->setModel(model_);
    table->setAccessibleName(QStringLiteral("Cari listesi"));
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(CariTableModel::KodColumn, QHeaderView::ResizeToContents);
    // This column takes the width the others leave over; the three sized to their contents get
    // their widths from FittedTableView.
    header->setSectionResizeMode(CariTableModel::UnvanColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(CariTableModel::BakiyeColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CariTableModel::SonIslemColumn, QHeaderView::ResizeToContents);
    // All rows share one fixed height, so no row has to be measured when the list is filled.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(40);
    // Turning this on sorts at once by the header's indicator; the model is still empty here, so
    // that costs nothing.
    table->setSortingEnabled(true);
    connect(table, &QTableView::doubleClicked, this, &MainWindow::cari_detay_ac);
    connect(table, &QTableView::customContextMenuRequested, this, &MainWindow::show_context_menu);
    layout->addWidget(table);

    status_bar = new QStatusBar(this);
    status_bar->setObjectName(QStringLiteral("status_bar"));
    setStatusBar(status_bar);
    // Shows a count of 0 until the constructor's load_cariler runs; the totals already come from
    // the database.
    update_status_bar();

    // Scrolls only on a screen smaller than the window's least size.
    setCentralWidget(window_fit::scrolling(central));
    create_menu_bar();
}

// Widgets and layout are created without a parent. They get one when setup_ui adds the returned
// layout to the central widget's layout, so the result must be added to a layout and not dropped.
QHBoxLayout* MainWindow::create_top_bar() {
    auto* bar = new QHBoxLayout;

    logo_label = new QLabel;
    logo_label->setObjectName(QStringLiteral("logo_label"));
    logo_label->setMinimumSize(120, 120);
    logo_label->setMaximumSize(250, 250);
    logo_label->setAccessibleName(QStringLiteral("Firma logosu"));
    // Must follow the creation of logo_label, which it fills.
    load_logo();
    bar->addWidget(logo_label);

    firma_label_ = new QLabel;
    firma_label_->setObjectName(QStringLiteral("firmaLabel"));
    firma_label_->setTextFormat(Qt::RichText);
    firma_label_->setStyleSheet(QStringLiteral("font-size: 12pt;"));
    if (firma) {
        firma_label_->setText(
            QStringLiteral("<b>%1</b>").arg(firma->value(QStringLiteral("firma_adi")).toString().toHtmlEscaped()));
    } else {
        // Without a company record the label is still created and added, but takes no room.
        firma_label_->hide();
    }
    bar->addWidget(firma_label_);
    bar->addSpacing(20);

    search_input = new QLineEdit;
    search_input->setObjectName(QStringLiteral("search_input"));
    search_input->setPlaceholderText(QStringLiteral("🔍 Cari ara (Ünvan veya Kod)..."));
    search_input->setAccessibleName(QStringLiteral("Cari ara (Ünvan veya Kod)"));
    search_input->setMinimumHeight(45);
    search_input->setMinimumWidth(350);
    search_input->setStyleSheet(QStringLiteral("font-size: 11pt; padding: 5px;"));
    // Fires on every change of the text, so each keystroke reloads the list from the database.
    connect(search_input, &QLineEdit::textChanged, this, &MainWindow::ara_cari);
    bar->addWidget(search_input);
    bar->addStretch();

    auto* yeni_button = new QPushButton(QStringLiteral("+ Yeni Cari"));
    connect(yeni_button, &QPushButton::clicked, this, &MainWindow::yeni_cari_ekle);
    bar->addWidget(yeni_button);
    return bar;
}

// Menus left to right, entries top to bottom.
void MainWindow::create_menu_bar() {
    QMenuBar* bar = menuBar();

    QMenu* dosya = bar->addMenu(QStringLiteral("Dosya"));
    dosya->addAction(QStringLiteral("Excel'e Aktar"), this, &MainWindow::export_to_excel);
    dosya->addSeparator();
    dosya->addAction(QStringLiteral("Çıkış"), this, &QWidget::close);

    QMenu* raporlar = bar->addMenu(QStringLiteral("Raporlar"));
    raporlar->addAction(QStringLiteral("📊 Detaylı Raporlar"), this, &MainWindow::raporlar_ac);
    raporlar->addAction(QStringLiteral("📧 Toplu Ekstre Gönder"), this, &MainWindow::toplu_ekstre_ac);

    QMenu* ayarlar = bar->addMenu(QStringLiteral("Ayarlar"));
    ayarlar->addAction(QStringLiteral("⚙ Genel Ayarlar"), this, &MainWindow::ayarlar_ac);
    ayarlar->addSeparator();
    ayarlar->addAction(QStringLiteral("🔄 Yıl Sonu Devir İşlemi"), this, &MainWindow::yil_devri_baslat);

    QMenu* yardim = bar->addMenu(QStringLiteral("Yardım"));
    yardim->addAction(QStringLiteral("📖 Kullanım Kılavuzu"), this, &MainWindow::guide_ac);
    yardim->addSeparator();
    yardim->addAction(QStringLiteral("Hakkında"), this, &MainWindow::hakkinda);
}

void MainWindow::load_logo() {
    const QString path = firma ? firma->value(QStringLiteral("logo_yolu")).toString() : QString();
    // Only an empty path or a file that does not exist leads to the placeholder below.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        // An unreadable image (or something that is no picture file at all) leaves the label empty.
        const QImage logo = files::read_logo(path);
        // Fits the image into the label's maximum of 250 by 250 with its proportions kept: 1000 by
        // 500 becomes 250 by 125.
        logo_label->setPixmap(
            logo.isNull() ? QPixmap()
                          : QPixmap::fromImage(logo.scaled(250, 250, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return;
    }
    logo_label->setText(QStringLiteral("🏢"));
    logo_label->setStyleSheet(QStringLiteral("font-size: 80pt;"));
}

void MainWindow::load_cariler(const QString& arama) {
    try {
        // Rows must not move while they are filled; turning sorting back on re-sorts once by the header's
        // indicator, so the order the operator last chose survives every reload.
        table->setSortingEnabled(false);
        // An empty arama asks for the list without a search text; the model's previous rows are
        // replaced as a whole.
        model_->set_rows(db->cari_listele(firma_id, arama));
        table->setSortingEnabled(true);
        // Runs after the model is refilled, because the message includes its row count.
        update_status_bar();
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Cariler yüklenirken hata:"), failure));
    }
}

void MainWindow::ara_cari(const QString& text) {
    // A field holding only spaces counts as empty and brings back the whole list. Any other text
    // is passed on as typed, including spaces at its ends.
    if (text.trimmed().isEmpty()) {
        load_cariler();
    } else {
        load_cariler(text);
    }
}

std::optional<qint64> MainWindow::get_selected_cari_id() const {
    // With no current cell the index is invalid and its row is -1, which the check below turns
    // into no selection.
    const int row = table->currentIndex().row();
    if (row < 0) {
        return std::nullopt;
    }
    // The account id is kept under UserRole in the code column. It is read through the model by
    // shown row, so it belongs to the row the operator sees whatever the sort order.
    return model_->index(row, CariTableModel::KodColumn).data(Qt::UserRole).toLongLong();
}

void MainWindow::update_status_bar() {
    try {
        // The totals are asked for by company alone, while the count is the number of rows in the
        // table. A search therefore changes the count but not the totals.
        const RowMap stats = db->toplam_istatistikler(firma_id);
        status_bar->showMessage(QStringLiteral("Hazır | %1 Kayıt Listelendi | Toplam Alacak: ₺%2 | Toplam Borç: ₺%3")
                                    .arg(model_->rowCount())
                                    .arg(format::amount(stats.value(QStringLiteral("toplam_alacak")).toDouble()),
                                         format::amount(stats.value(QStringLiteral("toplam_borc")).toDouble())));
    } catch (const std::exception&) {
        // The totals are only extra information, so a failure shortens the message instead of
        // opening an error box.
        status_bar->showMessage(QStringLiteral("Hazır"));
    }
}

bool MainWindow::event(QEvent* event) {
    // Menu entries carry no status tip; passing over one would otherwise wipe the totals from the
    // status bar until the next reload.
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        // Reporting the event as handled keeps QMainWindow from passing the empty tip to the
        // status bar. Tips with text still go the normal way.
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::show_context_menu(const QPoint& position) {
    // The entries act on an account row, so no menu opens while nothing is selected.
    if (!table->selectionModel()->hasSelection()) {
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("📄 Detay Göster"), this, &MainWindow::cari_detay_ac);
    menu.addSeparator();
    menu.addAction(QStringLiteral("✏️ Düzenle"), this, &MainWindow::cari_duzenle);
    menu.addAction(QStringLiteral("🗑️ Sil"), this, &MainWindow::cari_sil);
    // The position arrives in viewport coordinates, as usual for scrolling widgets; mapping it
    // from the table itself would shift the menu by the height of the header. The call blocks
    // until the menu closes, so the menu can live on the stack.
    menu.exec(table->viewport()->mapToGlobal(position));
}

void MainWindow::cari_detay_ac() {
    const std::optional<qint64> cari_id = get_selected_cari_id();
    if (!cari_id) {
        return;
    }
    CariDetayDialog dialog(*cari_id, this);
    dialog.exec();
    // Reloads whatever the dialog's result was, since balances may have changed while it was open.
    load_cariler();
}

void MainWindow::yeni_cari_ekle() {
    // An empty id makes the shared dialog create an account instead of editing one.
    open_cari_dialog(std::nullopt);
}

void MainWindow::cari_duzenle() {
    const std::optional<qint64> cari_id = get_selected_cari_id();
    if (cari_id) {
        open_cari_dialog(cari_id);
    }
}

// The dialog ends accepted only once the account is stored: only then has the list changed.
void MainWindow::open_cari_dialog(std::optional<qint64> cari_id) {
    CariDialog dialog(firma_id, cari_id, this);
    if (dialog.exec() == QDialog::Accepted) {
        load_cariler();
    }
}

void MainWindow::cari_sil() {
    const std::optional<qint64> cari_id = get_selected_cari_id();
    if (!cari_id) {
        return;
    }
    // The deletion takes the account's transactions with it, as the question says, so it is
    // confirmed first.
    const auto answer = prompts::question(
        this, QStringLiteral("Cari Sil"),
        QStringLiteral(
            "Bu cariyi ve tüm hareketlerini silmek istediğinizden emin misiniz?\n\nBu işlem geri alınamaz!"));
    // Anything but an explicit yes cancels, including closing the box.
    if (answer != QMessageBox::Yes) {
        return;
    }
    try {
        db->cari_sil(*cari_id);
    } catch (const std::exception& failure) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Cari silinirken hata:"), failure));
        // Leaves before the success message and the reload, so the list keeps showing the account.
        return;
    }
    prompts::information(this, QStringLiteral("Başarılı"), QStringLiteral("Cari başarıyla silindi."));
    load_cariler();
}

void MainWindow::guide_ac() {
    GuideDialog dialog(this);
    dialog.exec();
}

void MainWindow::hakkinda() {
    const QString address = QString::fromLatin1(maker::kWebAddress);
    // The address fills the link target and web_address_text the visible part. Both are given to
    // one arg call, which replaces them in a single pass, so a percent sign in the address is not
    // taken for a placeholder.
    prompts::about(this, QStringLiteral("Hakkında"),
                   QStringLiteral("<h3>Kuvelta Veresiye 2.0</h3>"
                                  "<p>Modern ve kullanıcı dostu veresiye takip sistemi.</p>"
                                  "<p>Web: <a href=\"%1\">%2</a></p>"
                                  "<p>Versiyon: 2.0.0</p>")
                       .arg(address, maker::web_address_text()));
}
