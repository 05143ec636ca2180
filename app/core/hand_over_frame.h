#pragma once

#include <QByteArray>

// A second start hands its command line to the running instance over a local socket in one of
// the user's private folders. The sender writes one frame: the magic "TVL3", tag 0 and the
// length (both 32-bit little endian), then the text as the system's bytes (a path need not be
// UTF-8). The receiver answers Ready (one byte) once it holds the whole frame; the sender, still
// within its limit, answers Go (one byte) and is done. The receiver acts only after Go: a sender
// that gave up (the receiver was stopped or busy past the limit) has opened the layout itself,
// closes without Go, and the frame is dropped. A receiver that closes before Ready (it stopped
// listening to quit) leaves the sender to look for a running copy again, or to be the first.

constexpr int HandOverHeaderBytes = 12;
constexpr qint64 MaxHandOverBytes = 4 << 20;
// The receiver's answer once it holds the whole frame, and the sender's to that.
constexpr char HandOverReady = 1;
constexpr char HandOverGo = 2;

QByteArray EncodeHandOver(const QByteArray& text);

enum class HandOverStatus { Complete, NeedMore, Invalid };
// Reads one whole frame from what arrived so far. Invalid: a wrong magic or tag, a length over
// the cap, bytes beyond the frame, or a NUL byte in the text.
HandOverStatus DecodeHandOver(const QByteArray& bytes, QByteArray* text);
