#include "QrCode.h"

#include <qrencode.h>

#include <memory>

QrMatrix EncodeQr(const QByteArray& text)
{
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || text.contains('\0')) {
        return {};
    }
    QrMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(static_cast<std::size_t>(code->width) * code->width);
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) {
        // The lowest bit of each byte is the module's colour; the others say
        // which part of the symbol it belongs to.
        matrix.dark[i] = (code->data[i] & 1) != 0;
    }
    return matrix;
}
