#include "ui/hareket_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <algorithm>
#include <numeric>

HareketTableModel::HareketTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void HareketTableModel::set_rows(const QList<QVariantMap>& hareketler) {
    static const QString kTarih = QStringLiteral("tarih");
    static const QString kIslemTuru = QStringLiteral("islem_turu");
    static const QString kTutar = QStringLiteral("tutar");
    static const QString kAciklama = QStringLiteral("aciklama");
    static const QString kId = QStringLiteral("id");

    std::vector<Row> rows;
    rows.reserve(std::size_t(hareketler.size()));
    for (const QVariantMap& hareket : hareketler) {
        Row row;
        row.tarih = hareket.value(kTarih).toString();
        row.islem_turu = hareket.value(kIslemTuru).toString();
        row.tur_adi = format::kind_name(row.islem_turu);
        row.tutar = hareket.value(kTutar).toDouble();
        row.aciklama = hareket.value(kAciklama).toString();
        if (row.aciklama.isEmpty()) {
            row.aciklama = QStringLiteral("-");
        }
        row.id = hareket.value(kId).toLongLong();
        rows.push_back(std::move(row));
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

qint64 HareketTableModel::id_at(int row) const {
    return row >= 0 && std::size_t(row) < rows_.size() ? rows_[std::size_t(row)].id : 0;
}

int HareketTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int HareketTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HareketTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Tarih:
            return row.tarih;
        case IslemTuru:
            return row.tur_adi;
        case Tutar:
            return format::amount(row.tutar);
        case Aciklama:
            return row.aciklama;
        case Id:
            return row.id;
        default:
            return {};
        }
    }
    if (role == Qt::ForegroundRole && index.column() == IslemTuru) {
        const QColor color = format::kind_color(row.islem_turu);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    if (role == Qt::TextAlignmentRole && index.column() == Tutar) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant HareketTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case Tarih:
        return QStringLiteral("Tarih");
    case IslemTuru:
        return QStringLiteral("İşlem Türü");
    case Tutar:
        return QStringLiteral("Tutar (₺)");
    case Aciklama:
        return QStringLiteral("Açıklama");
    case Id:
        return QStringLiteral("ID");
    default:
        return {};
    }
}

Qt::ItemFlags HareketTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// Amounts and ids compare as numbers, the other columns by their shown text.
bool HareketTableModel::less(const Row& a, const Row& b, int column) {
    switch (column) {
    case Tarih:
        return a.tarih < b.tarih;
    case IslemTuru:
        return a.tur_adi < b.tur_adi;
    case Tutar:
        return a.tutar < b.tutar;
    case Aciklama:
        return a.aciklama < b.aciklama;
    case Id:
        return a.id < b.id;
    default:
        return false;
    }
}

void HareketTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    const auto before = [column, order](const Row& a, const Row& b) {
        return order == Qt::AscendingOrder ? less(a, b, column) : less(b, a, column);
    };
    // A fresh load is already newest first; skip the work when nothing would move.
    if (std::is_sorted(rows_.begin(), rows_.end(), before)) {
        return;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order_of(rows_.size());
    std::iota(order_of.begin(), order_of.end(), 0);
    std::stable_sort(order_of.begin(), order_of.end(),
                     [&](int a, int b) { return before(rows_[std::size_t(a)], rows_[std::size_t(b)]); });

    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> new_row(rows_.size());
    for (std::size_t i = 0; i < order_of.size(); ++i) {
        sorted.push_back(std::move(rows_[std::size_t(order_of[i])]));
        new_row[std::size_t(order_of[i])] = int(i);
    }
    rows_ = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        to.append(index.isValid() ? createIndex(new_row[std::size_t(index.row())], index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
