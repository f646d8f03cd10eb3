// A horizontal percentage gauge: a bar in the palette's text colour on its
// base colour (black on white by default), single border, and the value as
// centred "N%" text drawn inverted over the bar's edge.
#pragma once

#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
  public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return Progress_; }
    // Takes any value; shows it clamped to 0..100.
    void SetProgress(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int Progress_ = 0;
};
