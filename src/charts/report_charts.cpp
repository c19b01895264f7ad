// The charts module: the report charts drawn with Qt Charts, loaded by the first reports window.
#include "charts/report_charts.h"

#include "utils/format.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace reports_charts {

namespace {

const QColor kGreen(0x19, 0x87, 0x54);
const QColor kRed(0xdc, 0x35, 0x45);
// Texts of our own go over the series, which the chart stacks above its other children.
constexpr double kTextAbovePlot = 100;

QColor with_opacity(QColor colour, double opacity) {
    colour.setAlphaF(float(opacity));
    return colour;
}

// A chart view that asks its layout for the figure's size and draws a still picture.
class FigureView final : public QChartView {
public:
    FigureView(QChart* chart, QSize preferred, QWidget* parent) : QChartView(chart, parent), preferred_(preferred) {
        setRenderHint(QPainter::Antialiasing);
        setRubberBand(QChartView::NoRubberBand);
        // The chart paints its own white page; the view around it shows the frame it sits in.
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("background: transparent;"));
        chart->setBackgroundRoundness(0);
    }
    QSize sizeHint() const override { return preferred_; }

private:
    QSize preferred_;
};

QChart* new_chart(const QString& title) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setPointSizeF(12);
    chart->setTitleFont(font);
    return chart;
}

QPen grid_pen() {
    QPen pen(with_opacity(Qt::black, 0.3));
    pen.setStyle(Qt::DashLine);
    pen.setWidthF(0.8);
    return pen;
}

// Keeps a text item placed on the plot area as the chart is resized.
template <typename Place> void follow_plot_area(QChart* chart, Place place) {
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [place](const QRectF& area) { place(area); });
    place(chart->plotArea());
}

// An empty plot: axes over 0 to 1 and "Veri Yok" in the middle.
void show_no_data(QChart* chart) {
    for (const Qt::Alignment side : {Qt::AlignBottom, Qt::AlignLeft}) {
        auto* axis = new QValueAxis;
        axis->setRange(0, 1);
        axis->setGridLineVisible(false);
        chart->addAxis(axis, side);
    }
    chart->legend()->hide();
    auto* text = new QGraphicsSimpleTextItem(QStringLiteral("Veri Yok"), chart);
    QFont font = text->font();
    font.setPointSizeF(12);
    text->setFont(font);
    text->setZValue(kTextAbovePlot);
    follow_plot_area(chart, [text](const QRectF& area) {
        const QRectF box = text->boundingRect();
        text->setPos(area.center() - QPointF(box.width() / 2, box.height() / 2));
    });
}

QWidget* view(QChart* chart, QSize preferred, const QString& name, QWidget* parent) {
    auto* widget = new FigureView(chart, preferred, parent);
    widget->setObjectName(name);
    // A picture: a screen reader announces its title, or that there is nothing to show.
    widget->setAccessibleName(chart->title().isEmpty() ? QStringLiteral("Veri Yok") : chart->title());
    return widget;
}

// Rounded to whole lira with comma thousands: "1,235".
QString whole_amount(double value) {
    return format::amount(std::round(value)).chopped(3);
}

// The pie size (at most `largest`) at which every outside label fits in the plot area: the label's arm
// runs out from the rim, then the text sits beside it, so a label at 12 or 6 o'clock needs the arm and a
// line of text above or below the ring, and one at 3 or 9 o'clock the arm and its text's width beside it.
void ring_fit(QPieSeries* ring, const QRectF& area, double largest, double hole) {
    double arm = 0;
    double text_width = 0;
    double text_height = 0;
    for (const QPieSlice* slice : ring->slices()) {
        const QFontMetricsF metrics(slice->labelFont());
        arm = std::max(arm, slice->labelArmLengthFactor());
        text_width = std::max(text_width, metrics.horizontalAdvance(slice->label()));
        text_height = std::max(text_height, metrics.height());
    }
    // The arm starts a few pixels off the rim, and a label touching the plot area's edge is hidden whole.
    constexpr double kRoom = 12;
    const double side = std::min(area.width(), area.height());
    if (side <= 0) {
        return;
    }
    const double radius = std::min({side * largest / 2, (area.height() / 2 - text_height - kRoom) / (1 + arm),
                                    (area.width() / 2 - text_width - kRoom) / (1 + arm)});
    const double size = std::clamp(2 * radius / side, 0.2, largest);
    ring->setPieSize(size);
    ring->setHoleSize(size * hole);
}

