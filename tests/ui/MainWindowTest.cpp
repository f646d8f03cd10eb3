// The main window driven as a user drives it: clicks, keys and the real modal
// dialogs, on the offscreen platform.
#include "job/CipherJob.h"
#include "tests/Patience.h"
#include "tests/ui/DialogScript.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Application.h"
#include "ui/Config.h"
#include "ui/Controls.h"
#include "ui/Gauge.h"
#include "ui/Main.h"
#include "ui/TickTimer.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Pattern(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return data;
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Descriptors open on files in the temporary folder, where every test's files
// lie. Qt's own (the dialogs' watchers, event pipes, a font or icon being
// read) come and go on other threads and are not the job's.
int OpenDescriptors() {
    const QString temporary = QFileInfo(QDir::tempPath()).canonicalFilePath() + '/';
    const QDir fds("/proc/self/fd");
    int count = 0;
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(temporary))
            ++count;
    return count;
}

// Keys go to the active window, as on a desktop: a closed dialog hands the
// activation back to the main window only on a later event.
void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    Form1->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == Form1 &&
                                 QGuiApplication::focusWindow() == Form1->windowHandle(),
                             PatienceMs);
    QTest::keyClick(target, key, modifiers);
}

constexpr char TestsLocale[] = "C.UTF-8";

bool JobRunning() {
    return Form1->EncryptTimer->isActive() || Form1->DecryptTimer->isActive();
}

// Receives the URL that the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> Urls;
  public slots:
    void openUrl(const QUrl& url) { Urls << url; }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowHasItsFixedGeometryAndCaptions();
    void everyCaptionFits();
    void tabMovesBetweenTheLevelsAndThePassword();
    void focusShowsFromTheStart();
    void levelTwoEnablesThePassword();
    void roundTripThroughTheWindow();
    void passwordTakesTheCodePageOfTheLanguage_data();
    void passwordTakesTheCodePageOfTheLanguage();
    void characterOutsideTheCodePageIsNamed_data();
    void characterOutsideTheCodePageIsNamed();
    void gaugeFollowsTheJob();
    void lockDuringAJobAndUnlockAfter_data();
    void lockDuringAJobAndUnlockAfter();
    void menuShortcutsWinOverThePasswordField_data();
    void menuShortcutsWinOverThePasswordField();
    void sameFileIsRefused_data();
    void sameFileIsRefused();
    void unreadableSourceIsReported();
    void uncreatableDestinationIsReported_data();
    void uncreatableDestinationIsReported();
    void failedJobIsReportedAndUnlocks();
    void cancellingTheSourceDialog();
    void cancellingTheDestinationDialog();
    void dialogsStartWhereTheyShould();
    void allFilesListsNamesWithoutADot();
    void contentsOpensTheHelpFile_data();
    void contentsOpensTheHelpFile();
    void failedContentsSaysSo();
    void gaugeFollowsThePalette_data();
    void gaugeFollowsThePalette();
    void screenReadersFindTheControls();
    void closingTheWindowEndsTheProgram_data();
    void closingTheWindowEndsTheProgram();

  private:
    // Runs one command through its two dialogs; returns with the job started.
    void RunCommand(QAction* command, const QString& source, const QString& dest);
    void WaitForJobEnd();

    QTemporaryDir Dir_;
    QString Path(const QString& name) const { return Dir_.filePath(name); }
};

void MainWindowTest::initTestCase() {
    QVERIFY(Dir_.isValid());
    // Passwords are taken in the code page of the user's language: the
    // tests' own sums are Western, whatever the locale they are run in.
    qputenv("LC_ALL", TestsLocale);
}

void MainWindowTest::init() {
    OpenProgramWindows();
}

void MainWindowTest::cleanup() {
    CloseProgramWindows();
}

void MainWindowTest::RunCommand(QAction* command, const QString& source, const QString& dest) {
    DialogScript script{ChooseFile(source), ChooseFile(dest)};
    if (QFileInfo::exists(dest))
        script.Add(AnswerBox(QMessageBox::Yes));
    command->trigger();
    QVERIFY(script.Done());
    QVERIFY(JobRunning());
}

void MainWindowTest::WaitForJobEnd() {
    QTRY_VERIFY_WITH_TIMEOUT(!JobRunning(), 30000);
}

