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

    // Replaces every row, in the given order; the caller re-applies its sort.
    void set_rows(const QList<QVariantMap>& hareketler);
    qint64 id_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        QString tarih;
        QString islem_turu;
        QString tur_adi;
        double tutar = 0;
        QString aciklama; // "-" when empty or absent
        qint64 id = 0;
    };

    static bool less(const Row& a, const Row& b, int column);

    std::vector<Row> rows_;
};
