// The main window: the levels, the password, the two commands, the gauge, the
// menu, the two file dialogs and the two job timers. The controls and the menu
// come from Main.ui; this class adds what a form cannot hold and the handlers.
#pragma once

#include "job/CipherJob.h"
#include "ui_Main.h"

#include <QMainWindow>
#include <QString>

#include <optional>
#include <string_view>

class TFileDialogComponent;
class TJobProgress;
class TTickTimer;

// The form's controls are public members inherited from Ui::TForm1
// (Form1->EncryptButton), named as in Main.ui.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TFileDialogComponent* OpenDialog1;
    TFileDialogComponent* SaveDialog1;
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
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void StartCommand(varnholt::Direction direction);
    void ForgetHover();
    // Says which of the password's characters the code page lacks, when
    // enciphering with Level 2; true if it did (the command goes no further).
    bool RefusedCharacters(varnholt::Direction direction, std::u32string_view password,
                           int codePage);
    void Lock();
    void Unlock();
    void SetCommandsEnabled(bool enabled);

    TJobProgress* JobProgress_;

    // The folder each dialog opens in, and the last name chosen in it.
    QString OpenInitialDir_;
    QString SaveInitialDir_;
    QString OpenFileName_;
    QString SaveFileName_;
    // Last member: its end abandons any job before the controls go.
    std::optional<varnholt::JobSurroundingsOwner> Surroundings_;
};

// The program's main window.
extern TForm1* Form1;
