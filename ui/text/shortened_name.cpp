#include "ui/text/shortened_name.h"

#include <algorithm>

namespace {

const QChar Ellipsis(0x2026);

}  // namespace

QString ShortenedName(const QString& name, int maxChars) {
    if (name.size() <= maxChars) return name;
    // The end, where the file's own name is, gets the larger part.
    const int keep = std::max(maxChars - 1, 2);
    int head = keep / 3;
    int tail = keep - head;
    if (name.at(head - 1).isHighSurrogate()) --head;
    if (name.at(name.size() - tail).isLowSurrogate()) --tail;
    return name.left(head) + Ellipsis + name.right(tail);
}
