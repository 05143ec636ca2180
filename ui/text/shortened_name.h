#pragma once

#include <QString>

// A name for a message that stays readable however long the name is: names longer than
// `maxChars` keep their start and their end, with an ellipsis between. A surrogate pair is
// never split.
QString ShortenedName(const QString& name, int maxChars = 160);
