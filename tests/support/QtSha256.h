/*
 * Computes SHA-256 digests through QCryptographicHash behind the Sha256 interface.
 */
#pragma once

#include "RemoteSessionPorts.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

// The desktop's digest port, on Qt's own SHA-256.
class QtSha256 final : public Sha256
{
public:
    Sha256Digest Digest(std::span<const std::uint8_t> bytes) const override
    {
        // Wraps the caller's bytes without copying them, which holds because data is not used
        // after this call returns.
        const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<qsizetype>(bytes.size()));
        const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        Sha256Digest digest{};
        // The count comes from digest, which the hash's 32 bytes must cover.
        std::copy_n(reinterpret_cast<const std::uint8_t*>(hash.constData()), digest.size(),
                    digest.begin());
        return digest;
    }
};
