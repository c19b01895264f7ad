#include "ui/cari_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <algorithm>
#include <numeric>

namespace {

const QString kId = QStringLiteral("id");
const QString kCariKodu = QStringLiteral("cari_kodu");
const QString kUnvan = QStringLiteral("unvan");
const QString kBakiye = QStringLiteral("bakiye");
const QString kSonIslem = QStringLiteral("son_islem");

QString son_islem_text(const RowMap& row) {
    const QString tarih = row.value(kSonIslem).toString();
    return tarih.isEmpty() ? QStringLiteral("-") : tarih;
}

} // namespace

CariTableModel::CariTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CariTableModel::set_rows(const RowList& rows) {
    beginResetModel();
    rows_ = rows;
    order_.resize(size_t(rows_.size()));
    std::iota(order_.begin(), order_.end(), 0);
    order_rows();
    endResetModel();
}

int CariTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

int CariTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CariTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const RowMap& row = row_at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        switch (column) {
        case KodColumn:
            return row.value(kCariKodu).toString();
        case UnvanColumn:
            return row.value(kUnvan).toString();
        case BakiyeColumn: {
            const double bakiye = row.value(kBakiye).toDouble();
            return role == SortRole ? QVariant(bakiye) : QVariant(format::amount(bakiye));
        }
        case SonIslemColumn:
            return son_islem_text(row);
        default:
            return {};
        }
    case Qt::UserRole:
        return column == KodColumn ? QVariant(row.value(kId).toLongLong()) : QVariant();
    case Qt::ForegroundRole:
        if (column == BakiyeColumn) {
            const double bakiye = row.value(kBakiye).toDouble();
            if (bakiye > 0) {
                return QBrush(Qt::green);
            }
            if (bakiye < 0) {
                return QBrush(Qt::red);
            }
        }
        return {};
    case Qt::TextAlignmentRole:
        return column == BakiyeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant CariTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case KodColumn:
        return QStringLiteral("Cari Kodu");
    case UnvanColumn:
        return QStringLiteral("Ünvan");
    case BakiyeColumn:
        return QStringLiteral("Bakiye (₺)");
    case SonIslemColumn:
        return QStringLiteral("Son İşlem");
    default:
        return {};
    }
}

Qt::ItemFlags CariTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CariTableModel::order_rows() {
    if (sort_column_ < 0) {
        return;
    }
    // Stable, so rows with equal keys keep the title order the store returned.
    const auto stable_sort = [this](const auto& keys, auto less) {
        if (sort_order_ == Qt::AscendingOrder) {
            std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(keys[a], keys[b]); });
        } else {
            std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(keys[b], keys[a]); });
        }
    };
    if (sort_column_ == BakiyeColumn) {
        std::vector<double> keys;
        keys.reserve(size_t(rows_.size()));
        for (const RowMap& row : rows_) {
            keys.push_back(row.value(kBakiye).toDouble());
        }
        stable_sort(keys, std::less<double>());
        return;
    }
    std::vector<QString> keys;
    keys.reserve(size_t(rows_.size()));
    for (const RowMap& row : rows_) {
        keys.push_back(sort_column_ == KodColumn     ? row.value(kCariKodu).toString()
                       : sort_column_ == UnvanColumn ? row.value(kUnvan).toString()
                                                     : son_islem_text(row));
    }
    stable_sort(keys, [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
}

void CariTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    if (column == sort_column_ && order == sort_order_) {
        return; // already in this order
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) {
        sources.push_back(order_[size_t(index.row())]);
    }

    sort_column_ = column;
    sort_order_ = order;
    // Always from the store's order, as a fresh fill would be, so ties come out the same either way.
    std::iota(order_.begin(), order_.end(), 0);
    order_rows();

    if (!before.isEmpty()) {
        std::vector<int> shown_at(order_.size());
        for (size_t i = 0; i < order_.size(); ++i) {
            shown_at[size_t(order_[i])] = int(i);
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            after.append(index(shown_at[size_t(sources[size_t(i)])], before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
