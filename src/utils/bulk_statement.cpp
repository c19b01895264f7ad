/*
 * Turns aging rows into accounts, splits a selection into those to mail and those to skip, and
 * sends the mails one after another. Run::start() leads to send_next(), which reads one account's
 * rows and hands them to a worker thread; its end reaches message_done(), which queues the next
 * send_next() until finish() closes the run. next_ is the position in plan_.to_send, and entries_
 * grows with it. Session outlives single runs and holds the ids already sent to, which plan()
 * consults and record() fills.
 */
#include "utils/bulk_statement.h"

#include "database/db_manager.h"
#include "utils/format.h"
#include "utils/settings.h"
#include "utils/statement.h"

#include <QRegularExpression>
#include <QThread>

namespace bulk_statement {

namespace {

const QString kSettingsMissing =
    QStringLiteral("SMTP ayarları eksik!\n\nLütfen Ayarlar menüsünden SMTP bilgilerini girin.");

// A key the row lacks gives an empty string.
QString text_of(const QVariantMap& row, const QString& key) {
    return row.value(key).toString();
}

} // namespace

bool Account::has_address() const {
    return email.trimmed().contains(QLatin1Char('@'));
}

// Keeps the order of the rows. The braces below fill Account by position, and three QString fields
// stand side by side, so reordering them in the struct would still compile but mix up the values.
QList<Account> accounts_from(const std::vector<AgingRow>& rows) {
    QList<Account> accounts;
    accounts.reserve(qsizetype(rows.size()));
    for (const AgingRow& row : rows) {
        accounts.append(
            {row.cari_id, row.cari_kodu, row.unvan, row.email.trimmed(), row.bakiye_kurus, row.yas_gun, row.dilim});
    }
    return accounts;
}

// value() gives an empty string for an index outside 0 to 3, negative ones included, where
// operator[] would not be allowed.
QString bucket_name(int dilim) {
    static const QStringList names = {QStringLiteral("0-30 Gün"), QStringLiteral("31-60 Gün"),
                                      QStringLiteral("61-90 Gün"), QStringLiteral("90+ Gün")};
    return names.value(dilim);
}

// Both limits are inclusive. The balance is compared in whole kuruş, and rounding matters: 0.29 *
// 100.0 is slightly below 29 as a double, so truncating would let 28 kuruş pass.
bool passes(const Account& account, const Filter& filter) {
    return account.bakiye_kurus >= std::llround(filter.min_bakiye * 100.0) && account.yas_gun >= filter.min_yas_gun;
}

// expand() pairs this list with its values by index, so the order here is part of the contract.
const QList<std::pair<QString, QString>>& placeholders() {
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("{unvan}"), QStringLiteral("carinin ünvanı")},
        {QStringLiteral("{bakiye}"), QStringLiteral("carinin bakiyesi, ör. 1,250.00 ₺")},
        {QStringLiteral("{firma}"), QStringLiteral("firmanızın adı")},
        {QStringLiteral("{tarih}"), QStringLiteral("bugünün tarihi, ör. 05.03.2025")},
    };
    return list;
}

