// The two file dialogs: Qt's own dialog with the program's filters, that
// lists a folder without reading any of its files, offers no way to delete or
// rename one, opens over the window, and watches no folder while it is not
// shown.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// Makes a named open or save dialog, owned by parent, not shown.
QFileDialog* MakeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode);

// Shows the file dialog in its folder with its last name; returns the chosen
// file, or an empty string when the user cancels. The dialog shown is a new
// one, made in place of dialog (which is deleted), so that its listing is
// the folder's as it is now; once closed it stays as dialog, watching nothing.
QString RunFileDialog(QFileDialog*& dialog, const QString& initialDir, const QString& lastName);
