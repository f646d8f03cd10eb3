#include "ui/Gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace {

// Screen readers see the gauge as a progress bar with a value from 0 to 100,
// which they read out as the job goes on, its percentage as the value's text
// and, as its description, the bytes done and the time left. The value is
// read-only: the desktop's bridge still lists Increase and Decrease for
// anything with a value, as for the toolkit's own progress bar, and they do
// nothing here.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit GaugeAccessible(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(Gauge()->Progress());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    TGauge* Gauge() const { return static_cast<TGauge*>(widget()); }
};

QAccessibleInterface* GaugeAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TGauge") && object && object->isWidgetType())
        return new GaugeAccessible(static_cast<TGauge*>(object));
    return nullptr;
}

} // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(GaugeAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Progress"));
}

void TGauge::SetProgress(int value) {
    value = std::clamp(value, 0, 100);
    if (value == Progress_)
        return;
    Progress_ = value;
    update();
    QAccessibleValueChangeEvent event(this, Progress_);
    QAccessible::updateAccessibility(&event);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The palette's text colour on its base colour: black on white in the
    // default palette, and light on dark under a dark theme.
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor paper = palette().color(QPalette::Base);
    const QRect frame = rect();
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    const QRect inside = frame.adjusted(1, 1, -1, -1);
    const int barWidth = inside.width() * Progress_ / 100;
    const QRect bar(inside.left(), inside.top(), barWidth, inside.height());
    const QRect rest(inside.left() + barWidth, inside.top(), inside.width() - barWidth,
                     inside.height());
    painter.fillRect(bar, ink);
    painter.fillRect(rest, paper);

    // The text is drawn twice, each half clipped to its side of the bar's
    // edge, so it reads as inverted: paper on the bar, ink beside it.
    const QString text = QStringLiteral("%1%").arg(Progress_);
    painter.setFont(font());
    painter.setClipRect(bar);
    painter.setPen(paper);
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.setClipRect(rest);
    painter.setPen(ink);
    painter.drawText(inside, Qt::AlignCenter, text);
}
