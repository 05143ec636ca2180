#pragma once

#include <QByteArray>

class CommandRegistry;
class QMainWindow;
class QSettings;

// The saved toolbar state (section "CommandBars") and keyboard shortcuts (section "Shortcuts")
// are loaded only while beginner mode is off and the value "barstate" (three 32-bit words: a
// fixed mark, the beginner-mode flag, the version of the bar layout) equals the current one.
QByteArray CurrentBarState(bool beginnerMode);
bool BarStateMatches(const QByteArray& saved, bool beginnerMode);

// Written at close.
void SaveCommandBarState(QSettings& settings, const QMainWindow& window,
                         const CommandRegistry& registry, bool beginnerMode);
// At start, after the bars are built: true when the saved state was applied.
bool LoadCommandBarState(QSettings& settings, QMainWindow& window, CommandRegistry& registry,
                         bool beginnerMode);
