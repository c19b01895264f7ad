#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

// Libraries opened when a feature first needs them, so that no start pays for loading them and all they
// pull in.
namespace shared_library {

// Opens the library: the first of the DLL names that loads on Windows, the name with its major version
// elsewhere.
bool open(QLibrary& library, const QStringList& windows_names, const QString& name, int version);

// Looks one function of an opened library up into a pointer of its own type.
template <typename Function> bool resolve(QLibrary& library, Function& function, const char* symbol) {
    function = reinterpret_cast<Function>(library.resolve(symbol));
    return function != nullptr;
}

} // namespace shared_library
