#include "BundledFont.h"
#include "DesktopLanguage.h"
#include "FishIcon.h"
#include "FontSystem.h"
#include "Form1.h"
#include "NetworkLoader.h"
#include "PictureCheck.h"
#include "PlatformGuard.h"
#include "RandomSource.h"
#include "SessionBus.h"
#include "StartupRuntimeFolder.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    // The desktop's language, chosen once for the whole run; the usage is
    // printed in it.
    DesktopLanguage::Use();
    // A command line of Qt's options alone is a plain game, which loads no
    // network code; any other is read by the network module.
    NetworkLoader network;
    if (const std::optional<int> status = network.ReadCommandLine(argc, argv)) {
        return *status; // --help, --version, an argument refused, no site: no window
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
    // Made after the window, so that it goes first: the network game's last
    // lines still reach the match.
    const auto endNetworkGame = qScopeGuard([&network] { network.End(); });
    if (!network.Start(window.match())) {
        return 1;
    }
    window.show();
    network.ShowBeside(window);
    return QApplication::exec();
}
