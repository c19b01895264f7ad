#pragma once

#include "database/aging.h"
#include "utils/statement_mail.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DatabaseManager;
class QThread;

// Every debtor's statement sent in one run: which accounts a run goes over, the one subject and message
// with each account's values put in, the rule that a window never sends twice to the same account unless
// asked, and the run itself, one message at a time off the GUI thread.
namespace bulk_statement {

// An account with a balance above zero, as the window lists it.
struct Account {
    qint64 cari_id = 0;
    QString cari_kodu;
    QString unvan;
    QString email;
    qint64 bakiye_kurus = 0;
    int yas_gun = 0;
    int dilim = 0;

    double bakiye() const { return double(bakiye_kurus) / 100.0; }
    // An address to send to: some text with an at sign in it.
    bool has_address() const;
};

// The debtors of the aging, oldest unpaid part first.
QList<Account> accounts_from(const std::vector<AgingRow>& rows);

// "0-30 Gün", "31-60 Gün", "61-90 Gün", "90+ Gün".
QString bucket_name(int dilim);

struct Filter {
    double min_bakiye = 0; // the balance at least this (in the amount shown, cents)
    int min_yas_gun = 0;   // the oldest unpaid part at least this many days old
};
bool passes(const Account& account, const Filter& filter);

// What the placeholders stand for besides the account.
struct Values {
    QString firma;
    QDate tarih = QDate::currentDate();
};

// {unvan}, {bakiye}, {firma}, {tarih}, each with what it is replaced by (for the help beside the editor).
const QList<std::pair<QString, QString>>& placeholders();

// The text with every placeholder replaced by the account's value; other braces stay as typed. The values
// go in as they are: the message becomes HTML later, where everything is escaped.
QString expand(const QString& text, const Account& account, const Values& values);
// The subject as one line: line breaks in it (or in a title put into it) become blanks.
QString expand_subject(const QString& text, const Account& account, const Values& values);

enum class Outcome { Sent, Failed, Skipped };
// "Gönderildi", "Gönderilemedi", "Atlandı".
QString outcome_name(Outcome outcome);

struct Entry {
    Account account;
    Outcome outcome = Outcome::Skipped;
    QString reason; // the server's words for a failure, why an account was skipped
};

inline const QString kNoAddress = QStringLiteral("E-posta adresi yok");
inline const QString kAlreadySent = QStringLiteral("Bu pencerede zaten gönderildi");
inline const QString kCancelled = QStringLiteral("Gönderim iptal edildi");

// What one run goes over, decided before it starts, in the order selected.
struct Plan {
    QList<Account> to_send;
    QList<Entry> skipped; // without an address, or sent already
};

// The runs of one window: it remembers who was sent to, so a second run skips them unless asked.
class Session final {
public:
    Plan plan(const QList<Account>& selected, bool resend) const;
    void record(const Entry& entry);
    bool was_sent(qint64 cari_id) const { return sent_.contains(cari_id); }

private:
    QSet<qint64> sent_;
};

// The SMTP account of a run, read once when it starts.
using Smtp = statement_mail::Smtp;

// The stored SMTP settings and the password, read once: the account, or why a run cannot start (Turkish).
std::pair<std::optional<Smtp>, QString> read_smtp(DatabaseManager& db);

// One message: the statement of the rows, attached to the letter. Runs on a worker thread, so it must not
// touch the data layer. (ok, the failure in the server's or the system's words).
using SendOne = std::function<std::pair<bool, QString>(
    const Smtp& smtp, const QVariantMap& firma, const QVariantMap& cari, const QList<QVariantMap>& hareketler,
    const QString& to, const QString& subject, const QString& message)>;
// The core mail job: the statement PDF in a private folder, sent through EmailSender, the folder removed.
SendOne statement_sender();

// A run over a plan: on the GUI thread it reads each account's rows, then sends on a worker thread, one
// message at a time, so the window keeps painting. cancel() stops after the message in flight.
class Run final : public QObject {
    Q_OBJECT

public:
    Run(Session& session, Plan plan, Smtp smtp, QString subject, QString message, Values values,
        SendOne send = statement_sender(), QObject* parent = nullptr);
    // Waits for the message in flight.
    ~Run() override;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void start();
    void cancel();
    bool running() const { return running_; }
    int total() const { return int(plan_.to_send.size()); }
    int done() const { return next_; }
    // The skipped first, then every account of the plan in order; complete once finished().
    const QList<Entry>& entries() const { return entries_; }

signals:
    // After each message: how many of total() were tried.
    void progress(int done, int total);
    void finished();

private:
    void send_next();
    void message_done(const Account& account, const std::pair<bool, QString>& result);
    void finish();

    Session& session_;
    Plan plan_;
    Smtp smtp_;
    QString subject_;
    QString message_;
    Values values_;
    SendOne send_;
    QVariantMap firma_;
    QList<Entry> entries_;
    int next_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
    QThread* worker_ = nullptr;
};

} // namespace bulk_statement
