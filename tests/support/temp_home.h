#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh home folder for one test case: HOME (and APPDATA) point into a temporary folder, so the data
// folder, database, logos and backups are real files. The shared database is closed on both ends.
class TempHome final {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    // <home>/.kuveltaveresiye (or the APPDATA folder on Windows).
    QString data_folder() const;
    QString db_path() const;

private:
    QTemporaryDir dir_;
    QByteArray old_home_;
    QByteArray old_appdata_;
};
