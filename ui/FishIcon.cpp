#include "FishIcon.h"

#include <QSize>
#include <QString>

QIcon FishIcon()
{
    // The icon file first: it is the fish at the size asked for most.
    QIcon icon(QStringLiteral(":/assets/fish.ico"));
    for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/assets/fish-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
