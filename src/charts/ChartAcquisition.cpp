// The acquisition hand-over: "Start ADQ", "Stop ADQ", each sample stored, a recording loaded
// back, and the journal on disk that follows the acquisition.
#include "charts/ChartForm.h"

#include "model/SensorTables.h"

#include <QDateTime>

void TChartForm::SpeedButton2Click() {
    acquisition_.Start(NowMs()); // the curves start again
    recorded_.reset();
    StartJournal();
    Timer2.start();
    SpeedButton2.setEnabled(false);
}

void TChartForm::SpeedButton3Click() {
    FinishJournal();
    acquisition_.Stop();
    Timer2.stop();
    SpeedButton2.setEnabled(true);
}

void TChartForm::StoreSample(int32_t primary, int32_t secondary) {
    if (!acquisition_.Acquiring())
        return;
    const int64_t timeMs = NowMs();
    acquisition_.AddSample(primary, secondary, timeMs);
    if (journalOpen_ && !journal_->Append({timeMs, primary, secondary}))
        ShowJournalProblem();
    if (acquisition_.Status() == Acquisition::State::Full) {
        // The sampling timer keeps redrawing.
        SpeedButton2.setEnabled(true);
        FinishJournal();
    }
}

namespace {

// The unit inside the last brackets of a title: "Portata [m³/h]" gives "m³/h".
QString UnitOf(const QString& title) {
    const auto open = title.lastIndexOf('[');
    const auto close = title.lastIndexOf(']');
    return open >= 0 && close > open ? title.mid(open + 1, close - open - 1).trimmed() : QString();
}

} // namespace

void TChartForm::DropJournal() {
    FinishJournal();
    journal_.reset(); // finished, or left unfinished for the next start to offer
    journalWarned_ = false;
    LabelRec.hide();
    Edit1.setToolTip(QString());
}

void TChartForm::StartJournal() {
    DropJournal();
    if (!sources_.RecordingsFolder)
        return;
    const std::filesystem::path folder = sources_.RecordingsFolder();
    PruneRecordings(folder);
    RecordingHeader header;
    header.Window = RecordingName();
    header.Start = QDateTime::fromMSecsSinceEpoch(acquisition_.StartMs());
    header.OutputIndex = OutputIndex();
    header.OutputTitle = OutputText();
    header.Unit = UnitOf(header.OutputTitle);
    header.FullScale = tables_.SetupWords[6];
    journal_ = std::make_unique<RecordingJournal>(folder, header);
    journalOpen_ = !journal_->Failed();
    if (!journalOpen_)
        ShowJournalProblem();
}

void TChartForm::FinishJournal() {
    // Also after a write failure: what was written is a finished recording, not one the next
    // start should report as left by a crash. Finishing twice does nothing.
    if (journal_ != nullptr)
        journal_->Finish();
    journalOpen_ = false;
}

QString TChartForm::JournalProblem() const {
    return journal_ != nullptr && journal_->Failed() ? journal_->Error() : QString();
}

void TChartForm::ShowJournalProblem() {
    journalOpen_ = false; // nothing more goes to it
    if (journalWarned_)
        return;
    journalWarned_ = true;
    const QString text = ChartText("Rec01").arg(JournalProblem());
    LabelRec.setText(text);
    LabelRec.show();
    Edit1.setToolTip(text);
}

bool TChartForm::LoadRecording(const Recording& recording) {
    if (acquisition_.Acquiring())
        return false;
    DropJournal();
    const RecordingHeader& header = recording.Header;
    const std::vector<RecordingSample>& samples = recording.Samples;
    acquisition_.Load(samples, header.Start.isValid()
                                   ? header.Start.toMSecsSinceEpoch()
                                   : (samples.empty() ? 0 : samples.front().TimeMs));
    recorded_ = RecordedOutput{header.OutputIndex, header.OutputTitle, header.FullScale};
    if (!recording.File.empty())
        HoldForThisRun(recording.File); // never removed while it may be on the screen
    Timer2.stop();
    SpeedButton2.setEnabled(true);
    Replot();
    return true;
}

void TChartForm::RetranslateJournalProblem() {
    if (journalWarned_) {
        journalWarned_ = false;
        ShowJournalProblem();
    }
}
