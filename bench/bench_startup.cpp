// Start-up time of the real program on the 1,000,000-transaction ledger, from process start to the first
// frame of the login window, and to the first frame of the main window after a login typed through
// XTEST; each beside startup_floor, launched in the same iterations in alternating order.
//
// BM_login_backup: the login with an automatic backup due beside the same login without one, from the
// Return that ends the password to the main window's first frame, on the shop and the large ledger; with
// the bytes the program read by the time the backup is written (/proc/PID/io: rchar counts every read
// call, read_bytes what came from the disk, the ledger's pages dropped from the page cache before each
// start), as multiples of the ledger file's size.
//
// BENCH_PROGRAM=PATH measures another build of the program (for figures before and after a change).
// Needs an X server without a window manager: xvfb-run -a build/bench/bench_startup

#include "database/db_manager.h"
#include "database/settings_keys.h"
#include "ledger_generator.h"
#include "utils/security.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kPassword[] = "benchpass";
const std::string kLoginTitle = "Kuvelta Veresiye 2.0 - Giriş";
const std::string kTitlePrefix = "Kuvelta Veresiye 2.0 - ";

// The large ledger, set up and logged-in-able, as the database of a throwaway home folder.
struct BenchHome {
    QTemporaryDir dir;
    QString database;

    explicit BenchHome(LedgerSize size = kLargeLedger, bool backup_due = false) {
        const QString source = cached_ledger(size);
        qputenv("HOME", dir.path().toUtf8());
        qputenv("APPDATA", dir.path().toUtf8());
        DatabaseManager::close();
        database = DatabaseManager::_get_db_path();
        QDir().mkpath(QFileInfo(database).absolutePath());
        QFile::remove(database);
        if (!QFile::copy(source, database)) {
            throw std::runtime_error("cannot copy the ledger");
        }
        DatabaseManager& db = DatabaseManager::instance();
        const qint64 firma_id = db.firma_getir()->value(QStringLiteral("id")).toLongLong();
        db.ayar_kaydet(settings_key::kMasterPassword, hash_password(QString::fromLatin1(kPassword)), firma_id);
        db.ayar_kaydet(settings_key::kDarkMode, settings_value::kOff, firma_id);
        db.ayar_kaydet(settings_key::kRecoveryPhrase, settings_value::kDefaultRecoveryPhrase, firma_id);
        // The everyday start: no automatic backup due (a due one copies the whole ledger first). With one
        // due: daily, and the backups folder is emptied before each start.
        db.ayar_kaydet(settings_key::kAutoBackup, backup_due ? settings_value::kOn : settings_value::kOff, firma_id);
        db.ayar_kaydet(settings_key::kBackupInterval, QStringLiteral("0"), firma_id);
        db.kurulum_tamamla();
        DatabaseManager::close();
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString backups() const { return QDir(QFileInfo(database).absolutePath()).filePath(QStringLiteral("backups")); }

    // Before a start: no backup left from the last one, and the ledger's pages out of the page cache.
    void prepare() const {
        QDir folder(backups());
        for (const QString& name : folder.entryList(QDir::Files)) {
            folder.remove(name);
        }
        const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY);
        if (fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
};

// What /proc/PID/io says the process read so far.
struct ReadBytes {
    double rchar = 0;
    double read_bytes = 0;
};
ReadBytes read_io(pid_t pid) {
    ReadBytes result;
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            result.rchar = value;
        } else if (key == "read_bytes:") {
            result.read_bytes = value;
        }
    }
    return result;
}

