// The program's two windows as start-up makes them, for the window tests.
#pragma once

#include "job/CipherJob.h"
#include "tests/Patience.h"
#include "ui/Main.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QtTest>

// The main window shown and active, the About box made and hidden.
inline void OpenProgramWindows() {
    Form1 = new TForm1();
    AboutBox = new TAboutBox();
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1, PatienceMs));
}

// A failed test may leave a dialog up; nothing may hang the next one. No
// job's file may stay open once the windows are gone.
inline void CloseProgramWindows() {
    while (QWidget* w = QApplication::activeModalWidget())
        w->close();
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    QVERIFY(!varnholt::JobFilesOpen());
}
