/*
 * Turns layout files and in-memory bytes into a Layout. It tells formats apart by their first two
 * bytes, hands XML to the element readers here and hands the binary versions to the legacy reader.
 * The Open entry points set the layout's folder first (the file's folder, or empty for text); the
 * Read ones leave it alone. Each entry point runs its work under CatchEngineFailure, so thrown
 * engine errors and memory failures come back as result codes. ReadLayoutXml clears the layout,
 * reads the output settings, reads the morphs against one shared key-dot budget, checks link-group
 * sizes and reads the control section last.
 */
#include "engine/layout_files/layout_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/file_handle.h"
#include "engine/core/regular_file.h"
#include "engine/layout_files/layout_file_constants.h"
#include "engine/layout_files/layout_keywords.h"
#include "engine/layout_files/legacy_layout_reader.h"
#include "engine/layout_files/morph_xml.h"
#include "engine/model/dot_caps.h"
#include "engine/text/xml_reader.h"
#include "engine/text/xml_values.h"

namespace {

// The element reader gives false only for a root of another name or for a morph that ReadMorphXml
// rejects; both become NotALayout.
int ReadParsedLayout(const XmlElement& root, Layout& layout) {
    return ReadLayoutXml(root, layout) ? Ok : NotALayout;
}

// Validation gives every morph of a link group as many dots as its largest member has, in the
// morph and in each of its key frames, so a few linked morphs could ask for billions. Groups are
// taken as loosely as validation could form them (only a warp or composite ends one).
void CheckLinkGroupSizes(const Layout& layout) {
    // total runs across all groups, so several moderate groups can pass the cap together. Example:
    // a plain morph of 100 dots with 2 key frames, followed by a linked morph of 300 dots with
    // none, forms one group of 300 dots x (3 + 1) pictures = 1200.
    long long total = 0;
    size_t first = 0;
    while (first < layout.morphs.size()) {
        size_t end = first + 1;
        // A linked morph joins the group unless the morph before it is a warp or composite. The
        // first morph of a group is taken whatever its type.
        while (end < layout.morphs.size() && layout.morphs[end]->Type == MorphTypeLinked &&
               layout.morphs[end - 1]->Type != MorphTypeWarp &&
               layout.morphs[end - 1]->Type != MorphTypeComposite)
            ++end;
        long long dots = 0;
        long long pictures = 0;
        for (size_t i = first; i < end; ++i) {
            const Morph& morph = *layout.morphs[i];
            dots = std::max(dots, static_cast<long long>(morph.Dots.size()));
            // Each morph counts itself, its key frames and both sides' picture key frames, and
            // each of these is charged the group's largest dot count.
            pictures += 1 + static_cast<long long>(morph.KeyFrames.size() +
                                                   morph.PictureKeyFrames[0].size() +
                                                   morph.PictureKeyFrames[1].size());
        }
        total += dots * pictures;
        // Checked after each group, so the running total is refused as soon as it passes
        // MaxLayoutKeyDots.
        if (total > MaxLayoutKeyDots) ThrowEngineError(RefuseLayoutPastKeyDotCap());
        first = end;
    }
}

// Little-endian, first byte low: "<?" gives 0x3C | 0x3F << 8 = 0x3F3C. Fewer than two bytes give
// 0.
int MagicOf(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    return static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
}

// No bytes, or the first of an XML layout alone: a layout cut short (a copy still under way),
// not a file of another kind. Anything else shorter than a magic is no layout.
bool EndsBeforeItsMagic(std::string_view bytes) {
    return bytes.empty() || bytes == "<";
}

}  // namespace

