/*
 * Repairs and compares the render settings and the layout's control block. Validate puts each
 * value outside its range back to a fixed replacement, which is not always the field's default:
 * open_after_render starts at 0 but falls back to 1. Equals compares every setting, including the
 * codec and file strings.
 */
#include "engine/model/output_settings.h"

#include <cmath>

void OutputSettings::Validate() {
    // NaN fails every comparison, so each float check is written to reject it.
    if (!(version >= 1.0f)) version = 1.0f;
    if (width < 1) width = 320;
    if (height < 1) height = 240;
    if (!(fps > 0.0f && fps <= 99.99f)) fps = 15.0f;
    if (direction < 0 || direction > 2) direction = ToInt(PlayDirection::PlayForward);
    if (open_after_render < 0 || open_after_render > 1) open_after_render = 1;
    if (quality < 1 || quality > 100) quality = 75;
    if (render_speed < 1 || render_speed > 15) render_speed = 1;
    if (loop < 0 || loop > 65535) loop = 0;
    if (endquality < 0 || endquality > 100) endquality = 0;
    if (waitload < 0 || waitload > 1) waitload = 0;
    if (makehtml < 0 || makehtml > 1) makehtml = 0;
    if (morph_alpha < 0 || morph_alpha > 1) morph_alpha = 0;
    if (treshhold < 0 || treshhold > 255) treshhold = 128;
    // QuickTime output is replaced by prompting, as is any number outside 0 to 11.
    if (output < 0 || output > 11 || output == ToInt(OutputType::OutputQuickTime))
        output = ToInt(OutputType::OutputPrompt);
}

bool OutputSettings::Equals(const OutputSettings& o) const {
    // The floats compare with ==, so version and fps must match exactly.
    return version == o.version && width == o.width && height == o.height && fps == o.fps &&
           direction == o.direction && open_after_render == o.open_after_render &&
           quality == o.quality && render_speed == o.render_speed && loop == o.loop &&
           endquality == o.endquality && waitload == o.waitload && makehtml == o.makehtml &&
           morph_alpha == o.morph_alpha && treshhold == o.treshhold && output == o.output &&
           codec == o.codec && file == o.file;
}

void ControlMessage::Validate() {
    if (trigger < 0 || trigger > 2) trigger = ToInt(MessageTrigger::TriggerNone);
}

void LayoutControl::Validate() {
    if (!(require_version >= 1.0f)) require_version = 1.0f;
    if (close_after_render < 0 || close_after_render > 1) close_after_render = 0;
    if (automatic_render < 0 || automatic_render > 1) automatic_render = 0;
    // Each message's trigger is repaired in place; every message is kept.
    for (ControlMessage& message : messages) message.Validate();
}
