#pragma once

#include <QPointer>

#include "app/render/launcher_progress.h"
#include "ui/widgets/themed_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The modal dialog shown while a whole layout renders on the worker: a title, the progress
// text and a bar fed from RenderProgress(), and a Cancel button. It closes with OK on the
// render's final report and with Cancel on the first report after a confirmed cancel. The
// program's taskbar button shows the progress too while the dialog is open.
class RenderingDialog : public ThemedDialog {
    Q_OBJECT

public:
    explicit RenderingDialog(QWidget* parent = nullptr);
    ~RenderingDialog() override;

    QLabel* titleLabel() const { return m_title; }
    QLabel* progressLabel() const { return m_text; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Enter, Escape, the Cancel button and closing the window all ask to cancel; the dialog
    // itself ends only through the worker's reports.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onProgress();
    void askCancel();
    void closeQuestion();
    void savePlacement();

    QLabel* m_title;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    LauncherProgress m_launcher;
    bool m_registered = false;
    bool m_cancelRequested = false;
    bool m_ended = false;
    bool m_asking = false;
};
