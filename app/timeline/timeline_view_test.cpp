#include "app/timeline/timeline_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>

#include "app/timeline/timeline_rules.h"
#include "app/timeline/timeline_test_engine.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"

namespace {

class ScriptedBoxes : public MessageBoxes {
public:
    MessageAnswer answer = MessageAnswer::Yes;
    QStringList shown;
    MessageAnswer show(QWidget*, const QString& text, MessageKind, MessageButtons) override {
        shown << text;
        return answer;
    }
};

class TimelineViewTest : public ::testing::Test {
protected:
    TimelineViewTest() : scoped(engine), services(&boxes, nullptr, nullptr) {
        engine.texts["Q_TIMELINE_MORPH_DELETE1"] = "Are you sure you want to delete ";
        engine.texts["Q_TIMELINE_MORPH_DELETE2"] = " from the timeline?";
    }

    // A strip of `morphs` plain morphs in a view `width` wide; columns are then 30 + 8 + 4
    // wider than their thumbnails.
    void show(int morphs, int width) {
        for (int i = 0; i < morphs; ++i) engine.AddMorph(i == 0 ? 0 : 2);
        view.resize(width, 200);
        view.show();
        view.layoutButtons(true);
    }

    TimelineFakeEngine engine;
    ScopedEngineApi scoped;
    ScriptedBoxes boxes;
    ScopedUiServices services;
    TimelineView view;
};

TEST_F(TimelineViewTest, EmptyLayoutShowsNoButtons) {
    show(0, 400);
    EXPECT_EQ(view.morphButtonCount(), 0);
    EXPECT_EQ(view.columnButtonCount(), 0);
    EXPECT_FALSE(view.horizontalScrollBar()->isEnabled());
}

TEST_F(TimelineViewTest, ButtonsLiveOnlyWhileInSight) {
    show(10, 400);  // 30 columns
    const int w = view.columnWidth();
    ASSERT_GT(w, 1);
    const int client = view.viewport()->width();
    const int inSight = (client + w - 1) / w;
    EXPECT_EQ(view.columnButtonCount(), inSight);
    EXPECT_TRUE(view.horizontalScrollBar()->isEnabled());
    ASSERT_NE(view.columnButton(0), nullptr);
    EXPECT_EQ(view.columnButton(0)->geometry().topLeft(), QPoint(0, view.morphRowHeight()));

    // One line right moves the strip by one column; column 0 leaves the window but its
    // button stays, hidden.
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.horizontalScrollBar()->value(), w);
    EXPECT_EQ(view.columnButton(0), nullptr);
    ASSERT_NE(view.columnButton(1), nullptr);
    EXPECT_EQ(view.columnButton(1)->x(), 0);
    // The first morph's button starts left of the window: drawn from its edge with the rest.
    ASSERT_NE(view.morphButton(0), nullptr);
    EXPECT_EQ(view.morphButton(0)->geometry(), QRect(0, 0, 2 * w, view.morphRowHeight()));

    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    EXPECT_EQ(view.columnButton(1), nullptr);
    EXPECT_NE(view.columnButton(29), nullptr);
    EXPECT_LE(view.columnButtonCount(), inSight + 1);
    QApplication::processEvents();  // the hidden buttons go
}

TEST_F(TimelineViewTest, SelectionsAreIndexesAndDeleteClearsThem) {
    show(2, 1000);
    view.selectMorphButton(view.morphButton(1));
    view.selectColumnButton(view.columnButton(4));
    EXPECT_EQ(view.selectedMorph(), 1);
    EXPECT_EQ(view.selectedColumn(), 4);
    EXPECT_TRUE(view.morphButton(1)->isSelected());
    view.selectMorphButton(view.morphButton(0));
    EXPECT_FALSE(view.morphButton(1)->isSelected());
    view.selectMorphButton(view.morphButton(1));

    // No: nothing is deleted.
    boxes.answer = MessageAnswer::No;
    EXPECT_TRUE(view.handleCommand(ID_TIMELINE_MORPH_DELETE, {}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0],
              QStringLiteral("Are you sure you want to delete Morph 2 from the timeline?"));
    EXPECT_EQ(engine.GetMorphCount(), 2);
    // Yes on the last morph while it is selected leaves no selection.
    boxes.answer = MessageAnswer::Yes;
    view.handleCommand(ID_TIMELINE_MORPH_DELETE, {});
    EXPECT_EQ(engine.GetMorphCount(), 1);
    EXPECT_EQ(view.selectedMorph(), -1);
    EXPECT_EQ(view.selectedColumn(), -1);
    EXPECT_EQ(engine.calls.back(), "EndEdit");
}

