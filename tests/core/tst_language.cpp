// The game's language: which of the user's languages it chooses, and the
// texts it then shows. English is the catalog every build carries.

#include "CellWords.h"
#include "Game.h"
#include "GlobalVariables.h"
#include "Language.h"
#include "RecordingBoardView.h"
#include "ScriptedRandom.h"
#include "Texts.h"

#include <QTest>

#include <string>
#include <vector>

// Tests the choice of a language, the single texts, and then the labels of a whole Game. Qt Test
// pairs a slot with the one of the same name ending in _data, and runs it once for each row made
// there.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void choosesTheFirstLanguageItSpeaks_data();
    void choosesTheFirstLanguageItSpeaks();
    void everyAvailableLanguageCanBeUsed();
    void translatesInTheLanguageInUse_data();
    void translatesInTheLanguageInUse();
    void aGameInEnglish();
};

// Runs after each row. The language in use and TwoPlayerMode belong to the whole process, so
// without this one test's choice would reach the next.
void TestLanguage::cleanup()
{
    Language::Use(Language::Japanese);
    TwoPlayerMode = 0;
}

void TestLanguage::choosesTheFirstLanguageItSpeaks_data()
{
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QString>("chosen");

    // As Qt lists a desktop's languages, and as browsers do.
    QTest::newRow("en_US desktop") << QStringList{"en-US", "en-Latn-US", "en"} << "en";
    QTest::newRow("en_GB messages: the language alone")
        << QStringList{"en-GB", "en-Latn-GB"} << "en";
    QTest::newRow("en-GB before ja") << QStringList{"en-GB", "ja"} << "en";
    QTest::newRow("ja_JP desktop") << QStringList{"ja-JP", "ja-Jpan-JP", "ja"} << "ja";
    QTest::newRow("ja-JP first: Japanese needs no catalog") << QStringList{"ja-JP"} << "ja";
    // C and POSIX stand for no particular language and give Japanese, whereas a list of tags the
    // game does not speak, or an empty list, gives English in the rows below.
    QTest::newRow("C") << QStringList{"C"} << "ja";
    QTest::newRow("POSIX") << QStringList{"POSIX"} << "ja";
    QTest::newRow("locale names") << QStringList{"en_US.UTF-8"} << "en";
    QTest::newRow("C.UTF-8") << QStringList{"C.UTF-8"} << "ja";
    // Languages the game will never speak: private-use tags, which no
    // catalog is named after, so that a new catalog leaves these rows as
    // they are.
    QTest::newRow("x-none then ja: the first it speaks")
        << QStringList{"x-none-XX", "x-none", "ja"} << "ja";
    QTest::newRow("x-none then en then ja") << QStringList{"x-none", "en", "ja"} << "en";
    QTest::newRow("ja before en") << QStringList{"ja", "en-US"} << "ja";
    QTest::newRow("none it speaks: English")
        << QStringList{"x-none", "x-none-Hant-TW", "x-unknown"} << "en";
    QTest::newRow("no languages at all: English") << QStringList{} << "en";
    QTest::newRow("a script in the tag") << QStringList{"en-Latn-US"} << "en";
    // The second entry is English on purpose: if the codeset and modifier kept the first name from
    // being read as ja, the choice would be en and the row would fail.
    QTest::newRow("a modifier in the name") << QStringList{"ja_JP.eucJP@mod", "en"} << "ja";
    QTest::newRow("something not a language") << QStringList{"", "-", "en"} << "en";
}

void TestLanguage::choosesTheFirstLanguageItSpeaks()
{
    QFETCH(QStringList, wanted);
    QFETCH(QString, chosen);
    std::vector<std::string> tags;
    for (const QString& tag : wanted) {
        tags.push_back(tag.toStdString());
    }
    // The choice is a string_view, which need not end in a null character, so it is turned into a
    // QString by its length.
    const std::string_view choice = Language::Choose(tags);
    QCOMPARE(QString::fromUtf8(choice.data(), qsizetype(choice.size())), chosen);
}

