#include "ui/main_window.h"

MainWindow::MainWindow() { setWindowTitle(QStringLiteral("Kuvelta Veresiye 2.0 - ")); }
