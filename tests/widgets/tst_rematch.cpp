// The window that offers another game once a game against another device is
// over, on two devices in one process: each a match, its session and its
// rematch offer, the lines carried between them. Its buttons are pressed as
// a player presses them; what comes out is what each screen shows.

#include "Match.h"
#include "RecordingScreen.h"
#include "RematchOffer.h"
#include "RemoteSessionPair.h"
#include "ScriptedRandom.h"
#include "Texts.h"
#include "UiTexts.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Device
{
    explicit Device(std::uint64_t seed) : bytes(seed) { match.Form1_Load(); }

    RemoteSessionPorts Ports() { return {lines, bytes, sha256, offer}; }
    QString Label(LabelId label) const { return Q(match.GetCaption(label)); }
    RematchWindow& Window() { return offer.Window(); }
    QPushButton* Button(const QString& name) { return Window().findChild<QPushButton*>(name); }
    // What the window shows: hidden, or its text with the buttons that take a press.
    QString Shown()
    {
        if (!Window().isVisible()) {
            return u"hidden"_s;
        }
        QString shown = Window().Status();
        for (const QString& name : {u"Rematch"_s, u"Leave"_s}) {
            if (Button(name)->isEnabled()) {
                shown += u" ["_s + name + u']';
            }
        }
        return shown;
    }

    LineQueue lines;
    SeededRandomBytes bytes;
    QtSha256 sha256;
    RecordingScreen screen;
    ScriptedRandom dice;
    Match match{screen, dice};
    RematchOffer offer{match};
    std::optional<RemoteSession> session;
};

} // namespace

class TestRematch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Device> host_;
    std::unique_ptr<Device> guest_;

    void Deliver() { CarryLines(host_->lines, *host_->session, guest_->lines, *guest_->session); }

    void Press(Device& device, const QString& cell)
    {
        PressCell(device.match, cell);
        Deliver();
    }

    // The host hides A1 B2 C3, the guest D4 E5 F6; the host fires first and
    // sinks all three.
    void PlayToTheEnd()
    {
        for (const QString& cell : {u"A1"_s, u"B2"_s, u"C3"_s}) {
            Press(*host_, u"右 "_s + cell);
        }
        for (const QString& cell : {u"D4"_s, u"E5"_s, u"F6"_s}) {
            Press(*guest_, u"右 "_s + cell);
        }
        Press(*host_, u"左 D4"_s);
        Press(*guest_, u"左 A6"_s);
        Press(*host_, u"左 E5"_s);
        Press(*guest_, u"左 B6"_s);
        Press(*host_, u"左 F6"_s);
    }

    // "host Rematch", "guest Leave", "host close", "guest restart".
    void Do(const QString& step)
    {
        const QStringList parts = step.split(u' ');
        Device& device = parts[0] == u"host" ? *host_ : *guest_;
        if (parts[1] == u"close") {
            device.Window().close();
        } else if (parts[1] == u"restart") {
            device.match.StartBtn_Click();
        } else {
            QTest::mouseClick(device.Button(parts[1]), Qt::LeftButton);
        }
        Deliver();
    }

