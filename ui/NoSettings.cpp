#include "ui/NoSettings.h"

#include <QSettings>

void KeepNoSettings() {
    // Qt offers no switch for the dialog's saving; it goes through QSettings,
    // whose per-user folder can be moved. A folder under /dev/null can never
    // be created, for root neither, so QSettings finds the place unwritable
    // and silently keeps the values in memory for the run.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}
