#include "ui/sorted_rows_model.h"

void SortedRowsModel::show_in(std::vector<qsizetype> order) {
    if (order == order_) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Asked after the signal: views make their persistent indexes in answer to it.
    const QModelIndexList from = persistentIndexList();
    std::vector<int> shown_at(order.size()); // loaded row -> its new shown row
    for (std::size_t i = 0; i < order.size(); ++i) {
        shown_at[std::size_t(order[i])] = int(i);
    }
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        to.append(index.isValid() ? createIndex(shown_at[std::size_t(source(index.row()))], index.column())
                                  : QModelIndex());
    }
    order_ = std::move(order);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
