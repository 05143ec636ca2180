/*
 * Checks that the main frame's sharing host reports a thumbnail it cannot write in one error box,
 * naming the file and the system's reason. Once the disk has room again, the same host writes the
 * thumbnail with no box. The test builds a one-morph layout in the engine, a main frame with
 * scripted message boxes, and a fault folder whose disk is full only inside a scope.
 */
#include "app/dialog_launch/sharing_wizard_launch.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <cstring>
#include <memory>

#include "app/frame/main_frame.h"
#include "dialogs/wizard/sharing_wizard_host.h"
#include "dialogs/wizard/wizard_test_support.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "tests/support/fault_folders.h"
#include "tests/support/layout_builder.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/settings/password_store.h"

namespace {

// The sharing thumbnail goes with every upload; one that cannot be written says which file
// and why, and the wizard goes no further.
TEST(MainFrameSharingHost, AThumbnailThatCannotBeWrittenSaysWhichFileAndWhy) {
    EnglishEngineSession session;
    LayoutBuilder builder(64, 48);
    builder.AddMorph();
    Engine().CurrentLayout = builder.Build();
    ScriptedMessageBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    MainFrame frame(nullptr, nullptr);
    const std::unique_ptr<SharingWizardHost> host = MakeMainFrameSharingHost(frame);
    FaultFolder folder;
    const QString path = QString::fromStdString(folder.file("movie.avi.thm"));
    int error = 0;
    {
        // Writing into folder fails only while full is alive. Its error is kept so that the
        // expected text uses the same strerror wording.
        FullDisk full(folder);
        error = full.error();
        EXPECT_FALSE(host->makeThumbnail(nullptr, path));
    }
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Unable to write to the file.\n\n") + path +
                                       QStringLiteral("\n\nReason: ") +
                                       QString::fromLocal8Bit(std::strerror(error))});
    boxes.shown.clear();
    EXPECT_TRUE(host->makeThumbnail(nullptr, path));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Clears the engine's layout, so later tests in the same program start without this one.
    Engine().CurrentLayout.reset();
}

}  // namespace
