#pragma once

// What the clipboard holds.
enum class ClipboardKind : int { ClipboardNone = 0, ClipboardDots = 1, ClipboardLines = 2 };
