/*
 * Registers the built-in font resource with Qt; a negative id means failure.
 */
#include "BundledFont.h"

#include <QFontDatabase>
#include <QString>

bool BundledFont::Register()
{
    return QFontDatabase::addApplicationFont(QString::fromLatin1(Resource)) >= 0;
}
