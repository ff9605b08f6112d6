#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links (ICU, libdeflate, GoogleTest) with
# mingw-w64, from Debian's own sources, into a cache outside the clone keyed by the source
# version, so that later runs reuse them. Prints the prefix to use as ZUV_WIN_DEPS.
#   ZUV_WIN_DEPS_CACHE  where the cache lives (default ~/.cache/zuvedazaro/mingw)
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD

# Wine's own fonts and the Liberation fonts are what the Windows text and dialog tests draw
# with (wine64 only recommends them).
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 fonts-wine fonts-liberation
  dpkg-dev cmake ninja-build googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=(); ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
fi

cache=${ZUV_WIN_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zuvedazaro/mingw}
jobs=$(nproc)
triple=x86_64-w64-mingw32
mkdir -p "$cache"

# A source list of our own, so that the system's apt configuration is neither needed nor
# touched.
apt_dir=$cache/apt
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User=root -q)
fetch_source() { # package -> unpacked source folder under $cache/src
  local pkg=$1
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache" "$cache/src"
  if [[ ! -s $apt_dir/sources.list ]]; then
    printf 'deb-src http://deb.debian.org/debian bookworm main\n%s\n' \
      'deb-src http://deb.debian.org/debian-security bookworm-security main' \
      >"$apt_dir/sources.list"
  fi
  if [[ ! -d $apt_dir/lists/partial || -z $(ls "$apt_dir/lists" | grep -v partial) ]]; then
    apt-get "${apt_opts[@]}" update >&2
  fi
  (cd "$cache/src" && apt-get "${apt_opts[@]}" source --download-only "$pkg" >&2)
}
source_version() { # package -> upstream version of the fetched source
  ls "$cache/src" | sed -n "s/^$1_\(.*\)\.orig\.tar\..*/\1/p" | sort -V | tail -n 1
}
unpack() { # package version dest
  rm -rf "$3" && mkdir -p "$3"
  local tarball
  tarball=$(ls "$cache/src/$1_$2.orig.tar."* | grep -v '\.asc$' | head -n 1)
  tar xf "$tarball" -C "$3" --strip-components=1
}

prefix_of() { echo "$cache/prefix-$1"; }

# ICU: a native build supplies the tools the cross build runs; the data comes prebuilt with
# the sources and becomes icudt72.dll.
build_icu() {
  local v=$1 prefix=$2; local work=$cache/work/icu-$v
  unpack icu "$v" "$work/src"
  mkdir -p "$work/native" "$work/cross"
  (cd "$work/native" && "$work/src/source/configure" --disable-tests --disable-samples \
      --disable-extras --disable-icuio --disable-layoutex >&2 && make -j"$jobs" >&2)
  (cd "$work/cross" && "$work/src/source/configure" --host=$triple \
      --with-cross-build="$work/native" --prefix="$prefix" --enable-shared --disable-static \
      --disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex \
      --disable-tools --with-data-packaging=library \
      CC=$triple-gcc-posix CXX=$triple-g++-posix >&2 &&
    make -j"$jobs" >&2 && make install >&2)
  rm -rf "$work"
}

build_libdeflate() { # its Makefile knows the Windows targets
  local v=$1 prefix=$2; local work=$cache/work/libdeflate-$v
  unpack libdeflate "$v" "$work"
  make -C "$work" -j"$jobs" CC=$triple-gcc-posix AR=$triple-ar TARGET_MACHINE=$triple \
    libdeflatestatic.lib >&2
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$work/libdeflate.h" "$prefix/include/"
  cp "$work/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  printf '%s\n' "prefix=$prefix" 'Name: libdeflate' 'Description: DEFLATE, zlib and gzip' \
    "Version: $v" 'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -ldeflate' \
    >"$prefix/lib/pkgconfig/libdeflate.pc"
  rm -rf "$work"
}

build_googletest() {
  local v=$1 prefix=$2; local work=$cache/work/googletest-$v
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >&2
  cmake --build "$work" -j "$jobs" >&2 && cmake --install "$work" >&2
  rm -rf "$work"
}

# One prefix per library and version; a finished one has a stamp and is never rebuilt.
ensure() { # name version
  local prefix
  prefix=$(prefix_of "$1-$2")
  if [[ ! -f $prefix/.done ]]; then
    echo "== cross-building $1 $2 (once; cached in $cache)" >&2
    rm -rf "$prefix"
    "build_${1//-/_}" "$2" "$prefix"
    touch "$prefix/.done"
  fi
  prefixes+=("$prefix")
}

fetch_source icu
fetch_source libdeflate
prefixes=()
ensure icu "$(source_version icu)"
ensure libdeflate "$(source_version libdeflate)"
ensure googletest "$(dpkg-query -W -f='${Version}' googletest)"
# One merged prefix for the build to search, remade from the cached ones each run.
deps=$cache/deps
rm -rf "$deps" && mkdir -p "$deps"
for p in "${prefixes[@]}"; do cp -a "$p/." "$deps/"; done
rm -f "$deps/.done"
echo "$deps"
