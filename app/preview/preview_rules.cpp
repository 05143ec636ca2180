/*
 * Pure rules behind the preview window: the shared settings record, the enabled and checked state
 * of each preview command, what a settings command changes and what the view must then redo, the
 * track bar's range and clamped frame, the time label text, the scroll ranges and where the frame
 * sits in the drawing area. None of these functions touches a widget. The view calls them with the
 * engine's numbers and applies the answers, and the tests call them directly. PreviewFrameRequest
 * and CentredFrameOrigin centre the frame the same way, the first as a clip offset for the
 * renderer and the second as a paint position.
 */
#include "app/preview/preview_rules.h"

#include <algorithm>

#include "ui/commands/command_ids.h"
#include "ui/text/text_helpers.h"

// A function-local static built on the first call; every caller gets the same object, so a setting
// changed in one preview window is still there when another opens.
PreviewSettings& ThePreviewSettings() {
    static PreviewSettings settings;
    return settings;
}

bool PreviewCommandState(CommandUpdate& u, const PreviewSettings& s, PreviewPlayback playback,
                         int frameCount) {
    // Any nonzero proof counts as proof; only 0 is draft.
    const bool draft = s.proof == 0;
    switch (u.id) {
        case ID_PREVIEW_PLAY:
            // Play is disabled only while the timer runs in a non-negative state (forward, turning
            // or restarting forward); running at -2, for example, leaves it enabled so the user
            // can switch direction.
            u.enabled = !(playback.running && playback.state >= 0);
            return true;
        case ID_PREVIEW_PLAYREV:
            u.enabled = !(playback.running && playback.state <= 0);
            return true;
        case ID_PREVIEW_STOP:
            u.enabled = playback.running;
            return true;
        // Always available: enabled is left as the update already holds it, and checked stays
        // unset.
        case ID_PREVIEW_PREVFRAME:
        case ID_PREVIEW_NEXTFRAME:
            return true;
        case ID_PREVIEW_PROOF:
            u.checked = !draft;
            return true;
        case ID_PREVIEW_DRAFT:
            u.checked = draft;
            return true;
        case ID_PREVIEW_DRAFT_1:
        case ID_PREVIEW_DRAFT_2:
        case ID_PREVIEW_DRAFT_3:
        case ID_PREVIEW_DRAFT_4:
        case ID_PREVIEW_DRAFT_5:
            // Relies on DRAFT_1..DRAFT_5 being consecutive ids: DRAFT_3 minus DRAFT_1 plus 1 is 3,
            // and with draftSpeed 3 that entry is checked. In proof mode none of the five is
            // checked.
            u.checked = draft && s.draftSpeed == u.id - ID_PREVIEW_DRAFT_1 + 1;
            return true;
        case ID_PREVIEW_STRETCH:
            // Stretch and the overlays are greyed in proof but still show their stored checked
            // state.
            u.enabled = draft;
            u.checked = s.stretch != 0;
            return true;
        case ID_PREVIEW_DOTS:
            u.enabled = draft;
            u.checked = s.dots != 0;
            return true;
        case ID_PREVIEW_LINES:
            u.enabled = draft;
            u.checked = s.lines != 0;
            return true;
        case ID_PREVIEW_TRIANGLES:
            u.enabled = draft;
            u.checked = s.triangles != 0;
            return true;
        case ID_PREVIEW_SLIDER:
        case ID_PREVIEW_TIMELABEL:
            // With no frames the slider and the time label are disabled.
            u.enabled = frameCount > 0;
            return true;
        default:
            return false;
    }
}

// The answer is the least the view must redo: proof, draft, speed and stretch change whether the
// frame is scrolled or fitted, so they need new scroll sizes; the overlays only change the pixels.
int ApplyPreviewSetting(int id, PreviewSettings& s) {
    switch (id) {
        case ID_PREVIEW_PROOF:
            s.proof = 1;
            return 2;
        case ID_PREVIEW_DRAFT:
            s.proof = 0;
            return 2;
        case ID_PREVIEW_DRAFT_1:
        case ID_PREVIEW_DRAFT_2:
        case ID_PREVIEW_DRAFT_3:
        case ID_PREVIEW_DRAFT_4:
        case ID_PREVIEW_DRAFT_5:
            s.proof = 0;
            s.draftSpeed = id - ID_PREVIEW_DRAFT_1 + 1;
            return 2;
        case ID_PREVIEW_STRETCH:
            s.stretch = s.stretch ? 0 : 1;
            return 2;
        case ID_PREVIEW_DOTS:
            s.dots = s.dots ? 0 : 1;
            return 1;
        case ID_PREVIEW_LINES:
            s.lines = s.lines ? 0 : 1;
            return 1;
        case ID_PREVIEW_TRIANGLES:
            s.triangles = s.triangles ? 0 : 1;
            return 1;
        default:
            return 0;
    }
}

