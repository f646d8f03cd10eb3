#include "ui/Application.h"

#include "ui/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <sys/prctl.h>

QString ApplicationHelpFile;

QString ApplicationTitleFor(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

QString LocateHelpFile() {
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(VARNHOLT_HELP_NAME);
    const QString beside = exeDir.filePath(name);
    // Relative to the executable, so an installed tree works from any prefix.
    const QString installed =
        QDir::cleanPath(exeDir.filePath(QStringLiteral(VARNHOLT_HELP_DIR_FROM_BIN "/") + name));
    for (const QString& candidate : {beside, installed}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    const QString inDataFolders = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral(VARNHOLT_DATA_SUBDIR "/") + name);
    return inDataFolders.isEmpty() ? installed : inDataFolders;
}

void RequestPreciseTimerWakeups() {
    // Best effort: a refusal only costs some ticks per second.
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void EndProgram() {
    // exit, not quit: quit goes through closing every other window first and
    // was seen to leave the loop running with the About box up. Outside a
    // message loop (a test driving the window) exit would only make the next
    // loop, a modal dialog's, return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}
