#!/usr/bin/env bash
# Installs the Debian packages the build needs, those that are missing only. Runs apt-get as
# root directly, or through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libicu-dev zlib1g-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# clang with libFuzzer, for the fuzz targets (the test script builds and smoke-runs them).
packages+=(clang libclang-rt-14-dev)
# Independent readers and writers of the media and executable formats, for the interop tests:
# sox (soxi), pefile, icoutils (wrestool, icotool), pev (readpe), and the mingw-w64 binutils
# (windres, as, ld) that make the small PE fixtures.
packages+=(sox python3-pefile icoutils pev binutils-mingw-w64-x86-64 binutils-mingw-w64-i686)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
