/*
 * Fills a span four bytes at a time with words from the system's generator.
 */
#include "SystemRandomBytes.h"

#include <QRandomGenerator>

#include <cstring>

void SystemRandomBytes::Fill(std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const quint32 word = QRandomGenerator::system()->generate();
        // The last word may be cut: 7 bytes take 4, then 3.
        const std::size_t take = std::min(sizeof word, bytes.size() - done);
        std::memcpy(bytes.data() + done, &word, take);
        done += take;
    }
}
