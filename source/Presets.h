// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "Parameters.h"

#include <array>
#include <cstddef>
#include <string_view>

// The factory presets, declared once. They are not programs of the processor (it keeps its one
// unnamed program): the build writes each as a preset file for hosts to load (a .vstpreset for
// VST3 hosts, a Turtle preset in an LV2 bundle of presets), and brineflux-render takes them by
// name (--preset). Each is a setting of the four knobs, in percent.
namespace brineflux::presets
{
struct Preset
{
    const char* name;                             // as hosts and --list-presets show it; also the .vstpreset's file name
    const char* symbol;                           // lower case and hyphens: the LV2 preset's file name and URI
    std::array<float, params::all.size()> values; // in the order of params::all: Space, Grit, Drift, Melt
    const char* description;

    constexpr float valueOf (const params::Parameter& parameter) const
    {
        for (std::size_t i = 0; i < params::all.size(); ++i)
            if (&params::all[i] == &parameter)
                return values[i];
        return parameter.defaultValue;
    }
};

// clang-format off
//                        name                 symbol               Space   Grit   Drift  Melt
inline constexpr std::array<Preset, 8> all{{
    {"Faint Room",        "faint-room",        {25.0f,  0.0f,  0.0f, 15.0f}, "a little steady space around a dry track, barely ducked"},
    {"Vocal Throw",       "vocal-throw",       {55.0f, 10.0f, 15.0f, 80.0f}, "echoes that stay out of the singer's way and bloom in the gaps"},
    {"Tape Wobble",       "tape-wobble",       {45.0f, 30.0f, 85.0f, 40.0f}, "repeats that waver in pitch like a stretched tape"},
    {"Dub Siren Echo",    "dub-siren-echo",    {80.0f, 40.0f, 20.0f, 55.0f}, "long, dark, saturated repeats that feed on themselves"},
    {"Bitcrushed Hall",   "bitcrushed-hall",   {65.0f, 85.0f, 25.0f, 45.0f}, "a big room run through a crusher"},
    {"Broken Radio",      "broken-radio",      {20.0f, 100.0f, 60.0f, 30.0f}, "short, lo-fi and unsteady"},
    {"Pumping Pad",       "pumping-pad",       {70.0f,  5.0f, 35.0f, 100.0f}, "a wide wash that ducks hard under every hit"},
    {"Endless Wash",      "endless-wash",      {100.0f, 15.0f, 45.0f, 90.0f}, "near-endless feedback into the biggest room"},
}};
// clang-format on

// The preset of that name, matched without regard to case, or of that symbol; nullptr if none.
constexpr const Preset* find (std::string_view nameOrSymbol)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    const auto sameIgnoringCase = [&] (std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lower (a[i]) != lower (b[i]))
                return false;
        return true;
    };

    for (const auto& preset : all)
        if (sameIgnoringCase (nameOrSymbol, preset.name) || nameOrSymbol == preset.symbol)
            return &preset;
    return nullptr;
}

// Every value a knob can take (0 to 100 on the 0.1 grid), and names and symbols that find() tells apart.
constexpr bool isWellFormed()
{
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        for (const auto value : all[i].values)
        {
            const auto tenths = value * 10.0f;
            const auto offGrid = tenths - (float) (long) (tenths + 0.5f);
            if (value < 0.0f || value > 100.0f || offGrid > 1.0e-3f || offGrid < -1.0e-3f)
                return false;
        }

        if (find (all[i].name) != &all[i] || find (all[i].symbol) != &all[i])
            return false;
    }
    return true;
}

static_assert (isWellFormed(), "a preset value is off the knobs' range or grid, or two presets share a name or symbol");
} // namespace brineflux::presets
