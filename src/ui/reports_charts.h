#pragma once

#include <QList>
#include <QString>
#include <QtPlugin>

class QWidget;

namespace reports_charts {

struct MonthVolume {
    QString ay;
    double borc = 0;
    double alacak = 0;
};

struct Debtor {
    QString unvan;
    double bakiye = 0;
};

} // namespace reports_charts

// The report charts as widgets, drawn once from the figures given. They are drawn with Qt Charts in the
// charts module (src/charts), loaded when the first reports window opens; this header names no Qt Charts
// type, so the window that places them needs none.
class ReportCharts {
public:
    virtual ~ReportCharts() = default;

    // Payments against debts as a ring, "Veri Yok" when both are zero.
    virtual QWidget* ring_chart(double toplam_alacak, double toplam_borc, QWidget* parent) const = 0;
    // Debts and payments side by side per month, in the order given.
    virtual QWidget* monthly_chart(const QList<reports_charts::MonthVolume>& months, QWidget* parent) const = 0;
    // One horizontal bar per debtor, the first given on top.
    virtual QWidget* debtors_chart(const QList<reports_charts::Debtor>& debtors, QWidget* parent) const = 0;
};

#define VERESIYE_REPORT_CHARTS_IID "com.kuvelta.veresiye.ReportCharts/1"
Q_DECLARE_INTERFACE(ReportCharts, VERESIYE_REPORT_CHARTS_IID)

namespace reports_charts {

// The charts module, loaded once and kept; null when it cannot be loaded, with the reason in error.
const ReportCharts* load(QString* error);
// The charts module from another folder (tests).
const ReportCharts* load_from(const QString& folder, QString* error);

} // namespace reports_charts