void ReadOutputSettingsXml(const XmlElement& element, OutputSettings& s) {
    // Defaults come first, so an element missing from the file keeps its default. Later elements
    // overwrite what earlier ones set, in the order read here.
    s.SetDefaults();
    if (const XmlElement* e = FindXmlChild(element, "version"))
        s.version = ReadXmlFloat(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "size")) {
        // Sides are capped at MaxLayoutSide. Without a size element both become 0, which
        // ReadLayoutXml treats as a missing size.
        s.width = std::min(ReadXmlInt(*e, "width"), MaxLayoutSide);
        s.height = std::min(ReadXmlInt(*e, "height"), MaxLayoutSide);
    } else {
        s.width = 0;
        s.height = 0;
    }
    if (const XmlElement* e = FindXmlChild(element, "fps")) s.fps = ReadXmlFloat(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "direction"))
        s.direction =
            ReadXmlKeyword(*e, "value", PlayDirectionKeywords, ToInt(PlayDirection::PlayForward));
    if (const XmlElement* e = FindXmlChild(element, "open_after_render"))
        s.open_after_render = ReadXmlInt(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "render_speed"))
        s.render_speed = ReadXmlInt(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "jpeg_quality"))
        s.quality = ReadXmlInt(*e, "value");
    // loop is set by three elements in turn: gif_options, then swf_options (a non-zero playonce
    // forces 1), then control, which wins when present. In the same way quality overrides
    // jpeg_quality, and makehtml overrides swf_options.
    if (const XmlElement* e = FindXmlChild(element, "gif_options")) s.loop = ReadXmlInt(*e, "loop");
    if (const XmlElement* e = FindXmlChild(element, "swf_options")) {
        s.endquality = ReadXmlInt(*e, "endquality");
        s.waitload = ReadXmlInt(*e, "waitload");
        if (ReadXmlInt(*e, "playonce") != 0) s.loop = 1;
        s.makehtml = ReadXmlInt(*e, "makehtml");
    }
    if (const XmlElement* e = FindXmlChild(element, "quality")) {
        s.quality = ReadXmlInt(*e, "value");
        s.endquality = ReadXmlInt(*e, "endquality");
    }
    if (const XmlElement* e = FindXmlChild(element, "control")) {
        s.loop = ReadXmlInt(*e, "loop");
        s.waitload = ReadXmlInt(*e, "waitload");
    }
    if (const XmlElement* e = FindXmlChild(element, "makehtml"))
        s.makehtml = ReadXmlInt(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "morph_alpha")) {
        s.morph_alpha = ReadXmlInt(*e, "value");
        // Without the attribute, treshhold keeps the value SetDefaults gave it.
        if (e->HasAttribute("treshhold")) s.treshhold = ReadXmlInt(*e, "treshhold");
    }
    if (const XmlElement* e = FindXmlChild(element, "output")) {
        s.output = ReadXmlKeyword(*e, "type", OutputTypeKeywords, ToInt(OutputType::OutputPrompt));
        s.codec = e->GetAttribute("codec");
        s.file = e->GetAttribute("file");
    }
}

void ReadLayoutControlXml(const XmlElement& element, LayoutControl& control) {
    // Reset first, as with the settings, so only what this element holds differs from the reset
    // state.
    control.Reset();
    if (const XmlElement* e = FindXmlChild(element, "require_version"))
        control.require_version = ReadXmlFloat(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "close_after_render"))
        control.close_after_render = ReadXmlInt(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "automatic_render"))
        control.automatic_render = ReadXmlInt(*e, "value");
    if (const XmlElement* messages = FindXmlChild(element, "messages")) {
        for (const auto& child : messages->children.values) {
            // Only children named message count, and each becomes one entry in document order.
            // TriggerNone is passed as the keyword default.
            if (child->name != "message") continue;
            ControlMessage& message = control.messages.emplace_back();
            message.trigger = ReadXmlKeyword(*child, "type", MessageTriggerKeywords,
                                             ToInt(MessageTrigger::TriggerNone));
            message.hwnd = ReadXmlInt(*child, "hwnd");
            message.msg = ReadXmlInt(*child, "msg");
            message.data = ReadXmlInt(*child, "data");
        }
    }
}

bool ReadLayoutXml(const XmlElement& root, Layout& layout) {
    // Cleared before the name check, so a document of another kind still leaves an empty layout.
    layout.Clear();
    if (root.name != LayoutRootName) return false;
    bool sizeMissing = true;
    if (const XmlElement* options = FindXmlChild(root, "options")) {
        ReadOutputSettingsXml(*options, layout.settings);
        // Only an exact 0 counts as missing. A negative width is replaced by 320 below and kept,
        // while a 0 is restored after the morphs are read. Without an options element the size
        // counts as missing too.
        sizeMissing = layout.settings.width == 0 || layout.settings.height == 0;
    }
    // The morphs' default picture bounds come from the output size while they are read.
    if (layout.settings.width < 1) layout.settings.width = 320;
    if (layout.settings.height < 1) layout.settings.height = 240;
    if (const XmlElement* morphs = FindXmlChild(root, "morphs")) {
        KeyDotBudget budget{MaxLayoutKeyDots};
        for (const auto& child : morphs->children.values) {
            if (child->name != "morph") continue;
            layout.morphs.push_back(std::make_unique<Morph>(&layout));
            // A rejected morph ends the read with false and leaves the morphs read so far in the
            // layout. The one budget covers every morph, so the cap applies to the whole layout.
            if (!ReadMorphXml(*child, *layout.morphs.back(), layout.folder, budget)) return false;
        }
    }
    // Runs only after every morph is read, because a group spans consecutive morphs.
    CheckLinkGroupSizes(layout);
    // Validation adopts the pictures' natural size for a size of 0 x 0.
    if (sizeMissing) {
        layout.settings.width = 0;
        layout.settings.height = 0;
    }
    if (const XmlElement* control = FindXmlChild(root, "control"))
        ReadLayoutControlXml(*control, layout.control);
    return true;
}

