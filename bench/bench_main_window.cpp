// The main window on the generated ledgers, each figure interleaved with its floor in one run: a bare
// window that runs the same SQL raw into plain structs and shows them in the same order behind a
// QTableView with the program's style sheet, with the same totals query in its status bar.
// Argument large: 0 is the 500-account ledger, 1 the 10,000-account one. Counters: floor_ms is the
// floor's median, x_floor the ratio of the medians.
#include "database/db_manager.h"
#include "interleave.h"
#include "ledger_generator.h"
#include "ui/cari_table_model.h"
#include "ui/main_window.h"
#include "ui/styles.h"
#include "utils/format.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

LedgerSize size_of(int which) {
    return which == 0 ? kShopLedger : kLargeLedger;
}

// A ledger copied into a home folder of its own, opened as the program's database (one at a time).
struct Home {
    QTemporaryDir dir;
    QString db_path;
    explicit Home(int which) {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("APPDATA", dir.path().toUtf8());
        DatabaseManager::close();
        db_path = DatabaseManager::_get_db_path();
        QFile::remove(db_path);
        if (!QFile::copy(cached_ledger(size_of(which)), db_path)) {
            throw std::runtime_error("cannot copy the ledger");
        }
        QFile::setPermissions(db_path, QFile::ReadOwner | QFile::WriteOwner);
    }
};

std::unique_ptr<Home> homes[2];
int current = -1;

Home& open_ledger(int which) {
    if (!homes[which]) {
        homes[which] = std::make_unique<Home>(which);
        current = -1;
    }
    if (current != which) {
        qputenv("HOME", homes[which]->dir.path().toUtf8());
        qputenv("APPDATA", homes[which]->dir.path().toUtf8());
        DatabaseManager::close();
        DatabaseManager::instance();
        apply_theme(false); // the look a login applies
        current = which;
    }
    return *homes[which];
}

void settle() {
    QApplication::processEvents();
}

// ---- The floor ----

struct FloorRow {
    qint64 id = 0;
    QString kod;
    QString unvan;
    double bakiye = 0;
    QString son_islem;
};

