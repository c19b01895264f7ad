#pragma once

#include "utils/format.h"
#include "utils/transaction.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <optional>

class DatabaseManager;
class AmountInput;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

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
    void show_amount(double stored);
    QString selected_kind() const;
    // The form as it stands; the amount as typed, with the reason when it cannot be read.
    transaction::Form form(QString* amount_error) const;
    void show_understood_amount();

    DatabaseManager& db;
    qint64 cari_id;
    std::optional<qint64> hareket_id;
    QString default_islem_turu;
    bool is_edit_;
    // In edit mode: what the form showed right after loading; a save writes only the fields that differ
    // from it. No value while the stored row could not be read: the form must not overwrite it.
    std::optional<transaction::Form> shown_;

    QComboBox* islem_turu_combo = nullptr;
    QDateEdit* tarih_input = nullptr;
    AmountInput* tutar_input = nullptr;
    QLabel* tutar_okunan_ = nullptr; // what the amount field understood, as the operator types
    QPlainTextEdit* aciklama_input = nullptr;
    QPushButton* kaydet_button_ = nullptr;
};
