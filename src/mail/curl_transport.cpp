// The mail module: the SMTP exchange through libcurl, loaded by the program on the first send or connection
// test (utils/mail_transport.h). The message itself is built by EmailSender in the core.
#include "mail/curl_transport.h"
#include "utils/email_sender.h"

#include <QDeadlineTimer>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// curl_global_init is not thread-safe: it runs once, before the first handle.
void ensure_curl_ready() {
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (ready != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(ready));
    }
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using SlistHandle = std::unique_ptr<curl_slist, SlistDeleter>;

struct Message {
    QByteArray bytes;
    qsizetype sent = 0;
};

size_t read_message(char* buffer, size_t size, size_t count, void* user) {
    auto* message = static_cast<Message*>(user);
    const size_t room = size * count;
    const auto left = size_t(message->bytes.size() - message->sent);
    const size_t n = std::min(room, left);
    memcpy(buffer, message->bytes.constData() + message->sent, n);
    message->sent += qsizetype(n);
    return n;
}

// Keeps the server's last refusal, so a failure can be reported with the server's code and text (the
// QUIT that follows a refusal would otherwise hide it), and whether a login was accepted. Only what the
// server sends is kept: the client's own lines would hold the login.
struct Transcript {
    QByteArray last_refusal;
    bool logged_in = false;
};

int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
        auto* transcript = static_cast<Transcript*>(user);
        const QByteArray reply = QByteArray(data, qsizetype(size)).trimmed();
        if (reply.startsWith('4') || reply.startsWith('5')) {
            transcript->last_refusal = reply;
        } else if (reply.startsWith("235")) {
            transcript->logged_in = true;
        }
    }
    return 0;
}

class Session {
public:
    Session(const QString& server, int port, const QString& username, const QString& password, const QString& ca_file)
        : curl_(curl_easy_init()) {
        errors_[0] = '\0';
        if (!curl_) {
            return;
        }
        CURL* c = curl_.get();
        QString host = server.trimmed();
        if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) {
            host = QLatin1Char('[') + host + QLatin1Char(']');
        }
        url_ = QStringLiteral("smtp://%1:%2").arg(host).arg(port).toUtf8();
        user_ = username.toUtf8();
        password_ = password.toUtf8();
        ca_file_ = ca_file.toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, url_.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca_file_.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.constData());
        }
        curl_easy_setopt(c, CURLOPT_USERNAME, user_.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password_.constData());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors_);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, on_debug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &transcript_);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    CURL* handle() const { return curl_.get(); }

    void set_limits(long connect_seconds, long reply_seconds, long total_seconds) {
        CURL* c = curl_.get();
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_seconds);
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, reply_seconds);
        if (total_seconds > 0) {
            curl_easy_setopt(c, CURLOPT_TIMEOUT, total_seconds);
        }
        // A transfer that stalls below one byte a second for a reply's time ends too.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, reply_seconds);
    }

    // curl goes on without a login when the server offers none: the message is stopped before the
    // envelope unless a login was accepted.
    void require_login() {
        curl_easy_setopt(curl_.get(), CURLOPT_PREREQFUNCTION, &Session::before_envelope);
        curl_easy_setopt(curl_.get(), CURLOPT_PREREQDATA, &transcript_);
    }

    bool logged_in() const { return transcript_.logged_in; }

    // The server refused for now (a 4xx reply), as opposed to for good.
    bool refused_for_now() const { return transcript_.last_refusal.startsWith('4'); }
    QString refusal() const { return QString::fromUtf8(transcript_.last_refusal); }

    // The client's description of a failure; with the server's reply when the server refused something.
    QString error_text(CURLcode code) const {
        QString text = QString::fromUtf8(errors_).trimmed();
        if (text.isEmpty()) {
            text = QString::fromUtf8(curl_easy_strerror(code));
        }
        const QByteArray& reply = transcript_.last_refusal;
        if (!reply.isEmpty()) {
            const QString reply_text = QString::fromUtf8(reply);
            if (!text.contains(reply_text)) {
                text += QStringLiteral(" (") + reply_text + QLatin1Char(')');
            }
        }
        return text;
    }

private:
    static int before_envelope(void* transcript, char*, char*, int, int) {
        return static_cast<const Transcript*>(transcript)->logged_in ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }

    CurlHandle curl_;
    QByteArray url_;
    QByteArray user_;
    QByteArray password_;
    QByteArray ca_file_;
    char errors_[CURL_ERROR_SIZE];
    Transcript transcript_;
};

const QString kNoLoginText = QStringLiteral("Sunucu kimlik doğrulama sunmadı, giriş yapılamadı.");

