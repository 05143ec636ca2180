#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class CChildFrame;
class CPictureWorkspace;
class QListWidget;
class QPushButton;

// The list of open windows (Window > Windows...): activate, close, minimise or arrange them
// without hunting for them in the workspace.
class CWindowManagerDlg : public QDialog {
    Q_OBJECT

public:
    explicit CWindowManagerDlg(CPictureWorkspace* workspace, QWidget* parent = nullptr);

    QListWidget* windowList() const { return m_list; }
    // The buttons by their language keys, for tests.
    QPushButton* button(const char* key) const;

private:
    void FillList();
    QList<CChildFrame*> SelectedFrames() const;
    void UpdateButtons();
    void OnActivate();
    void OnCloseWindows();
    void OnMinimize();
    void Arrange(int command);

    CPictureWorkspace* m_workspace;
    QListWidget* m_list = nullptr;
    QList<QPointer<CChildFrame>> m_rows;
};
