#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class ChildFrame;
class PictureWorkspace;
class QListWidget;
class QPushButton;

// The list of open windows (Window > Windows...): activate, close, minimise or arrange them
// without hunting for them in the workspace.
class WindowManagerDialog : public QDialog {
    Q_OBJECT

public:
    explicit WindowManagerDialog(PictureWorkspace* workspace, QWidget* parent = nullptr);

    QListWidget* windowList() const { return m_list; }
    // The buttons by their language keys, for tests.
    QPushButton* button(const char* key) const;

private:
    void fillList();
    QList<ChildFrame*> selectedFrames() const;
    void updateButtons();
    void onActivate();
    void onCloseWindows();
    void onMinimize();
    void arrange(int command);

    PictureWorkspace* m_workspace;
    QListWidget* m_list = nullptr;
    QList<QPointer<ChildFrame>> m_rows;
};
