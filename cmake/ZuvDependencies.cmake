# Host libraries the platform layer is built on. Each is a Debian -dev package.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(ZLIB REQUIRED)
# Whole-buffer inflation of the compressed stream (data/compress.cpp only).
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
if(ZUV_HOST STREQUAL win32)
  # On Windows the system is the platform: its DLLs, plus ICU for the locale layer and the
  # compression libraries (scripts/deps-windows.sh cross-builds them).
  set(ZUV_PUBLIC_LIBS Threads::Threads)
  set(ZUV_PRIVATE_LIBS PkgConfig::ICU ZLIB::ZLIB PkgConfig::LIBDEFLATE
    advapi32 kernel32 user32 gdi32 gdiplus shell32 ole32 oleaut32 uuid version shlwapi ws2_32)
  if(ZUV_TESTS)
    find_package(GTest REQUIRED)
  endif()
  return()
endif()
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# The GDI+ stand-in's codecs and its drawing and scaling (platform/gdiplus only).
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(GIFLIB REQUIRED IMPORTED_TARGET libgif)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

# Libraries a user of the installed package links through us.
set(ZUV_PUBLIC_LIBS Threads::Threads)
# Libraries only the implementation uses.
set(ZUV_PRIVATE_LIBS PkgConfig::ICU PkgConfig::SQLITE3 ${CMAKE_DL_LIBS} ZLIB::ZLIB
  PkgConfig::LIBDEFLATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
list(APPEND ZUV_PRIVATE_LIBS PkgConfig::LIBPNG PkgConfig::LIBJPEG PkgConfig::GIFLIB
  PkgConfig::CAIRO)

if(ZUV_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZUV_BENCH)
  find_package(benchmark QUIET)
endif()

# The real keyboard through the X test extension (libxtst-dev): off by default, and even when
# built in it needs ZUV_REAL_KEYBOARD=1 at run time. Tests and CI never turn it on.
option(ZUV_XTEST "Send injected keys to the X display through the X test extension" OFF)
if(ZUV_XTEST)
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET x11 xtst)
  list(APPEND ZUV_PRIVATE_LIBS PkgConfig::XTST)
  add_compile_definitions(ZUV_WITH_XTEST)
endif()
