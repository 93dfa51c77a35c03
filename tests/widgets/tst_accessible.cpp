#include "BoardPicture.h"
#include "Dialog.h"
#include "Form1.h"
#include "GlobalVariables.h"
#include "ScriptedRandom.h"
#include "WindowDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// One event the window sent to screen readers, with what its object said at
// that moment.
struct Heard
{
    QAccessible::Event type;
    QAccessible::Role role;
    QAccessibleInterface* source;
    QString name;
    QString description;
};

std::vector<Heard> heard;

void Hear(QAccessibleEvent* event)
{
    if (QAccessibleInterface* source = event->accessibleInterface()) {
        heard.push_back({event->type(), source->role(), source, source->text(QAccessible::Name),
                         source->text(QAccessible::Description)});
    }
}

// What a screen reader speaks unasked: every notification that shows, in order.
QStringList Spoken()
{
    QStringList spoken;
    for (const Heard& event : heard) {
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) {
            spoken << event.name;
        }
    }
    return spoken;
}

// "右 F6" -> the right board, column 5, row 5.
std::tuple<BoardId, int, int> Square(const QString& cell)
{
    const BoardId board = cell.startsWith(u'左') ? BoardId::Board1 : BoardId::Board2;
    return {board, cell.at(2).unicode() - u'A', cell.at(3).unicode() - u'1'};
}

} // namespace

class TstAccessible : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedRandom> random_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<WindowDriver> driver_;

    void Open()
    {
        form_ = std::make_unique<Form1>(*random_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        driver_ = std::make_unique<WindowDriver>(*form_);
    }

    QWidget* Child(const QString& name) const { return form_->findChild<QWidget*>(name); }

    // The focus frame of a board, its one child widget.
    static QWidget* FocusFrame(const BoardPicture& board)
    {
        return board.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // A cell as screen readers find it: a child of its board, row by row.
    static QAccessibleInterface* AccessibleCell(BoardPicture* board, int index)
    {
        return Accessible(board)->child(RowOf(index) * BoardColumns + ColumnOf(index));
    }

    // What every cell of both boards shows now.
    std::vector<const ScaledPicture*> Pictures() const
    {
        std::vector<const ScaledPicture*> shown;
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            for (int i = 0; i < CellsPerBoard; ++i) {
                shown.push_back(form_->board(board)->cell(i).picture);
            }
        }
        return shown;
    }

    // Whether each cell of both boards is unavailable now, as a screen
    // reader finds it.
    std::vector<bool> Unavailable() const
    {
        std::vector<bool> unavailable;
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            for (int i = 0; i < CellsPerBoard; ++i) {
                unavailable.push_back(AccessibleCell(form_->board(board), i)->state().disabled);
            }
        }
        return unavailable;
    }

    // The cells of a board a screen reader finds available: "all", "none",
    // "all but 右 B2".
    QString Available(BoardId board) const
    {
        QStringList available;
        QStringList unavailable;
        for (int i = 0; i < CellsPerBoard; ++i) {
            QAccessibleInterface* cell = AccessibleCell(form_->board(board), i);
            (cell->state().disabled ? unavailable : available) << cell->text(QAccessible::Name);
        }
        if (unavailable.isEmpty()) {
            return u"all"_s;
        }
        if (available.isEmpty()) {
            return u"none"_s;
        }
        return available.size() > unavailable.size() ? u"all but "_s + unavailable.join(u' ')
                                                     : u"only "_s + available.join(u' ');
    }

    // The one notification of the window that is no label.
    QAccessibleInterface* Announcer() const
    {
        QAccessibleInterface* window = Accessible(form_.get());
        QAccessibleInterface* found = nullptr;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            if (child->role() == QAccessible::Notification &&
                qobject_cast<QLabel*>(child->object()) == nullptr) {
                if (found != nullptr) {
                    return nullptr;
                }
                found = child;
            }
        }
        return found;
    }

    // Until the window has said all it had to: what it defers is done a
    // round or two of the event loop later.
    static void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
        }
    }

    // A cell by its name ("右 F6"), or the restart button ("リスタート").
    void Press(const QString& what)
    {
        if (what == u"リスタート") {
            driver_->Click("StartBtn");
            return;
        }
        const auto [board, col, row] = Square(what);
        driver_->PressCell(board, col, row);
    }

