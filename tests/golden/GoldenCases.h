#pragma once

// The golden files under tests/golden/: saved states of this release and the first second of two
// renders of brineflux-render's built-in demo. brineflux_make_golden writes them once, when a
// change of state format or of sound is meant (scripts/regenerate-golden.sh); the tests only read
// them, so every later build is held to what this release saved and played.

namespace brineflux::golden
{
// A state saved by a processor whose four knobs (percent) were set as a host sets them.
struct StateCase
{
    const char* name; // the file is states/<name>.bin
    float space, grit, drift, melt;
};

inline constexpr StateCase stateCases[] = {
    {"defaults", 40.0f, 25.0f, 20.0f, 35.0f},
    {"all-0", 0.0f, 0.0f, 0.0f, 0.0f},
    {"all-100", 100.0f, 100.0f, 100.0f, 100.0f},
    {"edges-space-drift-0-grit-melt-100", 0.0f, 100.0f, 0.0f, 100.0f},
    {"edges-space-drift-100-grit-melt-0", 100.0f, 0.0f, 100.0f, 0.0f},
    {"odd-values", 33.3f, 0.1f, 99.9f, 12.3f},
    {"odd-values-rotated", 12.3f, 33.3f, 0.1f, 99.9f},
};

// brineflux-render with no input (the demo, 48 kHz stereo) and these arguments, plus --float;
// the file keeps the render's first second.
struct RenderCase
{
    const char* name; // the file is renders/<name>.wav, 32-bit float
    const char* arguments;
};

inline constexpr RenderCase renderCases[] = {
    {"demo-defaults", ""},
    {"demo-space-80-grit-70-drift-60-melt-90-100-bpm", "--space 80 --grit 70 --drift 60 --melt 90 --bpm 100"},
};

inline constexpr double renderSampleRate = 48000.0;
inline constexpr int renderFrames = 48000;
} // namespace brineflux::golden
