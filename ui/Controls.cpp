#include "Controls.h"

#include <QApplication>
#include <QPainter>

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

void DrawBevel(QPainter& painter, QRect r, TBevelCut cut) {
    if (cut == TBevelCut::None)
        return;
    const QPalette pal = QApplication::palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor topLeft = cut == TBevelCut::Raised ? light : shadow;
    const QColor bottomRight = cut == TBevelCut::Raised ? shadow : light;
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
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
