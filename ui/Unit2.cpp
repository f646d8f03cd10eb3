#include "Unit2.h"

#include "Controls.h"
#include "Platform.h"
#include "WindowFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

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

// TPanel paints the application's button face, not its parent's colour, so
// the panels keep it while the box's background cycles.
TPanel* MakePanel(QWidget* parent, QRect geometry, TBevelCut outer, TBevelCut inner) {
    auto* panel = new TPanel(parent, outer, inner);
    panel->setGeometry(geometry);
    return panel;
}

// The captions were laid out for a narrower face than Linux has; a label too
// short for its text grows to fit it, like a self-sizing label. A label on the
// right of its panel grows leftwards, keeping its right edge.
enum class Grow { Right, Left };

QLabel* MakeLabel(QWidget* parent, QRect geometry, const QString& caption,
                  Grow grow = Grow::Right) {
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int need = label->fontMetrics().horizontalAdvance(caption);
    if (need > geometry.width()) {
        if (grow == Grow::Left)
            geometry.setLeft(geometry.right() + 1 - need);
        else
            geometry.setWidth(need);
    }
    label->setGeometry(geometry);
    return label;
}

QLabel* MakeImage(QWidget* parent, QRect geometry, const QString& resource) {
    auto* image = new QLabel(parent);
    image->setGeometry(geometry);
    image->setScaledContents(true);
    image->setPixmap(QPixmap(resource));
    return image;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    // The pictures live in a static library, whose resources are not
    // registered unless something refers to them.
    Q_INIT_RESOURCE(About);

    setWindowTitle(QStringLiteral("About"));
    setFixedSize(332, 156);
    setFont(WindowFont());
    // The box only hides; it must never keep the program running once the
    // main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetFrameHints(this, TTitleButtons::CloseOnly);
    setAutoFillBackground(true);

    const auto raised = TBevelCut::Raised;
    const auto lowered = TBevelCut::Lowered;

    Panel1 = MakePanel(this, {5, 5, 204, 104}, lowered, raised);
    ProgramIcon = MakeImage(Panel1, {2, 2, 200, 100}, QStringLiteral(":/about/logo.png"));

    Panel2 = MakePanel(this, {210, 5, 117, 65}, lowered, raised);
    ProductName = MakeLabel(Panel2, {2, 2, 37, 13}, QStringLiteral("Varnholt"));
    Version = MakeLabel(Panel2, {50, 2, 65, 13}, QStringLiteral("Version 0.96b"), Grow::Left);
    Copyright = MakeLabel(Panel2, {2, 16, 112, 13}, QStringLiteral("\u00a9 Mar 1999, MIT"));
    Comments = MakeLabel(Panel2, {18, 44, 72, 13}, QStringLiteral("Varnholt Team"));
    Comments->setWordWrap(true);

    Panel3 = MakePanel(this, {5, 110, 204, 41}, lowered, raised);
    Image1 = MakeImage(Panel3, {2, 2, 200, 37}, QStringLiteral(":/about/banner.png"));

    Panel4 = MakePanel(this, {210, 72, 117, 37}, lowered, raised);
    Label1 = MakeLabel(Panel4, {2, 2, 107, 13}, QStringLiteral("varnholt.example.org"));
    Label2 = MakeLabel(Panel4, {2, 16, 109, 13}, QStringLiteral("varnholt@example.org"));

    Panel5 = MakePanel(this, {232, 120, 75, 25}, raised, TBevelCut::None);
    OKButton = new TSpeedButton(QStringLiteral("OK"), Panel5);
    OKButton->setGeometry(2, 2, 71, 21);
    OKButton->setFont(ButtonFont());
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

    // Runs from creation to the end of the program, shown or hidden, so the
    // box first appears wherever the cycle has got to.
    AboutColorFadeTimer = new QTimer(this);
    AboutColorFadeTimer->setInterval(50);
    connect(AboutColorFadeTimer, &QTimer::timeout, this, &TAboutBox::AboutColorFadeTimerTimer);
    AboutColorFadeTimer->start();
}

void TAboutBox::FormCreate() {
    FadeRed = 0;
    FadeGreen = 0;
    FadeBlue = 0;
}

void TAboutBox::AboutColorFadeTimerTimer() {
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

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(r, g, b));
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
    QDialog::showEvent(event);
}
