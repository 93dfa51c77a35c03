#include "HostWindow.h"

#include "QrCode.h"
#include "UiTexts.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

HostWindow::HostWindow(const QList<QHostAddress>& addresses, const QHostAddress& inUse,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), addresses_(addresses), link_(new QLineEdit(this)),
      qr_(new QLabel(this)), address_(new QComboBox(this)),
      cancel_(new QPushButton(UiTexts::Tr(UiTexts::Cancel), this))
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(UiTexts::Tr(UiTexts::HostCaption));

    auto* prompt = new QLabel(UiTexts::Tr(UiTexts::HostPrompt), this);
    prompt->setWordWrap(true);
    link_->setObjectName(QStringLiteral("Link"));
    // To be copied into a message to the other side; a field of its own, as
    // a relay's link is far wider than the window.
    link_->setReadOnly(true);
    qr_->setObjectName(QStringLiteral("QrCode"));
    qr_->setAlignment(Qt::AlignCenter);
    address_->setObjectName(QStringLiteral("Address"));
    for (const QHostAddress& address : addresses_) {
        address_->addItem(address.toString());
    }
    address_->setCurrentIndex(static_cast<int>(addresses_.indexOf(inUse)));
    cancel_->setObjectName(QStringLiteral("Cancel"));

    auto* choice = new QFormLayout;
    choice->addRow(UiTexts::Tr(UiTexts::Address), address_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(qr_);
    layout->addWidget(link_);
    layout->addLayout(choice);
    layout->addLayout(buttons);
    // A single address is no choice to offer; a room on a relay has none.
    address_->setEnabled(addresses_.size() > 1);
    choice->setRowVisible(address_, !addresses_.isEmpty());

    connect(address_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < addresses_.size()) {
            emit addressChosen(addresses_[index]);
        }
    });
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
}

void HostWindow::ShowLink(const QString& link)
{
    link_->setText(link);
    link_->setCursorPosition(0);
    // The field is as wide as the link, up to a width that keeps the window
    // and its Cancel within a small screen beside the main window; a longer
    // link, as a relay's is, scrolls in it.
    constexpr int WidestLink = 320;
    const QFontMetrics metrics = link_->fontMetrics();
    link_->setMinimumWidth(
        std::min(WidestLink, metrics.horizontalAdvance(link) + 2 * metrics.averageCharWidth()));
    const QrMatrix matrix = EncodeQr(link.toUtf8());
    const int side = (matrix.size + 2 * QuietModules) * ModulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!matrix.At(x, y)) {
                continue;
            }
            for (int dy = 0; dy < ModulePixels; ++dy) {
                for (int dx = 0; dx < ModulePixels; ++dx) {
                    image.setPixel((x + QuietModules) * ModulePixels + dx,
                                   (y + QuietModules) * ModulePixels + dy, qRgb(0, 0, 0));
                }
            }
        }
    }
    qr_->setPixmap(QPixmap::fromImage(image));
}

QString HostWindow::LinkText() const
{
    return link_->text();
}

QImage HostWindow::QrPicture() const
{
    return qr_->pixmap().toImage();
}

void HostWindow::Dismiss()
{
    dismissed_ = true;
    close();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    if (!dismissed_) {
        emit cancelled();
    }
    event->accept();
}
