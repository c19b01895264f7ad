#include "utils/email_sender.h"
#include "utils/mail_transport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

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

        const mail_module::Loaded module = transport();
        if (!module.transport) {
            return {false, QStringLiteral("E-posta gönderme hatası: ") + module.error};
        }
        return module.transport->send(account(), '<' + sender.toUtf8() + '>', recipients, text);
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Beklenmeyen hata: ") + QString::fromUtf8(e.what())};
    }
}

std::pair<bool, QString> EmailSender::test_connection() {
    const mail_module::Loaded module = transport();
    if (!module.transport) {
        return {false, QStringLiteral("Bağlantı hatası: ") + module.error};
    }
    return module.transport->test_login(account());
}

SmtpAccount EmailSender::account() const {
    return {smtp_server, smtp_port, username, password, ca_file_};
}

mail_module::Loaded EmailSender::transport() const {
    return module_folder_.isEmpty() ? mail_module::load() : mail_module::load_from(module_folder_);
}
