// Bringing back at start-up the recordings the last run left unfinished.
#include "app/Recovery.h"

#include "app/Main.h"
#include "app/Windows.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "platform/Regional.h"
#include "recording/RecordingFolder.h"
#include "runtime/Look.h"
#include "runtime/Translation.h"

#include <optional>

QString RecoverRecordings(const std::filesystem::path& folder) {
    if (GraficoForm == nullptr || DebugForm == nullptr)
        return {};
    // Newest first: each window takes the newest it left unfinished; every one found is marked
    // recovered, so none is offered twice (older ones stay on disk with the finished ones).
    QString notice;
    bool graficoLoaded = false;
    bool debugLoaded = false;
    for (const std::filesystem::path& file : UnfinishedJournals(folder)) {
        const std::optional<Recording> recording = ReadRecording(file);
        if (recording && !recording->Samples.empty()) {
            const bool debug = recording->Header.Window == QStringLiteral("Debug");
            bool& loaded = debug ? debugLoaded : graficoLoaded;
            TChartForm& window = debug ? static_cast<TChartForm&>(*DebugForm)
                                       : static_cast<TChartForm&>(*GraficoForm);
            if (!loaded && window.LoadRecording(*recording)) {
                loaded = true;
                const QString elapsed = TChartForm::ElapsedText(window.Samples().SampleCount());
                const QDateTime start =
                    recording->Header.Start.isValid()
                        ? recording->Header.Start.toLocalTime()
                        : QDateTime::fromMSecsSinceEpoch(recording->Samples.front().TimeMs);
                // The acquisition window's recording is the one the message names first.
                if (!debug || notice.isEmpty())
                    notice = TTranslation::Global()
                                 .Text("TMainForm", debug ? "Mes08" : "Mes07")
                                 .arg(elapsed, DateTimeToStr(start));
            }
        }
        MarkRecovered(file);
    }
    PruneRecordings(folder);
    if (!notice.isEmpty() && MainForm != nullptr)
        MainForm->ShowNotice(notice, VextorColors::Yellow);
    return notice;
}
