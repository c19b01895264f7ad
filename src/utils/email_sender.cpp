#include "utils/email_sender.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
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

// Header lines stay within 78 characters: a header is written as tokens that unfold to the value with one
// blank between neighbours, and a line breaks (CRLF and a blank) between two tokens where the next would
// cross the limit. No token is longer than a line holds after its header's name.
constexpr qsizetype kHeaderLine = 78;
constexpr qsizetype kLongestToken = 60;

QByteArray folded(const QByteArray& name, const QList<QByteArray>& tokens) {
    QByteArray out;
    QByteArray line = name + ':';
    bool first = true;
    for (const QByteArray& token : tokens) {
        if (!first && line.size() + 1 + token.size() > kHeaderLine) {
            out += line + kCrlf;
            line.clear();
        }
        line += ' ' + token;
        first = false;
    }
    return out + line + kCrlf;
}

// RFC 2047 encoded words in UTF-8 (B encoding), never splitting a character. 39 bytes make a 64-character
// word, which fits after "Subject: "; 45 bytes, the most a word holds, make 72 characters.
QList<QByteArray> encoded_words(const QString& text, qsizetype max_bytes = 39) {
    QList<QByteArray> chunks(1);
    const QList<uint> code_points = text.toUcs4();
    for (const uint code_point : code_points) {
        const char32_t one[] = {char32_t(code_point)};
        const QByteArray bytes = QString::fromUcs4(one, 1).toUtf8();
        if (chunks.last().size() + bytes.size() > max_bytes) {
            chunks.append(QByteArray());
        }
        chunks.last() += bytes;
    }
    QList<QByteArray> words;
    for (const QByteArray& chunk : chunks) {
        words << "=?utf-8?b?" + chunk.toBase64() + "?=";
    }
    return words;
}

// A display name as encoded words, cut after a blank where it has to be cut: some readers (Python's
// address parser among them) keep the fold between two words of a name as a blank.
QList<QByteArray> encoded_phrase(const QString& name) {
    constexpr qsizetype kMaxBytes = 45;
    QList<QByteArray> words;
    QString chunk;
    for (const QString& word : name.split(QLatin1Char(' '))) {
        const QString candidate = chunk.isEmpty() ? word : chunk + QLatin1Char(' ') + word;
        if (candidate.toUtf8().size() < kMaxBytes || chunk.isEmpty()) { // room for the blank after it
            chunk = candidate;
            continue;
        }
        words << encoded_words(chunk + QLatin1Char(' '), kMaxBytes);
        chunk = word;
    }
    words << encoded_words(chunk, kMaxBytes);
    return words;
}

// ASCII text that reads back the same when written as words between folds: printable, single blanks
// only, no word too long for a line, nothing a reader would take for an encoded word.
bool foldable_as_is(const QString& text) {
    if (!is_plain_ascii(text) || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')) ||
        text.contains(QStringLiteral("  ")) || text.contains(QStringLiteral("=?"))) {
        return false;
    }
    const QStringList words = text.split(QLatin1Char(' '));
    return std::all_of(words.begin(), words.end(), [](const QString& w) { return w.size() <= kLongestToken; });
}

// An unstructured value (the subject): its words, or encoded words where the text cannot travel as it is.
QList<QByteArray> text_tokens(const QString& text) {
    if (!foldable_as_is(text)) {
        return encoded_words(text);
    }
    QList<QByteArray> tokens;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        tokens << word.toLatin1();
    }
    return tokens;
}

// A display name: plain words, one quoted string when it holds address punctuation (or a comma would split
// the header into two addresses), encoded words when it is not plain ASCII or too long to quote.
QList<QByteArray> display_name(const QString& name) {
    static const QRegularExpression specials(QStringLiteral("[()<>\\[\\]:;@\\\\,.\"]"));
    if (!is_plain_ascii(name)) {
        return encoded_phrase(name);
    }
    if (foldable_as_is(name) && !name.contains(specials)) {
        return text_tokens(name);
    }
    // A quoted string keeps every blank as typed.
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    if (quoted.size() + 2 > kLongestToken) {
        return encoded_phrase(name);
    }
    return {'"' + quoted.toLatin1() + '"'};
}

