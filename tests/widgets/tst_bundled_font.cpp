// The Japanese glyphs built into the program: every character of every text
// the two windows show, in every language, must be in them, and registering them must make them
// known to Qt under their own family name.

#include "BundledFont.h"
#include "Catalog.h"
#include "CommandLineTexts.h"
#include "TerminalTexts.h"
#include "Texts.h"
#include "UiTexts.h"

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <array>
#include <string_view>

// The glyph check reads the font file directly, while the registration check goes through Qt's
// font database. The first does not need the second to have run, and it registers nothing that
// would upset it.
class TstBundledFont : public QObject
{
    Q_OBJECT

private slots:
    void holdsEveryCharacter_data();
    void holdsEveryCharacter();
    void registersUnderItsOwnFamily();
};

// Builds one row per text, so a failure names the text that lacks a glyph. A new window text needs
// its Japanese row added here by hand; its translations come in through the catalog loop.
void TstBundledFont::holdsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    // The length is passed along because a string_view need not end in a null byte.
    const auto row = [](const char* name, std::string_view text) {
        QTest::newRow(name) << QString::fromUtf8(text.data(), qsizetype(text.size()));
    };
    row("PlaceShips", Texts::PlaceShips);
    row("Player1Places", Texts::Player1Places);
    row("Player2Places", Texts::Player2Places);
    row("ChooseTarget", Texts::ChooseTarget);
    row("OwnCount", Texts::OwnCount);
    row("EnemyCount", Texts::EnemyCount);
    row("Player1Count", Texts::Player1Count);
    row("Player2Count", Texts::Player2Count);
    row("PlayerWins", Texts::PlayerWins);
    row("ComputerWins", Texts::ComputerWins);
    row("Player1Wins", Texts::Player1Wins);
    row("Player2Wins", Texts::Player2Wins);
    row("Draw", Texts::Draw);
    row("EnemyOneLeft", Texts::EnemyOneLeft);
    row("EnemyOneSunk", Texts::EnemyOneSunk);
    row("OwnOneLeft", Texts::OwnOneLeft);
    row("OwnOneLost", Texts::OwnOneLost);
    // Checks these four digits whether or not a text contains them; a count that can reach 4 needs
    // its digit added.
    row("count digits", "0123");
    row("MainCaption", UiTexts::MainCaption);
    row("Restart", UiTexts::Restart);
    row("Settings", UiTexts::Settings);
    row("DialogCaption", UiTexts::DialogCaption);
    row("Opponent", UiTexts::Opponent);
    row("Computer", UiTexts::Computer);
    row("Player", UiTexts::Player);
    row("Close", UiTexts::Close);
    row("OwnAnswerRefused", Texts::OwnAnswerRefused);
    row("DevicesDisagreed", Texts::DevicesDisagreed);
    row("TurnedAway", Texts::TurnedAway);
    row("RematchCaption", UiTexts::RematchCaption);
    row("RematchPrompt", UiTexts::RematchPrompt);
    row("RematchAsked", UiTexts::RematchAsked);
    row("RematchWaiting", UiTexts::RematchWaiting);
    row("Rematch", UiTexts::Rematch);
    row("Leave", UiTexts::Leave);
    // The translations compiled into the program, each under its language;
    // what the command line and a start that fails print goes to a terminal
    // and is never drawn.
    const std::array<std::string_view, 18> printed{
        CommandLineTexts::Usage,         CommandLineTexts::UnknownOption,
        CommandLineTexts::MissingValue,  CommandLineTexts::StrayArgument,
        CommandLineTexts::OnlyWithHost,  CommandLineTexts::HostOrJoin,
        CommandLineTexts::BadAddress,    CommandLineTexts::BadLink,
        TerminalTexts::NoDisplay,        TerminalTexts::DisplayNotOpened,
        TerminalTexts::SessionBusSilent, TerminalTexts::AccessibilityBusSilent,
        TerminalTexts::NoPictures,       TerminalTexts::PictureUndecodable,
        TerminalTexts::NoSite,           TerminalTexts::CannotListen,
        TerminalTexts::NoSingleAddress,  TerminalTexts::NoNetworkModule};
    // Only translations are taken from the catalogs. The Japanese original serves as the key,
    // compared by content with the printed texts, so a new terminal-only text must join that array
    // or its translations will need glyphs too.
    for (const Catalog& catalog : Catalogs) {
        for (const CatalogMessage& message : catalog.messages) {
            if (std::find(printed.begin(), printed.end(), message.japanese) != printed.end()) {
                continue;
            }
            // The language comes first so that the same message in two catalogs gives two distinct
            // row names.
            const QString name =
                QString::fromUtf8(catalog.language.data(), catalog.language.size()) + u' ' +
                QString::fromUtf8(message.japanese.data(), message.japanese.size());
            row(qPrintable(name), message.translation);
        }
    }
}

void TstBundledFont::holdsEveryCharacter()
{
    QFETCH(QString, text);
    QFile file(QString::fromLatin1(BundledFont::Resource));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the font is not in the resources");
    // Loaded from the bytes alone, so no installed font can stand in for a missing glyph. The size
    // of 12 pixels has no bearing on which characters are found.
    const QRawFont font(file.readAll(), 12);
    QVERIFY(font.isValid());
    // Goes through UTF-16 units: a character above U+FFFF would be looked up as two surrogate
    // halves.
    for (const QChar c : text) {
        // A line break splits the text and needs no glyph.
        if (c == u'\n')
            continue;
        // The code is padded to four hex digits, so a missing A reads U+0041.
        QVERIFY2(font.supportsCharacter(c),
                 qPrintable(QStringLiteral("no glyph for %1 (U+%2)")
                                .arg(c)
                                .arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    }
}

void TstBundledFont::registersUnderItsOwnFamily()
{
    // The family must be absent beforehand, or the last check would pass even if registering did
    // nothing. A machine with this family installed therefore fails here.
    QVERIFY(!QFontDatabase::families().contains(QString::fromLatin1(BundledFont::Family)));
    QVERIFY(BundledFont::Register());
    QVERIFY(QFontDatabase::families().contains(QString::fromLatin1(BundledFont::Family)));
}

// Qt's font classes need a GUI application object, which this macro creates.
QTEST_MAIN(TstBundledFont)
#include "tst_bundled_font.moc"
