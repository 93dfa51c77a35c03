#include "PictureCheck.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStringList>

QString PictureCheck::FirstFailure(const QString& root)
{
    // Other resources, such as fonts, may share the folder.
    static const QStringList pictureSuffixes{QStringLiteral("gif"), QStringLiteral("ico"),
                                             QStringLiteral("png")};
    QStringList paths;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (pictureSuffixes.contains(QFileInfo(path).suffix().toLower())) {
            paths.append(path);
        }
    }
    if (paths.isEmpty()) {
        return QStringLiteral("no built-in pictures were found in %1").arg(root);
    }
    paths.sort();
    for (const QString& path : paths) {
        QImageReader reader(path);
        if (reader.read().isNull()) {
            return QStringLiteral("the built-in picture %1 cannot be decoded (%2)")
                .arg(QFileInfo(path).fileName(), reader.errorString());
        }
    }
    return {};
}
