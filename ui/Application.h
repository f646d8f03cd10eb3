// The application's set-up and lifetime policy: its title, its help file, how
// precisely its timers wake, and how it ends.
#pragma once

#include <QString>

// The application's help-file setting: fixed at start-up, an absolute path
// whose last element is the help file's name.
extern QString ApplicationHelpFile;

// The title derived from an executable's path: its file name without the
// extension, the first letter as it is and the rest in lower case.
QString ApplicationTitleFor(const QString& executablePath);
// The running program's title; message boxes carry it in their title bar.
QString ApplicationTitle();

// Where the help file is, looked up once at start-up: beside the executable
// (the build tree), under the prefix the executable is installed in, then in
// the desktop's data folders. When it is nowhere, the installed place, so
// the setting is always an absolute path.
QString LocateHelpFile();

// Asks the kernel to wake the calling (user-interface) thread as close to its
// timers' deadlines as it can. The toolkit waits in whole milliseconds, so
// every default 50 us of slack makes a 1 ms timer's ticks drift later.
void RequestPreciseTimerWakeups();

// Ends the program's message loop, whatever other windows are shown. The main
// window's end is the program's end, and this is the one place that ends it.
void EndProgram();
