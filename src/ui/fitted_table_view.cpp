#include "ui/fitted_table_view.h"

#include <QEvent>

#include <algorithm>

namespace {

// Enough to find the widest of texts of equal length in a proportional font.
constexpr int kCandidates = 8;

// Texts measured for one column before its cache starts again (it only grows by widest texts).
constexpr qsizetype kMeasuredLimit = 1024;

} // namespace

int utf16_length(QByteArrayView utf8) {
    int units = 0;
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        // A lead byte starts one unit; a four-byte sequence is a surrogate pair.
        units += (b & 0xC0) != 0x80 ? 1 : 0;
        units += b >= 0xF0 ? 1 : 0;
    }
    return units;
}

FittedTableView::FittedTableView(QWidget* parent) : QTableView(parent) {}

void FittedTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    forget_widths();
    if (!model) {
        return;
    }
    // New contents are in the model before the view reacts, so the next measurement sees them. A
    // re-sort moves rows without changing any text, so it keeps the widths.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &FittedTableView::forget_widths);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &FittedTableView::forget_widths);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FittedTableView::forget_widths);
    connect(model, &QAbstractItemModel::dataChanged, this, &FittedTableView::forget_widths);
    connect(model, &QAbstractItemModel::columnsInserted, this, &FittedTableView::forget_measures);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &FittedTableView::forget_measures);
}

int FittedTableView::sizeHintForColumn(int column) const {
    const auto* source = dynamic_cast<const WidestRowsSource*>(model());
    if (!source || column < 0 || column >= model()->columnCount(rootIndex())) {
        return QTableView::sizeHintForColumn(column);
    }
    if (widths_.size() <= size_t(column)) {
        widths_.resize(size_t(column) + 1, -1);
        measured_.resize(size_t(column) + 1);
    }
    int& width = widths_[size_t(column)];
    if (width < 0) {
        width = measure(*source, column);
    }
    return width;
}

int FittedTableView::measure(const WidestRowsSource& source, int column) const {
    ensurePolished();
    QHash<QString, int>& known = measured_[size_t(column)];
    if (known.size() > kMeasuredLimit) {
        known.clear();
    }
    int hint = 0;
    for (int row : source.widest_rows(column, kCandidates)) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        const QString text = index.data().toString();
        auto found = known.constFind(text);
        if (found == known.cend()) {
            found = known.insert(text, sizeHintForIndex(index).width());
        }
        hint = std::max(hint, *found);
    }
    // As QTableView counts the grid line.
    return showGrid() ? hint + 1 : hint;
}

void FittedTableView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        forget_measures();
    }
    QTableView::changeEvent(event);
}

void FittedTableView::forget_widths() {
    std::fill(widths_.begin(), widths_.end(), -1);
}

void FittedTableView::forget_measures() {
    forget_widths();
    for (auto& texts : measured_) {
        texts.clear();
    }
}
