#pragma once

#include <QString>

// Writes a realistic ledger straight into SQLite, reproducibly for a given seed: one company, the
// accounts (some without transactions) and transactions over the last `years` years with a realistic mix
// of kinds. The file gets the program's schema first (through DatabaseManager), so the result opens like
// any ledger the program wrote.
struct LedgerSize {
    int accounts;
    int transactions;
    int years;
};

inline constexpr LedgerSize kLargeLedger{10'000, 1'000'000, 3};
// The same accounts with a hundredth and five times the transactions, to show what grows with the ledger.
inline constexpr LedgerSize kSmallLedger{10'000, 10'000, 3};
inline constexpr LedgerSize kHugeLedger{10'000, 5'000'000, 3};
inline constexpr LedgerSize kShopLedger{500, 20'000, 3};

// Creates (or replaces) the database at db_path. Closes the shared DatabaseManager before and after.
void generate_ledger(const QString& db_path, LedgerSize size, unsigned seed = 42);

// A cached ledger for benchmarks: generated once per size and seed under the system's temporary folder,
// then reused; returns its path.
QString cached_ledger(LedgerSize size, unsigned seed = 42);

// Points HOME (and APPDATA) at `home`, closes the shared DatabaseManager and puts a copy of the cached
// ledger where the program looks for its database, readable by the owner only; returns that path.
// Throws std::runtime_error when the copy fails.
QString install_ledger(const QString& home, LedgerSize size);
