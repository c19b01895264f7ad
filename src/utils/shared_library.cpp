/*
 * Opens a library the platform's way: by trying DLL names in order on Windows, by name and version
 * elsewhere.
 */
#include "utils/shared_library.h"

namespace shared_library {

bool open(QLibrary& library, const QStringList& windows_names, const QString& name, int version) {
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    Q_UNUSED(version);
    for (const QString& dll : windows_names) {
        library.setFileName(dll);
        if (library.load()) {
            return true;
        }
    }
    return false;
#else
    Q_UNUSED(windows_names);
    // Qt adds the platform's prefix and suffix: "foo" with version 2 is looked for as libfoo.so.2
    // on Linux.
    library.setFileNameAndVersion(name, version);
    return library.load();
#endif
}

} // namespace shared_library
