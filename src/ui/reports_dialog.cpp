/*
 * Builds the reports window from the ledger in four tabs. The constructor obtains the charts, then
 * setup_ui creates the tabs: the first three run their queries at once, while the aging tab starts
 * empty and is filled when it is first opened. An error in the first three therefore leaves the
 * constructor, whereas the aging tab reports its own. Where charts_ is null, labels or the plain
 * table stand in for the charts. Amounts on cards and in tables pass through money(), which rounds
 * them to cents first.
 */
#include "ui/reports_dialog.h"

#include "database/db_manager.h"
#include "ui/prompts.h"
#include "ui/window_fit.h"
#include "utils/format.h"

#include "ui/reports_charts.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

#include <stdexcept>

namespace {

// Sums judged in cents, as the exports write them: a float leftover is no "₺-0.00".
double cents(const QVariant& value) {
    return format::in_cents(value.toDouble());
}

// A column missing from the row gives an invalid QVariant, which converts to 0, so a card shows a
// zero amount and not an error.
QString money(const QVariant& value) {
    return QStringLiteral("₺") + format::amount(cents(value));
}

const QString kGreen = QStringLiteral("#198754");
const QString kRed = QStringLiteral("#dc3545");

// A card's value at 16 pt, smaller where the card is too narrow for it (three cards share a row at the
// window's minimum width), so that an amount is never cut.
class CardValue final : public QLabel {
public:
    CardValue(const QString& value, const QString& color, QWidget* parent) : QLabel(value, parent), color_(color) {
        setObjectName(QStringLiteral("card_value"));
        setTextFormat(Qt::PlainText);
        set_size(kFullSize);
    }

    // The layout is told the width for 16 pt as the wish and the width for 8 pt as the minimum. It
    // may thus squeeze the card below its full-size width, and resizeEvent then picks the font
    // that fits.
    QSize sizeHint() const override { return with_text_at(kFullSize, QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return with_text_at(kSmallestSize, QLabel::minimumSizeHint()); }

protected:
    // The search starts from the full size on each resize, so the text grows again when the card
    // widens. With 100 px of room and text widths of 120, 113, 105 and 98 px at 16, 15, 14 and 13
    // pt, it stops at 13. At 8 pt it stops whether the text fits or not.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const int room = contentsRect().width();
        int size = kFullSize;
        while (size > kSmallestSize && text_width(size) > room) {
            --size;
        }
        // Setting a style sheet can ask for a new layout and so for another resize; skipping an
        // unchanged size lets that cycle end.
        if (size != size_) {
            set_size(size);
        }
    }

private:
    static constexpr int kFullSize = 16;
    static constexpr int kSmallestSize = 8;

    // Measures on a copy of the font, so a size can be tried without being applied. Bold is set
    // because the style sheet draws the text bold, and a regular font would measure too narrow.
    int text_width(int point_size) const {
        QFont shown = font();
        shown.setPointSize(point_size);
        shown.setBold(true);
        return QFontMetrics(shown).horizontalAdvance(text());
    }
    // The hint the label gives at its present size, widened or narrowed to the text at point_size.
    QSize with_text_at(int point_size, QSize hint) const {
        // Taking off the text width at the present size keeps the hints independent of it;
        // otherwise a shrunken label would ask for less room and stay small. With a hint of 110
        // px, 98 px of text now and 120 px at 16 pt, the result is 132 px. The height is left as
        // it is.
        hint.rwidth() += text_width(point_size) - text_width(size_);
        return hint;
    }
    // size_ and the style sheet must change together, since with_text_at subtracts the width at
    // size_. It is set first, so a hint asked for during the restyling already uses the new value.
    void set_size(int point_size) {
        size_ = point_size;
        setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: bold;").arg(color_).arg(point_size));
    }

    QString color_;
    int size_ = kFullSize;
};

} // namespace

