#include "ui/Main.h"

#include "format/CodePage.h"
#include "format/JobSettings.h"
#include "format/Transforms.h"
#include "ui/Application.h"
#include "ui/Config.h"
#include "ui/Controls.h"
#include "ui/ErrorReport.h"
#include "ui/FileDialogs.h"
#include "ui/Gauge.h"
#include "ui/JobProgress.h"
#include "ui/Look.h"
#include "ui/PasswordEvents.h"
#include "ui/TickTimer.h"
#include "ui/Unit2.h"
#include "ui/WindowFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <exception>

TForm1* Form1 = nullptr;

namespace {

using varnholt::Direction;

// Runs one handler so that no exception reaches the event loop: every
// failure goes to the default error report.
template <typename F> void Guarded(F&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unexpected error"));
    }
}

QString WithTrailingSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // The controls and the menu come from Main.ui. What follows is what a form
    // cannot hold: the release in the caption, a font in pixels with its
    // fallbacks, the check boxes' style, timers, dialogs and connections.
    setupUi(this);
    setWindowTitle(QStringLiteral("Varnholt v" VARNHOLT_RELEASE));
    setFont(WindowFont());
    for (QCheckBox* box : {BitFlipperCheckBox, SubstitutionCheckBox})
        box->setStyle(CheckBoxStyle(this));
    // A label sizes itself to its caption; 49 pixels was that size in the old
    // face and would cut the colon off in an Arial-metric one.
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    PasswordEdit->installEventFilter(this);
    KeepPasswordsInTheirFields();

    JobProgress_ = new TJobProgress(this, Gauge1);

    OpenDialog1 = new TFileDialogComponent(this, "OpenDialog1", QFileDialog::AcceptOpen);
    SaveDialog1 = new TFileDialogComponent(this, "SaveDialog1", QFileDialog::AcceptSave);

    EncryptTimer = new TTickTimer(this);
    EncryptTimer->setObjectName(QStringLiteral("EncryptTimer"));
    DecryptTimer = new TTickTimer(this);
    DecryptTimer->setObjectName(QStringLiteral("DecryptTimer"));
    for (TTickTimer* timer : {EncryptTimer, DecryptTimer})
        timer->setInterval(1);
    RequestPreciseTimerWakeups();

    connect(EncryptButton, &QToolButton::clicked, this, &TForm1::EncryptButtonClick);
    connect(Encrypt1, &QAction::triggered, this, &TForm1::EncryptButtonClick);
    connect(DecryptButton, &QToolButton::clicked, this, &TForm1::DecryptButtonClick);
    connect(Decrypt1, &QAction::triggered, this, &TForm1::DecryptButtonClick);
    // clicked, not toggled: only the user's change, by mouse or keyboard.
    connect(SubstitutionCheckBox, &QCheckBox::clicked, this, &TForm1::SubstitutionCheckBoxClick);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(Contents1, &QAction::triggered, this, &TForm1::Contents1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(EncryptTimer, &TTickTimer::timeout, this, &TForm1::EncryptTimerTimer);
    connect(DecryptTimer, &TTickTimer::timeout, this, &TForm1::DecryptTimerTimer);

    // The window has a fixed size: the client area plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(212, 109);
    PlaceFrameAt(this, {212, 109});
    SetFrameHints(this, TTitleButtons::SystemMenuAndClose);

    Surroundings_.emplace(varnholt::JobSurroundings{
        .SetTimerEnabled =
            [this](Direction direction, bool enabled) {
                TTickTimer* timer = direction == Direction::Encrypt ? EncryptTimer : DecryptTimer;
                if (enabled)
                    timer->start();
                else
                    timer->stop();
            },
        .Level1 = [this] { return BitFlipperCheckBox->isChecked(); },
        .Level2 = [this] { return SubstitutionCheckBox->isChecked(); },
        .Progress =
            [this](int percent) {
                Gauge1->SetProgress(percent);
                JobProgress_->Reached(varnholt::JobBytesWritten());
            },
        .Finished =
            [this] {
                JobProgress_->Finished();
                Unlock();
            },
        .Report =
            [](const varnholt::EInOutError& e) { ShowException(QString::fromLocal8Bit(e.what())); },
    });

    FormCreate();
}

