#include "ui/JobProgress.h"

#include "ui/LauncherEntry.h"

#include <QApplication>
#include <QCursor>
#include <QLocale>
#include <QToolTip>

#include "format/Progress.h"

#include <algorithm>

namespace {

// A gauge's words change at most this often: they are read, not watched.
constexpr qint64 DetailIntervalMs = 250;

QString TimeLeft(qint64 seconds) {
    if (seconds < 60)
        return seconds <= 1 ? QStringLiteral("about a second left")
                            : QStringLiteral("about %1 seconds left").arg(seconds);
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return minutes == 1 ? QStringLiteral("about a minute left")
                            : QStringLiteral("about %1 minutes left").arg(minutes);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return QStringLiteral("about %1 h %2 min left").arg(hours).arg(rest);
}

} // namespace

TJobProgress::TJobProgress(QWidget* window, QWidget* gauge)
    : QObject(window), Window_(window), Gauge_(gauge) {}

TJobProgress::~TJobProgress() {
    if (Running_)
        ClearLauncherProgress();
}

QString TJobProgress::Describe(qint64 done, qint64 total, qint64 secondsLeft) {
    const QLocale locale;
    QString text =
        QStringLiteral("%1 of %2 bytes").arg(locale.toString(done), locale.toString(total));
    if (done < total && secondsLeft >= 0)
        text += QStringLiteral(", ") + TimeLeft(secondsLeft);
    return text;
}

void TJobProgress::Started(qint64 total) {
    Total_ = total;
    Done_ = 0;
    Running_ = true;
    LauncherPermille_ = -1;
    Clock_.start();
    SinceDetail_.invalidate();
    ShowDetail(true);
    ShowLauncherProgress(0.0);
}

void TJobProgress::Reached(qint64 done) {
    Done_ = done;
    if (!SinceDetail_.isValid() || SinceDetail_.elapsed() >= DetailIntervalMs)
        ShowDetail(true);
    // The launcher hears of whole steps only, not of every 1 ms tick.
    const int permille =
        Total_ > 0 ? static_cast<int>(std::min<qint64>(1000, Done_ * 1000 / Total_)) : 1000;
    if (permille / 10 != LauncherPermille_ / 10) {
        LauncherPermille_ = permille;
        ShowLauncherProgress(permille / 1000.0);
    }
}

void TJobProgress::Finished() {
    Running_ = false;
    ShowDetail(false);
    ClearLauncherProgress();
    // The user may have turned to other work while the job ran.
    if (Window_ && !Window_->isActiveWindow())
        QApplication::alert(Window_);
}

void TJobProgress::ShowDetail(bool running) {
    if (!Gauge_)
        return;
    // The rate so far, once there is one, says how long the rest will take.
    const double elapsedSeconds =
        static_cast<double>(std::max<qint64>(1, Clock_.elapsed())) / 1000.0;
    const qint64 secondsLeft = running ? varnholt::SecondsLeft(Done_, Total_, elapsedSeconds) : -1;
    const QString text = Describe(Done_, Total_, running ? secondsLeft : -1);
    // A tooltip already up shows the new words: it was shown once, when the
    // pointer came to rest, and would keep the bytes of that moment.
    const bool tipShown = QToolTip::isVisible() && QToolTip::text() == Gauge_->toolTip();
    Gauge_->setToolTip(text);
    if (tipShown)
        QToolTip::showText(QCursor::pos(), text, Gauge_, Gauge_->rect());
    Gauge_->setAccessibleDescription(text);
    SinceDetail_.start();
}
