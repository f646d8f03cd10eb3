// What the windows need of the desktop beyond Qt's widgets: the application's
// title and help file, its default error report, the plain message box and the
// window font.
#pragma once

#include <QFont>
#include <QString>

// The application's help-file setting: fixed at start-up, an absolute path
// whose last element is the help file's name.
extern QString ApplicationHelpFile;

// The title derived from an executable's path: its file name without the
// extension, the first letter as it is and the rest in lower case.
QString ApplicationTitleFor(const QString& executablePath);
// The running program's title; message boxes carry it in their title bar.
QString ApplicationTitle();

// Where the Contents command finds the help file: beside the executable
// first (the build tree), else the installed place.
QString HelpFileToOpen();

// The default error report: an error box titled with the application title
// whose text is the message, ending with a full stop.
void ShowException(const QString& message);

// A plain message box with one OK button, for a request the program refuses.
void ShowMessage(const QString& message);

// The windows' font: 8 point at 96 dpi, on a face with the metrics the
// layout was drawn for (Helvetica/Arial widths), so every caption fits.
QFont WindowFont();

// Asks the kernel to wake the calling (user-interface) thread as close to its
// timers' deadlines as it can. The toolkit waits in whole milliseconds, so
// every default 50 us of slack makes a 1 ms timer's ticks drift later.
void RequestPreciseTimerWakeups();
