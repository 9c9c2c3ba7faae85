#pragma once
// The clips of the special throws and takes (AnimationScript's sounds), made by code; sound_clips
// adds them to the table's own clips.

#include <string>
#include <string_view>
#include <vector>

namespace durak::platform {

const std::vector<std::string>& special_clip_names();                  // in the order of docs/sprites.md
std::vector<float> synthesize_special_clip(std::string_view name, int sample_rate);  // empty for another name

} // namespace durak::platform
