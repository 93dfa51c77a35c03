// A game against another device, as the two screens see it: two matches, each
// on its own session, the lines carried between them in one process. Presses
// go in where a player makes them; what comes out is what each screen shows.

#include "GlobalVariables.h"
#include "Language.h"
#include "Match.h"
#include "RecordingBoardView.h"
#include "RecordingScreen.h"
#include "RemoteSessionPair.h"
#include "ScriptedRandom.h"
#include "Texts.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Counts(int own, int enemy)
{
    return Q(Texts::OwnCount).replace(u"%1"_s, QString::number(own)) + u'\n' +
           Q(Texts::EnemyCount).replace(u"%1"_s, QString::number(enemy));
}

// One device: its screen, its match and its session.
struct Device
{
    explicit Device(std::uint64_t seed) : bytes(seed) { match.Form1_Load(); }

    RemoteSessionPorts Ports() { return {lines, bytes, sha256, match.RemoteEvents()}; }
    RemoteSession& Session() { return *session; }

    QString Label(LabelId label) const { return Q(match.GetCaption(label)); }
    // What the board shows, cell by cell where it is not blank: "左 D4 hit 左 A1 ship".
    QString Board(BoardId board) const
    {
        QStringList shown;
        for (int index = 0; index < CellsPerBoard; ++index) {
            if (match.Picture(board, index) != CellPicture::None) {
                shown << SquareName(board, index) + u' ' +
                             Q(RecordingBoardView::Name(match.Picture(board, index)));
            }
        }
        return shown.join(u' ');
    }
    QString Pressable(BoardId board) const { return ::Pressable(match, board); }

    LineQueue lines;
    SeededRandomBytes bytes;
    QtSha256 sha256;
    RecordingScreen screen;
    ScriptedRandom dice;
    Match match{screen, dice};
    std::optional<RemoteSession> session;
};

} // namespace

class TestRemoteMatch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Device> host_;
    std::unique_ptr<Device> guest_;
    // Rewrites a line of the guest's, or of the host's, on its way, or loses it.
    LineTransform fromGuest_;
    LineTransform fromHost_;

    void Connect()
    {
        host_->Session().ConnectionOpened();
        guest_->Session().ConnectionOpened();
        Deliver();
    }

    void Deliver()
    {
        CarryLines(host_->lines, host_->Session(), guest_->lines, guest_->Session(), fromHost_,
                   fromGuest_);
    }

    // "host 右 A1" presses the cell on that device, then the lines go across.
    void Do(const QString& what)
    {
        const QStringList parts = what.split(u' ');
        Device& device = parts[0] == u"host" ? *host_ : *guest_;
        PressCell(device.match, parts[1] + u' ' + parts[2]);
        Deliver();
    }

    void Place(Device& device, const QString& fleet)
    {
        for (const QString& cell : fleet.split(u' ')) {
            PressCell(device.match, u"右 "_s + cell);
        }
        Deliver();
    }

