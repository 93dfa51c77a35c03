#include "PictureCheck.h"

#include "Language.h"
#include "TerminalTexts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace {

// A sentence of TerminalTexts in the language in use.
QString Sentence(std::string_view japanese)
{
    const std::string_view shown = Language::Tr(japanese);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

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

SideThread<QString> PictureCheck::Start(const QString& root)
{
    return SideThread<QString>([root] { return FirstFailure(root); });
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
    QList<QFileInfo> pictures;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        if (pictureSuffixes.contains(files.fileInfo().suffix().toLower())) {
            pictures.append(files.fileInfo());
        }
    }
    if (pictures.isEmpty()) {
        return Sentence(TerminalTexts::NoPictures).arg(root);
    }
    // The plain drawings first, as the window is built from them meanwhile,
    // and the small ones before the large: the title-bar fish and the cells
    // are wanted first, the large fish only after the first frame.
    const auto dense = [](const QFileInfo& picture) {
        return picture.fileName().contains(QLatin1String("@2x"));
    };
    std::sort(pictures.begin(), pictures.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        return std::tuple(dense(a), a.size(), a.filePath()) <
               std::tuple(dense(b), b.size(), b.filePath());
    });
    QStringList paths;
    for (const QFileInfo& picture : pictures) {
        paths.append(picture.filePath());
    }
    for (const QString& path : paths) {
        QString error;
        const QImage image = Decode(path, &error);
        if (image.isNull()) {
            return Sentence(TerminalTexts::PictureUndecodable)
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
