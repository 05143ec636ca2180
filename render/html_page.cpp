/*
 * Builds the HTML page that accompanies a render and the escaping helpers it uses. Text passes
 * through EscapeMarkup, script strings through EscapeJsString, file paths and links through
 * percent-encoding. WriteHtmlPage assembles the whole page in memory, placing the style, script
 * and body written by other OutputWriter members between a fixed head and a footer link. It then
 * writes the page to HtmlPath in one call and deletes the file on failure when it is a regular
 * file.
 */
#include "render/html_page.h"

#include <charconv>
#include <sstream>

#include "engine/engine_result.h"
#include "render/output_writer.h"
#include "render/writer_files.h"

std::string HtmlText(const char* /*key*/, const char* fallback) {
    // The language table is not part of this library yet; every text is its built-in one.
    return fallback;
}

// 24 bytes hold any long long, whose longest form is 20 characters with the sign; to_chars writes
// no terminator, so the string is cut at result.ptr.
std::string DecimalText(long long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Upper-case hex pair after '%': a space, 0x20, becomes "%20".
void AppendPercent(std::string& out, unsigned char c) {
    out += '%';
    out += HexDigits[c >> 4];
    out += HexDigits[c & 15];
}

// Both quote characters are replaced, so the result fits in text and in attributes quoted either
// way.
std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool HasAllowedScheme(std::string_view url) {
    const size_t colon = url.find(':');
    const size_t end = url.find_first_of("/?#");
    if (colon == std::string_view::npos || (end != std::string_view::npos && end < colon))
        return true;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace

std::string EscapeHtmlText(std::string_view text) {
    return EscapeMarkup(text);
}

std::string EscapeHtmlAttribute(std::string_view text) {
    return EscapeMarkup(text);
}

// Produces text for a quoted script string; bytes of 0x80 and above pass through unchanged except
// the two line separators.
std::string EscapeJsString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '"' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
            // "</script>" must never appear inside the script, nor a raw line end in a string.
            out += "\\x";
            out += HexDigits[c >> 4];
            out += HexDigits[c & 15];
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
            // U+2028 and U+2029 end a line in older JavaScript.
            out += (static_cast<unsigned char>(text[i + 2]) == 0xA8) ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes already consumed.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// '/' is kept so folders still separate. '%' is encoded so a percent sign in a file name is not
// read as an escape, and '?' and '#' so they do not start a query or fragment.
std::string EncodeUrlPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case ' ':
            case '"':
            case '#':
            case '%':
            case '\'':
            case '<':
            case '>':
            case '?':
            case '`':
            case '^':
            case '{':
            case '|':
            case '}':
                AppendPercent(out, c);
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    AppendPercent(out, c);
                else
                    out += ch;
        }
    }
    return out;
}

// A rejected scheme becomes "#", a link to the page itself. Unlike a path, '%', '?' and '#' are
// kept because the URL may already use them, and '&' is left for the attribute escaping that
// follows.
std::string EncodeLinkUrl(std::string_view url) {
    if (!HasAllowedScheme(url)) return "#";
    std::string out;
    out.reserve(url.size());
    for (char ch : url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case ' ':
            case '"':
            case '\'':
            case '<':
            case '>':
            case '\\':
            case '`':
            case '^':
            case '{':
            case '|':
            case '}':
                AppendPercent(out, c);
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    AppendPercent(out, c);
                else
                    out += ch;
        }
    }
    return out;
}

int OutputWriter::WriteHtmlPage() {
    const std::string title = HtmlText("APP_TITLE", "Tavrolin");
    const std::string madeWith = HtmlText("_RENDER_HTML_MADEWITH", "Made with");
    const std::string home = HtmlText("URL_HOME", "https://www.example.com/tavrolin/");

    std::ostringstream page;
    page << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
            "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
         << "<!--Generated by " << EscapeHtmlText(title) << "-->\r\n"
         << "<html>\r\n"
         << "<head>\r\n"
         // Language texts are UTF-8 and so are file names here; say so rather than let the
         // browser guess.
         << "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
         << "\t<title>" << EscapeHtmlText(baseName) << "</title>\r\n"
         << "\t<style type=\"text/css\">\r\n"
         << "\t\tbody { font: 10pt Verdana, sans-serif; margin: 3px; color: #000000; "
            "background-color: #ffffff; }\r\n"
         << "\t\ta { color: #0000c0; text-decoration: none; }\r\n"
         << "\t\ta:hover { color: #c06000; text-decoration: underline; }\r\n";
    WriteHtmlStyle(page);
    page << "\t</style>\r\n";
    WriteHtmlScript(page);
    page << "</head>\r\n"
         << "<body>\r\n";
    WriteHtmlBody(page);
    page << "\t<br>\r\n"
         << "\t" << EscapeHtmlText(madeWith) << " <a href=\""
         << EscapeHtmlAttribute(EncodeLinkUrl(home)) << "\">" << EscapeHtmlText(title) << "</a>\r\n"
         << "</body>\r\n"
         << "</html>\r\n";

    const std::string path = HtmlPath();
    FilePtr file = CreateOutputFile(path);
    if (!file) return FileOpenFailed;
    // Checked before writing so that a failure deletes only a regular file, never a device or pipe
    // at that path.
    const bool ownFile = IsRegularFile(file.get());
    const std::string text = page.str();
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // The close runs first even when writing failed, so the file is always closed before it may be
    // deleted.
    if (!CloseOutputFile(file) || !written) {
        // A half page is worse than none; the page is this render's own file.
        if (ownFile) DeleteOutputFile(path);
        return FileWriteFailed;
    }
    return Ok;
}
