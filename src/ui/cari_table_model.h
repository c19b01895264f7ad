#pragma once

#include "database/row_set.h"
#include "ui/fitted_table_view.h"
#include "ui/sorted_rows_model.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <vector>

// The account list of the main window: one row per account, sorted inside the model so that a reload
// of ten thousand accounts stays a single reset. The rows are the store's result itself, read per shown
// cell; the model keeps the order last asked of sort(), so a reload arrives already ordered and turning
// the view's sorting back on after it moves nothing.
class CariTableModel final : public SortedRowsModel, public WidestRowsSource {
    Q_OBJECT

public:
    enum Column { KodColumn, UnvanColumn, BakiyeColumn, SonIslemColumn, ColumnCount };
    // The value a column sorts by: the numeric balance in the balance column, the shown text elsewhere.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit CariTableModel(QObject* parent = nullptr);

    // Replaces every row by the accounts of cari_listele; the previous rows are let go as a whole.
    void set_rows(RowSet rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QList<int> widest_rows(int column, int limit) const override;

private:
    double bakiye(qsizetype row) const;
    // The shown text of a text column as stored bytes ("-" for an account without transactions).
    QByteArrayView shown_bytes(qsizetype row, int column) const;
    // The rows in the order last asked of sort(), from the store's order.
    std::vector<qsizetype> ordered_rows() const;

    RowSet rows_; // as the store returned them (by title)
    int id_ = -1; // positions of the columns read in rows_
    int kod_ = -1;
    int unvan_ = -1;
    int bakiye_ = -1;
    int son_islem_ = -1;
    int sort_column_ = -1; // none asked yet: the store's order
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};
