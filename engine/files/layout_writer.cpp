/*
 * Turns a layout into XML text and saves it by replacing the target whole. LayoutToXml puts the
 * declaration and stylesheet lines before what WriteLayoutXml nests under the root element.
 * WriteLayoutFile builds all the text in memory and writes it to a new file beside the target. It
 * gives that file the target's owner and mode, flushes it and renames it over the target,
 * following a symbolic link and keeping the link.
 */
#include "engine/files/layout_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>

#include "engine/core/engine_result.h"
#include "engine/files/layout_file_constants.h"
#include "engine/files/layout_keywords.h"
#include "engine/files/morph_xml.h"
#include "engine/text/xml_values.h"

namespace {

// A file descriptor closed on every path unless handed back with Release.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Gives up ownership, so the destructor leaves the descriptor open for the caller to close.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Loops because write may take fewer bytes than asked, advancing by what it took; EINTR retries,
// and an error or a write of nothing fails rather than looping forever.
bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// The file a save replaces: the path itself, or the file a symbolic link leads to (the link
// stays). A link that dangles or loops, and anything there that is not a regular file (a FIFO,
// a device, a folder), is refused: the save would wait on it or turn it into a plain file.
int ResolveSaveTarget(const std::string& path, std::string& target, struct stat& existing,
                      bool& exists) {
    target = path;
    exists = false;
    struct stat link {};
    // No entry at the path means a new file: Ok with exists false; any other lstat error refuses
    // the save.
    if (::lstat(path.c_str(), &link) != 0) return errno == ENOENT ? Ok : FileOpenFailed;
    // stat follows links, so a dangling or looping link fails here, as does anything that is not a
    // regular file.
    if (::stat(path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return FileOpenFailed;
    exists = true;
    if (S_ISLNK(link.st_mode)) {
        std::error_code error;
        // canonical resolves every link in the path, so the later rename replaces the file the
        // link leads to and leaves the link in place.
        const std::filesystem::path resolved = std::filesystem::canonical(path, error);
        if (error) return FileOpenFailed;
        target = resolved.string();
    }
    return Ok;
}

// A new file beside the target, created exclusively so that nothing else is overwritten.
int CreateTemporaryFile(const std::string& target, std::string& temporaryPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath =
            target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
        // O_EXCL refuses any name that already exists, a link included, so no other file is
        // overwritten; 0666 is narrowed by the umask.
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Success, or any failure other than a taken name, ends the search with that result; after
        // 16 taken names the answer is -1.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

// Writes the options element: version, size and fps every time, the rest only where a value
// differs from what these checks treat as its default.
void WriteOutputSettingsXml(std::string& out, const OutputSettings& s, int indent) {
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
    // For example quality 75 with endquality 0 writes nothing; quality 80 writes the element with
    // value only; endquality 90 adds that attribute.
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
    if (s.loop > 0 || s.waitload > 0) {
        XmlLineWriter(out, level, "control")
            .Attribute("loop", FormatXmlInt(s.loop))
            .Attribute("waitload", FormatXmlInt(s.waitload))
            .End();
    }
    if (s.makehtml > 0)
        XmlLineWriter(out, level, "makehtml").Attribute("value", FormatXmlInt(s.makehtml)).End();
    if (s.morph_alpha > 0 || s.treshhold != 128) {
        XmlLineWriter(out, level, "morph_alpha")
            .Attribute("value", FormatXmlInt(s.morph_alpha))
            .Attribute("treshhold", FormatXmlInt(s.treshhold))
            .End();
    }
    // Any of the three being set writes all three attributes, empty strings included.
    if (s.output > 0 || !s.codec.empty() || !s.file.empty()) {
        XmlLineWriter(out, level, "output")
            .Attribute("type", FormatXmlKeyword(KeywordAt(OutputTypeKeywords, s.output)))
            .Attribute("codec", QuoteXmlValue(s.codec))
            .Attribute("file", QuoteXmlValue(s.file))
            .End();
    }
    WriteXmlEndTag(out, indent, "options");
}

// Writes the root element with an xmlns:-prefixed namespace attribute, then the settings, then a
// morphs element only when there are morphs, each given the layout's folder and output size.
void WriteLayoutXml(std::string& out, const Layout& layout, int indent) {
    XmlLineWriter(out, indent, LayoutRootName)
        .Attribute(std::string(LayoutRootName).insert(0, "xmlns:"),
                   QuoteXmlValue(LayoutNamespaceUrl))
        .Open();
    WriteOutputSettingsXml(out, layout.settings, indent + 1);
    if (!layout.morphs.empty()) {
        XmlLineWriter(out, indent + 1, "morphs").Open();
        for (const auto& morph : layout.morphs) {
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

int WriteLayoutFile(const std::string& path, Layout& layout) {
    std::string text;
    std::string temporaryPath;
    try {
        // Done before any file is touched, so a bad_alloc returns NoMemory with nothing on disk;
        // the folder is set first because WriteLayoutXml hands it to every morph.
        layout.folder = GetPathFolder(path);
        // Runs on every morph before the text is built, and nothing here undoes it if a later step
        // fails.
        for (auto& morph : layout.morphs) ZeroCompositeKeyFrame(*morph);
        text = LayoutToXml(layout);
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    std::string targetPath;
    struct stat target {};
    bool targetExists = false;
    if (ResolveSaveTarget(path, targetPath, target, targetExists) != Ok) return FileOpenFailed;
    // Made in the target's own folder, so the rename stays within one file system.
    FileDescriptor file(CreateTemporaryFile(targetPath, temporaryPath));
    if (file.get() < 0) return FileOpenFailed;
    if (targetExists) {
        // A replaced file keeps its owner and then its permissions (a change of owner can clear
        // some). Only root may give a file away; anyone else's new file stays their own.
        if ((target.st_uid != ::geteuid() || target.st_gid != ::getegid()) &&
            ::fchown(file.get(), target.st_uid, target.st_gid) != 0) {
            errno = 0;
        }
        ::fchmod(file.get(), target.st_mode & 07777);
    }
    // fsync puts the content on disk before the rename makes it the target.
    const bool written = WriteAll(file.get(), text) && ::fsync(file.get()) == 0;
    // Released first so the descriptor is closed once; a failing close counts as a failed save.
    const bool closed = ::close(file.Release()) == 0;
    // Any failure removes the new file, leaves the target as it was and is reported as NotALayout.
    if (!written || !closed || ::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return NotALayout;
    }
    return Ok;
}
