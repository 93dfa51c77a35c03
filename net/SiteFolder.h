#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What a request for a file of the page asks.
struct SiteRequest
{
    QByteArray method;
    QByteArray target; // as the request line gives it: /path?query
    QByteArray ifNoneMatch;
};

struct SiteResponse
{
    int status = 404;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // empty for HEAD, 304 and the refusals

    QByteArray Header(const QByteArray& name) const;
};

// The page's own files, served from one folder with the headers the page is
// meant to be served with (its content security policy, revalidation before
// each use, a tag of each file's bytes, no guessing of types). GET and HEAD
// only, and only for names inside the folder: no dot segment, encoded slash,
// backslash or NUL, and no symbolic link out of it.
class SiteFolder
{
public:
    explicit SiteFolder(const QString& folder);

    // The folder exists and holds the page's first file.
    bool IsUsable() const;
    const QString& Path() const { return root_; }

    SiteResponse Answer(const SiteRequest& request) const;

    static const QByteArray ContentSecurityPolicy;
    static const QByteArray CachePolicy;

private:
    QString root_; // canonical, empty when the folder is not there
};