namespace {

// The charts, or null with the reason in missing: a build without Qt Charts has none, and a charts module
// that cannot be loaded is said with its reason.
const ReportCharts* load_charts(QString& missing) {
#ifdef VERESIYE_WITH_CHARTS
    QString reason;
    // The reason is passed on only on failure, so missing stays untouched when the charts are
    // there.
    const ReportCharts* charts = reports_charts::load(&reason);
    if (!charts) {
        missing = QStringLiteral("Grafikler gösterilemiyor:\n") + reason;
    }
    return charts;
#else
    missing = QStringLiteral("Grafiklerin gösterilebilmesi için Qt Charts kütüphanesi gereklidir.\n\n"
                             "Kütüphaneyi kurup programı grafik desteğiyle yeniden derleyin:\n"
                             "sudo apt install qt6-charts-dev");
    return nullptr;
#endif
}

} // namespace

// load_charts writes into charts_missing_ while charts_ is being initialised. Members are
// initialised in the order of their declaration, so charts_missing_ must be declared before
// charts_ in the class.
ReportsDialog::ReportsDialog(QWidget* parent)
    : QDialog(parent), db(DatabaseManager::instance()), charts_(load_charts(charts_missing_)) {
    setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - Detaylı Raporlar"));
    setModal(true);
    setup_ui();
    window_fit::fit(this, QSize(1000, 700));
}

// Reads the company anew on each call. Without one there is nothing to report on, and the throw
// ends the opening of the window; fill_aging_tab catches it on its own.
qint64 ReportsDialog::company_id() {
    const auto firma = db.firma_getir();
    if (!firma) {
        throw std::runtime_error("Kayıtlı firma bulunamadı.");
    }
    return firma->value(QStringLiteral("id")).toLongLong();
}

void ReportsDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("📊 Finansal Raporlar ve Analizler"), this);
    title->setObjectName(QStringLiteral("reports_title"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #0d6efd;"));
    header->addWidget(title);
    layout->addLayout(header);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("reports_tabs"));
    tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: 1px solid #dee2e6; border-radius: 5px; }"
                                       "QTabBar::tab { padding: 10px 20px; }"));
    tabs->addTab(create_overview_tab(), QStringLiteral("Genel Bakış"));
    tabs->addTab(create_trends_tab(), QStringLiteral("Aylık Trendler"));
    tabs->addTab(create_debtors_tab(), QStringLiteral("En Borçlu Müşteriler"));
    // The index is taken from addTab, so the comparison below still holds when tabs are added or
    // moved.
    const int aging = tabs->addTab(create_aging_tab(), QStringLiteral("Yaşlandırma"));
    // Connected after the tabs are in place, so the change of current tab caused by adding the
    // first one does not reach it. The aging query waits until its tab is chosen, which keeps the
    // opening of the window free of it.
    connect(tabs, &QTabWidget::currentChanged, this, [this, aging](int index) {
        if (index == aging) {
            fill_aging_tab();
        }
    });
    layout->addWidget(tabs);

    // Said once per opened window, after the tabs are built, rather than by each tab that lacks
    // its chart.
    if (!charts_) {
        prompts::warning(this, QStringLiteral("Eksik Kütüphane"), charts_missing_);
    }
}

// The card is created without a parent. It gets one, and with it an owner, when its row is added
// to the layout of a tab, so a caller must place each card it asks for.
QFrame* ReportsDialog::create_info_card(const QString& title, const QString& value, const QString& color,
                                        const QString& icon) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("info_card"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setFrameShadow(QFrame::Raised);
    // One rule for the frame type: the labels are frames too and take it as well.
    card->setStyleSheet(QStringLiteral("QFrame { background-color: white; border-radius: 10px; "
                                       "border: 1px solid #dee2e6; border-left: 5px solid %1; }")
                            .arg(color));

    auto* row = new QHBoxLayout(card);
    auto* icon_label = new QLabel(icon, card);
    icon_label->setObjectName(QStringLiteral("card_icon"));
    // The card stays white in the dark look too, so a text-drawn icon needs the dark text colour.
    icon_label->setStyleSheet(QStringLiteral("font-size: 24pt; color: #212529;"));
    row->addWidget(icon_label);

    auto* texts = new QVBoxLayout;
    auto* title_label = new QLabel(title, card);
    title_label->setObjectName(QStringLiteral("card_title"));
    title_label->setTextFormat(Qt::PlainText);
    title_label->setStyleSheet(QStringLiteral("color: #6c757d; font-weight: bold;"));
    texts->addWidget(title_label);
    // The value takes the same colour as the card's left edge.
    texts->addWidget(new CardValue(value, color, card));
    row->addLayout(texts);
    row->addStretch();
    return card;
}

