/*
 * Serves account transactions to a table view straight from a RowSet, formatting a cell only when
 * it is asked for. The rows themselves never move: order_ holds row numbers in shown order,
 * source() turns a shown position into such a number, and the private readers take that number.
 * Sorting therefore only rearranges order_. Column positions are looked up once per load, and a
 * column the result lacks is negative and reads as an empty or zero value. For column sizing the
 * model names its longest cells by shown position.
 */
#include "ui/hareket_table_model.h"

#include "utils/format.h"

#include <QBrush>

#include <numeric>

HareketTableModel::HareketTableModel(QObject* parent) : SortedRowsModel(parent) {}

// Rows, column positions and order are replaced inside one model reset, so a view never sees an
// old order over new rows. The order starts as 0, 1, 2 and so on, which drops any earlier sort.
void HareketTableModel::set_rows(RowSet hareketler) {
    beginResetModel();
    rows_ = std::move(hareketler);
    tarih_ = rows_.column_index(u"tarih");
    islem_turu_ = rows_.column_index(u"islem_turu");
    tutar_ = rows_.column_index(u"tutar");
    aciklama_ = rows_.column_index(u"aciklama");
    id_ = rows_.column_index(u"id");
    order_.resize(std::size_t(rows_.size()));
    std::iota(order_.begin(), order_.end(), qsizetype(0));
    endResetModel();
}

// Takes a shown position, not a row of rows_. Returns 0 for a position outside the table, and also
// when the result has no id column.
qint64 HareketTableModel::id_at(int shown) const {
    return shown >= 0 && std::size_t(shown) < order_.size() ? id(source(shown)) : 0;
}

QString HareketTableModel::kind(qsizetype row) const {
    return islem_turu_ < 0 ? QString() : rows_.text(row, islem_turu_);
}

double HareketTableModel::tutar(qsizetype row) const {
    return tutar_ < 0 ? 0.0 : rows_.real(row, tutar_);
}

qint64 HareketTableModel::id(qsizetype row) const {
    return id_ < 0 ? 0 : rows_.integer(row, id_);
}

// The shown text of a cell; the description reads "-" when empty or absent.
QString HareketTableModel::text(qsizetype row, int column) const {
    switch (column) {
    case Tarih:
        return tarih_ < 0 ? QString() : rows_.text(row, tarih_);
    case IslemTuru:
        return format::kind_name(kind(row));
    case Tutar:
        return format::amount(tutar(row));
    case Aciklama: {
        const QString aciklama = aciklama_ < 0 ? QString() : rows_.text(row, aciklama_);
        return aciklama.isEmpty() ? QStringLiteral("-") : aciklama;
    }
    default:
        return {};
    }
}

int HareketTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(order_.size());
}

int HareketTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HareketTableModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes, indexes of another model and positions outside the table stop here, so
    // source() below gets a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const qsizetype row = source(index.row());
    if (role == Qt::DisplayRole) {
        // The id as a number, so the hidden column sorts and reads numerically.
        return index.column() == Id ? QVariant(id(row)) : QVariant(text(row, index.column()));
    }
    if (role == Qt::ForegroundRole && index.column() == IslemTuru) {
        const QColor color = format::kind_color(kind(row));
        // A kind without a colour of its own returns an empty value, and the view uses its normal
        // text colour.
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
void HareketTableModel::sort(int column, Qt::SortOrder order) {
    // A header with no sort indicator passes column -1; the shown order then stays as it is.
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    // The shown texts of the kind and description columns, read once rather than at every comparison.
    std::vector<QString> keys;
    // keys is indexed by row number in rows_, not by shown position, because the comparison
    // receives row numbers.
    if (column == IslemTuru || column == Aciklama) {
        keys.reserve(std::size_t(rows_.size()));
        for (qsizetype row = 0; row < rows_.size(); ++row) {
            keys.push_back(text(row, column));
        }
    }
    const auto less = [&](qsizetype a, qsizetype b) {
        switch (column) {
        case Tarih:
            // Compares the stored bytes without building a QString for each comparison. If the
            // column is absent no row is less than another, so the order is unchanged.
            return tarih_ >= 0 && RowSet::compare_utf8(rows_.utf8(a, tarih_), rows_.utf8(b, tarih_)) < 0;
        case Tutar:
            return tutar(a) < tutar(b);
        case Id:
            return id(a) < id(b);
        default:
            return keys[std::size_t(a)] < keys[std::size_t(b)];
        }
    };
    // From the shown order, so rows that compare equal keep it (a fresh load is newest first).
    std::vector<qsizetype> sorted = order_;
    // Works on a copy, so order_ stays valid for the view until show_in takes the finished order.
    sort_rows(sorted, order, less);
    show_in(std::move(sorted));
}

// Each length function receives a shown position and converts it with source(), so the returned
// numbers can be used directly as view rows. Lengths are found without building the text where
// possible. With lengths 5, 9, 9 and a limit of 2 the result is rows 1 and 2.
QList<int> HareketTableModel::widest_rows(int column, int limit) const {
    const int rows = rowCount();
    switch (column) {
    case Tarih:
        return longest_rows(rows, limit, [this](int shown) {
            return tarih_ < 0 ? 0 : utf16_length(rows_.utf8(source(shown), tarih_));
        });
    case IslemTuru:
        // The three kind names are as long as their stored texts; any other text is shown as stored.
        return longest_rows(rows, limit, [this](int shown) {
            return islem_turu_ < 0 ? 0 : utf16_length(rows_.utf8(source(shown), islem_turu_));
        });
    case Tutar:
        return longest_rows(rows, limit, [this](int shown) { return format::amount_length(tutar(source(shown))); });
    default:
        // Descriptions are measured on the shown text, so an empty one counts as the single
        // character of its dash.
        return longest_rows(rows, limit, [this, column](int shown) { return int(text(source(shown), column).size()); });
    }
}
