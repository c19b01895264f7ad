#pragma once

#include "utils/format.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <optional>

class DatabaseManager;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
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
    // What the form showed right after loading: a save writes only the fields that differ from it.
    struct Shown {
        int kind_index = 0;
        QDate tarih;
        double tutar = 0;
        QString aciklama;
    };
    QVariantMap changed_fields() const;

    DatabaseManager& db;
    qint64 cari_id;
    std::optional<qint64> hareket_id;
    QString default_islem_turu;
    bool is_edit_;
    // In edit mode: the stored row was read and shown; otherwise the form must not overwrite it.
    bool loaded_ = false;
    Shown shown_;

    QComboBox* islem_turu_combo = nullptr;
    QDateEdit* tarih_input = nullptr;
    QDoubleSpinBox* tutar_input = nullptr;
    QPlainTextEdit* aciklama_input = nullptr;
    QPushButton* kaydet_button_ = nullptr;
};
