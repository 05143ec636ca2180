/*
 * Carries out what a finished render leaves to do, and collects the files the engine reports
 * writing. RunAfterRender calls only the actions that are set, in a fixed order: open files, pass
 * after-render messages, then close.
 */
#include "app/render/after_render.h"

#include <QFile>
#include <string>

#include "engine/model/output_settings.h"
#include "ui/bridge/engine_facade.h"

void RunAfterRender(const AfterRenderState& state, const AfterRenderActions& actions) {
    if (state.openAfterRender && actions.openFile)
        for (const QByteArray& file : state.files) actions.openFile(file);
    if (actions.tellWindow)
        for (const LayoutControlMessage& message : state.messages)
            if (message.trigger == ToInt(MessageTrigger::TriggerAfterRender))
                for (const QByteArray& file : state.files)
                    actions.tellWindow(message, QFile::decodeName(file));
    // Close comes last, so opening and window messages are done before the program is asked to
    // close.
    if (state.closeAfterRender && actions.close) actions.close();
}

QList<QByteArray> RenderedFiles() {
    QList<QByteArray> files;
    EngineApi& engine = TheEngine();
    const int count = engine.GetOutputFileCount();
    for (int i = 0; i < count; ++i) {
        std::string name;
        // A failed name query skips that index, so the list can be shorter than the engine's
        // count.
        if (QueryEngineText(
                [&engine, i](char* b, int* s) { return engine.GetOutputFileName(i, b, s); }, &name))
            files << QByteArray::fromStdString(name);
    }
    return files;
}
