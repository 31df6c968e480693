#!/usr/bin/env bash
# Identification cards in the release program under Xvfb: answer to painted card, and the
# tree's memory during the cards (see identify_bench.py). Driven through WebDriver, so built with
# automation in a release build of its own. Calls: LUMIVANE_BENCH_IDENTIFY_CALLS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_RELEASE_DRIVEN_BUILD:-$root/build-release-driven}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_AUTOMATION=ON \
  >/dev/null
cmake --build "$build" --target lumivane lumivane-mac-tools e2e-screenshot -j "$(nproc)"
if [[ ! -x $build/bin/lumivane ]] || ! command -v WebKitWebDriver >/dev/null; then
  echo "identify bench: no GUI build or no WebKitWebDriver"
  exit 0
fi
LUMIVANE_BUILD=$build dbus-run-session -- python3 "$root/bench/identify_bench.py" \
  2> >(grep -v 'Failed to set fd limit' >&2)
