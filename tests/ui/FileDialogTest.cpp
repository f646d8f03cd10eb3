// The two file dialogs, driven as a user drives them: they list folders
// without reading the files in them, offer no way to delete or rename, open
// over the window and, once closed, leave the idle window asleep.
#include "job/CipherJob.h"
#include "tests/Patience.h"
#include "tests/ui/DialogScript.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/FileDialogs.h"
#include "ui/Main.h"
#include "ui/TickTimer.h"
#include "ui/Unit2.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <string>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// Closes a dialog that a failed step leaves up, so no test hangs on it.
auto CancelIfStillUp(QWidget* w) {
    return qScopeGuard([w] {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    });
}

// The file list the dialog shows: its list or its detail view.
QAbstractItemView* FileList(QFileDialog* dialog) {
    for (const char* name : {"listView", "treeView"}) {
        auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(name));
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

// Shows the dialog the folder with every file listed, as a user does by
// going there and choosing "All Files"; returns once the names are listed.
void ShowFolder(QFileDialog* dialog, const QString& folder, const QStringList& names) {
    dialog->setDirectory(folder);
    dialog->selectNameFilter(dialog->nameFilters().last());
    QAbstractItemView* view = FileList(dialog);
    QVERIFY(view);
    auto listed = [view] {
        QStringList found;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            found << view->model()->index(row, 0, view->rootIndex()).data().toString();
        found.sort();
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listed(), names, PatienceMs);
}

// Answers "No" to any message box that comes up, and notes its text.
class BoxWatcher : public QObject {
  public:
    QStringList Seen;
    BoxWatcher() {
        connect(&Timer_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Seen << box->text();
                box->done(QMessageBox::No);
            }
        });
        Timer_.start(5);
    }

  private:
    QTimer Timer_;
};

// A key as the desktop delivers it: to the open popup (the name field's
// completion list) if there is one, else to the focused widget; then a pause
// as between a person's keys, in which the dialog's listing catches up.
void KeyIntoDialog(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, char text = 0) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QVERIFY(target);
    if (text != 0)
        QTest::keyClick(target, text);
    else
        QTest::keyClick(target, key, modifiers);
    QTest::qWait(20);
}

// The folders the process asks the kernel to watch, over all its inotify
// instances.
int InotifyWatches() {
    int watches = 0;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName("/proc/self/fd/" + fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0 || std::string(target) != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.toStdString());
        std::string line;
        while (std::getline(info, line))
            watches += line.rfind("inotify wd:", 0) == 0;
    }
    return watches;
}

// The threads that list folders for a dialog: Qt names each after its
// class, cut to the kernel's 15 characters.
int GathererThreads() {
    int threads = 0;
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm("/proc/self/task/" + task.toStdString() + "/comm");
        std::string name;
        std::getline(comm, name);
        threads += name.rfind("QFileInfoGather", 0) == 0;
    }
    return threads;
}

// The rows the dialog's file list shows so far.
int Listed(QFileDialog* dialog) {
    QAbstractItemView* view = FileList(dialog);
    return view ? view->model()->rowCount(view->rootIndex()) : 0;
}

enum class TTyped { Taken, Stays };

// A file dialog as a keyboard user answers it: the name field has the focus
// when it comes up; select what it offers, type over it, press Return. The
// dialog must then close (Taken), or stay up, as it does on a folder's name.
DialogScript::Step TypeName(const QString& text, TTyped expected = TTyped::Taken) {
    return [text, expected](QWidget* w) {
        auto cancel = CancelIfStillUp(w);
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == dialog, PatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), FileNameField(dialog), PatienceMs);
        KeyIntoDialog(Qt::Key_A, Qt::ControlModifier);
        for (const char c : text.toLocal8Bit())
            KeyIntoDialog(Qt::Key_unknown, {}, c);
        KeyIntoDialog(Qt::Key_Return);
        if (expected == TTyped::Taken) {
            QVERIFY2(!dialog->isVisible(),
                     qPrintable(dialog->windowTitle() + " did not take " + text + "; it shows " +
                                dialog->directory().absolutePath()));
        } else {
            QTest::qWait(100);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->directory().absolutePath(), text);
            QVERIFY(FileNameField(dialog)->text().isEmpty());
            cancel.dismiss();
        }
    };
}

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listingAFolderReadsNoneOfItsFiles();
    void noKeyOrMenuDeletesOrRenamesAFile_data();
    void noKeyOrMenuDeletesOrRenamesAFile();
    void saveDialogRefusesAMissingFolder();
    void typedNameIsTaken_data();
    void typedNameIsTaken();
    void sideBarOffersTheProgramsFolderAndTheUsersOwn();
    void dialogsOpenCentredOverTheWindow_data();
    void dialogsOpenCentredOverTheWindow();
    void closedDialogLeavesNothingWatching_data();
    void closedDialogLeavesNothingWatching();

  private:
    QTemporaryDir Dir_;
    QString Path(const QString& name) const { return Dir_.filePath(name); }
};

