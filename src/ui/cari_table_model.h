#pragma once

#include "database/db_manager.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The account list of the main window: one row per account, sorted inside the model on precomputed keys
// so that a reload of ten thousand accounts stays a single reset.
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
    struct Row {
        qint64 id = 0;
        QString cari_kodu;
        QString unvan;
        double bakiye = 0.0;
        QString son_islem; // "-" when the account has no transaction
    };

    std::vector<Row> rows_;
};
