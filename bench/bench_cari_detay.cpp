// The detail window of an account with 50,000 transactions: opening it and refreshing after an edit,
// each interleaved with its floor: the same two statements run raw into plain structs behind a bare
// QTableView with the program's style sheet.
#include "database/db_manager.h"
#include "floor_window.h"
#include "interleave.h"
#include "ui/cari_detay.h"
#include "ui/styles.h"
#include "utils/format.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Also decides whether a kept ledger is reused: changing it makes the next run rebuild the data.
constexpr int kTransactions = 50'000;

// Built once (the per-insert totals trigger makes this take minutes) and kept under the temporary
// folder for later runs; the benchmarks edit one amount, which changes nothing they measure.
struct Ledger {
    // A fixed name rather than a random temporary one, so that a later run finds the same folder.
    QString home = QDir(QDir::tempPath()).filePath(QStringLiteral("kuvelta_bench_cari_detay_50k"));
    qint64 cari = 0;
    qint64 edited = 0;

    Ledger() {
        // Closed first, so that the instance() call below opens a database anew after the home
        // variables have changed.
        DatabaseManager::close();
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("APPDATA", home.toUtf8());
        auto& db = DatabaseManager::instance();
        // Finds the row to edit in a kept ledger. The rows were inserted one after another, so the
        // lowest id plus 25,000 is the row that the loop below remembers at i == 25,000.
        const RowList found = db.execute_query(
            QStringLiteral("SELECT cari_id, count(*) AS n, min(id) + ? AS edited FROM hareketler GROUP BY cari_id"),
            {kTransactions / 2});
        // Reused only when there is exactly one account with exactly the expected number of rows.
        // Anything else, such as an empty database, is filled again from the start.
        if (found.size() == 1 && found[0].value(QStringLiteral("n")).toInt() == kTransactions) {
            cari = found[0].value(QStringLiteral("cari_id")).toLongLong();
            edited = found[0].value(QStringLiteral("edited")).toLongLong();
            return;
        }
        db.execute_update(QStringLiteral("DELETE FROM hareketler"));
        const qint64 firma = db.firma_ekle(QStringLiteral("Firma"));
        cari = db.cari_ekle(firma, QStringLiteral("C1"), QStringLiteral("Büyük Müşteri"));
        // One transaction around the whole fill, which spares a commit for each of the 50,000
        // inserts.
        db.in_transaction([&] {
            for (int i = 0; i < kTransactions; ++i) {
                // The dates repeat after 1000 days, from 2022-01-01 to 2024-09-26, so 50 rows
                // share each date and the order within a day rests on the id.
                const QString tarih = QDate(2022, 1, 1).addDays(i % 1000).toString(QStringLiteral("yyyy-MM-dd"));
                const QString kind = i % 3 == 0 ? QStringLiteral("TAHSILAT") : QStringLiteral("BORC");
                const QVariant aciklama = i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("Fiş %1").arg(i));
                const qint64 id = db.hareket_ekle(cari, tarih, kind, 10.0 + i % 500, aciklama);
                // This row has i % 3 == 1 and i % 500 == 0, so it starts as a BORC of 10.0.
                if (i == kTransactions / 2) {
                    edited = id;
                }
            }
        });
    }
};

// Built on the first call, so the cost falls only on a run that uses it. That call also points the
// shared database at this ledger, so it has to come before anything that asks for the database
// path.
Ledger& ledger() {
    static Ledger shared;
    return shared;
}

// ---- The floor: the same two statements raw into plain structs behind a bare table ----

struct FloorRow {
    qint64 id = 0;
    QString tarih;
    QString islem_turu;
    double tutar = 0;
    QString aciklama;
};

class FloorModel final : public QAbstractTableModel {
public:
    // The rows must be swapped between the two reset calls, which tell an attached view to drop
    // its old indexes and read the model again.
    void set_rows(std::vector<FloorRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // A valid parent has no children, which makes this a flat table and not a tree.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    // The row is not checked against the size; the view is expected to ask only for indexes within
    // rowCount().
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        const FloorRow& row = rows_[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return row.tarih;
        case 1:
            return format::kind_name(row.islem_turu);
        case 2:
            return format::amount(row.tutar);
        default:
            // Column 3, the description. A NULL in the database and an empty text both show as a
            // dash.
            return row.aciklama.isEmpty() ? QStringLiteral("-") : row.aciklama;
        }
    }

private:
    std::vector<FloorRow> rows_;
};

