// The recordings window's opening time with a full folder: 500 recordings of realistic sizes
// (from a few minutes to a whole day, about 180 MB in all) in a fresh recordings folder, then
// show() of the window, which reads the folder (every file's header and size, not its records)
// and fills the list. Offscreen; the files are written once, the opening is timed several times
// and the median printed, with the first (cold) opening apart.
//
//   bench_recordings [folder]   (default: a new folder under $TMPDIR or /tmp)
//
// Ends with the line
//   recordings window: <n> recordings listed, opened in <median> ms (first <first> ms)
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "charts/Recordings.h"
#include "model/SensorTables.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingFormat.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Recordings = 500;
constexpr int Openings = 15;

// A journal as a chart window writes it, `samples` records long.
void WriteJournal(const fs::path& folder, int n, int samples) {
    const QDateTime start =
        QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)).addSecs(int64_t{n} * 86400 / 3);
    RecordingHeader header;
    header.Window = n % 7 == 0 ? QStringLiteral("Debug") : QStringLiteral("Grafico");
    header.Start = start;
    header.OutputIndex = 1;
    header.OutputTitle = QStringLiteral("Portata Massica [Kg/h]");
    header.Unit = QStringLiteral("Kg/h");
    header.FullScale = 1200;
    QByteArray bytes = recording_format::EncodeHeader(header, start);
    bytes.reserve(bytes.size() + qsizetype(samples) * qsizetype(recording_format::RecordSize));
    for (int i = 0; i < samples; ++i) {
        unsigned char record[recording_format::RecordSize];
        recording_format::EncodeRecord(record,
                                       {start.toMSecsSinceEpoch() + 1000LL * i, 300 + i % 500, 215},
                                       static_cast<uint32_t>(i));
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    const JournalFileNames names = JournalNames(folder, header.Window, start, 4242, uint64_t(n));
    std::string name = names.Finished.filename().string();
    if (n % 11 == 0)
        name.replace(name.size() - 6, 6, ".recovered.vxrec");
    std::ofstream(folder / name, std::ios::binary).write(bytes.constData(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temporary;
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(temporary.path().toStdString());
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    QApplication app(argc, argv);

    const fs::path folder = RecordingsFolder();
    fs::create_directories(folder);
    // Sizes as a site has them: most a few minutes to a few hours, one in ten a whole day.
    uint64_t bytes = 0;
    for (int n = 1; n <= Recordings; ++n) {
        const int samples = n % 10 == 0 ? 86400 : 300 + (n * 7919) % 14400;
        WriteJournal(folder, n, samples);
        bytes += uint64_t(samples) * recording_format::RecordSize;
    }
    std::printf("%d recordings written in %s, %.0f MB\n", Recordings, folder.c_str(),
                double(bytes) / 1e6);

    SensorTables tables;
    TGraficoForm grafico(tables, {});
    TDebugForm debug(tables, {});
    TRecordingsForm window(grafico, debug);
    std::vector<double> ms;
    int listed = 0;
    for (int i = 0; i < Openings; ++i) {
        const auto t0 = Clock::now();
        window.show();                 // reads the folder and fills the list
        QApplication::processEvents(); // and draws it
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        listed = window.ListView1.topLevelItemCount();
        window.hide();
        QApplication::processEvents();
    }
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    std::printf("recordings window: %d recordings listed, opened in %.1f ms (first %.1f ms)\n",
                listed, ms[ms.size() / 2], first);
    return listed == Recordings ? 0 : 1;
}
