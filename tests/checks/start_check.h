#pragma once

#include <QByteArray>
#include <QString>

class MainFrame;

// Start check: when TAVROLIN_START_SCREENSHOT names a PNG path, the check program grabs the
// screen once the main window has settled, writes the picture, reports the window's title, menu
// bar and status bar on standard output, and closes the window as a user would.
// TAVROLIN_START_CHECK_MS sets how long it waits first (1500 ms when unset); with
// TAVROLIN_START_PLAY set the preview plays meanwhile, and the report waits until it has drawn
// ten frames and the timeline strip shows every thumbnail; with TAVROLIN_START_MESSAGES set, each
// message box, from the program's first moment on, is reported ("message: " and its text on one
// line) as soon as it shows and answered with OK, once the file TAVROLIN_START_ANSWER_AFTER names
// exists when that is set, and the report waits until no message box is open. These waits end
// after a minute at most. With TAVROLIN_START_DIALOG_UNTIL naming a file, the About box opens at
// once and stays open until that file exists and a handed-over layout waits behind it, which the
// status bar names ("status: "). With TAVROLIN_START_MENU_UNTIL naming a file, the menu bar's
// first menu opens once the window shows, the pointer rests on its first item that has a tip, and
// the menu stays open until that file exists and a handed-over layout waits behind it, which the
// status bar names beside the item's tip ("status: ", "tip: ", "note: whole"). With
// TAVROLIN_START_REPORT_AFTER naming a file, the report comes as soon as that file exists and no
// dialog is open nor a handed-over layout waits (the settle time is then the longest wait). Once
// the file TAVROLIN_START_MENU_AFTER names exists, the menu bar's first menu opens, is shot once
// it shows ("_menu.png"), reported ("menu: shown, " and its number of entries) and closed. The
// report ends with the modal dialog still open ("modal: none" when there is none) and the open
// layout's path as the system names it ("layout: ").
void ScheduleStartCheck(MainFrame* frame, const QString& pngPath);

// One line of a check's report on standard output, flushed at once so that a script reading it
// sees it even when the program is ended afterwards.
void ReportCheckLine(const QString& line);
// The same for a line of the system's bytes (a path that need not be UTF-8).
void ReportCheckBytes(const QByteArray& line);
