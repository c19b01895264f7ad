#pragma once

#include <future>

// Takes the ledger's lock and opens it on a thread of its own: the lock file is synced to the disk, a wait
// that needs no display, so it goes beside the connection to one. Call before the application object.
std::future<void> open_ledger_early();

// The start-up sequence, run once the application object exists and is named; returns the exit code.
// A ledger opened early is waited for first, and its failure reported as one found here.
int run_startup(std::future<void> ledger = {});
