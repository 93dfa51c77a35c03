#pragma once

#include "RemoteSessionPorts.h"

// The desktop's random port: the operating system's source, through Qt. The
// session's salts, its id and the link's token are drawn here.
class SystemRandomBytes final : public RandomBytes
{
public:
    void Fill(std::span<std::uint8_t> bytes) override;
};
