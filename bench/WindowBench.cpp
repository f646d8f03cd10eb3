// A real job through the main window: its tick source, its tick handler, its
// gauge. Prints the ticks per second achieved against the 1000 per second that
// the 1 ms period allows, beside a reference measured in the same run (the
// same tick source in a bare loop, no work), the share of each tick spent in
// the cipher work, and how late the window answered events posted during the
// job.
//
//   build/bench/window_bench [MiB]      (default 4; offscreen unless a display is set)
#include "format/Transforms.h"
#include "job/CipherJob.h"
#include "ui/Gauge.h"
#include "ui/Main.h"
#include "ui/TickTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;

    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    const QString dest = dir.filePath("dest.bin");
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, 'v');
        for (int i = 0; i < mebibytes; ++i)
            f.write(block);
    }

    const qint64 jobTicks = qint64(mebibytes) * 1024 + 1;

    // Reference: the same tick source with nothing to do, for as many ticks.
    double referenceRate = 0;
    {
        TTickTimer bare;
        bare.setInterval(1);
        QElapsedTimer clock;
        qint64 count = 0, firstNs = -1, lastNs = 0;
        QObject::connect(&bare, &TTickTimer::timeout, &app, [&] {
            lastNs = clock.nsecsElapsed();
            if (firstNs < 0)
                firstNs = lastNs;
            if (++count == jobTicks) {
                bare.stop();
                app.quit();
            }
        });
        clock.start();
        bare.start();
        app.exec();
        referenceRate = double(count - 1) * 1e9 / double(lastNs - firstNs);
    }

    Form1 = new TForm1();
    Form1->show();
    Form1->BitFlipperCheckBox->setChecked(true);
    Form1->SubstitutionCheckBox->setChecked(true);

    // Time the window's own tick handler from outside it.
    QObject::disconnect(Form1->EncryptTimer, &TTickTimer::timeout, Form1,
                        &TForm1::EncryptTimerTimer);
    QElapsedTimer clock;
    qint64 ticks = 0, workNs = 0, firstTickNs = -1, lastTickNs = 0;
    QObject::connect(Form1->EncryptTimer, &TTickTimer::timeout, Form1, [&] {
        const qint64 start = clock.nsecsElapsed();
        if (firstTickNs < 0)
            firstTickNs = start;
        Form1->EncryptTimerTimer();
        lastTickNs = clock.nsecsElapsed();
        workNs += lastTickNs - start;
        ++ticks;
    });

    // Input stand-in: an event posted every 10 ms, and how late it is handled.
    qint64 worstLatencyNs = 0, probes = 0;
    QTimer prober;
    prober.setInterval(10);
    QObject::connect(&prober, &QTimer::timeout, [&] {
        const qint64 posted = clock.nsecsElapsed();
        QMetaObject::invokeMethod(
            Form1,
            [&, posted] {
                worstLatencyNs = std::max(worstLatencyNs, clock.nsecsElapsed() - posted);
                ++probes;
            },
            Qt::QueuedConnection);
    });

    clock.start();
    varnholt::PasswordSum = 1234;
    varnholt::OpenSource(QFile::encodeName(source).toStdString());
    varnholt::CreateDestination(QFile::encodeName(dest).toStdString());
    varnholt::StartJob(varnholt::Direction::Encrypt);
    prober.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!Form1->EncryptTimer->isActive())
            app.quit();
    });
    watch.start(5);
    app.exec();

    const double seconds = double(lastTickNs - firstTickNs) / 1e9;
    const double rate = double(ticks - 1) / seconds;
    const double meanIntervalUs = seconds * 1e6 / double(ticks - 1);
    const double meanWorkUs = double(workNs) / 1e3 / double(ticks);
    std::printf("file            %d MiB, %lld ticks in %.2f s, gauge at %d%%\n", mebibytes,
                static_cast<long long>(ticks), seconds, Form1->Gauge1->Progress());
    std::printf("tick rate       %.0f ticks/s = %.3f of the 1000/s a 1 ms period allows "
                "(goal >= 0.980)\n",
                rate, rate / 1000.0);
    std::printf("reference       %.0f ticks/s = %.3f of 1000/s (bare loop on the same tick "
                "source, same run); the job reaches %.3f of it\n",
                referenceRate, referenceRate / 1000.0, rate / referenceRate);
    std::printf("cipher work     %.1f us per tick of %.1f us between ticks = %.1f%% of each "
                "tick\n",
                meanWorkUs, meanIntervalUs, 100.0 * meanWorkUs / meanIntervalUs);
    std::printf("input latency   worst %.2f ms over %lld posted events (goal <= 50 ms)\n",
                double(worstLatencyNs) / 1e6, static_cast<long long>(probes));
    const bool complete = QFile(dest).size() == QFile(source).size();
    delete Form1;
    return complete ? 0 : 1;
}
