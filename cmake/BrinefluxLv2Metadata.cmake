# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Run as a script after JUCE's juce_lv2_helper has written the LV2 bundle's dsp.ttl:
#   cmake -DTTL=<bundle>/dsp.ttl -P BrinefluxLv2Metadata.cmake
#
# The helper writes the maker's website and e-mail as links even when they are empty, and an empty
# link <> means the document itself: hosts and lv2info then show dsp.ttl's own path as the
# author's e-mail and homepage. Those two lines are dropped when they are empty; anything else in
# the file stays exactly as the helper wrote it.
if(NOT DEFINED TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "BrinefluxLv2Metadata: no dsp.ttl at '${TTL}'")
endif()

file(READ "${TTL}" text)
string(REGEX REPLACE "\t\tfoaf:(homepage|mbox) <> ;\n" "" cleaned "${text}")
if(NOT cleaned STREQUAL text)
    file(WRITE "${TTL}" "${cleaned}")
endif()
