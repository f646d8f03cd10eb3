// The two file dialogs: Qt's own dialog with the program's filters, that
// lists a folder without reading any of its files and offers no way to
// delete or rename one.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// Makes a named open or save dialog, owned by parent.
QFileDialog* MakeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode);

// Shows a file dialog in its folder with its last name; returns the chosen
// file, or an empty string when the user cancels.
QString RunFileDialog(QFileDialog* dialog, const QString& initialDir, const QString& lastName);
