/*
 * Checks the fade-graph dialog against a fake engine that holds six dots over three key frames:
 * how dots are grouped and ordered, how drops move them, how mouse drags edit a group's points,
 * and what OK and Cancel leave in the engine. The fixture makes FadeFakeEngine the engine for each
 * test through m_scope and fills the text table the dialog's labels look up. Each test gets a new
 * fixture, so dots, calls and selected start over, while the dialogs built inside one test share
 * the same engine state.
 */
#include "dialogs/fade_graph/fade_graph_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <algorithm>
#include <map>

#include "dialogs/fade_graph/fade_graph_dot_tree.h"
#include "dialogs/fade_graph/fade_graph_widget.h"
#include "tests/support/screenshot_folder.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/widgets/spin_edit.h"

namespace {

// Dots with graphs over three key frames at 25, 50 and 75 %; dots with equal graphs share a
// group, the greatest graph first as the engine orders them.
class FadeFakeEngine : public FakeEngineApi {
public:
    // A dot's fade types and fades; operator< compares types first and fades second,
    // lexicographically, and this order fixes the order of the groups.
    struct Graph {
        std::vector<int> types;
        std::vector<float> fades;
        bool operator<(const Graph& o) const {
            return std::tie(types, fades) < std::tie(o.types, o.fades);
        }
        bool operator==(const Graph& o) const { return types == o.types && fades == o.fades; }
    };
    std::vector<Graph> dots;
    // Every graph has one type and one fade per location, and SetDotsFadeGraph copies exactly this
    // many values.
    std::vector<float> locations = {25.0f, 50.0f, 75.0f};
    // The focus reported to the dialog is morph 0, side 1, location -1, dot 2; SetDotFocus
    // overwrites it, so a later check of focus[3] shows whether the dialog set it back.
    int focus[4] = {0, 1, -1, 2};
    // The picture's selection before the dialog opens; after OK or Cancel without the select-dots
    // tool the dialog is expected to select these dots again.
    std::vector<int> selection = {2, 3};
    std::vector<int> selected;  // dots selected through SelectDot since the last clear
    // Counts SetDotsFadeGraph calls, so a test can check that Cancel wrote nothing.
    int setCalls = 0;

