#!/usr/bin/env bash
# Builds and runs every test: a short run of every fuzz target, the optimised build (Release,
# as users build it), then the same tests under the address and undefined-behaviour
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
# The Linux tests run as root, as in CI: some mount a small file system or run a part as
# another user. A user runs them through sudo (the builds stay the user's).
as_root=()
((EUID == 0)) || as_root=(sudo --preserve-env)
echo "== fuzz targets =="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for target in build/fuzz/fuzz/*_fuzz; do
  [[ -x "$target" ]] || continue
  echo "-- $(basename "$target")"
  "$target" -runs=20000 -max_len=4096 -seed=1 2>&1 | tail -n 1
done
# The optimised pass builds as a user's plain Release build does (-O3, no debug information),
# with warnings as errors, so that warnings only that build shows are caught here.
for preset in release asan; do
  echo "== $preset build =="
  extra=(-DZUV_TESTS=ON -DZUV_WERROR=ON)
  [[ $preset == release ]] && extra+=(-DCMAKE_BUILD_TYPE=Release)
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  "${as_root[@]}" ctest --preset "$preset" -j "$jobs"
done
# The same library for 64-bit Windows (mingw-w64), its tests run under wine64.
bash scripts/test-windows.sh
