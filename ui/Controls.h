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
    Q_PROPERTY(TBevelCut bevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(TBevelCut bevelInner READ BevelInner WRITE setBevelInner)
  public:
    explicit TPanel(QWidget* parent = nullptr);

    TBevelCut BevelOuter() const { return BevelOuter_; }
    TBevelCut BevelInner() const { return BevelInner_; }
    // Named as uic calls them for the forms' bevel settings.
    void setBevelOuter(TBevelCut cut);
    void setBevelInner(TBevelCut cut);
    // The colour the panel fills itself with.
    static QColor FaceColor();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TBevelCut BevelOuter_ = TBevelCut::Raised;
    TBevelCut BevelInner_ = TBevelCut::None;
};

// A flat push button: no frame until the pointer is over it, never focused.
// Its command is reached from the keyboard through the menu's shortcuts.
class TSpeedButton : public QToolButton {
    Q_OBJECT
  public:
    explicit TSpeedButton(QWidget* parent = nullptr);
};
