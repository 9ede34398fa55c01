# Debian packages from the install components: cpack -G DEB in a build folder makes
#   libnorvex<SOVERSION>  the shared library and its SONAME link, only with BUILD_SHARED_LIBS=ON.
#                         Debian names a run-time library package after its SONAME, so that
#                         libraries of two ABIs can be installed side by side: libnorvex.so.0.1
#                         is in libnorvex0.1;
#   libnorvex-dev         the header, the static library (or the .so link to the shared one), the
#                         CMake package and norvex.pc; with a shared library it depends on the
#                         run-time package of the same version;
#   norvex                the calculator and its manual page; with a shared library it depends on
#                         the run-time package, with a static one on no package of ours.
# All go under /usr, stripped, each with a machine-readable copyright file made from LICENSE and
# the changelog in /usr/share/doc/<package>/. lintian checks them all
# (tests/package/check_debian_packages.sh).
#
# Each package is a component group: the component that `cmake --install` installs too, and an
# EXCLUDE_FROM_ALL component "debian-..." with what only the package holds, in Debian's form (the
# copyright file, the compressed changelog and manual page), which a plain install leaves out.
set(NORVEX_PACKAGE_MAINTAINER "Norvex Developers <norvex-devel@lists.example.org>" CACHE STRING
    "Name and address for the Maintainer field and the changelog of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvex)
set(CPACK_PACKAGE_VENDOR "The Norvex developers")
set(CPACK_PACKAGE_CONTACT "${NORVEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NORVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Each package has a summary of its own, the first line of its description (below).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# All three are built from one source, which names the changelog.
set(CPACK_DEBIAN_PACKAGE_SOURCE norvex)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debug symbols stay out of the packages; the build folder keeps the unstripped files.
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps names the system libraries each package needs; the shared library gets a shlibs
# file, so that programs built against the installed package depend on it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(NORVEX_DEBIAN_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(NORVEX_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)

# The copyright file in the machine-readable format, with the licence text of LICENSE (after its
# copyright line); LICENSE changed configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE NORVEX_LICENCE)
if(NOT NORVEX_LICENCE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...' followed by the licence text")
endif()
set(NORVEX_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" NORVEX_LICENCE_TEXT)
# In the format an empty line of the text is " .", and every line starts with a blank.
string(REPLACE "\n\n" "\n.\n" NORVEX_LICENCE_TEXT "${NORVEX_LICENCE_TEXT}")
string(REPLACE "\n" "\n " NORVEX_LICENCE_TEXT " ${NORVEX_LICENCE_TEXT}")
configure_file(${NORVEX_DEBIAN_SOURCE_DIR}/copyright.in ${NORVEX_DEBIAN_DIR}/copyright @ONLY)
configure_file(${NORVEX_DEBIAN_SOURCE_DIR}/changelog.in ${NORVEX_DEBIAN_DIR}/changelog @ONLY)

# Installs Source compressed as Debian wants it, with gzip -9n (no name nor time stamp in the
# header, so that the same file always packs the same), as Destination/Name. The compression runs
# when the component is installed, that is by cpack, so a build needs no gzip and packs the file
# as it is then.
function(norvex_install_gzipped Component Source Destination Name)
  set(Compressed ${NORVEX_DEBIAN_DIR}/${Component}/${Name})
  file(MAKE_DIRECTORY ${NORVEX_DEBIAN_DIR}/${Component})
  install(CODE "execute_process(COMMAND gzip -9n -c [[${Source}]] OUTPUT_FILE [[${Compressed}]]
                                COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT ${Component} EXCLUDE_FROM_ALL)
  install(FILES ${Compressed} DESTINATION ${Destination} COMPONENT ${Component} EXCLUDE_FROM_ALL)
endfunction()

# Makes the component group Group the Debian package Package: the component Group itself and
# debian-Group with the copyright file, the changelog and, if a file is named after OVERRIDES, the
# lintian overrides of the package, each with its reason.
function(norvex_debian_package Group Package)
  cmake_parse_arguments(PARSE_ARGV 2 Arg "" "OVERRIDES" "")
  set(Extras debian-${Group})
  set(Docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/${Package})
  install(FILES ${NORVEX_DEBIAN_DIR}/copyright DESTINATION ${Docs} COMPONENT ${Extras} EXCLUDE_FROM_ALL)
  norvex_install_gzipped(${Extras} ${NORVEX_DEBIAN_DIR}/changelog ${Docs} changelog.gz)
  if(Arg_OVERRIDES)
    install(FILES ${Arg_OVERRIDES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${Package} COMPONENT ${Extras} EXCLUDE_FROM_ALL)
  endif()
  string(TOUPPER ${Group} Upper)
  string(TOUPPER ${Extras} UpperExtras)
  set(CPACK_COMPONENT_${Upper}_GROUP ${Group} PARENT_SCOPE)
  set(CPACK_COMPONENT_${UpperExtras}_GROUP ${Group} PARENT_SCOPE)
  set(CPACK_DEBIAN_${Upper}_PACKAGE_NAME ${Package} PARENT_SCOPE)
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${Group} ${Extras} PARENT_SCOPE)
endfunction()

set(CPACK_COMPONENTS_ALL "")
get_target_property(NORVEX_LIBRARY_TYPE norvex TYPE)
get_target_property(NORVEX_SOVERSION norvex SOVERSION)
if(NORVEX_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  set(NORVEX_RUNTIME_PACKAGE libnorvex${NORVEX_SOVERSION})
  norvex_debian_package(runtime ${NORVEX_RUNTIME_PACKAGE}
                        OVERRIDES ${NORVEX_DEBIAN_SOURCE_DIR}/runtime.lintian-overrides)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  # dpkg updates the linker's cache through the trigger once all packages are unpacked.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${NORVEX_DEBIAN_SOURCE_DIR}/triggers)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
      "Mathematical expression engine in 80-bit extended precision
The Norvex library parses terms such as 2*sin(pi/4)+3, evaluates them in the
x87 80-bit extended precision, compiling trees that are evaluated again and
again into machine code, and writes them back as text with the brackets they
imply. Applications add their own operators, functions and constants.

This package holds the shared library.")
  # The packages come from one build, so each wants the others of exactly its version.
  set(NORVEX_RUNTIME_DEPENDS "${NORVEX_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
endif()

# Only a multiarch library folder (lib/x86_64-linux-gnu, which a build for the prefix /usr gets)
# holds a pkg-config file that cross-compiling finds; the override says why another one will do.
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
  norvex_debian_package(development libnorvex-dev)
else()
  norvex_debian_package(development libnorvex-dev
                        OVERRIDES ${NORVEX_DEBIAN_SOURCE_DIR}/development-libdir.lintian-overrides)
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
if(NORVEX_RUNTIME_DEPENDS)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${NORVEX_RUNTIME_DEPENDS}")
  set(NORVEX_DEVELOPMENT_LIBRARY "the link to the shared library")
else()
  set(NORVEX_DEVELOPMENT_LIBRARY "the static library")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Mathematical expression engine in 80-bit extended precision - development files
The Norvex library parses terms such as 2*sin(pi/4)+3, evaluates them in the
x87 80-bit extended precision and writes them back as text.

This package holds what a C++20 program needs to build against Norvex: the
header <norvex/norvex.h>, ${NORVEX_DEVELOPMENT_LIBRARY}, the CMake package
(find_package(Norvex) gives the target Norvex::norvex) and the pkg-config file
norvex.pc.")

if(TARGET norvex-cli)
  norvex_debian_package(calculator norvex)
  set(CPACK_DEBIAN_CALCULATOR_PACKAGE_SECTION math)
  norvex_install_gzipped(debian-calculator ${PROJECT_SOURCE_DIR}/cli/norvex.1
                         ${CMAKE_INSTALL_MANDIR}/man1 norvex.1.gz)
  set(CPACK_DEBIAN_CALCULATOR_DESCRIPTION
      "Command-line calculator in 80-bit extended precision
Norvex evaluates the terms given as arguments, or read one per line from
standard input, in the x87 80-bit extended precision, and shows each as it
was read with its value. On a terminal it has line editing, a history kept
between runs and completion of the names of operators and constants; errors
are marked under the faulty part of the term.")
  if(NORVEX_RUNTIME_DEPENDS)
    # dpkg-shlibdeps finds the library in the build folder, not on the system, and leaves the
    # dependency on its package to this line.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/engine)
    set(CPACK_DEBIAN_CALCULATOR_PACKAGE_DEPENDS "${NORVEX_RUNTIME_DEPENDS}")
  endif()
endif()

include(CPack)
