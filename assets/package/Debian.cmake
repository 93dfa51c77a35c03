# The Debian packages, made by CPack from a release build (the "package"
# presets): cmake --preset package && cmake --build --preset package &&
# cpack --preset package. One package a component: zanporu, the game, which
# Debian puts in /usr/games as it does with games, and zanporu-relay, the
# relay as a server machine takes it, with none of the game's libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanporu)
set(CPACK_PACKAGE_VENDOR "Zanporu developers")
set(CPACK_PACKAGE_CONTACT "Zanporu developers <dev@zanporu.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game relay)
# Each description's first line is its package's summary (CPackProject.cmake
# keeps the project's own from being put before both).
set(CPACK_DEBIAN_GAME_PACKAGE_NAME zanporu)
set(CPACK_DEBIAN_GAME_DESCRIPTION "naval guessing game on two 6 x 6 boards
Each side hides three one-cell ships on its own 6 x 6 board, then the sides
fire single shots at the other board in turn until one fleet is gone. Play
against the computer or with two people at one screen. The game speaks
Japanese, its own language, and the language of each of its translations,
English among them; it carries the glyphs its texts need.")
set(CPACK_DEBIAN_RELAY_PACKAGE_NAME zanporu-relay)
set(CPACK_DEBIAN_RELAY_DESCRIPTION "relay for games of zanporu between two devices
The meeting point of two devices that play the naval guessing game zanporu
and cannot reach each other: it pairs the two members of each room and
forwards their lines unread. The lines are sealed by a key only the two
devices hold, so the relay can neither read a fleet nor change a shot. It
serves the game's page from the same port when given its files, and runs as
one process on one machine or as many behind a load balancer; a systemd
unit comes with it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from what each package's programs link against: the
# relay's are Qt Core, Qt Network and Qt WebSockets, none of a display.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game brings the glyphs of its own texts; a full Japanese font is still
# welcome on the desktop.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS fonts-noto-cjk)
# The same commit gives the same package: no build folder in the program
# (the package preset maps it away with -ffile-prefix-map), no time of a
# checkout in its built-in pictures (see ui/), and the time of the last commit
# on every member of the archives (CPackProject.cmake), which CPack
# writes in sorted order. Folders are rwxr-xr-x whatever the umask of the
# build; the members of the outer archive take the umask's (022 where Debian
# builds).
set(CPACK_ZANPORU_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/assets/package/CPackProject.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
