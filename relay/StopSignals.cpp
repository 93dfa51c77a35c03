/*
 * Turns SIGTERM and SIGINT into received: Handle writes to pair[0], and the notifier watching
 * pair[1] wakes the event loop, drains the bytes and emits.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// At file scope because a signal handler is given no object, so there can be one StopSignals at a
// time.
int pair[2] = {-1, -1};

void Handle(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // A full pair already holds a byte the loop has yet to read: enough.
    [[maybe_unused]] const ssize_t written = ::write(pair[0], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until the non-blocking socket is empty, so several signals waiting together give
        // one received.
        while (::read(pair[1], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
}

StopSignals::~StopSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
}
