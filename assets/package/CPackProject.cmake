# Read by cpack before it makes the packages (CPACK_PROJECT_CONFIG_FILE).

include(${CPACK_ZANPORU_SOURCE_DIR}/assets/package/ReproducibleTimes.cmake)

# Each package's description starts with its own summary (Debian.cmake);
# cpack would put the project's one line before every package's.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
