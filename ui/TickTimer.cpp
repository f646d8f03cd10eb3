#include "ui/TickTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

TTickTimer::TTickTimer(QObject* parent) : QObject(parent) {
    Fd_ = varnholt::Descriptor(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (Fd_.IsOpen()) {
        Notifier_ = new QSocketNotifier(Fd_.Get(), QSocketNotifier::Read, this);
        Notifier_->setEnabled(false);
        connect(Notifier_, &QSocketNotifier::activated, this, &TTickTimer::Expired);
    } else {
        // Still a working timer, only a less punctual one.
        Fallback_ = new QTimer(this);
        Fallback_->setTimerType(Qt::PreciseTimer);
        connect(Fallback_, &QTimer::timeout, this, &TTickTimer::timeout);
    }
}

TTickTimer::~TTickTimer() {
    delete Notifier_; // before its descriptor goes
}

void TTickTimer::setInterval(int msec) {
    Interval_ = msec < 1 ? 1 : msec;
}

void TTickTimer::Arm(int msec) {
    // All zero disarms the timer.
    itimerspec period{};
    if (msec > 0) {
        period.it_interval.tv_sec = msec / 1000;
        period.it_interval.tv_nsec = static_cast<long>(msec % 1000) * 1000000L;
        period.it_value = period.it_interval;
    }
    (void)::timerfd_settime(Fd_.Get(), 0, &period, nullptr);
}

void TTickTimer::start() {
    Active_ = true;
    if (Fallback_) {
        Fallback_->start(Interval_);
        return;
    }
    Arm(Interval_);
    Notifier_->setEnabled(true);
}

void TTickTimer::stop() {
    Active_ = false;
    if (Fallback_) {
        Fallback_->stop();
        return;
    }
    Arm(0);
    Notifier_->setEnabled(false);
    // A pending expiration must not wake a later start() early.
    std::uint64_t expirations = 0;
    (void)!::read(Fd_.Get(), &expirations, sizeof expirations);
}

void TTickTimer::Expired() {
    // Reading clears the count: however many periods passed, one tick.
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(Fd_.Get(), &expirations, sizeof expirations);
    if (n != static_cast<ssize_t>(sizeof expirations) || expirations == 0 || !Active_)
        return;
    emit timeout();
}
