// The job's tick source: it ticks until stopped, never in bursts, and a
// stopped timer stays silent even when an expiration was already pending.
#include "ui/TickTimer.h"
#include "tests/Patience.h"

#include <QtTest>

#include <chrono>
#include <thread>

class TickTimerTest : public QObject {
    Q_OBJECT
  private slots:
    void ticksUntilStopped();
    void missedPeriodsGiveOneTick();
    void stopSilencesAPendingExpiration();
    void handlerMayStopItsOwnTimer();
};

void TickTimerTest::ticksUntilStopped() {
    TTickTimer timer;
    timer.setInterval(0); // no such period: the shortest is 1 ms
    QCOMPARE(timer.interval(), 1);
    int ticks = 0;
    connect(&timer, &TTickTimer::timeout, this, [&] { ++ticks; });
    QVERIFY(!timer.isActive());
    timer.start();
    QVERIFY(timer.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 10, PatienceMs);
    timer.stop();
    QVERIFY(!timer.isActive());
    const int atStop = ticks;
    QTest::qWait(20);
    QCOMPARE(ticks, atStop);
    // And it starts again.
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= atStop + 10, PatienceMs);
}

void TickTimerTest::missedPeriodsGiveOneTick() {
    TTickTimer timer;
    int ticks = 0;
    connect(&timer, &TTickTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    // The thread is busy for about 30 periods; they are not made up.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QCoreApplication::processEvents();
    QCOMPARE(ticks, 1);
    QCoreApplication::processEvents();
    QVERIFY(ticks <= 2);
}

void TickTimerTest::stopSilencesAPendingExpiration() {
    TTickTimer timer;
    int ticks = 0;
    connect(&timer, &TTickTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timer.stop();
    QTest::qWait(20);
    QCOMPARE(ticks, 0);
}

void TickTimerTest::handlerMayStopItsOwnTimer() {
    TTickTimer timer;
    int ticks = 0;
    connect(&timer, &TTickTimer::timeout, this, [&] {
        if (++ticks == 3)
            timer.stop();
    });
    timer.start();
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, PatienceMs);
    QTest::qWait(20);
    QCOMPARE(ticks, 3);
}

QTEST_GUILESS_MAIN(TickTimerTest)
#include "TickTimerTest.moc"
