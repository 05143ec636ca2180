/*
 * Settles what a render writes: the output type, the file and, for compressed AVI, the codec
 * settings. AskRenderTarget reads the layout's settings through a RenderTargetSource, by default
 * one that queries TheEngine(), and opens the save dialog only when no file is stored. The helpers
 * read the same filter text, whose entries come as description|patterns pairs in the order
 * outputTypes lists them. They let a typed extension change the type and add the type's extension
 * to a name that lacks one. A picked name is then made absolute against the current folder, and a
 * codec is asked for only when the stored one is missing or unknown.
 */
#include "app/render/render_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <utility>

#include "app/core/command_line.h"
#include "engine/core/engine_result.h"
#include "engine/model/output_settings.h"
#include "media/codec_list.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/file_dialog.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

class EngineRenderTargetSource final : public RenderTargetSource {
public:
    // A failed engine query reads as the "ask" type, so the dialog then offers every type.
    int outputType() override {
        int type = 0;
        return TheEngine().GetOutputType(&type) == EngineResult::Ok
                   ? type
                   : ToInt(::OutputType::OutputPrompt);
    }
    std::string outputTypeFilter(int type) override {
        std::string text;
        QueryEngineText(
            [type](char* b, int* s) { return TheEngine().GetOutputTypeText(type, b, s); }, &text);
        return text;
    }
    std::vector<int> outputTypes(int type) override {
        EngineApi& engine = TheEngine();
        int count = 0;
        // Asks twice: first with a null buffer for the count, then for the entries. A zero count
        // or a failing second call gives an empty list; otherwise the list is trimmed to the count
        // the second call reports.
        engine.GetOutputTypes(type, &count, nullptr);
        std::vector<int> types(static_cast<size_t>(std::max(count, 0)));
        if (count > 0 && engine.GetOutputTypes(type, &count, types.data()) == EngineResult::Ok)
            types.resize(static_cast<size_t>(count));
        else
            types.clear();
        return types;
    }
    std::string outputFile() override {
        std::string text;
        QueryEngineText([](char* b, int* s) { return TheEngine().GetOutputFile(b, s); }, &text);
        return text;
    }
    std::string outputCodec() override {
        std::string text;
        QueryEngineText([](char* b, int* s) { return TheEngine().GetOutputCodec(b, s); }, &text);
        return text;
    }
};

// Longer spellings of an offered type's extension.
constexpr std::array<std::pair<const char*, const char*>, 3> kExtensionSpellings = {{
    {"jpeg", "jpg"},
    {"jpe", "jpg"},
    {"tiff", "tif"},
}};

// The lowercased suffix after the file name's last dot, with long spellings folded, so "SHOT.JPEG"
// gives "jpg". A dot only in a folder name ("/o.gif/clip") gives an empty suffix.
QString CanonicalExtension(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    for (const auto& [spelling, extension] : kExtensionSpellings)
        if (suffix == QLatin1String(spelling)) return QString::fromLatin1(extension);
    return suffix;
}

// Whether a filter entry's patterns ("*.jpg;*.jpeg") include the extension.
bool PatternsTake(const QString& patterns, const QString& extension) {
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (pattern.trimmed().toLower() == QStringLiteral("*.") + extension) return true;
    return false;
}

// The first extension of a filter entry's patterns ("*.jpg;*.jpeg" gives "jpg").
QString FirstExtension(const QString& patterns) {
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        if (trimmed.startsWith(QStringLiteral("*.")) && trimmed.size() > 2)
            return trimmed.mid(2).toLower();
    }
    return QString();
}

}  // namespace

QString NameWithTypeExtension(RenderTargetSource& source, const QString& file, int type) {
    // A name that ends in a slash names a folder: the render refuses it as it is.
    if (file.endsWith(QLatin1Char('/'))) return file;
    const int every = ToInt(OutputType::OutputPrompt);
    const QStringList parts =
        QString::fromUtf8(source.outputTypeFilter(every).c_str()).split(QLatin1Char('|'));
    const std::vector<int> types = source.outputTypes(every);
    // Entry i's patterns sit at parts[2i+1], after its description; the loop stops at whichever
    // list ends first.
    for (size_t i = 0; i < types.size() && 2 * i + 1 < static_cast<size_t>(parts.size()); ++i) {
        if (types[i] != type) continue;
        const QString& patterns = parts[static_cast<qsizetype>(2 * i + 1)];
        const QString extension = FirstExtension(patterns);
        // The name is kept when the entry has no usable pattern or the name already ends in one of
        // its extensions, compared in canonical form so "shot.jpeg" matches "*.jpg".
        if (extension.isEmpty() || PatternsTake(patterns, CanonicalExtension(file))) return file;
        // "/o/movie.mp4" with only "*.avi" becomes "/o/movie.mp4.avi", while "/o/dot." becomes
        // "/o/dot.gif" without a second dot.
        return file.endsWith(QLatin1Char('.')) ? file + extension
                                               : file + QLatin1Char('.') + extension;
    }
    // A type missing from the offered list leaves the name unchanged.
    return file;
}

