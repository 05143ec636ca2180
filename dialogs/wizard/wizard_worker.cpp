/*
 * Runs one job at a time on a std::thread and posts its result to the worker object's thread with
 * a queued call. That call joins the thread, clears the running state, and then either rejects the
 * wizard on cancel or calls done.
 */
#include "dialogs/wizard/wizard_worker.h"

#include <system_error>

#include "dialogs/wizard/wizard_dialog.h"
#include "sharing/http/http_client.h"

WizardWorker::WizardWorker(WizardDialog& wizard) : m_wizard(wizard) {}

WizardWorker::~WizardWorker() {
    if (m_thread.joinable()) m_thread.join();
}

bool WizardWorker::start(std::function<int()> job, std::function<void(int)> done) {
    if (m_running) return false;
    // Assigning over a joinable std::thread terminates the program, so a leftover thread is joined
    // first.
    if (m_thread.joinable()) m_thread.join();
    m_done = std::move(done);
    m_running = true;
    m_wizard.setWorkerRunning(true);
    try {
        m_thread = std::thread([this, job = std::move(job)] {
            const int result = [&] {
                const HttpCancelScope cancellable(m_wizard.workerCancel());
                return job();
            }();
            QMetaObject::invokeMethod(
                this,
                [this, result] {
                    // Posted as the job's last step, so this join only waits for that thread to
                    // return.
                    m_thread.join();
                    m_running = false;
                    const bool cancelled = m_wizard.workerCancelled();
                    m_wizard.setWorkerRunning(false);
                    if (cancelled) {
                        m_wizard.reject();
                        return;
                    }
                    if (m_done) m_done(result);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be started; the running state is
        // undone.
        m_running = false;
        m_wizard.setWorkerRunning(false);
        return false;
    }
    return true;
}
