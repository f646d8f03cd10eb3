#include "ui/FileDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>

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

// Drops what the name field's completion left selected outside the folder
// shown. As a path is typed, Qt selects each folder on it in the file list
// and deselects the one before; when a folder and its parent sit at the same
// row of their own folders, the selection model reports the new one as not
// selected while that deselection is pending, so it is never deselected and
// is still there at Return. The dialog then takes it for the chosen folder,
// goes there and empties the field. A user can select only what the list
// shows, so anything outside the folder shown is such a leftover.
void DropSelectionOutsideTheFolder(QFileDialog* dialog) {
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view || !view->selectionModel())
        return;
    QItemSelectionModel* selection = view->selectionModel();
    // By the ranges: the rows it reports miss the very folder at fault.
    const QItemSelection ranges = selection->selection();
    for (const QItemSelectionRange& range : ranges) {
        if (range.parent() != view->rootIndex())
            selection->select(QItemSelection(range.topLeft(), range.bottomRight()),
                              QItemSelectionModel::Deselect);
    }
}

// Qt's dialog with one rule of the old save dialog added: the folder must
// exist. Qt would accept a name in a missing folder, and the command would
// then fail on it with "File not found."; here the dialog says so and stays
// open, as the open dialog does for a missing file.
class TFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        DropSelectionOutsideTheFolder(this);
        if (acceptMode() == AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                const QString folder = chosen.absolutePath();
                if (!chosen.isDir() && !QFileInfo(folder).isDir()) {
                    QMessageBox::warning(
                        this, windowTitle(),
                        QStringLiteral("%1\nFolder not found.\nPlease verify the correct "
                                       "folder name was given.")
                            .arg(QDir::toNativeSeparators(folder)));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

// The side bar: the program's folder, where the dialogs first open, and the
// user's own folders that exist, so that one click gets them home from
// wherever the program is installed.
QList<QUrl> SidebarFolders() {
    QStringList folders = {QCoreApplication::applicationDirPath(), QDir::homePath()};
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::DesktopLocation,
                                QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            folders << folder;
    }
    QList<QUrl> urls;
    for (const QString& folder : folders) {
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(folder));
        if (!urls.contains(url))
            urls << url;
    }
    return urls;
}

// The filters of both dialogs; the first is selected whenever one opens.
const QStringList& DialogFilters() {
    static const QStringList filters = {
        QStringLiteral("Text Files (*.txt)"),
        QStringLiteral("Executables (*.exe)"),
        // "*.*" matches only names with a dot on Linux; "*" lists every file.
        QStringLiteral("All Files (*)"),
    };
    return filters;
}

// Centres the dialog's frame over the window's, on the window's screen. The
// window starts near the screen's corner, where a dialog of Qt's size would
// stick out and be pushed into the corner; there the dialog is made as much
// smaller as it takes to sit centred, down to the least it needs. The frame
// the window manager will add is taken to be as wide as the window's.
QSize PlaceOver(QWidget* dialog, QWidget* window, QSize wanted) {
    const QScreen* screen = window->screen();
    if (!screen)
        return wanted;
    const QRect area = screen->availableGeometry();
    const QRect over = window->frameGeometry();
    const QPoint centre = over.center();
    const QSize frame = over.size() - window->size();
    const int roomX = 2 * std::min(centre.x() - area.left(), area.right() - centre.x());
    const int roomY = 2 * std::min(centre.y() - area.top(), area.bottom() - centre.y());
    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    const QSize size = wanted.boundedTo(QSize(roomX, roomY) - frame).expandedTo(least);
    dialog->resize(size);
    QRect placed(QPoint(), size + frame);
    placed.moveCenter(centre);
    // Where even the least does not fit, the screen's edge wins.
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    dialog->move(placed.topLeft());
    return size;
}

TFileDialog* NewFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode,
                           const QString& folder) {
    // Qt makes the desktop's own dialog alongside its own, hidden, from the
    // start unless told not to before the first dialog is made: a GTK one
    // lists and watches the first folder it is given for as long as it lives.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto* dialog = new TFileDialog(parent, QString(), folder);
    dialog->setObjectName(name);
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

} // namespace

TFileDialogComponent::TFileDialogComponent(QWidget* owner, const char* name,
                                           QFileDialog::AcceptMode mode)
    : QObject(owner), Owner_(owner), Mode_(mode) {
    setObjectName(QLatin1String(name));
}

QStringList TFileDialogComponent::Filters() {
    return DialogFilters();
}

QString TFileDialogComponent::Execute(const QString& initialDir, const QString& lastName) {
    QPointer<TFileDialog> dialog = NewFileDialog(Owner_, objectName(), Mode_, initialDir);
    // What the user chose in the last one: the list or the details, its size.
    if (ViewMode_)
        dialog->setViewMode(*ViewMode_);
    const QSize wanted = Wanted_.isValid() ? Wanted_ : dialog->sizeHint();
    const QSize placed = PlaceOver(dialog, Owner_->window(), wanted);
    dialog->setDirectory(initialDir);
    // Made anew at each opening: a folder made since the last one shows up.
    dialog->setSidebarUrls(SidebarFolders());
    dialog->selectNameFilter(DialogFilters().first());
    // An absolute name also opens its own folder, as the old dialogs did.
    if (!lastName.isEmpty())
        dialog->selectFile(lastName);
    Shown_ = dialog;
    const int answer = dialog->exec();
    // The window, and this with it, may have gone while the dialog was up.
    if (!dialog)
        return {};
    Shown_ = nullptr;
    ViewMode_ = dialog->viewMode();
    // A size only the user can have made stays wanted, wherever the window is.
    Wanted_ = dialog->size() != placed ? dialog->size() : wanted;
    const QStringList files = dialog->selectedFiles();
    // Its listing, the thread that reads it and the folders it watches go
    // with it: nothing of a closed dialog wakes the idle program.
    delete dialog;
    // Qt's dialog leaves its folder and history behind for the next one,
    // which then was seen never to list a folder typed into its name field:
    // each dialog starts afresh, from what this component keeps.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .remove(QStringLiteral("FileDialog"));
    if (answer != QDialog::Accepted || files.isEmpty())
        return {};
    return files.first();
}
