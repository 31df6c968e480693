#!/usr/bin/env bash
# Prints the brotli-compressed size of the interface's entry script and stylesheet: what every
# window loads and parses before its first frame.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/build/ui/dist
if [[ ! -f $dist/index.html ]]; then
  dist=$(mktemp -d)
  trap 'rm -rf "$dist"' EXIT
  (cd "$root/ui" && LUMIVANE_UI_OUT="$dist" node node_modules/vite/bin/vite.js build --logLevel error)
fi
node - "$dist" <<'JS'
const { readFileSync } = require('node:fs');
const { join } = require('node:path');
const { brotliCompressSync, constants } = require('node:zlib');
const dist = process.argv[2];
const page = readFileSync(join(dist, 'index.html'), 'utf8');
const entries = [
  ['entry script', /<script[^>]*src="\/([^"]+\.js)"/],
  ['entry stylesheet', /<link[^>]*rel="stylesheet"[^>]*href="\/([^"]+\.css)"/],
];
for (const [what, pattern] of entries) {
  const match = page.match(pattern);
  if (!match) throw new Error(`ui-size: no ${what} in index.html`);
  const raw = readFileSync(join(dist, match[1]));
  const packed = brotliCompressSync(raw, {
    params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
  });
  const kb = (n) => (n / 1024).toFixed(1).padStart(6);
  console.log(`ui-size: ${what.padEnd(16)} ${kb(raw.length)} KiB raw  ${kb(packed.length)} KiB brotli  (${match[1]})`);
}
JS
