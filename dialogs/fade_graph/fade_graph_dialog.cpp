/*
 * Edits how a morph's dots fade, group by group. A tree lists the groups and their dots, a graph
 * widget draws the control points of one selected group, and the side controls edit the picked
 * point's type and fade. The constructor saves the engine's dot focus and selection, clears both,
 * and loads the groups. From then on, every tree selection selects the matching dots in the engine
 * and picks the group the graph shows. All edits are made in m_groups. done() applies them only on
 * OK, stores the window geometry, and restores the saved focus and selection unless the
 * select-dots tool is current. Tree item data tells the item kinds apart: a dot stores its number
 * (zero or more), group g stores -1-g, and the last entry stores NewGroupItemData.
 */
#include "dialogs/fade_graph/fade_graph_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/fade_graph/fade_graph_dot_tree.h"
#include "dialogs/fade_graph/fade_graph_widget.h"
#include "engine/core/enum_int.h"
#include "engine/model/fade_type.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/spin_edit.h"

namespace {

// This settings group name is shared by the read in the constructor and the write in done().
const QString PlacementSection = QStringLiteral("CFadeGraphDlg");

// Labels are one-based, so dot 0 shows as the looked-up text followed by "1".
QString DotText(int dot) {
    return LookupText("DLGFADEGRAPH_DOTTREE_DOT") + QString::number(dot + 1);
}

QString GroupText(int group) {
    return LookupText("DLGFADEGRAPH_DOTTREE_GROUP") + QString::number(group + 1);
}

// Turns updates back on for the parent's top-level window, since the selection code switches them
// off, and then repaints that window and every child widget. Without a parent it does nothing.
void RepaintMainWindow(QWidget* dialog) {
    QWidget* main = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (main == nullptr) return;
    main->setUpdatesEnabled(true);
    main->update();
    for (QWidget* child : main->findChildren<QWidget*>()) child->update();
}

}  // namespace

