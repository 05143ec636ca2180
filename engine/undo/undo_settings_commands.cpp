/*
 * Undo commands for the current layout's output settings: one numeric option, the output size and
 * one text option. Each command merges with a newer command of the same class, and the option
 * commands also need the same option id. The merge takes over the newer target value, so a run of
 * edits undoes in one step. Each Apply writes a value into the current layout's settings and
 * returns at once when there is no layout. Float settings such as the frame rate travel in the int
 * values as raw bits through FloatBits and BitsFloat.
 */
#include <bit>

#include "engine/timeline/key_frames.h"
#include "engine/undo/undo_command_support.h"
#include "engine/undo/undo_commands.h"

// Reinterprets the float's bits as an int, so a float fits in the int old and new fields;
// BitsFloat reverses it exactly, and 25.0f comes back as 25.0f.
int FloatBits(float value) {
    return std::bit_cast<int>(value);
}
float BitsFloat(int bits) {
    return std::bit_cast<float>(bits);
}

TimelineOptionCommand::TimelineOptionCommand(int optionId, int oldValue, int newValue)
    : UndoCommand(UndoTimelineOption), m_option(optionId), m_old(oldValue), m_new(newValue) {}

bool TimelineOptionCommand::GetMergeKey(UndoMergeKey& key) const {
    // The key holds the class, the undo type and the option id, with the other three slots zero;
    // the key alone tells options apart.
    key = {&typeid(*this), type, {m_option, 0, 0, 0}};
    return true;
}

bool TimelineOptionCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    // Only a command of the same class for the same option merges, so editing fps and then quality
    // makes two undo steps.
    return other != nullptr && other->m_option == m_option;
}

void TimelineOptionCommand::Merge(const UndoCommand& newer) {
    // m_old stays and only m_new is taken over; 25 to 30 merged with 30 to 50 becomes 25 to 50.
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void TimelineOptionCommand::Apply(int value) const {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    OutputSettings& settings = layout->settings;
    switch (m_option) {
        case ToInt(OutputSettingId::SettingFps): {
            // The int value holds the fps as float bits, written by FloatBits.
            const float fps = BitsFloat(value);
            // Input movies stay on the frame they show.
            if (fps > 0.0f) {
                // Frame f shows start + f / fps: the offset from the start scales.
                for (int i = 0; i < layout->MorphCount(); ++i)
                    for (int side = 0; side < 2; ++side) {
                        const Morph& morph = *layout->morphs[i];
                        const MorphPicture& picture = morph.Pictures[side];
                        if (!picture.IsMovie) continue;
                        const double start = morph.Options.MovieStartTime[side];
                        // Uses the old rate still held in settings.fps. For example, start 2 s,
                        // old fps 25, movie time 4 s and new fps 50 give 2 + 25 * 2 / 50 = 3 s,
                        // which is the same frame 50.
                        ShowMovieTime(i, side,
                                      start + settings.fps * (picture.MovieTime - start) / fps);
                    }
            }
            // Written only after the loop, because the loop reads the old rate. A rate of zero or
            // less is still stored, but movies are not moved.
            settings.fps = fps;
            break;
        }
        case ToInt(OutputSettingId::SettingDirection):
            settings.direction = value;
            break;
        case ToInt(OutputSettingId::SettingOpenAfterRender):
            settings.open_after_render = value;
            break;
        case ToInt(OutputSettingId::SettingQuality):
            settings.quality = value;
            break;
        case ToInt(OutputSettingId::SettingRenderSpeed):
            settings.render_speed = value;
            break;
        case ToInt(OutputSettingId::SettingLoop):
            settings.loop = value;
            break;
        case ToInt(OutputSettingId::SettingEndQuality):
            settings.endquality = value;
            break;
        case ToInt(OutputSettingId::SettingWaitLoad):
            settings.waitload = value;
            break;
        case ToInt(OutputSettingId::SettingMakeHtml):
            settings.makehtml = value;
            break;
        case ToInt(OutputSettingId::SettingMorphAlpha):
            settings.morph_alpha = value;
            break;
        case ToInt(OutputSettingId::SettingAlphaThreshold):
            settings.treshhold = value;
            break;
        case ToInt(OutputSettingId::SettingOutputType):
            settings.output = value;
            break;
        // An unknown option id changes nothing.
        default:
            break;
    }
}

TimelineSizeCommand::TimelineSizeCommand(int oldWidth, int oldHeight, int newWidth, int newHeight)
    : UndoCommand(UndoTimelineSize),
      m_oldWidth(oldWidth),
      m_oldHeight(oldHeight),
      m_newWidth(newWidth),
      m_newHeight(newHeight) {}

bool TimelineSizeCommand::GetMergeKey(UndoMergeKey& key) const {
    // The data part is empty, so every size command has the same key, and successive resizes merge
    // into one.
    key = {&typeid(*this), type, {}};
    return true;
}

bool TimelineSizeCommand::CanMerge(const UndoCommand& newer) const {
    return SameCommand(*this, newer) != nullptr;
}

void TimelineSizeCommand::Merge(const UndoCommand& newer) {
    if (const auto* other = SameCommand(*this, newer)) {
        m_newWidth = other->m_newWidth;
        m_newHeight = other->m_newHeight;
    }
}

void TimelineSizeCommand::Apply(int width, int height) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    // The state is read before the new size is written, and picture bounds are reset only when it
    // was nonzero.
    const int state = layout->GetSizeState();
    layout->settings.width = width;
    layout->settings.height = height;
    if (state != 0) layout->ResetPictureBounds(1);
    // Every warp morph resizes its canvas for its target side once the new size is in place.
    for (auto& morph : layout->morphs)
        if (morph->Type == MorphTypeWarp) morph->ResizeWarpCanvas(morph->WarpTargetSide());
}

TimelineTextOptionCommand::TimelineTextOptionCommand(int which, std::string oldText,
                                                     std::string newText)
    : UndoCommand(UndoTimelineTextOption),
      m_which(which),
      m_old(std::move(oldText)),
      m_new(std::move(newText)) {}

bool TimelineTextOptionCommand::GetMergeKey(UndoMergeKey& key) const {
    key = {&typeid(*this), type, {m_which, 0, 0, 0}};
    return true;
}

bool TimelineTextOptionCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_which == m_which;
}

void TimelineTextOptionCommand::Merge(const UndoCommand& newer) {
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void TimelineTextOptionCommand::Apply(const std::string& text) const {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    // Any other id changes nothing.
    if (m_which == ToInt(OutputTextSettingId::SettingCodec))
        layout->settings.codec = text;
    else if (m_which == ToInt(OutputTextSettingId::SettingFile))
        layout->settings.file = text;
}
