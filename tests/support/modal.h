#pragma once

#include <QWidget>

#include <functional>

// Acts on a child window that runs its own exec(): once a modal widget other than the current one is
// active, `action` runs on it (from the event loop, so exec() has started). Call before the code that
// opens the window. When none opens within `timeout_ms` the test fails at once; a window that opens later
// is closed, so a late dialog cannot hang the run.
void when_modal_opens(std::function<void(QWidget*)> action, int timeout_ms = 5000);
