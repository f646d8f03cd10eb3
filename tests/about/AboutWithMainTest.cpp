// The About box beside the main window, both created as the program entry
// creates them: the main window first, then the box, hidden.
#include "tests/Patience.h"
#include "ui/Controls.h"
#include "ui/Main.h"
#include "ui/Unit2.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

int AboutBoxesShown() {
    int shown = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<const TAboutBox*>(w) && w->isVisible())
            ++shown;
    return shown;
}

} // namespace

class AboutWithMainTest : public QObject {
    Q_OBJECT

    // The About command from the keyboard, given in the main window.
    static bool About() {
        Form1->activateWindow();
        if (!QTest::qWaitForWindowActive(Form1, PatienceMs))
            return false;
        QTest::keyClick(Form1, Qt::Key_A, Qt::ControlModifier);
        return true;
    }

  private slots:
    void init() {
        Form1 = new TForm1();
        AboutBox = new TAboutBox();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1, PatienceMs));
        QVERIFY(!AboutBox->isVisible());
    }
    void cleanup() {
        delete AboutBox;
        AboutBox = nullptr;
        delete Form1;
        Form1 = nullptr;
    }

    // With the About box hidden and no job, nothing wakes the main thread:
    // the only wake-up in a quiet second is the one that ends the wait.
    void idleProgramSleeps() {
        // Let start-up's own work (exposure, frame placement) settle first.
        QVERIFY(QTest::qWaitFor([] { return AboutBox->FadeClock() > 6000; }, PatienceMs));
        int wakeUps = 0;
        QEventLoop loop;
        const auto counting = connect(QAbstractEventDispatcher::instance(),
                                      &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(counting);
        QVERIFY2(wakeUps <= 3, qPrintable(QString::number(wakeUps) + " wake-ups in 3 s"));
    }

    void aboutTwiceShowsOneBox() {
        QVERIFY(About());
        QTRY_VERIFY_WITH_TIMEOUT(AboutBox->isVisible(), PatienceMs);
        QVERIFY(QTest::qWaitForWindowExposed(AboutBox, PatienceMs));
        const QPoint at = AboutBox->pos();

        QVERIFY(About());
        QCOMPARE(AboutBoxesShown(), 1);
        QVERIFY(AboutBox->isVisible());
        QCOMPARE(AboutBox->pos(), at);

        // Hidden by OK, the same box comes back by the menu item.
        QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
        QVERIFY(!AboutBox->isVisible());
        Form1->About1->trigger();
        QVERIFY(AboutBox->isVisible());
        QCOMPARE(AboutBoxesShown(), 1);
    }

    void mainWindowTakesInputWhileBoxShown() {
        QVERIFY(About());
        QTRY_VERIFY_WITH_TIMEOUT(AboutBox->isVisible(), PatienceMs);
        QVERIFY(QTest::qWaitForWindowExposed(AboutBox, PatienceMs));

        // Clicked through the main window's window-system window, where a
        // modal box would block them.
        const auto click = [](QWidget* w) {
            QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                              w->mapTo(Form1, w->rect().center()));
        };
        click(Form1->BitFlipperCheckBox);
        QVERIFY(Form1->BitFlipperCheckBox->isChecked());
        click(Form1->SubstitutionCheckBox);
        QVERIFY(Form1->SubstitutionCheckBox->isChecked());
        QVERIFY(Form1->PasswordEdit->isEnabled());
        click(Form1->PasswordEdit);
        for (const char c : {'k', 'e', 'y'})
            QTest::keyClick(Form1->windowHandle(), c);
        QCOMPARE(Form1->PasswordEdit->text(), QString("key"));
        QVERIFY(AboutBox->isVisible());
    }

    void closingMainWindowEndsProgramWhileBoxShown() {
        QVERIFY(About());
        QTRY_VERIFY_WITH_TIMEOUT(AboutBox->isVisible(), PatienceMs);
        // The main window's close box, while the About box is in front.
        QTimer::singleShot(0, Form1, [] { Form1->windowHandle()->close(); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(AboutWithMainTest)
#include "AboutWithMainTest.moc"
