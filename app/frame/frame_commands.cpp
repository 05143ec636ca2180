/*
 * Maps the main frame's command ids to engine calls, optional hooks and frame settings, and fills
 * in the state of those commands' buttons and menu items. onCommand and onUpdateCommand both test
 * id ranges and lists, and return false for any id they do not know, so the next target can take
 * it. Both read the engine through TheEngine() and the frame's settings. The hooks are held by
 * reference and read at each call, so an empty hook makes its command a no-op that still counts as
 * handled. Commands that run dialogs end with settingsChanged.
 */
#include "app/frame/frame_commands.h"

#include <string>

#include "app/frame/main_frame.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

// Each fixed layout size command with its pixel size; onCommand applies it, and updateLayoutSize
// ticks the entry equal to the current size.
struct FixedSize {
    int id, width, height;
};
constexpr FixedSize FixedSizes[] = {{ID_TIMELINE_SIZE_640X480, 640, 480},
                                    {ID_TIMELINE_SIZE_320X240, 320, 240},
                                    {ID_TIMELINE_SIZE_160X120, 160, 120},
                                    {ID_TIMELINE_SIZE_80X60, 80, 60}};

// Relies on the tool ids running contiguously from ID_TOOLS_PAN to ID_TOOLS_DRAWLINES.
bool IsTool(int id) {
    return id >= ID_TOOLS_PAN && id <= ID_TOOLS_DRAWLINES;
}

// Render and sharing commands need an open layout holding at least one morph.
bool HasMorphs() {
    EngineApi& engine = TheEngine();
    return engine.IsLayoutOpen() && engine.GetMorphCount() > 0;
}

void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

FrameCommands::FrameCommands(MainFrame& frame, const Hooks& hooks)
    : m_frame(frame), m_hooks(hooks) {}

// Shared by onCommand, which opens the text looked up under the key, and onUpdateCommand, which
// then leaves the update untouched.
const char* FrameCommands::webLinkKey(int id) {
    switch (id) {
        case ID_HELP_HOMEPAGE:
            return "URL_HOME";
        case ID_HELP_FORUMS:
            return "URL_FORUMS";
        case ID_SHARE_TELLFRIEND:
            return "URL_FRIEND";
        case ID_SHARE_BLOG:
            return "URL_BLOG";
        case ID_SHARE_GALLERY:
            return "URL_GALLERY";
        default:
            return nullptr;
    }
}

// The mode is read before the dialog and compared after it. Settings are marked changed every
// time, but the bars are rebuilt and the frame follows the mode only when the dialog changed it,
// for example from 1 to 0.
void FrameCommands::runAroundBeginnerMode(const std::function<void()>& dialog) {
    const int before = TheEngine().GetBeginnerMode();
    Run(dialog);
    m_frame.settingsChanged();
    if (TheEngine().GetBeginnerMode() == before) return;
    Run(m_hooks.rebuildCommandBars);
    m_frame.followBeginnerMode();
}

void FrameCommands::selectTool(int id) {
    EngineApi& engine = TheEngine();
    // Focus and selection are cleared, with -1 for every index, before the tool changes; the tests
    // check this order.
    engine.SetDotFocus(-1, -1, -1, -1);
    engine.SetLineFocus(-1, -1, -1, -1);
    engine.ClearDotSelection();
    engine.ClearLineSelection();
    m_frame.setCurrentTool(id);
}

