#include "ui/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

void SendUpdate(const QVariantMap& properties) {
    // The entry is named by the desktop file; without one no launcher can match it.
    const QString desktopId = QGuiApplication::desktopFileName();
    if (desktopId.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/varnholt"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << QStringLiteral("application://%1.desktop").arg(desktopId) << properties;
    bus.send(signal);
}

} // namespace

void ShowLauncherProgress(double fraction) {
    SendUpdate({{QStringLiteral("progress"), qBound(0.0, fraction, 1.0)},
                {QStringLiteral("progress-visible"), true}});
}

void ClearLauncherProgress() {
    SendUpdate({{QStringLiteral("progress"), 0.0}, {QStringLiteral("progress-visible"), false}});
}
