#include "Dialog.h"

#include "FittedText.h"
#include "Match.h"
#include "Twips.h"
#include "UiTexts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

Dialog::Dialog(Match& match, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(UiTexts::Tr(UiTexts::DialogCaption));
    // The client area goes to a fixed place on the screen, not centred on the
    // main window.
    setGeometry(Px(2760), Px(3750), Px(4425), Px(1650));
    setFixedSize(Px(4425), Px(1650));
    // No icon in the title bar. An empty icon would give way to the
    // program's fish, a fully transparent one shows nothing.
    QPixmap noIcon(32, 32);
    noIcon.fill(Qt::transparent);
    setWindowIcon(QIcon(noIcon));

    match.Dialog_Load();

    auto* frame = new QGroupBox(UiTexts::Tr(UiTexts::Opponent), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    frame->setGeometry(Px(120), Px(120), Px(2895), Px(1455));

    auto* computer = new QRadioButton(UiTexts::Tr(UiTexts::Computer), frame);
    computer->setObjectName(QStringLiteral("TwoPlayerOpt_0"));
    computer->setGeometry(Px(120), Px(360), Px(2415), Px(495));
    auto* player = new QRadioButton(UiTexts::Tr(UiTexts::Player), frame);
    player->setObjectName(QStringLiteral("TwoPlayerOpt_1"));
    player->setGeometry(Px(120), Px(840), Px(2415), Px(495));

    // The id of each option is the mode it stands for.
    TwoPlayerOpt = new QButtonGroup(this);
    TwoPlayerOpt->addButton(computer, 0);
    TwoPlayerOpt->addButton(player, 1);
    TwoPlayerOpt->button(match.ChosenOpponent())->setChecked(true);
    connect(TwoPlayerOpt, &QButtonGroup::idToggled, this, [&match](int id, bool checked) {
        if (checked) {
            match.TwoPlayerOpt_Click(id);
        }
    });

    auto* close = new QPushButton(UiTexts::Tr(UiTexts::Close), this);
    close->setObjectName(QStringLiteral("OKBtn"));
    close->setAutoDefault(false);
    close->setDefault(false);
    close->setGeometry(Px(3120), Px(240), Px(1215), Px(375));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The two options are read as one choice, so they share one size. The
    // frame's caption last: its room ends where the options begin.
    FittedText::KeepTogether({computer, player});
    for (QWidget* control : std::initializer_list<QWidget*>{close, frame}) {
        FittedText::Keep(control);
    }

    setTabOrder(player, computer);
    setTabOrder(computer, close);
    // The keyboard starts on the option that is selected.
    TwoPlayerOpt->checkedButton()->setFocus();
}

// "閉じる" is no cancel button: Escape leaves the dialog open, like Enter.
void Dialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
