#include "ui/hareket_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <algorithm>
#include <numeric>

HareketTableModel::HareketTableModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {

const QString kTarih = QStringLiteral("tarih");
const QString kIslemTuru = QStringLiteral("islem_turu");
const QString kTutar = QStringLiteral("tutar");
const QString kAciklama = QStringLiteral("aciklama");
const QString kId = QStringLiteral("id");

} // namespace

void HareketTableModel::set_rows(QList<QVariantMap> hareketler) {
    beginResetModel();
    rows_ = std::move(hareketler);
    order_.resize(std::size_t(rows_.size()));
    std::iota(order_.begin(), order_.end(), qsizetype(0));
    endResetModel();
}

qint64 HareketTableModel::id_at(int shown) const {
    return shown >= 0 && std::size_t(shown) < order_.size() ? row(shown).value(kId).toLongLong() : 0;
}

// The shown text of a cell; the description reads "-" when empty or absent.
QString HareketTableModel::text(const QVariantMap& row, int column) {
    switch (column) {
    case Tarih:
        return row.value(kTarih).toString();
    case IslemTuru:
        return format::kind_name(row.value(kIslemTuru).toString());
    case Tutar:
        return format::amount(row.value(kTutar).toDouble());
    case Aciklama: {
        const QString aciklama = row.value(kAciklama).toString();
        return aciklama.isEmpty() ? QStringLiteral("-") : aciklama;
    }
    default:
        return {};
    }
}

int HareketTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

int HareketTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HareketTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const QVariantMap& hareket = row(index.row());
    if (role == Qt::DisplayRole) {
        // The id as a number, so the hidden column sorts and reads numerically.
        return index.column() == Id ? QVariant(hareket.value(kId).toLongLong())
                                    : QVariant(text(hareket, index.column()));
    }
    if (role == Qt::ForegroundRole && index.column() == IslemTuru) {
        const QColor color = format::kind_color(hareket.value(kIslemTuru).toString());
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

// Dates, amounts and ids compare by value, the other columns by their shown text.
bool HareketTableModel::less(const QVariantMap& a, const QVariantMap& b, int column) {
    switch (column) {
    case Tarih:
        return a.value(kTarih).toString() < b.value(kTarih).toString();
    case Tutar:
        return a.value(kTutar).toDouble() < b.value(kTutar).toDouble();
    case Id:
        return a.value(kId).toLongLong() < b.value(kId).toLongLong();
    default:
        return text(a, column) < text(b, column);
    }
}

void HareketTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    const auto before = [this, column, order](qsizetype a, qsizetype b) {
        const QVariantMap& first = rows_[a];
        const QVariantMap& second = rows_[b];
        return order == Qt::AscendingOrder ? less(first, second, column) : less(second, first, column);
    };
    // A fresh load is already newest first; skip the work when nothing would move.
    if (std::is_sorted(order_.begin(), order_.end(), before)) {
        return;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<qsizetype> sorted = order_;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    // Where each record was shown before, so persistent indexes (selection, current row) follow it.
    std::vector<int> old_row(std::size_t(rows_.size()));
    for (std::size_t i = 0; i < order_.size(); ++i) {
        old_row[std::size_t(order_[i])] = int(i);
    }
    std::vector<int> new_row(order_.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        new_row[std::size_t(old_row[std::size_t(sorted[i])])] = int(i);
    }
    order_ = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        to.append(index.isValid() ? createIndex(new_row[std::size_t(index.row())], index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
