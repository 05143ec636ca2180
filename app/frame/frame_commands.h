#pragma once

#include <functional>

#include "ui/commands/command_target.h"

class MainFrame;

// The commands the main frame handles itself and the frame-level defaults that keep the picture
// window commands disabled while no picture window takes them: wizards and preferences, undo and
// redo with their changing captions, the timeline size, the editing tools, the sharing wizards,
// the web links, the visual styles.
class FrameCommands : public CommandTarget {
public:
    // The dialogs and windows this target starts; each may be left empty while its window does
    // not exist, and the command then does nothing.
    struct Hooks {
        std::function<void()> layoutWizard;
        std::function<void()> preferences;
        std::function<void()> timelineOptions;
        // ID_FILE_RENDER and ID_FILE_RENDERFRAME, with the command.
        std::function<void(int command)> render;
        std::function<void(bool post)> emailWizard;
        std::function<void()> uploadWizard;
        std::function<void()> emailSignup;
        std::function<void()> customize;
        // After undo or redo: selections of the timeline views that point past the layout.
        std::function<void()> repairTimelineViews;
        // A changed beginner mode rebuilds the command bars.
        std::function<void()> rebuildCommandBars;
        // Applies a visual style to every window.
        std::function<void(int style)> applyViewStyle;
    };

    // The hooks are read at each command, so they may be filled in after construction.
    FrameCommands(MainFrame& frame, const Hooks& hooks);

    bool onCommand(int id, const CommandArgs& args) override;
    bool onUpdateCommand(CommandUpdate& update) override;

    // The address key a web-link command opens, or null.
    static const char* webLinkKey(int id);

private:
    void runAroundBeginnerMode(const std::function<void()>& dialog);
    void selectTool(int id);
    void updateUndoRedo(CommandUpdate& update, bool redo);
    void updateLayoutSize(CommandUpdate& update);

    MainFrame& m_frame;
    const Hooks& m_hooks;
};
