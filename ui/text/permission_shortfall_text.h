#pragma once

#include <QString>

class QWidget;

// The warning at the end of a save or render that put files in place with less than their due
// permissions (the file system refused or ignored them): each file, as shown, with who can read
// it now. Empty when the last save or render put every file in place with what was due.
QString PermissionShortfallText();
// Shows that warning, where there is one, over the owner.
void TellPermissionShortfalls(QWidget* owner);