bool FrameCommands::onCommand(int id, const CommandArgs&) {
    EngineApi& engine = TheEngine();
    // Ranges and tables come before the switch; every id handled returns true even when its hook
    // is empty.
    if (IsTool(id)) {
        selectTool(id);
        return true;
    }
    if (const char* key = webLinkKey(id)) {
        // The address comes from the language table, which a language file can replace.
        OpenUrl(LookupText(key));
        return true;
    }
    for (const FixedSize& size : FixedSizes) {
        if (id == size.id) {
            // Each size change is closed with EndEdit, as is fitting to the pictures below.
            engine.SetLayoutSize(size.width, size.height);
            engine.EndEdit();
            return true;
        }
    }
    // Relies on contiguous style ids; the choice is stored and settingsChanged is called even
    // without an applyViewStyle hook.
    if (id >= ID_VIEW_STYLE_OFFICE2000 && id <= ID_VIEW_STYLE_NATIVE) {
        if (m_hooks.applyViewStyle) m_hooks.applyViewStyle(id);
        m_frame.settings().viewStyle = id;
        m_frame.settingsChanged();
        return true;
    }
    switch (id) {
        case ID_FILE_LAYOUTWIZARD:
            runAroundBeginnerMode(m_hooks.layoutWizard);
            return true;
        case ID_EDIT_PREFERENCES:
            runAroundBeginnerMode(m_hooks.preferences);
            return true;
        case ID_EDIT_UNDO:
        case ID_EDIT_REDO:
            // Step 0 is undone or redone, the same step whose name updateUndoRedo shows.
            if (id == ID_EDIT_UNDO)
                engine.PerformUndo(0);
            else
                engine.PerformRedo(0);
            Run(m_hooks.repairTimelineViews);
            return true;
        case ID_TIMELINE_OPTIONS:
            Run(m_hooks.timelineOptions);
            return true;
        case ID_FILE_RENDER:
        case ID_FILE_RENDERFRAME:
            // The render hook gets the command id, so one hook serves both a full render and a
            // single frame.
            if (m_hooks.render) m_hooks.render(id);
            return true;
        case ID_TIMELINE_SIZE_AUTO:
            engine.FitLayoutSizeToPictures();
            engine.EndEdit();
            return true;
        // The sharing dialogs keep addresses, sites and names among the settings; Customize
        // changes the command bars.
        case ID_SHARE_EMAILMORPH:
        case ID_SHARE_POSTMORPH:
            // Both email commands share one wizard; the flag is true only for posting.
            if (m_hooks.emailWizard) m_hooks.emailWizard(id == ID_SHARE_POSTMORPH);
            m_frame.settingsChanged();
            return true;
        case ID_SHARE_UPLOADMORPH:
            Run(m_hooks.uploadWizard);
            m_frame.settingsChanged();
            return true;
        case ID_SHARE_KEEPINFORMED:
            Run(m_hooks.emailSignup);
            m_frame.settingsChanged();
            return true;
        case XTP_ID_CUSTOMIZE:
            Run(m_hooks.customize);
            m_frame.settingsChanged();
            return true;
        // These only open their drop-down menus.
        case ID_VIEW_STYLE:
        case ID_VIEW_TABS:
        case ID_VIEW_TOOLBARS:
            return true;
        // The picture views' commands: nothing while no picture window takes them.
        case ID_MORPH_DOTSINPICS:
        case ID_MORPH_LINESINPICS:
        case ID_MORPH_TRISINPICS:
        case ID_PICTURE_ZOOM:
        case ID_PICTURE_INPUTMOVIE_SLIDER:
        case ID_PICTURE_INPUTMOVIE_TIMELABEL:
            return true;
        default:
            // Unknown ids return false so the command goes on to other targets.
            return false;
    }
}

// With no step, the captions are the plain texts and the item is disabled. Otherwise the step's
// name is appended with no separator, so "&Undo" and " Add Dot" give "&Undo Add Dot". The enabled
// description uses the short text, not the long one.
void FrameCommands::updateUndoRedo(CommandUpdate& update, bool redo) {
    EngineApi& engine = TheEngine();
    const char* key = redo ? "EDIT_REDO" : "EDIT_UNDO";
    const int count = redo ? engine.GetRedoCount() : engine.GetUndoCount();
    if (count < 1) {
        update.enabled = false;
        update.text = LookupText(key);
        update.toolTip = LookupShortText(key);
        update.description = LookupLongText(key);
        return;
    }
    std::string step;
    // Reads the name of step 0, the index onCommand passes to PerformUndo and PerformRedo, through
    // the buffer-and-size callback.
    QueryEngineText(
        [&](char* buffer, int* size) {
            return redo ? engine.GetRedoText(0, buffer, size) : engine.GetUndoText(0, buffer, size);
        },
        &step);
    const QString name = Utf8ToAnsi(step.c_str());
    update.enabled = true;
    update.text = LookupText(key) + name;
    update.toolTip = LookupShortText(key) + name;
    update.description = LookupShortText(key) + name;
}

