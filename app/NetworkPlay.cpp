#include "NetworkPlay.h"

#include "Language.h"
#include "Match.h"
#include "RelayTexts.h"
#include "TerminalTexts.h"
#include "Texts.h"

#include <cstdio>
#include <filesystem>

namespace {

void Say(const char* sentence, const QString& argument, const QString& reason = {})
{
    // The reason is Qt's, in English: it goes in as it is, after the
    // sentence's own words are translated.
    QString said = QString::fromStdString(Language::Tr(sentence, argument.toStdString()));
    if (!reason.isNull()) {
        said.replace(QLatin1String("%2"), reason);
    }
    std::fputs(said.toUtf8().constData(), stderr);
}

// The sentence of a port that would not open, in the language in use.
void SayWhy(const HostStartFault& fault, const QHostAddress& address)
{
    switch (fault.kind) {
    case HostStartFault::Kind::NoSite:
        Say(TerminalTexts::NoSite, fault.detail);
        break;
    case HostStartFault::Kind::NoSingleAddress:
        Say(TerminalTexts::NoSingleAddress, address.toString());
        break;
    case HostStartFault::Kind::CannotListen:
        Say(TerminalTexts::CannotListen, address.toString(), fault.detail);
        break;
    }
}

// What the terminal and the window say of a relay's refusal.
struct RefusalTexts
{
    const char* sentence;
    std::string_view shown;
};

RefusalTexts RefusalOf(int closeCode)
{
    switch (closeCode) {
    case 4000:
        return {RelayTexts::BadRoom, Texts::RelayRoomGone};
    case 4001:
        return {RelayTexts::Origin, Texts::RelayRefused};
    case 4002:
        return {RelayTexts::TooMany, Texts::RelayBusy};
    case 4003:
        return {RelayTexts::NoJoin, Texts::RelayRefused};
    case 4004:
        return {RelayTexts::BadJoin, Texts::RelayRefused};
    case 4005:
        return {RelayTexts::WrongSecret, Texts::RelayRoomTaken};
    case 4006:
        return {RelayTexts::Full, Texts::RelayRoomTaken};
    case 4007:
        return {RelayTexts::TooFast, Texts::RelayBusy};
    case 4008:
        return {RelayTexts::Idle, Texts::RelayRoomGone};
    case 4009:
        return {RelayTexts::Replaced, Texts::RelayRoomTaken};
    default:
        return {RelayTexts::NoRoomLeft, Texts::RelayBusy};
    }
}

// The folder --site names, or else share/zanporu/site beside the program's
// own folder: where the package puts the page, and in a build tree the way to
// the page the build made. Where the program's path cannot be read, the
// folder of the installation's prefix.
QString SiteFolderOf(const CommandLine::NetworkGame& asked)
{
    if (!asked.siteFolder.isEmpty()) {
        return asked.siteFolder;
    }
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path site =
        (program.parent_path() / ZANPORU_SITE_FROM_PROGRAM).lexically_normal();
    return failed ? QStringLiteral(ZANPORU_SITE_DIR) : QString::fromStdString(site.string());
}

} // namespace

bool NetworkPlay::CanHost(const CommandLine::NetworkGame& asked)
{
    if (asked.role != CommandLine::NetworkGame::Role::Host || asked.ThroughRelay() ||
        SiteFolder(SiteFolderOf(asked)).IsUsable()) {
        return true;
    }
    Say(TerminalTexts::NoSite, SiteFolderOf(asked));
    return false;
}

