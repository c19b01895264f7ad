#pragma once

#include <QString>

#include <utility>

// Copies a chosen image into <data folder>/logos as "firma_<id>" + its last suffix (letter case kept),
// replacing an older copy, keeping the source's modification time, readable by its user only.
// The file that is already that copy is used in place. Returns (true, the copy's path) or (false, error).
std::pair<bool, QString> store_company_logo(const QString& source, qint64 firma_id, const QString& data_folder);