TForm1::~TForm1() {
    // No tick may reach a half-destroyed window; the surroundings' owner then
    // abandons the job and removes the surroundings.
    EncryptTimer->stop();
    DecryptTimer->stop();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate() {
    const QString exeDir = WithTrailingSeparator(QCoreApplication::applicationDirPath());
    OpenInitialDir_ = exeDir;
    SaveInitialDir_ = exeDir;
}

void TForm1::EncryptButtonClick() {
    Guarded([this] { StartCommand(Direction::Encrypt); });
}

void TForm1::DecryptButtonClick() {
    Guarded([this] { StartCommand(Direction::Decrypt); });
}

void TForm1::ForgetHover() {
    // A modal dialog takes the pointer's leave from the button it was over
    // when the command started; without it the button stays drawn hovered.
    for (QWidget* button :
         {static_cast<QWidget*>(EncryptButton), static_cast<QWidget*>(DecryptButton)}) {
        if (button->underMouse() &&
            !button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
        }
    }
}

void TForm1::StartCommand(Direction direction) {
    const auto forget = qScopeGuard([this] { ForgetHover(); });
    // A shortcut can arrive while a job runs only if the lock failed; never
    // start a second job over the first one's files.
    if (EncryptTimer->isActive() || DecryptTimer->isActive())
        return;

    // In the code page the user's language had on the original platform,
    // where their files were enciphered.
    const std::u32string password = PasswordEdit->text().toStdU32String();
    const int codePage = varnholt::CodePageOfEnvironment();
    if (RefusedCharacters(direction, password, codePage))
        return;
    // The sum as Level 2 takes it: already reduced to the shift, which the
    // job's reduction keeps as it is.
    varnholt::PasswordSum = varnholt::ShiftOfPassword(password, codePage);
    Gauge1->SetProgress(0);

    const QString source = OpenDialog1->Execute(OpenInitialDir_, OpenFileName_);
    if (source.isEmpty())
        return;
    OpenFileName_ = source;
    OpenInitialDir_ = WithTrailingSeparator(QFileInfo(source).absolutePath());

    varnholt::OpenSource(QFile::encodeName(source).toStdString());
    try {
        const QString dest = SaveDialog1->Execute(SaveInitialDir_, SaveFileName_);
        if (dest.isEmpty()) {
            varnholt::AbandonJob();
            return;
        }
        SaveFileName_ = dest;
        const std::string destName = QFile::encodeName(dest).toStdString();
        bool same = varnholt::IsSameFile(varnholt::SourceFile, destName);
        if (!same) {
            // Checked again on the opened file, before anything is cut: the
            // name may have been made to lead to the source meanwhile.
            try {
                varnholt::CreateDestination(destName);
            } catch (const varnholt::ESameFile&) {
                same = true;
            }
        }
        if (same) {
            varnholt::AbandonJob();
            ShowMessage(QString::fromUtf8(varnholt::ESameFile::Text));
            return;
        }
    } catch (...) {
        varnholt::AbandonJob();
        throw;
    }
    varnholt::StartJob(direction);
    JobProgress_->Started(varnholt::SourceSize);
    Lock();
}

bool TForm1::RefusedCharacters(Direction direction, std::u32string_view password, int codePage) {
    // A character the code page lacks would count as '?', so that every
    // password with such characters in the same places made the same file.
    // Only that refusal of the common check applies here: the window still
    // copies with no level or with an empty password, as it always did, and
    // deciphers a file made with such a password, which counted as '?'.
    if (!SubstitutionCheckBox->isChecked() || password.empty())
        return false;
    const varnholt::SettingsCheck check =
        varnholt::CheckSettings(direction, {.Level1 = true, .Level2 = true}, password, codePage);
    if (check.Refusal.empty())
        return false;
    QString text = QString::fromStdString(check.Refusal);
    text[0] = text[0].toUpper();
    ShowMessage(text + QLatin1Char('.'));
    return true;
}

void TForm1::Lock() {
    SetCommandsEnabled(false);
}

void TForm1::Unlock() {
    SetCommandsEnabled(true);
}

void TForm1::SetCommandsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{EncryptButton, DecryptButton,
                                                      BitFlipperCheckBox, SubstitutionCheckBox})
        w->setEnabled(enabled);
    Encrypt1->setEnabled(enabled);
    Decrypt1->setEnabled(enabled);
    // The password field only ever serves Level 2.
    PasswordEdit->setEnabled(enabled && SubstitutionCheckBox->isChecked());
}

void TForm1::SubstitutionCheckBoxClick() {
    Guarded([this] { PasswordEdit->setEnabled(SubstitutionCheckBox->isChecked()); });
}

void TForm1::Exit1Click() {
    Guarded([this] { close(); });
}

void TForm1::Contents1Click() {
    Guarded([] {
        // The desktop's viewer opens it. When none starts (no xdg-open, no
        // browser), the user is told rather than left waiting.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ApplicationHelpFile)))
            ShowMessage(QStringLiteral("The help page %1 could not be opened: no program to "
                                       "show it was found.")
                            .arg(QDir::toNativeSeparators(ApplicationHelpFile)));
    });
}

void TForm1::About1Click() {
    Guarded([] {
        if (!AboutBox)
            return;
        AboutBox->show();
        AboutBox->raise();
        AboutBox->activateWindow();
    });
}

void TForm1::EncryptTimerTimer() {
    Guarded([] { varnholt::JobTick(Direction::Encrypt); });
}

void TForm1::DecryptTimerTimer() {
    Guarded([] { varnholt::JobTick(Direction::Decrypt); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    // The main window's end is the program's end, whatever else is shown
    // and whether or not a job runs.
    EncryptTimer->stop();
    DecryptTimer->stop();
    EndProgram();
}

void TForm1::changeEvent(QEvent* event) {
    // The focus shows whenever the window is active, not only after a Tab:
    // Qt hides it while the focus came by activation, and the window is used
    // from the keyboard, with Level 1 focused at start.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focused = focusWidget())
            focused->update();
    }
    QMainWindow::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A focused line edit claims Ctrl+E, Ctrl+D, Ctrl+X and Ctrl+A for its
    // own editing keys; the menu's shortcuts come first in this window.
    if (watched == PasswordEdit && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : {Encrypt1, Decrypt1, Exit1, Contents1, About1}) {
            if (action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