// Example: 70 frames give maximum 69 and a tick every 70 / 25 + 1 = 3 frames. rangeChanged
// compares the bar's current maximum plus 1 with the count. With no frames the maximum is 0, the
// tick 1 and the bar disabled.
SliderPass PreviewSliderPass(int sliderMaximum, int frameCount, int* frame) {
    SliderPass pass;
    pass.enabled = frameCount > 0;
    pass.state.minimum = 0;
    pass.state.maximum = std::max(0, frameCount - 1);
    pass.state.tickFrequency = std::max(0, frameCount) / 25 + 1;
    pass.rangeChanged = sliderMaximum + 1 != frameCount;
    // A frame past the end moves to the last frame, or to 0 when there are fewer than two frames;
    // frameChanged tells the caller to repaint.
    if (*frame >= frameCount) {
        *frame = frameCount < 2 ? 0 : frameCount - 1;
        pass.frameChanged = true;
    }
    pass.state.position = *frame;
    return pass;
}

// The words come from LookupText, so the label follows the program's language; the frame is shown
// 1-based.
QString PreviewTimeLabel(int frame, int frameCount, double frameSeconds, double totalSeconds) {
    return LookupText("PREVIEW_TIMELABEL_FRAME") +
           QStringLiteral("%1/%2").arg(frame + 1).arg(frameCount) +
           LookupText("PREVIEW_TIMELABEL_TIME") + FormatTimeText(frameSeconds, false, false) +
           QStringLiteral(" (") + FormatTimeText(totalSeconds, false, false) + QStringLiteral(")");
}

// A stretched draft returns the default record, so scrolls stays false. Example: layout 640 x 480
// in a 300 x 200 client gives pages of 64 x 48 and lines of min(6, 30) x min(4, 20) = 6 x 4.
ScrollSizes PreviewScrollSizes(bool proof, bool stretch, QSize layout, QSize client) {
    ScrollSizes sizes;
    if (!proof && stretch) return sizes;
    sizes.scrolls = true;
    const int w = std::max(0, layout.width());
    const int h = std::max(0, layout.height());
    sizes.total = QSize(w, h);
    sizes.page = QSize(std::max(1, w / 10), std::max(1, h / 10));
    // The tenth of the client limits the line first; "at least 1" comes last so that a tiny
    // window never asks for a line step of 0.
    sizes.line = QSize(std::max(1, std::min(w / 100, client.width() / 10)),
                       std::max(1, std::min(h / 100, client.height() / 10)));
    return sizes;
}

// Example without fit: layout 100 x 50 in a 300 x 200 client leaves the area at 300 x 200, so dx =
// 100 and dy = 75 and the dirty rect shifts by (-100, -75). A layout larger than the client makes
// the area the layout, dx and dy are 0 and the clip is the dirty rect itself.
FrameRequest PreviewFrameRequest(bool fitToWindow, QSize layout, QSize client, QRect dirty) {
    FrameRequest r;
    if (fitToWindow) {
        r.area = client;
        r.request = client;
    } else {
        r.request = layout;
        r.area = client.expandedTo(layout);
    }
    const int dx = (r.area.width() - r.request.width()) / 2;
    const int dy = (r.area.height() - r.request.height()) / 2;
    r.clip = dirty.translated(-dx, -dy);
    return r;
}

// Integer halving rounds down: a 267-wide frame in a 300-wide area starts at 16. A frame wider
// than the area starts at 0 instead of going negative.
QPoint CentredFrameOrigin(QSize area, QSize frame) {
    return QPoint(std::max(0, (area.width() - frame.width()) / 2),
                  std::max(0, (area.height() - frame.height()) / 2));
}
