// The About box: the product's name and version, the logo, a banner, the
// author's lines and an OK button, on a background whose colour cycles for as
// long as the program runs, whether the box is shown or not.
#pragma once

#include "ui_Unit2.h"

#include <QDialog>

class QTimer;

// The fade's current colour, one set for the program. Each changes only in
// steps of 8 and stays within 0..248.
extern int FadeRed;
extern int FadeGreen;
extern int FadeBlue;

// The box's controls come from Unit2.ui, as public members inherited from
// Ui::TAboutBox (AboutBox->OKButton).
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QTimer* AboutColorFadeTimer;

    // Resets the fade to black.
    void FormCreate();
    // One step of the fade, then paints the window's background with it.
    void AboutColorFadeTimerTimer();
    void OKButtonClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool Placed_ = false;
};

// The program's one About box, created hidden at start-up.
extern TAboutBox* AboutBox;
