// Bringing back at start-up the recordings the last run left unfinished.
#include "app/Recovery.h"

#include "app/Main.h"
#include "app/Windows.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "platform/Regional.h"
#include "platform/Thread.h"
#include "runtime/Look.h"
#include "runtime/Translation.h"

#include <memory>
#include <utility>

namespace {

// The scan of the folder, off the UI thread; its result is shown through the hand-off.
class RecoveryThread final : public TThread {
public:
    explicit RecoveryThread(std::filesystem::path folder) : folder_(std::move(folder)) {}

protected:
    void Execute() override {
        RecoveredRecordings found = RecoverUnfinished(folder_);
        if (Terminated())
            return;
        Synchronize([&] { ShowRecovered(std::move(found), folder_); });
    }

private:
    std::filesystem::path folder_;
};

std::unique_ptr<RecoveryThread> g_recovery;

} // namespace

QString ShowRecovered(RecoveredRecordings recovered, const std::filesystem::path& folder) {
    if (GraficoForm == nullptr || DebugForm == nullptr)
        return {};
    QString notice;
    size_t shown = 0;
    for (const Recording& recording : recovered.Newest) { // newest first
        const bool debug = recording.Header.Window == QStringLiteral("Debug");
        TChartForm& window =
            debug ? static_cast<TChartForm&>(*DebugForm) : static_cast<TChartForm&>(*GraficoForm);
        if (window.ShowsLoadedRecording() || !window.LoadRecording(recording))
            continue; // one per window; never over an acquisition started meanwhile
        ++shown;
        const QString elapsed = TChartForm::ElapsedText(window.Samples().SampleCount());
        const QDateTime start =
            recording.Header.Start.isValid()
                ? recording.Header.Start.toLocalTime()
                : QDateTime::fromMSecsSinceEpoch(recording.Samples.front().TimeMs);
        // The acquisition window's recording is the one the message names first.
        if (!debug || notice.isEmpty())
            notice = TTranslation::Global()
                         .Text("TMainForm", debug ? "Mes08" : "Mes07")
                         .arg(elapsed, DateTimeToStr(start));
    }
    // The others are kept, recovered, in the recordings window.
    if (recovered.All.size() > shown) {
        const QString more = TTranslation::Global()
                                 .Text("TMainForm", "Mes09")
                                 .arg(static_cast<qulonglong>(recovered.All.size() - shown));
        notice = notice.isEmpty() ? more : notice + QLatin1Char(' ') + more;
    }
    PruneRecordings(folder);
    if (!notice.isEmpty() && MainForm != nullptr)
        MainForm->ShowNotice(notice, VextorColors::Yellow);
    return notice;
}

QString RecoverRecordings(const std::filesystem::path& folder) {
    return ShowRecovered(RecoverUnfinished(folder), folder);
}

void StartRecovery(const std::filesystem::path& folder) {
    StopRecovery();
    if (folder.empty())
        return; // nothing is kept without a home folder
    g_recovery = std::make_unique<RecoveryThread>(folder);
    g_recovery->Start();
}

void StopRecovery() {
    if (!g_recovery)
        return;
    g_recovery->Terminate(); // a hand-off not yet run is dropped
    g_recovery->WaitFor();
    g_recovery.reset();
}
