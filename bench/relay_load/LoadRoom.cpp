/*
 * Plays two sessions against each other through one room of the relay and checks what both saw.
 * Each End carries lines between its session and its socket, and the room times them by matching
 * Sent with Arrived. Moves run on a timer: Consider arms it when the session may act, Move acts
 * and calls Consider again. Both ends' results meet in GameOver, which also makes the room leave
 * once Finish has cleared continuing_. Nothing here takes a lock, so a room must stay on one event
 * loop.
 */
#include "LoadRoom.h"

#include "LoadClock.h"
#include "LoadRecorder.h"

#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Read takes this line as the news that both players are there; it is neither timed nor handed to
// the session.
const QString PairedLine = QStringLiteral("zp1 0 paired");

template <std::size_t N> std::string Hex(const std::array<std::uint8_t, N>& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string NameOf(SessionOutcome outcome)
{
    switch (outcome) {
    case SessionOutcome::None:
        return "none";
    case SessionOutcome::LocalWon:
        return "won";
    case SessionOutcome::RemoteWon:
        return "lost";
    case SessionOutcome::RemoteDidNotMatch:
        return "cheat";
    case SessionOutcome::LocalLeft:
        return "left";
    case SessionOutcome::RemoteLeft:
        return "other-left";
    case SessionOutcome::ProtocolFault:
        return "protocol";
    case SessionOutcome::Rejected:
        return "rejected";
    }
    return "?";
}

// A socket let go of from within its own signals: it says nothing more.
struct DeleteLater
{
    void operator()(QWebSocket* socket) const
    {
        // The signals are cut first: abort can emit disconnected, which would run Lost for a
        // socket already replaced and plan one more connection.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
};

} // namespace

// One player: its session, its socket to the relay, and its moves.
class LoadRoom::End final : public LineSender, public RemoteSessionEvents
{
public:
    End(LoadRoom& room, SessionSide side, const std::optional<RemoteSession::Token>& token)
        : room_(room), side_(side)
    {
        // The session is given this End twice, to send its lines and to hear its events, so an End
        // must keep its address for as long as it lives.
        const RemoteSessionPorts ports{*this, room.ports_.random, room.ports_.sha256, *this};
        const LineSeal seal{&room.ports_.hmac, room.key_};
        if (token) {
            session_.emplace(RemoteSession::Guest(ports, *token, seal));
        } else {
            session_.emplace(RemoteSession::Host(ports, seal));
        }
        move_.setSingleShot(true);
        QObject::connect(&move_, &QTimer::timeout, [this] { Move(); });
        reconnect_.setSingleShot(true);
        QObject::connect(&reconnect_, &QTimer::timeout, [this] { Connect(); });
        // Each end pings on its own beat, as two devices would.
        ping_.setInterval(room.settings_.pingMs);
        QObject::connect(&ping_, &QTimer::timeout, [this] { session_->Ping(); });
        // The first ping waits a random 0 to pingMs - 1 ms, so the ends of many rooms do not ping
        // in step. With ping_ as the context the shot is dropped if the End is destroyed first.
        QTimer::singleShot(static_cast<int>(room.ports_.dice.bounded(room.settings_.pingMs)),
                           &ping_, [this] {
                               if (!leaving_) {
                                   ping_.start();
                               }
                           });
    }

    RemoteSession& Session() { return *session_; }

    void Connect()
    {
        // The new socket is in place before reset lets go of the old one. The handlers below have
        // the socket as their context, so they go when it does.
        socket_.reset(new QWebSocket);
        QWebSocket* socket = socket_.get();
        down_ = false;
        if (room_.settings_.tls) {
            socket->setSslConfiguration(*room_.settings_.tls);
        }
        QObject::connect(socket, &QWebSocket::connected, socket, [this, socket] {
            socket->sendTextMessage(QStringLiteral("zp1 0 join ") +
                                    QString::fromStdString(room_.secret_));
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [this](const QString& text) { Read(text); });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this] { Lost(); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         socket, [this] {
                             // A connection that never came up may report only an error. Where the
                             // socket is still in another state, the loss is left to the
                             // disconnected signal.
                             if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState) {
                                 Lost();
                             }
                         });
        socket->open(room_.url_);
    }

    void Leave()
    {
        // This is set before anything else, so that neither the session's end nor the closing
        // socket counts as a failure or starts a new connection.
        leaving_ = true;
        move_.stop();
        ping_.stop();
        reconnect_.stop();
        // The session leaves before the socket closes, so what it sends in parting still has an
        // open connection.
        session_->Leave(LeaveReason::Bye);
        if (socket_) {
            socket_->close();
        }
    }

    void SendLine(const std::string& line) override
    {
        // The time is taken before the socket gets the line, so a trip includes the work of
        // sending it.
        room_.Sent(side_, line);
        if (socket_) {
            socket_->sendTextMessage(QString::fromStdString(line));
        }
    }

    void Linked() override
    {
        // A time is set here only after a loss, so the first link of a room is no resumption.
        if (lostAt_ != 0) {
            room_.ports_.recorder.Resumed(MonotonicNs() - lostAt_);
            room_.ports_.recorder.Count("resumed");
            lostAt_ = 0;
        }
        // Only the guest reports it, so a room counts once.
        if (side_ == SessionSide::Guest && !room_.paired_) {
            room_.paired_ = true;
            room_.ports_.recorder.Count("rooms playing");
        }
    }

    void GameOver(SessionOutcome outcome,
                  const std::array<bool, CellsPerBoard>& remoteFleet) override
    {
        // The fleet is still the one of this game, as Move replaces it only when placing for the
        // next.
        room_.GameOver(side_, {session_->State().game.number, outcome, remoteFleet, fleet_});
    }

    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override
    {
        (void)reason;
        if (!leaving_ && !room_.left_) {
            room_.Broken("sessions ended " + NameOf(outcome));
        }
    }

    void LineRefused(RefusalKind kind, std::uint32_t seq) override
    {
        (void)seq;
        room_.ports_.recorder.Count("lines refused " + std::string(::NameOf(kind)));
    }

    void RefusedByRemote(RefusalKind kind, std::uint32_t seq) override { (void)kind, (void)seq; }

private:
    void Read(const QString& text)
    {
        if (leaving_) {
            return;
        }
        // The session hears that its connection is open only now, not when the socket connects,
        // since a line sent earlier might have no one at the other end.
        if (text == PairedLine) {
            session_->ConnectionOpened();
            Consider();
            return;
        }
        const std::string line = text.toStdString();
        room_.Arrived(side_, line);
        session_->Receive(line);
        Consider();
    }

    void Lost()
    {
        // The disconnected and error signals can both tell of the same loss; the flag lets the
        // first one through until Connect clears it.
        if (down_) {
            return;
        }
        down_ = true;
        session_->ConnectionLost();
        // The session has been told by now, but a room that was left or broken opens no new
        // connection.
        if (leaving_ || room_.Done()) {
            return;
        }
        LoadRecorder& recorder = room_.ports_.recorder;
        recorder.Count("connections lost");
        if (socket_ && socket_->error() != QAbstractSocket::UnknownSocketError) {
            recorder.Count("connections failed: " + socket_->errorString().toStdString());
        } else if (socket_ && socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
            recorder.Count("connections closed " + std::to_string(socket_->closeCode()));
        }
        // Failed attempts in between keep the first time, so a resumption is measured from the
        // original loss.
        if (lostAt_ == 0) {
            lostAt_ = MonotonicNs();
        }
        const LoadSettings& settings = room_.settings_;
        // The bound is exclusive, hence the + 1: with 1000 and 500 the wait is 1000 to 1500 ms.
        // The spread keeps ends that were cut off together from returning all at once.
        reconnect_.start(settings.reconnectMs + static_cast<int>(room_.ports_.dice.bounded(
                                                    settings.reconnectJitterMs + 1)));
    }

    // A player who may move does so after thinking it over.
    void Consider()
    {
        // Read calls this after every line, so a running timer is left alone; restarting it would
        // let incoming lines put the move off again and again.
        if (move_.isActive() || leaving_) {
            return;
        }
        const RemoteSessionState& state = session_->State();
        const RemoteGame& game = state.game;
        bool can = false;
        switch (state.phase) {
        case SessionPhase::Placing:
            can = !game.localCommitted;
            break;
        case SessionPhase::Battle:
            can = game.turn == side_ && game.pendingShot < 0;
            break;
        case SessionPhase::Over:
            can = !game.localRematch && room_.continuing_;
            break;
        default:
            break;
        }
        // Without a link no move is planned. Read comes back here after the next line, and play
        // goes on from there.
        if (can && state.linked) {
            move_.start(room_.Pace());
        }
    }

    void Move()
    {
        QRandomGenerator& dice = room_.ports_.dice;
        switch (session_->State().phase) {
        case SessionPhase::Placing: {
            // The first FleetSize cells of a shuffled board are all different, so no two ships
            // share a cell.
            std::vector<int> cells(CellsPerBoard);
            std::iota(cells.begin(), cells.end(), 0);
            std::shuffle(cells.begin(), cells.end(), dice);
            std::array<int, FleetSize> ships{};
            fleet_ = {};
            for (int i = 0; i < FleetSize; ++i) {
                ships[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)];
                fleet_[static_cast<std::size_t>(cells[static_cast<std::size_t>(i)])] = true;
            }
            // Only an accepted fleet brings a new order of shots. It is shuffled again because
            // shots are taken from the back, and the player's own ship cells at the front would
            // otherwise be tried last.
            if (session_->CommitFleet(ships)) {
                targets_ = cells;
                std::shuffle(targets_.begin(), targets_.end(), dice);
            }
            break;
        }
        case SessionPhase::Battle:
            while (!targets_.empty()) {
                const int cell = targets_.back();
                // A cell that already has a result is dropped, and the search goes on to the next
                // one.
                if (session_->State().game.localResults[static_cast<std::size_t>(cell)] !=
                    ShotResult::None) {
                    targets_.pop_back();
                    continue;
                }
                // A refused shot keeps its cell at the back of the list, to be tried on the next
                // move.
                if (session_->Fire(cell)) {
                    targets_.pop_back();
                }
                break;
            }
            break;
        case SessionPhase::Over:
            // Finish may have been called while the timer ran, so the wish to continue is checked
            // once more.
            if (room_.continuing_) {
                session_->Rematch();
            }
            break;
        default:
            break;
        }
        // The single-shot timer is no longer active here, so this can plan another move where the
        // session still allows one.
        Consider();
    }

    LoadRoom& room_;
    SessionSide side_;
    std::optional<RemoteSession> session_;
    std::unique_ptr<QWebSocket, DeleteLater> socket_;
    QTimer move_;
    QTimer ping_;
    QTimer reconnect_;
    std::array<bool, CellsPerBoard> fleet_{};
    std::vector<int> targets_;
    std::int64_t lostAt_ = 0;
    bool down_ = false;
    bool leaving_ = false;
};

