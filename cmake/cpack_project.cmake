# Read by cpack before it makes the packages (CPACK_PROJECT_CONFIG_FILE in package.cmake).
# CPack's DEB generator puts the project's summary above the description of every package unless
# the summary is CPack's default; each of our packages begins its description with its own summary.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