void MainWindowTest::windowHasItsFixedGeometryAndCaptions() {
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Varnholt v0.96b"));
    QCOMPARE(Form1->pos(), QPoint(212, 109));
    const int menuHeight = Form1->menuBar()->height();
    QCOMPARE(Form1->centralWidget()->geometry(), QRect(0, menuHeight, 146, 135));
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    QCOMPARE(Form1->size(), QSize(146, 135 + menuHeight));
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);

    struct Control {
        const char* name;
        QRect geometry;
        QString caption;
    };
    const Control controls[] = {
        {"GroupBox1", {0, 0, 145, 65}, "Encryption Type"},
        {"BitFlipperCheckBox", {16, 24, 113, 17}, "Level 1 (Bit Flipper)"},
        {"SubstitutionCheckBox", {16, 40, 123, 17}, "Level 2 (Subsititution)"},
        {"PasswordEdit", {52, 72, 93, 21}, ""},
        {"Panel1", {16, 96, 114, 24}, ""},
        {"EncryptButton", {2, 2, 55, 20}, "Encrypt"},
        {"DecryptButton", {57, 2, 55, 20}, "Decrypt"},
        {"Gauge1", {0, 122, 146, 13}, ""},
    };
    for (const Control& c : controls) {
        auto* w = Form1->findChild<QWidget*>(QLatin1String(c.name));
        QVERIFY2(w, c.name);
        QCOMPARE(w->geometry(), c.geometry);
        if (auto* box = qobject_cast<QGroupBox*>(w))
            QCOMPARE(box->title(), c.caption);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(button->text(), c.caption);
    }
    auto* label = Form1->findChild<QLabel*>("Label1");
    QCOMPARE(label->text(), QStringLiteral("Password:"));
    QCOMPARE(label->pos(), QPoint(0, 72));
    QCOMPARE(Form1->PasswordEdit->echoMode(), QLineEdit::Password);

    // The start state: levels off, password off and empty, commands on, 0%.
    QVERIFY(!Form1->BitFlipperCheckBox->isChecked());
    QVERIFY(!Form1->SubstitutionCheckBox->isChecked());
    QVERIFY(!Form1->PasswordEdit->isEnabled());
    QVERIFY(Form1->PasswordEdit->text().isEmpty());
    QCOMPARE(Form1->Gauge1->Progress(), 0);
    QVERIFY(!JobRunning());

    struct Item {
        const char* name;
        QString caption;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {"Encrypt1", "&Encrypt", QKeySequence("Ctrl+E")},
        {"Decrypt1", "&Decrypt", QKeySequence("Ctrl+D")},
        {"Exit1", "E&xit", QKeySequence("Ctrl+X")},
        {"Contents1", "&Contents", QKeySequence("F1")},
        {"About1", "&About...", QKeySequence("Ctrl+A")},
    };
    for (const Item& i : items) {
        auto* action = Form1->findChild<QAction*>(QLatin1String(i.name));
        QVERIFY2(action, i.name);
        QCOMPARE(action->text(), i.caption);
        QCOMPARE(action->shortcut(), i.shortcut);
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(Form1->File1->title(), QStringLiteral("&File"));
    QCOMPARE(Form1->Help1->title(), QStringLiteral("&Help"));
    QVERIFY(Form1->N1->isSeparator());
    QVERIFY(Form1->HowtoUseHelp1->isSeparator());

    for (TTickTimer* timer : {Form1->EncryptTimer, Form1->DecryptTimer}) {
        QCOMPARE(timer->interval(), 1);
        QVERIFY(!timer->isActive());
    }
}

void MainWindowTest::everyCaptionFits() {
    for (QCheckBox* box : {Form1->BitFlipperCheckBox, Form1->SubstitutionCheckBox}) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        QVERIFY2(text.right() < box->width(), qPrintable(box->text()));
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= text.width(),
                 qPrintable(box->text()));
    }
    auto* label = Form1->findChild<QLabel*>("Label1");
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QVERIFY(label->geometry().right() < Form1->PasswordEdit->x());
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(Form1->EncryptButton),
                                    static_cast<QAbstractButton*>(Form1->DecryptButton)})
        QVERIFY(button->sizeHint().width() <= button->width());
    QVERIFY(Form1->GroupBox1->fontMetrics().horizontalAdvance(Form1->GroupBox1->title()) <
            Form1->GroupBox1->width() - 16);
}

