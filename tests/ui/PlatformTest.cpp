// What the windows stand on: the title, the gauge, the error report.
#include "format/Transforms.h"
#include "tests/ui/DialogScript.h"
#include "ui/Application.h"
#include "ui/ErrorReport.h"
#include "ui/Gauge.h"
#include "ui/Look.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QtTest>

class PlatformTest : public QObject {
    Q_OBJECT
  private slots:
    void titleFromExecutableName_data();
    void titleFromExecutableName();
    void gaugeClampsItsValue_data();
    void gaugeClampsItsValue();
    void gaugeTextIsInvertedOverTheBar();
    void gaugeTellsScreenReadersItsValue();
    void errorReportShowsAnErrorBoxEndingWithAFullStop_data();
    void errorReportShowsAnErrorBoxEndingWithAFullStop();
    void refusalIsAPlainBoxWithOneOkButton();
};

void PlatformTest::titleFromExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/Varnholt"
                           << "Varnholt";
    QTest::newRow("upper case") << "/opt/VARNHOLT"
                                << "Varnholt";
    QTest::newRow("first letter kept") << "/x/varnHolt"
                                       << "varnholt";
    QTest::newRow("extension dropped") << "/x/VARNHOLT.EXE"
                                       << "Varnholt";
    QTest::newRow("only last extension") << "/x/My.Tool.bin"
                                         << "My.tool";
    QTest::newRow("hidden file keeps its name") << "/x/.Tool"
                                                << ".tool";
}

void PlatformTest::titleFromExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
}

void PlatformTest::gaugeClampsItsValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("below") << -5 << 0;
    QTest::newRow("low end") << 0 << 0;
    QTest::newRow("inside") << 37 << 37;
    QTest::newRow("high end") << 100 << 100;
    QTest::newRow("above") << 250 << 100;
}

void PlatformTest::gaugeClampsItsValue() {
    QFETCH(int, value);
    QFETCH(int, shown);
    TGauge gauge;
    gauge.resize(146, 13);
    gauge.SetProgress(55);
    gauge.SetProgress(value);
    QCOMPARE(gauge.Progress(), shown);
    QImage image = gauge.grab().toImage();
    // The bar ends where the value says, whatever was asked.
    const int inside = gauge.width() - 2;
    const int barEnd = 1 + inside * shown / 100;
    const int row = 1; // above the text
    if (shown > 0)
        QCOMPARE(image.pixelColor(barEnd - 1, row), QColor(Qt::black));
    if (shown < 100)
        QCOMPARE(image.pixelColor(barEnd, row), QColor(Qt::white));
}

void PlatformTest::gaugeTextIsInvertedOverTheBar() {
    TGauge gauge;
    gauge.setFont(WindowFont());
    gauge.resize(146, 13);
    gauge.SetProgress(50);
    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int edge = 1 + (gauge.width() - 2) / 2;
    // "50%" straddles the bar's edge: light ink on the black side, dark ink
    // on the white side, both inside the border.
    int lightOnBar = 0, darkBeside = 0;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = edge - 20; x < edge; ++x)
            lightOnBar += qGray(image.pixel(x, y)) > 128;
        for (int x = edge; x < edge + 20; ++x)
            darkBeside += qGray(image.pixel(x, y)) < 128;
    }
    QVERIFY(lightOnBar > 5);
    QVERIFY(darkBeside > 5);
    // The border is a single black line all round.
    QCOMPARE(image.pixelColor(gauge.width() - 1, 6), QColor(Qt::black));
    QCOMPARE(image.pixelColor(gauge.width() - 2, 6), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, gauge.height() - 1), QColor(Qt::black));
}

void PlatformTest::gaugeTellsScreenReadersItsValue() {
    TGauge gauge;
    gauge.SetProgress(42);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&gauge);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::ProgressBar);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Progress"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("42%"));
    QAccessibleValueInterface* value = a->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 42);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    // Read-only: a screen reader's Increase cannot move the job's gauge.
    value->setCurrentValue(50);
    QCOMPARE(gauge.Progress(), 42);
}

void PlatformTest::errorReportShowsAnErrorBoxEndingWithAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("adds the full stop") << "File not found"
                                        << "File not found.";
    QTest::newRow("keeps one full stop") << "I/O error 5."
                                         << "I/O error 5.";
}

void PlatformTest::errorReportShowsAnErrorBoxEndingWithAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    SeenBox seen;
    DialogScript script{AnswerBox(QMessageBox::Ok, &seen)};
    ShowException(message);
    QVERIFY(script.Done());
    QCOMPARE(seen, ErrorBox(shown));
}

void PlatformTest::refusalIsAPlainBoxWithOneOkButton() {
    SeenBox seen;
    DialogScript script{AnswerBox(QMessageBox::Ok, &seen)};
    ShowMessage(QStringLiteral("Source and destination file must be different"));
    QVERIFY(script.Done());
    QCOMPARE(seen, RefusalBox("Source and destination file must be different"));
}

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
