#pragma once
// The recordings window: every recording kept in the recordings folder, newest first, with the
// window that recorded it, its start, duration, samples, output type and state (finished,
// recovered, unfinished or being recorded, damaged with the reason). A recording opened here is
// loaded into its chart window as a stopped acquisition (a "Debug" one into the debug window,
// also while that window's button is hidden), where it stays until the next "Start ADQ".
// Recordings are deleted here, and a recording from anywhere (copied from another PC) is opened
// with "Apri file…".
//
// The list is made from the files' headers and sizes only (ListRecordings), so a folder of
// hundreds of day-long recordings lists at once; the records are read when one is opened.
// Anything that cannot be read is refused with its reason, in a message box (the application's
// error report), and never loaded.
//
// Shown from the main window's "Strumenti" menu and from the chart windows' right-click menu
// ("Apri registrazione…"), which the window hooks to itself at construction. Closing it only
// hides it; the list is read again each time it is shown.
#include "recording/RecordingFolder.h"
#include "runtime/Form.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <vector>

class TChartForm;
class QKeyEvent;

class TRecordingsForm : public TForm {
public:
    static constexpr int ClientWidth = 980;
    static constexpr int ClientHeight = 620;

    // The columns of the list.
    enum Column { ColWindow, ColStart, ColDuration, ColSamples, ColOutput, ColState, ColumnCount };

    // grafico, debug: the chart windows recordings open in; they outlive this window.
    // mainWindow: the window this one opens beside (may be nullptr).
    TRecordingsForm(TChartForm& grafico, TChartForm& debug, QWidget* mainWindow = nullptr);
    ~TRecordingsForm() override;

    // On showing: beside the main window, and the list read again.
    void FormShow() override;
    void Retranslate() override;

    // Reads the folder again and fills the list, keeping the selection where the files remain.
    void Refresh();
    // What the list shows, newest first (row i is Listed()[i]).
    const std::vector<RecordingInfo>& Listed() const noexcept { return listed_; }

    // "Apri": the current recording (or the first selected) into its chart window.
    void SpeedButton1Click();
    // "Elimina": the selected recordings, after a question; never one being recorded.
    void SpeedButton2Click();
    // "Apri file…": a recording from anywhere.
    void SpeedButton3Click();
    // "Aggiorna".
    void SpeedButton4Click();
    // "ESCI": hides the window.
    void SpeedButton5Click();

    // Opens a recording file into its chart window, shown and raised. Refused (false, with a
    // message naming the reason) when it cannot be read or that window is acquiring.
    bool OpenRecording(const std::filesystem::path& file);

    // ---- Test seams ----
    // The Yes/No question before a deletion; true for Yes. Default: a message box.
    std::function<bool(const QString& text)> AskDelete;
    // The file dialog of "Apri file…": (title, folder, filter) -> the chosen file, empty for
    // Cancel. Default: the toolkit's open-file dialog.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)>
        ChooseFile;

    // ---- Controls ----
    QTreeWidget ListView1{this};
    QPushButton SpeedButton1{this}; // "Apri"
    QPushButton SpeedButton2{this}; // "Elimina"
    QPushButton SpeedButton3{this}; // "Apri file…"
    QPushButton SpeedButton4{this}; // "Aggiorna"
    QPushButton SpeedButton5{this}; // "ESCI"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupControls();
    void CaptionColumns();
    void FillList();
    // The rows selected, in list order.
    std::vector<int> SelectedRows() const;
    QString WindowText(const RecordingInfo& info) const;
    QString StateText(const RecordingInfo& info) const;
    // What is wrong with a damaged recording, in the active language; with its file's name.
    QString FaultText(const RecordingInfo& info) const;
    QString NamedFault(const RecordingInfo& info) const;
    void UpdateButtons();

    TChartForm& grafico_;
    TChartForm& debug_;
    QPointer<QWidget> mainWindow_;
    std::vector<RecordingInfo> listed_;
    QString lastFolder_; // where "Apri file…" looked last
};
