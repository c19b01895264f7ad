#include "utils/mail_transport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <mutex>

namespace mail_module {

QString folder() {
    // The same path from the program in the build tree and in an installation (see src/CMakeLists.txt).
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VERESIYE_MODULE_DIR)));
}

Loaded load_from(const QString& where) {
    const QString path = QDir(where).filePath(QStringLiteral(VERESIYE_MAIL_MODULE));
    Loaded result;
    // Never unloaded: the transport lives as long as the program.
    auto* loader = new QPluginLoader(path);
    QObject* root = loader->instance();
    if (root) {
        result.transport = qobject_cast<MailTransport*>(root);
    }
    if (!result.transport) {
        const QString reason = root ? QStringLiteral("beklenen arayüz yok") : loader->errorString();
        result.error =
            QStringLiteral("E-posta modülü yüklenemedi (%1): %2").arg(QDir::toNativeSeparators(path), reason);
        delete loader;
    }
    return result;
}

Loaded load() {
    static std::mutex guard;
    static Loaded loaded;
    const std::lock_guard lock(guard);
    // A module that was missing may be there at the next send (an installation being repaired).
    if (!loaded.transport) {
        loaded = load_from(folder());
    }
    return loaded;
}

} // namespace mail_module
