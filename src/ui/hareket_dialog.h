#pragma once

#include "utils/format.h"

#include <QDialog>
#include <QString>

#include <optional>

class DatabaseManager;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QPlainTextEdit;

// Records a new debt or payment against one account, or changes an existing transaction.
// Ends accepted only after the store succeeded.
class HareketDialog final : public QDialog {
    Q_OBJECT

public:
    HareketDialog(qint64 account_id, const QString& islem_turu = kind::kBorc, QWidget* parent = nullptr,
                  std::optional<qint64> transaction_id = std::nullopt);

    bool is_edit() const { return is_edit_; }

public slots:
    void save_hareket();

private:
    void setup_ui();
    void load_hareket_data();
    void apply_loaded(const QVariantMap& hareket);
    QString selected_kind() const;

    DatabaseManager& db;
    qint64 cari_id;
    std::optional<qint64> hareket_id;
    QString default_islem_turu;
    bool is_edit_;

    QComboBox* islem_turu_combo = nullptr;
    QDateEdit* tarih_input = nullptr;
    QDoubleSpinBox* tutar_input = nullptr;
    QPlainTextEdit* aciklama_input = nullptr;
};
