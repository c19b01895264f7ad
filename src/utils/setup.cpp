#include "utils/setup.h"

#include "database/db_manager.h"
#include "utils/files.h"
#include "utils/security.h"
#include "utils/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <stdexcept>

namespace setup {

QString new_recovery_phrase() {
    static const QString kSymbols = QStringLiteral("acdefhjkmnprtuvwxy34679");
    QRandomGenerator* random = QRandomGenerator::system();
    QString phrase;
    for (int group = 0; group < 4; ++group) {
        if (group > 0) {
            phrase += QLatin1Char('-');
        }
        for (int i = 0; i < 4; ++i) {
            phrase += kSymbols.at(int(random->bounded(quint32(kSymbols.size()))));
        }
    }
    return phrase;
}

namespace {

// Optional text fields are stored as NULL, not as empty text.
QVariant optional_text(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

} // namespace

std::pair<bool, QString> copy_logo(qint64 firma_id, const QString& source_path) {
    const QFileInfo source(source_path);
    if (!source.isFile()) {
        return {false, QStringLiteral("Logo dosyası bulunamadı: ") + QDir::toNativeSeparators(source.filePath())};
    }
    QString logos;
    try {
        logos = QDir(DatabaseManager::data_folder()).filePath(QStringLiteral("logos"));
    } catch (const std::exception& failure) {
        return {false, QString::fromUtf8(failure.what())};
    }
    if (!QFileInfo(logos).isDir()) {
        if (!QDir().mkpath(logos)) {
            return {false, QStringLiteral("Logo klasörü oluşturulamadı: ") + QDir::toNativeSeparators(logos)};
        }
        QFile::setPermissions(logos, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString suffix = source.suffix();
    const QString target = QDir(logos).filePath(QStringLiteral("firma_") + QString::number(firma_id) +
                                                (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix));
    if (QFileInfo(target) == source) {
        // Chosen from the logos folder itself (left there by an earlier ledger): it is already in place,
        // and removing the old copy first would delete it.
        return {true, target};
    }
    // Like every file in the data folder, readable by its owner only, whatever the chosen file's bits.
    const auto [copied, error] =
        files::copy_file(source.filePath(), target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {copied, copied ? target : error};
}

std::pair<bool, QString> finish(const Values& values) {
    QString copied_logo;
    try {
        DatabaseManager& db = DatabaseManager::instance();
        // All or nothing: a failed finish leaves no company behind, so trying again makes only one.
        db.in_transaction([&] {
            const qint64 firma_id = db.firma_ekle(values.firma_adi.trimmed(), optional_text(values.yetkili),
                                                  optional_text(values.telefon), optional_text(values.adres));
            if (values.logo_path) {
                const auto [ok, logo] = copy_logo(firma_id, *values.logo_path);
                if (!ok) {
                    throw std::runtime_error(logo.toStdString());
                }
                // Only a copy made here is removed again when the finish fails, never the chosen file.
                if (QFileInfo(logo) != QFileInfo(*values.logo_path)) {
                    copied_logo = logo;
                }
                db.firma_guncelle(firma_id, {{QStringLiteral("logo_yolu"), logo}});
            }
            settings::set(db, settings::kMasterPassword, hash_password(values.password), firma_id);
            settings::set(db, settings::kDarkMode, false, firma_id);
            settings::set(db, settings::kAutoBackup, true, firma_id);
            settings::set(db, settings::kRecoveryPhrase,
                          values.recovery_phrase.isEmpty() ? new_recovery_phrase() : values.recovery_phrase, firma_id);
            db.kurulum_tamamla();
        });
    } catch (const std::exception& failure) {
        if (!copied_logo.isEmpty()) {
            QFile::remove(copied_logo);
        }
        return {false, QString::fromUtf8(failure.what())};
    }
    return {true, QString()};
}

} // namespace setup
