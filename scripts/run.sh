#!/usr/bin/env bash
# Builds Velmora (release) and opens the given file in it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target velmora
exec "$root/build/release/velmora" "$@"
