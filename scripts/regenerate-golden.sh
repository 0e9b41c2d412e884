#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Writes the golden files in tests/golden/ again from the current sources: the saved states of
# tests/golden/GoldenCases.h and the first second of its demo renders. Only for a change of state
# format or of sound that is meant: the tests hold every build to these files. Commit the new files
# with the change that explains them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh" --tests
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINEFLUX_BUILD_TESTS=ON
cmake --build "$build" --target brineflux-render brineflux_make_golden
"$build/tests/brineflux_make_golden" "$build/tools/render/brineflux-render" "$here/tests/golden"
git -C "$here" status --short -- tests/golden
