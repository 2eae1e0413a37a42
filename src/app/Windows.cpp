#include "app/Windows.h"

#include "app/About.h"
#include "app/Main.h"
#include "app/Recovery.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "charts/Recordings.h"
#include "config/Saverec.h"
#include "diag/Diagnose.h"
#include "ident/Pwd.h"
#include "ident/Sn.h"
#include "keyboards/Keyboard.h"
#include "keyboards/Keyboardalpha.h"
#include "recording/RecordingFolder.h"

#include <memory>
#include <string>

TMainForm* MainForm = nullptr;
TKeyBoardForm* KeyBoardForm = nullptr;
TKeyBoardAlphaForm* KeyBoardAlphaForm = nullptr;
TDiagnoseForm* DiagnoseForm = nullptr;
TGraficoForm* GraficoForm = nullptr;
TInfoForm* InfoForm = nullptr;
TSaveRecalForm* SaveRecalForm = nullptr;
TPwdForm* PwdForm = nullptr;
TSNForm* SNForm = nullptr;
TDebugForm* DebugForm = nullptr;
TRecordingsForm* RecordingsForm = nullptr;

namespace {

// The owners; the globals above only point at them.
std::unique_ptr<TMainForm> g_main;
std::unique_ptr<TKeyBoardForm> g_keyBoard;
std::unique_ptr<TKeyBoardAlphaForm> g_keyBoardAlpha;
std::unique_ptr<TDiagnoseForm> g_diagnose;
std::unique_ptr<TGraficoForm> g_grafico;
std::unique_ptr<TInfoForm> g_info;
std::unique_ptr<TSaveRecalForm> g_saveRecal;
std::unique_ptr<TPwdForm> g_pwd;
std::unique_ptr<TSNForm> g_sn;
std::unique_ptr<TDebugForm> g_debug;
std::unique_ptr<TRecordingsForm> g_recordings;

// The poller of the main window's current connection, if any.
TComThread* CurrentPoller() {
    return MainForm != nullptr ? MainForm->Search.ComThread() : nullptr;
}

std::string ExpectedPassword() {
    return MainForm != nullptr ? MainForm->GatePassword : std::string();
}

// What the chart windows read from the main window besides its tables.
ChartSources MainChartSources() {
    ChartSources sources;
    sources.OutputIndex = [] {
        return MainForm != nullptr ? MainForm->ComboBox1.currentIndex() : -1;
    };
    sources.OutputText = [] {
        return MainForm != nullptr ? MainForm->ComboBox1.currentText() : QString();
    };
    sources.SearchStep = [] { return MainForm != nullptr ? MainForm->Search.SearchStep : 0; };
    sources.PortName = [] {
        return MainForm != nullptr ? MainForm->Comm1.DeviceName() : std::string();
    };
    sources.DebugSetting = [] { return MainForm != nullptr ? MainForm->DebugEnabled : 0; };
    sources.RecordingsFolder = [] { return RecordingsFolder(); };
    return sources;
}

void OpenSerialWindow() {
    ShowWindow(SNForm);
}

void OpenAlphaKeyboard(QLineEdit& target, int maxLength, bool masked) {
    if (KeyBoardAlphaForm == nullptr)
        return;
    KeyBoardAlphaForm->SetTarget(target, maxLength, masked);
    KeyBoardAlphaForm->Open();
}

template <typename T, typename... Args>
void Create(std::unique_ptr<T>& owner, T*& global, Args&&... args) {
    owner = std::make_unique<T>(std::forward<Args>(args)...);
    global = owner.get();
}

template <typename T> void Destroy(std::unique_ptr<T>& owner, T*& global) {
    global = nullptr;
    owner.reset();
}

} // namespace

void ShowWindow(QWidget* window, bool activate) {
    if (window == nullptr)
        return;
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
}

bool WindowReplies::SerialNumberWindowVisible() const {
    return SNForm != nullptr && SNForm->isVisible();
}

void WindowReplies::SampleReceived(std::array<int32_t, 4> words) {
    if (GraficoForm != nullptr)
        GraficoForm->ReceiveSample(words);
}