// A login refused for now (a 4xx reply) is no wrong password: the operator waits instead of changing it.
QString for_now_text(const QString& reply) {
    return QStringLiteral("Sunucu girişi şu an geçici olarak kabul etmiyor (%1). Lütfen bir süre sonra tekrar "
                          "deneyin.")
        .arg(reply);
}

// Failures inside the SMTP dialogue itself, as opposed to reaching the server or securing the line.
bool is_dialogue_failure(CURLcode code) {
    switch (code) {
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_AUTH_ERROR:
        return true;
    default:
        return false;
    }
}

// Ends a connect-only session the way a client should; the answer is awaited briefly, never required.
void send_quit(CURL* curl) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) {
        return;
    }
    const char quit[] = "QUIT\r\n";
    size_t sent = 0;
    if (curl_easy_send(curl, quit, sizeof quit - 1, &sent) != CURLE_OK) {
        return;
    }
    char reply[256];
    const QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        size_t got = 0;
        if (curl_easy_recv(curl, reply, sizeof reply, &got) != CURLE_AGAIN) {
            return;
        }
        QThread::msleep(10);
    }
}
} // namespace

std::pair<bool, QString> CurlTransport::send(const SmtpAccount& account, const QByteArray& mail_from,
                                             const QStringList& mailboxes, const QByteArray& text) const {
    try {
        ensure_curl_ready();
        Session session(account.host, account.port, account.user, account.password, account.ca_file);
        CURL* curl = session.handle();
        if (!curl) {
            return {false, QStringLiteral("Beklenmeyen hata: SMTP istemcisi başlatılamadı.")};
        }
        session.set_limits(EmailSender::kSendConnectSeconds, EmailSender::kSendReplySeconds,
                           EmailSender::kSendTotalSeconds);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mail_from.constData());
        curl_slist* list = nullptr;
        for (const QString& address : mailboxes) {
            const QByteArray rcpt = '<' + address.toUtf8() + '>';
            curl_slist* grown = curl_slist_append(list, rcpt.constData());
            if (!grown) {
                curl_slist_free_all(list);
                return {false, QStringLiteral("Beklenmeyen hata: Bellek yetersiz.")};
            }
            list = grown;
        }
        const SlistHandle rcpt_list(list);
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt_list.get());
        Message message{text, 0};
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_message);
        curl_easy_setopt(curl, CURLOPT_READDATA, &message);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(text.size()));

        session.require_login();

        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK) {
            return {true, QStringLiteral("E-posta başarıyla gönderildi")};
        }
        if (code == CURLE_LOGIN_DENIED && session.refused_for_now()) {
            return {false, QStringLiteral("E-posta gönderme hatası: ") + for_now_text(session.refusal())};
        }
        if (code == CURLE_LOGIN_DENIED) {
            return {false, QStringLiteral("SMTP kimlik doğrulama hatası. Kullanıcı adı veya şifre hatalı.")};
        }
        if (code == CURLE_ABORTED_BY_CALLBACK && !session.logged_in()) {
            return {false, QStringLiteral("E-posta gönderme hatası: ") + kNoLoginText};
        }
        if (is_dialogue_failure(code)) {
            return {false, QStringLiteral("E-posta gönderme hatası: ") + session.error_text(code)};
        }
        return {false, QStringLiteral("Beklenmeyen hata: ") + session.error_text(code)};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Beklenmeyen hata: ") + QString::fromUtf8(e.what())};
    }
}

std::pair<bool, QString> CurlTransport::test_login(const SmtpAccount& account) const {
    try {
        ensure_curl_ready();
        Session session(account.host, account.port, account.user, account.password, account.ca_file);
        CURL* curl = session.handle();
        if (!curl) {
            return {false, QStringLiteral("Bağlantı hatası: SMTP istemcisi başlatılamadı.")};
        }
        session.set_limits(EmailSender::kTestSeconds, EmailSender::kTestSeconds, 0);
        // Greeting, STARTTLS and login only; no message.
        curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_LOGIN_DENIED && session.refused_for_now()) {
            return {false, QStringLiteral("Bağlantı hatası: ") + for_now_text(session.refusal())};
        }
        if (code == CURLE_LOGIN_DENIED) {
            return {false, QStringLiteral("Kimlik doğrulama hatası")};
        }
        if (code != CURLE_OK) {
            return {false, QStringLiteral("Bağlantı hatası: ") + session.error_text(code)};
        }
        // Without AUTH on offer curl skips the login silently; only a 235 proves it happened.
        long reply = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
        send_quit(curl);
        if (reply != 235) {
            return {false, QStringLiteral("Bağlantı hatası: ") + kNoLoginText};
        }
        return {true, QStringLiteral("Bağlantı başarılı")};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Bağlantı hatası: ") + QString::fromUtf8(e.what())};
    }
}
