#include "utils/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace modules {

QString folder() {
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VERESIYE_MODULE_DIR)));
}

QObject* load(const QString& where, const QString& file_name, QString* error) {
    const QString path = QDir(where).filePath(file_name);
    // Never unloaded: what the module made lives as long as the program.
    auto* loader = new QPluginLoader(path);
    QObject* root = loader->instance();
    if (!root) {
        *error = QStringLiteral("(%1): %2").arg(QDir::toNativeSeparators(path), loader->errorString());
        delete loader;
    }
    return root;
}

} // namespace modules