QWidget* ReportsDialog::create_overview_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    const RowMap totals = db.toplam_istatistikler(company_id());
    const RowMap peak = db.get_peak_month(company_id());
    const RowMap this_month = db.get_this_month_stats(company_id());
    const QVariant alacak = totals.value(QStringLiteral("toplam_alacak"));
    const QVariant borc = totals.value(QStringLiteral("toplam_borc"));
    // Rounded before its sign is tested: a net of -0.001 becomes zero and gets the green card,
    // where the raw number would have turned it red beside a zero amount.
    const double net = cents(totals.value(QStringLiteral("net_bakiye")));

    auto* first = new QHBoxLayout;
    first->addWidget(create_info_card(QStringLiteral("Toplam Alacak"), money(alacak), kGreen, QStringLiteral("💰")));
    first->addWidget(create_info_card(QStringLiteral("Toplam Borç"), money(borc), kRed, QStringLiteral("📉")));
    first->addWidget(
        create_info_card(QStringLiteral("Net Durum"), money(net), net >= 0 ? kGreen : kRed, QStringLiteral("⚖️")));
    layout->addLayout(first);

    auto* second = new QHBoxLayout;
    second->addWidget(create_info_card(QStringLiteral("En Yoğun Ay"), peak.value(QStringLiteral("ay")).toString(),
                                       QStringLiteral("#6610f2"), QStringLiteral("📅")));
    second->addWidget(create_info_card(QStringLiteral("Bu Ay Borç"),
                                       money(this_month.value(QStringLiteral("aylik_borc"))), QStringLiteral("#fd7e14"),
                                       QStringLiteral("📉")));
    second->addWidget(create_info_card(QStringLiteral("Bu Ay Tahsilat"),
                                       money(this_month.value(QStringLiteral("aylik_tahsilat"))),
                                       QStringLiteral("#20c997"), QStringLiteral("💰")));
    layout->addLayout(second);

    if (charts_) {
        auto* frame = new QFrame(tab);
        frame->setObjectName(QStringLiteral("chart_frame"));
        frame->setStyleSheet(QStringLiteral(
            "QFrame#chart_frame { background-color: white; border-radius: 10px; border: 1px solid #dee2e6; }"));
        auto* frame_layout = new QVBoxLayout(frame);
        // The rounded sums go in, so a leftover such as 0.003 counts as zero and two settled sides
        // give the empty ring.
        frame_layout->addWidget(charts_->ring_chart(cents(alacak), cents(borc), frame));
        // The stretch factor gives the spare height to the chart, and the cards above keep theirs.
        layout->addWidget(frame, 1);
    } else {
        layout->addStretch();
        auto* missing = new QLabel(QStringLiteral("Grafik görüntülenemiyor (Qt Charts kütüphanesi yüklü değil)"), tab);
        missing->setObjectName(QStringLiteral("no_chart_label"));
        missing->setAlignment(Qt::AlignCenter);
        layout->addWidget(missing);
        layout->addStretch();
    }
    return tab;
}

QWidget* ReportsDialog::create_trends_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    // Without charts the tab has nothing else to show, so the monthly query is skipped as well.
    if (charts_) {
        QList<reports_charts::MonthVolume> months;
        const auto rows = db.get_monthly_transaction_stats(company_id());
        // The rows keep the order of the query, which is also the order of the months in the
        // chart.
        for (const auto& row : rows) {
            months.append({row.value(QStringLiteral("ay")).toString(), row.value(QStringLiteral("borc")).toDouble(),
                           row.value(QStringLiteral("alacak")).toDouble()});
        }
        layout->addWidget(charts_->monthly_chart(months, tab));
    } else {
        auto* missing = new QLabel(QStringLiteral("Grafik görüntülenemiyor"), tab);
        missing->setObjectName(QStringLiteral("no_chart_label"));
        missing->setAlignment(Qt::AlignCenter);
        layout->addWidget(missing);
    }
    return tab;
}

