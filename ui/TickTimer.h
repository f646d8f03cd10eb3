// A periodic tick on the user-interface thread that keeps its period: a kernel
// interval timer (timerfd) watched by the event loop. Qt's own timers re-arm
// after each tick and so lose part of every 1 ms period; this one is armed
// once and the kernel keeps the beat.
//
// One timeout() per wake-up: expirations missed while the thread was busy are
// dropped, not made up, so a late tick never turns into a burst.
#pragma once

#include "system/Descriptor.h"

#include <QObject>

class QSocketNotifier;
class QTimer;

class TTickTimer : public QObject {
    Q_OBJECT
  public:
    explicit TTickTimer(QObject* parent = nullptr);
    ~TTickTimer() override;

    // The period in milliseconds; takes effect at the next start().
    void setInterval(int msec);
    int interval() const { return Interval_; }
    bool isActive() const { return Active_; }

  public slots:
    // Starts (or restarts) the beat; the first tick comes one period later.
    void start();
    void stop();

  signals:
    void timeout();

  private:
    void Expired();
    void Arm(int msec);

    int Interval_ = 1;
    bool Active_ = false;
    varnholt::Descriptor Fd_; // the timerfd; closed after the notifier goes
    QSocketNotifier* Notifier_ = nullptr;
    // Only where the kernel timer could not be created (descriptors exhausted).
    QTimer* Fallback_ = nullptr;
};
