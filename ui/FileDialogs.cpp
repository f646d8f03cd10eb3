#include "FileDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeySequence>
#include <QMimeDatabase>
#include <QShortcut>

#include <algorithm>

namespace {

// Icons and the Type column from the name and the file's kind only. Qt's
// own provider sniffs a file's first bytes to type it, which blocks for good
// on a file such as /proc/kmsg and then holds the MIME database's lock that
// the user-interface thread waits for.
class TNameOnlyIconProvider : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo& info) const override {
        if (info.isRoot())
            return QStringLiteral("Drive");
        if (info.isDir())
            return QStringLiteral("Folder");
        // By extension, and for devices, pipes and sockets by their kind:
        // both come from the name and stat, never from the contents.
        const QMimeType mime = Mime_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

  private:
    QMimeDatabase Mime_;
};

QAbstractFileIconProvider* NameOnlyIconProvider() {
    // Shared by every dialog for the whole run: a dialog's listing thread
    // may still ask it while the dialog is being destroyed.
    static auto* provider = new TNameOnlyIconProvider;
    return provider;
}

// Takes away every way the dialog has to delete or rename a file: Ctrl+D is
// the Decrypt key and also, on Linux desktops, part of Qt's Delete sequence
// in the file list. The save dialog keeps New Folder.
void OfferNoFileChanges(QFileDialog* dialog) {
    if (dialog->acceptMode() == QFileDialog::AcceptOpen)
        dialog->setOption(QFileDialog::ReadOnly);
    // Qt's names for its private Rename and Delete menu entries. Hidden, as
    // the dialog enables them again each time it shows its menu.
    for (const char* name : {"qt_delete_action", "qt_rename_action"}) {
        if (auto* action = dialog->findChild<QAction*>(QLatin1String(name))) {
            action->setVisible(false);
            action->setEnabled(false);
            action->setShortcuts({});
        }
    }
    const QList<QKeySequence> deleteKeys = QKeySequence::keyBindings(QKeySequence::Delete);
    for (QShortcut* shortcut : dialog->findChildren<QShortcut*>()) {
        const QList<QKeySequence> keys = shortcut->keys();
        const bool deletes = std::any_of(keys.begin(), keys.end(), [&](const QKeySequence& key) {
            return deleteKeys.contains(key);
        });
        if (deletes) {
            shortcut->setEnabled(false);
            shortcut->setKeys(QList<QKeySequence>{});
        }
    }
    // No renaming by F2 and no moving files by dragging them onto a folder.
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
        if (view->objectName() != QLatin1String("listView") &&
            view->objectName() != QLatin1String("treeView"))
            continue;
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        view->setDragEnabled(false);
    }
}

} // namespace

const QStringList& DialogFilters() {
    static const QStringList filters = {
        QStringLiteral("Text Files (*.txt)"),
        QStringLiteral("Executables (*.exe)"),
        // "*.*" matches only names with a dot on Linux; "*" lists every file.
        QStringLiteral("All Files (*)"),
    };
    return filters;
}

QFileDialog* MakeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(name));
    // Qt's own dialog behaves the same on every desktop: filters, initial
    // folder, remembered name and the replace prompt.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setWindowTitle(mode == QFileDialog::AcceptOpen ? QStringLiteral("Open")
                                                           : QStringLiteral("Save As"));
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilters(DialogFilters());
    dialog->setIconProvider(NameOnlyIconProvider());
    OfferNoFileChanges(dialog);
    return dialog;
}

QString RunFileDialog(QFileDialog* dialog, const QString& initialDir, const QString& lastName) {
    dialog->setDirectory(initialDir);
    dialog->selectNameFilter(DialogFilters().first());
    // An absolute name also opens its own folder, as the old dialogs did.
    if (!lastName.isEmpty())
        dialog->selectFile(lastName);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
