// A chart window recording until it is killed: the test's stand-in for a program that dies
// during an overnight acquisition. Starts an acquisition in the acquisition window (or, with
// "debug", the debug window) with its journal in the folder given, stores one sample at a time,
// and after each one prints "<index> <primary> <secondary> <time ms>" on its own line. Never ends
// by itself. A start time in ms may follow, so that two runs record at different times.
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "model/SensorTables.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: chart_recorder <recordings folder> [grafico|debug] [start ms]\n");
        return 2;
    }
    const bool debug = argc > 2 && std::string(argv[2]) == "debug";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path folder = argv[1];
    SensorTables tables;
    tables.SetupWords[6] = 500;
    int64_t now = argc > 3 ? std::atoll(argv[3]) : 1796977800000;
    ChartSources sources;
    sources.OutputIndex = [] { return 1; };
    sources.OutputText = [] { return QStringLiteral("Portata [m³/h]"); };
    sources.NowMs = [&now] { return now; };
    sources.RecordingsFolder = [folder] { return folder; };
    std::unique_ptr<TChartForm> chart;
    TGraficoForm* grafico = nullptr;
    TDebugForm* debugForm = nullptr;
    if (debug) {
        auto window = std::make_unique<TDebugForm>(tables, sources);
        debugForm = window.get();
        chart = std::move(window);
    } else {
        auto window = std::make_unique<TGraficoForm>(tables, sources);
        grafico = window.get();
        chart = std::move(window);
    }
    TChartForm& window = *chart;
    window.SpeedButton2Click();
    window.Timer2.stop(); // the samples come from here
    for (int32_t i = 0;; ++i) {
        const int32_t primary = (i * 7919) % 65536;
        const int32_t secondary = 200 + i % 100;
        if (debugForm != nullptr) { // the debug window samples the output and the diagnostic
            tables.StatusWords[1] = primary;
            tables.StatusWords[9] = secondary;
            debugForm->Timer2Timer();
        } else {
            grafico->AddSample(primary, secondary);
        }
        std::printf("%d %d %d %lld\n", i, window.Samples().PrimarySample(i),
                    window.Samples().SecondarySample(i),
                    static_cast<long long>(window.Samples().SampleTimeMs(i)));
        std::fflush(stdout);
        now += 1000;
        if (i + 1 == Acquisition::Capacity)
            break;
    }
    return 0;
}
