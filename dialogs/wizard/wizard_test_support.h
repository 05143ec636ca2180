#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"

// The real engine with the built-in English texts for the lifetime of the object.
struct EnglishEngineSession {
    EnglishEngineSession() {
        InitEngine();
        LoadLanguageText(BuiltInLanguageText());
    }
    ~EnglishEngineSession() { ShutdownEngine(); }
    EnglishEngineSession(const EnglishEngineSession&) = delete;
    EnglishEngineSession& operator=(const EnglishEngineSession&) = delete;
};

// Keeps a picture of the window in the build folder's screenshots/wizards, found from the test
// program's own folder (build/dialogs, build/app): the main frame moves the current folder.
inline void KeepScreenshot(QWidget* window, const QString& name) {
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("../screenshots/wizards"));
    window->grab().save(folder.filePath(QStringLiteral("../screenshots/wizards/") + name + ".png"));
}