void FileDialogTest::initTestCase() {
    QVERIFY(Dir_.isValid());
}

void FileDialogTest::init() {
    OpenProgramWindows();
}

void FileDialogTest::cleanup() {
    CloseProgramWindows();
}

void FileDialogTest::listingAFolderReadsNoneOfItsFiles() {
    // Typing a file by its contents means reading it, which blocks for good on
    // a file like /proc/kmsg. A file without an extension whose first bytes
    // say PDF is one that Qt's own dialog opens to type it.
    const QString folder = Path("listed");
    QDir().mkpath(folder);
    WriteFile(folder + "/report", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    WriteFile(folder + "/notes.txt", "plain words\n");
    WriteFile(folder + "/page", "<!DOCTYPE html><html></html>\n");

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                                IN_OPEN | IN_ACCESS) >= 0);

    QStringList opened;
    QString reportType;
    auto look = [&](QWidget* w) {
        auto cancel = CancelIfStillUp(w);
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        ShowFolder(dialog, folder, {"notes.txt", "page", "report"});
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // The Type column is filled by the same look at each file as the icons.
        QTRY_VERIFY_WITH_TIMEOUT(!model->type(model->index(folder + "/report")).isEmpty(),
                                 PatienceMs);
        reportType = model->type(model->index(folder + "/report"));
        QTest::qWait(100);
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    opened << QString::fromLocal8Bit(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        QTest::keyClick(w, Qt::Key_Escape);
    };
    for (TFileDialogComponent* dialog : {Form1->OpenDialog1, Form1->SaveDialog1}) {
        opened.clear();
        DialogScript script{look};
        QVERIFY(dialog->Execute(folder, {}).isEmpty());
        QVERIFY(script.Done());
        QVERIFY2(opened.isEmpty(),
                 qPrintable(dialog->objectName() + " read: " + opened.join(", ")));
        QVERIFY2(!reportType.contains("PDF"), qPrintable(reportType));
    }
}

void FileDialogTest::noKeyOrMenuDeletesOrRenamesAFile_data() {
    QTest::addColumn<bool>("saveDialog");
    QTest::newRow("open dialog") << false;
    QTest::newRow("save dialog") << true;
}

void FileDialogTest::noKeyOrMenuDeletesOrRenamesAFile() {
    QFETCH(bool, saveDialog);
    const QString folder = Path("keep");
    QDir().mkpath(folder);
    WriteFile(folder + "/victim.txt", "precious");
    WriteFile(Path("source.txt"), "source");

    BoxWatcher boxes;
    QStringList menuEntries;
    bool newFolderOffered = false;
    bool editing = false;
    auto tryToDelete = [&](QWidget* w) {
        auto cancel = CancelIfStillUp(w);
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        ShowFolder(dialog, folder, {"victim.txt"});
        dialog->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == dialog, PatienceMs);
        QAbstractItemView* view = FileList(dialog);
        const QModelIndex victim = view->model()->index(0, 0, view->rootIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(victim).center());
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), PatienceMs);
        QCOMPARE(view->currentIndex(), victim);
        // Delete, and Ctrl+D (part of the Delete sequence on Linux desktops).
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
        QTest::qWait(50);
        // F2 renames in Qt's file list.
        QTest::keyClick(view, Qt::Key_F2);
        // An editor opened on the name would have taken the focus.
        QWidget* focus = QApplication::focusWidget();
        editing = focus && focus->parentWidget() == view->viewport();
        if (editing)
            QTest::keyClick(focus, Qt::Key_Escape);
        // The right-click menu, read while it is up, then closed.
        // Polled by a timer that ends with this step, so it never outlives it.
        QTimer menuReader;
        connect(&menuReader, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (action->isVisible() && action->isEnabled() && !action->isSeparator())
                        menuEntries << action->text();
                }
                menu->close();
            }
        });
        menuReader.start(20);
        const QPoint at = view->visualRect(victim).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at,
                                    view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &menuEvent);
        QVERIFY2(!menuEntries.isEmpty(), "no right-click menu came up");
        auto* newFolder = dialog->findChild<QAction*>(QStringLiteral("qt_new_folder_action"));
        newFolderOffered = newFolder && newFolder->isVisible() && newFolder->isEnabled();
        QTest::keyClick(w, Qt::Key_Escape);
    };
    DialogScript script;
    if (saveDialog)
        script.Add(ChooseFile(Path("source.txt")));
    script.Add(tryToDelete);
    Form1->EncryptButtonClick();
    QVERIFY(script.Done());

    QVERIFY2(boxes.Seen.isEmpty(), qPrintable("asked: " + boxes.Seen.join(" | ")));
    QVERIFY(!editing);
    QVERIFY2(!menuEntries.contains("&Delete") && !menuEntries.contains("&Rename"),
             qPrintable(menuEntries.join(", ")));
    QCOMPARE(newFolderOffered, saveDialog);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"victim.txt"}));
    QVERIFY(!varnholt::JobFilesOpen());
}

