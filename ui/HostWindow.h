#pragma once

#include <QHostAddress>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Beside the main window while a game is offered to another device: the link
// that joins it, as text to pass on and as a QR code for a phone's camera; the
// address it is offered on, with a choice where the machine has several; and
// Cancel, which withdraws the offer (so does closing the window). Whoever
// hosts keeps it up to date and dismisses it once the other side has joined.
class HostWindow final : public QWidget
{
    Q_OBJECT

public:
    // The addresses to choose from, the one in use among them; none for a
    // room on a relay, which has no address of this machine in its link.
    HostWindow(const QList<QHostAddress>& addresses, const QHostAddress& inUse,
               QWidget* parent = nullptr);

    void ShowLink(const QString& link);
    QString LinkText() const;
    // The QR code as drawn: a light border of four modules around the code.
    QImage QrPicture() const;
    static constexpr int ModulePixels = 4;
    static constexpr int QuietModules = 4;

    // Closes without withdrawing the offer: the other side has joined.
    void Dismiss();

signals:
    void addressChosen(const QHostAddress& address);
    void cancelled();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QList<QHostAddress> addresses_;
    QLineEdit* link_;
    QLabel* qr_;
    QComboBox* address_;
    QPushButton* cancel_;
    bool dismissed_ = false;
};
