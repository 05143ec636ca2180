#pragma once

#include <QString>

// Texts for a file that failed to open, read or write, from what the engine recorded of its
// last failure: the file and the system's error. The reason is the system's own words for its
// error, in the language the system speaks to this user; the language file's for a file that
// is no regular file, an empty file and a layout cut short or damaged (with the line); else
// otherReason (a writer's or the image library's own message).

// What a message adds after the failure's own text: a paragraph naming the file and one with
// "Reason: " and the reason, each only when known.
QString FileFailureDetails(const QString& otherReason = QString());

// Only the reason's paragraph, for a message that names the file already; empty when no
// reason is known.
QString FileFailureReasonParagraph(const QString& otherReason = QString());

// Whether the last failure was met once the file had been written and had taken its name,
// replacing any older file of that name: it could not be read back or looked at there to check
// it (removed, changed, swapped, or its folder moved away), whatever the reason.
bool FileFailureAfterItsName();
