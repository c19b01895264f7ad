#pragma once

#include <QWidget>

#include <functional>

// Acts on a child window that runs its own exec(): once a modal widget other than the current one is
// active, `action` runs on it (from the event loop, so exec() has started). Call before the code that
// opens the window. Gives up after `timeout_ms` so a missing window fails the test instead of hanging it.
void when_modal_opens(std::function<void(QWidget*)> action, int timeout_ms = 5000);
