#include "ui/cari_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <algorithm>

CariTableModel::CariTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CariTableModel::set_rows(const RowList& rows) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(size_t(rows.size()));
    for (const RowMap& record : rows) {
        Row row;
        row.id = record.value(QStringLiteral("id")).toLongLong();
        row.cari_kodu = record.value(QStringLiteral("cari_kodu")).toString();
        row.unvan = record.value(QStringLiteral("unvan")).toString();
        row.bakiye = record.value(QStringLiteral("bakiye")).toDouble();
        row.son_islem = record.value(QStringLiteral("son_islem")).toString();
        if (row.son_islem.isEmpty()) {
            row.son_islem = QStringLiteral("-");
        }
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

int CariTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int CariTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CariTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        switch (column) {
        case KodColumn:
            return row.cari_kodu;
        case UnvanColumn:
            return row.unvan;
        case BakiyeColumn:
            return role == SortRole ? QVariant(row.bakiye) : QVariant(format::amount(row.bakiye));
        case SonIslemColumn:
            return row.son_islem;
        default:
            return {};
        }
    case Qt::UserRole:
        return column == KodColumn ? QVariant(row.id) : QVariant();
    case Qt::ForegroundRole:
        if (column == BakiyeColumn && row.bakiye > 0) {
            return QBrush(Qt::green);
        }
        if (column == BakiyeColumn && row.bakiye < 0) {
            return QBrush(Qt::red);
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

void CariTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    // Stable, so rows with equal keys keep the title order the store returned.
    const auto text_key = [column](const Row& row) -> const QString& {
        switch (column) {
        case KodColumn:
            return row.cari_kodu;
        case UnvanColumn:
            return row.unvan;
        default:
            return row.son_islem;
        }
    };
    const auto less = [&](const Row& a, const Row& b) {
        if (column == BakiyeColumn) {
            return a.bakiye < b.bakiye;
        }
        return QString::compare(text_key(a), text_key(b), Qt::CaseSensitive) < 0;
    };

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> ids;
    ids.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) {
        ids.push_back(rows_[size_t(index.row())].id);
    }

    if (order == Qt::AscendingOrder) {
        std::stable_sort(rows_.begin(), rows_.end(), less);
    } else {
        std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) { return less(b, a); });
    }

    if (!before.isEmpty()) {
        QHash<qint64, int> row_of;
        row_of.reserve(qsizetype(rows_.size()));
        for (size_t i = 0; i < rows_.size(); ++i) {
            row_of.insert(rows_[i].id, int(i));
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            after.append(index(row_of.value(ids[size_t(i)]), before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
