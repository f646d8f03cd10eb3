// What the desktop sees of a running job: the launcher-entry signal on a
// private session bus (the test runs under dbus-run-session), and the gauge's
// tooltip, accessible description and accessible value.
#include "job/CipherJob.h"
#include "tests/Patience.h"
#include "tests/ui/DialogScript.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Gauge.h"
#include "ui/JobProgress.h"
#include "ui/Main.h"
#include "ui/TickTimer.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <utility>

namespace {

const QString DesktopId = QStringLiteral("invalid.varnholt.Varnholt");

// A desktop's dock: it hears every launcher-entry update on the bus.
class LauncherListener : public QObject {
    Q_OBJECT
  public:
    struct Update {
        QString App;
        QVariantMap Properties;
    };
    QList<Update> Updates;

    bool Listen(QDBusConnection bus) {
        return bus.connect(QString(), QString(),
                           QStringLiteral("com.canonical.Unity.LauncherEntry"),
                           QStringLiteral("Update"), this, SLOT(Heard(QDBusMessage)));
    }

  public slots:
    void Heard(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.size() == 2)
            Updates << Update{args[0].toString(), qdbus_cast<QVariantMap>(args[1])};
    }
};

void WriteFile(const QString& path, qsizetype size) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(QByteArray(size, 'x')), size);
}

bool JobRunning() {
    return Form1->EncryptTimer->isActive() || Form1->DecryptTimer->isActive();
}

// Runs the event loop until the condition holds: unlike QTRY's waits, which
// sleep between rounds, it lets the job tick at its own rate.
template <typename F> bool RunUntil(F condition, int timeoutMs = 30000) {
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void launcherShowsTheJobAndIsClearedAtItsEnd();
    void exitDuringAJobClearsTheLauncher();
    void gaugeDescribesBytesAndTimeLeft();
    void shownTooltipFollowsTheGauge();
    void screenReaderReadsTheJobsProgress();
    void descriptionWords_data();
    void descriptionWords();

  private:
    void StartJob(qsizetype size);
    QTemporaryDir Dir_;
};

void DesktopTest::initTestCase() {
    QVERIFY(Dir_.isValid());
    // As the program's entry does.
    QGuiApplication::setDesktopFileName(DesktopId);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void DesktopTest::init() {
    OpenProgramWindows();
}

void DesktopTest::cleanup() {
    CloseProgramWindows();
}

void DesktopTest::StartJob(qsizetype size) {
    const QString source = Dir_.filePath(QStringLiteral("source.bin"));
    const QString dest = Dir_.filePath(QStringLiteral("dest.bin"));
    QFile::remove(dest);
    WriteFile(source, size);
    DialogScript script{ChooseFile(source), ChooseFile(dest)};
    Form1->Encrypt1->trigger();
    QVERIFY(script.Done());
    QVERIFY(JobRunning());
}

void DesktopTest::launcherShowsTheJobAndIsClearedAtItsEnd() {
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (the test is meant to run under dbus-run-session)");
    // A connection of its own, as a dock in another process would have.
    QDBusConnection dock = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock");
    LauncherListener listener;
    QVERIFY(listener.Listen(dock));

    StartJob(300 * 1024);
    QVERIFY(RunUntil([] { return !JobRunning(); }));
    QTRY_VERIFY_WITH_TIMEOUT(
        !listener.Updates.isEmpty() &&
            !listener.Updates.last().Properties.value("progress-visible").toBool(),
        PatienceMs);

    const auto& updates = listener.Updates;
    // One update per whole percent at most, not one per tick.
    QVERIFY2(updates.size() >= 3 && updates.size() <= 102,
             qPrintable(QString::number(updates.size())));
    double last = -1;
    for (qsizetype i = 0; i + 1 < updates.size(); ++i) {
        QCOMPARE(updates[i].App, QStringLiteral("application://%1.desktop").arg(DesktopId));
        QVERIFY(updates[i].Properties.value("progress-visible").toBool());
        const double progress = updates[i].Properties.value("progress").toDouble();
        QVERIFY(progress >= last && progress <= 1.0);
        last = progress;
    }
    QCOMPARE(updates.first().Properties.value("progress").toDouble(), 0.0);
    QCOMPARE(last, 1.0);
    QCOMPARE(updates.last().App, QStringLiteral("application://%1.desktop").arg(DesktopId));
    QDBusConnection::disconnectFromBus("dock");
}

void DesktopTest::exitDuringAJobClearsTheLauncher() {
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (the test is meant to run under dbus-run-session)");
    QDBusConnection dock = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock");
    LauncherListener listener;
    QVERIFY(listener.Listen(dock));
    StartJob(4000 * 1024);
    QTRY_VERIFY_WITH_TIMEOUT(!listener.Updates.isEmpty(), PatienceMs);
    QVERIFY(listener.Updates.last().Properties.value("progress-visible").toBool());
    // Exit: the window goes, mid-job.
    delete Form1;
    Form1 = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!listener.Updates.last().Properties.value("progress-visible").toBool(),
                             PatienceMs);
    QDBusConnection::disconnectFromBus("dock");
}

