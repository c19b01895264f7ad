#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <vector>

// An account's current-period transactions for the detail window's table. Read-only; sorts itself
// stably, so rows that compare equal keep their loaded order (newest entry first within a date).
class HareketTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Tarih = 0, IslemTuru, Tutar, Aciklama, Id, ColumnCount };

    explicit HareketTableModel(QObject* parent = nullptr);

    // Replaces every row, in the given order; the caller re-applies its sort. The rows are kept as the
    // data layer gave them and read per visible cell, so a reload of a long ledger copies nothing.
    void set_rows(QList<QVariantMap> hareketler);
    qint64 id_at(int shown) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const QVariantMap& row(int shown) const { return rows_[order_[std::size_t(shown)]]; }
    static QString text(const QVariantMap& row, int column);
    static bool less(const QVariantMap& a, const QVariantMap& b, int column);

    QList<QVariantMap> rows_;
    // Shown row -> index into rows_; sorting permutes only this.
    std::vector<qsizetype> order_;
};
