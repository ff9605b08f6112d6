#!/usr/bin/env bash
# Builds and runs every test: the optimised build, then the same tests under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
for preset in release asan; do
  echo "== $preset build =="
  cmake --preset "$preset" -DZUV_TESTS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