void FileDialogTest::typedNameIsTaken_data() {
    QTest::addColumn<bool>("abandoned");
    QTest::addColumn<bool>("throughTheFolder");
    QTest::addColumn<QString>("typed");
    QTest::newRow("full path, after commands in a folder and its subfolder")
        << false << false << "files/A/three.txt";
    QTest::newRow("full path, after a command abandoned at Save As")
        << true << false << "files/A/three.txt";
    QTest::newRow("bare name, after typing the folder's path to go there")
        << true << true << "three.txt";
}

void FileDialogTest::typedNameIsTaken() {
    // Keyboard users type the name of a listed file and press Return; the
    // dialog must take it, whatever it showed before.
    QFETCH(bool, abandoned);
    QFETCH(bool, throughTheFolder);
    QFETCH(QString, typed);
    // Folders of their own, each the first in its parent, as a user's are:
    // the dialog selects each folder of a typed path as its name is typed.
    QTemporaryDir home;
    const QString folder = home.filePath("files/A");
    QVERIFY(QDir().mkpath(folder + "/other"));
    for (const char* name : {"one.txt", "three.txt", "other/two.txt"})
        WriteFile(folder + "/" + name, "text");
    // Earlier commands, their names typed as well.
    if (abandoned) {
        DialogScript script{TypeName(folder + "/one.txt"), CancelDialog()};
        Form1->EncryptButtonClick();
        QVERIFY(script.Done());
    } else {
        for (const char* name : {"one", "other/two"}) {
            DialogScript script{TypeName(folder + "/" + name + ".txt"),
                                TypeName(folder + "/" + name + ".enc")};
            Form1->EncryptButtonClick();
            QVERIFY(script.Done());
            QTRY_VERIFY_WITH_TIMEOUT(!Form1->EncryptTimer->isActive(), 30000);
        }
    }

    DialogScript script;
    if (throughTheFolder)
        script.Add(TypeName(folder, TTyped::Stays));
    QStringList chosen;
    script.Add([&](QWidget* w) {
        TypeName(typed.contains('/') ? home.filePath(typed) : typed)(w);
        // Closed, and still there until its command goes on.
        chosen = qobject_cast<QFileDialog*>(w)->selectedFiles();
    });
    script.Add(CancelDialog());
    Form1->EncryptButtonClick();
    QVERIFY(script.Done());
    QCOMPARE(chosen, QStringList(folder + "/three.txt"));
}

void FileDialogTest::saveDialogRefusesAMissingFolder() {
    WriteFile(Path("plain.txt"), "plain");
    const QString missing = Path("missing/out.txt");
    SeenBox seen;
    bool stayedOpen = false;
    DialogScript script{
        ChooseFile(Path("plain.txt")),
        [&](QWidget* w) {
            auto cancel = CancelIfStillUp(w);
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            QLineEdit* edit = FileNameField(dialog);
            QVERIFY(edit);
            dialog->activateWindow();
            edit->setFocus();
            edit->setText(missing);
            QTest::keyClick(edit, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
        },
        AnswerBox(QMessageBox::Ok, &seen),
    };
    Form1->EncryptButtonClick();
    QVERIFY(script.Done());
    QVERIFY2(seen.Text.contains("Folder not found."), qPrintable(seen.Text));
    QVERIFY(stayedOpen);
    // The command stopped at the cancelled dialog: nothing made, nothing open.
    QVERIFY(!QFileInfo::exists(Path("missing")));
    QVERIFY(!varnholt::JobFilesOpen());
}

void FileDialogTest::sideBarOffersTheProgramsFolderAndTheUsersOwn() {
    // A home with Documents and Downloads but no Desktop.
    const QString home = Path("home");
    for (const char* folder : {"Documents", "Downloads"})
        QVERIFY(QDir().mkpath(home + "/" + folder));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    QList<QUrl> offered;
    DialogScript script{[&](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w))
            offered = dialog->sidebarUrls();
        QTest::keyClick(w, Qt::Key_Escape);
    }};
    Form1->EncryptButtonClick();
    QVERIFY(script.Done());
    const QList<QUrl> expected = {
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath()), QUrl::fromLocalFile(home),
        QUrl::fromLocalFile(home + "/Documents"), QUrl::fromLocalFile(home + "/Downloads")};
    QCOMPARE(offered, expected);
}

