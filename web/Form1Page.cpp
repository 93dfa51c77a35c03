// The main window on a web page. The page's markup (index.html) holds the
// boards, labels and buttons; this file fills each board with its 36 cells,
// shows the changes the match hands it, and passes the match the events that
// page.js forwards from the page: the load, the presses on the boards and the
// two buttons, and the settings dialog. After each press it tells a screen
// reader which cells changed and what they show now.
//
// The page is reached through a few small JavaScript functions, the module's
// imports, rather than embind: the game rewrites all 72 cells at every new
// game, and these calls cost next to nothing, which keeps the page as quick to
// start as a static one.

#include "Board.h"
#include "BoardGeometry.h"
#include "CellWords.h"
#include "Language.h"
#include "Match.h"
#include "PageNetwork.h"
#include "ProtocolLine.h"
#include "RandomSource.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the module asks of the page, given to it by web/module.js. Board 0 is
// the left board (Picture1, img_b1), 1 the right one; label 0 is Label_L,
// 1 Label_R. Texts go as UTF-8, each ended by a NUL.
extern "C" {

// A board's new cells, blank and open to presses as every new game leaves
// them: their names one per line, in the order they are added, and the index
// of each.
__attribute__((import_module("page"), import_name("AddCells"))) void
PageAddCells(int board, const char* names, const int* indices, const char* description);

__attribute__((import_module("page"), import_name("SetCellPicture"))) void
PageSetCellPicture(int board, int index, const char* picture, const char* description);

__attribute__((import_module("page"), import_name("SetCellLocked"))) void
PageSetCellLocked(int board, int index, int locked);

// A screen reader hears a disabled cell as one that takes no press now.
__attribute__((import_module("page"), import_name("SetCellDisabled"))) void
PageSetCellDisabled(int board, int index, int disabled);

// Said by a polite live region that only a screen reader perceives.
__attribute__((import_module("page"), import_name("Announce"))) void PageAnnounce(const char* text);

__attribute__((import_module("page"), import_name("SetCaption"))) void
PageSetCaption(int label, const char* text);

} // extern "C"

namespace {

int BoardNumber(BoardId board)
{
    return board == BoardId::Board1 ? 0 : 1;
}

class Form1Page final : public MatchScreen
{
public:
    Form1Page()
    {
        // In reading order, so that a screen reader walks A1, B1 .. F1, A2.
        // Each board's cells go to the page in one call, which is what the
        // page's start-up pays for them.
        const std::string nothing(CellWords::Showing(CellPicture::None));
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            std::string names;
            std::array<int, CellsPerBoard> indices{};
            for (int cell = 0; cell < CellsPerBoard; ++cell) {
                const int index = CellWords::InReadingOrder(cell);
                indices[static_cast<std::size_t>(cell)] = index;
                if (cell > 0) {
                    names += '\n';
                }
                names += CellWords::Cell(board, index);
            }
            PageAddCells(BoardNumber(board), names.c_str(), indices.data(), nothing.c_str());
        }
        // Empty, as the match starts them: Label_L holds the page's words for
        // a browser without scripts.
        PageSetCaption(0, "");
        PageSetCaption(1, "");
    }

    // After a press the cells it changed are told in one announcement, and
    // only then do the labels change, so that a screen reader says the cells
    // first and the counts and the message after them. A new game tells no
    // cell, the new prompt says it all; the next announcement is heard even
    // if it repeats the last.
    void Show(const MatchChanges& changes) override
    {
        for (const auto& cell : changes.pictures) {
            PageSetCellPicture(BoardNumber(cell.board), cell.index,
                               std::string(PictureName(cell.picture)).c_str(),
                               std::string(CellWords::Showing(cell.picture)).c_str());
        }
        for (const auto& cell : changes.locks) {
            PageSetCellLocked(BoardNumber(cell.board), cell.index, cell.locked ? 1 : 0);
        }
        // A line of the other side is heard as a press is: its shot, or the
        // answer to the local one.
        if ((changes.cause == MatchChanges::Cause::Press ||
             changes.cause == MatchChanges::Cause::Remote) &&
            !changes.heard.empty()) {
            PageAnnounce(changes.heard.c_str());
        }
        // Plain text; the stylesheet breaks the line at each LF.
        for (const LabelId label : {LabelId::Label_L, LabelId::Label_R}) {
            for (const auto& caption : changes.captions) {
                if (caption.label == label) {
                    PageSetCaption(label == LabelId::Label_L ? 0 : 1, caption.text.c_str());
                }
            }
        }
        if (changes.cause == MatchChanges::Cause::NewGame) {
            PageAnnounce("");
        }
        for (const auto& cell : changes.availability) {
            PageSetCellDisabled(BoardNumber(cell.board), cell.index, cell.takesPress ? 0 : 1);
        }
    }
};

