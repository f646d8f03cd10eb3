// The About box driven on its own, as the program creates it: hidden, its
// fade kept by the clock.
#include "tests/Patience.h"
#include "ui/Controls.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Q_DECLARE_METATYPE(Rgb)

namespace QTest {
template <> char* toString(const Rgb& c) {
    return qstrdup(QByteArray::number(c.r) + ", " + QByteArray::number(c.g) + ", " +
                   QByteArray::number(c.b));
}
} // namespace QTest

namespace {

Rgb Fade() {
    return {FadeRed, FadeGreen, FadeBlue};
}

QColor Background(const QWidget& box) {
    return box.palette().color(QPalette::Window);
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TAboutBox> box;

    // Ticks are fed by hand; the box's own timer would add stray ones.
    void Tick(int n) {
        for (int i = 0; i < n; ++i)
            box->AboutColorFadeTimerTimer();
    }

  private slots:
    void init() {
        // Leftovers that creation must clear.
        FadeRed = 96, FadeGreen = 200, FadeBlue = 8;
        box = std::make_unique<TAboutBox>();
        box->AboutColorFadeTimer->stop();
    }
    void cleanup() { box.reset(); }

    void fadeFollowsItsPathFromCreation_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<Rgb>("colour");
        QTest::newRow("created") << 0 << Rgb{0, 0, 0};
        QTest::newRow("10 ticks") << 10 << Rgb{80, 0, 0};
        QTest::newRow("red") << 31 << Rgb{248, 0, 0};
        QTest::newRow("yellow") << 62 << Rgb{248, 248, 0};
        QTest::newRow("green") << 93 << Rgb{0, 248, 0};
        QTest::newRow("cyan") << 124 << Rgb{0, 248, 248};
        QTest::newRow("blue") << 155 << Rgb{0, 0, 248};
        QTest::newRow("blue to red") << 185 << Rgb{240, 0, 8};
        QTest::newRow("loop start") << 186 << Rgb{248, 0, 8};
        QTest::newRow("loop yellow") << 186 + 31 << Rgb{248, 248, 8};
        QTest::newRow("one loop on") << 186 + 154 << Rgb{248, 0, 8};
        QTest::newRow("five loops on") << 186 + 5 * 154 << Rgb{248, 0, 8};
        QTest::newRow("five loops and 10") << 186 + 5 * 154 + 10 << Rgb{248, 80, 8};
    }
    void fadeFollowsItsPathFromCreation() {
        QFETCH(int, ticks);
        QFETCH(Rgb, colour);
        Tick(ticks);
        QCOMPARE(Fade(), colour);
        if (ticks > 0)
            QCOMPARE(Background(*box), qRgb(colour.r, colour.g, colour.b));
    }

    // One tick from a given state: the first rule that holds runs, and the
    // bounds are strict.
    void fadeStep_data() {
        QTest::addColumn<Rgb>("from");
        QTest::addColumn<Rgb>("to");
        QTest::newRow("1: red up") << Rgb{240, 0, 0} << Rgb{248, 0, 0};
        QTest::newRow("1: red up from 244") << Rgb{244, 9, 9} << Rgb{252, 9, 9};
        QTest::newRow("1 before 6") << Rgb{240, 0, 8} << Rgb{248, 0, 8};
        QTest::newRow("2: green up") << Rgb{248, 0, 0} << Rgb{248, 8, 0};
        QTest::newRow("2: red just above") << Rgb{246, 244, 9} << Rgb{246, 252, 9};
        QTest::newRow("3: red down") << Rgb{248, 248, 0} << Rgb{240, 248, 0};
        QTest::newRow("3: down to 0") << Rgb{8, 248, 8} << Rgb{0, 248, 8};
        QTest::newRow("4: blue up") << Rgb{0, 248, 0} << Rgb{0, 248, 8};
        QTest::newRow("4: red 9") << Rgb{9, 246, 244} << Rgb{9, 246, 252};
        QTest::newRow("5: green down") << Rgb{0, 248, 248} << Rgb{0, 240, 248};
        QTest::newRow("6: blue to red") << Rgb{0, 0, 248} << Rgb{8, 0, 240};
        QTest::newRow("6: blue 10") << Rgb{0, 0, 10} << Rgb{8, 0, 2};
        QTest::newRow("none: red at 245") << Rgb{245, 0, 0} << Rgb{245, 0, 0};
        QTest::newRow("none: red at 245, blue 8") << Rgb{245, 0, 8} << Rgb{245, 0, 8};
        QTest::newRow("none: green at 245") << Rgb{248, 245, 0} << Rgb{248, 245, 0};
        QTest::newRow("none: grey") << Rgb{128, 128, 128} << Rgb{128, 128, 128};
        QTest::newRow("none: white") << Rgb{248, 248, 248} << Rgb{248, 248, 248};
    }
    void fadeStep() {
        QFETCH(Rgb, from);
        QFETCH(Rgb, to);
        FadeRed = from.r, FadeGreen = from.g, FadeBlue = from.b;
        Tick(1);
        QCOMPARE(Fade(), to);
        // The background follows even when no rule ran.
        QCOMPARE(Background(*box), qRgb(to.r, to.g, to.b));
    }

