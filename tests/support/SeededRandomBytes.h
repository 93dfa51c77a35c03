#pragma once

#include "RemoteSessionPorts.h"

#include <cstdint>
#include <random>

// Bytes a test can replay: the same seed gives the same salts, ids and tokens.
// Never the program's source, which is the operating system's.
class SeededRandomBytes final : public RandomBytes
{
public:
    explicit SeededRandomBytes(std::uint64_t seed) : engine_(seed) {}

    void Fill(std::span<std::uint8_t> bytes) override
    {
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(engine_());
        }
        filled += bytes.size();
    }

    std::size_t filled = 0;

private:
    std::mt19937_64 engine_;
};
