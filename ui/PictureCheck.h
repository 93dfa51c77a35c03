#pragma once

#include <QString>

// Every picture built into the program is decoded once before the window
// opens: a missing image plugin or a damaged resource would otherwise leave
// the boards blank without a word.
namespace PictureCheck {

// What is wrong with the first picture under `root` (a resource folder) that
// does not decode, or an empty string when every one of them does.
QString FirstFailure(const QString& root = QStringLiteral(":/assets"));

} // namespace PictureCheck