    // Hidden, the box keeps no timer: an idle program sleeps.
    void onlyAShownBoxHasATimer() {
        TAboutBox fresh;
        QVERIFY(!fresh.AboutColorFadeTimer->isActive());
        fresh.show();
        QVERIFY(fresh.AboutColorFadeTimer->isActive());
        const qint64 shownAt = fresh.FadeSteps();
        QTRY_VERIFY_WITH_TIMEOUT(fresh.FadeSteps() > shownAt + 2, PatienceMs);
        QCOMPARE(Background(fresh), qRgb(FadeRed, FadeGreen, FadeBlue));
        fresh.hide();
        QVERIFY(!fresh.AboutColorFadeTimer->isActive());
    }

    // Shown after N ms, the box has the colour of the cycle's N/50th step,
    // as if it had been stepping all along.
    void firstShowTakesUpTheCycleWhereTheClockHasGot() {
        TAboutBox fresh;
        QVERIFY(QTest::qWaitFor([&] { return fresh.FadeClock() >= 1600; }, PatienceMs));
        const qint64 before = fresh.FadeClock();
        fresh.show();
        const qint64 after = fresh.FadeClock();
        const QColor shown = Background(fresh);
        const qint64 steps = fresh.FadeSteps();
        fresh.hide();
        QVERIFY2(steps >= before / TAboutBox::FadeStepMs && steps <= after / TAboutBox::FadeStepMs,
                 qPrintable(QString::number(steps)));
        box->FormCreate();
        Tick(static_cast<int>(steps));
        QCOMPARE(shown.rgb(), qRgb(FadeRed, FadeGreen, FadeBlue));
        QVERIFY(steps >= 32 && Fade() != (Rgb{0, 0, 0}));
    }

    // The colour shows in the margins and gaps only; the panels keep the
    // button face and their bevels.
    void colourPaintedOnlyAroundThePanels() {
        Tick(40); // (248, 72, 0): far from any system colour
        const QRgb fade = qRgb(248, 72, 0);
        const QImage shot = box->grab().toImage();
        QCOMPARE(shot.size(), QSize(332, 156));

        for (const QPoint margin : {QPoint(1, 1), QPoint(209, 40), QPoint(100, 109),
                                    QPoint(330, 150), QPoint(220, 70), QPoint(220, 115)})
            QCOMPARE(shot.pixel(margin), fade);

        const QRgb face = TPanel::FaceColor().rgb();
        QVERIFY(face != fade);
        const QPalette pal = QApplication::palette();
        const QRgb shadow = pal.color(QPalette::Dark).rgb(),
                   light = pal.color(QPalette::Light).rgb();
        struct Expect {
            TPanel* panel;
            QRgb outer, inner;
        };
        for (const Expect& e : {Expect{box->Panel1, shadow, light},
                                {box->Panel2, shadow, light},
                                {box->Panel3, shadow, light},
                                {box->Panel4, shadow, light},
                                {box->Panel5, light, face}}) {
            const QPoint at = e.panel->pos() + QPoint(0, e.panel->height() / 2);
            QCOMPARE(shot.pixel(at), e.outer);
            QCOMPARE(shot.pixel(at + QPoint(1, 0)), e.inner);
        }
        // Inside Panel2 between its lines of text, and inside Panel5 beside OK.
        QCOMPARE(shot.pixel(box->Panel2->pos() + QPoint(100, 36)), face);
        QCOMPARE(shot.pixel(box->Panel5->pos() + QPoint(2, 1)), face);
    }

