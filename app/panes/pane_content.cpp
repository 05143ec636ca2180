/*
 * Keeps a table of pane-content factories keyed by pane id and builds a pane's window from it. It
 * falls back to a PanePlaceholder when no usable factory is set or the one set returns null. The
 * placeholder shows a caption for the timeline and preview ids and empty text for any other.
 */
#include "app/panes/pane_content.h"

#include <map>

#include "app/workspace/window_rules.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"

namespace {

// A function-local static is created on first use, so registering does not depend on the order in
// which files are initialised.
std::map<int, PaneContentFactory>& Factories() {
    static std::map<int, PaneContentFactory> factories;
    return factories;
}

}  // namespace

void SetPaneContentFactory(int paneId, PaneContentFactory factory) {
    // A later call for the same id replaces the earlier factory; an empty function sends
    // MakePaneContent back to the placeholder.
    Factories()[paneId] = std::move(factory);
}

QWidget* MakePaneContent(int paneId, QWidget* parent) {
    const auto found = Factories().find(paneId);
    if (found != Factories().end() && found->second) {
        if (QWidget* widget = found->second(paneId, parent)) return widget;
    }
    return new PanePlaceholder(paneId, parent);
}

PanePlaceholder::PanePlaceholder(int paneId, QWidget* parent) : QLabel(parent), m_paneId(paneId) {
    setObjectName(QStringLiteral("PanePlaceholder"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMinimumSize(120, 80);
    markForRedraw();
}

// Only stores the frame; the text shows it after the next markForRedraw.
void PanePlaceholder::setCurrentFrame(int frame) {
    m_frame = frame;
}

void PanePlaceholder::markForRedraw() {
    switch (m_paneId) {
        case TimelinePaneId:
            setText(LookupText("CAPTION_TIMELINE") +
                    QStringLiteral(" (%1)").arg(TheEngine().GetMorphCount()));
            break;
        case PreviewPaneId:
            // The frame is counted from 1: frame 0 of a 30-frame layout reads "1 / 30".
            setText(
                LookupText("CAPTION_PREVIEW") +
                QStringLiteral("\n%1 / %2").arg(m_frame + 1).arg(TheEngine().GetTotalFrameCount()));
            break;
        default:
            setText(QString());
            break;
    }
    update();
}
