// Small controls the windows are laid out with: a bevelled panel and a flat
// button that never takes the keyboard focus.
#pragma once

#include <QToolButton>
#include <QWidget>

enum class TBevelCut { None, Lowered, Raised };

// A rectangular panel with an outer and an inner one-pixel bevel, filled with
// the system's button-face colour whatever colour its parent shows.
class TPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TPanel(QWidget* parent = nullptr, TBevelCut outer = TBevelCut::Raised,
                    TBevelCut inner = TBevelCut::None);

    TBevelCut BevelOuter() const { return BevelOuter_; }
    TBevelCut BevelInner() const { return BevelInner_; }
    // The colour the panel fills itself with.
    static QColor FaceColor();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TBevelCut BevelOuter_;
    TBevelCut BevelInner_;
};

// A flat push button: no frame until the pointer is over it, never focused.
// Its command is reached from the keyboard through the menu's shortcuts.
class TSpeedButton : public QToolButton {
    Q_OBJECT
  public:
    explicit TSpeedButton(const QString& caption, QWidget* parent = nullptr);
};