LoadRoom::LoadRoom(const LoadSettings& settings, const LoadPorts& ports, const QUrl& site)
    : settings_(settings), ports_(ports)
{
    // Sixteen random bytes give a room name of 32 hex digits.
    std::array<std::uint8_t, 16> room{};
    ports_.random.Fill(room);
    ports_.random.Fill(key_);
    url_ = site;
    url_.setPath(QStringLiteral("/ws"));
    url_.setQuery(QStringLiteral("room=") + QString::fromStdString(Hex(room)));
    // The host comes first, because the guest's session is built from the host's token.
    ends_[0] = std::make_unique<End>(*this, SessionSide::Host, std::nullopt);
    // The link's token is the host's, and the relay's secret of the room too.
    const RemoteSession::Token token = ends_[0]->Session().LinkToken();
    secret_ = Hex(token);
    ends_[1] = std::make_unique<End>(*this, SessionSide::Guest, token);
}

LoadRoom::~LoadRoom() = default;

void LoadRoom::Open()
{
    ports_.recorder.Count("rooms opened");
    ends_[0]->Connect();
    ends_[1]->Connect();
}

void LoadRoom::Finish()
{
    continuing_ = false;
    if (Done()) {
        return;
    }
    const auto phase = [this](int i) { return ends_[i]->Session().State().phase; };
    // When both ends have already reported the same game, no further GameOver would come to make
    // them leave, so it happens here. In all other states GameOver does it at the end of the game
    // in play.
    if (phase(0) == SessionPhase::Over && phase(1) == SessionPhase::Over && results_[0] &&
        results_[1] && results_[0]->game == results_[1]->game) {
        LeaveBoth();
    }
}

