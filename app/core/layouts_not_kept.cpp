/*
 * Keeps, in the user's settings, the layouts handed to the running copy that could not be saved to
 * disk for the next copy, and reads them back for the next start's notice. Each layout is stored
 * in one list as the user sees it: its whole path, or the untitled name for a text starting with
 * '*'. The waiting-layouts file name and the reason are stored beside that list. Noting adds a
 * layout only once. Forgetting removes names and drops the whole group once the list is empty.
 */
#include "app/core/layouts_not_kept.h"

#include <QSettings>
#include <QStringList>
#include <cstdio>

#include "app/core/hand_over_queue.h"
#include "app/core/waiting_layouts.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The group holds all three keys. Removing it also clears the file and the reason, and a missing
// group means nothing is noted.
const char* const NotKeptGroup = "layoutsnotkept";
const char* const NotKeptLayoutsKey = "layoutsnotkept/layouts";
const char* const NotKeptFileKey = "layoutsnotkept/file";
const char* const NotKeptReasonKey = "layoutsnotkept/reason";

}  // namespace

QString LayoutShownWhole(const QByteArray& text) {
    return text.startsWith('*') ? LookupText("_FILENAME_UNTITLED") : ShownFileName(text);
}

void NoteLayoutNotKept(QSettings& settings, const QByteArray& text, const QString& why) {
    std::fprintf(stderr, "Tavrolin cannot keep the layout handed over to it (%s) in %s: %s\n",
                 qPrintable(HandedOverNames({text})), qPrintable(WaitingLayoutsFile()),
                 qPrintable(why));
    QStringList layouts = settings.value(NotKeptLayoutsKey).toStringList();
    // Named once, however often it was offered and handed over.
    if (!layouts.contains(LayoutShownWhole(text))) layouts << LayoutShownWhole(text);
    settings.setValue(NotKeptLayoutsKey, layouts);
    // Only the latest file and reason are kept, so a later note replaces an earlier layout's
    // reason.
    settings.setValue(NotKeptFileKey, ShownFileName(WaitingLayoutsFile()));
    settings.setValue(NotKeptReasonKey, VisibleText(why));
    // Written to disk now, since a copy ended by a signal may never reach a later write.
    settings.sync();
}

namespace {

// Takes the layouts, as shown, off those noted.
void ForgetShown(QSettings& settings, const QStringList& shown) {
    if (!settings.childGroups().contains(QLatin1String(NotKeptGroup))) return;
    QStringList layouts = settings.value(NotKeptLayoutsKey).toStringList();
    const qsizetype before = layouts.size();
    for (const QString& layout : shown) layouts.removeAll(layout);
    // No noted layout matched, so nothing is written.
    if (layouts.size() == before) return;
    if (layouts.isEmpty()) {
        // An empty list takes the file and reason with it, so a read finds no group and returns an
        // empty result.
        settings.remove(NotKeptGroup);
    } else {
        settings.setValue(NotKeptLayoutsKey, layouts);
    }
    settings.sync();
}

}  // namespace

void ForgetLayoutNotKept(QSettings& settings, const QByteArray& text) {
    ForgetShown(settings, {LayoutShownWhole(text)});
}

LayoutsNotKept ReadLayoutsNotKept(QSettings& settings) {
    if (!settings.childGroups().contains(QLatin1String(NotKeptGroup))) return {};
    return {settings.value(NotKeptLayoutsKey).toStringList(),
            settings.value(NotKeptFileKey).toString(), settings.value(NotKeptReasonKey).toString()};
}

void ForgetLayoutsNotKept(QSettings& settings, const LayoutsNotKept& told) {
    ForgetShown(settings, told.layouts);
}

QString NotKeptNotice(const LayoutsNotKept& notKept) {
    // The result is empty when no group was noted, and the start then has no notice to show.
    if (notKept.layouts.isEmpty()) return {};
    return LookupText("HANDOVER_NOT_KEPT_BY_LAST_COPY")
        .arg(notKept.layouts.join('\n'), notKept.file, notKept.reason);
}
