#pragma once

// The floor of the account-list export: a bare libxlsxwriter write of the same cells, with the same
// formats, from plain structs filled beforehand.
#include "database/row_set.h"

#include <optional>
#include <string>
#include <vector>

struct PlainAccount {
    std::optional<std::string> cells[5]; // cari_kodu, unvan, yetkili, telefon, email
    double bakiye = 0;
    std::optional<std::string> son_islem;
};

// The cells of the data layer's account rows as plain UTF-8 strings.
std::vector<PlainAccount> plain_accounts(const RowSet& rows);

// Throws std::runtime_error when the workbook cannot be written.
void bare_write(const char* path, const std::vector<PlainAccount>& accounts, const std::string& title);
