#pragma once

#include "database/db_manager.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <vector>

// The account list of the main window: one row per account, sorted inside the model on precomputed keys
// so that a reload of ten thousand accounts stays a single reset. The model keeps its rows in the order
// last asked of sort(), so a reload arrives already ordered and turning the view's sorting back on after
// it moves nothing.
class CariTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { KodColumn, UnvanColumn, BakiyeColumn, SonIslemColumn, ColumnCount };
    // The value a column sorts by: the numeric balance in the balance column, the shown text elsewhere.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit CariTableModel(QObject* parent = nullptr);

    // Replaces every row by the accounts of cari_listele, in the given order.
    void set_rows(const RowList& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // The store's rows are kept as they came (shared, not copied); only the sort column is read for all
    // of them, the other cells when they are shown.
    const RowMap& row_at(int row) const { return rows_[order_[size_t(row)]]; }
    void order_rows();

    RowList rows_;           // as the store returned them (by title)
    std::vector<int> order_; // shown row -> index into rows_
    int sort_column_ = -1;   // none asked yet: the store's order
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};