// A name longer than 15 characters: its first 15 and "...".
QString short_name(const QString& unvan) {
    // Counted in characters, so a letter outside the basic plane is never cut in half.
    const QList<uint> characters = unvan.toUcs4();
    if (characters.size() <= 15) {
        return unvan;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), 15) + QStringLiteral("...");
}

QWidget* ring_chart(double toplam_alacak, double toplam_borc, QWidget* parent) {
    QChart* chart = new_chart(QStringLiteral("Finansal Dağılım"));
    chart->legend()->hide();
    const double total = toplam_alacak + toplam_borc;
    if (total == 0) {
        show_no_data(chart);
        return view(chart, QSize(500, 400), QStringLiteral("ring_chart"), parent);
    }

    constexpr double kPieSize = 0.8;
    constexpr double kHole = 0.7;
    constexpr double kLabelRadius = 0.85;
    const struct {
        QString name;
        double value;
        QColor colour;
    } wedges[] = {{QStringLiteral("Alacaklar (Gelir)"), toplam_alacak, kGreen},
                  {QStringLiteral("Borçlar (Gider)"), toplam_borc, kRed}};
    auto* ring = new QPieSeries;
    ring->setPieSize(kPieSize);
    ring->setHoleSize(kPieSize * kHole);
    // From 12 o'clock, counter-clockwise.
    ring->setPieStartAngle(0);
    ring->setPieEndAngle(-360);
    for (const auto& wedge : wedges) {
        ring->append(wedge.name, wedge.value);
    }
    chart->addSeries(ring);
    // After adding: the chart's theme paints a series' slices as it is added.
    for (int i = 0; i < 2; ++i) {
        QPieSlice* slice = ring->slices().at(i);
        slice->setColor(wedges[i].colour);
        slice->setBorderColor(Qt::white);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
    }
    // The chart cuts a wedge's outside label to the plot area, and a wedge near 12 o'clock (a zero one
    // lies exactly there) puts its arm and text above the ring: the ring shrinks to leave them room.
    follow_plot_area(chart, [ring](const QRectF& area) { ring_fit(ring, area, kPieSize, kHole); });
    double start = 0; // degrees counter-clockwise from 12 o'clock
    for (int i = 0; i < 2; ++i) {

        // The share sits on the band in the middle of its wedge. It is a text of its own: a slice cuts
        // its inside label to the wedge, which hides it on a narrow band.
        const double span = 360.0 * wedges[i].value / total;
        const double middle = qDegreesToRadians(start + span / 2);
        start += span;
        auto* share = new QGraphicsSimpleTextItem(
            QString::number(100.0 * wedges[i].value / total, 'f', 1) + QLatin1Char('%'), chart);
        // Dark text reads on both colours and, where the band is narrower than the text, on white too.
        share->setBrush(QColor(0x21, 0x25, 0x29));
        share->setZValue(kTextAbovePlot);
        follow_plot_area(chart, [ring, share, middle](const QRectF& area) {
            const double radius = std::min(area.width(), area.height()) * ring->pieSize() / 2;
            const QPointF at = area.center() + QPointF(-std::sin(middle), -std::cos(middle)) * radius * kLabelRadius;
            const QRectF box = share->boundingRect();
            share->setPos(at - QPointF(box.width() / 2, box.height() / 2));
        });
    }
    return view(chart, QSize(500, 400), QStringLiteral("ring_chart"), parent);
}

