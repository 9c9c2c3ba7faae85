#pragma once
// What every synthesised clip ends with, shared by the table's clips and the special throws' clips.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace durak::platform {

// Scales the clip so its loudest sample is `peak`, then fades its last `fade` samples out, so no clip
// stops with a click.
inline void normalize_clip(std::vector<float>& samples, float peak, std::size_t fade)
{
    float top = 0;
    for (float v : samples)
        top = std::max(top, std::fabs(v));
    if (top > 0)
        for (float& v : samples)
            v *= peak / top;
    fade = std::min(samples.size(), fade);
    for (std::size_t i = 0; i < fade; ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
}

} // namespace durak::platform
