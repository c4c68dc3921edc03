#!/bin/sh
# Installs what is missing, builds the release preset and runs the engine's
# benchmarks (the desktop program takes this place once it exists).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/bench/engine/engine_bench "$@"
