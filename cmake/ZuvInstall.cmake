# Installs the library, its headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS zuvedazaro zuvedazaro_static EXPORT ZuVedazaroTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The internal headers of the host code (X_posix.h, X_win32.h, the Windows API shield) are not
# part of the API.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/zuvedazaro DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "*_posix.h" EXCLUDE PATTERN "*_win32.h" EXCLUDE PATTERN "*_internal.h" EXCLUDE
        PATTERN "host" EXCLUDE)
install(EXPORT ZuVedazaroTargets NAMESPACE ZuVedazaro::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZuVedazaro)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZuVedazaroConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZuVedazaroConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZuVedazaro)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZuVedazaroConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZuVedazaroConfig.cmake
              ${PROJECT_BINARY_DIR}/ZuVedazaroConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZuVedazaro)
# The pkg-config file finds its prefix relative to itself, so an installed tree can move.
file(RELATIVE_PATH ZUV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZUV_PC_TO_PREFIX "${ZUV_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuvedazaro.pc.in
  ${PROJECT_BINARY_DIR}/zuvedazaro.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zuvedazaro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
