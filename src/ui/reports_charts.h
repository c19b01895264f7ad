#pragma once

#include <QList>
#include <QString>

class QWidget;

// The report charts as widgets, drawn once from the figures given. Built only with Qt Charts; the header
// names no Qt Charts type, so the window that places them needs none.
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

// Payments against debts as a ring, "Veri Yok" when both are zero.
QWidget* ring_chart(double toplam_alacak, double toplam_borc, QWidget* parent);
// Debts and payments side by side per month, in the order given.
QWidget* monthly_chart(const QList<MonthVolume>& months, QWidget* parent);
// One horizontal bar per debtor, the first given on top.
QWidget* debtors_chart(const QList<Debtor>& debtors, QWidget* parent);

// A name longer than 15 characters: its first 15 and "...".
QString short_name(const QString& unvan);

} // namespace reports_charts
