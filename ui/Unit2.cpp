#include "ui/Unit2.h"

#include "ui/Config.h"
#include "ui/Controls.h"
#include "ui/Look.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

TAboutBox* AboutBox = nullptr;

int FadeRed = 0;
int FadeGreen = 0;
int FadeBlue = 0;

namespace {

// The OK button's 12 point bold, on the windows' face: 16 pixels at 96 dpi.
QFont ButtonFont() {
    QFont font = WindowFont();
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// The captions were laid out for a narrower face than Linux has; a label too
// short for its text grows to fit it, like a self-sizing label. A label on the
// right of its panel grows leftwards, keeping its right edge.
enum class Grow { Right, Left };

// Room kept between a right-aligned caption and its panel's bevel, so that it
// does not touch the bevel at any scale.
constexpr int BevelGap = 2;

void GrowToFit(QLabel* label, Grow grow = Grow::Right) {
    QRect geometry = label->geometry();
    if (grow == Grow::Left && label->parentWidget())
        geometry.setRight(
            std::min(geometry.right(), label->parentWidget()->width() - 3 - BevelGap));
    const int need = label->fontMetrics().horizontalAdvance(label->text());
    if (need > geometry.width()) {
        if (grow == Grow::Left)
            geometry.setLeft(geometry.right() + 1 - need);
        else
            geometry.setWidth(need);
    }
    label->setGeometry(geometry);
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    // The panels, pictures and captions come from Unit2.ui; the release, the
    // fonts in pixels and the labels' growth need the code.
    setupUi(this);
    Version->setText(QStringLiteral("Version " VARNHOLT_RELEASE));
    setFont(WindowFont());
    OKButton->setFont(ButtonFont());
    for (QLabel* label : {ProductName, Copyright, Comments, Label1, Label2})
        GrowToFit(label);
    GrowToFit(Version, Grow::Left);
    SetFrameHints(this, TTitleButtons::CloseOnly);
    // Only the window's own background takes the fade: the button's hover
    // frame, drawn from the window and button colours it would inherit from
    // the box, keeps the system's.
    QPalette buttonPalette = QApplication::palette(OKButton);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const auto role : {QPalette::Window, QPalette::Button})
            buttonPalette.setBrush(group, role, buttonPalette.brush(group, role));
    OKButton->setPalette(buttonPalette);
    connect(OKButton, &QToolButton::clicked, this, &TAboutBox::OKButtonClick);

    FormCreate();

    // The cycle runs from creation to the end of the program, shown or
    // hidden, so the box first appears wherever it has got to. Hidden, the
    // clock keeps it; the timer only paints while the box is seen, so an idle
    // program does not wake 20 times a second.
    Clock_.start();
    AboutColorFadeTimer = new QTimer(this);
    AboutColorFadeTimer->setObjectName(QStringLiteral("AboutColorFadeTimer"));
    AboutColorFadeTimer->setSingleShot(true);
    connect(AboutColorFadeTimer, &QTimer::timeout, this, &TAboutBox::CatchUp);
}

void TAboutBox::FormCreate() {
    FadeRed = 0;
    FadeGreen = 0;
    FadeBlue = 0;
    FadeSteps_ = 0;
}

void TAboutBox::CatchUp() {
    const qint64 now = Clock_.elapsed();
    qint64 behind = now / FadeStepMs - FadeSteps_;
    // From black the path reaches its loop after 186 steps and then repeats
    // every 154: a long-hidden box skips whole loops rather than walk them.
    constexpr qint64 lead = 186, loop = 154;
    if (behind > lead + loop)
        behind = lead + (behind - lead) % loop;
    for (qint64 i = 0; i < behind; ++i)
        FadeStep();
    FadeSteps_ = now / FadeStepMs;
    PaintFade();
    if (isVisible())
        AboutColorFadeTimer->start(static_cast<int>(FadeStepMs - now % FadeStepMs));
}

void TAboutBox::AboutColorFadeTimerTimer() {
    FadeStep();
    ++FadeSteps_;
    PaintFade();
}

void TAboutBox::FadeStep() {
    int& r = FadeRed;
    int& g = FadeGreen;
    int& b = FadeBlue;
    // The first rule that holds runs; the bounds 10 and 245 against steps of
    // 8 make the path black, red, yellow, green, cyan, blue, then back to red.
    if (b < 10 && g < 10 && r < 245)
        r += 8;
    else if (b < 10 && g < 245 && r > 245)
        g += 8;
    else if (b < 10 && g > 245 && r > 0)
        r -= 8;
    else if (b < 245 && g > 245 && r < 10)
        b += 8;
    else if (b > 245 && g > 0 && r < 10)
        g -= 8;
    else if (b > 0 && g < 10 && r < 245) {
        b -= 8;
        r += 8;
    }
}

void TAboutBox::PaintFade() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(FadeRed, FadeGreen, FadeBlue));
    setPalette(pal);
}

void TAboutBox::OKButtonClick() {
    hide();
}

void TAboutBox::showEvent(QShowEvent* event) {
    if (!Placed_ && !event->spontaneous()) {
        // Centred on the screen the first time only. Moving the box marks it
        // as placed, so later showings keep wherever it was last.
        if (const QScreen* s = screen()) {
            QRect box = frameGeometry();
            box.moveCenter(s->geometry().center());
            move(box.topLeft());
        }
        Placed_ = true;
    }
    CatchUp();
    QDialog::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent* event) {
    AboutColorFadeTimer->stop();
    QDialog::hideEvent(event);
}