void FrameCommands::updateLayoutSize(CommandUpdate& update) {
    EngineApi& engine = TheEngine();
    int state = 0;
    // A closed layout or a failing (non-zero) size-state query disables and unticks every size
    // entry.
    if (!engine.IsLayoutOpen() || engine.GetLayoutSizeState(&state) != 0) {
        update.enabled = false;
        update.checked = false;
        return;
    }
    // Automatic is enabled only for a state above 0 and ticked only at 2.
    if (update.id == ID_TIMELINE_SIZE_AUTO) {
        update.enabled = state > 0;
        update.checked = state == 2;
        return;
    }
    int width = 0, height = 0;
    engine.GetLayoutSize(&width, &height);
    bool match = false;
    // Only the entry with this update's id sets match, comparing its size with the layout's;
    // 321x240 matches no entry.
    for (const FixedSize& size : FixedSizes)
        if (size.id == update.id) match = size.width == width && size.height == height;
    update.enabled = true;
    // While the size follows the pictures no fixed size is ticked, even an equal one.
    update.checked = state != 2 && match;
}

bool FrameCommands::onUpdateCommand(CommandUpdate& update) {
    const int id = update.id;
    // Tools and the show-in-pictures commands are set disabled and unticked explicitly, not left
    // unset.
    if (IsTool(id) || id == ID_MORPH_DOTSINPICS || id == ID_MORPH_LINESINPICS ||
        id == ID_MORPH_TRISINPICS) {
        update.enabled = false;
        update.checked = false;
        return true;
    }
    // Web links keep the update as it arrives.
    if (webLinkKey(id)) return true;
    // Relies on the size ids running from ID_TIMELINE_SIZE_AUTO to ID_TIMELINE_SIZE_80X60.
    if (id >= ID_TIMELINE_SIZE_AUTO && id <= ID_TIMELINE_SIZE_80X60) {
        updateLayoutSize(update);
        return true;
    }
    if (id >= ID_VIEW_STYLE_OFFICE2000 && id <= ID_VIEW_STYLE_NATIVE) {
        update.checked = m_frame.settingsView().viewStyle == id;
        return true;
    }
    switch (id) {
        // Handled without changing the update, so its defaults apply.
        case ID_FILE_LAYOUTWIZARD:
        case ID_EDIT_PREFERENCES:
        case ID_SHARE_KEEPINFORMED:
        case ID_VIEW_STYLE:
        case ID_VIEW_TABS:
        case ID_VIEW_TOOLBARS:
            return true;
        case ID_EDIT_UNDO:
            updateUndoRedo(update, false);
            return true;
        case ID_EDIT_REDO:
            updateUndoRedo(update, true);
            return true;
        case ID_TIMELINE_OPTIONS:
            update.enabled = TheEngine().IsLayoutOpen() != 0;
            return true;
        case ID_FILE_RENDER:
        case ID_FILE_RENDERFRAME:
        case ID_SHARE_EMAILMORPH:
        case ID_SHARE_POSTMORPH:
        case ID_SHARE_UPLOADMORPH:
            update.enabled = HasMorphs();
            return true;
        case XTP_ID_CUSTOMIZE:
            // Customize is offered only when beginner mode is 0.
            update.enabled = TheEngine().GetBeginnerMode() == 0;
            return true;
        // Placeholders while no picture window takes these: empty zoom text, a default slider, and
        // a time label for time zero at 0.00%.
        case ID_PICTURE_ZOOM:
            update.text = QString();
            return true;
        case ID_PICTURE_INPUTMOVIE_SLIDER:
            update.slider = SliderState{};
            return true;
        case ID_PICTURE_INPUTMOVIE_TIMELABEL:
            update.text =
                LookupText("PICTURE_INPUTMOVIE_TIMELABEL_TIME") + FormatTimeText(0, false, false) +
                LookupText("PICTURE_INPUTMOVIE_TIMELABEL_KEYFRAME") + QStringLiteral("0.00%");
            return true;
        default:
            return false;
    }
}
