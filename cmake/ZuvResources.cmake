# The library's own resources: every file listed in src/zuvedazaro/resources/resources.list
# becomes a byte array of a generated source file, with the table that BuiltinResources()
# returns. Reconfigures when the list or a listed file changes.
set(ZUV_RES_DIR ${PROJECT_SOURCE_DIR}/src/zuvedazaro/resources)
set(ZUV_RES_OUT ${PROJECT_BINARY_DIR}/generated/builtin_resources.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUV_RES_DIR}/resources.list)
file(STRINGS ${ZUV_RES_DIR}/resources.list ZUV_RES_LINES)
set(arrays "")
set(table "")
set(index 0)
foreach(line IN LISTS ZUV_RES_LINES)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  separate_arguments(parts UNIX_COMMAND "${line}")
  list(LENGTH parts n)
  if(NOT n EQUAL 3)
    message(FATAL_ERROR "resources.list: expected TYPE NAME FILE: ${line}")
  endif()
  list(GET parts 0 type)
  list(GET parts 1 name)
  list(GET parts 2 file)
  if(type STREQUAL "RCDATA")
    set(type 10)
  endif()
  string(TOUPPER "${name}" name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUV_RES_DIR}/${file})
  file(READ ${ZUV_RES_DIR}/${file} hex HEX)
  file(SIZE ${ZUV_RES_DIR}/${file} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kRes${index}[] = {${bytes}0};\n")
  string(APPEND table "    {${type}, \"${name}\", kRes${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(content "// Generated from src/zuvedazaro/resources/resources.list; do not edit.
#include \"zuvedazaro/platform/win/resources/builtin.h\"

namespace zuv::win {
namespace {
${arrays}const BuiltinResource kTable[] = {
${table}    {0, \"\", nullptr, 0},
};
}  // namespace

const BuiltinResource* BuiltinResources() noexcept { return kTable; }
size_t BuiltinResourceCount() noexcept { return ${index}; }

}  // namespace zuv::win
")
file(CONFIGURE OUTPUT ${ZUV_RES_OUT} CONTENT "${content}" @ONLY)