private slots:
    void init()
    {
        host_ = std::make_unique<Device>(7);
        guest_ = std::make_unique<Device>(8);
        host_->session.emplace(RemoteSession::Host(host_->Ports()));
        guest_->session.emplace(RemoteSession::Guest(guest_->Ports(), host_->session->LinkToken()));
        for (Device* device : {host_.get(), guest_.get()}) {
            device->match.StartRemote(*device->session);
            device->offer.Watch(*device->session);
        }
        host_->session->ConnectionOpened();
        guest_->session->ConnectionOpened();
        Deliver();
    }

    void cleanup()
    {
        guest_.reset();
        host_.reset();
    }

    // Each window after each answer: what it says, which buttons take a
    // press; hidden once the next game begins or this side has left.
    void answers_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("hostShows");
        QTest::addColumn<QString>("guestShows");

        const QString ask = UiTexts::Tr(UiTexts::RematchPrompt) + u" [Rematch] [Leave]"_s;
        const QString asked = UiTexts::Tr(UiTexts::RematchAsked) + u" [Rematch] [Leave]"_s;
        const QString waiting = UiTexts::Tr(UiTexts::RematchWaiting) + u" [Leave]"_s;
        const QString otherLeft = Q(Texts::OtherSideLeft) + u" [Leave]"_s;
        QTest::newRow("the game is over") << QStringList{} << ask << ask;
        QTest::newRow("the host asks") << QStringList{u"host Rematch"_s} << waiting << asked;
        QTest::newRow("the guest asks") << QStringList{u"guest Rematch"_s} << asked << waiting;
        QTest::newRow("both ask") << QStringList{u"guest Rematch"_s, u"host Rematch"_s}
                                  << u"hidden"_s << u"hidden"_s;
        QTest::newRow("the host leaves")
            << QStringList{u"host Leave"_s} << u"hidden"_s << otherLeft;
        QTest::newRow("the host closes the window")
            << QStringList{u"host close"_s} << u"hidden"_s << otherLeft;
        QTest::newRow("the guest leaves after the host asked")
            << QStringList{u"host Rematch"_s, u"guest Leave"_s} << otherLeft << u"hidden"_s;
        QTest::newRow("the host restarts in the main window")
            << QStringList{u"host restart"_s} << u"hidden"_s << otherLeft;
    }

    void answers()
    {
        QFETCH(QStringList, steps);
        QVERIFY(!host_->Window().isVisible());
        PlayToTheEnd();
        for (const QString& step : steps) {
            Do(step);
        }
        QTEST(host_->Shown(), "hostShows");
        QTEST(guest_->Shown(), "guestShows");
        // A game already decided keeps saying so on a side left alone.
        if (guest_->Shown().startsWith(Q(Texts::OtherSideLeft))) {
            QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::OtherSideWins));
        }
        if (host_->Shown().startsWith(Q(Texts::OtherSideLeft))) {
            QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::YouWin));
        }
        // Leaving goes back to the game against the computer on that side.
        for (Device* device : {host_.get(), guest_.get()}) {
            const bool left = std::any_of(steps.begin(), steps.end(), [&](const QString& s) {
                return s.startsWith(device == host_.get() ? u"host"_s : u"guest"_s) &&
                       !s.endsWith(u"Rematch"_s);
            });
            QCOMPARE(device->match.PlaysRemote(), !left);
        }
    }

    // Both asked: the second game, every cell blank, both fleets to place,
    // and this time the guest fires first.
    void theNextGame()
    {
        PlayToTheEnd();
        Do(u"host Rematch"_s);
        Do(u"guest Rematch"_s);
        for (Device* device : {host_.get(), guest_.get()}) {
            QCOMPARE(device->session->State().game.number, 2u);
            QCOMPARE(device->Label(LabelId::Label_R), Q(Texts::PlaceShips));
            QCOMPARE(device->Label(LabelId::Label_L), QString());
            QCOMPARE(Pressable(device->match, BoardId::Board1), u"none"_s);
            QCOMPARE(Pressable(device->match, BoardId::Board2), u"all"_s);
            for (int i = 0; i < CellsPerBoard; ++i) {
                QCOMPARE(device->match.Picture(BoardId::Board1, i), CellPicture::None);
                QCOMPARE(device->match.Picture(BoardId::Board2, i), CellPicture::None);
            }
        }
        for (const QString& cell : {u"A2"_s, u"B3"_s, u"C4"_s}) {
            Press(*host_, u"右 "_s + cell);
            Press(*guest_, u"右 "_s + cell);
        }
        QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::ChooseTarget));
        QCOMPARE(host_->Label(LabelId::Label_L), Q(Texts::OtherSidesTurn));
        Press(*guest_, u"左 B3"_s);
        QCOMPARE(host_->match.Picture(BoardId::Board2, 1 * 6 + 2), CellPicture::Hit);

        // The second game over, the guest the winner: both windows ask again.
        for (const QString& cell : {u"F1"_s, u"F2"_s}) {
            Press(*host_, u"左 "_s + cell);
            Press(*guest_, cell == u"F1"_s ? u"左 A2"_s : u"左 C4"_s);
        }
        QCOMPARE(guest_->Label(LabelId::Label_L), Q(Texts::YouWin));
        const QString ask = UiTexts::Tr(UiTexts::RematchPrompt) + u" [Rematch] [Leave]"_s;
        QCOMPARE(host_->Shown(), ask);
        QCOMPARE(guest_->Shown(), ask);
    }

    // A screen reader finds the question and both buttons by their texts;
    // the keyboard starts on Rematch, and Space presses it.
    void accessible()
    {
        PlayToTheEnd();
        RematchWindow& window = host_->Window();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(face != nullptr);
        QCOMPARE(face->text(QAccessible::Name), UiTexts::Tr(UiTexts::RematchCaption));
        QStringList names;
        for (int i = 0; i < face->childCount(); ++i) {
            names << face->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{UiTexts::Tr(UiTexts::RematchPrompt),
                                     UiTexts::Tr(UiTexts::Rematch), UiTexts::Tr(UiTexts::Leave)}));
        QCOMPARE(window.focusWidget(), host_->Button(u"Rematch"_s));
        QTest::keyClick(host_->Button(u"Rematch"_s), Qt::Key_Space);
        Deliver();
        QVERIFY(host_->session->State().game.localRematch);
        QCOMPARE(guest_->Shown(), UiTexts::Tr(UiTexts::RematchAsked) + u" [Rematch] [Leave]"_s);
        // Asked: the keyboard is on Leave, the one answer left.
        QCOMPARE(window.focusWidget(), host_->Button(u"Leave"_s));
    }
};

QTEST_MAIN(TestRematch)
#include "tst_rematch.moc"
