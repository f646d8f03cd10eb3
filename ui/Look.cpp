#include "ui/Look.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

class TCheckBoxStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // The box's square drawn over with the text's colour: a dark theme's own
    // square, dark grey on a dark window, barely shows.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox)
            return;
        QColor ink = option->palette.color(QPalette::WindowText);
        ink.setAlphaF(0.6f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(ink);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

QFont WindowFont() {
    QFont font;
    // "MS Sans Serif" where it exists; else the Arial-metric faces. The common
    // fallback, DejaVu Sans, is too wide for the check boxes' captions.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    // 8 point at 96 dpi; in device-independent pixels so high-DPI scaling
    // scales it with the layout.
    font.setPixelSize(11);
    return font;
}

QStyle* CheckBoxStyle(QObject* owner) {
    auto* style = new TCheckBoxStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(owner);
    return style;
}
