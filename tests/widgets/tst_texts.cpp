// Every text of the main window and the settings dialog, at the desktop font
// sizes people use, must show whole inside its control: nothing cut at a
// label's edge or hidden under the buttons, no caption over a button's bevel
// or the frame's border. Each text is drawn by a copy of its control that has
// room to spare, and where that copy puts ink is compared with what the real
// control leaves visible. The same in every language the game speaks, each
// catalog's texts drawn in the Latin font an English desktop has.

#include "Dialog.h"
#include "ExpectedTexts.h"
#include "Form1.h"
#include "Language.h"
#include "PaintedControl.h"
#include "ScriptedRandom.h"
#include "Texts.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Family = u"Noto Sans CJK JP"_s;
const QString LatinFamily = u"DejaVu Sans"_s;

// The desktop's font for a language.
// A catalog in a script DejaVu Sans lacks gets its glyphs from Qt's fallback
// fonts, as it would on the desktop.
QString FamilyFor(const QString& language)
{
    return language == u"ja" ? Family : LatinFamily;
}

QRect Ink(const QImage& image)
{
    QImage paper(image.size(), image.format());
    paper.fill(Paper);
    return Difference(image, paper);
}

// A label like the given one, with this font and text and room to spare.
std::unique_ptr<QLabel> LabelCopy(const QLabel& label, const QFont& font, const QString& text)
{
    auto copy = std::make_unique<QLabel>();
    copy->setTextFormat(Qt::PlainText);
    copy->setAlignment(label.alignment());
    copy->setWordWrap(false);
    copy->setFont(font);
    copy->setText(text);
    copy->resize(label.width() * 3, label.height() * 3);
    return copy;
}

// Where a label with this font draws this text when nothing stops it.
QRect LabelInk(const QLabel& label, const QFont& font, const QString& text)
{
    return Ink(Paint(*LabelCopy(label, font, text)));
}

// Where a button draws its caption: the button painted with it and without.
QRect CaptionInk(QAbstractButton& button)
{
    const QString text = button.text();
    const QImage with = Paint(button);
    button.setText(QString());
    const QImage without = Paint(button);
    button.setText(text);
    return Difference(with, without);
}

QString Describe(const QRect& r)
{
    return u"(%1, %2) %3 x %4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TstTexts : public QObject
{
    Q_OBJECT

private:
    QFont desktop_;

    // Sets the desktop font for one row; the windows are made afterwards.
    void UseDesktopFont(qreal points, const QString& family = Family)
    {
        QFont font(family);
        font.setPointSizeF(points);
        QApplication::setFont(font);
        // Windows already open hear of it through the event loop, and their
        // controls refit once that news has gone round.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        desktop_ = QApplication::font();
    }

private slots:
    void cleanupTestCase() { QApplication::setFont(QFont()); }
    void cleanup() { Language::Use(Language::Japanese); }

    void labelTextsShowWhole_data();
    void labelTextsShowWhole();
    void captionsShowWhole_data();
    void captionsShowWhole();
    void fontFollowsTheDesktop();
};

// The texts of the game in a language, as the game makes them from the
// catalog.
QList<std::pair<QString, QString>> TranslatedLabelTexts(std::string_view language)
{
    Language::Use(language);
    auto q = [](std::string_view text) { return QString::fromUtf8(text.data(), text.size()); };
    using Language::Tr;
    QList<std::pair<QString, QString>> texts;
    for (const std::string_view text : {Texts::PlaceShips, Texts::Player1Places}) {
        texts.append({u"Label_R"_s, q(Tr(text))});
    }
    for (const bool twoPlayers : {false, true}) {
        for (int right = 0; right <= 3; ++right) {
            for (int left = 0; left <= 3; ++left) {
                const std::string counts =
                    Tr(twoPlayers ? Texts::Player1Count : Texts::OwnCount, std::to_string(right)) +
                    '\n' +
                    Tr(twoPlayers ? Texts::Player2Count : Texts::EnemyCount, std::to_string(left));
                texts.append({u"Label_R"_s, q(counts)});
            }
        }
    }
    for (const std::string_view text :
         {Texts::ChooseTarget, Texts::Player2Places, Texts::PlayerWins, Texts::ComputerWins,
          Texts::Player1Wins, Texts::Player2Wins, Texts::Draw, Texts::EnemyOneLeft,
          Texts::EnemyOneSunk, Texts::OwnOneLeft, Texts::OwnOneLost, Texts::OwnAnswerRefused,
          Texts::DevicesDisagreed, Texts::TurnedAway}) {
        texts.append({u"Label_L"_s, q(Tr(text))});
    }
    for (const std::string_view enemy : {Texts::EnemyOneLeft, Texts::EnemyOneSunk}) {
        for (const std::string_view own : {Texts::OwnOneLeft, Texts::OwnOneLost}) {
            texts.append({u"Label_L"_s, q(std::string(Tr(enemy)) + '\n' + std::string(Tr(own)))});
        }
    }
    Language::Use(Language::Japanese);
    return texts;
}

void TstTexts::labelTextsShowWhole_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    using namespace Expected;
    auto q = [](std::string_view text) { return QString::fromUtf8(text.data(), text.size()); };
    QList<std::pair<QString, QString>> texts;
    for (const std::string_view text : {PlaceShips, Player1Places}) {
        texts.append({u"Label_R"_s, q(text)});
    }
    for (const bool twoPlayers : {false, true}) {
        for (int right = 0; right <= 3; ++right) {
            for (int left = 0; left <= 3; ++left) {
                texts.append({u"Label_R"_s, q(Counts(twoPlayers, right, left))});
            }
        }
    }
    for (const std::string_view text :
         {ChooseTarget, Player2Places, PlayerWins, ComputerWins, Player1Wins, Player2Wins, Draw,
          EnemyOneLeft, EnemyOneSunk, OwnOneLeft, OwnOneLost, OwnAnswerRefused, DevicesDisagreed,
          TurnedAway}) {
        texts.append({u"Label_L"_s, q(text)});
    }
    for (const std::string_view enemy : {EnemyOneLeft, EnemyOneSunk}) {
        for (const std::string_view own : {OwnOneLeft, OwnOneLost}) {
            texts.append({u"Label_L"_s, q(TwoLines(enemy, own))});
        }
    }
    QList<std::tuple<QString, QString, QString>> translated;
    for (const std::string_view language : Language::Available()) {
        if (language != Language::Japanese) {
            for (const auto& [label, text] : TranslatedLabelTexts(language)) {
                translated.append(
                    {QString::fromUtf8(language.data(), language.size()), label, text});
            }
        }
    }
    for (const qreal points : {9.0, 10.0, 11.0, 12.0, 14.0}) {
        for (const auto& [label, text] : texts) {
            QString row = u"%1pt %2 %3"_s.arg(points).arg(label, text);
            row.replace(u'\n', u'|');
            QTest::newRow(qPrintable(row)) << points << Family << label << text;
        }
        for (const auto& [language, label, text] : translated) {
            QString row = u"%1 %2pt %3 %4"_s.arg(language).arg(points).arg(label, text);
            row.replace(u'\n', u'|');
            QTest::newRow(qPrintable(row)) << points << FamilyFor(language) << label << text;
        }
    }
}

