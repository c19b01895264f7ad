#pragma once

#include <QTableView>

#include <array>

// The main window's account table. Its columns size to their contents, and Qt measures those contents
// again each time sorting is switched off or on; the widths are kept until the rows or the look change,
// so one reload measures once.
class CariTableView final : public QTableView {
    Q_OBJECT

public:
    explicit CariTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

protected:
    int sizeHintForColumn(int column) const override;
    void changeEvent(QEvent* event) override;

private:
    void forget_widths();

    mutable std::array<int, 8> widths_{};
};
