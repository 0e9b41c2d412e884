#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Checks the installed factory presets, on the built tree:
#
#   check-presets.sh BUILD STAGE
#
# cmake --install into STAGE/root (DESTDIR, prefix /usr), then: one .vstpreset per preset that the
# installed brineflux-render lists, under the preset's name, in share/vst3/presets/Varno/Brineflux
# (where VST3 hosts on Linux look for a vendor's presets); and LV2's own tools, given only the
# installed lib/lv2 as LV2_PATH, list the plug-in and, with it, every preset by name and no other
# (none without a name).
set -euo pipefail

build="${1:?usage: check-presets.sh BUILD STAGE}"
stage="${2:?usage: check-presets.sh BUILD STAGE}"
uri="urn:varno:brineflux"

fail() {
    echo "check-presets: $*" >&2
    exit 1
}

for tool in lv2ls lv2info; do
    command -v "$tool" >/dev/null || fail "$tool not found (Debian's lilv-utils)"
done

rm -rf "$stage/root"
mkdir -p "$stage"
stage=$(cd "$stage" && pwd) # LV2_PATH takes absolute folders only
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log" || {
    cat "$stage/install.log" >&2
    fail "cmake --install failed"
}
root="$stage/root/usr"

# The names, as the installed render tool lists them (name, then symbol, then the knobs).
names=$("$root/bin/brineflux-render" --list-presets | sed -E 's/ {2,}.*//')
[ "$(wc -l <<<"$names")" -ge 8 ] || fail "brineflux-render --list-presets lists too few presets:
$names"

vst3_dir="$root/share/vst3/presets/Varno/Brineflux"
expected_vst3=$(while IFS= read -r name; do echo "$name.vstpreset"; done <<<"$names" | LC_ALL=C sort)
installed_vst3=$(cd "$vst3_dir" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) || true
[ "$installed_vst3" = "$expected_vst3" ] || fail "the VST3 presets in $vst3_dir differ from the list:
$(diff <(echo "$expected_vst3") <(echo "$installed_vst3") || true)"
while IFS= read -r file; do
    [ "$(head -c 4 "$vst3_dir/$file")" = VST3 ] || fail "$file is not a VST3 preset file"
done <<<"$installed_vst3"

export LV2_PATH="$root/lib/lv2"
lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri in $LV2_PATH:
$(lv2ls)"
info=$(lv2info "$uri" 2>&1) || fail "lv2info $uri failed:
$info"
while IFS= read -r name; do
    grep -qE "^[[:space:]]+$(printf '%s' "$name" | sed 's/[][\.*^$]/\\&/g')\$" <<<"$info" \
        || fail "lv2info lists no preset \"$name\" for $uri:
$info"
done <<<"$names"

# And nothing else: lv2info lists a preset's label on a line of its own after "Presets:", up to the
# empty line before the ports, so a preset without a label would show as a blank line there, as in a
# host's preset menu.
listed=$(awk '/^\tPresets:/ { on = 1; next } on && /^$/ { exit } on { sub(/^[ \t]+/, ""); print }' <<<"$info" | LC_ALL=C sort)
[ "$listed" = "$(LC_ALL=C sort <<<"$names")" ] || fail "lv2info lists other presets than the factory presets for $uri (an empty line is a preset without a name):
$(diff <(LC_ALL=C sort <<<"$names") <(echo "$listed") || true)"

echo "presets: $(wc -l <<<"$names") as .vstpreset files and in lib/lv2/Brineflux-presets.lv2, listed by lv2info"