FadeGraphDialog::FadeGraphDialog(int morph, std::vector<int> dots, bool selectDotsTool,
                                 QSettings* store, QWidget* parent)
    : QDialog(parent), m_selectDotsTool(selectDotsTool), m_store(store) {
    setObjectName(QStringLiteral("CFadeGraphDlg"));
    setWindowTitle(LookupText("DLGFADEGRAPH"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrolin.svg")));
    setSizeGripEnabled(true);
    buildControls();

    EngineApi& engine = TheEngine();
    // The focus is copied before it is cleared, so that restoreFocusAndSelection can put it back.
    engine.GetDotFocus(&m_focus[0], &m_focus[1], &m_focus[2], &m_focus[3]);
    std::copy(std::begin(m_focus), std::end(m_focus), std::begin(m_savedFocus));
    // The count call also records which picture holds the selection. Dots are read only for a
    // positive count. A nonzero return from GetSelectedDots empties the list, so nothing is
    // reselected on close.
    const int selected = engine.GetDotSelectionCount(&m_selectionPicture[0], &m_selectionPicture[1],
                                                     &m_selectionPicture[2]);
    if (selected > 0) {
        m_savedSelection.assign(static_cast<size_t>(selected), -1);
        if (engine.GetSelectedDots(m_savedSelection.data()) != 0) m_savedSelection.clear();
    }
    engine.SetDotFocus(-1, -1, -1, -1);
    engine.ClearDotSelection();
    // Without a focus picture the picks show on the morph's first picture.
    if (m_focus[0] != morph) {
        m_focus[0] = morph;
        m_focus[1] = 0;
        m_focus[2] = -1;
    }

    // The graph is given the address of m_groups, and the tree is filled from that same data.
    m_groups.load(morph, std::move(dots));
    m_graph->setGroups(&m_groups);
    fillTree();
    // These connections are made after fillTree. The first top-level item is group 0, or the
    // new-group entry when there are no groups, which leaves no graph shown.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &FadeGraphDialog::onSelectionChanged);
    connect(m_tree, &FadeGraphDotTree::dotsDropped, this, &FadeGraphDialog::dropDots);
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
        m_tree->setCurrentItem(first);
        first->setSelected(true);
    }
    onSelectionChanged();

    if (m_store) {
        m_store->beginGroup(PlacementSection);
        const QByteArray placement =
            m_store->value(QStringLiteral("WindowPlacement")).toByteArray();
        m_store->endGroup();
        // Geometry is restored only when a non-empty placement was stored.
        if (!placement.isEmpty()) restoreGeometry(placement);
    }
}

FadeGraphDialog::~FadeGraphDialog() = default;

void FadeGraphDialog::buildControls() {
    const DialogUnits du = DialogUnits::forDialogs();
    resize(du.size(492, 342));
    setMinimumSize(400, 300);

    m_tree = new FadeGraphDotTree(this);
    m_graph = new FadeGraphWidget(this);
    m_pointLabel = new QLabel(LookupText("DLGFADEGRAPH_CONTROLPT"), this);
    m_disabled = new QRadioButton(LookupText("DLGFADEGRAPH_PTNONE"), this);
    m_enabled = new QRadioButton(LookupText("DLGFADEGRAPH_PTLINE"), this);
    auto* types = new QButtonGroup(this);
    // Each button's id is its fade type value.
    types->addButton(m_disabled, ToInt(FadeType::FadeTypeNone));
    types->addButton(m_enabled, ToInt(FadeType::FadeTypeLine));
    // Spline points check neither button.
    types->setExclusive(false);
    m_fadeLabel = new QLabel(LookupText("DLGFADEGRAPH_FADE"), this);
    m_fadeEdit = new DecimalSpinEdit(this);
    m_fadeEdit->setObjectName(QStringLiteral("FadeEdit"));
    m_fadeEdit->setRange(0.0, 100.0, 6);
    m_fadeEdit->setFixedWidth(du.x(60));
    m_fadeLabel->setBuddy(m_fadeEdit);
    m_note = new QLabel(LookupText("DLGFADEGRAPH_NOTE"), this);
    m_note->setWordWrap(true);
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, Qt::Vertical);
    m_ok = okCancel.ok;
    m_cancel = okCancel.cancel;
    QDialogButtonBox* buttons = okCancel.box;
    m_graph->setFont(font());

    auto* side = new QVBoxLayout;
    side->addWidget(m_pointLabel);
    side->addWidget(m_disabled);
    side->addWidget(m_enabled);
    side->addSpacing(du.y(4));
    side->addWidget(m_fadeLabel);
    side->addWidget(m_fadeEdit);
    side->addStretch();
    side->addWidget(buttons, 0, Qt::AlignBottom);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_tree, 0, 0, 2, 1);
    grid->addWidget(m_graph, 0, 1);
    grid->addLayout(side, 0, 2);
    grid->addWidget(m_note, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_graph, &FadeGraphWidget::pointPicked, this, &FadeGraphDialog::onPointPicked);
    connect(m_graph, &FadeGraphWidget::pointDragged, this, &FadeGraphDialog::onPointDragged);
    connect(m_disabled, &QRadioButton::clicked, this,
            [this] { setPointType(ToInt(FadeType::FadeTypeNone)); });
    connect(m_enabled, &QRadioButton::clicked, this,
            [this] { setPointType(ToInt(FadeType::FadeTypeLine)); });
    connect(m_fadeEdit, &SpinEdit::committed, this, &FadeGraphDialog::onFadeEdited);
    // A spin reports the new position. onFadeEdited turns that position into a fade.
    connect(m_fadeEdit, &SpinEdit::spun, this,
            [this](int, int position) { onFadeEdited(position); });
    // The controls start disabled until a point is picked.
    resetPointControls();
}

void FadeGraphDialog::fillTree() {
    m_tree->clear();
    for (int g = 0; g < m_groups.groupCount(); ++g) {
        auto* group = new QTreeWidgetItem(m_tree, QStringList{GroupText(g)});
        // The group data is -1-g, so group 0 stores -1 and group 2 stores -3. This can never clash
        // with a dot number.
        group->setData(0, Qt::UserRole, -1 - g);
        for (int dot : m_groups.dotsOf(g)) {
            auto* item = new QTreeWidgetItem(group, QStringList{DotText(dot)});
            item->setData(0, Qt::UserRole, dot);
        }
    }
    // The new-group entry is always appended last and greyed with the disabled text colour.
    // newGroupItem relies on it being last.
    auto* newGroup =
        new QTreeWidgetItem(m_tree, QStringList{LookupText("DLGFADEGRAPH_DOTTREE_NEWGROUP")});
    newGroup->setData(0, Qt::UserRole, NewGroupItemData);
    newGroup->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    m_tree->expandAll();
    // As wide as its entries ask and no wider: the graph takes the rest of the room.
    const auto* view = static_cast<const QAbstractItemView*>(m_tree);
    // The width is at least 80 dialog units. Otherwise it is the column hint plus both frame edges
    // plus the scrollbar width.
    m_tree->setFixedWidth(std::max(DialogUnits::forDialogs().x(80),
                                   view->sizeHintForColumn(0) + 2 * m_tree->frameWidth() +
                                       m_tree->verticalScrollBar()->sizeHint().width()));
}

