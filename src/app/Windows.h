#pragma once
// The application's windows: one instance of each window class, created at start-up in a fixed
// order (the main window first) and destroyed at the end in the reverse order. Windows reach each
// other through these pointers; they are null before CreateWindows and after DestroyWindows.
#include "link/SensorFrame.h"

#include <array>
#include <cstdint>

class TMainForm;
class TKeyBoardForm;
class TKeyBoardAlphaForm;
class TDiagnoseForm;
class TGraficoForm;
class TInfoForm;
class TSaveRecalForm;
class TPwdForm;
class TSNForm;
class TDebugForm;
class TRecordingsForm;
class QWidget;

extern TMainForm* MainForm;
extern TKeyBoardForm* KeyBoardForm;
extern TKeyBoardAlphaForm* KeyBoardAlphaForm;
extern TDiagnoseForm* DiagnoseForm;
extern TGraficoForm* GraficoForm;
extern TInfoForm* InfoForm;
extern TSaveRecalForm* SaveRecalForm;
extern TPwdForm* PwdForm;
extern TSNForm* SNForm;
extern TDebugForm* DebugForm;
extern TRecordingsForm* RecordingsForm;

// Shows a window and raises it; with activate, it also takes the focus. Nothing for null.
void ShowWindow(QWidget* window, bool activate = true);

// The reply dispatch's view of the other windows, through the pointers above: the batch and
// serial number window's visibility, and the acquisition window that takes every 0x70 frame's
// words. Both are harmless while the windows do not exist.
class WindowReplies final : public ReplyHooks {
public:
    bool SerialNumberWindowVisible() const override;
    void SampleReceived(std::array<int32_t, 4> words) override;
};

// The main window's keypad and serial-window hand-overs (its PrimeKeypad and FillFromInfo):
// primes the numeric keypad for the parameter box `slot`, whose OK then marks the box as typed;
// refills the batch and serial number window's boxes from InfoWords.
void PrimeWindowKeypad(int slot, char code, int32_t minimum, int32_t maximum);
void FillSerialWindow();

// Creates the windows, all hidden. Creating the main window runs its FormCreate before the next
// window exists, so later windows may use it. If a creation raises, the windows made so far are
// destroyed again and the exception goes on to the caller.
void CreateWindows();
// Destroys the windows in the reverse order of their creation (the main window last: it holds
// the tables and the link that the others look at). Does nothing for windows that do not exist.
void DestroyWindows();
// The start of the program: creates the windows, shows the main window (its first showing reads
// the settings and starts the port search) and starts bringing back the recordings the last run
// left unfinished in the recordings folder (they appear once found). main() runs it before the
// message loop.
void StartApplication();
