# The host the platform layer is built for: posix (the stand-ins over Linux) or win32 (the
# real Windows API). Each topic of the platform has one header; host code lives in TOPIC_posix.cpp
# and TOPIC_win32.cpp beside it, and TOPIC.cpp holds what both share.
if(WIN32)
  set(ZUV_HOST_DEFAULT win32)
else()
  set(ZUV_HOST_DEFAULT posix)
endif()
set(ZUV_HOST ${ZUV_HOST_DEFAULT} CACHE STRING "Host of the platform layer: posix or win32")
set_property(CACHE ZUV_HOST PROPERTY STRINGS posix win32)
if(NOT ZUV_HOST MATCHES "^(posix|win32)$")
  message(FATAL_ERROR "ZUV_HOST must be posix or win32, not '${ZUV_HOST}'")
endif()

# What the Windows build has so far, as paths under src/zuvedazaro (a folder takes everything
# in it). The rest of the library is not on Windows yet: its sources, the tests of those
# sources, and the programs that need them are left out of that build.
set(ZUV_WIN32_PARTS
  platform/locale
  platform/rtl/ansistrings.cpp platform/rtl/classes.cpp platform/rtl/datetime.cpp
  platform/rtl/exceptions.cpp platform/rtl/floattext.cpp platform/rtl/format.cpp
  platform/rtl/format_defaults.cpp platform/rtl/strings.cpp platform/rtl/streams.cpp
  platform/rtl/streamadapter.cpp platform/rtl/sysutils.cpp platform/rtl/threads.cpp
  platform/rtl/variant.cpp
  platform/win/kernel
  CACHE STRING "Sources (files or folders under src/zuvedazaro) built for Windows")
# Sources that exist only to stand in for Windows on Linux; never built for Windows.
set(ZUV_POSIX_ONLY_SOURCES
  platform/win/process/programs.cpp    # the program stand-ins
  platform/win/process/programstarts.cpp
)

# zuv_host_sources(<list var> <root>): keeps the sources of the chosen host in <list var>.
function(zuv_host_sources var root)
  set(kept "")
  foreach(src IN LISTS ${var})
    file(RELATIVE_PATH rel ${root} ${src})
    if(ZUV_HOST STREQUAL posix)
      if(NOT rel MATCHES "_win32\\.cpp$")
        list(APPEND kept ${src})
      endif()
      continue()
    endif()
    if(rel MATCHES "_posix\\.cpp$" OR rel IN_LIST ZUV_POSIX_ONLY_SOURCES)
      continue()
    endif()
    if(rel MATCHES "^support/")   # the tests' own support: what is not host code
      list(APPEND kept ${src})
      continue()
    endif()
    # X_win32.cpp belongs to the topic X.cpp names.
    string(REGEX REPLACE "_win32\\.cpp$" ".cpp" topic ${rel})
    foreach(part IN LISTS ZUV_WIN32_PARTS)
      if(topic STREQUAL part OR rel MATCHES "^${part}/")
        list(APPEND kept ${src})
        break()
      endif()
    endforeach()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
