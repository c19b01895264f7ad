/*
 * Loads the mail module, checks that its root object offers the MailTransport interface, and keeps
 * the first transport that loads, while a failed attempt is repeated on the next load.
 */
#include "utils/mail_transport.h"

#include "utils/modules.h"

#include <QDir>

#include <mutex>

namespace mail_module {

QString folder() {
    return modules::folder();
}

Loaded load_from(const QString& where) {
    Loaded result;
    QString reason;
    QObject* root = modules::load(where, QStringLiteral(VERESIYE_MAIL_MODULE), &reason);
    result.transport = qobject_cast<MailTransport*>(root);
    if (root && !result.transport) {
        reason = QStringLiteral("(%1): beklenen arayüz yok")
                     .arg(QDir::toNativeSeparators(QDir(where).filePath(QStringLiteral(VERESIYE_MAIL_MODULE))));
    }
    if (!result.transport) {
        result.error = QStringLiteral("E-posta modülü yüklenemedi ") + reason;
    }
    return result;
}

Loaded load() {
    static std::mutex guard;
    static Loaded loaded;
    const std::lock_guard lock(guard);
    // A module that was missing may be there at the next send (an installation being repaired).
    if (!loaded.transport) {
        // Held through the load, the lock makes a second caller wait and reuse a transport just
        // loaded.
        loaded = load_from(folder());
    }
    return loaded;
}

} // namespace mail_module
