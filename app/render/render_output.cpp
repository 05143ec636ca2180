#include "app/render/render_output.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/core/ui_services.h"
#include "app/frame/layout_guard.h"
#include "app/render/render_thread.h"
#include "render/writers/render_driver.h"

namespace {

constexpr int kCancelled = -2;

std::unique_ptr<QTemporaryDir>& TemporaryFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

}  // namespace

int RenderOutput(QWidget* owner, const RenderOutputPieces& pieces) {
    RenderTargetSource& source =
        pieces.source != nullptr ? *pieces.source : LayoutRenderTargetSource();
    RenderTarget target;
    if (!AskRenderTarget(owner, source, pieces.chooseCodec, &target)) return 0;
    int result = 0;
    if (pieces.render) {
        result = pieces.render(target);
    } else {
        const QByteArray path = QFile::encodeName(target.file);
        const int type = target.type;
        const std::string codec = target.codec;
        result = RunRenderWithProgress(owner, [type, path, codec] {
            return RenderLayoutToFile(type, path.constData(), codec.c_str());
        });
    }
    if (result == kCancelled) return 0;
    if (result != 0) {
        ShowMessage(owner, ErrorText(result), MessageKind::Error);
        return 0;
    }
    if (pieces.afterRender) pieces.afterRender();
    return 1;
}

QString TemporaryRenderFolder() {
    std::unique_ptr<QTemporaryDir>& folder = TemporaryFolder();
    if (!folder) folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? folder->path() : QString();
}

void RemoveTemporaryRenderFolder() {
    TemporaryFolder().reset();
}
