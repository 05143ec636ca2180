#include "app/frame/window_manager_dialog.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/commands/command_ids.h"
#include "app/util/text_helpers.h"
#include "app/widgets/dialog_units.h"
#include "app/workspace/child_frame.h"
#include "app/workspace/picture_workspace.h"

namespace {

constexpr const char* ButtonKeys[] = {"DLGWINDOWS_ACTIVATE", "DLG_OK",          "DLGWINDOWS_CLOSE",
                                      "WINDOW_CASCADE",      "WINDOW_TILEHORZ", "WINDOW_TILEVERT",
                                      "DLGWINDOWS_MINIMIZE"};

}  // namespace

CWindowManagerDlg::CWindowManagerDlg(CPictureWorkspace* workspace, QWidget* parent)
    : QDialog(parent), m_workspace(workspace) {
    setObjectName(QStringLiteral("WindowManagerDialog"));
    setWindowTitle(QStringLiteral("DLGWINDOWS"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrolin.svg")));
    const DialogUnits units = DialogUnits::ForDialogs();

    auto* label = new QLabel(QStringLiteral("DLGWINDOWS_SELECT"), this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumSize(units.size(180, 114));
    label->setBuddy(m_list);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(label);
    listColumn->addWidget(m_list, 1);

    auto* buttonColumn = new QVBoxLayout;
    for (const char* key : ButtonKeys) {
        auto* button = new QPushButton(QString::fromLatin1(key), this);
        button->setObjectName(QString::fromLatin1(key));
        button->setMinimumWidth(units.x(64));
        buttonColumn->addWidget(button);
        if (key == ButtonKeys[1]) buttonColumn->addSpacing(units.y(4));  // between button groups
    }
    buttonColumn->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addLayout(listColumn, 1);
    row->addLayout(buttonColumn);
    LocalizeWindow(this);

    QPushButton* ok = button("DLG_OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button("DLGWINDOWS_ACTIVATE"), &QPushButton::clicked, this,
            &CWindowManagerDlg::OnActivate);
    connect(button("DLGWINDOWS_CLOSE"), &QPushButton::clicked, this,
            &CWindowManagerDlg::OnCloseWindows);
    connect(button("DLGWINDOWS_MINIMIZE"), &QPushButton::clicked, this,
            &CWindowManagerDlg::OnMinimize);
    connect(button("WINDOW_CASCADE"), &QPushButton::clicked, this,
            [this] { Arrange(ID_WINDOW_CASCADE); });
    connect(button("WINDOW_TILEHORZ"), &QPushButton::clicked, this,
            [this] { Arrange(ID_WINDOW_TILEHORZ); });
    connect(button("WINDOW_TILEVERT"), &QPushButton::clicked, this,
            [this] { Arrange(ID_WINDOW_TILEVERT); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CWindowManagerDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CWindowManagerDlg::OnActivate);

    FillList();
}

QPushButton* CWindowManagerDlg::button(const char* key) const {
    return findChild<QPushButton*>(QString::fromLatin1(key));
}

void CWindowManagerDlg::FillList() {
    m_list->clear();
    m_rows.clear();
    CChildFrame* active = m_workspace != nullptr ? m_workspace->activeFrame() : nullptr;
    const QList<CChildFrame*> frames =
        m_workspace != nullptr ? m_workspace->frames() : QList<CChildFrame*>();
    for (CChildFrame* frame : frames) {
        auto* item = new QListWidgetItem(frame->windowIcon(), frame->windowTitle(), m_list);
        m_rows << frame;
        if (frame == active) m_list->setCurrentItem(item);
    }
    if (m_list->currentItem() == nullptr && m_list->count() > 0) m_list->setCurrentRow(0);
    UpdateButtons();
}

QList<CChildFrame*> CWindowManagerDlg::SelectedFrames() const {
    QList<CChildFrame*> selected;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected() && m_rows.value(row)) selected << m_rows[row].data();
    }
    return selected;
}

void CWindowManagerDlg::UpdateButtons() {
    const int selected = static_cast<int>(SelectedFrames().size());
    const bool any = m_list->count() > 0;
    button("DLGWINDOWS_ACTIVATE")->setEnabled(selected == 1);
    button("DLGWINDOWS_CLOSE")->setEnabled(selected > 0);
    // Tabs and tab groups have no minimised windows.
    button("DLGWINDOWS_MINIMIZE")
        ->setEnabled(selected > 0 && m_workspace->mode() == CPictureWorkspace::NoTabs);
    for (const char* key : {"WINDOW_CASCADE", "WINDOW_TILEHORZ", "WINDOW_TILEVERT"})
        button(key)->setEnabled(any);
}

void CWindowManagerDlg::OnActivate() {
    const QList<CChildFrame*> selected = SelectedFrames();
    if (selected.size() != 1) return;
    m_workspace->activate(selected.front());
    accept();
}

void CWindowManagerDlg::OnCloseWindows() {
    // A window that refuses (beginner mode) stays in the list.
    for (CChildFrame* frame : SelectedFrames()) frame->close();
    FillList();
}

void CWindowManagerDlg::OnMinimize() {
    for (CChildFrame* frame : SelectedFrames()) m_workspace->minimize(frame);
    UpdateButtons();
}

void CWindowManagerDlg::Arrange(int command) {
    switch (command) {
        case ID_WINDOW_CASCADE:
            m_workspace->cascade();
            break;
        case ID_WINDOW_TILEHORZ:
            m_workspace->tile(Qt::Vertical);
            break;
        default:
            m_workspace->tile(Qt::Horizontal);
            break;
    }
}