void TestLanguage::everyAvailableLanguageCanBeUsed()
{
    const auto languages = Language::Available();
    QVERIFY(languages.size() >= 2);
    // Japanese is the language the texts are written in, and it comes first in the list.
    QCOMPARE(languages.front(), Language::Japanese);
    for (const std::string_view language : languages) {
        Language::Use(language);
        QCOMPARE(Language::Current(), language);
        const std::vector<std::string> wanted{std::string(language)};
        QCOMPARE(Language::Choose(wanted), language);
    }
    // A name that is no language the game speaks leaves it in Japanese.
    Language::Use("xx");
    // The loop above ends on the last language of the list, not on the Japanese at its front.
    // Finding Japanese here therefore shows that an unknown name resets the language rather than
    // keeping the one before.
    QCOMPARE(Language::Current(), Language::Japanese);
    QCOMPARE(Language::Tr(Texts::PlaceShips), Texts::PlaceShips);
}

namespace {

// The texts of the table below, by name, as the game and the front ends
// make them.
std::string Shown(const QString& what)
{
    if (what == u"PlaceShips") {
        return std::string(Language::Tr(Texts::PlaceShips));
    }
    // Tr puts the number into the message itself, so the colon and the spacing come from each
    // language's text: 自戦艦数：2, but Your ships: 2.
    if (what == u"OwnCount 2") {
        return Language::Tr(Texts::OwnCount, "2");
    }
    if (what == u"cell Board2 35") {
        return CellWords::Cell(BoardId::Board2, 35);
    }
    if (what == u"cell Board1 0") {
        return CellWords::Cell(BoardId::Board1, 0);
    }
    if (what == u"board Board1") {
        return std::string(CellWords::Board(BoardId::Board1));
    }
    if (what == u"showing hit") {
        return std::string(CellWords::Showing(CellPicture::Hit));
    }
    if (what == u"showing none") {
        return std::string(CellWords::Showing(CellPicture::None));
    }
    // A name not listed above is itself the text to translate, which is how the row without a
    // catalog entry gets here. The result is copied into a std::string before the temporary
    // argument goes away.
    return std::string(Language::Tr(what.toStdString()));
}

} // namespace

void TestLanguage::translatesInTheLanguageInUse_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // Names each row after its language and text, so the same text can stand once for each
    // language without two rows sharing a name.
    const auto row = [](const char* language, const char* what, const char* expected) {
        QTest::addRow("%s %s", language, what)
            << QString::fromLatin1(language) << QString::fromUtf8(what)
            << QString::fromUtf8(expected);
    };
    row("ja", "PlaceShips", "戦艦を配置してください");
    row("ja", "OwnCount 2", "自戦艦数：2");
    // Cell numbers run from 0 at A1 to 35 at F6, and the board's name goes before the square.
    row("ja", "cell Board2 35", "右 F6");
    row("ja", "cell Board1 0", "左 A1");
    row("ja", "board Board1", "左");
    row("ja", "showing hit", "撃沈");
    row("ja", "showing none", "なし");
    row("en", "PlaceShips", "Place your ships");
    row("en", "OwnCount 2", "Your ships: 2");
    row("en", "cell Board2 35", "Right F6");
    row("en", "cell Board1 0", "Left A1");
    row("en", "board Board1", "Left");
    row("en", "showing hit", "sunk");
    row("en", "showing none", "empty");
    // A text no catalog has stays as it is written.
    row("en", "カタログにない文", "カタログにない文");
}

void TestLanguage::translatesInTheLanguageInUse()
{
    QFETCH(QString, language);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    // Must come before Shown, which translates into whatever language is in use when it is called.
    Language::Use(language.toStdString());
    QCOMPARE(QString::fromStdString(Shown(what)), expected);
}

void TestLanguage::aGameInEnglish()
{
    Language::Use("en");
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    QCOMPARE(view.Caption(LabelId::Label_R), std::string("Place your ships"));
    QCOMPARE(view.Caption(LabelId::Label_L), std::string());

    // Two players, each line of the counts a message of its own.
    TwoPlayerMode = 1;
    game.NewGame();
    QCOMPARE(view.Caption(LabelId::Label_R), std::string("Player 1,\nplace your ships"));
    // Sets the counts directly instead of playing up to them. They differ so that a swap would
    // show: PlayerShips 1 is player 1's line and EnemyShips 2 is player 2's. The same numbers
    // choose the two lines of Label_L: one enemy ship of three is gone, and one of the own is
    // left.
    game.EnemyShips = 2;
    game.PlayerShips = 1;
    game.InBattle = 1;
    game.LabelRefresh();
    QCOMPARE(view.Caption(LabelId::Label_R), std::string("Player 1 ships: 1\nPlayer 2 ships: 2"));
    QCOMPARE(view.Caption(LabelId::Label_L),
             std::string("Enemy ship sunk!!\nOne more hit and we're done for!"));
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
