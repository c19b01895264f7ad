#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// The rows of one list query. The column names are held once for the whole result and every row keeps
// its values in one array (texts as their UTF-8 bytes, decoded when asked), so a result of ten thousand
// rows is three allocations to build and three to free, not one map and a string per cell.
//
// Reading is by column name, as with a row map:
//     const auto rows = db.cari_listele(firma_id);
//     for (const auto& row : rows) { row.value(QStringLiteral("unvan")).toString(); }
// A copy of the set or of one of its rows shares the values; each stays valid after the others are gone.
class RowSet final {
public:
    enum class Type : unsigned char { Null, Integer, Real, Text, Blob };

private:
    struct Span {
        quint32 offset;
        quint32 size;
    };
    struct Cell {
        union {
            qint64 integer;
            double real;
            Span bytes;
        };
        Type type;

        static Cell of(Type type) {
            Cell cell;
            cell.integer = 0;
            cell.type = type;
            return cell;
        }
    };

    struct Data {
        QStringList columns;
        std::vector<Cell> cells;
        std::vector<char> bytes;
        int width = 0;

        const Cell& cell(qsizetype row, int column) const { return cells[std::size_t(row * width + column)]; }
        int column_index(QAnyStringView column) const;
        QVariant value(qsizetype row, int column) const;
    };

public:
    // One row of the set: the view of a row map, read by column name.
    class Row final {
    public:
        Row() = default;

        // The cell of that column; a null QVariant for SQL NULL or a name the query has no column for
        // (as QVariantMap::value gives for a missing key).
        QVariant value(QAnyStringView column) const;
        // The cell, or fallback when the query has no such column.
        QVariant value(QAnyStringView column, const QVariant& fallback) const;
        bool contains(QAnyStringView column) const;
        // Column names in the statement's order.
        QStringList keys() const;
        // A map of every column, for code that keeps or changes a record.
        QVariantMap to_map() const;

    private:
        friend class RowSet;
        Row(std::shared_ptr<const Data> data, qsizetype row) : data_(std::move(data)), row_(row) {}

        std::shared_ptr<const Data> data_;
        qsizetype row_ = 0;
    };

    class const_iterator final {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Row;

        const_iterator() = default;
        Row operator*() const { return set_->at(row_); }
        Row operator[](difference_type n) const { return set_->at(row_ + n); }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++row_;
            return before;
        }
        const_iterator& operator--() {
            --row_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --row_;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            row_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            row_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.row_ - b.row_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.row_ == b.row_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.row_ <=> b.row_; }

    private:
        friend class RowSet;
        const_iterator(const RowSet* set, qsizetype row) : set_(set), row_(row) {}

        const RowSet* set_ = nullptr;
        qsizetype row_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Row;
    using size_type = qsizetype;

    RowSet();

    qsizetype size() const { return rows_; }
    qsizetype count() const { return rows_; }
    bool isEmpty() const { return rows_ == 0; }
    bool empty() const { return rows_ == 0; }

    Row at(qsizetype row) const;
    Row operator[](qsizetype row) const { return at(row); }
    Row first() const { return at(0); }
    Row last() const { return at(rows_ - 1); }
    Row front() const { return first(); }
    Row back() const { return last(); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows_}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Column names in the statement's order.
    const QStringList& columns() const;
    // Position of a column (for reading many rows by position), -1 when the query has none of that name.
    int column_index(QAnyStringView column) const;

    // Cells by position, for table models and exporters that read every row. The typed readers convert
    // as QVariant would (a null cell reads 0 or an empty text).
    Type type(qsizetype row, int column) const { return cell(row, column).type; }
    bool is_null(qsizetype row, int column) const { return type(row, column) == Type::Null; }
    qint64 integer(qsizetype row, int column) const {
        const Cell& c = cell(row, column);
        return c.type == Type::Integer ? c.integer : c.type == Type::Null ? 0 : converted_integer(row, column);
    }
    double real(qsizetype row, int column) const {
        const Cell& c = cell(row, column);
        return c.type == Type::Real      ? c.real
               : c.type == Type::Integer ? double(c.integer)
               : c.type == Type::Null    ? 0.0
                                         : converted_real(row, column);
    }
    QString text(qsizetype row, int column) const;
    // The stored bytes of a text or blob cell; empty for any other cell.
    QByteArrayView utf8(qsizetype row, int column) const {
        const Cell& c = cell(row, column);
        return c.type == Type::Text || c.type == Type::Blob
                   ? QByteArrayView(data_->bytes.data() + c.bytes.offset, qsizetype(c.bytes.size))
                   : QByteArrayView();
    }
    QVariant value(qsizetype row, int column) const;

    // Every row as a map, for code that compares or keeps whole records.
    QList<QVariantMap> to_maps() const;

    // The order of QString::compare (UTF-16 code units, case-sensitive) on two UTF-8 texts, without
    // decoding them: negative, zero or positive.
    static int compare_utf8(QByteArrayView a, QByteArrayView b);

    // Filled by the data layer, one cell at a time, row after row.
    class Builder final {
    public:
        // The names are shared with the statement; the sizes are what the last run needed.
        Builder(QStringList columns, qsizetype expected_rows, qsizetype expected_bytes);

        void add_null() { cells_.push_back(Cell::of(Type::Null)); }
        void add_integer(qint64 value) {
            Cell cell = Cell::of(Type::Integer);
            cell.integer = value;
            cells_.push_back(cell);
        }
        void add_real(double value) {
            Cell cell = Cell::of(Type::Real);
            cell.real = value;
            cells_.push_back(cell);
        }
        void add_text(const char* bytes, qsizetype size) { add_bytes(Type::Text, bytes, size); }
        void add_blob(const char* bytes, qsizetype size) { add_bytes(Type::Blob, bytes, size); }

        qsizetype bytes_used() const { return qsizetype(bytes_.size()); }
        RowSet finish();

    private:
        void add_bytes(Type type, const char* bytes, qsizetype size);

        QStringList columns_;
        std::vector<Cell> cells_;
        std::vector<char> bytes_;
    };

private:
    explicit RowSet(std::shared_ptr<const Data> data, qsizetype rows) : data_(std::move(data)), rows_(rows) {}
    const Cell& cell(qsizetype row, int column) const { return data_->cell(row, column); }
    qint64 converted_integer(qsizetype row, int column) const;
    double converted_real(qsizetype row, int column) const;

    std::shared_ptr<const Data> data_;
    qsizetype rows_ = 0;
};
