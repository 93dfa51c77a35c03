// Buttons that read as a set share one size: the main window's two buttons,
// and the dialog's two options. Where one caption must be drawn smaller to
// fit, the other is drawn at that size too; no smaller than the longer of them
// needs; and where both fit at the desktop's font, both keep it.
//
// Built twice: with the game's own catalogs, and as tst_button_sets_long with
// a catalog of long words alone (x_long.po), in which the captions do not fit
// at large desktop fonts.

#include "Dialog.h"
#include "FittedText.h"
#include "Form1.h"
#include "Language.h"
#include "PaintedControl.h"
#include "ScriptedRandom.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString FamilyFor(const QString& language)
{
    return language == u"ja" ? u"Noto Sans CJK JP"_s : u"DejaVu Sans"_s;
}

// Whether the caption, drawn in this font, runs whole inside the control: a
// push button's caption with the margins the style gives it, an option's
// caption as a copy with room to spare draws it.
bool FitsAcross(const QAbstractButton& control, const QFont& font)
{
    if (qobject_cast<const QPushButton*>(&control) != nullptr) {
        QPushButton copy(control.text());
        copy.setFont(font);
        return copy.sizeHint().width() <= control.width();
    }
    QRadioButton copy(control.text());
    copy.setFont(font);
    copy.resize(control.width() * 3, control.height());
    const QImage with = Paint(copy);
    copy.setText(QString());
    const QRect ink = Difference(with, Paint(copy));
    return !ink.isEmpty() && ink.right() < control.width() - 1;
}

// The sizes the controls' captions are drawn at when each is fitted on its
// own: copies of them, alone in a window of the same size and in the same
// order, as the later one covers a pixel of the earlier.
QList<qreal> SizesAlone(const QList<QAbstractButton*>& controls)
{
    QWidget stage;
    stage.resize(controls.constFirst()->parentWidget()->size());
    QList<QAbstractButton*> copies;
    for (const QAbstractButton* control : controls) {
        QAbstractButton* copy = nullptr;
        if (qobject_cast<const QPushButton*>(control) != nullptr) {
            copy = new QPushButton(control->text(), &stage);
        } else {
            copy = new QRadioButton(control->text(), &stage);
        }
        copy->setGeometry(control->geometry());
        copies.append(copy);
    }
    QList<qreal> sizes;
    for (QAbstractButton* copy : copies) {
        FittedText::Keep(copy);
        sizes.append(copy->font().pointSizeF());
    }
    return sizes;
}

} // namespace

class TstButtonSets : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { QApplication::setFont(QFont()); }
    void cleanup() { Language::Use(Language::Japanese); }

    void oneSizeForTheSet_data();
    void oneSizeForTheSet();
};

void TstButtonSets::oneSizeForTheSet_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Whether the set must keep the desktop's font: the game's own two
    // languages at the sizes desktops start with.
    QTest::addColumn<bool>("unchanged");
    // Whether the windows are open before the desktop's font changes to it.
    QTest::addColumn<bool>("changed");

    for (const std::string_view name : Language::Available()) {
        const QString language = QString::fromUtf8(name.data(), name.size());
#ifdef ZANPORU_LONG_WORDS
        if (language == u"ja") {
            continue; // as in the other build
        }
#endif
        for (const qreal points : {9.0, 10.0, 11.0, 12.0, 14.0}) {
            const bool standard = (language == u"ja" || language == u"en") && points <= 10.0;
            for (const auto& [first, second] :
                 {std::pair{"StartBtn", "SetBtn"}, std::pair{"TwoPlayerOpt_0", "TwoPlayerOpt_1"}}) {
                for (const bool changed : {false, true}) {
                    QTest::addRow("%s %gpt %s %s%s", qPrintable(language), points, first, second,
                                  changed ? " after a change" : "")
                        << language << points << QString::fromLatin1(first)
                        << QString::fromLatin1(second) << standard << changed;
                }
            }
        }
    }
}

void TstButtonSets::oneSizeForTheSet()
{
    QFETCH(QString, language);
    QFETCH(qreal, points);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, unchanged);
    QFETCH(bool, changed);

    Language::Use(language.toStdString());
    const auto useDesktopFont = [&](qreal size) {
        QFont desktop(FamilyFor(language));
        desktop.setPointSizeF(size);
        QApplication::setFont(desktop);
    };
    useDesktopFont(changed ? 9.0 : points);
    ScriptedRandom random;
    Form1 form(random);
    Dialog dialog(form.match(), &form);
    form.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (changed) {
        useDesktopFont(points);
        // The windows hear of it through the event loop, and their controls
        // refit once that news has gone round.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QList<QAbstractButton*> set;
    for (const QString& name : {first, second}) {
        auto* control = form.findChild<QAbstractButton*>(name);
        if (control == nullptr) {
            control = dialog.findChild<QAbstractButton*>(name);
        }
        QVERIFY(control != nullptr);
        set.append(control);
    }
    const qreal shared = set[0]->font().pointSizeF();
    QCOMPARE(set[1]->font().pointSizeF(), shared);
    QVERIFY(shared <= points);

    // The size the longer caption needs alone, and no smaller.
    const QList<qreal> alone = SizesAlone(set);
    QCOMPARE(shared, std::min(alone[0], alone[1]));
    for (QAbstractButton* control : set) {
        QCOMPARE(control->font().family(), QApplication::font(control).family());
        QVERIFY2(FitsAcross(*control, control->font()),
                 qPrintable(u"%1 does not fit at %2 pt"_s.arg(control->text()).arg(shared)));
        if (unchanged) {
            QVERIFY2(
                !control->testAttribute(Qt::WA_SetFont),
                qPrintable(
                    u"%1 drawn at %2 pt, not the desktop's"_s.arg(control->text()).arg(shared)));
        }
    }
#ifdef ZANPORU_LONG_WORDS
    if (points == 14.0) {
        // The long words are long enough to try it: alone, the two captions
        // would be drawn at different sizes, at least one of them smaller.
        QVERIFY(alone[0] != alone[1]);
        QVERIFY(shared < points);
    }
#endif
}

QTEST_MAIN(TstButtonSets)
#include "tst_button_sets.moc"
