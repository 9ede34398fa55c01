# Install rules: the library, its header as <norvex/norvex.h>, the calculator with its manual
# page, a CMake package (find_package(Norvex) gives Norvex::norvex) and a pkg-config file
# norvex.pc. The component "development" holds the library and all that builds against it, the
# component "calculator" the program; each becomes a Debian package (cmake/package.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A parent project that adds Norvex with add_subdirectory usually installs nothing of it.
option(NORVEX_INSTALL "Generate the install rules" ${PROJECT_IS_TOP_LEVEL})
if(NOT NORVEX_INSTALL)
  return()
endif()

set(NORVEX_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Norvex)

install(TARGETS norvex EXPORT NorvexTargets COMPONENT development)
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
          COMPONENT calculator)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
