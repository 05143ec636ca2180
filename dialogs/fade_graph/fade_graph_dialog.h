#pragma once

#include <QDialog>
#include <vector>

#include "dialogs/fade_graph/fade_graph_groups.h"

class DecimalSpinEdit;
class FadeGraphWidget;
class FadeGraphDotTree;
class QLabel;
class QPushButton;
class QRadioButton;
class QSettings;
class QTreeWidgetItem;

// The "Fade Graphs" dialog: the dots of a morph sorted into groups of equal fade graphs, moved
// between groups by drag and drop, and the graph of the selected group edited point by point.
// OK gives every dot its group's graph as one undo step; Cancel changes nothing. While it is
// open the dots picked in its tree are selected in the picture windows.
class FadeGraphDialog : public QDialog {
    Q_OBJECT

public:
    // dots: the dots to list, all of the morph when empty. selectDotsTool: the select-dots tool
    // is current, so the dots picked here stay selected afterwards. store keeps the window's
    // placement (may be null).
    FadeGraphDialog(int morph, std::vector<int> dots, bool selectDotsTool, QSettings* store,
                    QWidget* parent = nullptr);
    ~FadeGraphDialog() override;

    FadeGraphDotTree* tree() const { return m_tree; }
    FadeGraphWidget* graph() const { return m_graph; }
    FadeGraphGroups& groups() { return m_groups; }
    QRadioButton* disabledButton() const { return m_disabled; }
    QRadioButton* enabledButton() const { return m_enabled; }
    DecimalSpinEdit* fadeEdit() const { return m_fadeEdit; }

    // The tree item of a group or dot (null when there is none).
    QTreeWidgetItem* groupItem(int group) const;
    QTreeWidgetItem* dotItem(int dot) const;
    QTreeWidgetItem* newGroupItem() const;
    // Moves dots as a drop on the target item does.
    void dropDots(const std::vector<int>& dots, QTreeWidgetItem* target);

    void done(int result) override;

private:
    void buildControls();
    void fillTree();
    void onSelectionChanged();
    void resetPointControls();
    void onPointPicked(int point);
    void onPointDragged(int point);
    void setPointType(int type);
    void onFadeEdited(int position);
    FadeGraphGroup* shownGraph();
    void restoreFocusAndSelection();

    FadeGraphGroups m_groups;
    bool m_selectDotsTool;
    QSettings* m_store;
    int m_savedFocus[4] = {-1, -1, -1, -1};  // morph, side, location, dot
    int m_focus[4] = {-1, -1, -1, -1};       // the picture the tree's picks are shown on
    int m_selectionPicture[3] = {-1, -1, -1};
    std::vector<int> m_savedSelection;
    FadeGraphDotTree* m_tree = nullptr;
    FadeGraphWidget* m_graph = nullptr;
    QLabel* m_pointLabel = nullptr;
    QRadioButton* m_disabled = nullptr;
    QRadioButton* m_enabled = nullptr;
    QLabel* m_fadeLabel = nullptr;
    DecimalSpinEdit* m_fadeEdit = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_closed = false;
};

// Runs the dialog for a picture window's command; dots as for FadeGraphDialog.
void RunFadeGraphDialog(QWidget* parent, int morph, std::vector<int> dots, int currentTool,
                        QSettings* store);