int LoadRoom::Pace()
{
    // Both limits can occur: from 1000 to 3000, bounded(2001) adds 0 to 2000.
    return settings_.paceMinMs +
           static_cast<int>(ports_.dice.bounded(settings_.paceMaxMs - settings_.paceMinMs + 1));
}

void LoadRoom::Sent(SessionSide from, const std::string& line)
{
    // The text of the line is the key, so the same line sent again starts its time afresh.
    inFlight_[static_cast<int>(from)][line] = MonotonicNs();
}

void LoadRoom::Arrived(SessionSide to, const std::string& line)
{
    // The line was sent by the other side. This needs the two sides to have the values 0 and 1.
    auto& sent = inFlight_[1 - static_cast<int>(to)];
    const auto found = sent.find(line);
    if (found == sent.end()) {
        ports_.recorder.Count("lines unmatched");
        return;
    }
    ports_.recorder.Trip(found->second, MonotonicNs());
    sent.erase(found);
}

void LoadRoom::GameOver(SessionSide side, const Result& result)
{
    results_[static_cast<int>(side)] = result;
    const std::optional<Result>& host = results_[0];
    const std::optional<Result>& guest = results_[1];
    // The first end to report waits for the second. Numbers differ while one side still holds its
    // result of the game before.
    if (!host || !guest || host->game != guest->game) {
        return;
    }
    // Both ends agree on the winner, and each saw the fleet the other hid.
    const bool oneWinner =
        (host->outcome == SessionOutcome::LocalWon &&
         guest->outcome == SessionOutcome::RemoteWon) ||
        (host->outcome == SessionOutcome::RemoteWon && guest->outcome == SessionOutcome::LocalWon);
    const bool fleetsSeen =
        host->seenFleet == guest->ownFleet && guest->seenFleet == host->ownFleet;
    ports_.recorder.Count(oneWinner && fleetsSeen ? "games verified" : "games corrupted");
    if (!continuing_) {
        LeaveBoth();
    }
}

void LoadRoom::Broken(const std::string& why)
{
    // Both ends may report trouble, but only the first reason is counted, and the room once.
    if (!broken_) {
        broken_ = true;
        ports_.recorder.Count(why);
        ports_.recorder.Count("rooms broken");
    }
}

void LoadRoom::LeaveBoth()
{
    // The flag comes before the two calls: the first end's leaving may end the other's session,
    // which must not count as broken.
    left_ = true;
    ports_.recorder.Count("rooms left");
    ends_[0]->Leave();
    ends_[1]->Leave();
}