private slots:
    void init()
    {
        TwoPlayerMode = 0;
        host_ = std::make_unique<Device>(7);
        guest_ = std::make_unique<Device>(8);
        fromGuest_ = nullptr;
        fromHost_ = nullptr;
        host_->session.emplace(RemoteSession::Host(host_->Ports()));
        guest_->session.emplace(
            RemoteSession::Guest(guest_->Ports(), host_->Session().LinkToken()));
        host_->match.StartRemote(host_->Session());
        guest_->match.StartRemote(guest_->Session());
    }

    void cleanup()
    {
        guest_.reset();
        host_.reset();
    }

    // Whole games, from the two fleets to the last reveal: what both screens
    // show at the end, and the other side's unhit ships opened on the left.
    void wholeGame_data()
    {
        QTest::addColumn<bool>("guestPlacesFirst");
        QTest::addColumn<QString>("hostFleet");
        QTest::addColumn<QString>("guestFleet");
        QTest::addColumn<QStringList>("shots"); // the host's first: the host fires first
        QTest::addColumn<QString>("hostLeft");
        QTest::addColumn<QString>("guestLeft");
        QTest::addColumn<QString>("hostCounts");
        QTest::addColumn<QString>("guestCounts");
        QTest::addColumn<QString>("hostSees");  // the left board at the end
        QTest::addColumn<QString>("guestSees"); // the left board at the end

        QTest::newRow("the host sinks three in a row")
            << false << u"A1 B2 C3"_s << u"D4 E5 F6"_s
            << QStringList{u"host 左 D4"_s, u"guest 左 A6"_s, u"host 左 E5"_s, u"guest 左 B6"_s,
                           u"host 左 F6"_s}
            << Q(Texts::YouWin) << Q(Texts::OtherSideWins) << Counts(3, 0) << Counts(0, 3)
            << u"左 D4 hit 左 E5 hit 左 F6 hit"_s
            << u"左 A1 ship 左 A6 miss 左 B2 ship 左 B6 miss 左 C3 ship"_s;
        QTest::newRow("the guest wins, placed before the link, its ships opened on the host")
            << true << u"A1 B2 C3"_s << u"D4 E5 F6"_s
            << QStringList{u"host 左 A1"_s,  u"guest 左 A1"_s, u"host 左 D4"_s,
                           u"guest 左 B2"_s, u"host 左 F1"_s,  u"guest 左 C3"_s}
            << Q(Texts::OtherSideWins) << Q(Texts::YouWin) << Counts(0, 2) << Counts(2, 0)
            << u"左 A1 miss 左 D4 hit 左 E5 ship 左 F1 miss 左 F6 ship"_s
            << u"左 A1 hit 左 B2 hit 左 C3 hit"_s;
    }

    void wholeGame()
    {
        QFETCH(bool, guestPlacesFirst);
        QFETCH(QString, hostFleet);
        QFETCH(QString, guestFleet);
        QFETCH(QStringList, shots);

        if (guestPlacesFirst) {
            Place(*guest_, guestFleet);
            QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::WaitingForOther));
            Connect();
        } else {
            Connect();
            Place(*guest_, guestFleet);
        }
        QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::WaitingForOther));
        QCOMPARE(host_->Label(LabelId::Label_R), Q(Texts::PlaceShips));
        Place(*host_, hostFleet);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::ChooseTarget));
        QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::OtherSidesTurn));
        QCOMPARE(host_->Label(LabelId::Label_R), Counts(3, 3));

        for (const QString& shot : shots) {
            Do(shot);
        }
        QTEST(host_->Label(LabelId::Label_L), "hostLeft");
        QTEST(guest_->Label(LabelId::Label_L), "guestLeft");
        QTEST(host_->Label(LabelId::Label_R), "hostCounts");
        QTEST(guest_->Label(LabelId::Label_R), "guestCounts");
        QTEST(host_->Board(BoardId::Board1), "hostSees");
        QTEST(guest_->Board(BoardId::Board1), "guestSees");
        QCOMPARE(host_->Session().State().phase, SessionPhase::Over);
        QCOMPARE(guest_->Session().State().phase, SessionPhase::Over);
        for (const Device* device : {host_.get(), guest_.get()}) {
            QCOMPARE(device->Pressable(BoardId::Board1), u"none"_s);
            QCOMPARE(device->Pressable(BoardId::Board2), u"none"_s);
        }
    }

    // Each shot shows on the other screen as it comes, heard as a press is,
    // and on the shooter's once answered; the turn passes with it.
    void shotsAsTheyCome()
    {
        Connect();
        Place(*host_, u"A1 B2 C3"_s);
        Place(*guest_, u"D4 E5 F6"_s);

        host_->screen.shown.clear();
        guest_->screen.shown.clear();
        PressCell(host_->match, u"左 D4"_s);
        // Not drawn before the answer, and no second shot meanwhile.
        QCOMPARE(host_->Board(BoardId::Board1), QString());
        QCOMPARE(host_->Pressable(BoardId::Board1), u"none"_s);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::ChooseTarget));
        Deliver();
        QCOMPARE(guest_->Board(BoardId::Board2), u"右 D4 hit 右 E5 ship 右 F6 ship"_s);
        QCOMPARE(Q(guest_->screen.shown.back().heard), u"右 D4 撃沈"_s);
        QCOMPARE(guest_->screen.shown.back().cause, MatchChanges::Cause::Remote);
        QCOMPARE(guest_->Label(LabelId::Label_L),
                 Q(Texts::OwnOneLost) + u'\n' + Q(Texts::ChooseTarget));
        QCOMPARE(guest_->Label(LabelId::Label_R), Counts(2, 3));
        QCOMPARE(guest_->Pressable(BoardId::Board1), u"all"_s);
        QCOMPARE(Q(host_->screen.shown.back().heard), u"左 D4 撃沈"_s);
        QCOMPARE(host_->Label(LabelId::Label_L),
                 Q(Texts::EnemyOneSunk) + u'\n' + Q(Texts::OtherSidesTurn));
        QCOMPARE(host_->Label(LabelId::Label_R), Counts(3, 2));
        QCOMPARE(host_->Pressable(BoardId::Board1), u"none"_s);

        Do(u"guest 左 F6"_s);
        QCOMPARE(host_->Board(BoardId::Board2), u"右 A1 ship 右 B2 ship 右 C3 ship 右 F6 miss"_s);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::ChooseTarget));
        QCOMPARE(host_->Pressable(BoardId::Board1), u"all but 左 D4"_s);
        QCOMPARE(guest_->Pressable(BoardId::Board1), u"none"_s);
    }

    // Which cells take a press before the battle: the own board until three
    // ships are placed there, never a ship's cell twice, never the left board.
    void placing_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("placed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("message");

        QTest::newRow("nothing placed, not linked")
            << false << QString() << u"none"_s << u"all"_s << Q(Texts::WaitingForOther);
        QTest::newRow("nothing placed, linked")
            << true << QString() << u"none"_s << u"all"_s << QString();
        QTest::newRow("two placed")
            << true << u"A1 A2"_s << u"none"_s << u"all but 右 A1 右 A2"_s << QString();
        QTest::newRow("the same cell twice")
            << true << u"A1 A1"_s << u"none"_s << u"all but 右 A1"_s << QString();
        QTest::newRow("three placed, the other side not yet")
            << true << u"A1 A2 F6"_s << u"none"_s << u"none"_s << Q(Texts::WaitingForOther);
    }

    void placing()
    {
        QFETCH(bool, linked);
        QFETCH(QString, placed);
        if (linked) {
            Connect();
        }
        if (!placed.isEmpty()) {
            Place(*guest_, placed);
        }
        QTEST(guest_->Pressable(BoardId::Board1), "left");
        QTEST(guest_->Pressable(BoardId::Board2), "right");
        QTEST(guest_->Label(LabelId::Label_L), "message");
        QCOMPARE(guest_->Session().State().game.localCommitted,
                 placed.split(u' ').size() == 3 && linked);
    }

    // A guest that answers "miss" on a ship is caught on that answer: the
    // host says so, the guest hears that the host left, nothing takes a press.
    void lieCaught()
    {
        Connect();
        Place(*host_, u"A1 B2 C3"_s);
        Place(*guest_, u"D4 E5 F6"_s);
        fromGuest_ = [](const std::string& line) -> std::optional<std::string> {
            std::string lie = line;
            if (const auto at = lie.find(" hit ");
                lie.find(" answer ") != std::string::npos && at != std::string::npos) {
                lie.replace(at, 5, " miss ");
            }
            return lie;
        };
        Do(u"host 左 A6"_s);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::OtherSidesTurn));
        Do(u"guest 左 F1"_s);
        Do(u"host 左 E5"_s);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::AnswerDidNotMatch));
        QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::OwnAnswerRefused));
        QCOMPARE(host_->Session().State().outcome, SessionOutcome::RemoteDidNotMatch);
        // The lie drew nothing on the host's board.
        QCOMPARE(host_->Board(BoardId::Board1), u"左 A6 miss"_s);
        for (const Device* device : {host_.get(), guest_.get()}) {
            QCOMPARE(device->Pressable(BoardId::Board1), u"none"_s);
            QCOMPARE(device->Pressable(BoardId::Board2), u"none"_s);
        }
    }

    // However the session ends, each screen says what ended it as that side
    // saw it: the side that caught a lie, the side whose lie was caught, a
    // side that broke the rules of the lines and the side that found it, one
    // that left, one turned away; a game already decided keeps its result.
    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("hostSays");
        QTest::addColumn<QString>("guestSays");

        QTest::newRow("the guest's answer is a lie")
            << u"guest lies"_s << Q(Texts::AnswerDidNotMatch) << Q(Texts::OwnAnswerRefused);
        QTest::newRow("the host's answer is a lie")
            << u"host lies"_s << Q(Texts::OwnAnswerRefused) << Q(Texts::AnswerDidNotMatch);
        QTest::newRow("the guest's reveal opens another fleet")
            << u"guest reveals falsely"_s << Q(Texts::AnswerDidNotMatch)
            << Q(Texts::OwnAnswerRefused);
        QTest::newRow("five lines of the guest refused")
            << u"guest garbles"_s << Q(Texts::DevicesDisagreed) << Q(Texts::DevicesDisagreed);
        QTest::newRow("a line of the guest's refused by the host")
            << u"guest refused"_s << Q(Texts::DevicesDisagreed) << Q(Texts::DevicesDisagreed);
        QTest::newRow("the guest gives up waiting")
            << u"guest times out"_s << Q(Texts::OtherSideLeft) << QString();
        QTest::newRow("the guest leaves after the game")
            << u"guest leaves after"_s << Q(Texts::YouWin) << Q(Texts::OtherSideWins);
        QTest::newRow("the guest has a wrong token")
            << u"guest turned away"_s << Q(Texts::WaitingForOther) << Q(Texts::TurnedAway);
    }

    void endings()
    {
        QFETCH(QString, how);
        if (how == u"guest turned away") {
            RemoteSession::Token wrong = host_->Session().LinkToken();
            wrong[0] ^= 1;
            guest_->match.StartBtn_Click(); // lets go of the session before it goes
            guest_->match.StartRemote(
                guest_->session.emplace(RemoteSession::Guest(guest_->Ports(), wrong)));
        }
        Connect();
        const auto lie = [](const std::string& line) -> std::optional<std::string> {
            std::string told = line;
            if (const auto at = told.find(" hit ");
                told.find(" answer ") != std::string::npos && at != std::string::npos) {
                told.replace(at, 5, " miss ");
            }
            return told;
        };
        if (how == u"guest lies") {
            fromGuest_ = lie;
        } else if (how == u"host lies") {
            fromHost_ = lie;
        } else if (how == u"guest refused") {
            // The guest's commit reaches the host as one of another game,
            // which the host refuses: the two no longer agree on the game.
            fromGuest_ = [](const std::string& line) -> std::optional<std::string> {
                std::string told = line;
                if (const auto at = told.find(" commit 1 "); at != std::string::npos) {
                    told[at + 8] = '2';
                }
                return told;
            };
        } else if (how == u"guest reveals falsely") {
            // The fleet opened at the end is not the one sealed: a ship moved.
            fromGuest_ = [](const std::string& line) -> std::optional<std::string> {
                std::string told = line;
                if (told.find(" reveal ") != std::string::npos) {
                    const std::size_t first = told.find(" 0", told.find(" reveal ") + 8);
                    told[first + 1] = '1';
                }
                return told;
            };
        }
        Place(*host_, u"A1 B2 C3"_s);
        Place(*guest_, u"D4 E5 F6"_s);
        if (how == u"guest turned away") {
            // Nothing came of the guest: the host waits on.
        } else if (how == u"guest lies") {
            Do(u"host 左 D4"_s);
        } else if (how == u"host lies") {
            Do(u"host 左 F1"_s);
            Do(u"guest 左 A1"_s);
        } else if (how == u"guest garbles") {
            for (int i = 0; i < RemoteSession::RefusalLimit; ++i) {
                host_->Session().Receive("zp1 0 nonsense");
            }
            Deliver();
        } else if (how == u"guest times out") {
            QVERIFY(guest_->Session().Leave(LeaveReason::Timeout));
            Deliver();
        } else {
            for (const QString& shot : {u"host 左 D4"_s, u"guest 左 A6"_s, u"host 左 E5"_s,
                                        u"guest 左 B6"_s, u"host 左 F6"_s}) {
                Do(shot);
            }
            if (how == u"guest leaves after") {
                QVERIFY(guest_->Session().Leave(LeaveReason::Bye));
                Deliver();
            }
        }
        QCOMPARE(host_->Session().State().phase,
                 how == u"guest turned away" ? SessionPhase::Connecting : SessionPhase::Ended);
        QCOMPARE(guest_->Session().State().phase, SessionPhase::Ended);
        QTEST(host_->Label(LabelId::Label_L), "hostSays");
        QTEST(guest_->Label(LabelId::Label_L), "guestSays");
    }

    // The restart or the settings dialog on one device ends the game on both;
    // that device then plays a game of its own as it always has.
    void leaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("restart") << u"restart"_s;
        QTest::newRow("settings") << u"settings"_s;
    }

    void leaving()
    {
        QFETCH(QString, how);
        Connect();
        Place(*host_, u"A1 B2 C3"_s);
        Place(*guest_, u"D4 E5 F6"_s);
        Do(u"host 左 D4"_s);
        if (how == u"restart") {
            guest_->match.StartBtn_Click();
        } else {
            guest_->match.Dialog_Load();
            guest_->match.Dialog_Unload();
        }
        Deliver();
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::OtherSideLeft));
        QCOMPARE(host_->Pressable(BoardId::Board1), u"none"_s);
        QCOMPARE(guest_->Session().State().phase, SessionPhase::Ended);
        QVERIFY(!guest_->match.PlaysRemote());
        QCOMPARE(guest_->match.ChosenOpponent(), 0);
        QCOMPARE(guest_->Label(LabelId::Label_R), Q(Texts::PlaceShips));
        QCOMPARE(guest_->Board(BoardId::Board2), QString());
        PressCell(guest_->match, u"右 A1"_s);
        QCOMPARE(guest_->match.game().ShipsToPlace, 2);
        QCOMPARE(guest_->Board(BoardId::Board2), u"右 A1 ship"_s);
        // The host's lines of a game left change nothing on the guest now.
        host_->match.StartBtn_Click();
        Deliver();
        QCOMPARE(guest_->Board(BoardId::Board2), u"右 A1 ship"_s);
    }

    // A silent other side is said while it lasts; the message before comes back.
    void away()
    {
        Connect();
        Place(*host_, u"A1 B2 C3"_s);
        Place(*guest_, u"D4 E5 F6"_s);
        host_->match.RemoteAway(true);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::OtherSideAway));
        host_->match.RemoteAway(false);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::ChooseTarget));
    }

    // A relay that turns this device away for good ends the game with its
    // reason, whatever the game was waiting for, and nothing takes it back.
    void refusedForGood_data()
    {
        QTest::addColumn<bool>("inBattle");
        QTest::newRow("while the other device is awaited") << false;
        QTest::newRow("in the battle") << true;
    }

    void refusedForGood()
    {
        QFETCH(bool, inBattle);
        if (inBattle) {
            Connect();
            Place(*host_, u"A1 B2 C3"_s);
            Place(*guest_, u"D4 E5 F6"_s);
            Do(u"host 左 D4"_s);
        }
        const QString board = host_->Board(BoardId::Board1);
        host_->match.RemoteRefused(Language::Tr(Texts::RelayRoomTaken));
        // The transport leaves the session after it.
        host_->Session().Leave(LeaveReason::Bye);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::RelayRoomTaken));
        host_->match.RemoteAway(true);
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::RelayRoomTaken));
        QCOMPARE(host_->Board(BoardId::Board1), board);
        QCOMPARE(host_->Pressable(BoardId::Board1), u"none"_s);
        QCOMPARE(host_->Pressable(BoardId::Board2), u"none"_s);
    }
};

QTEST_GUILESS_MAIN(TestRemoteMatch)
#include "tst_remote_match.moc"
