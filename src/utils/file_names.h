#pragma once

#include <QString>

namespace files {

// A file name built from operator text that stays one name in its folder on every system: path
// separators, characters that Windows or other file systems refuse, control characters, and a name of
// only dots become "_", so a code like "A/B" or "..\x" cannot write outside the chosen folder.
QString safe_file_name(const QString& name);

} // namespace files
