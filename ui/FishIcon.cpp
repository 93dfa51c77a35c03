#include "FishIcon.h"

#include "PictureCheck.h"

#include <QPixmap>
#include <QSize>
#include <QString>

namespace {

void AddPicture(QIcon& icon, const QString& path)
{
    QImage image = PictureCheck::Take(path);
    if (image.isNull()) {
        image = PictureCheck::Decode(path);
    }
    icon.addPixmap(QPixmap::fromImage(std::move(image)));
}

QIcon Build()
{
    // The icon file first: it is the fish at the size asked for most. Built
    // from decoded pictures rather than files, so that no icon engine plugin
    // is looked for.
    QIcon icon;
    AddPicture(icon, QStringLiteral(":/assets/fish.ico"));
    for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
        AddPicture(icon, QStringLiteral(":/assets/fish-%1.png").arg(size));
    }
    return icon;
}

} // namespace

QIcon FishIcon()
{
    // Built once: the window and the program share it. Never destroyed, so
    // that no pixmap outlives the application object.
    static const QIcon* const icon = new QIcon(Build());
    return *icon;
}
