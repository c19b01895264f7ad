#pragma once

#include "database/db_manager.h"

#include <QAbstractTableModel>
#include <QStringList>

// The floor of the window benchmarks: the data layer's rows shown as they come, one column per key,
// without colours, sorting or formatting.
class PlainTableModel final : public QAbstractTableModel {
public:
    explicit PlainTableModel(QStringList keys) : keys_(std::move(keys)) {}

    void set_rows(RowSet rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(keys_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        return rows_.at(index.row()).value(keys_[index.column()]);
    }

private:
    QStringList keys_;
    RowSet rows_;
};
