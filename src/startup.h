#pragma once

// The start-up sequence, run once the application object exists and is named; returns the exit code.
int run_startup();