// Watches the X server as a compositor would: every top-level window gets a damage object when it is
// created, so its first drawing is seen however fast the client is.
class Screen final {
public:
    Screen() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            throw std::runtime_error("no X display: run under xvfb-run -a");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            throw std::runtime_error("the X server has no DAMAGE extension");
        }
        damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        net_wm_name_ = atom("_NET_WM_NAME");
        utf8_string_ = atom("UTF8_STRING");
        load_keyboard();
        xcb_flush(connection_);
    }
    ~Screen() { xcb_disconnect(connection_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Waits until a window whose title the test accepts draws for the first time; returns it and when.
    template <typename Accept>
    std::pair<xcb_window_t, Clock::time_point> first_frame(Accept accept, Clock::time_point deadline) {
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::optional<xcb_window_t> drawn = handle(event);
                free(event);
                if (drawn && accept(title(*drawn))) {
                    return {*drawn, Clock::now()};
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                throw std::runtime_error("no window appeared in time");
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&descriptor, 1, int(left));
        }
    }

    // Types ASCII text and Return into the window, as a keyboard does.
    void type(xcb_window_t window, const std::string& text) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        for (const char character : text) {
            press(uint32_t(static_cast<unsigned char>(character)));
        }
        press(0xff0d); // Return
        xcb_flush(connection_);
    }

    // Forgets whatever a finished run left behind.
    void settle() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event);
            free(event);
        }
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    void load_keyboard() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        first_keycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, first_keycode_, uint8_t(count)), nullptr);
        if (!reply) {
            throw std::runtime_error("cannot read the keyboard mapping");
        }
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        per_keycode_ = reply->keysyms_per_keycode;
        keysyms_.assign(symbols, symbols + count * per_keycode_);
        free(reply);
    }

    void press(uint32_t keysym) {
        for (size_t i = 0; i < keysyms_.size(); i += per_keycode_) {
            if (keysyms_[i] == keysym) {
                const auto keycode = uint8_t(first_keycode_ + i / per_keycode_);
                xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, root_, 0, 0, 0);
                xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root_, 0, 0, 0);
                return;
            }
        }
        throw std::runtime_error("a key of the password is not on the keyboard");
    }

    // Returns the window whose first drawing this event reports.
    std::optional<xcb_window_t> handle(const xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            const xcb_damage_damage_t damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection_);
        } else if (type == XCB_DESTROY_NOTIFY) {
            drawn_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        } else if (type == damage_event_) {
            const xcb_window_t window = reinterpret_cast<const xcb_damage_notify_event_t*>(event)->drawable;
            if (drawn_.insert(window).second) {
                return window;
            }
        }
        return std::nullopt;
    }

    std::string title(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, net_wm_name_, utf8_string_, 0, 256), nullptr);
        std::string result;
        if (reply) {
            result.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                          size_t(xcb_get_property_value_length(reply)));
            free(reply);
        }
        return result;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damage_event_ = 0;
    xcb_atom_t net_wm_name_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_string_ = XCB_ATOM_NONE;
    uint8_t first_keycode_ = 0;
    size_t per_keycode_ = 1;
    std::vector<xcb_keysym_t> keysyms_;
    std::set<xcb_window_t> drawn_;
};

enum class Until { Login, MainWindow };

// The environment of a child: the bench home, a real X display, the parent's other variables.
std::vector<std::string> child_environment(const BenchHome& home) {
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
            entry.rfind("HOME=", 0) != 0) {
            result.push_back(entry);
        }
    }
    result.push_back("QT_QPA_PLATFORM=xcb");
    result.push_back("HOME=" + home.dir.path().toStdString());
    result.push_back("XDG_RUNTIME_DIR=" + home.dir.filePath(QStringLiteral("runtime")).toStdString());
    return result;
}

struct Launch {
    double ms = 0;       // process start to the first frame of the window asked for
    double enter_ms = 0; // Return of the password to the main window's first frame
    ReadBytes io;        // read by the process by then
};

// The automatic backup is written under a .part name and renamed once whole.
bool backup_written(const BenchHome& home) {
    const QStringList names = QDir(home.backups()).entryList(QDir::Files);
    return names.size() == 1 && names.first().endsWith(QStringLiteral(".db"));
}

