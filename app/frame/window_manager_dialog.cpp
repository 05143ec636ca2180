/*
 * Lists the workspace's child frames and acts on the selected ones: Activate and a double click
 * bring one forward, Close and Minimise handle several, and the arrange buttons cascade or tile
 * them all. fillList fills the list rows and the parallel m_rows from the workspace. Every action
 * reads the selection back through selectedFrames, so row i and m_rows[i] must name the same
 * frame. updateButtons runs again after each selection change, so a button is enabled only when
 * its action has something to act on.
 */
#include "app/frame/window_manager_dialog.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/workspace/child_frame.h"
#include "app/workspace/picture_workspace.h"
#include "ui/commands/command_ids.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"

namespace {

constexpr const char* ButtonKeys[] = {"DLGWINDOWS_ACTIVATE", "DLG_OK",          "DLGWINDOWS_CLOSE",
                                      "WINDOW_CASCADE",      "WINDOW_TILEHORZ", "WINDOW_TILEVERT",
                                      "DLGWINDOWS_MINIMIZE"};

}  // namespace

WindowManagerDialog::WindowManagerDialog(PictureWorkspace* workspace, QWidget* parent)
    : QDialog(parent), m_workspace(workspace) {
    setObjectName(QStringLiteral("WindowManagerDialog"));
    setWindowTitle(LookupText("DLGWINDOWS"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrolin.svg")));
    const DialogUnits units = DialogUnits::forDialogs();

    auto* label = new QLabel(LookupText("DLGWINDOWS_SELECT"), this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumSize(units.size(180, 114));
    label->setBuddy(m_list);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(label);
    listColumn->addWidget(m_list, 1);

    auto* buttonColumn = new QVBoxLayout;
    for (const char* key : ButtonKeys) {
        auto* button = new QPushButton(LookupText(key), this);
        // button() finds each button by this name, so a key may appear only once.
        button->setObjectName(QString::fromLatin1(key));
        button->setMinimumWidth(units.x(64));
        buttonColumn->addWidget(button);
        // This compares pointers, not text: key walks this same array, so only its second entry,
        // OK, matches, and the gap falls under it.
        if (key == ButtonKeys[1]) buttonColumn->addSpacing(units.y(4));  // between button groups
    }
    buttonColumn->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addLayout(listColumn, 1);
    row->addLayout(buttonColumn);

    QPushButton* ok = button("DLG_OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button("DLGWINDOWS_ACTIVATE"), &QPushButton::clicked, this,
            &WindowManagerDialog::onActivate);
    connect(button("DLGWINDOWS_CLOSE"), &QPushButton::clicked, this,
            &WindowManagerDialog::onCloseWindows);
    connect(button("DLGWINDOWS_MINIMIZE"), &QPushButton::clicked, this,
            &WindowManagerDialog::onMinimize);
    connect(button("WINDOW_CASCADE"), &QPushButton::clicked, this,
            [this] { arrange(ID_WINDOW_CASCADE); });
    connect(button("WINDOW_TILEHORZ"), &QPushButton::clicked, this,
            [this] { arrange(ID_WINDOW_TILEHORZ); });
    connect(button("WINDOW_TILEVERT"), &QPushButton::clicked, this,
            [this] { arrange(ID_WINDOW_TILEVERT); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &WindowManagerDialog::updateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &WindowManagerDialog::onActivate);

    // All buttons exist by now, which matters because selecting a row here runs updateButtons.
    fillList();
}

QPushButton* WindowManagerDialog::button(const char* key) const {
    return findChild<QPushButton*>(QString::fromLatin1(key));
}

void WindowManagerDialog::fillList() {
    m_list->clear();
    m_rows.clear();
    ChildFrame* active = m_workspace != nullptr ? m_workspace->activeFrame() : nullptr;
    const QList<ChildFrame*> frames =
        m_workspace != nullptr ? m_workspace->frames() : QList<ChildFrame*>();
    for (ChildFrame* frame : frames) {
        auto* item = new QListWidgetItem(frame->windowIcon(), frame->windowTitle(), m_list);
        m_rows << frame;
        // In extended selection mode Qt also selects the row it makes current, so the active
        // frame's row starts selected.
        if (frame == active) m_list->setCurrentItem(item);
    }
    if (m_list->currentItem() == nullptr && m_list->count() > 0) m_list->setCurrentRow(0);
    updateButtons();
}

QList<ChildFrame*> WindowManagerDialog::selectedFrames() const {
    QList<ChildFrame*> selected;
    for (int row = 0; row < m_list->count(); ++row) {
        // value() gives a null pointer both past the end of m_rows and for a destroyed frame, so
        // such rows are skipped.
        if (m_list->item(row)->isSelected() && m_rows.value(row)) selected << m_rows[row].data();
    }
    return selected;
}

void WindowManagerDialog::updateButtons() {
    const int selected = static_cast<int>(selectedFrames().size());
    const bool any = m_list->count() > 0;
    button("DLGWINDOWS_ACTIVATE")->setEnabled(selected == 1);
    button("DLGWINDOWS_CLOSE")->setEnabled(selected > 0);
    // Tabs and tab groups have no minimised windows.
    button("DLGWINDOWS_MINIMIZE")
        ->setEnabled(selected > 0 && m_workspace->mode() == PictureWorkspace::NoTabs);
    // Arranging acts on all windows, not on the selection, so only an empty list disables it.
    for (const char* key : {"WINDOW_CASCADE", "WINDOW_TILEHORZ", "WINDOW_TILEVERT"})
        button(key)->setEnabled(any);
}

void WindowManagerDialog::onActivate() {
    const QList<ChildFrame*> selected = selectedFrames();
    if (selected.size() != 1) return;
    m_workspace->activate(selected.front());
    accept();
}

void WindowManagerDialog::onCloseWindows() {
    // A window that refuses (beginner mode) stays in the list.
    for (ChildFrame* frame : selectedFrames()) frame->close();
    // Rebuilding drops the rows of closed frames; a frame that refused to close stays in the
    // workspace and so comes back.
    fillList();
}

void WindowManagerDialog::onMinimize() {
    for (ChildFrame* frame : selectedFrames()) m_workspace->minimize(frame);
    updateButtons();
}

void WindowManagerDialog::arrange(int command) {
    switch (command) {
        case ID_WINDOW_CASCADE:
            m_workspace->cascade();
            break;
        // In the tiling test, tile(Qt::Vertical) stacks full-width rows and tile(Qt::Horizontal)
        // sets full-height columns, so Tile Horizontally passes Qt::Vertical.
        case ID_WINDOW_TILEHORZ:
            m_workspace->tile(Qt::Vertical);
            break;
        // From the constructor the only other id is ID_WINDOW_TILEVERT, which gets columns side by
        // side.
        default:
            m_workspace->tile(Qt::Horizontal);
            break;
    }
}
