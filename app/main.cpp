#include "BundledFont.h"
#include "CommandLine.h"
#include "DesktopLanguage.h"
#include "FishIcon.h"
#include "FontSystem.h"
#include "Form1.h"
#include "GuestClient.h"
#include "HostServer.h"
#include "Language.h"
#include "PictureCheck.h"
#include "PlatformGuard.h"
#include "QtSha256.h"
#include "RandomSource.h"
#include "SessionBus.h"
#include "StartupRuntimeFolder.h"
#include "SystemRandomBytes.h"
#include "TerminalTexts.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

void Say(const char* sentence, const QString& argument)
{
    std::fputs(Language::Tr(sentence, argument.toStdString()).c_str(), stderr);
}

// The game against another device the command line asked for, on the
// window's match: the host's port or the guest's connection. Nothing of the
// network exists without --host or --join.
struct NetworkPlay
{
    SystemRandomBytes random;
    QtSha256 sha256;
    std::unique_ptr<HostServer> host;
    std::unique_ptr<GuestClient> guest;

    static QString SiteFolderOf(const CommandLine::NetworkGame& asked)
    {
        return asked.siteFolder.isEmpty() ? QStringLiteral(ZANPORU_SITE_DIR) : asked.siteFolder;
    }

    // Whether a host would have the page's files to serve; the sentence why
    // not on stderr. Asked before anything starts, display or window.
    static bool CanHost(const CommandLine::NetworkGame& asked)
    {
        if (asked.role != CommandLine::NetworkGame::Role::Host ||
            SiteFolder(SiteFolderOf(asked)).IsUsable()) {
            return true;
        }
        Say(TerminalTexts::NoSite, SiteFolderOf(asked));
        return false;
    }

    // False, with the sentence why on stderr, where the host cannot open.
    bool Start(const CommandLine::NetworkGame& asked, Match& match)
    {
        Match* const shown = &match;
        if (asked.role == CommandLine::NetworkGame::Role::Host) {
            HostOptions options;
            options.address =
                asked.address.isNull() ? ChooseHostAddress(MachineAddresses()) : asked.address;
            options.siteFolder = SiteFolderOf(asked);
            host = std::make_unique<HostServer>(options, random, sha256, match.RemoteEvents());
            match.StartRemote(host->Session());
            QString why;
            if (!host->Start(&why)) {
                Say(TerminalTexts::CannotListen, options.address.toString());
                return false;
            }
            QObject::connect(host.get(), &HostServer::guestAwayChanged,
                             [shown](bool away) { shown->RemoteAway(away); });
            // One line, for a person to pass on or a script to read.
            std::fputs((host->Link().Text() + u'\n').toUtf8().constData(), stdout);
            std::fflush(stdout);
        } else if (asked.role == CommandLine::NetworkGame::Role::Join) {
            guest = std::make_unique<GuestClient>(asked.link, NetTimings{}, random, sha256,
                                                  match.RemoteEvents());
            match.StartRemote(guest->Session());
            QObject::connect(guest.get(), &GuestClient::hostAwayChanged,
                             [shown](bool away) { shown->RemoteAway(away); });
            guest->Start();
        }
        return true;
    }
};

} // namespace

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
    return QApplication::exec();
}
