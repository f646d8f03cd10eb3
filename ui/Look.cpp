#include "ui/Look.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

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
