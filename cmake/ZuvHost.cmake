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

# What the Windows build does not have yet, as paths under src/zuvedazaro: a folder takes
# everything in it, a topic X.cpp its X_win32.cpp as well. Those sources, the tests of those
# sources (tests/P_test.cpp tests P.cpp) and the programs that need them are left out of that
# build. ZUV_WIN32_PARTS, when set, instead names the only paths to build (to port one area
# at a time).
set(ZUV_WIN32_PENDING ""
  CACHE STRING "Paths under src/zuvedazaro not yet built for Windows")
set(ZUV_WIN32_PARTS "" CACHE STRING "When set: the only paths under src/zuvedazaro built for Windows")

# zuv_win32_has(<path under src/zuvedazaro> <var>): whether the Windows build has that source.
function(zuv_win32_has rel var)
  string(REGEX REPLACE "_win32\\.cpp$" ".cpp" topic ${rel})
  if(ZUV_WIN32_PARTS)
    set(list ${ZUV_WIN32_PARTS})
    set(found FALSE)
  else()
    set(list ${ZUV_WIN32_PENDING})
    set(found TRUE)
  endif()
  foreach(part IN LISTS list)
    if(topic STREQUAL part OR rel MATCHES "^${part}/")
      if(ZUV_WIN32_PARTS)
        set(found TRUE)
      else()
        set(found FALSE)
      endif()
      break()
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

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
    zuv_win32_has(${rel} has)
    if(has)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
