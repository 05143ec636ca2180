#pragma once

#include <string>
#include <vector>

#include "engine/model/morph.h"

class XmlElement;

// The "morph" element of a layout file and everything inside it. Writers append indented,
// LF-terminated lines to `out`; none of them fails.

// Picture paths whose folder equals `folder` byte for byte are written as their file name.
// `outputWidth` and `outputHeight` decide whether the picture bounds are worth writing. The
// key dots of a composite's first own key frame are written as 0 (see
// ZeroCompositeKeyFrame).
void WriteMorphXml(std::string& out, const Morph& morph, const std::string& folder, int outputWidth,
                   int outputHeight, int indent);
void WriteMorphOptionsXml(std::string& out, const MorphOptions& options, int outputWidth,
                          int outputHeight, int indent);
void WriteDotXml(std::string& out, const Dot& dot, int indent);
void WriteLineXml(std::string& out, const Line& line, int indent);
void WriteKeyFrameXml(std::string& out, const KeyFrame& keyFrame, int indent);
void WriteKeyDotXml(std::string& out, const KeyDot& keyDot, int indent);

// A composite's first own key frame holds no positions: saving sets every coordinate of its
// key dots to 0, in the layout as well as in the file.
void ZeroCompositeKeyFrame(Morph& morph);

// Key dots the layout being read may still take; reading more throws EngineError{NoMemory}.
struct KeyDotBudget {
    long long remaining = 0;
    void Take(long long count);
};

// Makes the key frames of a side's map at these locations that do not exist yet, each as
// Morph::GetOrCreateKeyFrame makes it, and completes every key frame of the morph once: made one
// at a time, thousands of key frames would each complete all the others again. Throws
// EngineError{TooManyDots} when the complete key frames would hold more key dots than the budget.
void CreateCompleteKeyFrames(Morph& morph, int side, const std::vector<int>& locations,
                             const KeyDotBudget& budget);

// The key dots a morph needs once validation has completed its key frames and turned its
// delays into key frames.
long long CountNeededKeyDots(const Morph& morph);

// Reads a "morph" element into a morph already appended to its layout (its Owner gives the
// output size for the default bounds). Picture paths without a folder get `folder` in front.
// Throws EngineError{NoMemory} when the morph would exceed the budget.
bool ReadMorphXml(const XmlElement& element, Morph& morph, const std::string& folder,
                  KeyDotBudget& budget);
// `morphType` becomes warp for an older strict background transparency.
void ReadMorphOptionsXml(const XmlElement& element, MorphOptions& options, int& morphType);
void ReadLineXml(const XmlElement& element, Line& line);
void ReadKeyFrameXml(const XmlElement& element, KeyFrame& keyFrame);
void ReadKeyDotXml(const XmlElement& element, KeyDot& keyDot);
