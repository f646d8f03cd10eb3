// Tells the desktop how a running job is getting on, beside the gauge's
// percentage: the gauge's tooltip and accessible description (bytes done of
// the total, time left), the progress on the launcher icon, and a request for
// attention when a job ends while the window is in the background.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TJobProgress : public QObject {
    Q_OBJECT
  public:
    // window: the one to flash at the end; gauge: the one to describe.
    TJobProgress(QWidget* window, QWidget* gauge);
    // A job cut short by the program's end leaves no progress on the launcher.
    ~TJobProgress() override;

    // A job of total bytes has started.
    void Started(qint64 total);
    // The job has written done bytes so far.
    void Reached(qint64 done);
    // The job has ended, however it ended.
    void Finished();

    // "1,024 of 8,192 bytes, about 2 minutes left"; no time without a left or
    // without an estimate (seconds < 0).
    static QString Describe(qint64 done, qint64 total, qint64 secondsLeft);

  private:
    void ShowDetail(bool running);

    QPointer<QWidget> Window_;
    QPointer<QWidget> Gauge_;
    qint64 Total_ = 0;
    qint64 Done_ = 0;
    bool Running_ = false;
    int LauncherPermille_ = -1;
    QElapsedTimer Clock_;
    QElapsedTimer SinceDetail_;
};
