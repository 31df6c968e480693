#!/usr/bin/env bash
# The whole program against the bare-window yardstick (release build, under Xvfb). Pairs and the
# idle window: LUMIVANE_BENCH_PAIRS, LUMIVANE_BENCH_IDLE_S (see program_bench.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_RELEASE_BUILD:-$root/build-release}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lumivane shell_yardstick lumivane-mac-tools -j "$(nproc)"
if [[ ! -x $build/bin/lumivane || ! -x $build/bin/shell_yardstick ]]; then
  echo "program bench: no GUI build"
  exit 0
fi
LUMIVANE_BUILD=$build dbus-run-session -- python3 "$root/bench/program_bench.py" \
  2> >(grep -v 'Failed to set fd limit' >&2)
