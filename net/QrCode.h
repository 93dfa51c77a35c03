#pragma once

#include <QByteArray>

#include <vector>

// A QR code as a square of modules, true where a module is dark, without the
// quiet zone around it: whoever draws it leaves four modules of light around.
struct QrMatrix
{
    int size = 0; // modules on a side; 0 when the text could not be encoded
    std::vector<bool> dark;

    bool At(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

// The text as bytes, at error correction level M (a screen seen at an angle
// loses a little of the code); the smallest version that holds it.
QrMatrix EncodeQr(const QByteArray& text);
