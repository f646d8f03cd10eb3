#include "Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QString HelpFileToOpen() {
    const QString name = QFileInfo(ApplicationHelpFile).fileName();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    return ApplicationHelpFile;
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
