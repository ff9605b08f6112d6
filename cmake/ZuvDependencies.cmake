# Host libraries the platform layer is built on. Each is a Debian -dev package.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_package(ZLIB REQUIRED)
# Whole-buffer inflation of the compressed stream (data/compress.cpp only).
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

# Libraries a user of the installed package links through us.
set(ZUV_PUBLIC_LIBS Threads::Threads)
# Libraries only the implementation uses.
set(ZUV_PRIVATE_LIBS PkgConfig::ICU PkgConfig::SQLITE3 ${CMAKE_DL_LIBS} ZLIB::ZLIB
  PkgConfig::LIBDEFLATE)

if(ZUV_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZUV_BENCH)
  find_package(benchmark QUIET)
endif()
