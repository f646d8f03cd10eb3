// Program entry: the application, its help file, the main window, the About
// box (hidden), and the message loop until the main window closes.
#include "system/ProcessDefences.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/NoSettings.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt ends a program it cannot give a display with a fatal message about
// plugins and reinstalling; a user needs to hear that there is no display.
void NoDisplay(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg)
        return;
    std::fputs("Varnholt: no display to open a window on (DISPLAY and WAYLAND_DISPLAY name "
               "none that answers): start it in a desktop session, or use varnholt-cli, which "
               "needs none.\n",
               stderr);
    std::_Exit(1);
}

} // namespace

int main(int, char** argv) {
    // Before anything else: no write anywhere may end the process by a signal.
    varnholt::InstallProcessDefences();
    KeepNoSettings();
    // The program takes no options, Qt's own (-reverse, -qwindowtitle, ...)
    // included: Qt sees the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(NoDisplay);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    // The desktop entry's id: desktops group the window with its launcher by
    // it (the Wayland app id), and the launcher entry's progress names it.
    // packaging/CMakeLists.txt says why it is this one.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.varnholt.Varnholt"));
    // The class in WM_CLASS, which the entry's StartupWMClass names; without
    // it the class follows the name the program was started by ("varnholt").
    QCoreApplication::setApplicationName(QStringLiteral("Varnholt"));
    ApplicationHelpFile = LocateHelpFile();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/varnholt.png")));

    Form1 = new TForm1();
    AboutBox = new TAboutBox();
    Form1->show();

    const int result = QApplication::exec();
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    return result;
}
