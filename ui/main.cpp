/*
 * Starts the game: the bus address is settled before the application object exists, the built-in
 * pictures are checked before the window is made, and the event loop then runs until the game
 * ends.
 */
#include "BundledFont.h"
#include "FishIcon.h"
#include "Form1.h"
#include "PictureCheck.h"
#include "PlatformGuard.h"
#include "RandomSource.h"
#include "SessionBus.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    KeepSessionBusFromAutolaunching();
    PlatformGuard platformGuard;
    QApplication app(argc, argv);
    platformGuard.Release();
    QApplication::setApplicationName(QStringLiteral("zanporu"));

    // An empty text means that no picture failed.
    if (const QString failure = PictureCheck::FirstFailure(); !failure.isEmpty()) {
        std::fprintf(stderr, "zanporu: cannot start, as %s.\n", qPrintable(failure));
        return 1;
    }
    // Lets a Wayland desktop find the menu entry, and with it the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZANPORU_APP_ID));
    QApplication::setWindowIcon(FishIcon());
    BundledFont::Register();

    // Declared before the window, so that it is destroyed after it.
    ClockSeededRandom random;
    Form1 window(random);
    window.show();
    return QApplication::exec();
}
