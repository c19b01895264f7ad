#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class DatabaseManager;
class QFrame;
class ReportCharts;
class QWidget;

// Read-only summary of the active company's ledger: figure cards and charts, read once while the window
// is built. Building throws when the ledger cannot be read or no company is recorded.
class ReportsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ReportsDialog(QWidget* parent = nullptr);

    // A card: the icon, then the title above the value in the card's colour (#rrggbb).
    static QFrame* create_info_card(const QString& title, const QString& value, const QString& color,
                                    const QString& icon);

private:
    void setup_ui();
    QWidget* create_overview_tab();
    QWidget* create_trends_tab();
    QWidget* create_debtors_tab();
    // The aging tab is filled when it is first shown: its walk over the ledger need not delay the others.
    QWidget* create_aging_tab();
    void fill_aging_tab();
    // The active company's id, looked up afresh for every query.
    qint64 company_id();

    DatabaseManager& db;
    QString charts_missing_; // why there are no charts
    const ReportCharts* charts_ = nullptr;
    QWidget* aging_tab_ = nullptr;
};
