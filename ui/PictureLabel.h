#pragma once

#include <QLabel>

class ScaledPicture;

// A label showing one of the window's pictures at its natural size in the
// top-left corner of its contents, inside the label's frame, drawn for the
// density of the screen it is on.
class PictureLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit PictureLabel(const ScaledPicture& picture, QWidget* parent = nullptr);

    const ScaledPicture& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ScaledPicture& picture_;
};