QWidget* ReportsDialog::create_debtors_tab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    // A balance under half a kuruş is settled, not a debt (it can only trail the real debtors).
    RowList rows;
    // The ten are asked for first and filtered afterwards, so fewer may remain. A balance of 0.004
    // rounds to 0 and is dropped, 0.006 rounds to 0.01 and stays, and a negative balance is
    // dropped too. The chart and the table both use the filtered rows and so agree.
    for (const auto& row : db.get_top_debtors(company_id(), 10)) {
        if (cents(row.value(QStringLiteral("bakiye"))) > 0) {
            rows.append(row);
        }
    }

    if (charts_) {
        QList<reports_charts::Debtor> debtors;
        for (const auto& row : rows) {
            debtors.append({row.value(QStringLiteral("unvan")).toString(), cents(row.value(QStringLiteral("bakiye")))});
        }
        layout->addWidget(charts_->debtors_chart(debtors, tab), 1);
    }

    auto* caption = new QLabel(QStringLiteral("<b>Detaylı Liste:</b>"), tab);
    caption->setTextFormat(Qt::RichText);
    layout->addWidget(caption);

    auto* table = new QTableWidget(0, 2, tab);
    table->setObjectName(QStringLiteral("debtors_table"));
    table->setHorizontalHeaderLabels({QStringLiteral("Müşteri"), QStringLiteral("Borç Bakiyesi")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // The cap leaves the rest of the tab to the chart, and longer lists scroll.
    table->setMaximumHeight(200);
    for (const auto& row : rows) {
        // Taken before the insertion, the row count is the index of the new last row.
        const int at = table->rowCount();
        table->insertRow(at);
        table->setItem(at, 0, new QTableWidgetItem(row.value(QStringLiteral("unvan")).toString()));
        auto* amount = new QTableWidgetItem(money(row.value(QStringLiteral("bakiye"))));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setForeground(QColor(kRed));
        table->setItem(at, 1, amount);
    }
    layout->addWidget(table);
    if (!charts_) {
        // With no chart to fill the space, the stretch keeps the caption and the table at the top.
        layout->addStretch();
    }
    return tab;
}

// ---- Aging ----

namespace {

struct AgingBucket {
    QString title;
    QString color;
    QString icon;
};

// Position matters: entry b names and colours dilim_kurus[b] of each row. The array takes its
// length from AgingRow, and a bucket added there without an entry here would still compile, with
// an empty title and colour.
const std::array<AgingBucket, AgingRow::kBuckets> kAgingBuckets = {{
    {QStringLiteral("0-30 Gün"), QStringLiteral("#198754"), QStringLiteral("🟢")},
    {QStringLiteral("31-60 Gün"), QStringLiteral("#b58100"), QStringLiteral("🟡")},
    {QStringLiteral("61-90 Gün"), QStringLiteral("#fd7e14"), QStringLiteral("🟠")},
    {QStringLiteral("90+ Gün"), QStringLiteral("#dc3545"), QStringLiteral("🔴")},
}};

// The columns after the buckets are derived from their number. With four buckets they fill columns
// 2 to 5, the total is 6, the last payment 7 and kColumns 8. The header list in fill_aging_tab
// must follow the same order.
enum AgingColumn { kKod, kUnvan, kFirstBucket, kToplam = kFirstBucket + AgingRow::kBuckets, kSonTahsilat, kColumns };

// Takes whole kuruş, so 12345 is shown as 123.45. A zero keeps the table's normal text colour,
// which lets the buckets that hold money stand out.
QTableWidgetItem* amount_item(qint64 kurus, const QString& color) {
    auto* item = new QTableWidgetItem(money(double(kurus) / 100.0));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (kurus != 0) {
        item->setForeground(QColor(color));
    }
    return item;
}

} // namespace

QWidget* ReportsDialog::create_aging_tab() {
    aging_tab_ = new QWidget;
    aging_tab_->setObjectName(QStringLiteral("aging_tab"));
    // The layout belongs to the tab through its parent argument. fill_aging_tab casts it back
    // without a check, so it has to remain a QVBoxLayout.
    new QVBoxLayout(aging_tab_);
    return aging_tab_;
}

// Called each time the tab is chosen; the property on the tab lets the first call through and
// turns the later ones away, so the cards and the table are not added twice.
void ReportsDialog::fill_aging_tab() {
    if (!aging_tab_ || aging_tab_->property("filled").toBool()) {
        return;
    }
    // Set before the query, so a failed attempt counts as well: coming back to the tab does not
    // repeat the query or the error box, and a new try needs a newly opened window.
    aging_tab_->setProperty("filled", true);
    auto* layout = static_cast<QVBoxLayout*>(aging_tab_->layout());
    std::vector<AgingRow> rows;
    try {
        rows = db.yaslandirma(company_id());
    } catch (const std::exception& failure) {
        auto* failed = new QLabel(QStringLiteral("Yaşlandırma raporu hazırlanamadı."), aging_tab_);
        failed->setAlignment(Qt::AlignCenter);
        layout->addWidget(failed);
        prompts::critical(this, QStringLiteral("Hata"),
                          prompts::failure_text(QStringLiteral("Yaşlandırma raporu hazırlanamadı:"), failure));
        return;
    }

    // Summed as whole kuruş, so no rounding error builds up over many rows. The braces start the
    // sums at zero, and a ledger without debtors shows four zero cards and an empty table.
    std::array<qint64, AgingRow::kBuckets> totals{};
    for (const AgingRow& row : rows) {
        for (int b = 0; b < AgingRow::kBuckets; ++b) {
            totals[std::size_t(b)] += row.dilim_kurus[std::size_t(b)];
        }
    }
    auto* cards = new QHBoxLayout;
    for (int b = 0; b < AgingRow::kBuckets; ++b) {
        const AgingBucket& bucket = kAgingBuckets[std::size_t(b)];
        cards->addWidget(
            create_info_card(bucket.title, money(double(totals[std::size_t(b)]) / 100.0), bucket.color, bucket.icon));
    }
    layout->addLayout(cards);

    auto* caption = new QLabel(QStringLiteral("<b>Borçlular (en eski borç önce):</b>"), aging_tab_);
    caption->setTextFormat(Qt::RichText);
    layout->addWidget(caption);

    // All rows exist from the start, so the loop below can place items by index.
    auto* table = new QTableWidget(int(rows.size()), kColumns, aging_tab_);
    table->setObjectName(QStringLiteral("aging_table"));
    table->setAccessibleName(QStringLiteral("Yaşlandırma tablosu"));
    QStringList headers = {QStringLiteral("Cari Kodu"), QStringLiteral("Ünvan")};
    for (const AgingBucket& bucket : kAgingBuckets) {
        headers << bucket.title;
    }
    headers << QStringLiteral("Toplam") << QStringLiteral("Son Tahsilat");
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Widths from the first rows: measuring every row of a large ledger would hold the window up.
    table->horizontalHeader()->setResizeContentsPrecision(200);
    // Must come after the call that sets the mode of all columns, which would otherwise undo it.
    // The name column takes the width that the others leave.
    table->horizontalHeader()->setSectionResizeMode(kUnvan, QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    // Holds back repainting while the cells are filled; it has to be switched on again after the
    // loop, or the table would stay blank.
    table->setUpdatesEnabled(false);
    for (int r = 0; r < int(rows.size()); ++r) {
        const AgingRow& row = rows[std::size_t(r)];
        auto* code = new QTableWidgetItem(row.cari_kodu);
        // The account's id travels with the code cell, unseen, and ties the row to its account.
        code->setData(Qt::UserRole, row.cari_id);
        table->setItem(r, kKod, code);
        table->setItem(r, kUnvan, new QTableWidgetItem(row.unvan));
        for (int b = 0; b < AgingRow::kBuckets; ++b) {
            table->setItem(r, kFirstBucket + b,
                           amount_item(row.dilim_kurus[std::size_t(b)], kAgingBuckets[std::size_t(b)].color));
        }
        // The total is the row's own balance, not a sum of the buckets formed here.
        auto* total = amount_item(row.bakiye_kurus, kRed);
        QFont bold = total->font();
        bold.setBold(true);
        total->setFont(bold);
        table->setItem(r, kToplam, total);
        // An invalid date means there is no payment to show and gives a dash. A valid one is first
        // put into its stored text form, which is what display_date is given.
        table->setItem(r, kSonTahsilat,
                       new QTableWidgetItem(row.son_tahsilat.isValid()
                                                ? format::display_date(format::stored_date(row.son_tahsilat))
                                                : QStringLiteral("-")));
    }
    table->setUpdatesEnabled(true);
    layout->addWidget(table, 1);
}