    // The OK button's hover frame is drawn in the system's colours whatever
    // colour the box's background has reached.
    void okButtonHoverKeepsTheSystemColours() {
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), PatienceMs));
        const QImage idle = box->OKButton->grab().toImage();
        auto hovered = [this] {
            QTest::mouseMove(box->OKButton, box->OKButton->rect().center());
            (void)QTest::qWaitFor([this] { return box->OKButton->underMouse(); }, PatienceMs);
            return box->OKButton->grab().toImage();
        };
        Tick(40); // (248, 72, 0)
        const QImage onOrange = hovered();
        QVERIFY(box->OKButton->underMouse());
        QVERIFY2(onOrange != idle, "no hover frame drawn: the test shows nothing");
        FadeRed = 0, FadeGreen = 248, FadeBlue = 248;
        Tick(1); // (0, 240, 248)
        QCOMPARE(hovered(), onOrange);
        for (int y = 0; y < onOrange.height(); ++y)
            for (int x = 0; x < onOrange.width(); ++x)
                QVERIFY(onOrange.pixel(x, y) != qRgb(248, 72, 0));
    }

    void picturesAre256ColourAndFillTheirImages() {
        struct Picture {
            QLabel* image;
            QString resource;
            QSize size;
        };
        for (const Picture& p : {Picture{box->ProgramIcon, ":/about/logo.png", {200, 100}},
                                 Picture{box->Image1, ":/about/banner.png", {200, 37}}}) {
            const QImage image(p.resource);
            QCOMPARE(image.size(), p.size);
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QVERIFY(image.colorCount() <= 256);
            QCOMPARE(p.image->size(), p.size);
            QVERIFY(p.image->hasScaledContents());
            QCOMPARE(p.image->pixmap().size(), p.size);
        }
        // The picture is what the box paints, not the panel behind it.
        const QImage shot = box->grab().toImage();
        const QPoint inLogo = box->Panel1->pos() + box->ProgramIcon->pos() + QPoint(100, 5);
        QCOMPARE(shot.pixel(inLogo), QImage(":/about/logo.png").pixel(100, 5));
    }

    // Every caption fits its label in the font it is drawn in, so nothing is
    // cut off (a wider fallback face would overflow these fixed sizes).
    void captionsFitTheirLabels() {
        QCOMPARE(box->windowTitle(), QString("About"));
        QCOMPARE(box->ProductName->text(), QString("Varnholt"));
        QCOMPARE(box->Version->text(), QString("Version 0.96b"));
        QCOMPARE(box->OKButton->text(), QString("OK"));
        for (QLabel* label : {box->ProductName, box->Version, box->Copyright, box->Comments,
                              box->Label1, box->Label2}) {
            QVERIFY(!label->text().isEmpty());
            const QFontMetrics fm(label->font());
            QVERIFY2(fm.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            QVERIFY2(fm.height() <= label->height(), qPrintable(label->text()));
            // Inside its panel's bevels.
            QVERIFY2(
                label->parentWidget()->rect().adjusted(2, 2, -2, -2).contains(label->geometry()),
                qPrintable(label->text()));
        }
        QVERIFY(box->ProductName->geometry().right() < box->Version->geometry().left());
        // The version, on the panel's right, keeps clear of its bevel.
        QVERIFY(box->Version->geometry().right() <= box->Panel2->width() - 5);
        const QFontMetrics ok(box->OKButton->font());
        QVERIFY(box->OKButton->font().bold());
        QVERIFY(ok.horizontalAdvance("OK") < box->OKButton->width());
        QVERIFY(ok.height() <= box->OKButton->height());
    }

    void screenReadersNameEveryPicture() {
        int pictures = 0;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->pixmap().isNull())
                continue;
            ++pictures;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
            QVERIFY(face);
            QVERIFY2(!face->text(QAccessible::Name).isEmpty(), qPrintable(label->objectName()));
        }
        QCOMPARE(pictures, 2);
    }

    void okAndTheCloseBoxHideTheSameBox() {
        QPointer<TAboutBox> same(box.get());
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), PatienceMs));
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        QVERIFY(!box->isVisible());

        box->show();
        QVERIFY(box->isVisible());
        // What the window system's close box sends.
        QVERIFY(box->windowHandle()->close());
        QVERIFY(!box->isVisible());
        QVERIFY(same);

        box->show();
        QVERIFY(box->isVisible());
        QCOMPARE(box->size(), QSize(332, 156));
        box->resize(500, 400);
        QCOMPARE(box->size(), QSize(332, 156));
    }

    void centredFirstThenWhereItWasLeft() {
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), PatienceMs));
        const QRect screen = box->screen()->geometry();
        QVERIFY((box->frameGeometry().center() - screen.center()).manhattanLength() <= 2);

        // Dragged by the user: the window system moves it, not the program.
        const QPoint dragged = box->pos() + QPoint(-120, 70);
        box->windowHandle()->setFramePosition(dragged);
        QTRY_COMPARE_WITH_TIMEOUT(box->pos(), dragged, PatienceMs);
        box->hide();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get(), PatienceMs));
        QCOMPARE(box->pos(), dragged);
    }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
