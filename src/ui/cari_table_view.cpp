/*
 * Caches the width hint of each column, measured at the first request, and drops all of them when
 * the model announces a change or the style or font changes. A negative entry means not measured
 * yet.
 */
#include "ui/cari_table_view.h"

#include <QEvent>

CariTableView::CariTableView(QWidget* parent) : QTableView(parent) {
    // The array starts as zeros, which would pass for measured widths, so it is set to -1 before
    // the first request.
    forget_widths();
}

void CariTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    forget_widths();
    if (!model) {
        return;
    }
    // Reset and re-sort come before the view reacts, so the next measurement sees the new rows.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &CariTableView::forget_widths);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &CariTableView::forget_widths);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &CariTableView::forget_widths);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CariTableView::forget_widths);
    connect(model, &QAbstractItemModel::dataChanged, this, &CariTableView::forget_widths);
}

int CariTableView::sizeHintForColumn(int column) const {
    // Columns outside the fixed-size array are still measured correctly, just without being
    // cached.
    if (column < 0 || size_t(column) >= widths_.size()) {
        return QTableView::sizeHintForColumn(column);
    }
    if (widths_[size_t(column)] < 0) {
        widths_[size_t(column)] = QTableView::sizeHintForColumn(column);
    }
    return widths_[size_t(column)];
}

void CariTableView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        forget_widths();
    }
    QTableView::changeEvent(event);
}

void CariTableView::forget_widths() {
    widths_.fill(-1);
}
