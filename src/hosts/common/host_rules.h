// What the window and the page both decide about time and sound, in one
// place, so that the two hosts cannot drift apart. The page is handed these
// by the wasm and holds none of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hosts {

// The VGA cursor changes every 16 frames of its 70.086 Hz refresh.
inline constexpr std::int64_t kBlinkUs = 228'290;

// How long after the program's own time of a pitch change it is heard:
// room for a sound buffer and a thread or timer that ran late on a busy
// machine, so a slow frame moves no note.
inline constexpr std::int64_t kSpeakerDelayUs = 30'000;

// After this long at rest the sound device is let go (an open stream wakes
// the process hundreds of times a second), and taken again for the next
// note. Longer than a child's pause.
inline constexpr std::int64_t kIdleCloseUs = 5'000'000;

// The speaker's volume setting.
inline constexpr int kDefaultVolume = 30, kMaxVolume = 100;

// Peak of the square wave for a volume of 0..100: gentle at the default.
inline float amplitude_for_volume(int volume) {
    double v = std::clamp(volume, 0, kMaxVolume) / static_cast<double>(kMaxVolume);
    return static_cast<float>(0.5 * std::pow(v, 1.5));
}

}  // namespace hosts