// One page, one match, for as long as the page is open; a game against
// another device while one is on, and after it until the next one starts.
struct Page
{
    Form1Page screen;
    ClockSeededRandom random;
    Match match{screen, random};
    std::unique_ptr<PageNetwork> network;
};

std::unique_ptr<Page> page;

// Where the page's script writes a text for the module: a received line, or
// the token and the key of a network game. Larger than any line the protocol
// allows, so that a longer one arrives still too long and is refused as such.
constexpr std::size_t InboxBytes = 8192;
char inbox[InboxBytes];

std::string_view InboxText(int length)
{
    return {inbox, length < 0 ? 0 : std::min(static_cast<std::size_t>(length), InboxBytes)};
}

// Bytes written as lowercase hex digits, two a byte, and nothing else.
template <std::size_t N> std::optional<std::array<std::uint8_t, N>> BytesOfHex(std::string_view hex)
{
    if (hex.size() != 2 * N) {
        return std::nullopt;
    }
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t at = 0; at < N; ++at) {
        const int high = digit(hex[2 * at]);
        const int low = digit(hex[2 * at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[at] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

RemoteSession* Network()
{
    return page && page->network ? &page->network->Session() : nullptr;
}

} // namespace

// The events page.js forwards, named after the window's handlers, and what
// the page asks of the match between them.
extern "C" {

// The page's language, which page.js chooses from the browser's: its number
// in Language::Available(), in the order the build gives the page's catalogs.
// Before the load, which names the cells.
EMSCRIPTEN_KEEPALIVE void UseLanguage(int number)
{
    const auto languages = Language::Available();
    if (number >= 0 && number < static_cast<int>(languages.size())) {
        Language::Use(languages[static_cast<std::size_t>(number)]);
    }
}

EMSCRIPTEN_KEEPALIVE void Form1_Load()
{
    if (!page) {
        page = std::make_unique<Page>();
        page->match.Form1_Load();
    }
}

EMSCRIPTEN_KEEPALIVE void Picture1_MouseDown(std::int16_t button, std::int16_t shift, float x,
                                             float y)
{
    if (page) {
        page->match.Picture1_MouseDown(button, shift, x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void Picture2_MouseDown(std::int16_t button, std::int16_t shift, float x,
                                             float y)
{
    if (page) {
        page->match.Picture2_MouseDown(button, shift, x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void StartBtn_Click()
{
    if (page) {
        page->match.StartBtn_Click();
    }
}

EMSCRIPTEN_KEEPALIVE void Dialog_Load()
{
    if (page) {
        page->match.Dialog_Load();
    }
}

EMSCRIPTEN_KEEPALIVE void TwoPlayerOpt_Click(int index)
{
    if (page) {
        page->match.TwoPlayerOpt_Click(index);
    }
}

EMSCRIPTEN_KEEPALIVE void Dialog_Unload()
{
    if (page) {
        page->match.Dialog_Unload();
    }
}

// The option the dialog shows chosen as it opens.
EMSCRIPTEN_KEEPALIVE int ChosenOpponent()
{
    return page ? page->match.ChosenOpponent() : 0;
}

// Where the keyboard's cursor goes from a cell, moved by whole cells.
EMSCRIPTEN_KEEPALIVE int CursorMoved(int index, int columns, int rows)
{
    return index >= 0 && index < CellsPerBoard ? Match::CursorMoved(index, columns, rows) : index;
}

// How the page turns a position on a board into the twips the presses take.
EMSCRIPTEN_KEEPALIVE int TwipsPerPixel()
{
    return BoardGeometry::TwipsPerPixel;
}

} // extern "C"

// A game against another device, driven by web/network.js: the socket's
// events and lines, the keep-alive, and the connection area's buttons.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* NetworkInbox()
{
    return inbox;
}

// Starts a game against another device as the host (role 1) or the guest
// (0). The inbox holds, separated by single spaces, the guest's token (32 hex
// digits) and then, for a sealed game, the key (64 hex digits). Returns 0 and
// changes nothing for anything else.
EMSCRIPTEN_KEEPALIVE int NetworkStart(int role, int sealed, int length)
{
    if (!page || (role != 0 && role != 1) || (sealed != 0 && sealed != 1)) {
        return 0;
    }
    std::string_view text = InboxText(length);
    RemoteSession::Token token{};
    if (role == 0) {
        const auto given = BytesOfHex<16>(text.substr(0, 32));
        if (!given || (sealed == 1 && (text.size() < 33 || text[32] != ' '))) {
            return 0;
        }
        token = *given;
        text.remove_prefix(std::min<std::size_t>(text.size(), 33));
    }
    std::optional<SealKey> key;
    if (sealed == 1) {
        key = BytesOfHex<32>(text);
        if (!key) {
            return 0;
        }
    } else if (!text.empty()) {
        return 0;
    }
    // A game still on is left first; the match lets go of its session as
    // the new one starts, and only then does it go.
    if (RemoteSession* old = Network()) {
        old->Leave(LeaveReason::Bye);
    }
    auto network = std::make_unique<PageNetwork>(
        page->match, role == 1 ? SessionSide::Host : SessionSide::Guest, token, key);
    page->match.StartRemote(network->Session());
    page->network = std::move(network);
    return 1;
}

// The session's link token, 32 hex digits: the one the host drew.
EMSCRIPTEN_KEEPALIVE const char* NetworkToken()
{
    static std::string hex;
    hex = Network() ? HexOf(Network()->LinkToken()) : std::string();
    return hex.c_str();
}

EMSCRIPTEN_KEEPALIVE void NetworkOpened()
{
    if (RemoteSession* session = Network()) {
        session->ConnectionOpened();
    }
}

EMSCRIPTEN_KEEPALIVE void NetworkLost()
{
    if (RemoteSession* session = Network()) {
        session->ConnectionLost();
    }
}

// A line the socket received, `length` bytes of the inbox.
EMSCRIPTEN_KEEPALIVE void NetworkReceive(int length)
{
    if (RemoteSession* session = Network()) {
        session->Receive(InboxText(length));
    }
}

EMSCRIPTEN_KEEPALIVE void NetworkPing()
{
    if (RemoteSession* session = Network()) {
        session->Ping();
    }
}

EMSCRIPTEN_KEEPALIVE void NetworkAway(int away)
{
    if (page && page->match.PlaysRemote()) {
        page->match.RemoteAway(away != 0);
    }
}

EMSCRIPTEN_KEEPALIVE int NetworkRematch()
{
    RemoteSession* session = Network();
    return session != nullptr && session->Rematch() ? 1 : 0;
}

// Ends the session with the reason's leave line: 0 bye, 3 the other side
// away too long.
EMSCRIPTEN_KEEPALIVE int NetworkLeave(int reason)
{
    RemoteSession* session = Network();
    if (session == nullptr || (reason != 0 && reason != 3)) {
        return 0;
    }
    return session->Leave(reason == 0 ? LeaveReason::Bye : LeaveReason::Timeout) ? 1 : 0;
}

// What the connection area shows: the phase (SessionPhase's order, -1
// without a network game), the outcome (SessionOutcome's order), whether the
// handshake is done, and whether the local side asked for a rematch.
EMSCRIPTEN_KEEPALIVE int NetworkPhase()
{
    RemoteSession* session = Network();
    return session ? static_cast<int>(session->State().phase) : -1;
}

EMSCRIPTEN_KEEPALIVE int NetworkOutcome()
{
    RemoteSession* session = Network();
    return session ? static_cast<int>(session->State().outcome) : 0;
}

EMSCRIPTEN_KEEPALIVE int NetworkLinked()
{
    RemoteSession* session = Network();
    return session && session->State().linked ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int NetworkRematchAsked()
{
    RemoteSession* session = Network();
    return session && session->State().game.localRematch ? 1 : 0;
}

// Whether the match still plays the network game: the restart and the
// settings dialog leave it.
EMSCRIPTEN_KEEPALIVE int NetworkPlaying()
{
    return page && page->match.PlaysRemote() ? 1 : 0;
}

} // extern "C"
