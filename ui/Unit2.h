// The About box. (Placeholder until the About box is built: shows nothing.)
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

// The program's one About box, created hidden at start-up.
extern TAboutBox* AboutBox;
