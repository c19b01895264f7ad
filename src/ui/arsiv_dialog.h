#pragma once

#include <QDialog>
#include <QString>

class DatabaseManager;
class QTableWidget;

// Read-only view of one account's archived transactions for one closed period.
class ArsivHareketDialog final : public QDialog {
    Q_OBJECT

public:
    ArsivHareketDialog(qint64 account_id, const QString& period, QWidget* parent = nullptr);

private:
    void setup_ui();
    void load_data();

    qint64 cari_id;
    QString donem;
    DatabaseManager& db;
    QTableWidget* table = nullptr;
};
