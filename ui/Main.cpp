#include "Main.h"

#include "CodePage.h"
#include "Controls.h"
#include "Gauge.h"
#include "JobProgress.h"
#include "Platform.h"
#include "TickTimer.h"
#include "Transforms.h"
#include "Unit2.h"
#include "WindowFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <exception>

TForm1* Form1 = nullptr;

namespace {

using varnholt::Direction;

const QStringList DialogFilters = {
    QStringLiteral("Text Files (*.txt)"),
    QStringLiteral("Executables (*.exe)"),
    // "*.*" matches only names with a dot on Linux; "*" lists every file.
    QStringLiteral("All Files (*)"),
};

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

// Check boxes with the classic 13-pixel box and a narrow gap before the
// caption, so the captions fit the widths the window was laid out with.
class TCheckBoxStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* CheckBoxStyle(QObject* owner) {
    auto* style = new TCheckBoxStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(owner);
    return style;
}

QString WithTrailingSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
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
    dialog->setNameFilters(DialogFilters);
    return dialog;
}

// Shows a file dialog in its folder with its last name; returns the chosen
// file, or an empty string when the user cancels.
QString RunFileDialog(QFileDialog* dialog, const QString& initialDir, const QString& lastName) {
    dialog->setDirectory(initialDir);
    dialog->selectNameFilter(DialogFilters.first());
    // An absolute name also opens its own folder, as the old dialogs did.
    if (!lastName.isEmpty())
        dialog->selectFile(lastName);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Names a control, so tests and accessibility tools find it, and puts it at
// its place in its parent.
template <typename W> W* Placed(W* control, const char* name, QRect geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Varnholt v0.96b"));
    setFont(WindowFont());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(146, 135);
    setCentralWidget(client);

    GroupBox1 = Placed(new QGroupBox(QStringLiteral("Encryption Type"), client), "GroupBox1",
                       {0, 0, 145, 65});

    BitFlipperCheckBox = Placed(new QCheckBox(QStringLiteral("Level 1 (Bit Flipper)"), GroupBox1),
                                "BitFlipperCheckBox", {16, 24, 113, 17});

    SubstitutionCheckBox =
        Placed(new QCheckBox(QStringLiteral("Level 2 (Subsititution)"), GroupBox1),
               "SubstitutionCheckBox", {16, 40, 123, 17});
    for (QCheckBox* box : {BitFlipperCheckBox, SubstitutionCheckBox})
        box->setStyle(CheckBoxStyle(this));

    Label1 = new QLabel(QStringLiteral("Password:"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A label sizes itself to its caption; 49 pixels was that size in the old
    // face and would cut the colon off in an Arial-metric one.
    Label1->setGeometry(0, 72, std::max(49, Label1->sizeHint().width()), 13);

    PasswordEdit = Placed(new QLineEdit(client), "PasswordEdit", {52, 72, 93, 21});
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setEnabled(false);
    PasswordEdit->setAccessibleName(QStringLiteral("Password"));
    Label1->setBuddy(PasswordEdit);
    PasswordEdit->installEventFilter(this);

    Panel1 = Placed(new TPanel(client, TBevelCut::Raised), "Panel1", {16, 96, 114, 24});
    EncryptButton = Placed(new TSpeedButton(QStringLiteral("Encrypt"), Panel1), "EncryptButton",
                           {2, 2, 55, 20});
    DecryptButton = Placed(new TSpeedButton(QStringLiteral("Decrypt"), Panel1), "DecryptButton",
                           {57, 2, 55, 20});

    Gauge1 = Placed(new TGauge(client), "Gauge1", {0, 122, 146, 13});
    JobProgress_ = new TJobProgress(this, Gauge1);

    setTabOrder(BitFlipperCheckBox, SubstitutionCheckBox);
    setTabOrder(SubstitutionCheckBox, PasswordEdit);

    auto* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Encrypt1 = File1->addAction(QStringLiteral("&Encrypt"));
    Encrypt1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Decrypt1 = File1->addAction(QStringLiteral("&Decrypt"));
    Decrypt1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Contents1 = Help1->addAction(QStringLiteral("&Contents"));
    Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    HowtoUseHelp1 = Help1->addSeparator();
    About1 = Help1->addAction(QStringLiteral("&About..."));
    About1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    const std::pair<QAction*, const char*> actionNames[] = {
        {Encrypt1, "Encrypt1"}, {Decrypt1, "Decrypt1"},   {N1, "N1"},
        {Exit1, "Exit1"},       {Contents1, "Contents1"}, {HowtoUseHelp1, "HowtoUseHelp1"},
        {About1, "About1"}};
    for (const auto& [action, name] : actionNames) {
        action->setObjectName(QLatin1String(name));
        // The shortcuts work whichever control has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }

    OpenDialog1 = MakeFileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen);
    SaveDialog1 = MakeFileDialog(this, "SaveDialog1", QFileDialog::AcceptSave);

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

    varnholt::SetJobSurroundings({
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
                JobProgress_->Advanced(varnholt::BytesWritten);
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
    // The job's surroundings point into this window; a later window (or none)
    // must not be reached through them.
    EncryptTimer->stop();
    DecryptTimer->stop();
    varnholt::SetJobSurroundings({});
    varnholt::AbandonJob();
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

void TForm1::StartCommand(Direction direction) {
    // A shortcut can arrive while a job runs only if the lock failed; never
    // start a second job over the first one's files.
    if (EncryptTimer->isActive() || DecryptTimer->isActive())
        return;

    const std::vector<std::uint8_t> password =
        varnholt::ToWindows1252(PasswordEdit->text().toStdU32String());
    varnholt::PasswordSum = varnholt::ComputePasswordSum(password);
    Gauge1->SetProgress(0);

    const QString source = RunFileDialog(OpenDialog1, OpenInitialDir_, OpenFileName_);
    if (source.isEmpty())
        return;
    OpenFileName_ = source;
    OpenInitialDir_ = WithTrailingSeparator(QFileInfo(source).absolutePath());

    varnholt::OpenSource(QFile::encodeName(source).toStdString());
    try {
        const QString dest = RunFileDialog(SaveDialog1, SaveInitialDir_, SaveFileName_);
        if (dest.isEmpty()) {
            varnholt::AbandonJob();
            return;
        }
        SaveFileName_ = dest;
        const std::string destName = QFile::encodeName(dest).toStdString();
        if (varnholt::IsSameFile(varnholt::SourceFile, destName)) {
            varnholt::AbandonJob();
            ShowMessage(QStringLiteral("Source and destination file must be different"));
            return;
        }
        varnholt::CreateDestination(destName);
    } catch (...) {
        varnholt::AbandonJob();
        throw;
    }
    varnholt::StartJob(direction);
    JobProgress_->Started(varnholt::SourceSize);
    Lock();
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
        // The desktop's viewer opens it; whether it could is not examined.
        QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFileToOpen()));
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
    // exit, not quit: quit goes through closing every other window first and
    // was seen to leave the loop running with the About box up.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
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
