/*
 * Tests FrameCommands against a FakeEngineApi that serves language texts and fixture-set state and
 * logs each engine call as a string, with a launcher that records addresses instead of opening
 * them. The fixture installs the fake engine and the UI services before it builds the frame and
 * the commands, and it counts calls to the rebuild and repair hooks. Each test sets fake state,
 * calls onUpdateCommand or onCommand, and checks the update, the call log or the hook counts.
 */
#include "app/frame/frame_commands.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>

#include "app/frame/main_frame.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"
#include "ui/settings/password_store.h"

namespace {

// Records every address passed to it and reports success, so the test sees what OpenUrl handed on.
struct RecordingLauncher : UrlLauncher {
    QStringList opened;
    bool launch(const QString& url) override {
        opened << url;
        return true;
    }
};

class FrameCommandsTest : public ::testing::Test {
protected:
    // Members are built in declaration order: engine before the scope that installs it, and
    // launcher before the services that take it. The texts supply the captions the assertions
    // expect, plus the time and decimal separators that format the time label as 0:00.00.
    FrameCommandsTest()
        : m_scope(engine), m_services(nullptr, nullptr, &launcher), frame(nullptr, nullptr) {
        engine.texts = {{"EDIT_UNDO", "&Undo"},
                        {"EDIT_UNDO_SHORT", "Undo"},
                        {"EDIT_UNDO_LONG", "Undo the last change"},
                        {"EDIT_REDO", "&Redo"},
                        {"EDIT_REDO_SHORT", "Redo"},
                        {"PICTURE_INPUTMOVIE_TIMELABEL_TIME", "Time: "},
                        {"PICTURE_INPUTMOVIE_TIMELABEL_KEYFRAME", " Editing Key Frame: "},
                        {"UNITS_TIMESEP", ":"},
                        {"UNITS_DECSEP", "."}};
        // These two hooks only count their calls.
        hooks.rebuildCommandBars = [this] { ++rebuilds; };
        hooks.repairTimelineViews = [this] { ++repairs; };
    }

    // Every id these tests query must be handled, so an update returning false fails with the id.
    CommandUpdate update(int id) {
        CommandUpdate u;
        u.id = id;
        EXPECT_TRUE(commands.onUpdateCommand(u)) << id;
        return u;
    }
    // True when the call log holds this exact string anywhere.
    bool called(const std::string& call) const {
        return std::find(engine.calls.begin(), engine.calls.end(), call) != engine.calls.end();
    }