void MainWindowTest::tabMovesBetweenTheLevelsAndThePassword() {
    Form1->BitFlipperCheckBox->setFocus();
    auto tabbing = [] {
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return order;
    };
    QCOMPARE(tabbing(),
             QStringList({"BitFlipperCheckBox", "SubstitutionCheckBox", "BitFlipperCheckBox"}));
    Form1->SubstitutionCheckBox->click();
    Form1->BitFlipperCheckBox->setFocus();
    QCOMPARE(tabbing(),
             QStringList({"BitFlipperCheckBox", "SubstitutionCheckBox", "PasswordEdit"}));
    QCOMPARE(Form1->EncryptButton->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Form1->DecryptButton->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::focusShowsFromTheStart() {
    // Level 1 has the focus before any key is pressed, and it shows: the box
    // is drawn otherwise than without it.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                              static_cast<QWidget*>(Form1->BitFlipperCheckBox), PatienceMs);
    const QImage focused = Form1->BitFlipperCheckBox->grab().toImage();
    Form1->BitFlipperCheckBox->clearFocus();
    QCOMPARE_NE(Form1->BitFlipperCheckBox->grab().toImage(), focused);
}

void MainWindowTest::levelTwoEnablesThePassword() {
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    QVERIFY(Form1->PasswordEdit->isEnabled());
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    QVERIFY(!Form1->PasswordEdit->isEnabled());
    Form1->SubstitutionCheckBox->setFocus();
    QTest::keyClick(Form1->SubstitutionCheckBox, Qt::Key_Space);
    QVERIFY(Form1->PasswordEdit->isEnabled());
    // Level 1 has no say over the password.
    QTest::mouseClick(Form1->BitFlipperCheckBox, Qt::LeftButton);
    QVERIFY(Form1->PasswordEdit->isEnabled());
}

void MainWindowTest::roundTripThroughTheWindow() {
    // An odd length, a partial last block, and a password with a character
    // from the code page's 0x80 row.
    const QByteArray plain = Pattern(5 * 1024 + 333);
    WriteFile(Path("plain.bin"), plain);
    QTest::mouseClick(Form1->BitFlipperCheckBox, Qt::LeftButton);
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    QTest::keyClicks(Form1->PasswordEdit, QStringLiteral("Geh"));
    QTest::sendKeyEvent(QTest::Click, Form1->PasswordEdit, Qt::Key_unknown, QString::fromUtf8("€"),
                        Qt::NoModifier);
    QTest::keyClicks(Form1->PasswordEdit, QStringLiteral("im"));
    QCOMPARE(Form1->PasswordEdit->text(), QString::fromUtf8("Geh€im"));

    {
        DialogScript script{ChooseFile(Path("plain.bin")), ChooseFile(Path("cipher.bin"))};
        PressKey(Form1->PasswordEdit, Qt::Key_E);
        QVERIFY(script.Done());
    }
    WaitForJobEnd();
    const QByteArray cipher = ReadFile(Path("cipher.bin"));
    QCOMPARE(cipher.size(), plain.size());
    QVERIFY(cipher != plain);
    // Level 1 then Level 2 with the shift of the Windows-1252 sum.
    const int shift = (0x47 + 0x65 + 0x68 + 0x80 + 0x69 + 0x6D) % 255;
    QCOMPARE(static_cast<quint8>(cipher[0]), static_cast<quint8>((quint8(plain[1]) + shift) % 256));
    QCOMPARE(static_cast<quint8>(cipher[plain.size() - 1]),
             static_cast<quint8>((quint8(plain[plain.size() - 1]) + shift) % 256));

    {
        DialogScript script{ChooseFile(Path("cipher.bin")), ChooseFile(Path("back.bin"))};
        QTest::mouseClick(Form1->DecryptButton, Qt::LeftButton);
        QVERIFY(script.Done());
    }
    WaitForJobEnd();
    QCOMPARE(ReadFile(Path("back.bin")), plain);
    QCOMPARE(Form1->Gauge1->Progress(), 100);
}

void MainWindowTest::passwordTakesTheCodePageOfTheLanguage_data() {
    // A password in each language's own letters and the sum of its bytes in
    // the code page that language had; an unknown letter would count as '?'.
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("sum");
    QTest::newRow("Central European") << QByteArray("pl_PL.UTF-8") << "has\u0142o" << 606;
    QTest::newRow("Cyrillic") << QByteArray("ru_RU.UTF-8") << "\u043f\u0430\u0440\u043e\u043b\u044c"
                              << 1428;
    QTest::newRow("Western") << QByteArray("de_DE.UTF-8") << "Kennw\u00f6rter" << 1206;
    QTest::newRow("Greek") << QByteArray("el_GR.UTF-8")
                           << "\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c2" << 1672;
    QTest::newRow("Turkish") << QByteArray("tr_TR.UTF-8") << "\u015fifre" << 676;
    QTest::newRow("Hebrew") << QByteArray("he_IL.UTF-8") << "\u05e1\u05d9\u05e1\u05de\u05d4"
                            << 1181;
    QTest::newRow("Arabic") << QByteArray("ar_EG.UTF-8") << "\u0643\u0644\u0645\u0629" << 876;
    QTest::newRow("Baltic") << QByteArray("lt_LT.UTF-8") << "slapta\u017eodis" << 1330;
    QTest::newRow("Vietnamese") << QByteArray("vi_VN.UTF-8") << "\u0111\u01b0a" << 590;
    QTest::newRow("Thai") << QByteArray("th_TH.UTF-8") << "\u0e23\u0e2b\u0e31\u0e2a" << 809;
    QTest::newRow("no locale") << QByteArray() << "Kennw\u00f6rter" << 1206;
}

void MainWindowTest::passwordTakesTheCodePageOfTheLanguage() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, password);
    QFETCH(int, sum);
    auto restore = qScopeGuard([] { qputenv("LC_ALL", TestsLocale); });
    if (locale.isEmpty()) {
        qunsetenv("LC_ALL");
        qunsetenv("LC_CTYPE");
        qunsetenv("LANG");
    } else {
        qputenv("LC_ALL", locale);
    }
    const QByteArray plain("\x00\x01\x7f\xff", 4);
    WriteFile(Path("word.bin"), plain);
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    // Typed letter by letter, as a keyboard of that language sends them.
    for (const QChar letter : password)
        QTest::sendKeyEvent(QTest::Click, Form1->PasswordEdit, Qt::Key_unknown, QString(letter),
                            Qt::NoModifier);
    QCOMPARE(Form1->PasswordEdit->text(), password);
    {
        DialogScript script{ChooseFile(Path("word.bin")), ChooseFile(Path("word.enc"))};
        if (QFileInfo::exists(Path("word.enc")))
            script.Add(AnswerBox(QMessageBox::Yes));
        PressKey(Form1->PasswordEdit, Qt::Key_E);
        QVERIFY(script.Done());
    }
    WaitForJobEnd();
    const QByteArray cipher = ReadFile(Path("word.enc"));
    QCOMPARE(cipher.size(), plain.size());
    const int shift = sum % 255;
    for (qsizetype i = 0; i < plain.size(); ++i)
        QCOMPARE(quint8(cipher[i]), quint8((quint8(plain[i]) + shift) % 256));
}

