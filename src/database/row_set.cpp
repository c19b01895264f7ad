/*
 * Packs query results into one block of cells and reads them back by name or by position. A
 * Builder appends cells in row order, with text and blob bytes going to one shared array; finish()
 * moves both into a Data block that the set and its rows then share. A cell is found at row *
 * width + column, and a text or blob cell holds just an offset and size into the byte array.
 * Reading by name searches the column list on each call, so long loops do better to fetch
 * column_index() once.
 */
#include "database/row_set.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// columns() returns a reference, so a set without data needs a list that outlives the call.
const QStringList& no_columns() {
    static const QStringList empty;
    return empty;
}

} // namespace

RowSet::RowSet() = default;

// The first match wins when a name repeats: with columns id, ad, id, "id" gives 0. to_map()
// differs, since its later insert overwrites the earlier one.
int RowSet::Data::column_index(QAnyStringView column) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (QAnyStringView::equal(column, columns[i])) {
            return i;
        }
    }
    return -1;
}

QVariant RowSet::Data::value(qsizetype row, int column) const {
    const Cell& c = cell(row, column);
    switch (c.type) {
    case Type::Integer:
        return QVariant(c.integer);
    case Type::Real:
        return QVariant(c.real);
    case Type::Text:
        // fromUtf8 and the QByteArray constructor below copy the bytes, so the QVariant outlives
        // the set.
        return QVariant(QString::fromUtf8(bytes.data() + c.bytes.offset, qsizetype(c.bytes.size)));
    case Type::Blob:
        return QVariant(QByteArray(bytes.data() + c.bytes.offset, qsizetype(c.bytes.size)));
    case Type::Null:
        break;
    }
    return {};
}

// ---- Row ----

QVariant RowSet::Row::value(QAnyStringView column) const {
    if (!data_) {
        return {};
    }
    const int index = data_->column_index(column);
    return index < 0 ? QVariant() : data_->value(row_, index);
}

// The fallback stands in for a missing column or an empty Row only; a cell holding SQL NULL still
// comes back as a null QVariant.
QVariant RowSet::Row::value(QAnyStringView column, const QVariant& fallback) const {
    if (!data_) {
        return fallback;
    }
    const int index = data_->column_index(column);
    return index < 0 ? fallback : data_->value(row_, index);
}

bool RowSet::Row::contains(QAnyStringView column) const {
    return data_ && data_->column_index(column) >= 0;
}

QStringList RowSet::Row::keys() const {
    return data_ ? data_->columns : QStringList();
}

QVariantMap RowSet::Row::to_map() const {
    QVariantMap map;
    if (data_) {
        for (int i = 0; i < data_->width; ++i) {
            map.insert(data_->columns[i], data_->value(row_, i));
        }
    }
    return map;
}

// ---- RowSet ----

RowSet::Row RowSet::at(qsizetype row) const {
    // The assertion is compiled out of release builds, so callers must check the range themselves;
    // first() and last() on an empty set break it too.
    Q_ASSERT_X(row >= 0 && row < rows_, "RowSet::at", "index out of range");
    return Row(data_, row);
}

const QStringList& RowSet::columns() const {
    return data_ ? data_->columns : no_columns();
}

int RowSet::column_index(QAnyStringView column) const {
    return data_ ? data_->column_index(column) : -1;
}

// Reached from integer() for real, text and blob cells. Text that is no number reads 0.
qint64 RowSet::converted_integer(qsizetype row, int column) const {
    return data_->value(row, column).toLongLong();
}

double RowSet::converted_real(qsizetype row, int column) const {
    return data_->value(row, column).toDouble();
}

QString RowSet::text(qsizetype row, int column) const {
    const Cell& c = cell(row, column);
    switch (c.type) {
    case Type::Text:
        return QString::fromUtf8(data_->bytes.data() + c.bytes.offset, qsizetype(c.bytes.size));
    case Type::Null:
        return {};
    default:
        return data_->value(row, column).toString();
    }
}

QVariant RowSet::value(qsizetype row, int column) const {
    return data_->value(row, column);
}

QList<QVariantMap> RowSet::to_maps() const {
    QList<QVariantMap> maps;
    maps.reserve(rows_);
    for (qsizetype row = 0; row < rows_; ++row) {
        maps.append(at(row).to_map());
    }
    return maps;
}

int RowSet::compare_utf8(QByteArrayView a, QByteArrayView b) {
    const qsizetype common = std::min(a.size(), b.size());
    // Unsigned, so that byte 0xC3 ranks above 'z' (0x7A) even where plain char is signed.
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype i = std::mismatch(x, x + common, y).first - x;
    if (i == common) {
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }
    // Equal prefixes end on a character boundary in both, so x[i] and y[i] are both lead bytes or both
    // continuation bytes. Byte order is code point order; UTF-16 differs from it in one place only: a
    // character above U+FFFF (a surrogate pair, lead byte F0-F4) sorts before U+E000-U+FFFF (EE, EF).
    const unsigned char p = x[i];
    const unsigned char q = y[i];
    const bool p_high = p >= 0xF0 && p <= 0xF4;
    const bool q_high = q >= 0xF0 && q <= 0xF4;
    // U+1F600 (F0 9F 98 80) against U+FF21 (EF BC A1) gives -1, because D83D is below FF21 in
    // UTF-16. Against U+20AC (lead byte E2) the plain byte order already agrees.
    if (p_high != q_high && (p_high ? (q == 0xEE || q == 0xEF) : (p == 0xEE || p == 0xEF))) {
        return p_high ? -1 : 1;
    }
    return p < q ? -1 : 1;
}

// ---- Builder ----

RowSet::Builder::Builder(QStringList columns, qsizetype expected_rows, qsizetype expected_bytes)
    : columns_(std::move(columns)) {
    cells_.reserve(std::size_t(expected_rows) * std::size_t(columns_.size()));
    bytes_.reserve(std::size_t(expected_bytes));
}

void RowSet::Builder::add_bytes(Type type, const char* bytes, qsizetype size) {
    // Offsets and sizes are kept in 32 bits. Testing the sum before the casts below keeps both
    // from wrapping, and throwing here leaves the builder unchanged.
    if (bytes_.size() + std::size_t(size) > std::numeric_limits<quint32>::max()) {
        throw std::length_error("result too large");
    }
    Cell cell = Cell::of(type);
    cell.bytes = Span{quint32(bytes_.size()), quint32(size)};
    // An empty blob may arrive with a null pointer, which is then never touched.
    if (size > 0) {
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    }
    cells_.push_back(cell);
}

RowSet RowSet::Builder::finish() {
    // The reservation follows the statement's last run; a much smaller result does not keep it.
    if (cells_.size() < cells_.capacity() / 2) {
        cells_.shrink_to_fit();
    }
    if (bytes_.size() < bytes_.capacity() / 2) {
        bytes_.shrink_to_fit();
    }
    auto data = std::make_shared<Data>();
    data->width = int(columns_.size());
    // A statement without columns has width 0 and must not reach the division; otherwise 12 cells
    // at width 4 make 3 rows.
    const qsizetype rows = data->width == 0 ? 0 : qsizetype(cells_.size()) / data->width;
    // The moves empty the builder, so finish() is called once and bytes_used() is read before it.
    data->columns = std::move(columns_);
    data->cells = std::move(cells_);
    data->bytes = std::move(bytes_);
    return RowSet(std::move(data), rows);
}