    FakeEngineApi engine;
    ScopedEngineApi m_scope;
    RecordingLauncher launcher;
    ScopedUiServices m_services;
    MainFrame frame;
    FrameCommands::Hooks hooks;
    // Built last, with references to frame and hooks; the tests assign hooks later and the
    // commands see them, since hooks are read at each command.
    FrameCommands commands{frame, hooks};
    int rebuilds = 0;
    int repairs = 0;
};

TEST_F(FrameCommandsTest, UndoAndRedoCaptionsNameTheStep) {
    // With no steps yet, the item is disabled and shows the plain undo captions, including the
    // long description.
    CommandUpdate u = update(ID_EDIT_UNDO);
    EXPECT_FALSE(u.enabled);
    EXPECT_EQ(*u.text, QStringLiteral("&Undo"));
    EXPECT_EQ(*u.toolTip, QStringLiteral("Undo"));
    EXPECT_EQ(*u.description, QStringLiteral("Undo the last change"));

    // Step 0 of each list is the one named; the leading space in " Add Dot" separates it from the
    // caption.
    engine.undoSteps = {" Add Dot", " Move Dot(s)"};
    engine.redoSteps = {" Delete Line(s)"};
    u = update(ID_EDIT_UNDO);
    EXPECT_TRUE(u.enabled);
    EXPECT_EQ(*u.text, QStringLiteral("&Undo Add Dot"));
    EXPECT_EQ(*u.toolTip, QStringLiteral("Undo Add Dot"));
    EXPECT_EQ(*u.description, QStringLiteral("Undo Add Dot"));
    EXPECT_EQ(*update(ID_EDIT_REDO).text, QStringLiteral("&Redo Delete Line(s)"));

    // Undo and redo each run the repair hook once, so two commands give two repairs.
    EXPECT_TRUE(commands.onCommand(ID_EDIT_UNDO, {}));
    EXPECT_TRUE(commands.onCommand(ID_EDIT_REDO, {}));
    EXPECT_TRUE(called("PerformUndo 0"));
    EXPECT_TRUE(called("PerformRedo 0"));
    EXPECT_EQ(repairs, 2);
}

TEST_F(FrameCommandsTest, TimelineSizes) {
    // Columns are the open flag, the fake size state, the layout width and height, the queried id,
    // and the expected enabled and checked. A closed layout disables everything, state 0 disables
    // Automatic, and 321x240 matches no fixed size.
    const struct {
        int open, state, width, height;
        int id;
        bool enabled, checked;
    } cases[] = {
        {0, 0, 320, 240, ID_TIMELINE_SIZE_AUTO, false, false},
        {0, 0, 320, 240, ID_TIMELINE_SIZE_320X240, false, false},
        {1, 0, 320, 240, ID_TIMELINE_SIZE_AUTO, false, false},
        {1, 0, 320, 240, ID_TIMELINE_SIZE_320X240, true, true},
        {1, 0, 320, 240, ID_TIMELINE_SIZE_640X480, true, false},
        {1, 1, 320, 240, ID_TIMELINE_SIZE_AUTO, true, false},
        {1, 1, 320, 240, ID_TIMELINE_SIZE_320X240, true, true},
        // Following the pictures: Automatic is ticked, an equal fixed size is not.
        {1, 2, 320, 240, ID_TIMELINE_SIZE_AUTO, true, true},
        {1, 2, 320, 240, ID_TIMELINE_SIZE_320X240, true, false},
        {1, 0, 321, 240, ID_TIMELINE_SIZE_320X240, true, false},
    };
    for (const auto& c : cases) {
        engine.layoutOpen = c.open;
        engine.layoutSizeState = c.state;
        engine.layoutWidth = c.width;
        engine.layoutHeight = c.height;
        CommandUpdate u = update(c.id);
        EXPECT_EQ(u.enabled, c.enabled) << c.id << " state " << c.state;
        // value_or(false) counts an unset checked as unticked.
        EXPECT_EQ(u.checked.value_or(false), c.checked) << c.id << " state " << c.state;
    }
    // Both size commands must end with EndEdit, in this order.
    commands.onCommand(ID_TIMELINE_SIZE_160X120, {});
    commands.onCommand(ID_TIMELINE_SIZE_AUTO, {});
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetLayoutSize 160x120", "EndEdit",
                                                      "FitLayoutSizeToPictures", "EndEdit"}));
}

TEST_F(FrameCommandsTest, ChoosingAToolClearsFocusAndSelection) {
    EXPECT_TRUE(commands.onCommand(ID_TOOLS_SELECTLINES, {}));
    EXPECT_EQ(frame.currentTool(), ID_TOOLS_SELECTLINES);
    // The exact log fixes the order: focus is cleared before selection, and dots before lines.
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"SetDotFocus -1,-1,-1,-1", "SetLineFocus -1,-1,-1,-1",
                                        "ClearDotSelection", "ClearLineSelection"}));
    // Without a picture view the tools and the show commands are off and unticked.
    for (int id : {int(ID_TOOLS_PAN), int(ID_TOOLS_SELECTLINES), int(ID_MORPH_DOTSINPICS)}) {
        CommandUpdate u = update(id);
        EXPECT_FALSE(u.enabled);
        // value_or(true) makes an unset checked fail, so the commands must set it to false.
        EXPECT_FALSE(u.checked.value_or(true));
    }
    CommandUpdate label = update(ID_PICTURE_INPUTMOVIE_TIMELABEL);
    // Time zero is formatted with the fake separators between the two label texts.
    EXPECT_EQ(*label.text, QStringLiteral("Time: 0:00.00 Editing Key Frame: 0.00%"));
    EXPECT_EQ(update(ID_PICTURE_INPUTMOVIE_SLIDER).slider->maximum, 0);
    EXPECT_EQ(*update(ID_PICTURE_ZOOM).text, QString());
}

