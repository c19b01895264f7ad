/*
 * Fetches the charts module's root object and casts it to the ReportCharts interface. load() keeps
 * the pointer after a success, while a failure is not kept, so the next call tries again.
 */
#include "ui/reports_charts.h"

#include "utils/modules.h"

#include <QDir>

namespace reports_charts {

const ReportCharts* load_from(const QString& folder, QString* error) {
    QString reason;
    QObject* root = modules::load(folder, QStringLiteral(VERESIYE_CHARTS_MODULE), &reason);
    const ReportCharts* charts = qobject_cast<ReportCharts*>(root);
    // A null root means loading failed; otherwise the object lacks the interface.
    if (!charts) {
        *error = root ? QStringLiteral("Grafik modülü beklenen arayüzü sunmuyor.")
                      : QStringLiteral("Grafik modülü yüklenemedi ") + reason;
    }
    return charts;
}

const ReportCharts* load(QString* error) {
    static const ReportCharts* charts = nullptr;
    if (!charts) {
        charts = load_from(modules::folder(), error);
    }
    return charts;
}

} // namespace reports_charts
