#include "ui/Controls.h"

#include <QApplication>
#include <QPainter>
#include <qdrawutil.h>

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    // The panel paints its whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setBevelOuter(TBevelCut cut) {
    BevelOuter_ = cut;
    update();
}

void TPanel::setBevelInner(TBevelCut cut) {
    BevelInner_ = cut;
    update();
}

QColor TPanel::FaceColor() {
    return QApplication::palette().color(QPalette::Button);
}

namespace {

// One one-pixel bevel: Qt's shade panel draws exactly the classic one, light
// top and left, shadow bottom and right (swapped when lowered).
void DrawBevel(QPainter& painter, QRect r, TBevelCut cut) {
    if (cut != TBevelCut::None)
        qDrawShadePanel(&painter, r, QApplication::palette(), cut == TBevelCut::Lowered, 1);
}

} // namespace

void TPanel::paintEvent(QPaintEvent*) {
    // Taken from the application palette, not the parent's: a parent that
    // colours its own background must not colour its panels.
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, FaceColor());
    DrawBevel(painter, r, BevelOuter_);
    if (BevelOuter_ != TBevelCut::None)
        r.adjust(1, 1, -1, -1);
    DrawBevel(painter, r, BevelInner_);
}

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}
