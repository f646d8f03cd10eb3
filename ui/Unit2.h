// The About box: the product's name and version, the logo, a banner, the
// author's lines and an OK button, on a background whose colour cycles for as
// long as the program runs, whether the box is shown or not.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class TPanel;
class TSpeedButton;

// The fade's current colour, one set for the program. Each changes only in
// steps of 8 and stays within 0..248.
extern int FadeRed;
extern int FadeGreen;
extern int FadeBlue;

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

    TPanel* Panel1;
    QLabel* ProgramIcon;
    TPanel* Panel2;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    TPanel* Panel3;
    QLabel* Image1;
    TPanel* Panel4;
    QLabel* Label1;
    QLabel* Label2;
    TPanel* Panel5;
    TSpeedButton* OKButton;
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
