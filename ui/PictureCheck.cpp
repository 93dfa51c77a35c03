#include "PictureCheck.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QStringList>

#include <algorithm>

namespace {

// Filled by the check, perhaps on its own thread, while the window is built.
QMutex keptLock;
QHash<QString, QImage> kept;

} // namespace

QImage PictureCheck::Decode(const QString& path, QString* error)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    // Otherwise a format without a plugin of its own (PNG is built in) has
    // every plugin loaded to be asked first.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() && error != nullptr) {
        *error = reader.errorString();
    }
    return image;
}

std::future<QString> PictureCheck::Start(const QString& root)
{
    return std::async(std::launch::async, [root] { return FirstFailure(root); });
}

QImage PictureCheck::Take(const QString& path)
{
    const QMutexLocker locker(&keptLock);
    return kept.take(path);
}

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
    // The plain drawings first: the window is built from them meanwhile.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const bool aDense = a.contains(QLatin1String("@2x"));
        const bool bDense = b.contains(QLatin1String("@2x"));
        return aDense != bDense ? bDense : a < b;
    });
    for (const QString& path : paths) {
        QString error;
        const QImage image = Decode(path, &error);
        if (image.isNull()) {
            return QStringLiteral("the built-in picture %1 cannot be decoded (%2)")
                .arg(QFileInfo(path).fileName(), error);
        }
        // The dense drawings are needed on dense screens only; there they
        // are decoded again when first painted.
        if (!path.contains(QLatin1String("@2x"))) {
            const QMutexLocker locker(&keptLock);
            kept.insert(path, image);
        }
    }
    return {};
}
