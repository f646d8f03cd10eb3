// The program's default error report and its plain message box.
#pragma once

#include <QString>

// The default error report: an error box titled with the application title
// whose text is the message, ending with a full stop.
void ShowException(const QString& message);

// A plain message box with one OK button, for a request the program refuses.
void ShowMessage(const QString& message);
