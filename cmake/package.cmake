# Debian packages from the install components: cpack -G DEB in a build folder makes
#   libnorvex-dev  the library (static, or shared with its SONAME), its header, the CMake package
#                  and norvex.pc;
#   norvex         the calculator and its manual page.
# Both go under /usr. The calculator's dependencies on shared libraries are found by
# dpkg-shlibdeps; with a shared library it depends on libnorvex-dev of the same version too.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvex)
set(CPACK_PACKAGE_VENDOR "The Norvex developers")
set(CPACK_PACKAGE_CONTACT "The Norvex developers <norvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libnorvex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Norvex expression engine: library and headers\n The C++ library that parses, evaluates and renders mathematical terms in 80-bit\n extended precision, with its header, CMake package and pkg-config file.")

if(TARGET norvex-cli)
  list(APPEND CPACK_COMPONENTS_ALL calculator)
  set(CPACK_DEBIAN_CALCULATOR_PACKAGE_NAME norvex)
  set(CPACK_DEBIAN_CALCULATOR_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENT_CALCULATOR_DESCRIPTION
      "Norvex expression engine: command-line calculator\n Evaluates terms given as arguments or read line by line, with line editing,\n history and completion on a terminal.")
  if(BUILD_SHARED_LIBS)
    set(CPACK_DEBIAN_CALCULATOR_PACKAGE_DEPENDS "libnorvex-dev (= ${PROJECT_VERSION})")
    # dpkg-shlibdeps finds the library in the package tree, not on the system.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/engine)
  endif()
endif()

include(CPack)
