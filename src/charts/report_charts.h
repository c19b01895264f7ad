#pragma once

#include "ui/reports_charts.h"

#include <QObject>

// The charts module's one object: Qt's plugin loader makes it when the first reports window asks for it.
class QtReportCharts final : public QObject, public ReportCharts {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VERESIYE_REPORT_CHARTS_IID)
    Q_INTERFACES(ReportCharts)

public:
    QWidget* ring_chart(double toplam_alacak, double toplam_borc, QWidget* parent) const override;
    QWidget* monthly_chart(const QList<reports_charts::MonthVolume>& months, QWidget* parent) const override;
    QWidget* debtors_chart(const QList<reports_charts::Debtor>& debtors, QWidget* parent) const override;
};
