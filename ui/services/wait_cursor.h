#pragma once

#include <QCursor>
#include <QGuiApplication>

// Keeps the pointer a wait cursor while the UI thread works (a load, a save, a re-render).
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
