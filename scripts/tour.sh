#!/usr/bin/env bash
# Builds the library and the command-line program, then runs its tour of the shipped samples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release -DZUV_TESTS=OFF -DZUV_BENCH=OFF >/dev/null
cmake --build --preset release --target zuvedazaro_cli
exec ./build/release/tools/zuvedazaro/zuvedazaro tour samples
