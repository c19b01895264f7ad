#pragma once

#include <QString>

// Operator text made fit to be part of a file name: path separators and the characters some file system
// refuses ("/\:*?"<>|" and control characters) become "_", so "A/B Ltd." gives "A_B Ltd." and a name can
// never point the file into another folder.
QString safe_file_name(const QString& text);
