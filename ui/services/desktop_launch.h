#pragma once

#include <QString>

#include "ui/services/ui_services.h"

// Hands a local file's address to the desktop's launcher (xdg-open) and listens for its exit
// off the window's events, calling `ended` then, with the refusal where it reports that no
// program opens the file's type (3) or that the program it started failed (4); it says why
// otherwise only on its error output. Nothing waits for the launcher, which may run until the
// viewer it started is closed, and a launch still running when the program ends is left running,
// viewer and all. Where there is no xdg-open, the address goes to Qt's own launcher, which hears
// nothing back: `ended` hears of no refusal.
bool LaunchWithDesktop(const QString& url, DesktopLaunchEnded ended);