int TypeForTypedName(RenderTargetSource& source, const QString& file, int chosen) {
    const QString extension = CanonicalExtension(file);
    // With no suffix there is nothing to pick a type by.
    if (extension.isEmpty()) return chosen;
    const int every = ToInt(OutputType::OutputPrompt);
    const QStringList parts =
        QString::fromUtf8(source.outputTypeFilter(every).c_str()).split(QLatin1Char('|'));
    const std::vector<int> types = source.outputTypes(every);
    int first = chosen;
    for (size_t i = 0; i < types.size() && 2 * i + 1 < static_cast<size_t>(parts.size()); ++i) {
        if (!PatternsTake(parts[static_cast<qsizetype>(2 * i + 1)], extension)) continue;
        if (types[i] == chosen) return chosen;
        // Only the first other matching type is recorded, and a later entry equal to chosen still
        // wins. So "anim.avi" with GIF chosen gives the first AVI entry, while with uncompressed
        // AVI chosen it stays.
        if (first == chosen) first = types[i];
    }
    return first;
}

bool NamesKnownCompressor(const std::string& codec) {
    // Without a '|', find gives npos and the whole text is the identifier.
    const std::string identifier = codec.substr(0, codec.find('|'));
    return identifier == kRawCodecIdentifier || FindCompressor(identifier) != nullptr;
}

RenderTargetSource& LayoutRenderTargetSource() {
    // It holds no state of its own: every call reads the engine afresh.
    static EngineRenderTargetSource source;
    return source;
}

bool AskRenderTarget(QWidget* owner, RenderTargetSource& source, const CodecChooser& chooseCodec,
                     RenderTarget* target, const char* captionKey) {
    // Every field is reset first, so a reused target carries nothing over from an earlier call.
    target->type = source.outputType();
    target->file.clear();
    target->codec.clear();
    target->fileFromLayout = false;
    target->asked.reset();
    // With "ask" the layout's file is not consulted: the dialog offers every type.
    if (target->type != ToInt(OutputType::OutputPrompt)) {
        const std::string file = source.outputFile();
        if (!file.empty())
            target->file = QByteArray::fromStdString(TheEngine().ResolveLayoutName(file));
    }
    target->fileFromLayout = !target->file.isEmpty();
    if (target->file.isEmpty()) {
        FileDialogRequest request;
        request.save = true;
        request.caption = LookupText(captionKey);
        request.filter = QString::fromUtf8(source.outputTypeFilter(target->type).c_str());
        const FileDialogChoice choice = TheFileDialogs().choose(owner, request);
        if (choice.path.isEmpty()) return false;
        if (target->type == ToInt(OutputType::OutputPrompt)) {
            const std::vector<int> types = source.outputTypes(ToInt(OutputType::OutputPrompt));
            // filterIndex counts entries from 1, in outputTypes order: a third entry gives index
            // 2. An index outside the list is treated like a cancel.
            const int index = choice.filterIndex - 1;
            if (index < 0 || index >= static_cast<int>(types.size())) return false;
            target->type = types[static_cast<size_t>(index)];
        }
        // This runs after the filter has picked a type, so a typed extension overrides the entry
        // the dialog was left at.
        target->type = TypeForTypedName(source, choice.path, target->type);
        // The dialog asked about replacing the name as typed, not the one with the extension.
        const QString named = NameWithTypeExtension(source, choice.path, target->type);
        target->asked = choice.asked;
        if (named != choice.path) {
            // The extended name may match an existing file the dialog never asked about, so its
            // write is planned anew. An empty answer means the user kept that file.
            target->asked = AgreedPlan(
                owner, TheEngine().PlanFileWrite(QFile::encodeName(named).constData()), {});
            if (!target->asked) return false;
        }
        // A window passes names on as text; one that stands in a folder whose name it cannot
        // show answers a name relative to it ("./clip.gif"), taken here from the current folder
        // as the system names it.
        // A closing slash names a folder: kept, so that the render refuses it as a folder.
        const QByteArray closing = named.endsWith(QLatin1Char('/')) ? "/" : "";
        // cleanPath drops a trailing slash, which is why the closing bytes are added back after
        // it.
        target->file =
            QFileInfo(named).isRelative()
                ? CurrentFolderBytes() + '/' + QFile::encodeName(QDir::cleanPath(named)) + closing
                : QFile::encodeName(named);
    }
    // The codec is checked whether the file came from the layout or the dialog. A missing chooser
    // counts as a cancel.
    if (target->type == ToInt(OutputType::OutputAvi)) {
        target->codec = source.outputCodec();
        // A compressor this program lacks is asked for again rather than guessed.
        if ((target->codec.empty() || !NamesKnownCompressor(target->codec)) &&
            (!chooseCodec || !chooseCodec(&target->codec)))
            return false;
    }
    // Reaching here means type and file are set, and for compressed AVI the codec is one the
    // program knows.
    return true;
}
