/*
 * Copies files together with their times and permission bits, flushes a folder's entries to disk,
 * makes names that fit a byte limit, and reads small files and pictures. A copy runs in a fixed
 * order: the source's stamp is taken, the old target removed, the bytes copied, then the times and
 * finally the permissions applied. The copying and syncing steps return a flag with a message,
 * while the reading side returns an empty optional or a null image.
 */
#include "utils/files.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QTextBoundaryFinder>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

// What a copy takes over from its source, read before the copy itself reads the source (and moves its
// access time).
struct Stamp {
    QDateTime modified;
    QDateTime accessed;
    QFileDevice::Permissions mode;
};

Stamp stamp_of(const QString& path, std::optional<QFileDevice::Permissions> mode) {
    const QFileInfo info(path);
    return {info.lastModified(), info.lastRead(), mode.value_or(mode_bits(info))};
}

std::pair<bool, QString> apply(const Stamp& stamp, const QString& target) {
    // A read-only handle is enough for the owner to set the times, and it opens a read-only target too.
    QFile file(target);
    // setFileTime works only on an open file. The chain stops at the first step that fails, so
    // errorString tells of that step.
    if (!file.open(QIODevice::ReadOnly) || !file.setFileTime(stamp.modified, QFileDevice::FileModificationTime) ||
        !file.setFileTime(stamp.accessed, QFileDevice::FileAccessTime)) {
        return {false, QStringLiteral("Dosya zamanları aktarılamadı: %1").arg(file.errorString())};
    }
    file.close();
    if (!file.setPermissions(stamp.mode)) {
        return {false, QStringLiteral("İzinler aktarılamadı: %1").arg(file.errorString())};
    }
    return {true, QString()};
}

} // namespace

QFileDevice::Permissions mode_bits(const QFileInfo& info) {
    return info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

std::pair<bool, QString> copy_times_and_mode(const QString& source, const QString& target,
                                             std::optional<QFileDevice::Permissions> mode) {
    return apply(stamp_of(source, mode), target);
}

std::pair<bool, QString> copy_file(const QString& source, const QString& target,
                                   std::optional<QFileDevice::Permissions> mode) {
    const Stamp stamp = stamp_of(source, mode);
    // QFile::copy never overwrites, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        return {false, QStringLiteral("Hedef dosya silinemedi: %1").arg(target)};
    }
    QFile file(source);
    if (!file.copy(target)) {
        return {false, QStringLiteral("Dosya kopyalanamadı: %1").arg(file.errorString())};
    }
    return apply(stamp, target);
}

std::pair<bool, QString> sync_folder_of(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {true, QString()};
    }
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // errno is saved at once, since close may overwrite it.
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0 && error != EINVAL && error != EROFS && error != ENOTSUP) {
        return {false, QStringLiteral("Klasör diske yazılamadı: %1").arg(QString::fromLocal8Bit(std::strerror(error)))};
    }
#else
    Q_UNUSED(path)
#endif
    return {true, QString()};
}

QString cut_to_bytes(const QString& text, qsizetype max_bytes) {
    if (text.toUtf8().size() <= max_bytes) {
        return text;
    }
    // Grapheme boundaries keep a base letter and its combining marks, or a surrogate pair,
    // together.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary()) {
        // Each letter is measured as UTF-8: "aşb" cut to 2 bytes counts 1 for "a" and 3 with "ş",
        // so the loop stops with end at 1 and "a" is returned. A first letter over the limit gives
        // an empty text.
        bytes += QStringView(text).mid(end, at - end).toUtf8().size();
        if (bytes > max_bytes) {
            break;
        }
        end = at;
    }
    return text.left(end);
}

QString safe_file_name(const QString& name, qsizetype max_bytes) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        safe += (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) ? QLatin1Char('_') : c;
    }
    if (safe.toUtf8().size() > max_bytes) {
        // A short final suffix is the extension, which says what the file is: it stays.
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        // A leading dot is no extension, and a suffix counts only up to ten characters with its
        // dot; otherwise the whole name is the stem and is cut from its end.
        const QString extension = dot > 0 && safe.size() - dot <= 10 ? safe.mid(dot) : QString();
        // 150 ASCII letters plus ".pdf" with a limit of 140 leave room 136, so the result has 140
        // bytes.
        const qsizetype room = std::max<qsizetype>(1, max_bytes - extension.toUtf8().size());
        safe = cut_to_bytes(safe.left(safe.size() - extension.size()), room) + extension;
    }
    // Windows drops trailing dots and blanks, which would merge names; "." and ".." name folders.
    if (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' '))) {
        // Checked after the cut, which can itself leave a dot or blank at the end. Only the last
        // character changes, so ".." becomes "._", and one byte replaces one byte.
        safe.back() = QLatin1Char('_');
    }
    if (safe.isEmpty()) {
        safe = QStringLiteral("_");
    }
    return safe;
}

std::optional<QByteArray> read_small_file(const QString& path, qint64 max_bytes) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
#ifdef Q_OS_UNIX
    // Opened without blocking (a FIFO would wait for a writer for ever), then judged by what was opened, so
    // a name swapped between a look and the open cannot slip through.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Closes the descriptor on every way out below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > max_bytes) {
        return std::nullopt;
    }
    QByteArray bytes;
    // The size from fstat bounds the read: a file that grows meanwhile gives only its first
    // st_size bytes.
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // shrunk meanwhile: what was there
        }
        done += got;
    }
    bytes.truncate(done);
    return bytes;
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() && !QFileInfo(info.symLinkTarget()).isFile() || info.size() > max_bytes) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // One byte past the limit is asked for, so a file that grew after the size check shows itself
    // and is refused.
    QByteArray bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes) {
        return std::nullopt;
    }
    return bytes;
#endif
}

QImage read_logo(const QString& path) {
    const std::optional<QByteArray> bytes = read_small_file(path, kLogoMaxBytes);
    if (!bytes || bytes->isEmpty()) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Has to be set before read, which otherwise leaves the EXIF orientation unapplied.
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace files
