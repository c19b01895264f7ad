#include "utils/email_sender.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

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

// A header value never carries a line break of its own: it would start a header (or an SMTP command).
QString one_line(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

bool is_plain_ascii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

// RFC 2047 encoded words in UTF-8 (B encoding), each within the 75-character limit and never splitting
// a character, folded onto continuation lines.
QByteArray encoded_words(const QString& text) {
    constexpr qsizetype kMaxBytes = 45; // 60 base64 characters per word
    QList<QByteArray> words;
    QByteArray chunk;
    const QList<uint> code_points = text.toUcs4();
    for (const uint code_point : code_points) {
        const char32_t one[] = {char32_t(code_point)};
        const QByteArray bytes = QString::fromUcs4(one, 1).toUtf8();
        if (chunk.size() + bytes.size() > kMaxBytes) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) {
        words << chunk;
    }
    QByteArray out;
    for (const QByteArray& word : words) {
        if (!out.isEmpty()) {
            out += kCrlf + ' ';
        }
        out += "=?utf-8?b?" + word.toBase64() + "?=";
    }
    return out;
}

QByteArray header_text(const QString& text) {
    return is_plain_ascii(text) ? text.toLatin1() : encoded_words(text);
}

// A display name: encoded words when not ASCII; an ASCII name with address punctuation in it is quoted,
// or a comma would split the From header into two addresses.
QByteArray display_name(const QString& name) {
    if (!is_plain_ascii(name)) {
        return encoded_words(name);
    }
    static const QRegularExpression specials(QStringLiteral("[()<>\\[\\]:;@\\\\,.\"]"));
    if (!name.contains(specials)) {
        return name.toLatin1();
    }
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray base64_lines(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        out += encoded.mid(at, 76) + kCrlf;
    }
    return out;
}

// The file name as a Content-Disposition parameter: bare when it is a MIME token, otherwise the RFC 2231
// form, so a blank, a ';' or a Turkish letter in the name cannot break the header.
QByteArray disposition(const QString& file_name) {
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&+\\-.^_`{|}~]+$"));
    if (token.match(file_name).hasMatch()) {
        return "attachment; filename= " + file_name.toLatin1();
    }
    return "attachment; filename*=utf-8''" + file_name.toUtf8().toPercentEncoding();
}

QByteArray new_boundary() {
    QByteArray random(12, Qt::Uninitialized);
    for (char& c : random) {
        c = char(QRandomGenerator::global()->bounded(256));
    }
    return "==kuvelta_" + random.toHex() + "==";
}

struct Message {
    QByteArray bytes;
    qsizetype sent = 0;
};

size_t read_message(char* buffer, size_t size, size_t count, void* user) {
    auto* message = static_cast<Message*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = message->bytes.size() - message->sent;
    const qsizetype n = std::min(room, left);
    memcpy(buffer, message->bytes.constData() + message->sent, size_t(n));
    message->sent += n;
    return size_t(n);
}

// Keeps the server's last reply, so a refusal can be reported with its code and text. Only what the
// server sends is kept: the client's own lines would hold the login.
struct Transcript {
    QByteArray last_reply;
};

int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
        static_cast<Transcript*>(user)->last_reply = QByteArray(data, qsizetype(size)).trimmed();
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

    // The client's description of a failure; with the server's reply when the server refused something.
    QString error_text(CURLcode code) const {
        QString text = QString::fromUtf8(errors_).trimmed();
        if (text.isEmpty()) {
            text = QString::fromUtf8(curl_easy_strerror(code));
        }
        const QByteArray& reply = transcript_.last_reply;
        if (!reply.isEmpty() && (reply.startsWith('4') || reply.startsWith('5'))) {
            const QString reply_text = QString::fromUtf8(reply);
            if (!text.contains(reply_text)) {
                text += QStringLiteral(" (") + reply_text + QLatin1Char(')');
            }
        }
        return text;
    }

private:
    CurlHandle curl_;
    QByteArray url_;
    QByteArray user_;
    QByteArray password_;
    QByteArray ca_file_;
    char errors_[CURL_ERROR_SIZE];
    Transcript transcript_;
};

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

EmailSender::EmailSender(const QString& host, int port, const QString& user, const QString& secret)
    : smtp_server(host), smtp_port(port), username(user), password(secret) {}

QStringList EmailSender::recipient_addresses(const QString& to_email) {
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    static const QRegularExpression angle(QStringLiteral("<([^<>]*)>"));
    QStringList addresses;
    for (const QString& part : one_line(to_email).split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = angle.match(part);
        const QString address = (match.hasMatch() ? match.captured(1) : part).trimmed();
        if (!address.isEmpty()) {
            addresses << address;
        }
    }
    return addresses;
}

std::pair<bool, QString> EmailSender::send_email(const QString& to_email, const QString& subject, const QString& body,
                                                 const QString& attachment_path, const QString& from_name) {
    try {
        ensure_curl_ready();
        const QString sender = one_line(username).trimmed();
        const QStringList recipients = recipient_addresses(to_email);
        if (recipients.isEmpty()) {
            return {false, QStringLiteral("E-posta gönderme hatası: Alıcı adresi bulunamadı.")};
        }

        const QByteArray boundary = new_boundary();
        QByteArray text;
        text += "MIME-Version: 1.0" + kCrlf;
        text += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrlf;
        const QString name = one_line(from_name);
        text +=
            "From: " + (name.isEmpty() ? QByteArray() : display_name(name) + ' ') + '<' + sender.toUtf8() + '>' + kCrlf;
        text += "To: " + one_line(to_email).toUtf8() + kCrlf;
        text += "Subject: " + header_text(one_line(subject)) + kCrlf;
        text += kCrlf;

        text += "--" + boundary + kCrlf;
        text += "Content-Type: text/html; charset=\"utf-8\"" + kCrlf;
        text += "Content-Transfer-Encoding: base64" + kCrlf + kCrlf;
        text += base64_lines(body.toUtf8());

        if (!attachment_path.isEmpty() && QFileInfo::exists(attachment_path)) {
            QFile file(attachment_path);
            if (!file.open(QIODevice::ReadOnly)) {
                return {false, QStringLiteral("Beklenmeyen hata: Ek dosyası okunamadı: ") + file.errorString()};
            }
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                return {false, QStringLiteral("Beklenmeyen hata: Ek dosyası okunamadı: ") + file.errorString()};
            }
            text += "--" + boundary + kCrlf;
            text += "Content-Type: application/octet-stream" + kCrlf;
            text += "Content-Transfer-Encoding: base64" + kCrlf;
            text += "Content-Disposition: " + disposition(QFileInfo(attachment_path).fileName()) + kCrlf + kCrlf;
            text += base64_lines(bytes);
        }
        text += "--" + boundary + "--" + kCrlf;

        Session session(smtp_server, smtp_port, username, password, ca_file_);
        CURL* curl = session.handle();
        if (!curl) {
            return {false, QStringLiteral("Beklenmeyen hata: SMTP istemcisi başlatılamadı.")};
        }
        session.set_limits(kSendConnectSeconds, kSendReplySeconds, kSendTotalSeconds);
        const QByteArray mail_from = '<' + sender.toUtf8() + '>';
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mail_from.constData());
        curl_slist* list = nullptr;
        for (const QString& address : recipients) {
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

        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK) {
            return {true, QStringLiteral("E-posta başarıyla gönderildi")};
        }
        if (code == CURLE_LOGIN_DENIED) {
            return {false, QStringLiteral("SMTP kimlik doğrulama hatası. Kullanıcı adı veya şifre hatalı.")};
        }
        if (is_dialogue_failure(code)) {
            return {false, QStringLiteral("E-posta gönderme hatası: ") + session.error_text(code)};
        }
        return {false, QStringLiteral("Beklenmeyen hata: ") + session.error_text(code)};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Beklenmeyen hata: ") + QString::fromUtf8(e.what())};
    }
}

std::pair<bool, QString> EmailSender::test_connection() {
    try {
        ensure_curl_ready();
        Session session(smtp_server, smtp_port, username, password, ca_file_);
        CURL* curl = session.handle();
        if (!curl) {
            return {false, QStringLiteral("Bağlantı hatası: SMTP istemcisi başlatılamadı.")};
        }
        session.set_limits(kTestSeconds, kTestSeconds, 0);
        // Greeting, STARTTLS and login only; no message.
        curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
        const CURLcode code = curl_easy_perform(curl);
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
            return {false, QStringLiteral("Bağlantı hatası: Sunucu kimlik doğrulama sunmadı, giriş yapılamadı.")};
        }
        return {true, QStringLiteral("Bağlantı başarılı")};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Bağlantı hatası: ") + QString::fromUtf8(e.what())};
    }
}