QString expand(const QString& text, const Account& account, const Values& values) {
    // One value for each entry of placeholders(), in the same order; a new placeholder needs its
    // value here too, or the loop below reads past the array.
    const QString replacements[] = {account.unvan, format::amount(account.bakiye()) + QStringLiteral(" ₺"),
                                    values.firma, values.tarih.toString(QStringLiteral("dd.MM.yyyy"))};
    // One pass over the text, so a value that itself holds a placeholder's name stays as it is.
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        bool replaced = false;
        if (text[at] == QLatin1Char('{')) {
            for (qsizetype i = 0; i < placeholders().size(); ++i) {
                const QString& name = placeholders()[i].first;
                if (QStringView(text).mid(at).startsWith(name)) {
                    out += replacements[i];
                    at += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        // No known name starts here, so a single character is copied: "{x}" goes through
        // unchanged, brace first.
        if (!replaced) {
            out += text[at++];
        }
    }
    return out;
}

// A whole run of breaks and tabs becomes one blank, so "A\r\n\tB" gives "A B". Replacing after
// expand() is what catches breaks that come in with a value.
QString expand_subject(const QString& text, const Account& account, const Values& values) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t\\x{2028}\\x{2029}]+"));
    return expand(text, account, values).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString outcome_name(Outcome outcome) {
    switch (outcome) {
    case Outcome::Sent:
        return QStringLiteral("Gönderildi");
    case Outcome::Failed:
        return QStringLiteral("Gönderilemedi");
    case Outcome::Skipped:
        break;
    }
    return QStringLiteral("Atlandı");
}

// The address is tested first, so resend does not bring in an account without one. Nothing is
// marked as sent here; that waits for record().
Plan Session::plan(const QList<Account>& selected, bool resend) const {
    Plan plan;
    for (const Account& account : selected) {
        if (!account.has_address()) {
            plan.skipped.append({account, Outcome::Skipped, kNoAddress});
        } else if (!resend && was_sent(account.cari_id)) {
            plan.skipped.append({account, Outcome::Skipped, kAlreadySent});
        } else {
            plan.to_send.append(account);
        }
    }
    return plan;
}

// Failures are not remembered, so the next plan takes those accounts again without resend.
void Session::record(const Entry& entry) {
    if (entry.outcome == Outcome::Sent) {
        sent_.insert(entry.account.cari_id);
    }
}

// Server and user are checked before the password is asked for, so incomplete settings do not wait
// on the password store. A password that exists but can't be read gets its own message instead of
// the one about missing settings.
std::pair<std::optional<Smtp>, QString> read_smtp(DatabaseManager& db) {
    try {
        const QMap<QString, QString> stored = db.tum_ayarlari_getir();
        Smtp smtp = statement_mail::from_settings(stored, QString());
        if (smtp.server.isEmpty() || smtp.user.isEmpty()) {
            return {std::nullopt, kSettingsMissing};
        }
        const CredentialRead password = settings::smtp_password(db);
        if (password.unreadable()) {
            return {std::nullopt, QStringLiteral("SMTP şifresi parola deposundan okunamadı:\n") + password.reason};
        }
        smtp.password = password.secret;
        if (!statement_mail::is_complete(smtp)) {
            return {std::nullopt, kSettingsMissing};
        }
        return {smtp, QString()};
    } catch (const std::exception& e) {
        return {std::nullopt, QStringLiteral("SMTP ayarları okunamadı:\n") + QString::fromUtf8(e.what())};
    }
}

SendOne statement_sender() {
    return [](const Smtp& smtp, const QVariantMap& firma, const QVariantMap& cari, const QList<QVariantMap>& hareketler,
              const QString& to, const QString& subject, const QString& message) -> std::pair<bool, QString> {
        const statement_mail::Result result =
            statement_mail::send(firma, cari, hareketler, {to, subject, message}, smtp);
        return {result.ok, result.reason};
    };
}

// ---- The run ----

Run::Run(Session& session, Plan plan, Smtp smtp, QString subject, QString message, Values values, SendOne send,
         QObject* parent)
    : QObject(parent), session_(session), plan_(std::move(plan)), smtp_(std::move(smtp)), subject_(std::move(subject)),
      message_(std::move(message)), values_(std::move(values)), send_(std::move(send)) {}

// Once this object is gone the slot connected in send_next() no longer runs, so the thread must be
// waited for and freed here. Between messages worker_ is null.
Run::~Run() {
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

// next_ and cancelled_ are not reset, so one Run object serves one run. With nothing to send,
// finished() is emitted before this returns: connect the signals first.
void Run::start() {
    if (running_) {
        return;
    }
    running_ = true;
    entries_ = plan_.skipped;
    try {
        firma_ = DatabaseManager::instance().firma_getir().value_or(QVariantMap());
    } catch (const std::exception&) {
        firma_.clear(); // each account's read below reports the failure
    }
    // A name given by the caller wins; the stored one only fills a gap.
    if (values_.firma.isEmpty()) {
        values_.firma = text_of(firma_, QStringLiteral("firma_adi"));
    }
    emit progress(0, total());
    send_next();
}

// Only sets a flag, which send_next() looks at before it takes the next account.
void Run::cancel() {
    cancelled_ = true;
}

void Run::send_next() {
    if (cancelled_ || next_ >= total()) {
        finish();
        return;
    }
    const Account account = plan_.to_send[next_];
    QVariantMap cari;
    QList<QVariantMap> hareketler;
    try {
        DatabaseManager& db = DatabaseManager::instance();
        const auto found = db.cari_getir(account.cari_id);
        if (!found) {
            // The account may have been deleted since the plan was made; that counts as a failure
            // of this account, and the run goes on.
            message_done(account, {false, QStringLiteral("Cari bulunamadı!")});
            return;
        }
        cari = *found;
        hareketler = statement::row_maps(db.hareket_listele(account.cari_id));
    } catch (const std::exception& e) {
        message_done(account, {false, QString::fromUtf8(e.what())});
        return;
    }

    // Shared by the worker, which writes it, and the slot below, which reads it after the thread
    // is done.
    auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
    const QString subject = expand_subject(subject_, account, values_);
    const QString message = expand(message_, account, values_);
    // Everything is captured by value, so the thread uses no member of this object.
    worker_ =
        QThread::create([send = send_, smtp = smtp_, firma = firma_, cari, hareketler, to = account.email, subject,
                         message, result] { *result = send(smtp, firma, cari, hareketler, to, subject, message); });
    // With this as context the slot runs on this object's thread, not on the worker.
    connect(worker_, &QThread::finished, this, [this, account, result] {
        // finished is emitted while the thread is still winding down, and a running QThread must
        // not be deleted.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
        message_done(account, *result);
    });
    worker_->start();
}

// The entry is stored before progress() is emitted, so a slot already finds it in entries().
// Failures advance next_ as well and are not retried within the run.
void Run::message_done(const Account& account, const std::pair<bool, QString>& result) {
    const Entry entry{account, result.first ? Outcome::Sent : Outcome::Failed, result.second};
    session_.record(entry);
    entries_.append(entry);
    ++next_;
    emit progress(next_, total());
    // Queued, so a run of failures that need no server does not recurse.
    QMetaObject::invokeMethod(this, &Run::send_next, Qt::QueuedConnection);
}

// After a cancel with next_ at 2 of 5, accounts 2, 3 and 4 are entered as skipped; after a full
// run the loop adds nothing. running_ is cleared first, so a slot of finished() sees the run as
// over.
void Run::finish() {
    for (qsizetype i = next_; i < plan_.to_send.size(); ++i) {
        entries_.append({plan_.to_send[i], Outcome::Skipped, kCancelled});
    }
    running_ = false;
    emit finished();
}

} // namespace bulk_statement
