#include <QApplication>
#include <QPointer>

#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/render/after_render.h"
#include "dialogs/codec/codec_dialog.h"
#include "engine/model/output_settings.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/result_opener.h"
#include "ui/services/ui_services.h"

CodecChooser MainFrame::renderCodecChooser() {
    if (m_renderHooks.chooseCodec) return m_renderHooks.chooseCodec;
    return [this](std::string* codec) { return ChooseRenderCodec(this, *codec, codec); };
}

int MainFrame::renderOutput(bool toTempFile, int outputType, const std::string& codec,
                            QString* outPath) {
    if (toTempFile) {
        TemporaryRenderPieces pieces;
        pieces.movie = m_renderHooks.renderLayout;
        pieces.still = m_renderHooks.renderFrame;
        return RenderTemporaryOutput(this, outputType, codec, outPath, pieces);
    }
    RenderOutputPieces pieces;
    pieces.source = m_renderHooks.source;
    pieces.chooseCodec = renderCodecChooser();
    pieces.render = m_renderHooks.renderLayout;
    pieces.afterRender = [this] { afterRender(false); };
    return ::RenderOutput(this, pieces);
}

void MainFrame::onFileRender() {
    renderOutput(false, 0, std::string(), nullptr);
}

void MainFrame::onFileRenderFrame() {
    // Without a shown preview there is no current frame; the first one is rendered then.
    PreviewViewer* viewer = previewViewer(false);
    const int frame = viewer != nullptr ? viewer->currentFrame() : 0;
    RenderOutputPieces pieces;
    pieces.source = m_renderHooks.source;
    pieces.chooseCodec = renderCodecChooser();
    pieces.render = m_renderHooks.renderFrame;
    pieces.afterRender = [this] { afterRender(false); };
    RenderFrameOutput(this, frame, pieces);
}

void MainFrame::runAutomaticRender() {
    if (!TheEngine().IsLayoutOpen()) return;
    RenderOutputPieces pieces;
    pieces.source = m_renderHooks.source;
    pieces.chooseCodec = renderCodecChooser();
    pieces.render = m_renderHooks.renderLayout;
    pieces.confirm = [this](const RenderTarget& target, const std::vector<PlannedFile>& planned) {
        return ConfirmAutomaticRender(this, target, planned);
    };
    pieces.afterRender = [this] { afterRender(true); };
    ::RenderOutput(this, pieces);
}

void MainFrame::afterRender(bool closeAllowed) {
    AfterRenderState state;
    int open = 0;
    state.openAfterRender = TheEngine().GetOpenAfterRender(&open) == EngineResult::Ok && open != 0;
    state.files = RenderedFiles();
    state.messages = ReadControlMessages();
    state.closeAfterRender = closeAllowed && (TheEngine().GetLayoutControlFlags() &
                                              ToInt(LayoutControlFlag::FlagCloseAfterRender)) != 0;
    AfterRenderActions actions;
    // Handed to the desktop together, so that a still sequence it opens nothing for is told once.
    QList<QByteArray> results;
    actions.openFile = [this, &results](const QByteArray& file) {
        if (m_renderHooks.openFile)
            m_renderHooks.openFile(file);
        else
            results << file;
    };
    // Window handles from a layout mean nothing here; the sink only records the messages.
    actions.tellWindow = [](const LayoutControlMessage& message, const QString&) {
        TheControlMessageSink().skip(message);
    };
    bool closeWanted = false;
    actions.close = [&closeWanted] { closeWanted = true; };
    RunAfterRender(state, actions);
    if (!closeWanted) {
        OpenResults(this, results);
        return;
    }
    // The close waits until the desktop has answered for the results, so that one it opened
    // nothing for is told, and the box answered, before the program goes. Layouts handed over
    // meanwhile wait for it: the close gives way to them.
    m_closeAfterRender = true;
    OpenResults(this, results, [frame = QPointer<MainFrame>(this)] {
        if (frame) frame->closeAfterRender();
    });
}

void MainFrame::closeAfterRender() {
    // Posted, so the render command has returned before the normal close (save prompt included)
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_closeAfterRender = false;
            // The window stays usable while the desktop is waited for: a render or a dialog the
            // user started meanwhile means they have taken the program back, and a close would
            // pull the layout from under it.
            if (IsRenderRunning() || QApplication::activeModalWidget() != nullptr) return;
            if (!sendCommand(ID_FILE_EXIT)) close();
        },
        Qt::QueuedConnection);
}
