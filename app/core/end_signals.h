#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// The signals that end a desktop program from outside: SIGTERM (logout, shutdown, kill) and
// SIGHUP (the session or the terminal ended). The handler only writes the signal's number into a
// pipe, which the UI thread reads between events (received), so that the program can leave
// behind what must outlive it before it ends as the signal would have ended it (endAs). The
// handler puts the signal's default back as it runs: a second one ends the program at once,
// whatever the UI thread is doing.
class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    // Ends the process as `signal` does by default.
    [[noreturn]] static void endAs(int signal);

signals:
    void received(int signal);

private:
    void readSignals();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
