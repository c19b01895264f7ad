/*
 * Gives tests access to widgets inside the main window without widening its interface; each lookup
 * searches the window again, and a name that matches nothing gives null.
 */
#pragma once

#include "ui/main_window.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>

// The main window's parts, found by their object names.
inline QTableView* table(const MainWindow& window) {
    return window.findChild<QTableView*>(QStringLiteral("table"));
}
inline QAbstractItemModel* model(const MainWindow& window) {
    // Needs the table to exist and returns whichever model the view holds at this call.
    return table(window)->model();
}
inline QLineEdit* search_input(const MainWindow& window) {
    return window.findChild<QLineEdit*>(QStringLiteral("search_input"));
}
inline QStatusBar* status_bar(const MainWindow& window) {
    return window.findChild<QStatusBar*>(QStringLiteral("status_bar"));
}
inline QLabel* logo_label(const MainWindow& window) {
    return window.findChild<QLabel*>(QStringLiteral("logo_label"));
}