// One address of an address header: the display name's tokens, then the mailbox in angle brackets.
QList<QByteArray> address_tokens(const QString& name, const QString& mailbox) {
    QList<QByteArray> tokens = name.isEmpty() ? QList<QByteArray>() : display_name(name);
    tokens << '<' + mailbox.toUtf8() + '>';
    return tokens;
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

// The Content-Disposition header. A file name that is a short MIME token goes bare; any other (a blank, a
// ';', a Turkish letter, or too long for one line) in the RFC 2231 form, percent-encoded UTF-8 cut into
// numbered pieces that each fit a line.
QByteArray disposition_header(const QString& file_name) {
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&+\\-.^_`{|}~]+$"));
    const QByteArray bare = "Content-Disposition: attachment; filename= " + file_name.toLatin1();
    if (token.match(file_name).hasMatch() && bare.size() <= kHeaderLine) {
        return bare + kCrlf;
    }
    // Readers decode each piece on its own: a piece ends between characters.
    QList<QByteArray> pieces(1);
    for (const uint code_point : file_name.toUcs4()) {
        const char32_t one[] = {char32_t(code_point)};
        const QByteArray escaped = QString::fromUcs4(one, 1).toUtf8().toPercentEncoding();
        if (pieces.last().size() + escaped.size() > 48) {
            pieces.append(QByteArray());
        }
        pieces.last() += escaped;
    }
    QList<QByteArray> tokens{"attachment;"};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray value = (i == 0 ? "utf-8''" : "") + pieces[i] + (i + 1 < pieces.size() ? ";" : "");
        tokens << "filename*" + QByteArray::number(i) + "*=" + value;
    }
    return folded("Content-Disposition", tokens);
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

EmailSender::EmailSender(const QString& host, int port, const QString& user, const QString& secret)
    : smtp_server(host), smtp_port(port), username(user), password(secret) {}

namespace {

bool is_atext(QChar c) {
    static const QString punctuation = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || punctuation.contains(c);
}

// atext runs joined by single dots: the local part an envelope carries without quoting.
bool is_dot_atom(const QString& text) {
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')) ||
        text.contains(QStringLiteral(".."))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('.') || is_atext(c); });
}

// A host name of letters, digits and inner hyphens; a Turkish domain in its ASCII (IDNA) form.
QString ascii_domain(const QString& domain) {
    QString ace = is_plain_ascii(domain) ? domain : QString::fromLatin1(QUrl::toAce(domain));
    if (ace.isEmpty() || ace.size() > 253) {
        return QString();
    }
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    for (const QString& part : ace.split(QLatin1Char('.'))) {
        if (!label.match(part).hasMatch()) {
            return QString();
        }
    }
    return ace;
}

// The mailbox in the form the envelope carries, or empty when text is not one.
QString plain_mailbox(const QString& text) {
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at <= 0) {
        return QString();
    }
    const QString local = text.left(at);
    const QString domain = ascii_domain(text.mid(at + 1));
    if (local.size() > 64 || !is_dot_atom(local) || domain.isEmpty()) {
        return QString();
    }
    return local + QLatin1Char('@') + domain;
}

QString refusal(const QString& entry) {
    return QStringLiteral("\"%1\" geçerli bir e-posta adresi değil. Her adres ornek@firma.com biçiminde "
                          "olmalı; birden çok adres virgülle ayrılır.")
        .arg(entry.simplified());
}

} // namespace

bool EmailSender::is_mailbox(const QString& text) {
    return !plain_mailbox(text).isEmpty();
}

EmailSender::Recipients EmailSender::parse_recipients(const QString& to_email) {
    Recipients result;
    const QString text = one_line(to_email);
    // One entry: its display-name words, the address in angle brackets or bare, and whether anything
    // that belongs to no mailbox was seen (a stray bracket, an unclosed quote, text after the address).
    QString phrase;
    QString address;
    QString raw;
    bool angle = false;
    bool quoted = false;
    bool junk = false;
    const auto finish = [&] {
        if (!raw.trimmed().isEmpty() && result.error.isEmpty()) {
            const QString mailbox = plain_mailbox((angle ? address : phrase).trimmed());
            if (junk || mailbox.isEmpty() || (!angle && quoted)) {
                result.error = refusal(raw);
            } else {
                result.list.append({angle ? phrase.simplified() : QString(), mailbox});
            }
        }
        phrase.clear();
        address.clear();
        raw.clear();
        angle = quoted = junk = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            finish();
            continue;
        }
        const qsizetype start = i;
        if (c == QLatin1Char('"')) {
            // A quoted string: backslash escapes one character.
            QString content;
            bool closed = false;
            for (++i; i < text.size(); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
                    content += text.at(++i);
                } else if (text.at(i) == QLatin1Char('"')) {
                    closed = true;
                    break;
                } else {
                    content += text.at(i);
                }
            }
            junk = junk || !closed || angle;
            quoted = true;
            phrase += content;
        } else if (c == QLatin1Char('(')) {
            // A comment, nested or not, reads as a blank.
            int depth = 0;
            for (; i < text.size(); ++i) {
                const QChar d = text.at(i);
                if (d == QLatin1Char('\\')) {
                    ++i;
                } else if (d == QLatin1Char('(')) {
                    ++depth;
                } else if (d == QLatin1Char(')') && --depth == 0) {
                    break;
                }
            }
            junk = junk || depth != 0;
            if (!angle) {
                phrase += QLatin1Char(' ');
            }
        } else if (c == QLatin1Char('<')) {
            const qsizetype end = text.indexOf(QLatin1Char('>'), i);
            junk = junk || angle || end < 0;
            address = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            angle = true;
            i = end < 0 ? text.size() - 1 : end;
        } else if (c == QLatin1Char('>')) {
            junk = true;
        } else if (angle) {
            junk = junk || !c.isSpace();
        } else {
            phrase += c;
        }
        raw += text.mid(start, i - start + 1);
    }
    finish();
    if (result.error.isEmpty() && result.list.isEmpty()) {
        result.error = QStringLiteral("Alıcı adresi bulunamadı.");
    }
    if (!result.error.isEmpty()) {
        result.list.clear();
    }
    return result;
}

QStringList EmailSender::recipient_addresses(const QString& to_email) {
    QStringList addresses;
    for (const Recipient& recipient : parse_recipients(to_email).list) {
        addresses << recipient.mailbox;
    }
    return addresses;
}

std::pair<bool, QString> EmailSender::send_email(const QString& to_email, const QString& subject, const QString& body,
                                                 const QString& attachment_path, const QString& from_name) {
    try {
        ensure_curl_ready();
        const QString sender = one_line(username).trimmed();
        const Recipients parsed = parse_recipients(to_email);
        if (!parsed.error.isEmpty()) {
            return {false, QStringLiteral("E-posta gönderme hatası: ") + parsed.error};
        }
        QStringList recipients;
        for (const Recipient& recipient : parsed.list) {
            recipients << recipient.mailbox;
        }

        const QByteArray boundary = new_boundary();
        QByteArray text;
        text += "MIME-Version: 1.0" + kCrlf;
        text += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrlf;
        text += folded("From", address_tokens(one_line(from_name), sender));
        // The addresses the envelope names, each with its display name, a comma between them.
        QList<QByteArray> to_tokens;
        for (const Recipient& recipient : parsed.list) {
            if (!to_tokens.isEmpty()) {
                to_tokens.last() += ',';
            }
            to_tokens << address_tokens(recipient.name, recipient.mailbox);
        }
        text += folded("To", to_tokens);
        text += folded("Subject", text_tokens(one_line(subject)));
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
            text += disposition_header(QFileInfo(attachment_path).fileName()) + kCrlf;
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