void MainWindowTest::characterOutsideTheCodePageIsNamed_data() {
    // Enciphering, such a character would count as '?': every password with
    // such characters in the same places would make the same file.
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("decrypt");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("Cyrillic, Western code page")
        << QByteArray(TestsLocale) << "\u0434\u043e\u043c" << false
        << "The password's 1st, 2nd and 3rd characters are not in windows-1252.";
    QTest::newRow("one of them") << QByteArray(TestsLocale) << "a\u0434b" << false
                                 << "The password's 2nd character is not in windows-1252.";
    QTest::newRow("in its own code page")
        << QByteArray("ru_RU.UTF-8") << "\u0434\u043e\u043c" << false << QString();
    // A file made so by the window before still deciphers.
    QTest::newRow("deciphering") << QByteArray(TestsLocale) << "\u0434\u043e\u043c" << true
                                 << QString();
}

void MainWindowTest::characterOutsideTheCodePageIsNamed() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, password);
    QFETCH(bool, decrypt);
    QFETCH(QString, refusal);
    auto restore = qScopeGuard([] { qputenv("LC_ALL", TestsLocale); });
    qputenv("LC_ALL", locale);
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    for (const QChar letter : password)
        QTest::sendKeyEvent(QTest::Click, Form1->PasswordEdit, Qt::Key_unknown, QString(letter),
                            Qt::NoModifier);
    SeenBox seen;
    DialogScript script;
    if (refusal.isEmpty())
        script.Add(CancelDialog());
    else
        script.Add(AnswerBox(QMessageBox::Ok, &seen));
    PressKey(Form1->PasswordEdit, decrypt ? Qt::Key_D : Qt::Key_E);
    QVERIFY(script.Done());
    if (refusal.isEmpty()) {
        QCOMPARE(script.Seen, QStringList({"OpenDialog1"}));
    } else {
        // Said before any file is chosen, so none is written.
        QCOMPARE(script.Seen, QStringList({"MessageBox"}));
        QCOMPARE(seen, RefusalBox(refusal));
    }
    QVERIFY(!JobRunning());
    QVERIFY(Form1->EncryptButton->isEnabled());
}

void MainWindowTest::gaugeFollowsTheJob() {
    WriteFile(Path("eight.bin"), Pattern(8 * 1024));
    QList<int> shown;
    // Connected after the tick handler, so it sees the gauge after each tick.
    connect(Form1->EncryptTimer, &TTickTimer::timeout, Form1,
            [&] { shown << Form1->Gauge1->Progress(); });
    Form1->Gauge1->SetProgress(77);
    RunCommand(Form1->Encrypt1, Path("eight.bin"), Path("eight.out"));
    QCOMPARE(Form1->Gauge1->Progress(), 0);
    WaitForJobEnd();
    QCOMPARE(shown, QList<int>({12, 25, 38, 50, 62, 75, 88, 100, 100}));
    // It keeps the last value until the next command.
    QTest::qWait(20);
    QCOMPARE(Form1->Gauge1->Progress(), 100);
}

void MainWindowTest::lockDuringAJobAndUnlockAfter_data() {
    QTest::addColumn<bool>("level2");
    QTest::newRow("level 2 off") << false;
    QTest::newRow("level 2 on") << true;
}

