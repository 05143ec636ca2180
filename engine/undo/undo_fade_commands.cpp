/*
 * Records a change to one field of a key dot's fade setting, either its fade type or its fade
 * value, in a key frame on MorphSide, and replays it by looking up the morph and key frame again.
 * Successive changes to the same morph, location, dot and field merge into one step that keeps the
 * first old value.
 */
#include "engine/undo/undo_command_support.h"
#include "engine/undo/undo_commands.h"

FadeGraphCommand::FadeGraphCommand(int morph, int location, int dot, int field, int oldValue,
                                   int newValue)
    : UndoCommand(UndoFadeGraph),
      m_morph(morph),
      m_location(location),
      m_dot(dot),
      m_field(field),
      m_old(oldValue),
      m_new(newValue) {}

bool FadeGraphCommand::GetMergeKey(UndoMergeKey& key) const {
    key = {&typeid(*this), type, {m_morph, m_location, m_dot, m_field}};
    return true;
}

bool FadeGraphCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_morph == m_morph && other->m_location == m_location &&
           other->m_dot == m_dot && other->m_field == m_field;
}

void FadeGraphCommand::Merge(const UndoCommand& newer) {
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void FadeGraphCommand::Apply(int value) const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr) return;
    KeyFrame* keyFrame = morph->FindKeyFrame(MorphSide, m_location);
    if (keyFrame == nullptr || m_dot < 0 || m_dot >= static_cast<int>(keyFrame->KeyDots.size()))
        return;
    KeyDot& keyDot = keyFrame->KeyDots[m_dot];
    // Both fields travel as int, and the fade value goes through BitsFloat. Any other field id
    // changes nothing but still marks picture 0 stale.
    if (m_field == ToInt(FadeGraphField::FadeFieldType))
        keyDot.FadeType = value;
    else if (m_field == ToInt(FadeGraphField::FadeFieldValue))
        keyDot.Fade = BitsFloat(value);
    morph->Pictures[0].MeshStale = 1;
}
