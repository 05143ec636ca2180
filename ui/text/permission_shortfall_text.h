#pragma once

#include <QString>

class QWidget;

// The warning at the end of a save or render that put files in place without all that was due to
// them (permission_shortfalls.h): each file, as shown, with why, in words the user can act on
// (a group they are not in, a file system that refused, a file removed meanwhile), and who can
// read it now (and change it, where anyone but its owner can), as read back from it; of one file
// in the singular. Empty when the last save or render put every file in place with what was due.
QString PermissionShortfallText();
// Shows that warning, where there is one, over the owner.
void TellPermissionShortfalls(QWidget* owner);
