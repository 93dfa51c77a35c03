#include "FittedText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// No text is made smaller than this, however little room it has.
constexpr qreal SmallestPointSize = 5.0;
constexpr qreal PointStep = 0.25;
constexpr int SmallestPixelSize = 7;

QString TextOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        return frame->title();
    }
    return {};
}

QStyleOptionButton ButtonOption(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return option;
}

// The room less what siblings stacked above the control cover of it.
QRectF LessCovered(const QWidget* control, QRectF room)
{
    const QWidget* parent = control->parentWidget();
    if (parent == nullptr) {
        return room;
    }
    const QObjectList& siblings = parent->children();
    for (auto i = siblings.indexOf(const_cast<QWidget*>(control)) + 1; i < siblings.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(siblings.at(i));
        if (above == nullptr || above->isWindow() || !above->isVisibleTo(parent) ||
            !above->geometry().intersects(control->geometry())) {
            continue;
        }
        // Texts start at the left: what covers their right part shortens
        // the lines, what covers their lower part leaves fewer lines.
        const QRectF over = QRectF(above->geometry()).translated(-QPointF(control->pos()));
        if (over.left() > room.left()) {
            room.setRight(std::min(room.right(), over.left()));
        } else if (over.top() > room.top()) {
            room.setBottom(std::min(room.bottom(), over.top()));
        }
    }
    return room;
}

// The top of the highest control inside a frame, or its bottom if it holds
// none.
int FirstInside(const QGroupBox* frame)
{
    int top = frame->height();
    for (const QObject* child : frame->children()) {
        if (const auto* inside = qobject_cast<const QWidget*>(child);
            inside != nullptr && inside->isVisibleTo(frame)) {
            top = std::min(top, inside->y());
        }
    }
    return top;
}

// A font's size in the unit the desktop gives it.
qreal SizeOf(const QFont& font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

} // namespace

FittedText::FittedText(QWidget* control) : QObject(control), control_(control)
{
    control->installEventFilter(this);
    // A change of the desktop's font is announced to the windows only.
    if (control->window() != control) {
        control->window()->installEventFilter(this);
    }
}

void FittedText::Keep(QWidget* control)
{
    Refit(control);
}

void FittedText::KeepTogether(std::initializer_list<QWidget*> controls)
{
    auto set = std::make_shared<QList<QPointer<FittedText>>>();
    for (QWidget* control : controls) {
        auto* helper = control->findChild<FittedText*>(QString(), Qt::FindDirectChildrenOnly);
        if (helper == nullptr) {
            helper = new FittedText(control);
        }
        helper->set_ = set;
        set->append(helper);
    }
    if (!set->isEmpty()) {
        set->constFirst()->Apply();
    }
}

void FittedText::Refit(QWidget* control)
{
    auto* helper = control->findChild<FittedText*>(QString(), Qt::FindDirectChildrenOnly);
    if (helper == nullptr) {
        helper = new FittedText(control);
    }
    helper->Apply();
}

QRectF FittedText::Room(const QWidget* control)
{
    QRectF room(control->rect());
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const int inset = label->margin() + std::max(label->indent(), 0);
        room = QRectF(label->contentsRect())
                   .adjusted(inset, label->margin(), -label->margin(), -label->margin());
    } else if (const auto* push = qobject_cast<const QPushButton*>(control)) {
        const QStyleOptionButton option = ButtonOption(push);
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
        const QStyleOptionButton option = ButtonOption(radio);
        room =
            QRectF(radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio))
                .intersected(QRectF(radio->rect()));
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        room = QRectF(0, 0, frame->width(), FirstInside(frame));
    }
    return LessCovered(control, room);
}

