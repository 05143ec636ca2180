/*
 * Writes a Layout as XML layout text in one string and saves it through a replacement file.
 * LayoutToXml adds the declaration and stylesheet lines, then calls WriteLayoutXml. WriteLayoutXml
 * writes the root, the options through WriteOutputSettingsXml and each morph through
 * WriteMorphXml, passing the folder and output size. WriteLayoutFile first updates the layout
 * itself, setting its folder and zeroing composite key frames, so the saved text and the layout in
 * memory agree.
 */
#include "engine/layout_files/layout_writer.h"

#include <new>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/layout_files/layout_file_constants.h"
#include "engine/layout_files/layout_keywords.h"
#include "engine/layout_files/morph_xml.h"
#include "engine/placing/replacement_file.h"
#include "engine/text/xml_values.h"

void WriteOutputSettingsXml(std::string& out, const OutputSettings& s, int indent) {
    // version, size and fps are always written; each later element only when its values differ
    // from the ones tested.
    XmlLineWriter(out, indent, "options").Open();
    const int level = indent + 1;
    XmlLineWriter(out, level, "version").Attribute("value", FormatXmlFloat(s.version)).End();
    XmlLineWriter(out, level, "size")
        .Attribute("width", FormatXmlInt(s.width))
        .Attribute("height", FormatXmlInt(s.height))
        .End();
    XmlLineWriter(out, level, "fps").Attribute("value", FormatXmlFloat(s.fps)).End();
    if (s.direction > 0) {
        XmlLineWriter(out, level, "direction")
            .Attribute("value", FormatXmlKeyword(KeywordAt(PlayDirectionKeywords, s.direction)))
            .End();
    }
    if (s.open_after_render > 0) {
        XmlLineWriter(out, level, "open_after_render")
            .Attribute("value", FormatXmlInt(s.open_after_render))
            .End();
    }
    // One quality element carries both values, and ReadOutputSettingsXml reads them back together.
    // endquality is left out when 0, so quality 75 with endquality 0 writes nothing.
    if (s.quality != 75 || s.endquality > 0) {
        XmlLineWriter quality(out, level, "quality");
        quality.Attribute("value", FormatXmlInt(s.quality));
        if (s.endquality > 0) quality.Attribute("endquality", FormatXmlInt(s.endquality));
        quality.End();
    }
    if (s.render_speed != 1) {
        XmlLineWriter(out, level, "render_speed")
            .Attribute("value", FormatXmlInt(s.render_speed))
            .End();
    }
    // loop and waitload share the control element, which on reading overrides what gif_options and
    // swf_options set.
    if (s.loop > 0 || s.waitload > 0) {
        XmlLineWriter(out, level, "control")
            .Attribute("loop", FormatXmlInt(s.loop))
            .Attribute("waitload", FormatXmlInt(s.waitload))
            .End();
    }
    if (s.makehtml > 0)
        XmlLineWriter(out, level, "makehtml").Attribute("value", FormatXmlInt(s.makehtml)).End();
    // treshhold goes out whenever the element does, even at 128.
    if (s.morph_alpha > 0 || s.treshhold != 128) {
        XmlLineWriter(out, level, "morph_alpha")
            .Attribute("value", FormatXmlInt(s.morph_alpha))
            .Attribute("treshhold", FormatXmlInt(s.treshhold))
            .End();
    }
    // An output index outside OutputTypeKeywords writes an empty type through KeywordAt. codec and
    // file are written as quoted text.
    if (s.output > 0 || !s.codec.empty() || !s.file.empty()) {
        XmlLineWriter(out, level, "output")
            .Attribute("type", FormatXmlKeyword(KeywordAt(OutputTypeKeywords, s.output)))
            .Attribute("codec", QuoteXmlValue(s.codec))
            .Attribute("file", QuoteXmlValue(s.file))
            .End();
    }
    WriteXmlEndTag(out, indent, "options");
}

void WriteLayoutXml(std::string& out, const Layout& layout, int indent) {
    XmlLineWriter(out, indent, LayoutRootName)
        .Attribute(std::string(LayoutRootName).insert(0, "xmlns:"),
                   QuoteXmlValue(LayoutNamespaceUrl))
        .Open();
    WriteOutputSettingsXml(out, layout.settings, indent + 1);
    if (!layout.morphs.empty()) {
        XmlLineWriter(out, indent + 1, "morphs").Open();
        for (const auto& morph : layout.morphs) {
            // Every morph receives the layout's folder and output size, so picture paths in that
            // folder can be written as file names.
            WriteMorphXml(out, *morph, layout.folder, layout.settings.width, layout.settings.height,
                          indent + 2);
        }
        WriteXmlEndTag(out, indent + 1, "morphs");
    }
    WriteXmlEndTag(out, indent, LayoutRootName);
}

std::string LayoutToXml(const Layout& layout) {
    std::string out;
    out += LayoutDeclarationLine;
    out += '\n';
    out += LayoutStylesheetLine;
    out += '\n';
    WriteLayoutXml(out, layout, 0);
    return out;
}

int WriteLayoutFile(const std::string& path, Layout& layout, const AgreedTarget& agreed,
                    std::optional<FileState>* written) {
    std::string text;
    try {
        // The folder is set before the text is built, so pictures in the target's folder are
        // written as file names. Both the folder and the zeroed key frames stay in the layout even
        // when the save fails later.
        layout.folder = GetPathFolder(path);
        for (auto& morph : layout.morphs) ZeroCompositeKeyFrame(*morph);
        text = LayoutToXml(layout);
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    // The text goes to a new file that replaces the old one only when complete: a failed
    // save never loses the previous layout.
    ReplacementFile file;
    // Any failure to create the file is reported as FileOpenFailed, whatever its code.
    if (file.Create(path) != Ok) return FileOpenFailed;
    if (!file.Write(text)) return FileWriteFailed;
    switch (file.CommitOver(agreed)) {
        case ReplacementFile::Placement::Placed:
            break;
        case ReplacementFile::Placement::Kept:
            // Kept means the target no longer matches what was agreed. The previous file stays,
            // and the reason is recorded against the path.
            RecordFileFailure(path, TargetChangedError);
            return FileWriteFailed;
        case ReplacementFile::Placement::Failed:
            return FileWriteFailed;
    }
    if (written != nullptr) {
        // Reset first, so a placement without a known identity leaves written empty instead of
        // holding an earlier state.
        written->reset();
        if (const std::optional<FileIdentity>& identity = file.PlacedIdentity())
            *written = FileState{*identity, DigestOf(text)};
    }
    return Ok;
}