void MainWindowTest::lockDuringAJobAndUnlockAfter() {
    QFETCH(bool, level2);
    WriteFile(Path("lock.bin"), Pattern(512 * 1024));
    if (level2)
        QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    RunCommand(Form1->Decrypt1, Path("lock.bin"), Path("lock.out"));
    QVERIFY(Form1->DecryptTimer->isActive());
    QVERIFY(!Form1->EncryptTimer->isActive());

    const QList<QWidget*> lockedWidgets = {Form1->EncryptButton, Form1->DecryptButton,
                                           Form1->BitFlipperCheckBox, Form1->SubstitutionCheckBox,
                                           Form1->PasswordEdit};
    for (QWidget* w : lockedWidgets)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(!Form1->Encrypt1->isEnabled());
    QVERIFY(!Form1->Decrypt1->isEnabled());
    QVERIFY(Form1->Exit1->isEnabled());
    QVERIFY(Form1->About1->isEnabled());

    // No second command starts: any dialog that came up would be noted.
    DialogScript intruder{CancelDialog(), CancelDialog()};
    PressKey(Form1, Qt::Key_E);
    PressKey(Form1, Qt::Key_D);
    QTest::mouseClick(Form1->EncryptButton, Qt::LeftButton);
    QTest::qWait(30);
    QVERIFY(intruder.Seen.isEmpty());
    // The keys did reach the window: the shortcuts outside the lock still work.
    PressKey(Form1, Qt::Key_A);
    QVERIFY(AboutBox->isVisible());
    QVERIFY(JobRunning());

    WaitForJobEnd();
    for (QWidget* w : lockedWidgets) {
        if (w != Form1->PasswordEdit)
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
    QVERIFY(Form1->Encrypt1->isEnabled());
    QVERIFY(Form1->Decrypt1->isEnabled());
    QCOMPARE(Form1->PasswordEdit->isEnabled(), level2);
    QCOMPARE(ReadFile(Path("lock.out")).size(), 512 * 1024);
}

void MainWindowTest::menuShortcutsWinOverThePasswordField_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "OpenDialog1";
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << "OpenDialog1";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << "about";
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << "exit";
}

void MainWindowTest::menuShortcutsWinOverThePasswordField() {
    QFETCH(int, key);
    QFETCH(QString, effect);
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    Form1->PasswordEdit->setFocus();
    QTest::keyClicks(Form1->PasswordEdit, QStringLiteral("secret"));
    Form1->PasswordEdit->selectAll();

    DialogScript script{CancelDialog()};
    PressKey(Form1->PasswordEdit, Qt::Key(key));
    // The field kept its text: no cut, no delete.
    QCOMPARE(Form1->PasswordEdit->text(), QStringLiteral("secret"));
    if (effect == "OpenDialog1") {
        QCOMPARE(script.Seen, QStringList({"OpenDialog1"}));
    } else if (effect == "about") {
        QVERIFY(AboutBox->isVisible());
        QVERIFY(Form1->isVisible());
    } else {
        QVERIFY(!Form1->isVisible());
    }
}

void MainWindowTest::sameFileIsRefused_data() {
    QTest::addColumn<QString>("destName");
    QTest::newRow("the same name") << "same.txt";
    QTest::newRow("symbolic link") << "symlink.txt";
    QTest::newRow("hard link") << "hardlink.txt";
    QTest::newRow("through ..") << "sub/../same.txt";
}

void MainWindowTest::sameFileIsRefused() {
    QFETCH(QString, destName);
    const QByteArray content = Pattern(3000);
    WriteFile(Path("same.txt"), content);
    QDir(Dir_.path()).mkpath("sub");
    QFile::remove(Path("symlink.txt"));
    QFile::remove(Path("hardlink.txt"));
    QVERIFY(QFile::link(Path("same.txt"), Path("symlink.txt")));
    QCOMPARE(::link(QFile::encodeName(Path("same.txt")).constData(),
                    QFile::encodeName(Path("hardlink.txt")).constData()),
             0);
    struct stat before {};
    ::stat(QFile::encodeName(Path("same.txt")).constData(), &before);
    const int descriptors = OpenDescriptors();

    SeenBox refusal;
    DialogScript script{ChooseFile(Path("same.txt")), ChooseFile(Path(destName)),
                        AnswerBox(QMessageBox::Yes), AnswerBox(QMessageBox::Ok, &refusal)};
    QTest::mouseClick(Form1->EncryptButton, Qt::LeftButton);
    QVERIFY(script.Done());
    QCOMPARE(script.Seen.last(), QStringLiteral("MessageBox"));
    QCOMPARE(refusal, RefusalBox("Source and destination file must be different"));

    QVERIFY(!JobRunning());
    QVERIFY(!varnholt::JobFilesOpen());
    QCOMPARE(OpenDescriptors(), descriptors);
    QVERIFY(Form1->EncryptButton->isEnabled());
    QCOMPARE(ReadFile(Path("same.txt")), content);
    struct stat after {};
    ::stat(QFile::encodeName(Path("same.txt")).constData(), &after);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

void MainWindowTest::unreadableSourceIsReported() {
    // A FIFO: it exists, so the dialog takes it, but it is no file to copy.
    QFile::remove(Path("pipe.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe.txt")).constData(), 0644), 0);
    const int descriptors = OpenDescriptors();
    SeenBox error;
    DialogScript script{ChooseFile(Path("pipe.txt")), AnswerBox(QMessageBox::Ok, &error)};
    QTest::mouseClick(Form1->DecryptButton, Qt::LeftButton);
    QVERIFY(script.Done());
    QCOMPARE(script.Seen, QStringList({"OpenDialog1", "ErrorReport"}));
    QCOMPARE(error, ErrorBox("File access denied."));
    QVERIFY(!varnholt::JobFilesOpen());
    QCOMPARE(OpenDescriptors(), descriptors);
    QVERIFY(Form1->DecryptButton->isEnabled());
}

