// The About box: the product's name and version, the logo, a banner, the
// author's lines and an OK button, on a background whose colour cycles for as
// long as the program runs. The cycle is reckoned from the clock: hidden, the
// box has no timer and costs nothing; shown, it takes up the cycle where the
// time since start-up has brought it.
#pragma once

#include "ui_Unit2.h"

#include <QDialog>
#include <QElapsedTimer>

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

    // One step every FadeStepMs since the box was created.
    static constexpr int FadeStepMs = 50;

    // Runs only while the box is shown.
    QTimer* AboutColorFadeTimer;

    // Resets the fade to black.
    void FormCreate();
    // One step of the fade, then paints the window's background with it.
    void AboutColorFadeTimerTimer();
    void OKButtonClick();

    // The steps the fade has taken since FormCreate.
    qint64 FadeSteps() const { return FadeSteps_; }
    // Milliseconds since the box was created: the fade's clock.
    qint64 FadeClock() const { return Clock_.elapsed(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Takes the fade to the step the clock has reached and waits for the next.
    void CatchUp();
    static void FadeStep();
    void PaintFade();

    bool Placed_ = false;
    QElapsedTimer Clock_;
    qint64 FadeSteps_ = 0;
};

// The program's one About box, created hidden at start-up.
extern TAboutBox* AboutBox;
