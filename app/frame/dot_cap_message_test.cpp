// The dot cap as the window tells it, against the real engine: a new dot clicked into a morph at
// the cap, and a layout file past it, each name the cap, never a shortage of memory.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "app/core/main_app.h"
#include "app/frame/main_frame.h"
#include "app/views/picture_view.h"
#include "app/workspace/child_frame.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_morph.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/settings/password_store.h"
#include "ui/text/text_helpers.h"

namespace {

TEST(DotCapInTheWindow, TheTenThousandAndFirstDotAndALayoutPastTheCapNameIt) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    const QString sample = CopySampleMorph(scratch.path());
    ASSERT_FALSE(sample.isEmpty());
    ScriptedMessageBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    MainFrame* running = nullptr;
    PictureView::registerWithChildFrames(
        [&] { return running != nullptr ? running->currentTool() : ID_TOOLS_PAN; });
    MainFrame frame(nullptr, nullptr);
    running = &frame;
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(sample);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    ASSERT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('\n').toStdString();

    // The morph filled up to its cap, every dot in a corner, away from the click.
    Morph& morph = *Engine().CurrentLayout->morphs[0];
    Dot corner = morph.Dots.front();
    for (int side : {0, 1}) corner.X[side] = corner.Y[side] = 1.0f;
    morph.Dots.resize(MaxDotsPerMorph, corner);
    morph.CompleteKeyFrames();
    ChildFrame* picture = frame.openChildFrame(0, 0, -1, true);
    ASSERT_NE(picture, nullptr);
    auto* view = qobject_cast<PictureView*>(picture->view());
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    frame.setCurrentTool(ID_TOOLS_ADDDOTS);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral(
                               "The change was not made.\n\nReason: A morph holds at most 10,000 "
                               "dots; there is no room for more.")});
    EXPECT_EQ(TheEngine().GetDotCount(0), MaxDotsPerMorph);

    // A layout file with a morph of one dot more.
    std::string dots;
    for (int i = 0; i <= MaxDotsPerMorph; ++i) dots += "<dot/>";
    const QString past = scratch.filePath(QStringLiteral("past.tvl"));
    ASSERT_TRUE(WriteAll(past, QByteArray::fromStdString(
                                   "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph>"
                                   "<dots>" +
                                   dots + "</dots></morph></morphs></ilos_tavrolin_layout>")));
    boxes.shown.clear();
    ASSERT_TRUE(frame.acquireLayout());
    // The changed layout is not saved (No, the default, to the question first).
    frame.openLayoutFile(past);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.constLast(),
              QStringLiteral("The layout holds more dots than the program takes.\n\n") + past +
                  QStringLiteral("\n\nReason: A morph holds at most 10,000 dots, and this layout "
                                 "has one with more."));
    EXPECT_FALSE(TheEngine().IsLayoutOpen());
}

}  // namespace