int ReadLayoutFile(const std::string& path, Layout& layout) {
    return CatchEngineFailure([&] {
        XmlElement root;
        const int parsed = root.ParseFile(path.c_str());
        // ParseFile's code is returned unchanged; only a parsed document goes on to the element
        // readers.
        if (parsed != Ok) return parsed;
        return ReadParsedLayout(root, layout);
    });
}

int ReadLayoutText(std::string_view text, Layout& layout) {
    return CatchEngineFailure([&] {
        // The size is checked before the copy below, so oversized text is refused as NoMemory
        // without allocating a second copy.
        if (static_cast<long long>(text.size()) > MaxXmlFileBytes)
            return static_cast<int>(NoMemory);
        // The parser reads up to the first NUL, as it would from a C string.
        const std::string copy(text);
        XmlElement root;
        const int parsed = root.Parse(copy.c_str());
        if (parsed != Ok) return parsed;
        return ReadParsedLayout(root, layout);
    });
}

int OpenLayoutText(std::string_view text, Layout& layout) {
    // Checked before the folder is touched, so text that is not XML leaves the layout as it was.
    if (!text.starts_with("<?xml")) return NotXml;
    layout.folder.clear();
    return ReadLayoutText(text, layout);
}

int ReadLayoutData(std::string_view bytes, Layout& layout) {
    // An empty input and a lone "<" are syntax errors, since they look like a layout cut short.
    // Any other single byte reaches MagicOf, which gives 0.
    if (EndsBeforeItsMagic(bytes)) return XmlSyntaxError;
    switch (MagicOf(bytes)) {
        case LayoutXmlMagic:
            // XML bytes go through ReadLayoutText and are therefore parsed up to their first NUL.
            return ReadLayoutText(bytes, layout);
        case LegacyLayoutMagic10:
            return ReadLegacyLayoutData(bytes, true, layout);
        case LegacyLayoutMagic145:
            return ReadLegacyLayoutData(bytes, false, layout);
        default:
            return UnknownFileFormat;
    }
}

int OpenLayoutFile(const std::string& givenPath, Layout& layout) {
    // Opening moves the current directory into the file's folder, after which a relative path
    // (of the file or of its folder in front of picture names) would point elsewhere.
    std::string path = givenPath;
    // Only a path not starting with '/' is made absolute; if absolute() fails, the path is used as
    // given. lexically_normal drops "." and ".." parts without touching the disk, so "a/../b.tvl"
    // under /work becomes "/work/b.tvl".
    if (!path.empty() && path[0] != '/') {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error) path = absolute.lexically_normal().string();
    }
    int magic = 0;
    {
        int error = 0;
        // Opened only to read two bytes; the chosen reader opens the file again by path.
        FilePtr file = OpenRegularFileForReading(path.c_str(), &error);
        if (!file) return FileFailed(FileOpenFailed, path, error);
        char head[2] = {0, 0};
        // fread's count sizes the view, so a one-byte file gives a one-byte view rather than a
        // trailing 0.
        const std::string_view read(head, std::fread(head, 1, 2, file.get()));
        // One that cannot be read says why.
        if (std::ferror(file.get())) return FileFailed(FileReadFailed, path, errno);
        if (EndsBeforeItsMagic(read)) return FileFailed(XmlSyntaxError, path, XmlEndsEarlyError, 1);
        magic = MagicOf(read);
    }
    // GetPathFolder may allocate, so it runs under CatchEngineFailure. Its failure code is
    // returned before the current directory changes.
    const int folderResult = CatchEngineFailure([&] {
        layout.folder = GetPathFolder(path);
        return static_cast<int>(Ok);
    });
    if (folderResult != Ok) return folderResult;
    if (!layout.folder.empty()) {
        std::error_code ignored;
        // A failure to change directory is ignored; the path was made absolute above, so the
        // reader still finds the file.
        std::filesystem::current_path(layout.folder, ignored);
    }
    switch (magic) {
        case LayoutXmlMagic:
            return ReadLayoutFile(path, layout);
        case LegacyLayoutMagic10:
            return ReadLegacyLayoutFile(path, true, layout);
        case LegacyLayoutMagic145:
            return ReadLegacyLayoutFile(path, false, layout);
        default:
            return UnknownFileFormat;
    }
}
