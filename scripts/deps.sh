#!/usr/bin/env bash
# Installs the Debian packages the build needs, those that are missing only. Runs apt-get as
# root directly, or through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libicu-dev zlib1g-dev libsqlite3-dev
  libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Text of the in-memory GDI, and the fonts its tests draw with.
packages+=(libfreetype-dev libfontconfig-dev fonts-dejavu-core)
# Independent BMP readers and writers for the bitmap interop tests.
packages+=(python3-pil imagemagick)
# Independent tools the tests check against: uuidparse (GUIDs), xdg-user-dir (special
# folders), tsql (the SQL server list).
packages+=(uuid-runtime xdg-user-dirs freetds-bin)
# Independent readers and writers the interop tests check the INI files and registry databases
# against.
packages+=(crudini sqlite3)
# The independent shell-link reader (lnkinfo) the link tests compare against.
packages+=(liblnk-utils)
# The JPEG library, the baseline of the image-header benchmark.
packages+=(libjpeg62-turbo-dev)
# The GDI+ stand-in's codecs and drawing (libpng, giflib, cairo), and the independent JPEG and
# PNG tools its interop tests check against (djpeg, pngcheck).
packages+=(libpng-dev libgif-dev libcairo2-dev libjpeg-turbo-progs pngcheck)
# clang with libFuzzer, for the fuzz targets (the test script builds and smoke-runs them).
packages+=(clang libclang-rt-14-dev)
# Locale sources and localedef, for the C library locale with "," as decimal separator that
# the number-text tests run under.
packages+=(locales)
# Independent readers and writers of the media and executable formats, for the interop tests:
# sox (soxi), pefile, icoutils (wrestool, icotool), pev (readpe), and the mingw-w64 binutils
# (windres, as, ld) that make the small PE fixtures.
packages+=(sox python3-pefile icoutils pev binutils-mingw-w64-x86-64 binutils-mingw-w64-i686)
# The shared MIME database and an icon theme with PNG sizes, for the file-type icons.
packages+=(shared-mime-info adwaita-icon-theme)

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
# The comma-decimal C library locale of the number-text tests, generated when missing.
if ! grep -qix 'de_DE.utf-\?8' <<<"$(locale -a 2>/dev/null)"; then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  echo "Generating the de_DE.UTF-8 locale"
  "${as_root[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
