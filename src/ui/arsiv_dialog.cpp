/*
 * Shows the stored transactions of one account and period in a table that cannot be edited. The
 * constructor builds the widgets, fits the window and then runs the query once, so the rows are
 * those found at opening. The period text serves both as the query key and as the wording of the
 * title and heading. A failed read is reported in a message box and does not leave the constructor
 * as an exception.
 */
#include "ui/arsiv_dialog.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "ui/window_fit.h"
#include "utils/format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ArsivHareketDialog::ArsivHareketDialog(qint64 account_id, const QString& period, QWidget* parent)
    : QDialog(parent), cari_id(account_id), donem(period), db(DatabaseManager::instance()) {
    setWindowTitle(QStringLiteral("Arşiv Kayıtları - ") + donem);
    setModal(true);
    // Creates the table that load_data fills, so it has to run first.
    setup_ui();
    window_fit::fit(this, QSize(800, 600));
    load_data();
}

void ArsivHareketDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    // The heading is rich text, so the period is escaped: a "<" or "&" in it shows as that
    // character and is not read as markup.
    auto* heading =
        new QLabel(QStringLiteral("<b>") + donem.toHtmlEscaped() + QStringLiteral(" Dönemi Hareket Geçmişi</b>"), this);
    heading->setObjectName(QStringLiteral("heading_label"));
    heading->setTextFormat(Qt::RichText);
    heading->setStyleSheet(QStringLiteral("font-size: 14pt; color: #495057;"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("table"));
    table->setHorizontalHeaderLabels({QStringLiteral("Tarih"), QStringLiteral("İşlem Türü"),
                                      QStringLiteral("Tutar (₺)"), QStringLiteral("Açıklama")});
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(40);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The first three columns take the width of their contents and the description gets what is
    // left, so the table fills the window at any width.
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(table);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    kapat->setObjectName(QStringLiteral("secondaryButton"));
    connect(kapat, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(kapat);
    layout->addLayout(buttons);
}

void ArsivHareketDialog::load_data() {
    try {
        // If this throws, the row count has not been set yet and the table stays empty behind the
        // message.
        const auto rows = db.get_arsiv_hareketler(cari_id, donem);
        // Filled once into an empty table, so setting the count first costs nothing per cell.
        table->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const auto row = rows[i];
            // setItem hands the item to the table, which deletes it; nothing here has to free it.
            table->setItem(i, 0,
                           new QTableWidgetItem(format::display_date(row.value(QStringLiteral("tarih")).toString())));

            const QString kind = row.value(QStringLiteral("islem_turu")).toString();
            auto* kind_item = new QTableWidgetItem(kind);
            const QColor color = format::kind_color(kind);
            // A kind without a colour of its own gives an invalid QColor, and its text then keeps
            // the colour of the current style.
            if (color.isValid()) {
                kind_item->setForeground(color);
            }
            table->setItem(i, 1, kind_item);

            auto* amount = new QTableWidgetItem(format::amount(row.value(QStringLiteral("tutar")).toDouble()));
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(i, 2, amount);

            table->setItem(i, 3, new QTableWidgetItem(row.value(QStringLiteral("aciklama")).toString()));
        }
    } catch (const std::exception& e) {
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Arşiv verileri yüklenemedi:"), e));
    }
}
