#pragma once

#include <QFileDevice>
#include <QFileInfo>
#include <QString>

#include <utility>

// File copies that keep what the operator's file had: its modification and access times and its mode bits.
// Never throw: each reports (success, Turkish message of the failure).
namespace files {

// The file's own mode bits. Qt's *User flags describe the running user's access (root may write anything)
// and would be written back as owner bits, so they are left out.
QFileDevice::Permissions mode_bits(const QFileInfo& info);

// Gives target the source's modification and access times, then the source's mode bits. The times go
// first: a read-only source makes the target read-only as well.
std::pair<bool, QString> copy_times_and_mode(const QString& source, const QString& target);

// Replaces target by a byte copy of source that keeps the times and mode bits the source had before.
std::pair<bool, QString> copy_file(const QString& source, const QString& target);

} // namespace files
