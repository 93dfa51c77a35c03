/*
 * Computes HMAC-SHA-256 through Qt for code that works with spans, wrapping the inputs as byte
 * arrays and copying the result into a fixed-size digest.
 */
#pragma once

#include "RemoteSessionPorts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

// The desktop's seal port, on Qt's own HMAC over its SHA-256.
class QtHmacSha256 final : public HmacSha256
{
public:
    Sha256Digest Mac(std::span<const std::uint8_t> key,
                     std::span<const std::uint8_t> message) const override
    {
        // Qt takes the message first and the key second, the reverse of this method's parameters.
        const QByteArray mac = QMessageAuthenticationCode::hash(Bytes(message), Bytes(key),
                                                                QCryptographicHash::Sha256);
        Sha256Digest digest{};
        std::copy_n(reinterpret_cast<const std::uint8_t*>(mac.constData()), digest.size(),
                    digest.begin());
        return digest;
    }

private:
    static QByteArray Bytes(std::span<const std::uint8_t> bytes)
    {
        // Nothing is copied: the array points into the span, whose bytes must outlive it, as they
        // do during Mac.
        return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size()));
    }
};
