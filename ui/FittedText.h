#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>

class QRectF;
class QWidget;

// Keeps the text of a label, button or frame whole inside the control. The
// control shows the desktop's font wherever its text fits at that size; where
// it does not, the text is drawn in the same family just small enough to fit.
// The control's geometry never changes. Room is what the control draws text
// into, less whatever later (higher) siblings cover of it, so a label lying
// partly under buttons keeps its text left of them.
//
// Controls that read as a set, such as the buttons side by side in one window,
// are kept together: where one of them must be drawn smaller, all of them are
// drawn at the one size at which every one fits, so that they never differ.
//
// The size is worked out once per text and kept; it is worked out afresh when
// the desktop's font, the style or the control's size changes.
class FittedText final : public QObject
{
    Q_OBJECT

public:
    // Labels, push and radio buttons and group boxes; the helper is a child
    // of the control and lives as long as it.
    static void Keep(QWidget* control);
    // The same for controls that read as a set: each is handed over, and all
    // share the size at which the longest of their texts fits.
    static void KeepTogether(std::initializer_list<QWidget*> controls);
    // To be called after the control's text has changed; a control not yet
    // handed over is handed over.
    static void Refit(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FittedText(QWidget* control);
    // Where the control can show its text, in its own coordinates.
    static QRectF Room(const QWidget* control);
    static bool Fits(const QWidget* control, const QFont& font);
    // The font for the control's text, or none where the desktop's fits.
    std::optional<QFont> Choose() const;
    // The same, kept by text.
    std::optional<QFont> Chosen();
    // Gives every control of the set (or the control alone) its font.
    void Apply();
    void Show(const std::optional<QFont>& font);

    QWidget* control_;
    QHash<QString, std::optional<QFont>> chosen_; // by text
    // The helpers of the controls kept together with this one, this one
    // included; none for a control kept alone.
    std::shared_ptr<QList<QPointer<FittedText>>> set_;
};
