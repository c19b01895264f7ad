#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <optional>
#include <utility>

// File copies that keep what the operator's file had: its modification and access times and, unless the
// caller fixes them, its mode bits. Never throw: each reports (success, Turkish message of the failure).
namespace files {

// The file's own mode bits. Qt's *User flags describe the running user's access (root may write anything)
// and would be written back as owner bits, so they are left out.
QFileDevice::Permissions mode_bits(const QFileInfo& info);

// Gives target the source's modification and access times, then the source's mode bits (or `mode` when
// given). The times go first: a read-only source makes the target read-only as well.
std::pair<bool, QString> copy_times_and_mode(const QString& source, const QString& target,
                                             std::optional<QFileDevice::Permissions> mode = std::nullopt);

// Replaces target by a byte copy of source with the times the source had before the copy, and its mode
// bits (or `mode` when given).
std::pair<bool, QString> copy_file(const QString& source, const QString& target,
                                   std::optional<QFileDevice::Permissions> mode = std::nullopt);

// Makes the latest rename or new name in the folder of path survive a power cut, once path's own bytes
// are on disk (QSaveFile::commit syncs them before it moves the file into place). A folder that cannot be
// opened for this, or a file system that cannot sync folders, is left as it is; false only when the sync
// itself failed, with its message.
std::pair<bool, QString> sync_folder_of(const QString& path);

// The longest file name we make, in bytes of UTF-8: well under the 255 of the common file systems (and the
// 143 of an encrypted home folder), with room for the suffix a safe save adds to its temporary copy.
constexpr qsizetype kMaxFileNameBytes = 140;

// A file name built from operator text that stays one name in its folder on every system: path
// separators, characters that Windows or other file systems refuse, control characters, and a trailing dot
// or blank become "_", so a code like "A/B" or "..\x" cannot write outside the chosen folder. A name longer
// than max_bytes loses letters at the end of its stem; the extension stays.
QString safe_file_name(const QString& name, qsizetype max_bytes = kMaxFileNameBytes);

// The longest start of text, in whole letters, that takes at most max_bytes of UTF-8.
QString cut_to_bytes(const QString& text, qsizetype max_bytes);

// Largest logo file read; a logo is a small picture, and a path chosen long ago (or restored from a backup)
// may name anything by now.
inline constexpr qint64 kLogoMaxBytes = 16LL * 1024 * 1024;

// The bytes of path when it names a regular file of at most max_bytes, read without ever blocking: a FIFO,
// a device, a folder or a socket is refused before anything is read from it. No value otherwise.
std::optional<QByteArray> read_small_file(const QString& path, qint64 max_bytes);

// The company logo at path, turned as its EXIF orientation says; a null image when the path is empty,
// not a regular file of at most kLogoMaxBytes, or not a picture. Every reader of a logo goes through here.
QImage read_logo(const QString& path);

} // namespace files
