#pragma once

#include <QtGlobal>

// Guards the construction of the application object. Without a display Qt
// ends a start with a fatal message, which aborts and may leave a core file;
// under the guard that fatal message becomes one plain sentence on stderr and
// exit status 1. The other messages of the start are held back and passed on
// when the guard is released, so that a failed start says one thing only.
class PlatformGuard
{
public:
    PlatformGuard();
    ~PlatformGuard();
    PlatformGuard(const PlatformGuard&) = delete;
    PlatformGuard& operator=(const PlatformGuard&) = delete;

    // The application is up: restore Qt's message handling.
    void Release();

private:
    bool released_ = false;
};