void MainWindowTest::uncreatableDestinationIsReported_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("fifo without a reader") << "fifo"
                                           << "File access denied.";
    QTest::newRow("read-only file system") << "readonly"
                                           << "File access denied.";
}

void MainWindowTest::uncreatableDestinationIsReported() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    WriteFile(Path("source.txt"), Pattern(100));
    QString dest;
    QString mountPoint;
    if (kind == "fifo") {
        dest = Path("dest-pipe");
        QFile::remove(dest);
        QCOMPARE(::mkfifo(QFile::encodeName(dest).constData(), 0644), 0);
    } else {
        mountPoint = Path("ro");
        QDir().mkpath(mountPoint);
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_RDONLY,
                    nullptr) != 0)
            QSKIP("cannot mount a read-only file system here");
        dest = mountPoint + "/dest.txt";
    }
    auto unmount = qScopeGuard([&] {
        if (!mountPoint.isEmpty())
            ::umount(QFile::encodeName(mountPoint).constData());
    });
    const int descriptors = OpenDescriptors();
    SeenBox error;
    DialogScript script{ChooseFile(Path("source.txt")), ChooseFile(dest)};
    if (QFileInfo::exists(dest))
        script.Add(AnswerBox(QMessageBox::Yes));
    script.Add(AnswerBox(QMessageBox::Ok, &error));
    PressKey(Form1, Qt::Key_E);
    QVERIFY(script.Done());
    QCOMPARE(script.Seen.last(), QStringLiteral("ErrorReport"));
    QCOMPARE(error, ErrorBox(message));
    QVERIFY(!JobRunning());
    QVERIFY(!varnholt::JobFilesOpen());
    QCOMPARE(OpenDescriptors(), descriptors);
    QVERIFY(Form1->EncryptButton->isEnabled());
}

void MainWindowTest::failedJobIsReportedAndUnlocks() {
    // /dev/full takes the create but refuses every write.
    WriteFile(Path("full.txt"), Pattern(4096));
    QTest::mouseClick(Form1->SubstitutionCheckBox, Qt::LeftButton);
    SeenBox error;
    DialogScript script{ChooseFile(Path("full.txt")), ChooseFile("/dev/full"),
                        AnswerBox(QMessageBox::Yes), AnswerBox(QMessageBox::Ok, &error)};
    QTest::mouseClick(Form1->EncryptButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), PatienceMs);
    QCOMPARE(error, ErrorBox("Disk full."));
    QVERIFY(!JobRunning());
    QVERIFY(!varnholt::JobFilesOpen());
    QVERIFY(Form1->EncryptButton->isEnabled());
    QVERIFY(Form1->Encrypt1->isEnabled());
    QVERIFY(Form1->PasswordEdit->isEnabled());
}

void MainWindowTest::cancellingTheSourceDialog() {
    Form1->Gauge1->SetProgress(100);
    const int descriptors = OpenDescriptors();
    DialogScript script{CancelDialog()};
    PressKey(Form1, Qt::Key_D);
    QCOMPARE(script.Seen, QStringList({"OpenDialog1"}));
    QCOMPARE(Form1->Gauge1->Progress(), 0);
    QVERIFY(!JobRunning());
    QVERIFY(!varnholt::JobFilesOpen());
    QCOMPARE(OpenDescriptors(), descriptors);
    QVERIFY(Form1->DecryptButton->isEnabled());
}

void MainWindowTest::cancellingTheDestinationDialog() {
    WriteFile(Path("keep.txt"), Pattern(10));
    const int descriptors = OpenDescriptors();
    DialogScript script{ChooseFile(Path("keep.txt")), CancelDialog()};
    PressKey(Form1, Qt::Key_E);
    QCOMPARE(script.Seen, QStringList({"OpenDialog1", "SaveDialog1"}));
    QVERIFY(!JobRunning());
    QVERIFY(!varnholt::JobFilesOpen());
    QCOMPARE(OpenDescriptors(), descriptors);
    QVERIFY(Form1->EncryptButton->isEnabled());
}

