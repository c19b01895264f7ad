#pragma once

#include "database/row_set.h"
#include "ui/fitted_table_view.h"
#include "ui/sorted_rows_model.h"

#include <QString>

#include <vector>

// An account's current-period transactions for the detail window's table. Read-only; sorts itself
// stably, so rows that compare equal keep their loaded order (newest entry first within a date).
class HareketTableModel final : public SortedRowsModel, public WidestRowsSource {
    Q_OBJECT

public:
    enum Column { Tarih = 0, IslemTuru, Tutar, Aciklama, Id, ColumnCount };

    explicit HareketTableModel(QObject* parent = nullptr);

    // Replaces every row, in the given order; the caller re-applies its sort. The rows are the data
    // layer's result itself, read per shown cell, so a reload of a long ledger copies nothing.
    void set_rows(RowSet hareketler);
    qint64 id_at(int shown) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QList<int> widest_rows(int column, int limit) const override;

private:
    QString text(qsizetype row, int column) const;
    QString kind(qsizetype row) const;
    double tutar(qsizetype row) const;
    qint64 id(qsizetype row) const;

    RowSet rows_;
    int tarih_ = -1; // positions of the columns read in rows_
    int islem_turu_ = -1;
    int tutar_ = -1;
    int aciklama_ = -1;
    int id_ = -1;
};
