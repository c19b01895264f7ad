#pragma once

#include "database/db_manager.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <optional>

class CariTableModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();

    // Lists the company's accounts; with a search text only those whose title or code contains it.
    void load_cariler(const QString& arama = QString());
    // The account of the table's current row; no value when no row is current.
    std::optional<qint64> get_selected_cari_id() const;
    void update_status_bar();

public slots:
    void ara_cari(const QString& text);
    void show_context_menu(const QPoint& position);
    void cari_detay_ac();
    void yeni_cari_ekle();
    void cari_duzenle();
    void cari_sil();
    void guide_ac();
    void export_to_excel();
    void raporlar_ac();
    void toplu_ekstre_ac();
    void yil_devri_baslat();
    void ayarlar_ac();
    void on_tema_degisti(bool dark);
    void hakkinda();

protected:
    bool event(QEvent* event) override;

private:
    void setup_ui();
    QHBoxLayout* create_top_bar();
    void create_menu_bar();
    void load_logo();
    // Reads the company again and shows it: title, name, logo, list and status bar.
    void reload_firma();
    // New account without an id, else edits that account.
    void open_cari_dialog(std::optional<qint64> cari_id);

    QLabel* logo_label = nullptr;
    QLineEdit* search_input = nullptr;
    QTableView* table = nullptr;
    CariTableModel* model_ = nullptr;
    QStatusBar* status_bar = nullptr;

    DatabaseManager* db = nullptr;
    std::optional<RowMap> firma;
    std::optional<qint64> firma_id;
    QLabel* firma_label_ = nullptr;
};
