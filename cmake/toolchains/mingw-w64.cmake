# 64-bit Windows with Debian's mingw-w64 cross compiler. The -posix variant is the one with
# std::thread. Programs run under wine64 when built here (CTest and gtest discovery use it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZUV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUV_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZUV_MINGW_TRIPLE})
# The cross-built dependencies (scripts/deps-windows.sh prints where they are).
if(DEFINED ENV{ZUV_WIN_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{ZUV_WIN_DEPS})
  list(APPEND CMAKE_PREFIX_PATH $ENV{ZUV_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(EXISTS /usr/lib/wine/wine64)
  # wine64 through a script that starts a program again when Wine ends it at its very start.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
endif()
# pkg-config looks only at the cross-built libraries, never at the build machine's.
if(DEFINED ENV{ZUV_WIN_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} "$ENV{ZUV_WIN_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
