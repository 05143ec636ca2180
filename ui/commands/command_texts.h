#pragma once

#include <QString>

// Language texts of the command bars through the program's text helpers; a key the table lacks
// reads as the key itself.
QString CommandText(const QString& key);
QString CommandShortText(const QString& key);
QString CommandLongText(const QString& key);
bool HasCommandText(const QString& key);