// A bare dialog over its own connection: the account's sums in a label and its rows, newest first.
class FloorDialog final {
public:
    // Both statements are prepared once here and reused by every load(). The LEFT JOIN with
    // COALESCE still returns an account that has no totals row, with sums of 0.
    FloorDialog()
        : ledger_(DatabaseManager::_get_db_path()),
          account_(ledger_.prepare("SELECT c.*, COALESCE(t.toplam_borc, 0.0), COALESCE(t.toplam_alacak, 0.0), "
                                   "COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) "
                                   "FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id WHERE c.id = ?")),
          rows_(ledger_.prepare("SELECT * FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC, id DESC")) {}
    ~FloorDialog() {
        sqlite3_finalize(account_);
        sqlite3_finalize(rows_);
    }
    FloorDialog(const FloorDialog&) = delete;
    FloorDialog& operator=(const FloorDialog&) = delete;

    void load(qint64 cari, FloorModel& model, QLabel& balance) {
        sqlite3_bind_int64(account_, 1, cari);
        if (sqlite3_step(account_) == SQLITE_ROW) {
            // The balance is the last column of the query. Counting from the end keeps this right
            // when cariler gains columns, since c.* stands in front of it.
            const int n = sqlite3_column_count(account_);
            balance.setText(QStringLiteral("Bakiye: ₺") + format::amount(sqlite3_column_double(account_, n - 1)));
        }
        sqlite3_reset(account_);
        // Rows are collected in full before the model sees them, so the view is reset once per
        // load.
        std::vector<FloorRow> rows;
        sqlite3_bind_int64(rows_, 1, cari);
        while (sqlite3_step(rows_) == SQLITE_ROW) {
            // id, cari_id, tarih, islem_turu, tutar, aciklama
            rows.push_back({sqlite3_column_int64(rows_, 0), text_of(rows_, 2), text_of(rows_, 3),
                            sqlite3_column_double(rows_, 4), text_of(rows_, 5)});
        }
        sqlite3_reset(rows_);
        model.set_rows(std::move(rows));
    }

private:
    RawLedger ledger_;
    sqlite3_stmt* account_ = nullptr;
    sqlite3_stmt* rows_ = nullptr;
};

// The label and the table are children of dialog, which deletes them. dialog must therefore stay
// the first member, since the next two are created with it as parent.
struct FloorWindow {
    QDialog dialog;
    QLabel* balance = new QLabel(&dialog);
    QTableView* view = new QTableView(&dialog);
    FloorModel model;
    FloorWindow() {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(balance);
        layout->addWidget(view);
        view->setModel(&model);
        view->setAlternatingRowColors(true);
        // A fixed height for all rows, so the header does not size them by their contents.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(35);
        dialog.resize(900, 600);
    }
};

// Cycles through 100.0 to 106.0. Two rounds in a row never give the same amount, so each edit
// really changes the row.
void edit_one(int round) {
    DatabaseManager::instance().hareket_guncelle(ledger().edited, {{QStringLiteral("tutar"), 100.0 + round % 7}});
}

// Handles the events that are waiting, such as layout and painting, so that their cost falls
// inside the timed step.
void settle() {
    QApplication::processEvents();
}

// Opening the window for the account, shown, against the floor built and shown the same way.
void BM_CariDetay_Open(benchmark::State& state) {
    // Fetched before the floor is constructed, because the floor opens whatever database path is
    // current.
    const qint64 cari = ledger().cari;
    apply_theme(false);
    // Kept outside the timed steps: opening the connection and preparing the statements do not
    // count towards the floor.
    FloorDialog floor;
    interleave(state,
               {{"ours",
                 [&] {
                     // The dialog lives on the stack of the step, so its destruction is timed
                     // along with its opening. The same holds for the floor's window below.
                     CariDetayDialog dialog(cari);
                     dialog.resize(900, 600);
                     dialog.show();
                     settle();
                 }},
                {"floor",
                 [&] {
                     FloorWindow window;
                     floor.load(cari, window.model, *window.balance);
                     window.dialog.show();
                     settle();
                 }}},
               false);
}
BENCHMARK(BM_CariDetay_Open)->UseManualTime()->Unit(benchmark::kMillisecond);

// An amount edited, then the open window refreshed, against the floor reloading after the same edit.
void BM_CariDetay_RefreshAfterEdit(benchmark::State& state) {
    apply_theme(false);
    // The ledger() call here selects the database, so it has to stay ahead of the FloorDialog
    // below.
    CariDetayDialog dialog(ledger().cari);
    dialog.resize(900, 600);
    dialog.show();
    FloorDialog floor;
    FloorWindow window;
    window.dialog.show();
    settle();
    // Shared by both sides, so the amount moves on with every edit, whichever side made it.
    int round = 0;
    interleave(state,
               {{"ours",
                 [&] {
                     dialog.refresh();
                     settle();
                 },
                 [&] { edit_one(++round); }},
                {"floor",
                 [&] {
                     floor.load(ledger().cari, window.model, *window.balance);
                     settle();
                 },
                 [&] { edit_one(++round); }}},
               false);
}
BENCHMARK(BM_CariDetay_RefreshAfterEdit)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
