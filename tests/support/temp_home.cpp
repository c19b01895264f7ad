/*
 * Points the home variables at a temporary folder for the object's lifetime and puts the old
 * values back afterwards.
 */
#include "support/temp_home.h"

#include "database/db_manager.h"

#include <QDir>

TempHome::TempHome() : old_home_(qgetenv("HOME")), old_appdata_(qgetenv("APPDATA")) {
    DatabaseManager::close();
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("APPDATA", dir_.path().toUtf8());
}

TempHome::~TempHome() {
    // Closed here because dir_ deletes the folder after this body, and the database file must not
    // be open then.
    DatabaseManager::close();
    qputenv("HOME", old_home_);
    qputenv("APPDATA", old_appdata_);
}

QString TempHome::data_folder() const {
#ifdef Q_OS_WIN
    return QDir(dir_.path()).filePath(QStringLiteral("KuveltaVeresiye"));
#else
    return QDir(dir_.path()).filePath(QStringLiteral(".kuveltaveresiye"));
#endif
}

QString TempHome::db_path() const {
    return QDir(data_folder()).filePath(QStringLiteral("kuvelta.db"));
}
