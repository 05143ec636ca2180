#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

// Calls `step` every few milliseconds on the UI thread, inside whatever modal loop runs then,
// until it answers true or `scope` (when given) goes. A step that opens a modal window of its
// own is not called again meanwhile.
inline void PollUntil(std::function<bool()> step, QObject* scope = nullptr) {
    auto* timer = new QTimer(scope);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        timer->stop();
        if (step())
            timer->deleteLater();
        else
            timer->start();
    });
    timer->start();
}

// Runs `act` once on the first modal window of type T, once its modal loop runs.
template <typename T>
void WhenModal(std::function<void(T*)> act, QObject* scope = nullptr) {
    PollUntil(
        [act = std::move(act)] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (window == nullptr) return false;
            act(window);
            return true;
        },
        scope);
}

// Runs events until `condition` holds or `limitMs` passed; answers whether it holds.
template <typename Condition>
bool WaitFor(Condition condition, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}