// Each case stores an address under the link's key. Only the http, https and mailto addresses are
// expected at the launcher; the file address, the bare command line, the javascript address and
// the empty text are not. Either way, the command is handled and stays enabled.
TEST_F(FrameCommandsTest, WebLinksOpenOnlyWebAndMailAddresses) {
    const struct {
        int id;
        const char* key;
        const char* address;
        bool opened;
    } cases[] = {
        {ID_HELP_HOMEPAGE, "URL_HOME", "https://www.tavrolin.example/", true},
        {ID_HELP_FORUMS, "URL_FORUMS", "http://forums.tavrolin.example/", true},
        {ID_SHARE_TELLFRIEND, "URL_FRIEND", "mailto:friend@example.org", true},
        {ID_SHARE_BLOG, "URL_BLOG", "file:///etc/passwd", false},
        {ID_SHARE_GALLERY, "URL_GALLERY", "/usr/bin/xterm -e sh", false},
        {ID_SHARE_GALLERY, "URL_GALLERY", "javascript:alert(1)", false},
        {ID_HELP_HOMEPAGE, "URL_HOME", "", false},
    };
    for (const auto& c : cases) {
        engine.texts[c.key] = c.address;
        launcher.opened.clear();
        EXPECT_TRUE(commands.onCommand(c.id, {}));
        EXPECT_EQ(launcher.opened, c.opened ? QStringList{c.address} : QStringList{}) << c.address;
        EXPECT_TRUE(update(c.id).enabled);
    }
}

// The first preferences run changes the mode to 0 and rebuilds once; empty dialogs change nothing,
// so the count stays 1; the wizard setting 1 makes it 2.
TEST_F(FrameCommandsTest, OnlyAChangedBeginnerModeRebuildsTheBars) {
    hooks.preferences = [this] { engine.beginnerMode = 0; };
    commands.onCommand(ID_EDIT_PREFERENCES, {});
    EXPECT_EQ(rebuilds, 1);
    hooks.preferences = [] {};
    hooks.layoutWizard = [] {};
    commands.onCommand(ID_EDIT_PREFERENCES, {});
    commands.onCommand(ID_FILE_LAYOUTWIZARD, {});
    EXPECT_EQ(rebuilds, 1);
    hooks.layoutWizard = [this] { engine.beginnerMode = 1; };
    commands.onCommand(ID_FILE_LAYOUTWIZARD, {});
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(FrameCommandsTest, SharingNeedsAMorphAndStylesAreTicked) {
    // Sharing needs an open layout with a morph, while Keep Informed is enabled without one.
    EXPECT_FALSE(update(ID_SHARE_UPLOADMORPH).enabled);
    engine.layoutOpen = 1;
    EXPECT_FALSE(update(ID_SHARE_EMAILMORPH).enabled);
    engine.morphTypes = {0};
    EXPECT_TRUE(update(ID_SHARE_POSTMORPH).enabled);
    EXPECT_TRUE(update(ID_SHARE_KEEPINFORMED).enabled);

    int applied = 0;
    hooks.applyViewStyle = [&](int style) { applied = style; };
    // The style is applied through the hook and stored in the settings, and then only its own
    // entry is ticked.
    commands.onCommand(ID_VIEW_STYLE_OFFICEXP, {});
    EXPECT_EQ(applied, ID_VIEW_STYLE_OFFICEXP);
    EXPECT_EQ(frame.settingsView().viewStyle, ID_VIEW_STYLE_OFFICEXP);
    EXPECT_TRUE(update(ID_VIEW_STYLE_OFFICEXP).checked.value_or(false));
    EXPECT_FALSE(update(ID_VIEW_STYLE_OFFICE2007).checked.value_or(false));
    // Commands the frame does not know go on down the route.
    CommandUpdate other;
    other.id = ID_FILE_NEWLAYOUT;
    EXPECT_FALSE(commands.onUpdateCommand(other));
}

TEST_F(FrameCommandsTest, RenderCommandsNeedAMorphAndGoToTheRenderHook) {
    std::vector<int> rendered;
    hooks.render = [&](int command) { rendered.push_back(command); };
    // Each render command is disabled with no layout and with an empty layout, is enabled with one
    // morph, and passes its own id to the hook.
    for (const int id : {ID_FILE_RENDER, ID_FILE_RENDERFRAME}) {
        engine.layoutOpen = 0;
        engine.morphTypes.clear();
        EXPECT_FALSE(update(id).enabled);
        engine.layoutOpen = 1;
        EXPECT_FALSE(update(id).enabled);
        engine.morphTypes = {0};
        EXPECT_TRUE(update(id).enabled);
        EXPECT_TRUE(commands.onCommand(id, {}));
    }
    EXPECT_EQ(rendered, (std::vector<int>{ID_FILE_RENDER, ID_FILE_RENDERFRAME}));
}

}  // namespace