bool FittedText::Fits(const QWidget* control, const QFont& font)
{
    const QString text = TextOf(control);
    const QRectF room = Room(control);
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        // The frame's border runs below its caption and moves down as the
        // caption grows: it must stay above the controls inside the frame.
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.fontMetrics = QFontMetrics(font, frame);
        option.text = text;
        option.textAlignment = frame->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QStyle* style = frame->style();
        const QRect caption =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        const QRect border =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, frame);
        // The border runs a pixel below the caption's box, or through it
        // where a style sets the caption into the border's top edge; either
        // way caption and border must clear the controls inside.
        const int borderTop = std::max(border.top(), caption.bottom() + 2);
        return room.contains(QRectF(caption)) && borderTop < room.bottom();
    }
    if (const auto* push = qobject_cast<const QPushButton*>(control)) {
        // Across, a caption needs the width the button asks for it, margins
        // included; down, the button's inside is enough.
        QStyleOptionButton option = ButtonOption(push);
        option.fontMetrics = QFontMetrics(font, push);
        const QSize caption = option.fontMetrics.size(Qt::TextShowMnemonic, text);
        const QSize wants =
            push->style()->sizeFromContents(QStyle::CT_PushButton, &option, caption, push);
        return wants.width() <= push->width() && caption.height() <= room.height();
    }
    const QFontMetricsF metrics(font, control);
    QSizeF needs;
    if (qobject_cast<const QLabel*>(control) != nullptr) {
        needs =
            metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
    } else {
        needs = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    }
    // Whole pixels, as the text is laid out on them.
    return std::ceil(needs.width()) <= room.width() && std::ceil(needs.height()) <= room.height();
}

std::optional<QFont> FittedText::Choose() const
{
    const QFont desktop = QApplication::font(control_);
    if (Fits(control_, desktop)) {
        return std::nullopt;
    }
    QFont font = desktop;
    if (desktop.pointSizeF() > 0) {
        for (qreal size = desktop.pointSizeF() - PointStep; size >= SmallestPointSize;
             size -= PointStep) {
            font.setPointSizeF(size);
            if (Fits(control_, font)) {
                break;
            }
        }
    } else {
        for (int pixels = desktop.pixelSize() - 1; pixels >= SmallestPixelSize; --pixels) {
            font.setPixelSize(pixels);
            if (Fits(control_, font)) {
                break;
            }
        }
    }
    return font;
}

std::optional<QFont> FittedText::Chosen()
{
    const QString text = TextOf(control_);
    auto found = chosen_.constFind(text);
    if (found == chosen_.constEnd()) {
        found = chosen_.insert(text, Choose());
    }
    return *found;
}

void FittedText::Apply()
{
    if (!set_) {
        Show(Chosen());
        return;
    }
    // The smallest size any of the set needs; none if all fit as they are.
    std::optional<QFont> smallest;
    for (const QPointer<FittedText>& member : std::as_const(*set_)) {
        if (member.isNull()) {
            continue;
        }
        if (const std::optional<QFont> font = member->Chosen();
            font.has_value() && (!smallest.has_value() || SizeOf(*font) < SizeOf(*smallest))) {
            smallest = font;
        }
    }
    for (const QPointer<FittedText>& member : std::as_const(*set_)) {
        if (!member.isNull()) {
            member->Show(smallest);
        }
    }
}

void FittedText::Show(const std::optional<QFont>& font)
{
    const QFont desktop = QApplication::font(control_);
    // The control's own desktop font at the size chosen for it or its set;
    // the size is set even where it is the desktop's, so that it is not
    // taken from the parent.
    QFont shown = desktop;
    const QFont& size = font.has_value() ? *font : desktop;
    if (size.pointSizeF() > 0) {
        shown.setPointSizeF(size.pointSizeF());
    } else {
        shown.setPixelSize(size.pixelSize());
    }
    const QWidget* parent = control_->isWindow() ? nullptr : control_->parentWidget();
    if (font.has_value() || (parent != nullptr && SizeOf(parent->font()) != SizeOf(desktop))) {
        // Made smaller; or inside a frame whose caption was made smaller,
        // whose size the control would otherwise take.
        control_->setFont(shown);
    } else if (control_->testAttribute(Qt::WA_SetFont)) {
        control_->setFont(QFont()); // back to the desktop's font
    }
}

bool FittedText::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        // Once the change has reached every widget, so that a control given
        // back the desktop's font takes the new one from its parent.
        if (watched == control_ || watched == control_->window()) {
            QTimer::singleShot(0, this, [this] {
                chosen_.clear();
                Apply();
            });
        }
        break;
    case QEvent::Resize:
        if (watched == control_) {
            chosen_.clear();
            Apply();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
