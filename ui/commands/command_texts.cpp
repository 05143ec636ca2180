/*
 * Maps command-bar language keys to the program's text lookup by handing the key over as UTF-8;
 * HasCommandText asks the engine for the text's size only, treating a return of 2 as missing.
 */
#include "ui/commands/command_texts.h"

#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"

QString CommandText(const QString& key) {
    return LookupText(key.toUtf8().constData());
}

QString CommandShortText(const QString& key) {
    return LookupShortText(key.toUtf8().constData());
}

QString CommandLongText(const QString& key) {
    return LookupLongText(key.toUtf8().constData());
}

bool HasCommandText(const QString& key) {
    int size = 0;
    return TheEngine().CopyLanguageText(key.toUtf8().constData(), nullptr, &size) != 2;
}
