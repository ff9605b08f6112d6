#!/usr/bin/env bash
# Builds the library and its tests for 64-bit Windows with mingw-w64 and runs them under
# wine64: the cross-built dependencies first (cached outside the clone), then a fresh Wine
# prefix (scripts/wine-env.sh), then `ctest --preset mingw`.
set -euo pipefail
cd "$(dirname "$0")/.."
ZUV_WIN_DEPS=$(bash scripts/deps-windows.sh)
export ZUV_WIN_DEPS
jobs=$(nproc)
echo "== mingw build =="
rm -rf build/mingw/wineprefix
# The project's own list of what Windows builds, not one left in the cache by a partial build.
cmake --preset mingw -UZUV_WIN32_PARTS -UZUV_WIN32_PENDING >/dev/null
cmake --build --preset mingw -j "$jobs"
echo "== mingw tests (wine64) =="
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh build/mingw
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
ctest --preset mingw -j "$jobs"
