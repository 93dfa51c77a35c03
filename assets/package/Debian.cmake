# The Debian package, made by CPack from a release build (the "package"
# presets): cmake --preset package && cmake --build --preset package &&
# cpack --preset package. As Debian does with games, that build puts the
# program in /usr/games.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanporu)
set(CPACK_PACKAGE_VENDOR "Zanporu developers")
set(CPACK_PACKAGE_CONTACT "Zanporu developers <dev@zanporu.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "naval guessing game on two 6 x 6 boards")
set(CPACK_PACKAGE_DESCRIPTION "\
Each side hides three one-cell ships on its own 6 x 6 board, then the sides
fire single shots at the other board in turn until one fleet is gone. Play
against the computer or with two people at one screen. The game speaks
Japanese, its own language, and the language of each of its translations,
English among them; it carries the glyphs its texts need.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from what the program links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program brings the glyphs of its own texts; a full Japanese font is
# still welcome on the desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# The same commit gives the same package: no build folder in the program
# (the package preset maps it away with -ffile-prefix-map), no time of a
# checkout in its built-in pictures (see ui/), and the time of the last commit
# on every member of the archives (ReproducibleTimes.cmake), which CPack
# writes in sorted order. Folders are rwxr-xr-x whatever the umask of the
# build; the members of the outer archive take the umask's (022 where Debian
# builds).
set(CPACK_ZANPORU_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/assets/package/ReproducibleTimes.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
