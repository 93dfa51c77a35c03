#pragma once

#include <QImage>
#include <QString>

#include "SideThread.h"

// Every picture built into the program is decoded once before the window
// opens: a missing image plugin or a damaged resource would otherwise leave
// the boards blank without a word.
namespace PictureCheck {

// The sentence saying what is wrong with the first picture under `root` (a
// resource folder) that does not decode, in the language in use and ready
// for the terminal; an empty string when every one of them decodes.
QString FirstFailure(const QString& root = QStringLiteral(":/assets"));

// The same check on a thread of its own, for the program to do other work
// meanwhile; what it finds is read with get().
SideThread<QString> Start(const QString& root = QStringLiteral(":/assets"));

// A picture the check decoded, handed over once so that the window does not
// decode it again; a null image when the check did not keep it.
QImage Take(const QString& path);

// Decodes a picture by the format its suffix names, so that Qt loads that one
// image plugin instead of asking every plugin whether it can read the file.
QImage Decode(const QString& path, QString* error = nullptr);

} // namespace PictureCheck
