#include "app/render/render_target.h"

#include <QFile>

#include "engine/document/layout_document.h"
#include "engine/text/display_texts.h"
#include "media/codec_list.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

class EngineRenderTargetSource final : public RenderTargetSource {
public:
    int OutputType() override {
        int type = 0;
        return GetOutputType(&type) == 0 ? type : 0;
    }
    std::string OutputTypeFilter(int type) override {
        std::string text;
        QueryEngineText([type](char* b, int* s) { return GetOutputTypeText(type, b, s); }, &text);
        return text;
    }
    std::vector<int> OutputTypes(int type) override {
        int count = 0;
        GetOutputTypes(type, &count, nullptr);
        std::vector<int> types(static_cast<size_t>(std::max(count, 0)));
        if (count > 0 && GetOutputTypes(type, &count, types.data()) == 0)
            types.resize(static_cast<size_t>(count));
        else
            types.clear();
        return types;
    }
    std::string OutputFile() override {
        std::string text;
        QueryEngineText([](char* b, int* s) { return GetOutputFile(b, s); }, &text);
        return text;
    }
    std::string OutputCodec() override {
        std::string text;
        QueryEngineText([](char* b, int* s) { return GetOutputCodec(b, s); }, &text);
        return text;
    }
};

}  // namespace

bool NamesKnownCompressor(const std::string& codec) {
    const std::string identifier = codec.substr(0, codec.find('|'));
    return identifier == kRawCodecIdentifier || FindCompressor(identifier) != nullptr;
}

RenderTargetSource& LayoutRenderTargetSource() {
    static EngineRenderTargetSource source;
    return source;
}

bool AskRenderTarget(QWidget* owner, RenderTargetSource& source, const CodecChooser& chooseCodec,
                     RenderTarget* target) {
    target->type = source.OutputType();
    target->file.clear();
    target->codec.clear();
    target->fileFromLayout = false;
    // With "ask" the layout's file is not consulted: the dialog offers every type.
    if (target->type != 0) target->file = QFile::decodeName(source.OutputFile().c_str());
    target->fileFromLayout = !target->file.isEmpty();
    if (target->file.isEmpty()) {
        FileDialogRequest request;
        request.save = true;
        QString caption = LookupText("FILE_RENDER");
        caption.remove(QLatin1Char('&'));
        if (caption.endsWith(QLatin1String("..."))) caption.chop(3);
        request.caption = caption;
        request.filter = QString::fromUtf8(source.OutputTypeFilter(target->type).c_str());
        const FileDialogChoice choice = TheFileDialogs().Choose(owner, request);
        if (choice.path.isEmpty()) return false;
        target->file = choice.path;
        if (target->type == 0) {
            const std::vector<int> types = source.OutputTypes(0);
            const int index = choice.filterIndex - 1;
            if (index < 0 || index >= static_cast<int>(types.size())) return false;
            target->type = types[static_cast<size_t>(index)];
        }
    }
    if (target->type == kCompressedAviType) {
        target->codec = source.OutputCodec();
        // A compressor this program lacks is asked for again rather than guessed.
        if ((target->codec.empty() || !NamesKnownCompressor(target->codec)) &&
            (!chooseCodec || !chooseCodec(&target->codec)))
            return false;
    }
    return true;
}