// A label's text lies inside the label and, for Label_R, left of the buttons
// that cover its right part. It is drawn at the desktop's size where that
// fits, and otherwise at the largest size that does, to half a point.
void TstTexts::labelTextsShowWhole()
{
    QFETCH(qreal, points);
    QFETCH(QString, family);
    QFETCH(QString, label);
    QFETCH(QString, text);
    UseDesktopFont(points, family);
    ScriptedRandom random;
    Form1 form(random);
    form.match().SetCaption(label == u"Label_R"_s ? LabelId::Label_R : LabelId::Label_L,
                            text.toStdString());
    auto* shown = form.findChild<QLabel*>(label);
    QVERIFY(shown != nullptr);

    QRect visible = shown->rect();
    for (auto* button : form.findChildren<QPushButton*>()) {
        const QRect over = button->geometry().translated(-shown->pos());
        if (over.intersects(visible)) {
            visible.setRight(over.left() - 1);
        }
    }
    if (label == u"Label_R"_s) {
        QCOMPARE(visible.width(), 136); // the part left of the buttons
    }

    const QFont used = shown->font();
    QCOMPARE(used.family(), desktop_.family());
    const QRect ink = LabelInk(*shown, used, text);
    QVERIFY2(visible.contains(ink),
             qPrintable(u"drawn over %1 at %2 pt, visible %3"_s.arg(Describe(ink))
                            .arg(used.pointSizeF())
                            .arg(Describe(visible))));
    // The copy is true to the real label.
    QCOMPARE(Ink(Paint(*shown)), ink);

    if (used.pointSizeF() != desktop_.pointSizeF()) {
        // Made smaller only as far as needed: half a point more and the
        // room the label asks for its text is more than it has.
        QVERIFY(used.pointSizeF() < desktop_.pointSizeF());
        QFont larger = used;
        larger.setPointSizeF(used.pointSizeF() + 0.5);
        const QSize wants = LabelCopy(*shown, larger, text)->sizeHint();
        QVERIFY2(
            wants.width() > visible.width() || wants.height() > visible.height(),
            qPrintable(u"made %1 pt, yet at %2 pt it wants only %3 x %4"_s.arg(used.pointSizeF())
                           .arg(larger.pointSizeF())
                           .arg(wants.width())
                           .arg(wants.height())));
    }
}

