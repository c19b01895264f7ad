#pragma once

#include <QString>

class QObject;

// The program's modules: Qt plugins of our own, each behind a typed interface, loaded the first time their
// work is asked for so the start-up does not map the libraries they bring. They are installed in a folder
// of their own under the library folder and found from the program's folder by the same relative path in
// an installation and in the build tree.
namespace modules {

// The folder the program looks in.
QString folder();

// The module's object, loaded from folder and kept for the life of the program; null when it cannot be
// loaded or is not a module, with the reason in error (the loader's text and the file's path).
QObject* load(const QString& folder, const QString& file_name, QString* error);

} // namespace modules