QTreeWidgetItem* FadeGraphDialog::groupItem(int group) const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (FadeGraphDotTree::itemData(item) == -1 - group) return item;
    }
    return nullptr;
}

// Finds the dot's group through m_groups and then searches that group's children. It returns null
// when the dot has no group or the tree holds no such item.
QTreeWidgetItem* FadeGraphDialog::dotItem(int dot) const {
    const int g = m_groups.groupOfDot(dot);
    QTreeWidgetItem* group = g < 0 ? nullptr : groupItem(g);
    if (group == nullptr) return nullptr;
    for (int i = 0; i < group->childCount(); ++i) {
        if (FadeGraphDotTree::itemData(group->child(i)) == dot) return group->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* FadeGraphDialog::newGroupItem() const {
    const int last = m_tree->topLevelItemCount() - 1;
    return last < 0 ? nullptr : m_tree->topLevelItem(last);
}

// The drop target decides the group. The new-group entry makes a new group from the first dropped
// dot's group, a dot item means that dot's group, and a group item decodes -1-data. An
// out-of-range result drops nothing.
void FadeGraphDialog::dropDots(const std::vector<int>& dots, QTreeWidgetItem* target) {
    if (target == nullptr || dots.empty()) return;
    int data = FadeGraphDotTree::itemData(target);
    int group;
    if (data == NewGroupItemData) {
        group = m_groups.addGroupFrom(m_groups.groupOfDot(dots.front()));
    } else if (data >= 0) {
        group = m_groups.groupOfDot(data);
    } else {
        group = -1 - data;
    }
    if (group < 0 || group >= m_groups.groupCount()) return;
    m_groups.moveDots(dots, group);
    {
        // Signals stay blocked while the tree is rebuilt and reselected, so onSelectionChanged
        // runs once, after the blocker ends.
        const QSignalBlocker blocker(m_tree);
        fillTree();
        for (int dot : dots) {
            if (QTreeWidgetItem* item = dotItem(dot)) item->setSelected(true);
        }
        // NoUpdate moves the current item without undoing the selection made just above.
        if (QTreeWidgetItem* item = dotItem(dots.front()))
            m_tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    onSelectionChanged();
}

void FadeGraphDialog::onSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty()) return;
    EngineApi& engine = TheEngine();
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // Updates stay off while the dots are reselected one by one. RepaintMainWindow turns them back
    // on.
    if (main) main->setUpdatesEnabled(false);
    engine.ClearDotSelection();
    // The value -2 means no group has been seen yet. Selecting dot 5 of group 1 together with
    // group item 1 shows group 1. Adding a dot of group 2, or the new-group entry, makes the
    // selection mixed.
    int shown = -2;
    bool mixed = false;
    auto select = [&](int dot) { engine.SelectDot(m_focus[0], m_focus[1], m_focus[2], dot); };
    for (QTreeWidgetItem* item : selected) {
        const int data = FadeGraphDotTree::itemData(item);
        int group = -1;
        if (data == NewGroupItemData) {
            mixed = true;
            continue;
        }
        if (data >= 0) {
            select(data);
            group = m_groups.groupOfDot(data);
        } else {
            group = -1 - data;
            if (group < m_groups.groupCount())
                for (int dot : m_groups.dotsOf(group)) select(dot);
        }
        if (shown == -2) {
            shown = group;
        } else if (shown != group) {
            mixed = true;
        }
    }
    // A value of -1 means the graph shows no group. It covers mixed selections and dots that
    // belong to no group.
    if (mixed || shown < 0) shown = -1;
    RepaintMainWindow(this);
    // The point controls reset only when the shown group actually changes.
    if (shown != m_graph->shownGroup()) {
        resetPointControls();
        m_graph->setShownGroup(shown);
    }
}

// The None button is left checked but greyed, and the graph's picked point is cleared.
void FadeGraphDialog::resetPointControls() {
    m_pointLabel->setEnabled(false);
    m_disabled->setChecked(true);
    m_disabled->setEnabled(false);
    m_enabled->setChecked(false);
    m_enabled->setEnabled(false);
    m_fadeLabel->setEnabled(false);
    m_fadeEdit->setEnabled(false);
    m_fadeEdit->setValue(0.0);
    m_graph->clearSelectedPoint();
}

// Returns null when no group is shown or the index is out of range. Every point handler checks for
// this.
FadeGraphGroup* FadeGraphDialog::shownGraph() {
    const int g = m_graph->shownGroup();
    if (g < 0 || g >= m_groups.groupCount()) return nullptr;
    return &m_groups.graph(g);
}

// A negative point means nothing is picked. A type other than None or Line checks neither button,
// yet it still enables the fade.
void FadeGraphDialog::onPointPicked(int point) {
    FadeGraphGroup* graph = shownGraph();
    if (point < 0 || graph == nullptr) {
        resetPointControls();
        return;
    }
    const size_t i = static_cast<size_t>(point);
    const int type = graph->fadeTypes[i];
    m_pointLabel->setEnabled(true);
    m_disabled->setChecked(type == ToInt(FadeType::FadeTypeNone));
    m_enabled->setChecked(type == ToInt(FadeType::FadeTypeLine));
    m_disabled->setEnabled(true);
    m_enabled->setEnabled(true);
    m_fadeLabel->setEnabled(type > ToInt(FadeType::FadeTypeNone));
    m_fadeEdit->setEnabled(type > ToInt(FadeType::FadeTypeNone));
    m_fadeEdit->setValue(graph->fades[i]);
}

// If the stored type is Line but the Line button is unchecked, the buttons are brought into line
// with it. repaint draws at once, so the value keeps pace with the drag.
void FadeGraphDialog::onPointDragged(int point) {
    FadeGraphGroup* graph = shownGraph();
    if (graph == nullptr || point < 0) return;
    const size_t i = static_cast<size_t>(point);
    if (graph->fadeTypes[i] == ToInt(FadeType::FadeTypeLine) && !m_enabled->isChecked()) {
        m_disabled->setChecked(false);
        m_enabled->setChecked(true);
    }
    m_fadeLabel->setEnabled(true);
    m_fadeEdit->setEnabled(true);
    m_fadeEdit->setValue(graph->fades[i]);
    m_fadeEdit->repaint();
}

// Writes the type straight into the shown group's data, then mirrors it in the buttons and the
// fade controls.
void FadeGraphDialog::setPointType(int type) {
    FadeGraphGroup* graph = shownGraph();
    const int point = m_graph->selectedPoint();
    if (graph == nullptr || point < 0) return;
    const size_t i = static_cast<size_t>(point);
    graph->fadeTypes[i] = type;
    m_disabled->setChecked(type == ToInt(FadeType::FadeTypeNone));
    m_enabled->setChecked(type == ToInt(FadeType::FadeTypeLine));
    m_fadeLabel->setEnabled(type > ToInt(FadeType::FadeTypeNone));
    m_fadeEdit->setEnabled(type > ToInt(FadeType::FadeTypeNone));
    m_graph->update();
    m_fadeEdit->setValue(graph->fades[i]);
}

// Position 37 is stored as 0.37f. Input is ignored while the fade edit is disabled, as it is for a
// None point.
void FadeGraphDialog::onFadeEdited(int position) {
    FadeGraphGroup* graph = shownGraph();
    const int point = m_graph->selectedPoint();
    if (graph == nullptr || point < 0 || !m_fadeEdit->isEnabled()) return;
    graph->fades[static_cast<size_t>(point)] = static_cast<float>(position) / 100.0f;
    m_graph->update();
}

void FadeGraphDialog::done(int result) {
    // The flag makes sure a second call neither applies the groups nor writes the settings again.
    if (m_closed) return;
    m_closed = true;
    if (result == QDialog::Accepted) m_groups.apply();
    if (m_store) {
        m_store->beginGroup(PlacementSection);
        m_store->setValue(QStringLiteral("WindowPlacement"), saveGeometry());
        m_store->endGroup();
    }
    // With the select-dots tool current, the dots chosen in the dialog stay selected in the
    // engine.
    if (!m_selectDotsTool) restoreFocusAndSelection();
    RepaintMainWindow(this);
    QDialog::done(result);
}

void FadeGraphDialog::restoreFocusAndSelection() {
    EngineApi& engine = TheEngine();
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (main) main->setUpdatesEnabled(false);
    engine.SetDotFocus(m_savedFocus[0], m_savedFocus[1], m_savedFocus[2], m_savedFocus[3]);
    engine.ClearDotSelection();
    for (int dot : m_savedSelection)
        engine.SelectDot(m_selectionPicture[0], m_selectionPicture[1], m_selectionPicture[2], dot);
    if (main) main->setUpdatesEnabled(true);
}

// The dialog lives on the stack and runs modally. It is destroyed when exec() returns.
void RunFadeGraphDialog(QWidget* parent, int morph, std::vector<int> dots, int currentTool,
                        QSettings* store) {
    FadeGraphDialog dialog(morph, std::move(dots), currentTool == ID_TOOLS_SELECTDOTS, store,
                           parent);
    dialog.exec();
}