class FloorModel final : public QAbstractTableModel {
public:
    void set_rows(std::vector<FloorRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    std::vector<FloorRow>& rows() { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        const FloorRow& row = rows_[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return row.kod;
        case 1:
            return row.unvan;
        case 2:
            return format::amount(row.bakiye);
        default:
            return row.son_islem.isEmpty() ? QStringLiteral("-") : row.son_islem;
        }
    }

private:
    std::vector<FloorRow> rows_;
};

QString text_of(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return statement;
}

// The data layer's account list statement, without and with the search.
const char* const kList = "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, "
                          "t.son_islem AS son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                          "WHERE c.firma_id = ?1 ORDER BY c.unvan";
const char* const kSearch = "SELECT c.*, COALESCE(t.toplam_borc, 0.0) - COALESCE(t.toplam_alacak, 0.0) AS bakiye, "
                            "t.son_islem AS son_islem FROM cariler c LEFT JOIN cari_toplamlari t ON t.cari_id = c.id "
                            "WHERE c.firma_id = ?1 AND (c.unvan LIKE '%' || ?2 || '%' OR c.cari_kodu LIKE '%' "
                            "|| ?2 || '%') ORDER BY c.unvan";
const char* const kTotals = "SELECT COALESCE(SUM(toplam_borc), 0.0), COALESCE(SUM(toplam_alacak), 0.0) "
                            "FROM cari_toplamlari WHERE firma_id = ?";

// A bare window over its own connection: a table of plain structs, sorted as the program shows them
// first (by code, descending) or by balance, and the status line.
class FloorWindow final {
public:
    explicit FloorWindow(const QString& db_path) {
        if (sqlite3_open_v2(db_path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error("cannot open the ledger");
        }
        list_ = prepare(db_, kList);
        search_ = prepare(db_, kSearch);
        totals_ = prepare(db_, kTotals);
        sqlite3_stmt* firma = prepare(db_, "SELECT id FROM firmalar WHERE aktif = 1 ORDER BY id LIMIT 1");
        if (sqlite3_step(firma) == SQLITE_ROW) {
            firma_id_ = sqlite3_column_int64(firma, 0);
        }
        sqlite3_finalize(firma);
        view_ = new QTableView(&window_);
        view_->setModel(&model_);
        view_->setAlternatingRowColors(true);
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view_->verticalHeader()->setDefaultSectionSize(40);
        window_.setCentralWidget(view_);
        window_.resize(1400, 900);
        window_.show();
    }
    ~FloorWindow() {
        for (sqlite3_stmt* statement : {list_, search_, totals_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(db_);
    }
    FloorWindow(const FloorWindow&) = delete;
    FloorWindow& operator=(const FloorWindow&) = delete;

    void by_balance(bool on) { by_balance_ = on; }

    // What one keystroke does: the list for the text, then the status line.
    void search(const QString& text) {
        const bool all = text.trimmed().isEmpty();
        sqlite3_stmt* statement = all ? list_ : search_;
        sqlite3_bind_int64(statement, 1, firma_id_);
        QByteArray needle;
        if (!all) {
            needle = text.toUtf8();
            sqlite3_bind_text(statement, 2, needle.constData(), int(needle.size()), SQLITE_STATIC);
        }
        std::vector<FloorRow> rows;
        rows.reserve(model_.rows().size());
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // cariler's own columns come first: id, firma_id, cari_kodu, unvan, ...; then bakiye, son_islem.
            const int columns = sqlite3_column_count(statement);
            rows.push_back({sqlite3_column_int64(statement, 0), text_of(statement, 2), text_of(statement, 3),
                            sqlite3_column_double(statement, columns - 2), text_of(statement, columns - 1)});
        }
        sqlite3_reset(statement);
        if (by_balance_) {
            std::stable_sort(rows.begin(), rows.end(),
                             [](const FloorRow& a, const FloorRow& b) { return a.bakiye < b.bakiye; });
        } else {
            std::stable_sort(rows.begin(), rows.end(), [](const FloorRow& a, const FloorRow& b) {
                return QString::compare(b.kod, a.kod, Qt::CaseSensitive) < 0;
            });
        }
        model_.set_rows(std::move(rows));

        sqlite3_bind_int64(totals_, 1, firma_id_);
        double borc = 0;
        double alacak = 0;
        if (sqlite3_step(totals_) == SQLITE_ROW) {
            borc = sqlite3_column_double(totals_, 0);
            alacak = sqlite3_column_double(totals_, 1);
        }
        sqlite3_reset(totals_);
        window_.statusBar()->showMessage(QStringLiteral("Hazır | %1 Kayıt Listelendi | Toplam Alacak: ₺%2 | "
                                                        "Toplam Borç: ₺%3")
                                             .arg(model_.rowCount())
                                             .arg(format::amount(alacak), format::amount(borc)));
    }
    int rows() const { return model_.rowCount(); }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
    sqlite3_stmt* search_ = nullptr;
    sqlite3_stmt* totals_ = nullptr;
    qint64 firma_id_ = 0;
    bool by_balance_ = false;
    QMainWindow window_;
    QTableView* view_ = nullptr;
    FloorModel model_;
};

// The real window, shown at the floor's size.
struct Program {
    MainWindow window;
    QLineEdit* search = nullptr;
    Program() {
        window.resize(1400, 900);
        window.show();
        search = window.findChild<QLineEdit*>();
        settle();
    }
    int rows() const { return window.findChild<QTableView*>()->model()->rowCount(); }
};

// One keystroke of the search field. Keystroke 0 clears a one-letter search (every account is listed
// and repainted), 1 types that letter into the empty field (most titles contain it).
void BM_keystroke(benchmark::State& state) {
    Home& home = open_ledger(int(state.range(0)));
    const bool clearing = state.range(1) == 0;
    const QString letter = QStringLiteral("a");
    Program program;
    FloorWindow floor(home.db_path);
    const QString before = clearing ? letter : QString();
    const QString after = clearing ? QString() : letter;
    interleave(state,
               {{"ours",
                 [&] {
                     program.search->setText(after);
                     settle();
                 },
                 [&] {
                     program.search->setText(before);
                     settle();
                 }},
                {"floor",
                 [&] {
                     floor.search(after);
                     settle();
                 },
                 [&] {
                     floor.search(before);
                     settle();
                 }}},
               false);
    state.counters["rows"] = program.rows();
    state.counters["floor_rows"] = floor.rows();
}
BENCHMARK(BM_keystroke)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"large", "typing"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The reload a command makes (every account, no search), in the first order and sorted by balance.
void BM_load_cariler(benchmark::State& state) {
    Home& home = open_ledger(int(state.range(0)));
    const bool by_balance = state.range(1) == 1;
    Program program;
    if (by_balance) {
        program.window.findChild<QTableView*>()->sortByColumn(CariTableModel::BakiyeColumn, Qt::AscendingOrder);
    }
    FloorWindow floor(home.db_path);
    floor.by_balance(by_balance);
    interleave(state,
               {{"ours",
                 [&] {
                     program.window.load_cariler();
                     settle();
                 }},
                {"floor",
                 [&] {
                     floor.search(QString());
                     settle();
                 }}},
               false);
    state.counters["rows"] = program.rows();
}
BENCHMARK(BM_load_cariler)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"large", "by_balance"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
