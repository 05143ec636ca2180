/*
 * Fetches command texts through the language table's copy functions, and falls back to the key
 * itself whenever a lookup fails.
 */
#include "app/commands/command_texts.h"

#include <string>

#include "engine/text/language_table.h"

namespace {

QString Lookup(const QString& key, int (*copy)(const char*, char*, int*)) {
    const QByteArray k = key.toUtf8();
    int size = 0;
    // A first call without a buffer must return 3 and a positive size, and only then is a buffer
    // of that size filled.
    if (copy(k.constData(), nullptr, &size) != 3 || size <= 0) return key;
    std::string buffer(size_t(size), '\0');
    if (copy(k.constData(), buffer.data(), &size) != 0) return key;
    return QString::fromUtf8(buffer.c_str());
}

}  // namespace

QString CommandText(const QString& key) {
    return Lookup(key, CopyLanguageText);
}
QString CommandShortText(const QString& key) {
    return Lookup(key, CopyShortLanguageText);
}
QString CommandLongText(const QString& key) {
    return Lookup(key, CopyLongLanguageText);
}
bool HasCommandText(const QString& key) {
    return HasLanguageKey(key.toStdString());
}
