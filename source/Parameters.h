// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The four user parameters, declared once: the processor builds its parameter layout from this
// table, and the editor, the render tool, the tests and the fuzz checks read the IDs, names and
// defaults from it. The table's order is the order of the processor's parameter list, which hosts
// show and index.
namespace brineflux::params
{
struct Parameter
{
    const char* id;     // the parameter ID, also the key of its value in the saved state
    const char* name;   // the name hosts show
    float defaultValue; // percent
};

inline constexpr std::array<Parameter, 4> all{{
    {"SPACE", "Space", 40.0f},
    {"GRIT", "Grit", 25.0f},
    {"DRIFT", "Drift", 20.0f},
    {"MELT", "Melt", 35.0f},
}};

inline constexpr const Parameter& space = all[0];
inline constexpr const Parameter& grit = all[1];
inline constexpr const Parameter& drift = all[2];
inline constexpr const Parameter& melt = all[3];

// The IDs alone, in the table's order.
inline constexpr auto ids = []
{
    std::array<const char*, all.size()> list{};
    for (std::size_t i = 0; i < all.size(); ++i)
        list[i] = all[i].id;
    return list;
}();

inline constexpr const char* spaceId = space.id;
inline constexpr const char* gritId = grit.id;
inline constexpr const char* driftId = drift.id;
inline constexpr const char* meltId = melt.id;

// Version hint of every parameter's ID.
inline constexpr int versionHint = 1;

// The value-tree type of the parameter state, which is also the root tag of the saved state.
inline constexpr const char* stateType = "PARAMS";

// The table's entry for a parameter ID, or nullptr for an ID that is not one of the four.
constexpr const Parameter* find (std::string_view id)
{
    for (const auto& parameter : all)
        if (id == parameter.id)
            return &parameter;
    return nullptr;
}
} // namespace brineflux::params
