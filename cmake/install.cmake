# Install rules: the library, its header as <norvex/norvex.h>, the calculator with its manual
# page, a CMake package (find_package(Norvex) gives Norvex::norvex), a pkg-config file norvex.pc
# and the licence. Components: "runtime" is the shared library with its SONAME link (none in a
# static build), "development" the static library or the .so link and all that builds against
# it, "calculator" the program; each becomes a Debian package (cmake/package.cmake). "manual"
# and "licence" hold the plain manual page and LICENSE, which the packages carry in Debian's form.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A parent project that adds Norvex with add_subdirectory usually installs nothing of it.
option(NORVEX_INSTALL "Generate the install rules" ${PROJECT_IS_TOP_LEVEL})
if(NOT NORVEX_INSTALL)
  return()
endif()

set(NORVEX_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Norvex)

install(TARGETS norvex EXPORT NorvexTargets
        LIBRARY COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE COMPONENT development)
# cmake --install --strip, and so cpack, strips programs and shared libraries but not a static
# library: here it loses its debug information and compiler version notes, as Debian's own
# packages do, and keeps the symbols that the linker needs.
get_target_property(NORVEX_LIBRARY_TYPE norvex TYPE)
if(NORVEX_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY" AND CMAKE_STRIP)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(NORVEX_INSTALLED_ARCHIVE "\$ENV{DESTDIR}${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:norvex>")
  else()
    set(NORVEX_INSTALLED_ARCHIVE
        "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:norvex>")
  endif()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
                  execute_process(COMMAND [[${CMAKE_STRIP}]] --strip-debug --remove-section=.comment
                                          \"${NORVEX_INSTALLED_ARCHIVE}\"
                                  COMMAND_ERROR_IS_FATAL ANY)
                endif()"
          COMPONENT development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/engine/norvex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvex
        COMPONENT development)

install(EXPORT NorvexTargets NAMESPACE Norvex:: DESTINATION ${NORVEX_CMAKE_PACKAGE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NorvexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/NorvexConfig.cmake
                              INSTALL_DESTINATION ${NORVEX_CMAKE_PACKAGE_DIR})
# Before 1.0 a minor release may break the API, so only the same minor version is compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NorvexConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NorvexConfig.cmake ${PROJECT_BINARY_DIR}/NorvexConfigVersion.cmake
        DESTINATION ${NORVEX_CMAKE_PACKAGE_DIR} COMPONENT development)

# norvex.pc finds the prefix from its own place, so a staged or moved install still works.
file(RELATIVE_PATH NORVEX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" NORVEX_PC_TO_PREFIX "${NORVEX_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/norvex.pc.in ${PROJECT_BINARY_DIR}/norvex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/norvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

if(TARGET norvex-cli)
  # The installed program finds the library relative to itself, wherever the prefix is.
  file(RELATIVE_PATH NORVEX_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(norvex-cli PROPERTIES INSTALL_RPATH "$ORIGIN/${NORVEX_BIN_TO_LIB}")
  install(TARGETS norvex-cli COMPONENT calculator)
  install(FILES ${PROJECT_SOURCE_DIR}/cli/norvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT manual)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