bool NetworkPlay::Start(const CommandLine::NetworkGame& asked, Match& match)
{
    match_ = &match;
    if (asked.role != CommandLine::NetworkGame::Role::None) {
        rematch_ = std::make_unique<RematchOffer>(match);
    }
    if (asked.role == CommandLine::NetworkGame::Role::Host && asked.ThroughRelay()) {
        OfferRoom(asked.relaySite);
    } else if (asked.role == CommandLine::NetworkGame::Role::Join && asked.relayLink) {
        JoinRoom(*asked.relayLink);
    } else if (asked.role == CommandLine::NetworkGame::Role::Host) {
        // A named address is the only one; otherwise every one of the
        // machine's may be chosen, the first private one to begin with.
        const QList<QHostAddress> addresses =
            asked.address.isNull() ? MachineAddresses() : QList<QHostAddress>{asked.address};
        const QHostAddress address =
            asked.address.isNull() ? ChooseHostAddress(addresses) : asked.address;
        options_.siteFolder = SiteFolderOf(asked);
        if (!Offer(address)) {
            return false;
        }
        hostWindow_ = std::make_unique<HostWindow>(addresses, address);
        hostWindow_->setAttribute(Qt::WA_QuitOnClose, false);
        hostWindow_->ShowLink(host_->Link().Text());
        QObject::connect(hostWindow_.get(), &HostWindow::addressChosen,
                         [this](const QHostAddress& chosen) {
                             if (chosen != options_.address && Offer(chosen)) {
                                 hostWindow_->ShowLink(host_->Link().Text());
                             }
                         });
        // Withdrawn: the game against the computer, as after a restart.
        QObject::connect(hostWindow_.get(), &HostWindow::cancelled,
                         [this] { match_->StartBtn_Click(); });
    } else if (asked.role == CommandLine::NetworkGame::Role::Join) {
        guest_ =
            std::make_unique<GuestClient>(asked.link, NetTimings{}, random_, sha256_, *rematch_);
        match.StartRemote(guest_->Session());
        rematch_->Watch(guest_->Session());
        QObject::connect(guest_.get(), &GuestClient::hostAwayChanged,
                         [this](bool away) { match_->RemoteAway(away); });
        guest_->Start();
    }
    return true;
}

// Until a guest joins, the offer may move to another address: a new port and
// a new session, with a new link.
bool NetworkPlay::Offer(const QHostAddress& address)
{
    options_.address = address;
    host_.reset();
    host_ = std::make_unique<HostServer>(options_, random_, sha256_, *rematch_);
    match_->StartRemote(host_->Session());
    rematch_->Watch(host_->Session());
    HostStartFault why;
    if (!host_->Start(&why)) {
        SayWhy(why, address);
        return false;
    }
    QObject::connect(host_.get(), &HostServer::guestAwayChanged,
                     [this](bool away) { match_->RemoteAway(away); });
    QObject::connect(host_.get(), &HostServer::guestJoined, [this] {
        if (hostWindow_) {
            hostWindow_->Dismiss();
        }
    });
    // One line, for a person to pass on or a script to read.
    std::fputs((host_->Link().Text() + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
    return true;
}

// A room on the relay of the site, its link shown until the guest is there.
void NetworkPlay::OfferRoom(const QString& site)
{
    member_ = RelayMember::Host(site, NetTimings{}, random_, sha256_, hmac_, *rematch_);
    match_->StartRemote(member_->Session());
    Watch(*member_);
    const QString link = member_->Link().Text();
    hostWindow_ = std::make_unique<HostWindow>(QList<QHostAddress>{}, QHostAddress());
    hostWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    hostWindow_->ShowLink(link);
    QObject::connect(member_.get(), &RelayMember::joined, [this] { hostWindow_->Dismiss(); });
    QObject::connect(hostWindow_.get(), &HostWindow::cancelled,
                     [this] { match_->StartBtn_Click(); });
    std::fputs((link + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
    member_->Start();
}

void NetworkPlay::JoinRoom(const RelayLink& link)
{
    member_ = RelayMember::Guest(link, NetTimings{}, random_, sha256_, hmac_, *rematch_);
    match_->StartRemote(member_->Session());
    Watch(*member_);
    member_->Start();
}

void NetworkPlay::Watch(RelayMember& member)
{
    rematch_->Watch(member.Session());
    QObject::connect(&member, &RelayMember::otherAwayChanged,
                     [this](bool away) { match_->RemoteAway(away); });
    QObject::connect(&member, &RelayMember::refused, [this](int code) { Refused(code); });
}

void NetworkPlay::Refused(int closeCode)
{
    const RefusalTexts texts = RefusalOf(closeCode);
    const std::string_view sentence = Language::Tr(texts.sentence);
    std::fwrite(sentence.data(), 1, sentence.size(), stderr);
    match_->RemoteRefused(Language::Tr(texts.shown));
    if (hostWindow_) {
        hostWindow_->Dismiss();
    }
}

void NetworkPlay::ShowBeside(const QWidget& window)
{
    if (rematch_) {
        rematch_->PlaceBeside(window);
    }
    if (!hostWindow_) {
        return;
    }
    hostWindow_->move(window.frameGeometry().topRight() + QPoint(16, 0));
    hostWindow_->show();
}
