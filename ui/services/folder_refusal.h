#pragma once

#include <QString>

// Why the folder refuses a new file, in the system's words ("Read-only file system", "No space
// left on device", "Permission denied"); empty when it takes one. A folder not made yet answers
// for the nearest one that exists, where it would be made.
QString WhyFolderRefusesFiles(const QString& folder);
