#include "app/PlatformChoice.h"

QByteArray PreferredPlatform(const QProcessEnvironment& environment) {
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    const bool wayland = environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
                         !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    if (wayland && x11)
        return QByteArrayLiteral("xcb");
    // No screen at all (a service, a terminal over ssh): the job still runs to its end unseen.
    if (!x11 && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return QByteArrayLiteral("offscreen");
    return {};
}