void TstTexts::captionsShowWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("control");
    for (const std::string_view name : Language::Available()) {
        const QString language = QString::fromUtf8(name.data(), name.size());
        const QString prefix = language == u"ja" ? QString() : language + u' ';
        for (const qreal points : {9.0, 10.0, 11.0, 12.0, 14.0}) {
            for (const char* control :
                 {"StartBtn", "SetBtn", "Frame2", "TwoPlayerOpt_0", "TwoPlayerOpt_1", "OKBtn"}) {
                QTest::newRow(
                    qPrintable(u"%1%2pt %3"_s.arg(prefix).arg(points).arg(QLatin1String(control))))
                    << language << points << QString::fromLatin1(control);
            }
        }
    }
}

// Button and option captions stay inside their controls, clear of the
// bevel; the frame's caption stays inside the frame and clear of its border,
// and the border clear of the options inside it.
void TstTexts::captionsShowWhole()
{
    QFETCH(QString, language);
    QFETCH(qreal, points);
    QFETCH(QString, control);
    Language::Use(language.toStdString());
    UseDesktopFont(points, FamilyFor(language));
    ScriptedRandom random;
    Form1 form(random);
    Dialog dialog(form.match(), &form);
    form.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget* widget = form.findChild<QWidget*>(control);
    if (widget == nullptr) {
        widget = dialog.findChild<QWidget*>(control);
    }
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->font().family(), desktop_.family());
    QVERIFY(widget->font().pointSizeF() <= desktop_.pointSizeF());

    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        const QRect ink = CaptionInk(*push);
        QVERIFY(!ink.isEmpty());
        const QRect inside = push->rect().adjusted(3, 3, -3, -3);
        QVERIFY2(inside.contains(ink), qPrintable(u"caption over %1, inside of the bevel %2"_s.arg(
                                           Describe(ink), Describe(inside))));
        // With the margins the style gives a caption.
        QVERIFY2(push->sizeHint().width() <= push->width(),
                 qPrintable(u"the caption wants %1 pixels across"_s.arg(push->sizeHint().width())));
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        // A copy with room to spare on the right shows where the whole
        // caption goes.
        QRadioButton copy(radio->text());
        copy.setFont(radio->font());
        copy.resize(radio->width() * 2, radio->height());
        const QRect ink = CaptionInk(copy);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(
            radio->rect().adjusted(0, 1, -1, -1).contains(ink),
            qPrintable(u"caption over %1 of %2"_s.arg(Describe(ink), Describe(radio->rect()))));
        QCOMPARE(CaptionInk(*radio), ink);
    } else {
        auto* frame = qobject_cast<QGroupBox*>(widget);
        QVERIFY(frame != nullptr);
        // The caption's ink is what changes when its text becomes a blank,
        // which keeps the frame's border where it is.
        const QString title = frame->title();
        const QList<QWidget*> options = frame->findChildren<QWidget*>();
        for (QWidget* option : options) {
            option->hide();
        }
        const QImage with = Paint(*frame);
        frame->setTitle(u" "_s);
        const QImage bare = Paint(*frame);
        frame->setTitle(title);
        const QRect caption = Difference(with, bare);
        QVERIFY(!caption.isEmpty());

        int top = frame->height();
        for (QWidget* option : options) {
            top = std::min(top, option->y());
        }
        const QRect border = Ink(bare); // the border alone
        QVERIFY(!border.isEmpty());
        QVERIFY2(
            border.top() < top,
            qPrintable(u"the border starts at %1, below the first option at %2"_s.arg(border.top())
                           .arg(top)));
        QVERIFY2(frame->rect().adjusted(0, 0, -1, 0).contains(caption),
                 qPrintable(u"caption %1 runs past the frame %2"_s.arg(Describe(caption),
                                                                       Describe(border))));
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x) {
                if (with.pixel(x, y) != bare.pixel(x, y) && bare.pixel(x, y) != Paper.rgb()) {
                    QFAIL(qPrintable(u"the caption touches the border at %1, %2"_s.arg(x).arg(y)));
                }
            }
        }
    }
}

// A text that fits at the desktop's size keeps the desktop's font, and a
// change of the desktop's font while the window is open reaches every text.
void TstTexts::fontFollowsTheDesktop()
{
    UseDesktopFont(9);
    ScriptedRandom random;
    Form1 form(random);
    auto* restart = form.findChild<QPushButton*>(u"StartBtn"_s);
    auto* labelR = form.findChild<QLabel*>(u"Label_R"_s);
    form.match().SetCaption(LabelId::Label_R, std::string(Expected::Counts(true, 3, 3)));
    QCOMPARE(restart->font(), QApplication::font(restart));
    QVERIFY(!restart->testAttribute(Qt::WA_SetFont));
    const qreal small = labelR->font().pointSizeF();
    QVERIFY(small <= 9);

    UseDesktopFont(14);
    QVERIFY(restart->font().pointSizeF() < 14);
    QVERIFY(labelR->font().pointSizeF() < 14);
    QVERIFY2(labelR->font().pointSizeF() >= small - 0.5, "Label_R was fitted for 9 pt");

    UseDesktopFont(10);
    QCOMPARE(restart->font().pointSizeF(), 10.0);
}

QTEST_MAIN(TstTexts)
#include "tst_texts.moc"
