#pragma once

#include "utils/statement.h"

#include <QDialog>
#include <QPoint>
#include <QVariantMap>

#include <optional>

class DatabaseManager;
class HareketTableModel;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QTableView;

// One account: its name, balance and current-period transactions, and the commands that add, edit and
// delete them. A double click on a carry-over row opens the archive of that period.
class CariDetayDialog final : public QDialog {
    Q_OBJECT

public:
    explicit CariDetayDialog(qint64 account_id, QWidget* parent = nullptr);

    // Rejected at once, without showing anything, when the account could not be read at opening.
    int exec() override;
    bool is_loaded() const { return !failed_; }

    std::optional<qint64> get_selected_hareket_id() const;
    // Asks for the statement's scope; nothing when cancelled or when no transaction is left (any message
    // has been shown).
    std::optional<statement::Selection> get_tarih_araligi_ve_hareketler();

public slots:
    void load_hareketler();
    void refresh();
    void borc_ekle();
    void tahsilat_ekle();
    void edit_hareket(int row, int column);
    void show_hareket_context_menu(const QPoint& position);
    void hareket_duzenle();
    void hareket_sil();
    void hareketleri_excele_aktar();
    void yazdir_onizleme();
    void ekstre_yazdir();
    void email_gonder();

private:
    void setup_ui();
    QGroupBox* create_info_box();
    void update_balance_labels();
    void run_hareket_dialog(const QString& islem_turu, std::optional<qint64> hareket_id = std::nullopt);
    void open_archive(const QString& aciklama);
    void add_excel_button();
    void add_statement_buttons();

    DatabaseManager& db;
    qint64 cari_id;
    QVariantMap cari;
    bool failed_ = false;

    QLabel* bakiye_label = nullptr;
    QLabel* detay_label = nullptr;
    // The commands row; the document and export buttons go after its stretch.
    QHBoxLayout* button_row_ = nullptr;
    QTableView* table = nullptr;
    HareketTableModel* model_ = nullptr;
};
