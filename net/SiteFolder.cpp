/*
 * Answers a request for a file with a complete response, or with a bare 405 or 404. Answer checks
 * the method, turns the target into a relative path, picks the content type by suffix, and reads
 * the file only once its resolved path is known to lie under the root. The root is resolved once,
 * in the constructor, but file contents are not cached: each answer reads the file afresh, so its
 * tag follows the bytes on disk.
 */
#include "SiteFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

const QByteArray SiteFolder::ContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
// Every file may be kept but is asked after again before each use: the files
// keep their names from build to build. No no-store, so that a browser may
// keep the page in its back/forward cache.
const QByteArray SiteFolder::CachePolicy = "no-cache";

namespace {

// Doubles as the list of what may be served: a suffix missing here is answered 404. Keys are
// matched by case, so "logo.PNG" is not found.
const std::map<QString, QByteArray>& Types()
{
    static const std::map<QString, QByteArray> types = {
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("webmanifest"), "application/manifest+json; charset=utf-8"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("ico"), "image/x-icon"},
    };
    return types;
}

SiteResponse Refusal(int status)
{
    SiteResponse response;
    response.status = status;
    // HTTP requires a 405 to list the methods that are allowed.
    if (status == 405) {
        response.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
    }
    return response;
}

// The path inside the folder a request's target names, or nothing for a
// target that is not one of the folder's names.
std::optional<QString> RelativePathOf(const QByteArray& target)
{
    if (!target.startsWith('/')) {
        return std::nullopt; // absolute-form or asterisk: not a file of ours
    }
    const QByteArray path =
        target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    QStringList names;
    // Split before decoding, so that an encoded slash stays within its name and is caught:
    // "/a%2Fb" gives the one name "a/b", and "/%2e%2e/x" gives "..". Both are refused.
    for (const QByteArray& encoded : path.mid(1).split('/')) {
        const QByteArray name = QByteArray::fromPercentEncoding(encoded);
        if (name == "." || name == ".." || name.contains('/') || name.contains('\\') ||
            name.contains('\0')) {
            return std::nullopt;
        }
        const QString text = QString::fromUtf8(name);
        // Bad bytes decode to replacement characters, which do not encode back to the same bytes.
        if (text.toUtf8() != name) {
            return std::nullopt; // not UTF-8: no file of the page is named so
        }
        names.append(text);
    }
    QString relative = names.join(u'/');
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html".
    if (relative.isEmpty() || relative.endsWith(u'/')) {
        relative += QStringLiteral("index.html");
    }
    return relative;
}

bool NamesTag(const QByteArray& header, const QByteArray& tag)
{
    for (QByteArray candidate : header.split(',')) {
        candidate = candidate.trimmed();
        // If-None-Match compares weakly, so the weak mark is ignored. The quotes are part of the
        // tag on both sides.
        if (candidate.startsWith("W/")) {
            candidate = candidate.mid(2);
        }
        if (candidate == tag || candidate == "*") {
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray SiteResponse::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

SiteFolder::SiteFolder(const QString& folder) : root_(QFileInfo(folder).canonicalFilePath()) {}

bool SiteFolder::IsUsable() const
{
    return !root_.isEmpty() && QFileInfo(root_).isDir() &&
           QFileInfo(root_ + QStringLiteral("/index.html")).isFile();
}

SiteResponse SiteFolder::Answer(const SiteRequest& request) const
{
    if (request.method != "GET" && request.method != "HEAD") {
        return Refusal(405);
    }
    const std::optional<QString> relative = RelativePathOf(request.target);
    if (!relative) {
        return Refusal(404);
    }
    const auto type = Types().find(QFileInfo(*relative).suffix());
    // An empty root must stop here: the prefix tested below would be "/", which every absolute
    // path starts with.
    if (root_.isEmpty() || type == Types().end()) {
        return Refusal(404);
    }
    // A symbolic link may point anywhere: only where it leads counts.
    const QFileInfo file(root_ + u'/' + *relative);
    const QString real = file.canonicalFilePath();
    // The slash keeps out a sibling folder: with the root "/srv/page", "/srv/page2/a.js" must not
    // pass.
    if (real.isEmpty() || !real.startsWith(root_ + u'/') || !QFileInfo(real).isFile()) {
        return Refusal(404);
    }
    QFile reader(real);
    if (!reader.open(QIODevice::ReadOnly)) {
        return Refusal(404);
    }
    const QByteArray body = reader.readAll();
    // The 32 digest bytes make 43 base64url characters; the first 22 carry 132 bits.
    const QByteArray tag =
        '"' +
        QCryptographicHash::hash(body, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .left(22) +
        '"';

    SiteResponse response;
    response.headers = {
        {"Content-Type", type->second},        {"Content-Security-Policy", ContentSecurityPolicy},
        {"Cache-Control", CachePolicy},        {"ETag", tag},
        {"X-Content-Type-Options", "nosniff"},
    };
    if (!request.ifNoneMatch.isEmpty() && NamesTag(request.ifNoneMatch, tag)) {
        response.status = 304;
        return response;
    }
    response.status = 200;
    // HEAD states the length GET would send, which is why the file is read for both.
    response.headers.append(
        qMakePair(QByteArray("Content-Length"), QByteArray::number(body.size())));
    if (request.method == "GET") {
        response.body = body;
    }
    return response;
}
