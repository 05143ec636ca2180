/*
 * Builds and checks the 12-byte "barstate" tag that decides whether saved toolbar positions and
 * shortcuts are applied at start. CurrentBarState packs three little-endian 32-bit words, and
 * BarStateMatches compares a saved value's first 12 bytes with a freshly built tag. Saving writes
 * the window state, the shortcuts and the tag. Loading applies the first two only after the tag
 * matches.
 */
#include "app/commands/bar_state.h"

#include <QMainWindow>
#include <QSettings>
#include <QtEndian>

#include "ui/commands/command_registry.h"

namespace {

constexpr quint32 BarStateMark = 0x4c425654;  // "TVBL"
// Raised whenever the toolbars of the layout change, so an old arrangement is not forced on them.
constexpr quint32 BarLayoutVersion = 1;

}  // namespace

QByteArray CurrentBarState(bool beginnerMode) {
    QByteArray bytes(12, '\0');
    qToLittleEndian<quint32>(BarStateMark, bytes.data());
    qToLittleEndian<quint32>(beginnerMode ? 1 : 0, bytes.data() + 4);
    qToLittleEndian<quint32>(BarLayoutVersion, bytes.data() + 8);
    return bytes;
}

bool BarStateMatches(const QByteArray& saved, bool beginnerMode) {
    // Beginner mode never loads. A value shorter than 12 bytes is refused before left(12) could
    // compare a shorter prefix, while longer values pass on their first 12 bytes alone.
    if (beginnerMode || saved.size() < 12) return false;
    return saved.left(12) == CurrentBarState(beginnerMode);
}

void SaveCommandBarState(QSettings& settings, const QMainWindow& window,
                         const CommandRegistry& registry, bool beginnerMode) {
    // The same version number goes to restoreState, which refuses state that was saved under
    // another version.
    settings.setValue(QStringLiteral("CommandBars/state"), window.saveState(int(BarLayoutVersion)));
    SaveShortcuts(settings, registry.shortcuts());
    settings.setValue(QStringLiteral("barstate"), CurrentBarState(beginnerMode));
}

bool LoadCommandBarState(QSettings& settings, QMainWindow& window, CommandRegistry& registry,
                         bool beginnerMode) {
    if (!BarStateMatches(settings.value(QStringLiteral("barstate")).toByteArray(), beginnerMode))
        return false;
    window.restoreState(settings.value(QStringLiteral("CommandBars/state")).toByteArray(),
                        int(BarLayoutVersion));
    // Shortcuts are replaced only when a Shortcuts group exists; otherwise the registry keeps the
    // keys it has.
    if (settings.childGroups().contains(QStringLiteral("Shortcuts")))
        registry.setShortcuts(LoadShortcuts(settings, registry.layout()));
    return true;
}
