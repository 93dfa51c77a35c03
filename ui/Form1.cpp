/*
 * Builds the main window at fixed twip positions and carries traffic both ways between its widgets
 * and match_. Presses on the two boards and the buttons go to the match as calls; a MatchChanges
 * comes back through Show, which sets cells, locks and labels and then informs the accessibility
 * code. The cell pictures belong to the window, and the boards hold only pointers to them.
 */
#include "Form1.h"

#include "Accessibility.h"
#include "BoardPicture.h"
#include "Dialog.h"
#include "FishIcon.h"
#include "FittedText.h"
#include "PictureLabel.h"
#include "Twips.h"
#include "UiTexts.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <tuple>

namespace {

// Width and height are converted apart from the position, so the pixel size of a control does not
// depend on where it stands.
QRect TwipRect(int left, int top, int width, int height)
{
    return {Px(left), Px(top), Px(width), Px(height)};
}

// Plain text keeps Qt from reading a message as markup. With wrapping off, a long line gets a
// smaller font instead of breaking. The geometry is set before Keep, which measures the text
// against it.
QLabel* TextLabel(const char* name, const QRect& geometry, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(false);
    label->setGeometry(geometry);
    FittedText::Keep(label);
    return label;
}

QPushButton* Button(const char* name, std::string_view caption, const QRect& geometry,
                    QWidget* parent)
{
    auto* button = new QPushButton(UiTexts::Tr(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(geometry);
    return button;
}

} // namespace

// match_ is given this window while its widgets are still unmade, so nothing may be shown until
// the body has created them. The three cell pictures are taken from pictures_, which therefore has
// to be declared ahead of them.
Form1::Form1(RandomSource& random, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ShipImg(pictures_[Pictures::Ship]), GekichinImg(pictures_[Pictures::Hit]),
      BatsuImg(pictures_[Pictures::Miss]), match_(*this, random)
{
    Accessibility::Install();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(UiTexts::Tr(UiTexts::MainCaption));
    setFixedSize(Px(9855), Px(6645));

    // Created back to front: Label_R lies under the two buttons.
    Picture1 = new BoardPicture(pictures_[Pictures::Board], QStringLiteral("img_b1"), this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipRect(360, 240, 4335, 4335));
    // The position arrives in twips and the keys as bit sums: a right click with Shift and Control
    // gives button 2, shift 3. A keyboard press on a cell comes the same way, as button 1, shift
    // 0.
    Picture1->setPressHandler([this](std::int16_t button, std::int16_t shift, float x, float y) {
        match_.Picture1_MouseDown(button, shift, x, y);
    });

    Picture2 = new BoardPicture(pictures_[Pictures::Board], QStringLiteral("img_b2"), this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(TwipRect(5160, 2160, 4215, 4215));
    Picture2->setPressHandler([this](std::int16_t button, std::int16_t shift, float x, float y) {
        match_.Picture2_MouseDown(button, shift, x, y);
    });

    // SetBtn starts at 8400, so the text here gets 8400 - 6360 = 2040 of the 3135 twips. Sizes are
    // remembered by text, so a message set before the buttons exist would keep a size chosen for
    // the full width.
    Label_R = TextLabel("Label_R", TwipRect(6360, 1080, 3135, 735), this);
    Label_L = TextLabel("Label_L", TwipRect(1560, 5400, 3135, 735), this);
    Accessibility::AddAnnouncer(*this);

    for (const auto& [name, left, top] :
         {std::tuple{"Picture3", 5160, 720}, std::tuple{"Picture4", 360, 5040}}) {
        auto* frame = new PictureLabel(pictures_[Pictures::Figure], this);
        frame->setObjectName(QString::fromLatin1(name));
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(2);
        frame->setGeometry(TwipRect(left, top, 1095, 1095));
    }

    StartBtn = Button("StartBtn", UiTexts::Restart, TwipRect(8400, 720, 1215, 495), this);
    connect(StartBtn, &QPushButton::clicked, this, &Form1::StartBtn_Click);
    SetBtn = Button("SetBtn", UiTexts::Settings, TwipRect(8400, 1320, 1215, 495), this);
    connect(SetBtn, &QPushButton::clicked, this, &Form1::SetBtn_Click);
    // One above the other, the two read as a pair: one size for both.
    FittedText::KeepTogether({StartBtn, SetBtn});

    auto* banner = new PictureLabel(pictures_[Pictures::Banner], this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setGeometry(TwipRect(7320, 120, 2280, 345));

    // Each call puts its second widget after its first, so the chain is built from front to back.
    setTabOrder(Picture1, Picture2);
    setTabOrder(Picture2, StartBtn);
    setTabOrder(StartBtn, SetBtn);

    // Runs once boards, labels and buttons exist, so that anything it shows has a widget to go to.
    match_.Form1_Load();
    // Last, as its pictures come from the start-up check, which runs
    // meanwhile on a thread of its own.
    setWindowIcon(SmallFishIcon());
}

BoardPicture* Form1::board(BoardId board) const
{
    return board == BoardId::Board1 ? Picture1 : Picture2;
}

QLabel* Form1::label(LabelId label) const
{
    return label == LabelId::Label_L ? Label_L : Label_R;
}

// Hands out the same address for a picture each time: setCellPicture compares pointers, and a
// fresh copy would repaint and announce an unchanged cell. None gives null, which leaves the grid
// visible.
const ScaledPicture* Form1::sharedPicture(CellPicture picture) const
{
    switch (picture) {
    case CellPicture::Ship:
        return &ShipImg;
    case CellPicture::Hit:
        return &GekichinImg;
    case CellPicture::Miss:
        return &BatsuImg;
    case CellPicture::None:
        break;
    }
    return nullptr;
}

// The pictures and locks first, then the labels, then what a screen reader
// is told about them.
void Form1::Show(const MatchChanges& changes)
{
    for (const auto& cell : changes.pictures) {
        board(cell.board)->setCellPicture(cell.index, sharedPicture(cell.picture));
    }
    for (const auto& cell : changes.locks) {
        board(cell.board)->setCellLocked(cell.index, cell.locked);
    }
    QList<QLabel*> changedLabels;
    for (const auto& caption : changes.captions) {
        QLabel* shown = label(caption.label);
        shown->setText(QString::fromStdString(caption.text));
        // Must follow setText, as the font is looked up by the text the label holds now.
        FittedText::Refit(shown);
        Accessibility::MessageChanged(shown);
        changedLabels << shown;
    }
    for (const auto& cell : changes.availability) {
        // Only the board and index are passed, so the cell's picture and lock must already be up
        // to date.
        Accessibility::AvailabilityChanged(*board(cell.board), cell.index);
    }
    // After a press, and after the other device's shot or answer.
    if (!changes.heard.empty()) {
        Accessibility::PressHeard(*this, changes.heard, changedLabels);
    }
}

void Form1::StartBtn_Click()
{
    match_.StartBtn_Click();
}

void Form1::SetBtn_Click()
{
    {
        // The result of exec is ignored because each choice reaches the match as it is made. The
        // inner scope destroys the dialog before the match hears of the unload.
        Dialog dialog(match_, this);
        dialog.exec();
    }
    match_.Dialog_Unload();
}

// The large fish go to the window system once the first frame is painted:
// they are most of what the window would send before it.
void Form1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!wholeIconOffered_) {
        // Set before the call is queued, so further paints do not queue it again. The queued call
        // runs after this paint event has returned, and is dropped if the window is destroyed
        // first.
        wholeIconOffered_ = true;
        QMetaObject::invokeMethod(
            this, [this] { setWindowIcon(FishIcon()); }, Qt::QueuedConnection);
    }
}