    // Maps each distinct graph to the positions in list, not the dot indices, that have it;
    // std::map keeps the graphs in ascending operator< order.
    std::map<Graph, std::vector<int>> Groups(int count, const int* list) const {
        std::map<Graph, std::vector<int>> groups;
        for (int i = 0; i < count; ++i) groups[dots[static_cast<size_t>(list[i])]].push_back(i);
        return groups;
    }
    int GetDotCount(int) override { return static_cast<int>(dots.size()); }
    void GetDotFocus(int* m, int* s, int* l, int* d) override {
        *m = focus[0];
        *s = focus[1];
        *l = focus[2];
        *d = focus[3];
    }
    int GetDotSelectionCount(int* m, int* s, int* l) override {
        *m = focus[0];
        *s = focus[1];
        *l = focus[2];
        return static_cast<int>(selection.size());
    }
    int GetSelectedDots(int* out) override {
        std::copy(selection.begin(), selection.end(), out);
        return 0;
    }
    // Also forwarded to FakeEngineApi, whose entry in calls (such as "SetDotFocus 0,1,-1,2") the
    // tests compare; the stored focus is what later GetDotFocus calls return.
    int SetDotFocus(int m, int s, int l, int d) override {
        FakeEngineApi::SetDotFocus(m, s, l, d);
        focus[0] = m;
        focus[1] = s;
        focus[2] = l;
        focus[3] = d;
        return 0;
    }
    // Clearing also empties selected, so it only holds the dots picked since the dialog last
    // cleared the selection.
    void ClearDotSelection() override {
        FakeEngineApi::ClearDotSelection();
        selected.clear();
    }
    int SelectDot(int, int, int, int dot) override {
        selected.push_back(dot);
        return 0;
    }
    // The group count is the number of distinct graphs among the listed dots; the point count is
    // always the three locations.
    int CountFadeGraphGroups(int, int count, const int* list, int* groups, int* points) override {
        *groups = static_cast<int>(Groups(count, list).size());
        *points = static_cast<int>(locations.size());
        return 0;
    }
    // Numbers the groups from the greatest graph down: with c < a < b the map visits c, a, b and
    // gives them 2, 1, 0, so b's dots form group 0. groupOf is indexed by position in list.
    int GetFadeGraphGroups(int, int count, const int* list, int* groupOf) override {
        const auto groups = Groups(count, list);
        int r = static_cast<int>(groups.size()) - 1;
        for (const auto& entry : groups) {
            for (int i : entry.second) groupOf[i] = r;
            --r;
        }
        return 0;
    }
    // Copies the dot's locations, types and fades into the caller's arrays, three values each.
    int GetDotFadeGraph(int, int dot, float* l, int* t, float* f) override {
        const Graph& g = dots[static_cast<size_t>(dot)];
        std::copy(locations.begin(), locations.end(), l);
        std::copy(g.types.begin(), g.types.end(), t);
        std::copy(g.fades.begin(), g.fades.end(), f);
        return 0;
    }
    // Logs the call with its dot list, for example "SetDotsFadeGraph 0 2 5", then gives each
    // listed dot the passed types and fades, one per location.
    int SetDotsFadeGraph(int, int count, const int* list, int* t, float* f) override {
        ++setCalls;
        std::string call = "SetDotsFadeGraph";
        for (int i = 0; i < count; ++i) call += " " + std::to_string(list[i]);
        calls.push_back(call);
        for (int i = 0; i < count; ++i) {
            Graph& g = dots[static_cast<size_t>(list[i])];
            g.types.assign(t, t + locations.size());
            g.fades.assign(f, f + locations.size());
        }
        return 0;
    }
};

class FadeGraphDialogTest : public ::testing::Test {
protected:
    // m_scope is built from engine, which is declared first; members are constructed in
    // declaration order and destroyed in reverse, so engine exists before the scope takes it and
    // outlives it.
    FadeGraphDialogTest() : m_scope(engine) {
        // Texts for LookupText; UNITS_DECSEP gives the decimal separator the fade edit shows, as
        // in "100.00".
        engine.texts = {{"DLGFADEGRAPH", "Fade Graphs"},
                        {"DLGFADEGRAPH_DOTTREE_DOT", "Dot "},
                        {"DLGFADEGRAPH_DOTTREE_GROUP", "Group "},
                        {"DLGFADEGRAPH_DOTTREE_NEWGROUP", "(New Group)"},
                        {"DLGFADEGRAPH_CONTROLPT", "Control point:"},
                        {"DLGFADEGRAPH_PTNONE", "&Disabled"},
                        {"DLGFADEGRAPH_PTLINE", "&Enabled"},
                        {"DLGFADEGRAPH_FADE", "&Fade Percentage:"},
                        {"DLGFADEGRAPH_NOTE",
                         "Drag dots from one group to another, or onto (New Group) to give "
                         "them a graph of their own."},
                        {"DLGFADEGRAPH_GRAPHLABEL_TIME", "Morph Time"},
                        {"DLGFADEGRAPH_GRAPHLABEL_FADE", "Picture Fade"},
                        {"DLG_OK", "&OK"},
                        {"DLG_CANCEL", "&Cancel"},
                        {"UNITS_DECSEP", "."}};
        // a has a disabled middle point, b a spline middle point and a last fade of 150, beyond
        // the chart's 100, and c three disabled points.
        const FadeFakeEngine::Graph a{{1, 0, 1}, {20.0f, 50.0f, 90.0f}};
        const FadeFakeEngine::Graph b{{1, 2, 1}, {10.0f, 40.0f, 150.0f}};
        const FadeFakeEngine::Graph c{{0, 0, 0}, {50.0f, 50.0f, 50.0f}};
        // Dots 0, 2 and 5 share a, dots 1 and 4 share b, and dot 3 alone has c; the tree shows
        // them as Dot 1 to Dot 6.
        engine.dots = {a, b, a, c, b, a};
    }
    // One line per top-level item: its text, a colon, then its children's texts, for example
    // "Group 3: Dot 4".
    std::vector<std::string> treeTexts(const FadeGraphDialog& dlg) const {
        std::vector<std::string> texts;
        for (int i = 0; i < dlg.tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = dlg.tree()->topLevelItem(i);
            std::string line = group->text(0).toStdString() + ":";
            for (int j = 0; j < group->childCount(); ++j)
                line += " " + group->child(j)->text(0).toStdString();
            texts.push_back(line);
        }
        return texts;
    }
    // Clicks point i of the shown graph and drags it to row y of the control.
    void dragPoint(FadeGraphDialog& dlg, int point, int y) {
        // The point's hit rect in widget coordinates; it is empty while the point has no rect,
        // which fails the test here.
        const QRect r = dlg.graph()->pointRect(point);
        ASSERT_FALSE(r.isEmpty());
        QTest::mousePress(dlg.graph(), Qt::LeftButton, {}, r.center());
        // The move is built by hand with the left button held and sent straight to the graph, so
        // mouseMoveEvent sees the new row while the press has the widget dragging.
        QMouseEvent move(QEvent::MouseMove, QPointF(r.center().x(), y),
                         dlg.graph()->mapToGlobal(QPointF(r.center().x(), y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.graph(), &move);
        // The release ends the drag, so the next paint fetches the hit rects again.
        QTest::mouseRelease(dlg.graph(), Qt::LeftButton, {}, QPoint(r.center().x(), y));
    }

    FadeFakeEngine engine;
    ScopedEngineApi m_scope;
};

TEST_F(FadeGraphDialogTest, GroupsDotsWithEqualGraphsAndShowsTheFirstGroup) {
    // An empty dot list lists all six dots.
    FadeGraphDialog dlg(0, {}, false, nullptr);
    // The greatest graph first, as the engine orders them: b > a > c.
    EXPECT_EQ(treeTexts(dlg),
              (std::vector<std::string>{"Group 1: Dot 2 Dot 5", "Group 2: Dot 1 Dot 3 Dot 6",
                                        "Group 3: Dot 4", "(New Group):"}));
    // The first group is shown, and its dots 1 and 4 are selected in the picture.
    EXPECT_EQ(dlg.graph()->shownGroup(), 0);
    EXPECT_EQ(engine.selected, (std::vector<int>{1, 4}));
    // No point is picked yet, so the point's Disabled button is off.
    EXPECT_FALSE(dlg.disabledButton()->isEnabled());

    // One dot of group 2 and one of group 3: no graph.
    dlg.tree()->clearSelection();
    dlg.dotItem(1)->setSelected(true);
    dlg.dotItem(0)->setSelected(true);
    // Dots of two different groups have no single graph, so none is shown.
    EXPECT_EQ(dlg.graph()->shownGroup(), -1);
    // Sorted because only which dots are selected is checked, not their order.
    std::sort(engine.selected.begin(), engine.selected.end());
    EXPECT_EQ(engine.selected, (std::vector<int>{0, 1}));

    // A subset lists only its dots.
    FadeGraphDialog subset(0, {5, 0}, false, nullptr);
    EXPECT_EQ(treeTexts(subset),
              (std::vector<std::string>{"Group 1: Dot 1 Dot 6", "(New Group):"}));
}

TEST_F(FadeGraphDialogTest, DropsMoveDotsBetweenGroupsAndIntoNewGroups) {
    FadeGraphDialog dlg(0, {}, false, nullptr);
    // Dropping on a dot stands for its group.
    dlg.dropDots({1}, dlg.dotItem(3));
    // Dot 1 leaves group 0 for dot 3's group 2, shown as Group 3.
    EXPECT_EQ(treeTexts(dlg)[2], "Group 3: Dot 2 Dot 4");
    // Onto (New Group): a fourth group with a copy of the first dragged dot's old graph.
    const std::vector<float> before = dlg.groups().graph(1).fades;
    // Dot 5 comes first, so the new group copies its group 1 graph (a: fades 20, 50, 90); dot 2 of
    // the same group comes along.
    dlg.dropDots({5, 2}, dlg.newGroupItem());
    EXPECT_EQ(treeTexts(dlg),
              (std::vector<std::string>{"Group 1: Dot 5", "Group 2: Dot 1", "Group 3: Dot 2 Dot 4",
                                        "Group 4: Dot 3 Dot 6", "(New Group):"}));
    // (Showing a group fills its disabled points with the interpolated fade, so compare the
    // typed points.)
    EXPECT_EQ(dlg.groups().graph(3).fadeTypes, dlg.groups().graph(1).fadeTypes);
    // Points 0 and 2 are typed points of a, so their fades 20 and 90 come over unchanged.
    EXPECT_EQ(dlg.groups().graph(3).fades[0], before[0]);
    EXPECT_EQ(dlg.groups().graph(3).fades[2], before[2]);
    // The new group is shown and the dropped dots stay picked.
    EXPECT_EQ(dlg.graph()->shownGroup(), 3);
    EXPECT_TRUE(dlg.dotItem(5)->isSelected() && dlg.dotItem(2)->isSelected());
    // A group that lost all its dots stays.
    dlg.dropDots({4}, dlg.groupItem(2));
    // Dot 4 was group 0's last dot; the group keeps its row with no children.
    EXPECT_EQ(treeTexts(dlg)[0], "Group 1:");
    // Dragging a group or (New Group) moves nothing.
    EXPECT_TRUE(dlg.tree()->draggedDots(dlg.groupItem(0)).empty());
    EXPECT_TRUE(dlg.tree()->draggedDots(dlg.newGroupItem()).empty());
    // Dot indices 0, 1, 2 and 4 become numbers 1, 2, 3 and 5: one run and one single number.
    EXPECT_EQ(FadeGraphDotTree::dragText({0, 1, 2, 4}), QStringLiteral("Dot 1 - 3, 5"));
}

TEST_F(FadeGraphDialogTest, DraggedPointChangesOnlyItsFadeAndOkWritesEveryGroupOnce) {
    FadeGraphDialog dlg(0, {}, false, nullptr);
    // A fixed size gives the graph a chart area, so its points get hit rects.
    dlg.resize(700, 500);
    dlg.show();
    dlg.tree()->clearSelection();
    dlg.groupItem(0)->setSelected(true);  // dots 2 and 5: types 1, 2, 1; fades 10, 40, 150
    ASSERT_EQ(dlg.graph()->shownGroup(), 0);
    // Painting once fetches the hit rects of the group just shown.
    dlg.graph()->repaint();
    // The chart area in widget coordinates; rows above its top or below its bottom clamp the
    // dragged fade.
    const QRect area = dlg.graph()->graphRect();

    // The spline point: neither button, the edit enabled; dragged above the top it gives 100
    // and stays a spline point.
    dragPoint(dlg, 1, area.top() - 20);
    // Point 1 is a spline point (type 2), which neither radio button stands for.
    EXPECT_FALSE(dlg.disabledButton()->isChecked());
    EXPECT_FALSE(dlg.enabledButton()->isChecked());
    EXPECT_TRUE(dlg.fadeEdit()->isEnabled());
    // g refers into the dialog's groups, so it reflects all later edits.
    const FadeGraphGroup& g = dlg.groups().graph(0);
    EXPECT_EQ(g.fadeTypes, (std::vector<int>{1, 2, 1}));
    // Only point 1 changes; 100 is the clamp for a row above the top.
    EXPECT_EQ(g.fades, (std::vector<float>{10.0f, 100.0f, 150.0f}));
    EXPECT_EQ(dlg.fadeEdit()->text(), QStringLiteral("100.00"));

    // Another point shows its own fade; the stored 150 (beyond the chart) stays untouched.
    dlg.graph()->repaint();
    QTest::mouseClick(dlg.graph(), Qt::LeftButton, {}, dlg.graph()->pointRect(0).center());
    EXPECT_TRUE(dlg.enabledButton()->isChecked());
    EXPECT_EQ(dlg.fadeEdit()->text(), QStringLiteral("10.00"));
    // Picking point 0 leaves point 2's stored fade alone.
    EXPECT_EQ(g.fades[2], 150.0f);
    // A click on no point resets the point controls.
    QTest::mouseClick(dlg.graph(), Qt::LeftButton, {}, QPoint(2, 2));
    // (2, 2) lies left of the chart area, so the click hits no point.
    EXPECT_FALSE(dlg.fadeEdit()->isEnabled());
    EXPECT_TRUE(dlg.disabledButton()->isChecked() && !dlg.disabledButton()->isEnabled());

    // Group 2: a disabled point becomes enabled once dragged; below the bottom gives 0.
    dlg.tree()->clearSelection();
    // Group 1 has graph a: types 1, 0, 1 and fades 20, 50, 90.
    dlg.groupItem(1)->setSelected(true);
    dlg.graph()->repaint();
    // Point 1 is disabled; dragging gives it type 1, and a row below the bottom clamps its fade to
    // 0.
    dragPoint(dlg, 1, area.bottom() + 30);
    EXPECT_TRUE(dlg.enabledButton()->isChecked());
    EXPECT_EQ(dlg.groups().graph(1).fadeTypes, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(dlg.groups().graph(1).fades, (std::vector<float>{20.0f, 0.0f, 90.0f}));
    // Disabled keeps the fade.
    dlg.disabledButton()->click();
    // Clicking Disabled sets type 0 again but keeps the dragged fade of 0.
    EXPECT_EQ(dlg.groups().graph(1).fadeTypes[1], 0);
    EXPECT_EQ(dlg.groups().graph(1).fades[1], 0.0f);

    // Saves a picture of the dialog with group 1 shown and point 0 picked.
    const QString folder = ScreenshotFolder();
    dlg.tree()->clearSelection();
    dlg.groupItem(1)->setSelected(true);
    QTest::mouseClick(dlg.graph(), Qt::LeftButton, {}, dlg.graph()->pointRect(0).center());
    EXPECT_TRUE(dlg.grab().save(folder + QStringLiteral("/fade_graph_dialog.png")));

    // Cleared so calls holds only what accept does.
    engine.calls.clear();
    // Expected order: groups 0, 1 and 2 written one by one, the edit ended, then the saved focus
    // and selection restored.
    dlg.accept();
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"SetDotsFadeGraph 1 4", "SetDotsFadeGraph 0 2 5",
                                        "SetDotsFadeGraph 3", "EndEdit", "SetDotFocus 0,1,-1,2",
                                        "ClearDotSelection"}));
    // Dots 1 and 4 get group 0's edited graph, the untouched 150 included.
    EXPECT_EQ(engine.dots[1].fades, (std::vector<float>{10.0f, 100.0f, 150.0f}));
    EXPECT_EQ(engine.dots[4].fades, engine.dots[1].fades);
    // Dot 0 is in group 1, whose point 1 was set back to disabled.
    EXPECT_EQ(engine.dots[0].types, (std::vector<int>{1, 0, 1}));
    // The saved selection comes back.
    EXPECT_EQ(engine.selected, (std::vector<int>{2, 3}));
}

TEST_F(FadeGraphDialogTest, CancelWritesNothingAndTheSelectToolKeepsThePicks) {
    {
        // Without the select-dots tool the saved selection comes back on close.
        FadeGraphDialog dlg(0, {}, false, nullptr);
        // This drop only changes the dialog's groups; reject must not write it.
        dlg.dropDots({0}, dlg.newGroupItem());
        dlg.reject();
        EXPECT_EQ(engine.setCalls, 0);
        EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "EndEdit"), 0);
        // The saved selection 2, 3 and the focus on dot 2 are back after Cancel too.
        EXPECT_EQ(engine.selected, (std::vector<int>{2, 3}));
        EXPECT_EQ(engine.focus[3], 2);
    }
    engine.calls.clear();
    // With the select-dots tool the dots picked in the tree stay selected after closing.
    FadeGraphDialog dlg(0, {}, true, nullptr);
    dlg.tree()->clearSelection();
    dlg.dotItem(4)->setSelected(true);
    dlg.reject();
    // Only dot 4, picked in the tree, stays selected; the saved selection does not come back.
    EXPECT_EQ(engine.selected, std::vector<int>{4});
    // Nor is the saved focus set again.
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "SetDotFocus 0,1,-1,2"), 0);
}

}  // namespace
