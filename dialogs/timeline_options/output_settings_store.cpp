/*
 * Reads and writes the layout's output settings through the engine and decides which
 * timeline-option controls each output type enables. A single EngineOutputSettings, created on the
 * first call to LayoutOutputSettings, passes read and write straight to the engine and turns the
 * engine's type texts into pairs of label and id. EnabledOutputControls, NormalizeFrameRate and
 * FormatFrameRate are pure functions the dialog calls on each change and on commit.
 */
#include "dialogs/timeline_options/output_settings_store.h"

#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/spin_edit.h"

namespace {

constexpr int kAllTypes = -1;
constexpr double kDefaultFrameRate = 15.0;
constexpr double kMaxFrameRate = 99.99;

class EngineOutputSettings final : public OutputSettingsStore {
public:
    OutputSettings read() override { return TheEngine().ReadOutputSettings(); }
    void write(const OutputSettings& settings) override {
        TheEngine().WriteOutputSettings(settings);
    }
    std::vector<std::pair<QString, int>> outputTypes() override {
        EngineApi& engine = TheEngine();
        std::string text;
        QueryEngineText(
            [&engine](char* b, int* n) { return engine.GetOutputTypeText(kAllTypes, b, n); },
            &text);
        // The first call, with no buffer, only reports the count; the second fills the vector. A
        // count of zero or less, or a failed fill, leaves no types.
        int count = 0;
        engine.GetOutputTypes(kAllTypes, &count, nullptr);
        std::vector<int> types(static_cast<size_t>(std::max(count, 0)));
        if (count <= 0 || engine.GetOutputTypes(kAllTypes, &count, types.data()) != Ok)
            types.clear();
        // The choice list is the labels alone, "label|label|...".
        const QStringList labels = Utf8ToAnsi(text.c_str()).split(QLatin1Char('|'));
        std::vector<std::pair<QString, int>> list;
        // Labels and ids pair by position and stop at the shorter list: three types with "A|B|C|"
        // split into four labels give three pairs, and the empty last piece is dropped.
        for (size_t i = 0; i < types.size() && i < static_cast<size_t>(labels.size()); ++i)
            list.emplace_back(labels[static_cast<qsizetype>(i)], types[i]);
        return list;
    }
    QString outputTypeFilter(int type) override {
        std::string text;
        QueryEngineText(
            [type](char* b, int* n) { return TheEngine().GetOutputTypeText(type, b, n); }, &text);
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
    // Types after OutputPrompt can write to a file; the file field also needs the use-file box
    // ticked.
    c.useFile = type > OutputPrompt;
    c.file = c.useFile && useFile;
    c.quality = In(type, {OutputPrompt, OutputSwf, OutputJpeg});
    c.endQuality = c.quality && endQualityBox;
    c.playback = !still || html;
    // Example: OutputPrompt enables quality, loop and wait-for-load but not the codec or the
    // use-file box; loopCount also needs loopItem 2.
    c.loop = In(type, {OutputPrompt, OutputSwf, OutputAnimatedGif}) ||
             ((In(type, {OutputAvi, OutputUncompressedAvi}) || still) && html);
    c.loopCount = c.loop && loopItem == LoopCountItem;
    c.waitForLoad = In(type, {OutputPrompt, OutputSwf}) || (still && html);
    return c;
}

double NormalizeFrameRate(const QString& text, const QString& separator) {
    QString plain = text.trimmed();
    if (!separator.isEmpty() && separator != QStringLiteral("."))
        plain.replace(separator, QStringLiteral("."));
    const double fps = ReadDecimalPrefix(plain);
    // The negated test also sends NaN to the default. With separator ",", "29,97" gives 29.97, "0"
    // gives 15 and "120" gives 99.99.
    if (!(fps > 0.0)) return kDefaultFrameRate;
    return fps > kMaxFrameRate ? kMaxFrameRate : fps;
}

QString FormatFrameRate(double fps, const QString& separator) {
    // Always two decimals: 15 with separator "," becomes "15,00".
    return QString::asprintf("%.2f", fps).replace(QLatin1Char('.'), separator);
}
