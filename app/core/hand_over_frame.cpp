/*
 * Builds and checks the hand-over frame. EncodeHandOver puts the 12-byte header of magic, tag and
 * little-endian length before the text. DecodeHandOver is called again on a growing buffer and
 * reports whether it holds exactly one valid frame yet.
 */
#include "app/core/hand_over_frame.h"

#include <QtEndian>
#include <algorithm>

namespace {

constexpr char Magic[4] = {'T', 'V', 'L', '3'};
constexpr quint32 TextTag = 0;

}  // namespace

QByteArray EncodeHandOver(const QByteArray& text) {
    QByteArray frame(HandOverHeaderBytes, '\0');
    std::copy(Magic, Magic + 4, frame.begin());
    qToLittleEndian<quint32>(TextTag, frame.data() + 4);
    qToLittleEndian<quint32>(quint32(text.size()), frame.data() + 8);
    return frame + text;
}

HandOverStatus DecodeHandOver(const QByteArray& bytes, QByteArray* text) {
    // The magic is compared on as many bytes as have arrived, so "TV" alone is NeedMore while a
    // wrong first byte is Invalid at once.
    const qsizetype known = std::min<qsizetype>(bytes.size(), 4);
    if (!std::equal(bytes.begin(), bytes.begin() + known, Magic)) return HandOverStatus::Invalid;
    if (bytes.size() < HandOverHeaderBytes) return HandOverStatus::NeedMore;
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) != TextTag)
        return HandOverStatus::Invalid;
    const qint64 length = qFromLittleEndian<quint32>(bytes.constData() + 8);
    if (length > MaxHandOverBytes) return HandOverStatus::Invalid;
    const qint64 total = HandOverHeaderBytes + length;
    // With length 5 the total is 17: 16 bytes are NeedMore and 18 are Invalid.
    if (bytes.size() < total) return HandOverStatus::NeedMore;
    if (bytes.size() > total) return HandOverStatus::Invalid;
    const QByteArray body = bytes.sliced(HandOverHeaderBytes);
    // No path or layout text holds a NUL; the engine would read the text only up to it.
    if (body.contains('\0')) return HandOverStatus::Invalid;
    *text = body;
    return HandOverStatus::Complete;
}
