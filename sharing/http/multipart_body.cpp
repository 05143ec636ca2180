/*
 * Builds the bodies of both multipart requests. A random boundary is drawn, redrawn until it
 * occurs in none of the blocks to be sent, then framed around each field or part. Form fields
 * percent-encode quote, CR and LF in names and file names. Related parts instead refuse, by
 * returning no body, any content type or transfer encoding holding CR, LF or NUL. Both builders
 * close with the boundary, "--" and CR LF.
 */
#include "sharing/http/multipart_body.h"

#include <charconv>
#include <chrono>
#include <random>

namespace {

constexpr std::string_view CrLf = "\r\n";

// Returned by reference so every draw on a thread advances the same generator rather than a copy.
std::mt19937& BoundaryRandom() {
    // Seeded from the clock once per thread, as the request threads each draw their own.
    thread_local std::mt19937 generator(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    return generator;
}

bool OccursInAny(const std::string& boundary, const std::vector<std::string_view>& blocks) {
    for (std::string_view block : blocks) {
        if (block.find(boundary) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

std::string MakeMultipartBoundary() {
    // Numbers of the size the classic runtime generator gives (0..32767).
    std::uniform_int_distribution<int> next(0, 32767);
    // The boundary itself starts with "--", so each delimiter line the builders write begins with
    // four dashes. Numbers are appended until the length is reached, then cut to exactly
    // MultipartBoundaryLength, so the last number may be partial.
    std::string boundary = "--";
    while (boundary.size() < MultipartBoundaryLength) {
        // 16 chars easily hold any value up to 32767 (five digits), so to_chars cannot run out of
        // room here.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, next(BoundaryRandom())).ptr;
        boundary.append(digits, end);
    }
    boundary.resize(MultipartBoundaryLength);
    return boundary;
}

std::string ChooseMultipartBoundary(const std::vector<std::string_view>& blocks) {
    return ChooseMultipartBoundary(blocks, MakeMultipartBoundary);
}

// draw is a parameter so a caller can supply a fixed sequence. The loop ends only when draw
// returns a string found in no block; with no blocks the first draw is kept.
std::string ChooseMultipartBoundary(const std::vector<std::string_view>& blocks,
                                    const std::function<std::string()>& draw) {
    std::string boundary = draw();
    while (OccursInAny(boundary, blocks)) boundary = draw();
    return boundary;
}

// Only '"', CR and LF are escaped, each as its %XX form; for example pic "1".jpg becomes pic
// %221%22.jpg. Everything else, '%' included, passes unchanged.
std::string EncodeDispositionName(std::string_view name) {
    std::string encoded;
    encoded.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '"':
                encoded += "%22";
                break;
            case '\r':
                encoded += "%0D";
                break;
            case '\n':
                encoded += "%0A";
                break;
            default:
                encoded += c;
        }
    }
    return encoded;
}

bool IsSafeHeaderText(std::string_view text) {
    // The explicit length of 3 puts the NUL into the set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string BuildFormDataBody(const std::vector<FormBodyField>& fields,
                              const std::string& boundary) {
    size_t size = 0;
    // The 256 bytes per field only estimate the framing for reserve; longer names simply grow the
    // string.
    for (const FormBodyField& field : fields) size += field.value.size() + 256;
    std::string body;
    body.reserve(size + 64);
    for (const FormBodyField& field : fields) {
        body += "--";
        body += boundary;
        body += CrLf;
        body += "Content-Disposition: form-data; name=\"";
        body += EncodeDispositionName(field.name);
        body += '"';
        // Only file fields get the filename attribute and the two extra header lines; a plain
        // field goes straight to the blank line before its value.
        if (field.fileName) {
            body += "; filename=\"";
            body += EncodeDispositionName(*field.fileName);
            body += '"';
            body += CrLf;
            body += "Content-Type: application/octet-stream";
            body += CrLf;
            body += "Content-Transfer-encoding: Binary";
        }
        body += CrLf;
        body += CrLf;
        body += field.value;
        body += CrLf;
    }
    body += "--";
    body += boundary;
    body += "--";
    body += CrLf;
    return body;
}

std::optional<std::string> BuildRelatedBody(const std::vector<RelatedBodyPart>& parts,
                                            const std::string& boundary) {
    size_t size = 0;
    for (const RelatedBodyPart& part : parts) {
        // Every part is checked before any output, so an unsafe type or encoding even in the last
        // part gives nullopt with nothing built. The data is not checked, since the chosen
        // boundary keeps it apart.
        if (!IsSafeHeaderText(part.contentType)) return std::nullopt;
        if (part.transferEncoding && !IsSafeHeaderText(*part.transferEncoding)) {
            return std::nullopt;
        }
        size += part.data.size() + 128;
    }
    std::string body;
    body.reserve(size + 64);
    for (const RelatedBodyPart& part : parts) {
        body += "--";
        body += boundary;
        body += CrLf;
        body += "Content-Type: ";
        body += part.contentType;
        body += CrLf;
        if (part.transferEncoding) {
            // No blank after the colon: peers have seen this spelling since the first release.
            body += "Content-Transfer-Encoding:";
            body += *part.transferEncoding;
            body += CrLf;
        }
        body += CrLf;
        body += part.data;
        body += CrLf;
    }
    body += "--";
    body += boundary;
    body += "--";
    body += CrLf;
    return body;
}
