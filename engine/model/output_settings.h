#pragma once

#include <string>
#include <vector>

#include "engine/core/enum_int.h"

enum class OutputType : int {
    OutputPrompt = 0,
    OutputAvi = 1,
    OutputQuickTime = 2,
    OutputUncompressedAvi = 3,
    OutputSwf = 4,
    OutputAnimatedGif = 5,
    OutputPng = 6,
    OutputJpeg = 7,
    OutputTiff = 8,
    OutputBmp = 9,
    OutputTga = 10,
    OutputXpm = 11,
};

enum class PlayDirection : int { PlayForward = 0, PlayBackward = 1, PlayBoth = 2 };

// Widest and tallest output a layout may ask for. A frame of 16384 x 16384 is the largest
// 32-bit bitmap the engine allocates (1 GiB), and every writer handles it; larger sizes read
// from a file or set by the user are brought down to it.
constexpr int MaxLayoutSide = 16384;

// How a layout is rendered and where the output goes.
struct OutputSettings {
    float version = 1.0f;
    int width = 320;
    int height = 240;
    float fps = 15.0f;
    int direction = ToInt(PlayDirection::PlayForward);
    int open_after_render = 0;
    int quality = 75;
    int render_speed = 1;
    int loop = 0;
    int endquality = 0;
    int waitload = 0;
    int makehtml = 0;
    int morph_alpha = 0;
    int treshhold = 128;
    int output = ToInt(OutputType::OutputPrompt);
    std::string codec;
    std::string file;

    void SetDefaults() { *this = OutputSettings{}; }
    // Puts every value outside its valid range back to its replacement value.
    void Validate();
    bool Equals(const OutputSettings& other) const;
    bool Differs(const OutputSettings& other) const { return !Equals(other); }
};

enum class MessageTrigger : int { TriggerNone = 0, TriggerAfterRender = 1, TriggerAtClose = 2 };

// A window message another program asked for after a render or when the layout closes.
struct ControlMessage {
    int trigger = ToInt(MessageTrigger::TriggerNone);
    int hwnd = 0;
    int msg = 0;
    int data = 0;

    void Validate();
    bool operator==(const ControlMessage&) const = default;
};

// The bits of GetLayoutControlFlags: close the program after a render, render once opened.
enum class LayoutControlFlag : int { FlagCloseAfterRender = 1, FlagAutomaticRender = 2 };

// The layout's control block: read from files, never written back.
struct LayoutControl {
    float require_version = 1.0f;
    int close_after_render = 0;
    int automatic_render = 0;
    std::vector<ControlMessage> messages;

    void Reset() { *this = LayoutControl{}; }
    void Validate();
};