Launch launch(Screen& screen, const BenchHome& home, std::vector<std::string> command, Until until,
              std::chrono::milliseconds typing = {}, bool wait_for_backup = false) {
    std::vector<char*> argv;
    for (std::string& part : command) {
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment(home);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    screen.settle();
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    const auto deadline = start + std::chrono::seconds(60);
    Launch result;
    try {
        const auto [login, shown] =
            screen.first_frame([](const std::string& title) { return title == kLoginTitle; }, deadline);
        result.ms = std::chrono::duration<double, std::milli>(shown - start).count();
        if (until == Until::MainWindow) {
            std::this_thread::sleep_for(typing);
            screen.type(login, kPassword);
            const Clock::time_point entered = Clock::now();
            const auto main_window = screen.first_frame(
                [](const std::string& title) { return title.rfind(kTitlePrefix, 0) == 0 && title != kLoginTitle; },
                deadline);
            result.ms = std::chrono::duration<double, std::milli>(main_window.second - start).count();
            result.enter_ms = std::chrono::duration<double, std::milli>(main_window.second - entered).count();
        }
        while (wait_for_backup && !backup_written(home)) {
            if (Clock::now() > deadline) {
                throw std::runtime_error("the due backup was not taken");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result.io = read_io(pid);
    } catch (...) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

std::string program_path() {
    const char* other = std::getenv("BENCH_PROGRAM");
    return other && *other ? other : VERESIYE_PROGRAM;
}

void BM_startup(benchmark::State& state) {
    // Both live for the whole run: Xvfb resets itself when its last client leaves.
    static std::unique_ptr<BenchHome> home;
    static std::unique_ptr<Screen> screen;
    try {
        if (!home) {
            home = std::make_unique<BenchHome>();
        }
        if (!screen) {
            screen = std::make_unique<Screen>();
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const Until until = state.range(0) == 0 ? Until::Login : Until::MainWindow;
    const std::vector<std::string> program{program_path()};
    const std::vector<std::string> floor{STARTUP_FLOOR, home->database.toStdString(),
                                         until == Until::Login ? "login" : "main"};
    double program_total = 0;
    double floor_total = 0;
    try {
        // One untimed run of each, so neither pays for loading the libraries and the ledger from disk.
        launch(*screen, *home, program, until);
        launch(*screen, *home, floor, until);
        bool floor_first = false;
        for (auto _ : state) {
            double program_ms = 0;
            double floor_ms = 0;
            if (floor_first) {
                floor_ms = launch(*screen, *home, floor, until).ms;
                program_ms = launch(*screen, *home, program, until).ms;
            } else {
                program_ms = launch(*screen, *home, program, until).ms;
                floor_ms = launch(*screen, *home, floor, until).ms;
            }
            floor_first = !floor_first;
            state.SetIterationTime(program_ms / 1000.0);
            program_total += program_ms;
            floor_total += floor_ms;
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const auto iterations = double(state.iterations());
    state.counters["floor_ms"] = floor_total / iterations;
    state.counters["ratio"] = program_total / floor_total;
}
BENCHMARK(BM_startup)
    ->ArgName("main_window")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An operator takes a second or more to type a password, and the start-up check runs meanwhile; both
// logins wait as long before the password is typed.
constexpr std::chrono::milliseconds kTyping{1000};

void BM_login_backup(benchmark::State& state) {
    static std::unique_ptr<Screen> screen;
    const LedgerSize size = state.range(0) == 0 ? kShopLedger : kLargeLedger;
    std::unique_ptr<BenchHome> due;
    std::unique_ptr<BenchHome> plain;
    try {
        if (!screen) {
            screen = std::make_unique<Screen>();
        }
        due = std::make_unique<BenchHome>(size, true);
        plain = std::make_unique<BenchHome>(size, false);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const std::vector<std::string> program{program_path()};
    const double file_size = double(QFileInfo(due->database).size());
    std::vector<double> due_ms;
    std::vector<double> plain_ms;
    std::vector<double> rchar;
    std::vector<double> read_bytes;
    std::vector<double> plain_rchar;
    try {
        // One untimed run of each, so neither pays for loading the libraries from disk.
        due->prepare();
        launch(*screen, *due, program, Until::MainWindow, kTyping, true);
        plain->prepare();
        launch(*screen, *plain, program, Until::MainWindow);
        bool plain_first = false;
        for (auto _ : state) {
            const auto run_due = [&] {
                due->prepare();
                const Launch run = launch(*screen, *due, program, Until::MainWindow, kTyping, true);
                due_ms.push_back(run.enter_ms);
                rchar.push_back(run.io.rchar / file_size);
                read_bytes.push_back(run.io.read_bytes / file_size);
                state.SetIterationTime(run.enter_ms / 1000.0);
            };
            const auto run_plain = [&] {
                plain->prepare();
                const Launch run = launch(*screen, *plain, program, Until::MainWindow, kTyping);
                plain_ms.push_back(run.enter_ms);
                plain_rchar.push_back(run.io.rchar / file_size);
            };
            if (plain_first) {
                run_plain();
                run_due();
            } else {
                run_due();
                run_plain();
            }
            plain_first = !plain_first;
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["without_ms"] = median(plain_ms);
    state.counters["x_without"] = median(due_ms) / median(plain_ms);
    state.counters["file_MB"] = file_size / 1e6;
    state.counters["rchar_x_file"] = median(rchar);
    state.counters["read_bytes_x_file"] = median(read_bytes);
    state.counters["without_rchar_x_file"] = median(plain_rchar);
}
BENCHMARK(BM_login_backup)
    ->ArgName("large")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
