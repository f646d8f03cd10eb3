// Answers the modal dialogs a command opens, as a user would: one step per
// dialog, in the order they come up, each seen through the application's
// active modal widget. A step whose check fails, and a dialog that comes up
// when no step is left, fail the test and close that dialog, so the command
// returns and the test reports at once instead of hanging.
#pragma once

#include "tests/Patience.h"
#include "ui/Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

class DialogScript : public QObject {
  public:
    using Step = std::function<void(QWidget*)>;

    explicit DialogScript(std::initializer_list<Step> steps = {}) : Steps_(steps) { Schedule(); }

    void Add(Step step) { Steps_.push_back(std::move(step)); }
    bool Done() const { return Steps_.empty(); }
    // The object names of the dialogs answered, in order.
    QStringList Seen;

  private:
    void Schedule() {
        QTimer::singleShot(5, this, [this] { Poll(); });
    }

    void Poll() {
        // Polls go on while a step runs: a step that opens a nested dialog
        // (the replace prompt under the save dialog) is still inside its call.
        Schedule();
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == Busy_)
            return;
        Seen << w->objectName();
        if (Steps_.empty()) {
            Close(w);
            QTest::qFail(
                qPrintable("unexpected dialog " + w->objectName() + ": " + w->windowTitle()),
                __FILE__, __LINE__);
            return;
        }
        Step step = std::move(Steps_.front());
        Steps_.pop_front();
        QPointer<QWidget> outer = Busy_;
        QPointer<QWidget> found = w;
        Busy_ = w;
        step(w);
        Busy_ = outer;
        if (QTest::currentTestFailed() && found && found->isVisible())
            Close(found);
    }

    static void Close(QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

    std::deque<Step> Steps_;
    QPointer<QWidget> Busy_;
};

// Qt's file dialog has no public access to its name field and its listing;
// its private child names stay in this file.
inline QLineEdit* FileNameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The names the dialog lists in its current folder, sorted.
inline QStringList ListedNames(QFileDialog* dialog) {
    QStringList names;
    if (auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
    }
    names.sort();
    return names;
}

// A file dialog: go to the file's folder, type its name, wait until the
// dialog offers its button, and press Enter.
inline DialogScript::Step ChooseFile(const QString& path) {
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, qPrintable("expected a file dialog, got " + w->objectName()));
        QLineEdit* edit = FileNameField(dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(edit && buttons);
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen
                                                  ? QDialogButtonBox::Open
                                                  : QDialogButtonBox::Save);
        QVERIFY(accept);
        // Type the name, then wait until the dialog has looked it up in the
        // folder's listing, which loads in the background: retype the last
        // letter until it has. (Never through an empty field: the dialog
        // takes that for its current folder and keeps that selected.)
        // Our files are no text files: list them all, as a user would.
        dialog->selectNameFilter(dialog->nameFilters().last());
        // The field must have the focus, as when a user types: only then does
        // the dialog drop the list's earlier selection for the typed name.
        dialog->activateWindow();
        edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), PatienceMs);
        const QStringList chosen(QDir::cleanPath(path));
        QTRY_VERIFY_WITH_TIMEOUT((edit->setText(path.chopped(1)), edit->setText(path),
                                  accept->isEnabled() && dialog->selectedFiles() == chosen),
                                 PatienceMs);
        QTest::mouseClick(accept, Qt::LeftButton);
        QVERIFY2(!dialog->isVisible(), qPrintable("the file dialog did not take " + path));
    };
}

// Any dialog: Escape.
inline DialogScript::Step CancelDialog() {
    return [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
}

struct SeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
    bool operator==(const SeenBox&) const = default;
};

inline char* toString(const SeenBox& box) {
    return QTest::toString(QStringLiteral("[%1] \"%2\" icon %3, %4 button(s)")
                               .arg(box.Title, box.Text)
                               .arg(int(box.Icon))
                               .arg(box.Buttons));
}

// What the default error report shows for a message: QCOMPARE(seen, ErrorBox("Disk full.")).
inline SeenBox ErrorBox(const QString& text) {
    return {ApplicationTitle(), text, QMessageBox::Critical, 1};
}

// The plain box of a refused request.
inline SeenBox RefusalBox(const QString& text) {
    return {ApplicationTitle(), text, QMessageBox::NoIcon, 1};
}

// A message box: note what it says, then click one of its buttons.
inline DialogScript::Step AnswerBox(QMessageBox::StandardButton answer, SeenBox* seen = nullptr) {
    return [answer, seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, qPrintable("expected a message box, got " + w->objectName()));
        if (seen)
            *seen = {box->windowTitle(), box->text(), box->icon(),
                     static_cast<int>(box->buttons().size())};
        QAbstractButton* button = box->button(answer);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
}
