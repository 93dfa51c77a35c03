# Debian packages the game needs, and a helper that installs the missing ones.
# Sourced by play.sh and test.sh.

# To build and to run the game. It brings the glyphs of its own texts, so it
# needs no Japanese font. gettext and polib compile the catalogs into it, and
# po4a makes the manual page in every language from them. Qt WebSockets and
# libqrencode let it host a game for another device and show the link as a code.
BUILD_PACKAGES=(cmake g++ make qt6-base-dev libfontconfig-dev libdbus-1-dev pkg-config gettext python3-polib po4a
    qt6-websockets-dev libqrencode-dev)

# To drive the real window in the end-to-end tests (strace and valgrind watch it
# run; qt6ct hands it a desktop's palette), and to redraw the pictures. The
# second line: to cut the game's font from the full one, and to build, check
# and try the package. Qt's private headers let a widget test switch on
# accessibility without a screen reader; the next line: to check the licence
# of every file and to compare two builds of the package; HAProxy, to put three
# relays behind one port as deploy/ does, nginx to serve the page's files as
# deploy/ does, and systemd-analyze to read the relay's unit.
TEST_PACKAGES=(xvfb xdotool x11-utils imagemagick python3-pil dbus at-spi2-core python3-pyatspi strace valgrind qt6ct
    qt6-base-private-dev
    fonts-dejavu-core fonts-dejavu-extra
    fonts-noto-cjk python3-fonttools fontconfig dpkg-dev file lintian desktop-file-utils appstream
    reuse python3-debian diffoscope-minimal git
    haproxy nginx systemd)

# To build the page and to play it in real browsers (WebKitGTK through its
# WebDriver, in a bare browser of Python and GObject on an X server of its
# own; the page against the desktop host in a network namespace of its own,
# pressing the window with xdotool; zbarimg reads the QR code of a friend's
# link back). npm comes with some builds of nodejs,
# and Debian's npm package conflicts with those.
WEB_PACKAGES=(emscripten nodejs chromium firefox-esr webkit2gtk-driver gir1.2-webkit2-4.1 python3-gi xvfb xdotool iproute2
    zbar-tools)

install_npm() {
    command -v npm >/dev/null 2>&1 || install_missing npm
}

install_missing() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # Another install on the machine may hold the package lock; wait for it.
    local wait=(-o DPkg::Lock::Timeout=900)
    "${sudo[@]}" apt-get "${wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" </dev/null
}
