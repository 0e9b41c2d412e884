#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The four user parameters: identifiers, display names and defaults, declared once.
namespace brineflux::params
{
inline constexpr const char* spaceId = "SPACE";
inline constexpr const char* gritId = "GRIT";
inline constexpr const char* driftId = "DRIFT";
inline constexpr const char* meltId = "MELT";

inline constexpr float spaceDefault = 40.0f;
inline constexpr float gritDefault = 25.0f;
inline constexpr float driftDefault = 20.0f;
inline constexpr float meltDefault = 35.0f;

// Version hint of every parameter's ID.
inline constexpr int versionHint = 1;

// The value-tree type of the parameter state, which is also the root tag of the saved state.
inline constexpr const char* stateType = "PARAMS";
} // namespace brineflux::params
