#include "Platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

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

namespace {

QWidget* MessageParent() {
    // The window the user works in, so the box is centred on it and modal to it.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

} // namespace

void ShowException(const QString& message) {
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok,
                    MessageParent());
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

void ShowMessage(const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), message, QMessageBox::Ok,
                    MessageParent());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

QFont WindowFont() {
    QFont font;
    // "MS Sans Serif" where it exists; else the Arial-metric faces. The common
    // fallback, DejaVu Sans, is too wide for the check boxes' captions.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    // 8 point at 96 dpi; in device-independent pixels so high-DPI scaling
    // scales it with the layout.
    font.setPixelSize(11);
    return font;
}

void RequestPreciseTimerWakeups() {
    // Best effort: a refusal only costs some ticks per second.
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
