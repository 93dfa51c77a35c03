#include "BundledFont.h"
#include "CommandLine.h"
#include "DesktopLanguage.h"
#include "FishIcon.h"
#include "FontSystem.h"
#include "Form1.h"
#include "NetworkPlay.h"
#include "PictureCheck.h"
#include "PlatformGuard.h"
#include "RandomSource.h"
#include "SessionBus.h"
#include "StartupRuntimeFolder.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    // The desktop's language, chosen once for the whole run; the usage is
    // printed in it.
    DesktopLanguage::Use();
    CommandLine::NetworkGame network;
    if (const std::optional<int> status = CommandLine::Answer(argc, argv, network)) {
        return *status; // --help, --version or an argument refused: no window
    }
    if (!NetworkPlay::CanHost(network)) {
        return 1;
    }
    SessionBusCheck buses = SessionBusCheck::Start();
    StartupRuntimeFolder::Lend();
    SideThread<void> fontSystem = FontSystem::StartLoading();
    PlatformGuard platformGuard;
    QApplication app(argc, argv);
    platformGuard.Release();
    QApplication::setApplicationName(QStringLiteral("zanporu"));

    // The pictures are checked on a second thread while the font is added
    // and the window is built; the window is shown only if all are sound.
    SideThread<QString> pictureCheck = PictureCheck::Start();
    // Fonts are wanted from here on; waiting for the side thread spares Qt
    // reading the same configuration a second time.
    fontSystem.wait();
    // The window's first widget starts the accessibility bridge, which
    // reaches for the buses.
    buses.Settle();
    StartupRuntimeFolder::TakeBack();
    BundledFont::Register();
    // Lets a Wayland desktop find the menu entry, and with it the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZANPORU_APP_ID));

    ClockSeededRandom random;
    Form1 window(random);
    QApplication::setWindowIcon(SmallFishIcon());
    if (const QString failure = pictureCheck.get(); !failure.isEmpty()) {
        std::fputs(failure.toUtf8().constData(), stderr);
        return 1;
    }
    // Declared after the window, so that it goes first: its last lines still
    // reach the match.
    NetworkPlay play;
    if (!play.Start(network, window.match())) {
        return 1;
    }
    window.show();
    play.ShowBeside(window);
    return QApplication::exec();
}
