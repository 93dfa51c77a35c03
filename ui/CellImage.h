#pragma once

#include <QWidget>

class ScaledPicture;

// One 41 x 41 cell of a board. It shows one of the window's shared pictures or
// nothing, and looks the same locked or not. Locked, it swallows every press
// on its square; unlocked, presses fall through to the board under it.
class CellImage final : public QWidget
{
    Q_OBJECT

public:
    explicit CellImage(QWidget* parent = nullptr);

    // The picture is not copied: the cell keeps pointing at the one the
    // window holds, or at nothing.
    void setPicture(const ScaledPicture* picture);
    const ScaledPicture* picture() const { return picture_; }

    void setLocked(bool locked);
    bool isLocked() const { return locked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const ScaledPicture* picture_ = nullptr;
    bool locked_ = true;
};
