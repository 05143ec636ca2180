#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "app/frame/layout_guard.h"

// What a successful user render leaves to do, read from the layout and the render.
struct AfterRenderState {
    bool openAfterRender = false;
    // The files this render wrote, in the order written, as the system names them.
    QList<QByteArray> files;
    std::vector<LayoutControlMessage> messages;
    bool closeAfterRender = false;
};

struct AfterRenderActions {
    std::function<void(const QByteArray& file)> openFile;
    std::function<void(const LayoutControlMessage& message, const QString& file)> tellWindow;
    std::function<void()> close;
};

// Opens every written file when asked, gives every after-render message each written file in
// turn, then asks the program to close when the layout wants that.
void RunAfterRender(const AfterRenderState& state, const AfterRenderActions& actions);

// The files the last successful render wrote.
QList<QByteArray> RenderedFiles();
