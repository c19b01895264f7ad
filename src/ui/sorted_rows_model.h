#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <cstddef>
#include <vector>

// A read-only table model that keeps its rows as loaded and shows them in an order of its own: sorting
// permutes only that order, and the current row and the selection (persistent indexes) follow their
// records.
class SortedRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    qsizetype source(int shown) const { return order_[std::size_t(shown)]; }

    // Sorts `order` (loaded rows) stably by `less` in the asked direction; rows already in that order
    // are not sorted again.
    template <typename Less> static void sort_rows(std::vector<qsizetype>& order, Qt::SortOrder direction, Less less) {
        const auto before = [&](qsizetype a, qsizetype b) {
            return direction == Qt::AscendingOrder ? less(a, b) : less(b, a);
        };
        if (!std::is_sorted(order.begin(), order.end(), before)) {
            std::stable_sort(order.begin(), order.end(), before);
        }
    }

    // Shows the loaded rows in `order` (a permutation of them), moving persistent indexes with their records.
    void show_in(std::vector<qsizetype> order);

    std::vector<qsizetype> order_; // shown row -> loaded row
};
