/*
 * Presents a result set of accounts as a flat, read-only table and sorts it through a list of row
 * numbers instead of moving the rows. set_rows takes over the result, looks up the column
 * positions and rebuilds the order; sort changes only the order. Views ask by shown position,
 * which source() translates to a row of rows_ before a cell is read. Display, sorting and width
 * estimation share the helpers bakiye and shown_bytes, so they agree on what a cell contains.
 */
#include "ui/cari_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <numeric>

namespace {

// Serves as the sort key of a missing date too, so accounts without transactions stand together
// when sorted by that column.
const QByteArrayView kNoDate("-");

} // namespace

CariTableModel::CariTableModel(QObject* parent) : SortedRowsModel(parent) {}

void CariTableModel::set_rows(RowSet rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // The positions are looked up again for each result and must be set before ordered_rows, which
    // reads its keys through them. A negative position is treated as an absent column, giving
    // empty cells or a zero balance.
    id_ = rows_.column_index(u"id");
    kod_ = rows_.column_index(u"cari_kodu");
    unvan_ = rows_.column_index(u"unvan");
    bakiye_ = rows_.column_index(u"bakiye");
    son_islem_ = rows_.column_index(u"son_islem");
    // Computed inside the reset, so no view can pair the old order with the new rows. The sort
    // column and direction survive from the last sort().
    order_ = ordered_rows();
    endResetModel();
}

// In cents, as every window and file judges a balance: a float leftover of a settled account is zero,
// shown "0.00" in the default colour and sorted with the other zeros.
double CariTableModel::bakiye(qsizetype row) const {
    return bakiye_ < 0 ? 0.0 : format::in_cents(rows_.real(row, bakiye_));
}

// Returns a view that owns no bytes, so it must not be kept across set_rows. The balance column is
// not stored text and falls to the empty default.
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
    // Refuses invalid or out-of-range indexes and those of another model, so source() below gets
    // an existing row.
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
            // Sorting needs the number itself: as text, "100" would come before "20".
            return role == SortRole ? QVariant(bakiye(row)) : QVariant(format::amount(bakiye(row)));
        default:
            return {};
        }
    case Qt::UserRole:
        // The account id travels on the code column alone; asking another column of the same row
        // for it gives an empty value.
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
std::vector<qsizetype> CariTableModel::ordered_rows() const {
    // Position is the shown row, value the row in rows_. With balances 50, 10, 30 sorted
    // ascending, {0, 1, 2} becomes {1, 2, 0}.
    std::vector<qsizetype> order(size_t(rows_.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (sort_column_ < 0 || sort_column_ >= ColumnCount) {
        return order;
    }
    // Keys read once per row, not at every comparison.
    const qsizetype count = rows_.size();
    if (sort_column_ == BakiyeColumn) {
        std::vector<double> keys(static_cast<size_t>(count));
        for (qsizetype row = 0; row < count; ++row) {
            keys[size_t(row)] = bakiye(row);
        }
        sort_rows(order, sort_order_, [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
        return order;
    }
    std::vector<QByteArrayView> keys(static_cast<size_t>(count));
    for (qsizetype row = 0; row < count; ++row) {
        // The keys are views, so no text is copied; rows_ does not change while the sort runs.
        keys[size_t(row)] = shown_bytes(row, sort_column_);
    }
    sort_rows(order, sort_order_,
              [&](qsizetype a, qsizetype b) { return RowSet::compare_utf8(keys[size_t(a)], keys[size_t(b)]) < 0; });
    return order;
}

void CariTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    if (column == sort_column_ && order == sort_order_) {
        return; // already in this order
    }
    // Both members must be set before ordered_rows is called, since it takes the column and
    // direction from them.
    sort_column_ = column;
    sort_order_ = order;
    show_in(ordered_rows());
}

// Picks candidates by text length alone, leaving the measuring in pixels to the view. The results
// are shown positions, so each is passed through source() before its cell is read.
QList<int> CariTableModel::widest_rows(int column, int limit) const {
    const int rows = rowCount();
    if (column == BakiyeColumn) {
        return longest_rows(rows, limit, [this](int shown) { return format::amount_length(bakiye(source(shown))); });
    }
    return longest_rows(rows, limit,
                        [this, column](int shown) { return utf16_length(shown_bytes(source(shown), column)); });
}