void PrimeWindowKeypad(int slot, char code, int32_t minimum, int32_t maximum) {
    if (KeyBoardForm == nullptr || MainForm == nullptr)
        return;
    const auto i = static_cast<size_t>(slot);
    KeyBoardForm->SetTarget(*MainForm->ParamBoxes[i], MainForm->Tables.SetupWords[i], minimum,
                            maximum, code);
    KeyBoardForm->Accepted = [slot] {
        if (MainForm != nullptr)
            MainForm->KeypadAccepted(slot);
    };
}

void FillSerialWindow() {
    if (SNForm != nullptr)
        SNForm->FillFromInfo();
}

void CreateWindows() {
    try {
        // 1. The main window: the tables, the link, the application's main form.
        Create(g_main, MainForm);
        // 2. The numeric keypad, primed by every key press in a parameter box and opened by a
        // tap or a double-click on one.
        Create(g_keyBoard, KeyBoardForm);
        // 3. The alphanumeric keyboard, for the configuration name and the password.
        Create(g_keyBoardAlpha, KeyBoardAlphaForm);
        // 4. The link statistics window, on the current poller.
        Create(g_diagnose, DiagnoseForm, MainForm->Tables, []() -> const TComThread* {
            return MainForm != nullptr ? MainForm->Search.ComThread() : nullptr;
        });
        // 5. The acquisition chart window, at the main window's place. "Grafico" shows it; the
        // reply dispatch hands it the words of every 0x70 frame and adds them as a sample.
        Create(g_grafico, GraficoForm, MainForm->Tables, MainChartSources(),
               static_cast<QWidget*>(MainForm));
        // 6. The About window, beside the main window.
        Create(g_info, InfoForm, static_cast<QWidget*>(MainForm));
        // 7. Configuration save and recall, beside the main window, on its tables.
        Create(g_saveRecal, SaveRecalForm, MainForm->Tables, CurrentPoller,
               static_cast<QWidget*>(MainForm));
        SaveRecalForm->OpenKeyboard = OpenAlphaKeyboard;
        // 8. The password gate: the main window's password, then the batch and serial number
        // window.
        Create(g_pwd, PwdForm, ExpectedPassword, OpenSerialWindow);
        PwdForm->OpenKeyboard = OpenAlphaKeyboard;
        // 9. Batch and serial number. Its Confirmed is the flag the main window's display tick
        // acts on; the tick also refills its boxes after a 0x15 reply, and the reply dispatch
        // leaves InfoReceived alone while it is shown.
        Create(g_sn, SNForm, MainForm->Tables, CurrentPoller, MainForm->SerialConfirmed);
        // 10. The debug chart window, shown by the acquisition window's "DEBUG".
        Create(g_debug, DebugForm, MainForm->Tables, MainChartSources(),
               static_cast<QWidget*>(MainForm));
        GraficoForm->ShowDebugWindow = [] { ShowWindow(DebugForm); };
        // 11. The recordings, opened into the two chart windows; shown from the main window's
        // "Strumenti" menu and the charts' right-click menu.
        Create(g_recordings, RecordingsForm, static_cast<TChartForm&>(*GraficoForm),
               static_cast<TChartForm&>(*DebugForm), static_cast<QWidget*>(MainForm));
    } catch (...) {
        DestroyWindows();
        throw;
    }
}

void DestroyWindows() {
    StopRecovery(); // nothing is shown in windows that are going
    if (GraficoForm != nullptr)
        GraficoForm->ShowDebugWindow = {};
    Destroy(g_recordings, RecordingsForm);
    Destroy(g_debug, DebugForm);
    Destroy(g_sn, SNForm);
    Destroy(g_pwd, PwdForm);
    Destroy(g_saveRecal, SaveRecalForm);
    Destroy(g_info, InfoForm);
    Destroy(g_grafico, GraficoForm);
    Destroy(g_diagnose, DiagnoseForm);
    Destroy(g_keyBoardAlpha, KeyBoardAlphaForm);
    Destroy(g_keyBoard, KeyBoardForm);
    Destroy(g_main, MainForm);
}

void StartApplication() {
    CreateWindows();
    MainForm->show(); // FormShow
    // The recordings the last run left unfinished come back, found off the UI thread.
    StartRecovery(RecordingsFolder());
}
