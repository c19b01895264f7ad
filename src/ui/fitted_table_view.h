#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QTableView>

#include <algorithm>
#include <utility>
#include <vector>

// A model that can say, without formatting every row, which of its rows hold the longest texts of a
// column: the rows where the widest cell is.
class WidestRowsSource {
public:
    virtual ~WidestRowsSource() = default;
    // At most `limit` shown rows, longest text first.
    virtual QList<int> widest_rows(int column, int limit) const = 0;
};

// Length in UTF-16 code units (what a QString of it would hold) of UTF-8 text.
int utf16_length(QByteArrayView utf8);

// The `limit` rows of 0..rows-1 with the greatest length(row), longest first, ties in row order.
template <typename Length> QList<int> longest_rows(int rows, int limit, Length length) {
    std::vector<std::pair<int, int>> found; // (-length, row), so the smallest pair is the longest text
    found.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        found.emplace_back(-int(length(row)), row);
    }
    const auto keep = found.begin() + std::min<std::ptrdiff_t>(limit, std::ptrdiff_t(found.size()));
    std::partial_sort(found.begin(), keep, found.end());
    QList<int> result;
    result.reserve(keep - found.begin());
    for (auto it = found.begin(); it != keep; ++it) {
        result.append(it->second);
    }
    return result;
}

// A table whose resize-to-contents columns are measured on the few longest cells the model names,
// not on a thousand rows at every reload, sorting switch or re-sort. A text once measured keeps its
// width until the look (style sheet or font) changes, so a reload whose widest texts are already known
// measures nothing.
class FittedTableView final : public QTableView {
    Q_OBJECT

public:
    explicit FittedTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

protected:
    int sizeHintForColumn(int column) const override;
    void changeEvent(QEvent* event) override;

private slots:
    void forget_widths();
    void forget_measures();

private:
    int measure(const WidestRowsSource& source, int column) const;

    // Per column: the width for the current rows (-1: not known), and the measured texts.
    mutable std::vector<int> widths_;
    mutable std::vector<QHash<QString, int>> measured_;
};