void FileDialogTest::dialogsOpenCentredOverTheWindow_data() {
    QTest::addColumn<bool>("moved");
    // Near the screen's corner, where a dialog of Qt's size would not fit
    // centred; and where the user has moved it, where one does.
    QTest::newRow("where the window starts") << false;
    QTest::newRow("moved to the screen's middle") << true;
}

void FileDialogTest::dialogsOpenCentredOverTheWindow() {
    QFETCH(bool, moved);
    WriteFile(Path("centre.txt"), "centre");
    const QRect screen = Form1->screen()->availableGeometry();
    if (moved) {
        Form1->move(screen.center() - QPoint(40, 40));
        QTRY_VERIFY_WITH_TIMEOUT(Form1->geometry().contains(screen.center()), PatienceMs);
    }
    QList<QRect> seen;
    DialogScript script{[&](QWidget* w) {
                            seen << w->frameGeometry();
                            ChooseFile(Path("centre.txt"))(w);
                        },
                        [&](QWidget* w) {
                            seen << w->frameGeometry();
                            QTest::keyClick(w, Qt::Key_Escape);
                        }};
    Form1->EncryptButtonClick();
    QVERIFY(script.Done());
    QCOMPARE(seen.size(), 2);
    const QPoint centre = Form1->frameGeometry().center();
    for (const QRect& dialog : seen) {
        const QString where = QStringLiteral("dialog at %1,%2 %3x%4, the window's centre %5,%6")
                                  .arg(dialog.x())
                                  .arg(dialog.y())
                                  .arg(dialog.width())
                                  .arg(dialog.height())
                                  .arg(centre.x())
                                  .arg(centre.y());
        QVERIFY2((dialog.center() - centre).manhattanLength() <= 4, qPrintable(where));
        QVERIFY2(screen.contains(dialog), qPrintable(where));
        // Still a dialog to work in.
        QVERIFY2(dialog.width() >= 400 && dialog.height() >= 300, qPrintable(where));
    }
}

void FileDialogTest::closedDialogLeavesNothingWatching_data() {
    QTest::addColumn<bool>("elsewhere");
    // The folder every dialog first opens in, as a user meets it.
    QTest::newRow("the executable's folder") << false;
    QTest::newRow("another folder") << true;
}

void FileDialogTest::closedDialogLeavesNothingWatching() {
    QFETCH(bool, elsewhere);
    const QString folder = Path("elsewhere");
    QDir().mkpath(folder);
    WriteFile(folder + "/seen.txt", "seen");
    for (const auto command : {&TForm1::EncryptButtonClick, &TForm1::DecryptButtonClick}) {
        {
            // Gone before the checks: the script polls for dialogs.
            DialogScript script{[&](QWidget* w) {
                auto cancel = CancelIfStillUp(w);
                auto* dialog = qobject_cast<QFileDialog*>(w);
                QVERIFY(dialog);
                if (elsewhere)
                    ShowFolder(dialog, folder, {"seen.txt"});
                else
                    QTRY_VERIFY_WITH_TIMEOUT(Listed(dialog) > 0, PatienceMs);
                QTest::keyClick(w, Qt::Key_Escape);
            }};
            (Form1->*command)();
            QVERIFY(script.Done());
        }
        // What the closed dialog still asks the kernel to tell it, and what
        // would read the folder again: nothing.
        QCOMPARE(InotifyWatches(), 0);
        QCOMPARE(GathererThreads(), 0);
        QVERIFY(Form1->findChildren<QFileSystemModel*>().isEmpty());
    }
}

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