private slots:
    // As a screen reader would, but every event comes to Hear.
    void initTestCase()
    {
        QAccessible::installUpdateHandler(Hear);
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
    }

    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void init()
    {
        TwoPlayerMode = 0;
        random_ = std::make_unique<ScriptedRandom>();
    }

    void cleanup()
    {
        driver_.reset();
        form_.reset();
        heard.clear();
    }

    // Every cell is named for its board and square and says what it shows.
    void cellsSayWhatTheyShow_data()
    {
        QTest::addColumn<BoardId>("board");
        QTest::addColumn<int>("index");
        QTest::addColumn<CellPicture>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("left top-left, blank")
            << BoardId::Board1 << 0 << CellPicture::None << u"左 A1"_s << u"なし"_s;
        QTest::newRow("left bottom-left, ship")
            << BoardId::Board1 << 5 << CellPicture::Ship << u"左 A6"_s << u"戦艦"_s;
        QTest::newRow("left top of the second column, hit")
            << BoardId::Board1 << 6 << CellPicture::Hit << u"左 B1"_s << u"撃沈"_s;
        QTest::newRow("right C4, miss")
            << BoardId::Board2 << CellIndex(2, 3) << CellPicture::Miss << u"右 C4"_s << u"外れ"_s;
        QTest::newRow("right bottom-right, ship")
            << BoardId::Board2 << 35 << CellPicture::Ship << u"右 F6"_s << u"戦艦"_s;
    }

    void cellsSayWhatTheyShow()
    {
        QFETCH(BoardId, board);
        QFETCH(int, index);
        QFETCH(CellPicture, picture);
        QFETCH(QString, name);
        QFETCH(QString, description);
        Open();
        form_->match().SetCellPicture(board, index, picture);
        QAccessibleInterface* iface = AccessibleCell(form_->board(board), index);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
        QCOMPARE(iface->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
        QCOMPARE(iface->parent(), Accessible(form_->board(board)));

        // Blanked again, it says so at once.
        form_->match().SetCellPicture(board, index, CellPicture::None);
        QCOMPARE(iface->text(QAccessible::Description), u"なし"_s);
    }

    // After every press on a board a screen reader hears, in one notification,
    // the cells the press changed, by their names and what they now show, in
    // the order the game changed them, and then the new texts of the labels.
    // A press that changes nothing says nothing; a restart says its prompt
    // alone, from its label, as every message outside a press does.
    void pressesAreHeardWhole_data()
    {
        QTest::addColumn<bool>("twoPlayers");
        QTest::addColumn<QStringList>("draws"); // the cells the computer picks, in order
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QStringList>("spoken");

        const QStringList placed{u"右 B2"_s, u"右 D4"_s, u"右 F6"_s};
        const QStringList fleet{u"A1"_s, u"C3"_s, u"E5"_s};
        QTest::newRow("a placement") << false << QStringList{} << QStringList{} << u"右 B2"_s
                                     << QStringList{u"右 B2 戦艦"_s};
        QTest::newRow("the last placement")
            << false << fleet << QStringList{u"右 B2"_s, u"右 D4"_s} << u"右 F6"_s
            << QStringList{u"右 F6 戦艦\n自戦艦数：3\n敵戦艦数：3\n攻撃場所を指定してください"_s};
        QTest::newRow("a shot before the fleet is placed")
            << false << QStringList{} << QStringList{u"右 B2"_s} << u"左 C3"_s << QStringList{};
        QTest::newRow("a miss and its reply")
            << false << fleet + QStringList{u"A6"_s} << placed << u"左 B2"_s
            << QStringList{u"左 B2 外れ、右 A6 外れ"_s};
        QTest::newRow("a hit and its reply")
            << false << fleet + QStringList{u"B2"_s} << placed << u"左 A1"_s
            << QStringList{u"左 A1 撃沈、右 B2 撃沈\n自戦艦数：2\n敵戦艦数：2\n"
                           u"１隻撃破しました！！\n船長！　１隻やられました！！"_s};
        // The reply on the same square of the other board: both cells heard.
        QTest::newRow("a hit and its reply on the same square")
            << false << fleet + QStringList{u"C3"_s} << placed << u"左 C3"_s
            << QStringList{u"左 C3 撃沈、右 C3 外れ\n自戦艦数：3\n敵戦艦数：2\n"
                           u"１隻撃破しました！！"_s};
        QTest::newRow("a miss and its reply on the same square")
            << false << fleet + QStringList{u"B2"_s} << placed << u"左 B2"_s
            << QStringList{u"左 B2 外れ、右 B2 撃沈\n自戦艦数：2\n敵戦艦数：3\n"
                           u"船長！　１隻やられました！！"_s};
        QTest::newRow("a miss and a hit in reply")
            << false << fleet + QStringList{u"D4"_s} << placed << u"左 F1"_s
            << QStringList{u"左 F1 外れ、右 D4 撃沈\n自戦艦数：2\n敵戦艦数：3\n"
                           u"船長！　１隻やられました！！"_s};
        QTest::newRow("the winning shot")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 C3"_s} << u"左 E5"_s
            << QStringList{
                   u"左 E5 撃沈、右 C6 外れ\n自戦艦数：3\n敵戦艦数：0\nプレイヤーの勝利 ！！"_s};
        QTest::newRow("the draw")
            << false << fleet + QStringList{u"B2"_s, u"D4"_s, u"F6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 C3"_s} << u"左 E5"_s
            << QStringList{
                   u"左 E5 撃沈、右 F6 撃沈\n自戦艦数：0\n敵戦艦数：0\n相打ちです！　＾＾；"_s};
        // The last shot shows the computer's ships that are left, after its reply.
        QTest::newRow("the computer's winning reply")
            << false << fleet + QStringList{u"B2"_s, u"D4"_s, u"F6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 B1"_s} << u"左 B2"_s
            << QStringList{u"左 B2 外れ、右 F6 撃沈、左 C3 戦艦、左 E5 戦艦\n"
                           u"自戦艦数：0\n敵戦艦数：2\nコンピュータの勝利 T_T"_s};
        QTest::newRow("a press on a fired-upon cell")
            << false << fleet + QStringList{u"A6"_s} << placed + QStringList{u"左 B2"_s}
            << u"左 B2"_s << QStringList{};
        QTest::newRow("a press on a placed ship")
            << false << QStringList{} << QStringList{u"右 B2"_s} << u"右 B2"_s << QStringList{};
        QTest::newRow("a press after the end")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s} << u"左 F1"_s
            << QStringList{};
        QTest::newRow("a restart")
            << false << fleet + QStringList{u"A6"_s} << placed + QStringList{u"左 B2"_s}
            << u"リスタート"_s << QStringList{u"戦艦を配置してください"_s};

        // Player 1's fleet is hidden as it is completed: the board shows none
        // of it, the ship just placed included, which is heard as what it shows.
        QTest::newRow("two players, player 1's last ship")
            << true << QStringList{} << QStringList{u"右 B2"_s, u"右 D4"_s} << u"右 F6"_s
            << QStringList{
                   u"右 F6 なし、右 B2 なし、右 D4 なし\nプレイヤー２は\n戦艦を配置してください"_s};
        QTest::newRow("two players, player 2's last ship")
            << true << QStringList{} << placed + QStringList{u"左 A1"_s, u"左 C3"_s} << u"左 E5"_s
            << QStringList{u"左 E5 なし、左 A1 なし、左 C3 なし\n攻撃場所を指定してください"_s};
        QTest::newRow("two players, a hit")
            << true << QStringList{} << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s}
            << u"右 D4"_s
            << QStringList{u"右 D4 撃沈\nプレイヤー１戦艦数：2\nプレイヤー２戦艦数：3\n"
                           u"船長！　１隻やられました！！"_s};
        QTest::newRow("two players, a press out of turn")
            << true << QStringList{} << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s}
            << u"左 B2"_s << QStringList{};
    }

    void pressesAreHeardWhole()
    {
        QFETCH(bool, twoPlayers);
        QFETCH(QStringList, draws);
        QFETCH(QStringList, before);
        QFETCH(QString, press);
        QFETCH(QStringList, spoken);
        for (const QString& cell : draws) {
            random_->AppendCell(cell.at(0).unicode() - u'A', cell.at(1).unicode() - u'1');
        }
        Open();
        if (twoPlayers) {
            TwoPlayerMode = 1;
            Press(u"リスタート"_s);
        }
        for (const QString& earlier : before) {
            Press(earlier);
        }
        Settle();
        heard.clear();
        const std::vector<const ScaledPicture*> was = Pictures();

        Press(press);
        Settle();
        QCOMPARE(Spoken(), spoken);
        QCOMPARE(random_->Remaining(), std::size_t{0});

        // Every cell whose picture changed told so, with what it now shows,
        // and is the one cell of its name in the announcement.
        const std::vector<const ScaledPicture*> now = Pictures();
        QStringList changed;
        std::size_t lastChange = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] == was[i]) {
                continue;
            }
            BoardPicture* board =
                form_->board(i < CellsPerBoard ? BoardId::Board1 : BoardId::Board2);
            QAccessibleInterface* cell = AccessibleCell(board, static_cast<int>(i % CellsPerBoard));
            const QString told =
                cell->text(QAccessible::Name) + u' ' + cell->text(QAccessible::Description);
            changed << told;
            // Its last word on the change.
            const auto event = std::find_if(heard.rbegin(), heard.rend(), [cell](const Heard& e) {
                return e.source == cell && e.type == QAccessible::DescriptionChanged;
            });
            QVERIFY2(event != heard.rend(), qPrintable(told + u" changed untold"_s));
            QCOMPARE(event->name + u' ' + event->description, told);
            lastChange = std::max(lastChange, static_cast<std::size_t>(heard.rend() - event - 1));
        }
        QAccessibleInterface* announcer = Announcer();
        QVERIFY(announcer != nullptr);
        QStringList announced;
        std::size_t announcements = 0;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            if (heard[i].source == announcer && heard[i].type == QAccessible::ObjectShow) {
                ++announcements;
                QVERIFY2(i > lastChange, "a cell told of its change after the announcement");
                announced = heard[i].name.section(u'\n', 0, 0).split(u"、"_s);
            }
        }
        if (press == u"リスタート") {
            // A new game blanks the boards without a word about each cell.
            QVERIFY(!changed.isEmpty());
            QCOMPARE(announcements, std::size_t{0});
            return;
        }
        QCOMPARE(announcements, changed.isEmpty() ? std::size_t{0} : std::size_t{1});
        // A ship hidden in the press that placed it shows what it showed
        // before, yet the pressed cell is heard as what it shows.
        const QString pressedHidden = press + u" なし"_s;
        if (!changed.isEmpty() && !changed.contains(pressedHidden) &&
            announced.contains(pressedHidden)) {
            changed << pressedHidden;
        }
        std::sort(announced.begin(), announced.end());
        std::sort(changed.begin(), changed.end());
        QCOMPARE(changed.isEmpty() ? QStringList{} : announced, changed);
    }

    // A cell on which a press would change nothing is unavailable to a
    // screen reader, and available again once a press would: the window
    // says so of every cell in each phase of both modes, and tells of each
    // cell whose state changed.
    void cellsTakingNoPressAreUnavailable_data()
    {
        QTest::addColumn<bool>("twoPlayers");
        QTest::addColumn<QStringList>("draws");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("left"); // the cells that take a press after it
        QTest::addColumn<QString>("right");

        const QStringList fleet{u"A1"_s, u"C3"_s, u"E5"_s};
        const QStringList placed{u"右 B2"_s, u"右 D4"_s};
        QTest::newRow("computer, a placement") << false << QStringList{} << QStringList{}
                                               << u"右 B2"_s << u"none"_s << u"all but 右 B2"_s;
        QTest::newRow("computer, the last placement")
            << false << fleet << placed << u"右 F6"_s << u"all"_s << u"none"_s;
        QTest::newRow("computer, a shot")
            << false << fleet + QStringList{u"A6"_s} << placed + QStringList{u"右 F6"_s}
            << u"左 B2"_s << u"all but 左 B2"_s << u"none"_s;
        QTest::newRow("computer, the winning shot")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"右 F6"_s, u"左 A1"_s, u"左 C3"_s} << u"左 E5"_s << u"none"_s
            << u"none"_s;
        QTest::newRow("computer, a restart after the end")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"右 F6"_s, u"左 A1"_s, u"左 C3"_s, u"左 E5"_s}
            << u"リスタート"_s << u"none"_s << u"all"_s;
        const QStringList both = placed + QStringList{u"右 F6"_s, u"左 A1"_s, u"左 C3"_s};
        QTest::newRow("two players, player 1's last ship")
            << true << QStringList{} << placed << u"右 F6"_s << u"all"_s << u"none"_s;
        QTest::newRow("two players, player 2's last ship")
            << true << QStringList{} << both << u"左 E5"_s << u"none"_s << u"all"_s;
        QTest::newRow("two players, a shot on the right")
            << true << QStringList{} << both + QStringList{u"左 E5"_s} << u"右 A1"_s << u"all"_s
            << u"none"_s;
        QTest::newRow("two players, a shot on the left")
            << true << QStringList{} << both + QStringList{u"左 E5"_s, u"右 A1"_s} << u"左 F1"_s
            << u"none"_s << u"all but 右 A1"_s;
    }

    void cellsTakingNoPressAreUnavailable()
    {
        QFETCH(bool, twoPlayers);
        QFETCH(QStringList, draws);
        QFETCH(QStringList, before);
        QFETCH(QString, press);
        QFETCH(QString, left);
        QFETCH(QString, right);
        for (const QString& cell : draws) {
            random_->AppendCell(cell.at(0).unicode() - u'A', cell.at(1).unicode() - u'1');
        }
        Open();
        if (twoPlayers) {
            TwoPlayerMode = 1;
            Press(u"リスタート"_s);
        }
        for (const QString& earlier : before) {
            Press(earlier);
        }
        Settle();
        const std::vector<bool> was = Unavailable();
        heard.clear();

        Press(press);
        Settle();
        QCOMPARE(random_->Remaining(), std::size_t{0});
        QCOMPARE(Available(BoardId::Board1), left);
        QCOMPARE(Available(BoardId::Board2), right);

        // Each cell whose state changed told so, and no other.
        const std::vector<bool> now = Unavailable();
        QSet<QAccessibleInterface*> changed;
        QSet<QAccessibleInterface*> told;
        for (std::size_t i = 0; i < now.size(); ++i) {
            const BoardId board = i < CellsPerBoard ? BoardId::Board1 : BoardId::Board2;
            QAccessibleInterface* cell =
                AccessibleCell(form_->board(board), static_cast<int>(i % CellsPerBoard));
            if (now[i] != was[i]) {
                changed << cell;
            }
        }
        for (const Heard& event : heard) {
            if (event.type == QAccessible::StateChanged) {
                told << event.source;
            }
        }
        QCOMPARE(told.size(), changed.size());
        QCOMPARE(told, changed);
    }

    // The announcer is for screen readers alone: its widget is never shown,
    // so it is never drawn, and it takes no focus; it holds the last thing
    // said for the user to read again.
    void announcerIsHeardNotSeen()
    {
        Open();
        QAccessibleInterface* announcer = Announcer();
        QVERIFY(announcer != nullptr);
        QCOMPARE(announcer->parent(), Accessible(form_.get()));
        auto* widget = qobject_cast<QWidget*>(announcer->object());
        QVERIFY(widget != nullptr);
        QVERIFY(!widget->isVisible());
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        QVERIFY(announcer->rect().isEmpty());
        QVERIFY(!announcer->state().invisible);
        QVERIFY(!announcer->state().focusable);
        QCOMPARE(announcer->text(QAccessible::Name), QString());
        driver_->PressCell(BoardId::Board2, 1, 1);
        QCOMPARE(announcer->text(QAccessible::Name), u"右 B2 戦艦"_s);
    }

    // The window, its boards and its labels as the bus shows them; the
    // boards list their cells row by row, as they are read.
    void windowAndBoardsOnTheBus()
    {
        Open();
        QAccessibleInterface* window = Accessible(form_.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), u"ザンポル"_s);

        for (const auto& [id, name] :
             {std::tuple{BoardId::Board1, u"左"_s}, std::tuple{BoardId::Board2, u"右"_s}}) {
            QAccessibleInterface* board = Accessible(form_->board(id));
            QCOMPARE(board->role(), QAccessible::Grouping);
            QCOMPARE(board->text(QAccessible::Name), name);
            QCOMPARE(board->childCount(), CellsPerBoard);
            QStringList names;
            for (int i = 0; i < board->childCount(); ++i) {
                QAccessibleInterface* cell = board->child(i);
                names << cell->text(QAccessible::Name);
                QCOMPARE(board->indexOfChild(cell), i);
            }
            QCOMPARE(names.value(0), name + u" A1"_s);
            QCOMPARE(names.value(1), name + u" B1"_s);
            QCOMPARE(names.value(6), name + u" A2"_s);
            QCOMPARE(names.value(35), name + u" F6"_s);
            QCOMPARE(names.size(),
                     static_cast<int>(QSet<QString>(names.begin(), names.end()).size()));
        }

        for (const char* name : {"Label_L", "Label_R"}) {
            auto* label = form_->findChild<QLabel*>(QString::fromLatin1(name));
            QAccessibleInterface* iface = Accessible(label);
            QCOMPARE(iface->role(), QAccessible::Notification);
            QCOMPARE(iface->text(QAccessible::Name), label->text());
        }
    }

    // A magnifier or a flat-review highlight goes where a cell says it is:
    // its square on the screen, wherever the window stands.
    void cellsGiveTheirPlaceOnTheScreen()
    {
        Open();
        form_->move(173, 91);
        QTRY_VERIFY(form_->geometry().topLeft().x() > 100);
        // The client area, inside whatever frame the platform draws.
        const QPoint client = form_->geometry().topLeft();
        for (const BoardId id : {BoardId::Board1, BoardId::Board2}) {
            BoardPicture* board = form_->board(id);
            for (int index = 0; index < CellsPerBoard; ++index) {
                const QRect square = BoardPicture::cellRect(index);
                const QRect onScreen(client + board->pos() + square.topLeft(), square.size());
                QCOMPARE(AccessibleCell(board, index)->rect(), onScreen);
            }
        }
    }

    // On both sides of every seam between cells a screen reader's hit test
    // names the cell that a click on that pixel presses.
    void hitTestNamesTheCellAClickPresses()
    {
        const ScaledPicture grid(u"board"_s);
        BoardPicture board(grid, u"img"_s);
        board.resize(289, 289);
        board.move(211, 137);
        std::optional<int> pressed;
        board.setPressHandler([&](std::int16_t, std::int16_t, float x, float y) {
            pressed = Game::PressedCell(x, y);
        });
        // Open cells, as on a board waiting for shots: presses reach the board.
        for (int i = 0; i < CellsPerBoard; ++i) {
            board.setCellLocked(i, false);
        }
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));

        // The pixels either side of the five inner seams, and the centres of
        // the squares for the other axis.
        QList<int> across;
        QList<int> centres;
        for (int square = 0; square < BoardColumns; ++square) {
            centres << 24 + 40 * square + 20;
            if (square > 0) {
                across << 24 + 40 * square - 1 << 24 + 40 * square;
            }
        }
        QList<QPoint> points;
        for (const int a : across) {
            for (const int c : centres) {
                points << QPoint(a, c) << QPoint(c, a);
            }
            for (const int b : across) {
                points << QPoint(a, b);
            }
        }
        for (const QPoint at : points) {
            pressed.reset();
            QTest::mouseClick(board.windowHandle(), Qt::LeftButton, {}, at);
            QVERIFY2(pressed.has_value(),
                     qPrintable(u"no cell pressed at %1,%2"_s.arg(at.x()).arg(at.y())));
            QAccessibleInterface* hit =
                Accessible(&board)->childAt(board.mapToGlobal(at).x(), board.mapToGlobal(at).y());
            QVERIFY(hit != nullptr);
            QVERIFY2(hit == AccessibleCell(&board, *pressed),
                     qPrintable(u"at %1,%2 a click presses %3, the hit test names %4"_s.arg(at.x())
                                    .arg(at.y())
                                    .arg(AccessibleCell(&board, *pressed)->text(QAccessible::Name),
                                         hit->text(QAccessible::Name))));
        }
    }

    // One tab stop per board, then the two buttons; nothing else takes focus.
    void tabOrder_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("focused");
        QTest::newRow("at start") << 0 << u"Picture1"_s;
        QTest::newRow("one tab") << 1 << u"Picture2"_s;
        QTest::newRow("two tabs") << 2 << u"StartBtn"_s;
        QTest::newRow("three tabs") << 3 << u"SetBtn"_s;
        QTest::newRow("four tabs, round again") << 4 << u"Picture1"_s;
        QTest::newRow("one backtab") << -1 << u"SetBtn"_s;
        QTest::newRow("four backtabs") << -4 << u"Picture1"_s;
    }

    void tabOrder()
    {
        QFETCH(int, tabs);
        QFETCH(QString, focused);
        Open();
        for (int i = 0; i < std::abs(tabs); ++i) {
            QTest::keyClick(QApplication::focusWidget(), tabs > 0 ? Qt::Key_Tab : Qt::Key_Backtab);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    }

    void onlyBoardsAndButtonsTakeFocus()
    {
        Open();
        QStringList takers;
        for (QWidget* widget : form_->findChildren<QWidget*>()) {
            if (widget->focusPolicy() != Qt::NoFocus) {
                takers << widget->objectName();
            }
        }
        takers.sort();
        QCOMPARE(takers, (QStringList{u"Picture1"_s, u"Picture2"_s, u"SetBtn"_s, u"StartBtn"_s}));
        // The boards are tab stops, but a click does not give them the focus.
        QCOMPARE(form_->board(BoardId::Board1)->focusPolicy(), Qt::TabFocus);
    }

    // The arrows move the cell focus within the board, where the match's
    // cursor goes (its edges are the match's tests); the numeric keypad's
    // arrows (Num Lock off) do the same.
    void arrowsMoveTheCellFocus_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("cell");
        const Qt::KeyboardModifiers main{};
        QTest::newRow("none") << QList<int>{} << main << CellIndex(0, 0);
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << main << CellIndex(1, 0);
        QTest::newRow("down") << QList<int>{Qt::Key_Down} << main << CellIndex(0, 1);
        QTest::newRow("right, down, left")
            << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left} << main
            << CellIndex(0, 2);
        const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
        QTest::newRow("keypad right") << QList<int>{Qt::Key_Right} << keypad << CellIndex(1, 0);
        QTest::newRow("keypad down") << QList<int>{Qt::Key_Down} << keypad << CellIndex(0, 1);
        QTest::newRow("keypad right, down, left, up")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
                          Qt::Key_Down,  Qt::Key_Left,  Qt::Key_Up}
            << keypad << CellIndex(1, 1);
    }

    void arrowsMoveTheCellFocus()
    {
        QFETCH(QList<int>, keys);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, cell);
        Open();
        BoardPicture* board = form_->board(BoardId::Board1);
        QCOMPARE(QApplication::focusWidget(), board);
        for (const int key : keys) {
            QTest::keyClick(board, static_cast<Qt::Key>(key), modifiers);
        }
        QCOMPARE(board->focusedCell(), cell);
        QAccessibleInterface* focused = Accessible(board)->focusChild();
        QVERIFY(focused != nullptr);
        QCOMPARE(focused, AccessibleCell(board, cell));
        QVERIFY(focused->state().focused);
        QVERIFY(!AccessibleCell(board, cell == 0 ? 1 : 0)->state().focused);
    }

    // Space, Enter and the Press action do what the left button does on the
    // centre of the cell, and nothing on a locked one.
    void pressesFromKeysAndActionsAreCentreClicks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("locked");
        for (const QString& how : {u"space"_s, u"enter"_s, u"return"_s, u"keypad"_s, u"action"_s}) {
            QTest::addRow("%s, top-left", qPrintable(how)) << 0 << how << false;
            QTest::addRow("%s, D5", qPrintable(how)) << CellIndex(3, 4) << how << false;
            QTest::addRow("%s, locked", qPrintable(how)) << CellIndex(3, 4) << how << true;
        }
    }

    void pressesFromKeysAndActionsAreCentreClicks()
    {
        QFETCH(int, index);
        QFETCH(QString, how);
        QFETCH(bool, locked);
        using Press = std::tuple<std::int16_t, std::int16_t, float, float>;
        const ScaledPicture grid(u"board"_s);
        BoardPicture board(grid, u"img"_s);
        board.resize(289, 289);
        std::vector<Press> presses;
        board.setPressHandler([&](std::int16_t b, std::int16_t s, float x, float y) {
            presses.emplace_back(b, s, x, y);
        });
        for (int i = 0; i < CellsPerBoard; ++i) {
            board.setCellLocked(i, i == index && locked);
        }
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));

        QTest::mouseClick(board.windowHandle(), Qt::LeftButton, {},
                          BoardPicture::cellRect(index).center());
        if (how == u"action") {
            AccessibleCell(&board, index)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        } else {
            // "keypad": the numeric keypad's arrows and its Enter.
            const Qt::KeyboardModifiers modifiers =
                how == u"keypad" ? Qt::KeypadModifier : Qt::NoModifier;
            board.setFocus(Qt::TabFocusReason);
            for (int i = 0; i < ColumnOf(index); ++i) {
                QTest::keyClick(&board, Qt::Key_Right, modifiers);
            }
            for (int i = 0; i < RowOf(index); ++i) {
                QTest::keyClick(&board, Qt::Key_Down, modifiers);
            }
            const Qt::Key key = how == u"space"    ? Qt::Key_Space
                                : how == u"return" ? Qt::Key_Return
                                                   : Qt::Key_Enter;
            QTest::keyClick(&board, key, modifiers);
        }
        if (locked) {
            QCOMPARE(presses.size(), std::size_t{0});
            return;
        }
        QCOMPARE(presses.size(), std::size_t{2});
        QCOMPARE(presses[1], presses[0]);
        QCOMPARE(std::get<0>(presses[0]), std::int16_t{1});
        QCOMPARE(Game::PressedCell(std::get<2>(presses[0]), std::get<3>(presses[0])), index);
    }

    // The frame shows once the keyboard has moved the focus, never under
    // the mouse, and a mouse press leaves the focus where it is.
    void focusFrameFollowsTheKeyboardOnly()
    {
        Open();
        BoardPicture* left = form_->board(BoardId::Board1);
        BoardPicture* right = form_->board(BoardId::Board2);
        QVERIFY(left->hasFocus());
        QVERIFY(!FocusFrame(*left)->isVisible());

        driver_->PressCell(BoardId::Board2, 1, 1);
        driver_->PressCell(BoardId::Board1, 2, 2);
        QVERIFY(left->hasFocus());
        QCOMPARE(left->focusedCell(), 0);
        QVERIFY(!FocusFrame(*left)->isVisible());
        QVERIFY(!FocusFrame(*right)->isVisible());

        QTest::keyClick(left, Qt::Key_Tab);
        QVERIFY(right->hasFocus());
        QVERIFY(!FocusFrame(*left)->isVisible());
        QVERIFY(FocusFrame(*right)->isVisible());
        QCOMPARE(FocusFrame(*right)->geometry(), BoardPicture::cellRect(0));
        QTest::keyClick(right, Qt::Key_Right);
        QCOMPARE(FocusFrame(*right)->geometry(), BoardPicture::cellRect(CellIndex(1, 0)));

        driver_->PressCell(BoardId::Board2, 4, 4);
        QVERIFY(right->hasFocus());
        QCOMPARE(right->focusedCell(), CellIndex(1, 0));

        QTest::keyClick(right, Qt::Key_Tab);
        QVERIFY(!FocusFrame(*right)->isVisible());
    }

    // The dialog opens with the keyboard on the selected option, modal.
    void dialogFocusesTheSelectedOption()
    {
        Open();
        bool checked = false;
        QTimer::singleShot(0, this, [&checked] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            auto* computer = dialog->findChild<QRadioButton*>(u"TwoPlayerOpt_0"_s);
            // The widget that takes the focus as the dialog becomes active (the
            // offscreen platform leaves the main window active).
            checked = dialog->focusWidget() == computer && computer->isChecked() &&
                      Accessible(dialog)->role() == QAccessible::Dialog &&
                      Accessible(dialog)->state().modal;
            dialog->done(QDialog::Accepted);
        });
        driver_->Click("SetBtn");
        QVERIFY(checked);
    }
};

QTEST_MAIN(TstAccessible)
#include "tst_accessible.moc"
