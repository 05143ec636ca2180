#include "app/render/render_output.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

#include "app/frame/layout_guard.h"
#include "app/render/render_thread.h"
#include "render/driver/render_driver.h"
#include "render/driver/single_frame.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

constexpr int kCancelled = -2;
constexpr int kFirstStillType = 6;
constexpr int kLastStillType = 11;

std::unique_ptr<QTemporaryDir>& TemporaryFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

int RenderOnWorker(QWidget* owner, const RenderTarget& target) {
    const QByteArray path = QFile::encodeName(target.file);
    const int type = target.type;
    const std::string codec = target.codec;
    return RunRenderWithProgress(owner, [type, path, codec] {
        return RenderLayoutToFile(type, path.constData(), codec.c_str());
    });
}

int RenderFrameWithWaitCursor(const RenderTarget& target, int globalFrame) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = RenderFrameToFile(
        globalFrame, target.type, QFile::encodeName(target.file).constData(), target.codec.c_str());
    QApplication::restoreOverrideCursor();
    return result;
}

// 1 on success; 0 after a cancel (silent) or a failure (the error shown).
int FinishRender(QWidget* owner, int result) {
    if (result == 0) return 1;
    if (result != kCancelled) ShowMessage(owner, ErrorText(result), MessageKind::Error);
    return 0;
}

bool AskYesNo(QWidget* owner, const char* keyBefore, const QString& file, const char* keyAfter) {
    const QString text =
        LookupText(keyBefore) + QDir::toNativeSeparators(file) + LookupText(keyAfter);
    return ShowMessage(owner, text, MessageKind::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

}  // namespace

bool IsStillOutputType(int type) {
    return type >= kFirstStillType && type <= kLastStillType;
}

int RenderOutput(QWidget* owner, const RenderOutputPieces& pieces) {
    // Held from the first dialog on, so no layout can be opened over the one being rendered.
    ScopedRenderActivity activity;
    RenderTargetSource& source =
        pieces.source != nullptr ? *pieces.source : LayoutRenderTargetSource();
    RenderTarget target;
    if (!AskRenderTarget(owner, source, pieces.chooseCodec, &target)) return 0;
    if (pieces.confirm && !pieces.confirm(target)) return 0;
    const int result = pieces.render ? pieces.render(target) : RenderOnWorker(owner, target);
    if (!FinishRender(owner, result)) return 0;
    if (pieces.afterRender) pieces.afterRender();
    return 1;
}

int RenderFrameOutput(QWidget* owner, int globalFrame, const RenderOutputPieces& pieces) {
    ScopedRenderActivity activity;
    RenderTargetSource& source =
        pieces.source != nullptr ? *pieces.source : LayoutRenderTargetSource();
    RenderTarget target;
    if (!AskRenderTarget(owner, source, pieces.chooseCodec, &target)) return 0;
    if (pieces.confirm && !pieces.confirm(target)) return 0;
    const int result =
        pieces.render ? pieces.render(target) : RenderFrameWithWaitCursor(target, globalFrame);
    if (!FinishRender(owner, result)) return 0;
    if (pieces.afterRender) pieces.afterRender();
    return 1;
}

bool ConfirmAutomaticRender(QWidget* owner, const RenderTarget& target) {
    if (!AskYesNo(owner, "Q_RENDER_AUTOMATIC1", target.file, "Q_RENDER_AUTOMATIC2")) return false;
    // A file picked in the save dialog was already confirmed there.
    if (target.fileFromLayout && QFileInfo::exists(target.file))
        return AskYesNo(owner, "Q_RENDER_OVERWRITE1", target.file, "Q_RENDER_OVERWRITE2");
    return true;
}

int RenderTemporaryOutput(QWidget* owner, int type, const std::string& codec, QString* path,
                          const TemporaryRenderPieces& pieces) {
    ScopedRenderActivity activity;
    RenderTarget target;
    target.type = type;
    target.codec = codec;
    target.file = CreateTemporaryRenderFile();
    if (path != nullptr) *path = target.file;
    int result = 0;
    if (target.file.isEmpty()) {
        result = 101;  // the file cannot be created
    } else if (!IsStillOutputType(type)) {
        result = pieces.movie ? pieces.movie(target) : RenderOnWorker(owner, target);
    } else {
        result = pieces.still ? pieces.still(target) : RenderFrameWithWaitCursor(target, 0);
    }
    return FinishRender(owner, result);
}

QString TemporaryRenderFolder() {
    std::unique_ptr<QTemporaryDir>& folder = TemporaryFolder();
    if (!folder) folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? folder->path() : QString();
}

void RemoveTemporaryRenderFolder() {
    TemporaryFolder().reset();
}

QString CreateTemporaryRenderFile() {
    const QString folder = TemporaryRenderFolder();
    if (folder.isEmpty()) return QString();
    QTemporaryFile file(folder + QStringLiteral("/TavXXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open()) return QString();
    return file.fileName();
}