void DesktopTest::gaugeDescribesBytesAndTimeLeft() {
    QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(Form1->Gauge1);
    QVERIFY(gauge);
    StartJob(2000 * 1024);
    // While it runs: bytes done of the total and an estimate of the time left.
    const QRegularExpression running(
        QStringLiteral("^[1-9][0-9,]* of 2,048,000 bytes, about .* left$"));
    QString seen;
    QVERIFY(RunUntil([&] {
        seen = gauge->text(QAccessible::Description);
        return running.match(seen).hasMatch() || !JobRunning();
    }));
    QVERIFY2(running.match(seen).hasMatch(), qPrintable(seen));
    QCOMPARE(Form1->Gauge1->toolTip(), seen);
    QVERIFY(RunUntil([] { return !JobRunning(); }));
    QCOMPARE(gauge->text(QAccessible::Description), QStringLiteral("2,048,000 of 2,048,000 bytes"));
    QCOMPARE(Form1->Gauge1->toolTip(), QStringLiteral("2,048,000 of 2,048,000 bytes"));
}

void DesktopTest::shownTooltipFollowsTheGauge() {
    StartJob(2000 * 1024);
    // The pointer comes to rest over the gauge: the desktop asks for its tip.
    const QPoint middle = Form1->Gauge1->rect().center();
    QHelpEvent ask(QEvent::ToolTip, middle, Form1->Gauge1->mapToGlobal(middle));
    QCoreApplication::sendEvent(Form1->Gauge1, &ask);
    QVERIFY(QToolTip::isVisible());
    const QString first = QToolTip::text();
    QVERIFY2(first.contains(" of 2,048,000 bytes"), qPrintable(first));
    // While it stays up, it moves on with the job.
    QVERIFY(RunUntil([&] { return QToolTip::text() != first || !JobRunning(); }));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), Form1->Gauge1->toolTip());
    QVERIFY2(QToolTip::text() != first, qPrintable(first));
    QToolTip::hideText();
    QVERIFY(RunUntil([] { return !JobRunning(); }));
}

void DesktopTest::screenReaderReadsTheJobsProgress() {
    QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(Form1->Gauge1);
    QVERIFY(gauge);
    QAccessibleValueInterface* value = gauge->valueInterface();
    QVERIFY(value);
    StartJob(2000 * 1024);
    // Read as a screen reader reads it while the job runs: the value within
    // its range, rising, and the same percentage as the value's text.
    QList<int> heard;
    QStringList mismatched;
    QVERIFY(RunUntil([&] {
        const int now = value->currentValue().toInt();
        if (heard.isEmpty() || heard.last() != now)
            heard << now;
        if (gauge->text(QAccessible::Value) != QStringLiteral("%1%").arg(now))
            mismatched << gauge->text(QAccessible::Value) + " at " + QString::number(now);
        return !JobRunning();
    }));
    QVERIFY2(mismatched.isEmpty(), qPrintable(mismatched.join(", ")));
    QVERIFY(std::is_sorted(heard.begin(), heard.end()));
    QVERIFY2(std::any_of(heard.begin(), heard.end(), [](int v) { return v > 0 && v < 100; }),
             "no value between 0 and 100 while the job ran");
    QCOMPARE(heard.last(), 100);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    QCOMPARE(gauge->text(QAccessible::Value), QStringLiteral("100%"));
    // The controls keep their names.
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{Form1->Gauge1, "Progress"},
                                {Form1->PasswordEdit, "Password"},
                                {Form1->EncryptButton, "Encrypt"},
                                {Form1->DecryptButton, "Decrypt"}})
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                 QString::fromLatin1(name));
}

void DesktopTest::descriptionWords_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<QString>("words");
    QTest::newRow("no estimate yet") << 0LL << 8192LL << -1LL << "0 of 8,192 bytes";
    QTest::newRow("a second") << 1024LL << 2048LL << 1LL
                              << "1,024 of 2,048 bytes, about a second left";
    QTest::newRow("seconds") << 1LL << 2LL << 59LL << "1 of 2 bytes, about 59 seconds left";
    QTest::newRow("minutes, rounded")
        << 1LL << 2LL << 150LL << "1 of 2 bytes, about 3 minutes left";
    QTest::newRow("1 GiB from the start") << 1024LL << 1073741824LL << 1200LL
                                          << "1,024 of 1,073,741,824 bytes, about 20 minutes left";
    QTest::newRow("hours") << 1LL << 2LL << 7260LL << "1 of 2 bytes, about 2 h 1 min left";
    QTest::newRow("done: no time") << 2LL << 2LL << 5LL << "2 of 2 bytes";
    QTest::newRow("empty source") << 0LL << 0LL << -1LL << "0 of 0 bytes";
}

void DesktopTest::descriptionWords() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, secondsLeft);
    QFETCH(QString, words);
    QCOMPARE(TJobProgress::Describe(done, total, secondsLeft), words);
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
