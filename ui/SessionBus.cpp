/*
 * Sets the bus address to a disabled one, but only if the environment names none and the runtime
 * folder holds no socket called bus.
 */
#include "SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

void KeepSessionBusFromAutolaunching()
{
    // An address that is set but empty counts as none.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus
    {
    };
    if (!runtimeDir.isEmpty() && ::stat((runtimeDir + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode)) {
        return; // the library connects to the user bus there by itself
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
