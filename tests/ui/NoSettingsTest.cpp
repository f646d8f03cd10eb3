// The program writes no settings: Qt's file dialogs would leave
// ~/.config/QtProject.conf behind at every run; the start-up code stops it.
#include "ui/NoSettings.h"
#include "tests/Patience.h"
#include "tests/ui/DialogScript.h"
#include "ui/Main.h"

#include <QAction>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The per-user configuration folder, set before anything reads it.
QTemporaryDir* ConfigHome = nullptr;
} // namespace

class NoSettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void fileDialogsLeaveNoSettingsFile();
};

void NoSettingsTest::fileDialogsLeaveNoSettingsFile() {
    const QString settingsFile = ConfigHome->filePath(QStringLiteral("QtProject.conf"));

    // Without the start-up code a dialog's end writes the file: the check
    // below would see it.
    delete new QFileDialog;
    QVERIFY2(QFile::exists(settingsFile), "this Qt does not write QtProject.conf; test is moot");
    QVERIFY(QFile::remove(settingsFile));

    KeepNoSettings();
    Form1 = new TForm1();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowActive(Form1, PatienceMs));
    {
        // Both dialogs shown and closed, as a cancelled command does.
        DialogScript script{CancelDialog()};
        Form1->Encrypt1->trigger();
        QVERIFY(script.Done());
    }
    delete Form1;
    delete new QFileDialog;
    QVERIFY(!QFile::exists(settingsFile));
    QCOMPARE(QDir(ConfigHome->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

int main(int argc, char** argv) {
    QTemporaryDir configHome;
    ConfigHome = &configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    NoSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NoSettingsTest.moc"
