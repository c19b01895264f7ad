/*
 * Puts a chosen logo file under a name built from the firm's id and hands back the path of that
 * copy. Each step that fails ends the work with its own message.
 */
#include "utils/company_logo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::pair<bool, QString> store_company_logo(const QString& source, qint64 firma_id, const QString& data_folder) {
    const QFileInfo chosen(source);
    if (!chosen.isFile()) {
        return {false, QStringLiteral("Logo dosyası bulunamadı: ") + QDir::toNativeSeparators(source)};
    }
    const QString logos = QDir(data_folder).filePath(QStringLiteral("logos"));
    if (!QDir().mkpath(logos)) {
        return {false, QStringLiteral("Logo klasörü oluşturulamadı: ") + QDir::toNativeSeparators(logos)};
    }
    // For firm 3, "a.b.PNG" gives "firma_3.PNG", and a file without a suffix gives plain
    // "firma_3".
    const QString suffix = chosen.suffix().isEmpty() ? QString() : QLatin1Char('.') + chosen.suffix();
    const QString target = QDir(logos).filePath(QStringLiteral("firma_") + QString::number(firma_id) + suffix);
    // Copying the file onto itself would first delete it.
    if (QFileInfo(target) == chosen ||
        (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == chosen.canonicalFilePath())) {
        return {true, target};
    }
    // QFile::copy() does not overwrite, so the old copy has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        return {false, QStringLiteral("Eski logo silinemedi: ") + QDir::toNativeSeparators(target)};
    }
    QFile original(source);
    if (!original.copy(target)) {
        return {false, QStringLiteral("Logo kopyalanamadı: ") + original.errorString()};
    }
    QFile copy(target);
    // The copy takes over the source's permissions, which may be read-only, so they are set before
    // opening for writing. setFileTime() needs the open file, and ReadWrite does not truncate it.
    if (!copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !copy.open(QIODevice::ReadWrite) ||
        !copy.setFileTime(chosen.lastModified(), QFileDevice::FileModificationTime)) {
        return {false, QStringLiteral("Logo kopyalanamadı: ") + copy.errorString()};
    }
    return {true, target};
}
