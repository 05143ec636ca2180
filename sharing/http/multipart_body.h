#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The exact bytes of the two multipart bodies the sharing clients send. Peers parse these
// bodies byte for byte, so the layout (delimiters, header spelling, line ends) is fixed.

// One field of a multipart/form-data body.
struct FormBodyField {
    std::string_view name;
    std::optional<std::string_view> fileName;  // none: a plain field
    std::string_view value;
};

// One part of a multipart/related body.
struct RelatedBodyPart {
    std::string_view contentType;
    std::optional<std::string_view> transferEncoding;  // none: no encoding line
    std::string_view data;
};

// Length of every boundary: "--" followed by decimal digits.
constexpr size_t MultipartBoundaryLength = 41;

// A fresh boundary: "--", then the decimal texts of random numbers, cut to 41 characters.
std::string MakeMultipartBoundary();

// A boundary that occurs in none of the blocks; a collision is answered with a new boundary
// of the same form.
std::string ChooseMultipartBoundary(const std::vector<std::string_view>& blocks);
// The same with the boundaries drawn from `draw`.
std::string ChooseMultipartBoundary(const std::vector<std::string_view>& blocks,
                                    const std::function<std::string()>& draw);

// Percent-encodes '"', CR and LF as browsers do in Content-Disposition names, so that a name
// cannot end its quoted string or its header line; other bytes stay as they are.
std::string EncodeDispositionName(std::string_view name);

// True when the text can stand in a header line: no CR, LF or NUL.
bool IsSafeHeaderText(std::string_view text);

// The form-data body: per field the delimiter, the Content-Disposition line (and for files
// the file name, an octet-stream type and a binary transfer encoding), a blank line and the
// value; then the closing delimiter.
std::string BuildFormDataBody(const std::vector<FormBodyField>& fields,
                              const std::string& boundary);

// The related body; none when a content type or transfer encoding holds CR, LF or NUL.
std::optional<std::string> BuildRelatedBody(const std::vector<RelatedBodyPart>& parts,
                                            const std::string& boundary);
