#pragma once

#include <QObject>
#include <functional>
#include <thread>

class WizardDialog;

// One job of a wizard on a thread of its own. The thread never touches a widget: it runs the
// job and hands the result back to the user-interface thread, queued. While it runs the wizard
// cannot be left at once: a cancel ends the job's requests, and the wizard closes, with no
// result handed on, when the job has returned.
class WizardWorker : public QObject {
    Q_OBJECT

public:
    explicit WizardWorker(WizardDialog& wizard);
    ~WizardWorker() override;

    // Starts the job; `done` later receives its result on the user-interface thread. False (and
    // nothing runs) when a job is still running or no thread can be had.
    bool start(std::function<int()> job, std::function<void(int)> done);
    bool running() const { return m_running; }

private:
    WizardDialog& m_wizard;
    std::thread m_thread;
    std::function<void(int)> m_done;
    bool m_running = false;
};
