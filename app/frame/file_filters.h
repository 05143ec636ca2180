#pragma once

#include <QString>

// Turns a filter of "description|patterns|...||" pairs (patterns separated by ";") into a Qt
// file-dialog filter ("description (patterns);;...").
QString PipeFilterToQt(const QString& filter);
