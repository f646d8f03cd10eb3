// The main window: the levels, the password, the two commands, the gauge, the
// menu, the two file dialogs and the two job timers.
#pragma once

#include "CipherJob.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class TGauge;
class TJobProgress;
class TPanel;
class TSpeedButton;
class TTickTimer;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QGroupBox* GroupBox1;
    QCheckBox* BitFlipperCheckBox;
    QCheckBox* SubstitutionCheckBox;
    QLabel* Label1;
    QLineEdit* PasswordEdit;
    TPanel* Panel1;
    TSpeedButton* EncryptButton;
    TSpeedButton* DecryptButton;
    TGauge* Gauge1;

    QMenu* File1;
    QAction* Encrypt1;
    QAction* Decrypt1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* HowtoUseHelp1;
    QAction* About1;

    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1;
    TTickTimer* EncryptTimer;
    TTickTimer* DecryptTimer;

  public slots:
    void FormCreate();
    void EncryptButtonClick();
    void DecryptButtonClick();
    void SubstitutionCheckBoxClick();
    void Exit1Click();
    void Contents1Click();
    void About1Click();
    void EncryptTimerTimer();
    void DecryptTimerTimer();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void StartCommand(varnholt::Direction direction);
    void Lock();
    void Unlock();
    void SetCommandsEnabled(bool enabled);

    TJobProgress* JobProgress_;

    // The folder each dialog opens in, and the last name chosen in it.
    QString OpenInitialDir_;
    QString SaveInitialDir_;
    QString OpenFileName_;
    QString SaveFileName_;
};

// The program's main window.
extern TForm1* Form1;
