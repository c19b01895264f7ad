#pragma once

#include "database/db_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"

#include <QString>

// A fresh home with one company and one account in it, and every prompt answered from a script.
struct AccountFixture {
    explicit AccountFixture(const QString& unvan = QStringLiteral("Ali Veli"))
        : firma(db.firma_ekle(QStringLiteral("Firma"))), cari(db.cari_ekle(firma, QStringLiteral("C1"), unvan)) {}

    TempHome home;
    ScriptedPrompts prompts;
    DatabaseManager& db = DatabaseManager::instance();
    qint64 firma;
    qint64 cari;
};
