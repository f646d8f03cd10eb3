// The two file dialogs: Qt's own dialog with the program's filters, that
// lists a folder without reading any of its files, offers no way to delete or
// rename one, opens over the window, and leaves nothing behind once closed.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// A file dialog as the window's component: its mode and filters, and what it
// keeps between showings (the view the user chose, the size the user gave
// it). The dialog itself exists only while it is shown: made anew at each
// showing, so that its listing is the folder's as it is now, and gone once it
// closes, with the listing, its thread and every folder watch.
class TFileDialogComponent : public QObject {
  public:
    // A named open or save dialog, owned by owner and shown over it.
    TFileDialogComponent(QWidget* owner, const char* name, QFileDialog::AcceptMode mode);

    QFileDialog::AcceptMode Mode() const { return Mode_; }
    // The filters of both dialogs, in order; the first is selected whenever
    // one opens.
    static QStringList Filters();

    // Shows the dialog in initialDir with lastName offered; returns the
    // chosen file, or an empty string when the user cancels.
    QString Execute(const QString& initialDir, const QString& lastName);
    // The dialog while it is shown, else null.
    QFileDialog* Shown() const { return Shown_; }

  private:
    QWidget* Owner_;
    QFileDialog::AcceptMode Mode_;
    std::optional<QFileDialog::ViewMode> ViewMode_;
    QSize Wanted_;
    QPointer<QFileDialog> Shown_;
};
