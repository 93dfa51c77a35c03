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

QIcon BuildSmall()
{
    // The icon file first: it is the fish at the size asked for most. Built
    // from decoded pictures rather than files, so that no icon engine plugin
    // is looked for.
    QIcon icon;
    AddPicture(icon, QStringLiteral(":/assets/fish.ico"));
    for (const int size : {16, 22, 24}) {
        AddPicture(icon, QStringLiteral(":/assets/fish-%1.png").arg(size));
    }
    return icon;
}

} // namespace

// Each built once and never destroyed, so that no pixmap outlives the
// application object.
QIcon SmallFishIcon()
{
    static const QIcon* const icon = new QIcon(BuildSmall());
    return *icon;
}

QIcon FishIcon()
{
    static const QIcon* const icon = [] {
        auto* whole = new QIcon(SmallFishIcon());
        for (const int size : {48, 64, 128, 256}) {
            AddPicture(*whole, QStringLiteral(":/assets/fish-%1.png").arg(size));
        }
        return whole;
    }();
    return *icon;
}
