#include "dialogs/timeline_options/output_settings_store.h"

#include "engine/document/layout_document.h"
#include "engine/text/display_texts.h"
#include "engine/undo/undo_manager.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/spin_edit.h"

namespace {

constexpr int kAllTypes = -1;
constexpr double kDefaultFrameRate = 15.0;
constexpr double kMaxFrameRate = 99.99;

class EngineOutputSettings final : public OutputSettingsStore {
public:
    OutputSettings Read() override {
        OutputSettings s;
        GetLayoutSize(&s.width, &s.height);
        GetOutputType(&s.output);
        QueryEngineText([](char* b, int* n) { return GetOutputCodec(b, n); }, &s.codec);
        QueryEngineText([](char* b, int* n) { return GetOutputFile(b, n); }, &s.file);
        int flag = 0;
        if (GetMakeHtml(&flag) == 0) s.makehtml = flag != 0 ? 1 : 0;
        flag = 0;
        if (GetOpenAfterRender(&flag) == 0) s.open_after_render = flag != 0 ? 1 : 0;
        flag = 0;
        if (GetMorphAlpha(&flag) == 0) s.morph_alpha = flag != 0 ? 1 : 0;
        GetAlphaThreshold(&s.treshhold);
        GetQuality(&s.quality);
        GetEndQuality(&s.endquality);
        GetRenderSpeed(&s.render_speed);
        GetFrameRate(&s.fps);
        GetPlayDirection(&s.direction);
        GetLoopCount(&s.loop);
        flag = 0;
        if (GetWaitForLoad(&flag) == 0) s.waitload = flag != 0 ? 1 : 0;
        return s;
    }
    void Write(const OutputSettings& s) override {
        SetOutputType(s.output);
        SetOutputCodec(s.codec.c_str());
        SetOutputFile(s.file.c_str());
        SetMakeHtml(s.makehtml != 0 ? 1 : 0);
        SetOpenAfterRender(s.open_after_render != 0 ? 1 : 0);
        SetLayoutSize(s.width, s.height);
        SetMorphAlpha(s.morph_alpha != 0 ? 1 : 0);
        SetAlphaThreshold(s.treshhold);
        SetQuality(s.quality);
        SetEndQuality(s.endquality);
        SetRenderSpeed(s.render_speed);
        SetFrameRate(s.fps);
        SetPlayDirection(s.direction);
        SetLoopCount(s.loop);
        SetWaitForLoad(s.waitload != 0 ? 1 : 0);
        EndEdit();
    }
    std::vector<std::pair<QString, int>> OutputTypes() override {
        std::string text;
        QueryEngineText([](char* b, int* n) { return GetOutputTypeText(kAllTypes, b, n); }, &text);
        int count = 0;
        GetOutputTypes(kAllTypes, &count, nullptr);
        std::vector<int> types(static_cast<size_t>(std::max(count, 0)));
        if (count <= 0 || GetOutputTypes(kAllTypes, &count, types.data()) != 0) types.clear();
        // The choice list is the labels alone, "label|label|...".
        const QStringList labels = Utf8ToAnsi(text.c_str()).split(QLatin1Char('|'));
        std::vector<std::pair<QString, int>> list;
        for (size_t i = 0; i < types.size() && i < static_cast<size_t>(labels.size()); ++i)
            list.emplace_back(labels[static_cast<qsizetype>(i)], types[i]);
        return list;
    }
    QString OutputTypeFilter(int type) override {
        std::string text;
        QueryEngineText([type](char* b, int* n) { return GetOutputTypeText(type, b, n); }, &text);
        return Utf8ToAnsi(text.c_str());
    }
};

bool In(OutputType type, std::initializer_list<OutputType> types) {
    for (OutputType t : types)
        if (t == type) return true;
    return false;
}

}  // namespace

OutputSettingsStore& LayoutOutputSettings() {
    static EngineOutputSettings store;
    return store;
}

OutputControls EnabledOutputControls(int t, bool useFile, bool html, bool endQualityBox,
                                     int loopItem) {
    using enum OutputType;
    OutputControls c;
    const OutputType type = static_cast<OutputType>(t);
    // Still images (PNG and after) play only inside the HTML page made beside them.
    const bool still = type >= OutputPng;
    c.codec = type == OutputAvi;
    c.useFile = type > OutputPrompt;
    c.file = c.useFile && useFile;
    c.quality = In(type, {OutputPrompt, OutputSwf, OutputJpeg});
    c.endQuality = c.quality && endQualityBox;
    c.playback = !still || html;
    c.loop = In(type, {OutputPrompt, OutputSwf, OutputAnimatedGif}) ||
             ((In(type, {OutputAvi, OutputUncompressedAvi}) || still) && html);
    c.loopCount = c.loop && loopItem == 2;
    c.waitForLoad = In(type, {OutputPrompt, OutputSwf}) || (still && html);
    return c;
}

double NormalizeFrameRate(const QString& text, const QString& separator) {
    QString plain = text.trimmed();
    if (!separator.isEmpty() && separator != QStringLiteral("."))
        plain.replace(separator, QStringLiteral("."));
    const double fps = ReadDecimalPrefix(plain);
    if (!(fps > 0.0)) return kDefaultFrameRate;
    return fps > kMaxFrameRate ? kMaxFrameRate : fps;
}

QString FormatFrameRate(double fps, const QString& separator) {
    return QString::asprintf("%.2f", fps).replace(QLatin1Char('.'), separator);
}