void MainWindowTest::dialogsStartWhereTheyShould() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    QDir(Dir_.path()).mkpath("in");
    QDir(Dir_.path()).mkpath("out");
    WriteFile(Path("in/first.txt"), Pattern(10));
    struct Seen {
        QString Dir, Filter, Name;
        QStringList Filters;
        QFileDialog::FileMode Mode;
        bool AsksBeforeReplacing;
    };
    auto look = [](Seen* seen, DialogScript::Step then) -> DialogScript::Step {
        return [seen, then](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            QVERIFY(d);
            *seen = {d->directory().absolutePath(),
                     d->selectedNameFilter(),
                     FileNameField(d)->text(),
                     d->nameFilters(),
                     d->fileMode(),
                     !d->testOption(QFileDialog::DontConfirmOverwrite)};
            then(w);
        };
    };
    Seen open1, save1, open2, save2;
    {
        DialogScript script{look(&open1, ChooseFile(Path("in/first.txt"))),
                            look(&save1, ChooseFile(Path("out/first.enc")))};
        PressKey(Form1, Qt::Key_E);
        QVERIFY(script.Done());
    }
    WaitForJobEnd();
    {
        DialogScript script{look(&open2, CancelDialog())};
        PressKey(Form1, Qt::Key_E);
        QVERIFY(script.Done());
    }
    {
        DialogScript script{ChooseFile(Path("in/first.txt")), look(&save2, CancelDialog())};
        PressKey(Form1, Qt::Key_D);
        QVERIFY(script.Done());
    }
    // First time: the executable's folder, text files, no name.
    QCOMPARE(open1.Dir, exeDir);
    QCOMPARE(save1.Dir, exeDir);
    QVERIFY(open1.Name.isEmpty());
    // Every opening starts with text files, though the last one ended on
    // another filter (ChooseFile lists all files).
    for (const Seen* seen : {&open1, &save1, &open2, &save2})
        QCOMPARE(seen->Filter, QStringLiteral("Text Files (*.txt)"));
    // Then each dialog offers its last file, in that file's folder.
    QCOMPARE(open2.Dir, QDir(Path("in")).absolutePath());
    QCOMPARE(open2.Name, QStringLiteral("first.txt"));
    QCOMPARE(save2.Dir, QDir(Path("out")).absolutePath());
    QCOMPARE(save2.Name, QStringLiteral("first.enc"));
    for (const Seen* seen : {&open1, &save1})
        QCOMPARE(seen->Filters,
                 QStringList({"Text Files (*.txt)", "Executables (*.exe)", "All Files (*)"}));
    QVERIFY(save1.AsksBeforeReplacing);
    QCOMPARE(open1.Mode, QFileDialog::ExistingFile);
}

void MainWindowTest::allFilesListsNamesWithoutADot() {
    QDir(Dir_.path()).mkpath("list");
    for (const char* name : {"a.txt", "b.exe", "README"})
        WriteFile(Path(QStringLiteral("list/") + name), "x");
    const QList<std::pair<QString, QStringList>> expected = {
        {"Text Files (*.txt)", {"a.txt"}},
        {"Executables (*.exe)", {"b.exe"}},
        {"All Files (*)", {"README", "a.txt", "b.exe"}},
    };
    auto listEach = [&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        QVERIFY(d);
        QCOMPARE(d->nameFilters().size(), expected.size());
        d->setDirectory(Path("list"));
        for (const auto& [filter, names] : expected) {
            d->selectNameFilter(filter);
            QCOMPARE(d->selectedNameFilter(), filter);
            QTRY_COMPARE_WITH_TIMEOUT(ListedNames(d), names, PatienceMs);
        }
        QTest::keyClick(w, Qt::Key_Escape);
    };
    DialogScript script{listEach};
    Form1->EncryptButtonClick();
    QVERIFY(script.Done());
}

void MainWindowTest::contentsOpensTheHelpFile_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("beside the executable") << "beside";
    QTest::newRow("under the executable's prefix") << "prefix";
    QTest::newRow("in the data folders") << "data";
    QTest::newRow("nowhere: the installed place") << "nowhere";
}

void MainWindowTest::contentsOpensTheHelpFile() {
    QFETCH(QString, place);
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(VARNHOLT_HELP_NAME);
    const QString beside = exeDir.filePath(name);
    const QString underPrefix =
        QDir::cleanPath(exeDir.filePath(QStringLiteral(VARNHOLT_HELP_DIR_FROM_BIN "/") + name));
    const QString inData = Path(QStringLiteral("data/" VARNHOLT_DATA_SUBDIR "/") + name);
    // Only this test's data folder is searched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path("nohome")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(Path("data")));
    // Every place after the expected one holds a copy too: the order counts.
    const QStringList places = {beside, underPrefix, inData};
    const qsizetype first = place == "beside" ? 0 : place == "prefix" ? 1 : place == "data" ? 2 : 3;
    auto removeAll = qScopeGuard([&] {
        QFile::remove(beside);
        QDir(QFileInfo(underPrefix).path()).removeRecursively();
        QDir(Path("data")).removeRecursively();
    });
    for (qsizetype i = first; i < places.size(); ++i) {
        QVERIFY(QDir().mkpath(QFileInfo(places[i]).path()));
        WriteFile(places[i], "<html></html>");
    }

    ApplicationHelpFile = LocateHelpFile();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "openUrl");
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    PressKey(Form1, Qt::Key_F1, Qt::NoModifier);
    // Nowhere to be found, the setting still names the installed place.
    const QString expected = first < places.size() ? places[first] : underPrefix;
    QCOMPARE(catcher.Urls, QList<QUrl>({QUrl::fromLocalFile(expected)}));
    QVERIFY(QDir::isAbsolutePath(ApplicationHelpFile));
}