TEST_F(TimelineViewTest, AButtonWhoseCommandRebuildsTheStripOutlivesItsOwnSignal) {
    show(2, 1000);
    QPointer<ThumbnailButton> button = view.morphButton(1);
    ASSERT_NE(button, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, &view, [this] {
        view.handleCommand(ID_TIMELINE_MORPH_DELETE, {});
        view.layoutButtons(true);  // as the engine's timeline refresh does
    });
    // The click selects morph 2 and deletes it, rebuilding the strip inside the click.
    button->click();
    EXPECT_EQ(engine.GetMorphCount(), 1);
    EXPECT_EQ(view.morphButton(1), nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button, nullptr);
    EXPECT_NE(view.morphButton(0), nullptr);
}

TEST_F(TimelineViewTest, CommandsReachTheEngine) {
    show(2, 1000);
    view.handleCommand(ID_TIMELINE_ADDMORPH, {});  // after a warp: a plain morph
    EXPECT_EQ(engine.morphTypes.back(), 0);
    view.handleCommand(ID_TIMELINE_ADDMORPH, {});
    EXPECT_EQ(engine.morphTypes.back(), 1);
    engine.calls.clear();
    view.layoutButtons(true);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    ASSERT_NE(view.morphButton(3), nullptr);
    view.selectMorphButton(view.morphButton(3));  // linked
    view.horizontalScrollBar()->setValue(0);
    view.handleCommand(ID_TIMELINE_MORPH_TYPEMORPH, {});
    view.handleCommand(ID_TIMELINE_MORPH_LINK, {});
    view.selectColumnButton(view.columnButton(1));  // a transition frame
    view.handleCommand(ID_TIMELINE_MORPHFRAME_MAKEKEY, {});
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"SetMorphType 3 1", "EndEdit", "SetMorphType 3 0",
                                        "EndEdit", "CreateKeyFrameAtFrame 0,-1,1", "EndEdit"}));
    // The show-flag commands clear both selections.
    view.handleCommand(ID_TIMELINE_MORPHFRAMES, {});
    EXPECT_EQ(engine.showFrames, 1);
    EXPECT_EQ(view.selectedMorph(), -1);
    EXPECT_EQ(view.selectedColumn(), -1);
}

TEST_F(TimelineViewTest, FilesDroppedOnAColumnLoadIntoItsPictures) {
    show(1, 1000);  // columns 0 picture, 1 frame, 2 picture
    ASSERT_NE(view.columnButton(1), nullptr);
    QMimeData data;
    // A name that is not UTF-8 comes as it is on the disk.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/pictures/a.jpg")),
                  QUrl::fromEncoded("file:///pictures/caf%E9.jpg")});
    const QPointF at = view.columnButton(1)->geometry().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(engine.loads,
              (std::vector<std::string>{"0,0 /pictures/a.jpg", "0,1 /pictures/caf\xe9.jpg"}));
    // Text that is not a file is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent other(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
}

// The pane's usable size is the height at which its thumbnails reach the usable side.
TEST_F(TimelineViewTest, AtItsUsableSizeThePaneShowsThumbnailsOfTheUsableSide) {
    engine.AddMorph(0);
    TimelinePane pane;
    pane.resize(600, pane.usableSize().height());
    pane.show();
    QApplication::processEvents();
    pane.view()->layoutButtons(true);
    ASSERT_NE(pane.view()->columnButton(0), nullptr);
    EXPECT_EQ(pane.view()->columnButton(0)->imageSize(), UsableThumbnailSize);
}

}  // namespace
