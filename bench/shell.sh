#!/usr/bin/env bash
# The web-view shell against a bare WebKitGTK window (needs the GUI build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_BUILD:-$root/build}
if [[ ! -x $build/bin/shell_host ]]; then
  echo "shell bench: no GUI build"
  exit 0
fi
LUMIVANE_BUILD=$build dbus-run-session -- python3 "$root/bench/shell_bench.py" \
  2> >(grep -v 'Failed to set fd limit' >&2)