// The offscreen platform has no viewer to start: openUrl fails as it does on
// a desktop without xdg-open.
void MainWindowTest::failedContentsSaysSo() {
    ApplicationHelpFile = Path("help.html");
    SeenBox seen;
    DialogScript script{AnswerBox(QMessageBox::Ok, &seen)};
    PressKey(Form1, Qt::Key_F1, Qt::NoModifier);
    QVERIFY(script.Done());
    QCOMPARE(seen, RefusalBox("The help page " + Path("help.html") +
                              " could not be opened: no program to show it was found."));
}

void MainWindowTest::gaugeFollowsThePalette_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("base");
    QTest::newRow("default") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("dark") << QColor(0xe0, 0xe0, 0xe0) << QColor(0x20, 0x20, 0x28);
}

// The bar in the text colour on the base colour; the figure inverted across
// the bar's edge. 50% puts the edge through the middle of "50%".
void MainWindowTest::gaugeFollowsThePalette() {
    QFETCH(QColor, text);
    QFETCH(QColor, base);
    QPalette pal = QApplication::palette();
    if (QByteArray(QTest::currentDataTag()) != "default") {
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::Base, base);
    }
    TGauge* gauge = Form1->Gauge1;
    gauge->setPalette(pal);
    auto restore = qScopeGuard([gauge] { gauge->setPalette(QPalette()); });
    gauge->SetProgress(50);
    const QImage shot = gauge->grab().toImage();
    const int w = shot.width(), h = shot.height();
    QCOMPARE(QColor(shot.pixel(0, h / 2)), text);     // border
    QCOMPARE(QColor(shot.pixel(2, h / 2)), text);     // bar
    QCOMPARE(QColor(shot.pixel(w - 3, h / 2)), base); // beside it
    QCOMPARE(QColor(shot.pixel(w - 1, h / 2)), text); // border
    // The text's pixels (smoothed at their edges): near the base colour on
    // the bar, near the text colour beside it.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.lightness() - b.lightness()) < 64;
    };
    bool paperOnBar = false, inkBeside = false;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const QColor c = shot.pixel(x, y);
            const bool onBar = x <= (w - 2) / 2;
            paperOnBar |= onBar && near(c, base);
            inkBeside |= !onBar && near(c, text);
        }
    QVERIFY(paperOnBar && inkBeside);
}

void MainWindowTest::screenReadersFindTheControls() {
    auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    QCOMPARE(name(Form1->PasswordEdit), QStringLiteral("Password"));
    QCOMPARE(name(Form1->EncryptButton), QStringLiteral("Encrypt"));
    QCOMPARE(name(Form1->DecryptButton), QStringLiteral("Decrypt"));
    QCOMPARE(name(Form1->Gauge1), QStringLiteral("Progress"));
    Form1->Gauge1->SetProgress(64);
    QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Gauge1)->text(QAccessible::Value),
             QStringLiteral("64%"));
}

void MainWindowTest::closingTheWindowEndsTheProgram_data() {
    QTest::addColumn<bool>("byExit");
    QTest::newRow("Exit, with Ctrl+X") << true;
    QTest::newRow("the close box") << false;
}

void MainWindowTest::closingTheWindowEndsTheProgram() {
    QFETCH(bool, byExit);
    // Big enough that the job is still running when the window closes.
    WriteFile(Path("big.bin"), Pattern(4 * 1024 * 1024));
    QFile::remove(Path("big.out"));
    // The program's own message loop, with a job running and the About box up.
    QTimer::singleShot(0, [&] {
        RunCommand(Form1->Encrypt1, Path("big.bin"), Path("big.out"));
        PressKey(Form1, Qt::Key_A);
        QTimer::singleShot(50, [&] {
            QVERIFY(JobRunning());
            QVERIFY(AboutBox->isVisible());
            if (byExit)
                PressKey(Form1, Qt::Key_X);
            else
                Form1->close();
        });
    });
    bool watchdog = false;
    QTimer::singleShot(20000, [&] {
        watchdog = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!watchdog);
    QVERIFY(!Form1->isVisible());
    // The job stopped where it was: no tick runs after the end.
    QVERIFY(!JobRunning());
    const qint64 written = QFileInfo(Path("big.out")).size();
    QVERIFY(written > 0);
    QVERIFY(written < 4 * 1024 * 1024);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
