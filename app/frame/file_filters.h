#pragma once

#include <QString>

// Turns a filter of "description|patterns|...||" pairs (patterns separated by ";") into a Qt
// file-dialog filter ("description (patterns);;...").
QString WindowsFilterToQt(const QString& filter);
