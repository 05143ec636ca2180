#pragma once

#include <string>

#include "engine/core/enum_int.h"
#include "engine/editing/clipboard_kind.h"

// Copying, cutting and pasting dots and lines as "tavrolin_clipboard" documents (UTF-8 XML,
// CR LF line ends, TAB indentation), carried through the host's clipboard callbacks or kept by
// the engine when the host registered none. Results are EngineResult codes unless stated.

// The clipboard text; empty when there is none or the host's answer does not fit.
std::string GetClipboardText();
void SetClipboardText(const std::string& text);
// Empties the engine's own clipboard.
void ResetEngineClipboard();

int CopyDots(int morph, int side, int location, int count, const int* dots);
int CutDots(int morph, int side, int location, int count, const int* dots);
int CopyLines(int morph, int side, int location, int count, const int* lines);
int CutLines(int morph, int side, int location, int count, const int* lines);
int GetClipboardKind();
// count < 1 pastes every clipboard dot (ids at or above the dot count become new dots);
// otherwise the clipboard's first dots move the given targets. 3 when the clipboard holds no
// valid dots document; nothing changes then.
int PasteDots(int morph, int side, int location, int count, const int* dots, int select);
int PasteLines(int morph, int side, int location, int count, const int* lines, int select);
