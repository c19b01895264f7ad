#include "ui/cari_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <algorithm>
#include <numeric>

namespace {

const QByteArrayView kNoDate("-");

} // namespace

CariTableModel::CariTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CariTableModel::set_rows(RowSet rows) {
    beginResetModel();
    rows_ = std::move(rows);
    id_ = rows_.column_index(u"id");
    kod_ = rows_.column_index(u"cari_kodu");
    unvan_ = rows_.column_index(u"unvan");
    bakiye_ = rows_.column_index(u"bakiye");
    son_islem_ = rows_.column_index(u"son_islem");
    order_rows();
    endResetModel();
}

// In cents, as every window and file judges a balance: a float leftover of a settled account is zero,
// shown "0.00" in the default colour and sorted with the other zeros.
double CariTableModel::bakiye(qsizetype row) const {
    return bakiye_ < 0 ? 0.0 : format::in_cents(rows_.real(row, bakiye_));
}

QByteArrayView CariTableModel::shown_bytes(qsizetype row, int column) const {
    switch (column) {
    case KodColumn:
        return kod_ < 0 ? QByteArrayView() : rows_.utf8(row, kod_);
    case UnvanColumn:
        return unvan_ < 0 ? QByteArrayView() : rows_.utf8(row, unvan_);
    case SonIslemColumn: {
        const QByteArrayView tarih = son_islem_ < 0 ? QByteArrayView() : rows_.utf8(row, son_islem_);
        return tarih.isEmpty() ? kNoDate : tarih;
    }
    default:
        return {};
    }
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
    const qsizetype row = source(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        switch (column) {
        case KodColumn:
        case UnvanColumn:
        case SonIslemColumn:
            return QString::fromUtf8(shown_bytes(row, column));
        case BakiyeColumn:
            return role == SortRole ? QVariant(bakiye(row)) : QVariant(format::amount(bakiye(row)));
        default:
            return {};
        }
    case Qt::UserRole:
        return column == KodColumn && id_ >= 0 ? QVariant(rows_.integer(row, id_)) : QVariant();
    case Qt::ForegroundRole:
        if (column == BakiyeColumn) {
            const double value = bakiye(row);
            if (value > 0) {
                return QBrush(Qt::green);
            }
            if (value < 0) {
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

// From the store's order, as a fresh fill would be, so ties come out the same either way. Rows that
// already stand in the asked order (the title order the store returns) are not sorted again.
void CariTableModel::order_rows() {
    order_.resize(size_t(rows_.size()));
    std::iota(order_.begin(), order_.end(), qsizetype(0));
    if (sort_column_ < 0 || sort_column_ >= ColumnCount) {
        return;
    }
    // Keys read once per row, not at every comparison.
    const auto sort_by = [this](const auto& keys, auto less) {
        const auto before = [&](qsizetype a, qsizetype b) {
            return sort_order_ == Qt::AscendingOrder ? less(keys[size_t(a)], keys[size_t(b)])
                                                     : less(keys[size_t(b)], keys[size_t(a)]);
        };
        if (!std::is_sorted(order_.begin(), order_.end(), before)) {
            std::stable_sort(order_.begin(), order_.end(), before);
        }
    };
    const qsizetype count = rows_.size();
    if (sort_column_ == BakiyeColumn) {
        std::vector<double> keys(static_cast<size_t>(count));
        for (qsizetype row = 0; row < count; ++row) {
            keys[size_t(row)] = bakiye(row);
        }
        sort_by(keys, std::less<double>());
        return;
    }
    std::vector<QByteArrayView> keys(static_cast<size_t>(count));
    for (qsizetype row = 0; row < count; ++row) {
        keys[size_t(row)] = shown_bytes(row, sort_column_);
    }
    sort_by(keys, [](QByteArrayView a, QByteArrayView b) { return RowSet::compare_utf8(a, b) < 0; });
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
    std::vector<qsizetype> sources;
    sources.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) {
        sources.push_back(order_[size_t(index.row())]);
    }

    sort_column_ = column;
    sort_order_ = order;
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

QList<int> CariTableModel::widest_rows(int column, int limit) const {
    const int rows = rowCount();
    if (column == BakiyeColumn) {
        return longest_rows(rows, limit, [this](int shown) { return format::amount_length(bakiye(source(shown))); });
    }
    return longest_rows(rows, limit,
                        [this, column](int shown) { return utf16_length(shown_bytes(source(shown), column)); });
}