QWidget* monthly_chart(const QList<MonthVolume>& months, QWidget* parent) {
    if (months.isEmpty()) {
        QChart* chart = new_chart(QString());
        show_no_data(chart);
        return view(chart, QSize(800, 600), QStringLiteral("monthly_chart"), parent);
    }
    QChart* chart = new_chart(QStringLiteral("Son 12 Ay İşlem Hacmi"));
    auto* borc = new QBarSet(QStringLiteral("Borç"));
    borc->setColor(with_opacity(kRed, 0.8));
    borc->setBorderColor(Qt::transparent);
    auto* alacak = new QBarSet(QStringLiteral("Alacak/Tahsilat"));
    alacak->setColor(with_opacity(kGreen, 0.8));
    alacak->setBorderColor(Qt::transparent);
    QStringList labels;
    for (const MonthVolume& month : months) {
        labels << month.ay;
        borc->append(month.borc);
        alacak->append(month.alacak);
    }
    // Two bars of 0.35 per month: the group is 0.7 wide, so the bars centre at -0.175 and +0.175.
    auto* series = new QBarSeries;
    series->append(borc);
    series->append(alacak);
    series->setBarWidth(0.7);
    chart->addSeries(series);

    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsAngle(-45);
    x->setGridLinePen(grid_pen());
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Tutar (₺)"));
    y->setGridLinePen(grid_pen());
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    y->setMin(0);
    y->applyNiceNumbers();

    // Above the plot the legend covers no bar.
    chart->legend()->setAlignment(Qt::AlignTop);
    return view(chart, QSize(800, 600), QStringLiteral("monthly_chart"), parent);
}

QWidget* debtors_chart(const QList<Debtor>& debtors, QWidget* parent) {
    if (debtors.isEmpty()) {
        QChart* chart = new_chart(QString());
        show_no_data(chart);
        return view(chart, QSize(800, 600), QStringLiteral("debtors_chart"), parent);
    }
    QChart* chart = new_chart(QStringLiteral("En Yüksek Borçlu 10 Müşteri"));
    chart->legend()->hide();
    auto* set = new QBarSet(QStringLiteral("Borç"));
    set->setColor(with_opacity(kRed, 0.7));
    set->setBorderColor(Qt::transparent);
    QStringList names;
    double largest = 0;
    // Reversed, so the largest debtor is drawn at the top.
    for (auto it = debtors.crbegin(); it != debtors.crend(); ++it) {
        // Axis labels are drawn as rich text: the operator's name is escaped after it is shortened.
        QString name = short_name(it->unvan).toHtmlEscaped();
        // A category axis keeps one bar per distinct text: names that shorten alike get invisible
        // zero-width marks so each debtor keeps a bar of its own.
        while (names.contains(name)) {
            name += QChar(0x200B);
        }
        names << name;
        set->append(it->bakiye);
        largest = std::max(largest, it->bakiye);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.8);
    chart->addSeries(series);

    auto* y = new QBarCategoryAxis;
    y->append(names);
    y->setGridLineVisible(false);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Borç Miktarı (₺)"));
    x->setGridLinePen(grid_pen());
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // Room right of the longest bar for its amount.
    x->setRange(0, largest * 1.18);
    x->applyNiceNumbers();

    QFont bold;
    bold.setPointSizeF(8);
    bold.setBold(true);
    for (int i = 0; i < set->count(); ++i) {
        auto* label = new QGraphicsSimpleTextItem(QStringLiteral(" ₺") + whole_amount(set->at(i)), chart);
        label->setFont(bold);
        label->setZValue(kTextAbovePlot);
        const double value = set->at(i);
        follow_plot_area(chart, [chart, series, label, value, i](const QRectF&) {
            const QPointF end = chart->mapToPosition(QPointF(value, i), series);
            label->setPos(end.x(), end.y() - label->boundingRect().height() / 2);
        });
    }
    return view(chart, QSize(800, 600), QStringLiteral("debtors_chart"), parent);
}

} // namespace

} // namespace reports_charts

QWidget* QtReportCharts::ring_chart(double toplam_alacak, double toplam_borc, QWidget* parent) const {
    return reports_charts::ring_chart(toplam_alacak, toplam_borc, parent);
}

QWidget* QtReportCharts::monthly_chart(const QList<reports_charts::MonthVolume>& months, QWidget* parent) const {
    return reports_charts::monthly_chart(months, parent);
}

QWidget* QtReportCharts::debtors_chart(const QList<reports_charts::Debtor>& debtors, QWidget* parent) const {
    return reports_charts::debtors_chart(debtors, parent);
}
