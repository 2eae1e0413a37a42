// A picture of the recordings window over the main window, with recordings of every state in
// the folder (finished, recovered, unfinished, one being recorded, a damaged one), for the
// README. Runs on the platform it is given: under Xvfb with a window manager it grabs the whole
// screen, frames and all; elsewhere the window alone.
//
// Usage: vextor-recordings-shot <picture.png> [it|en]
#include "app/Main.h"
#include "app/Application.h"
#include "app/Windows.h"
#include "charts/Recordings.h"
#include "platform/AppPaths.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingFormat.h"
#include "recording/RecordingJournal.h"
#include "runtime/Translation.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

RecordingHeader Header(const QString& window, const QDateTime& start, int output) {
    static const char* const titles[] = {"Velocità Flusso [mt/sec]", "Portata Massica [Kg/h]",
                                         "Portata Volumetrica [mc/h]",
                                         "Portata Volumetrica [Nmc/h]"};
    RecordingHeader header;
    header.Window = window;
    header.Start = start;
    header.OutputIndex = output;
    header.OutputTitle = QString::fromUtf8(titles[output]);
    header.FullScale = output == 0 ? 2000 : 1200;
    return header;
}

// A journal as a chart window leaves it: "" finished, ".recovered" recovered, ".open" unfinished.
void Write(const fs::path& folder, const QString& window, const QDateTime& start, int output,
           int samples, const std::string& state, int count) {
    const RecordingHeader header = Header(window, start, output);
    QByteArray bytes = recording_format::EncodeHeader(header, start);
    for (int i = 0; i < samples; ++i) {
        unsigned char record[recording_format::RecordSize];
        recording_format::EncodeRecord(
            record, {start.toMSecsSinceEpoch() + 1000LL * i, 400 + (i / 60) % 300, 215},
            static_cast<uint32_t>(i));
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    const JournalFileNames names = JournalNames(folder, window, start, 3121, count);
    std::string name = names.Finished.filename().string();
    if (state == ".open")
        name = names.Unfinished.filename().string();
    else if (!state.empty())
        name.replace(name.size() - 6, 6, state + ".vxrec");
    std::ofstream(folder / name, std::ios::binary).write(bytes.constData(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vextor-recordings-shot <picture.png> [it|en]\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const bool english = argc > 2 && std::string(argv[2]) == "en";
    QTemporaryDir work;
    const fs::path root = work.path().toStdString();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    TApplication app(argc, argv);
    SetExecutablePathOverride(root / "vextor-config");
    std::ofstream(root / "vextor-config.INI", std::ios::binary)
        << "[Vextor]\r\nLang=" << (english ? 1 : 0) << "\r\nDebug=0\r\n";

    const fs::path folder = RecordingsFolder();
    fs::create_directories(folder);
    const QDateTime today(QDate(2026, 12, 11), QTime(9, 30, 0));
    Write(folder, "Grafico", today.addDays(-9), 1, 86400, "", 1);
    Write(folder, "Grafico", today.addDays(-6).addSecs(3 * 3600), 0, 5400, "", 2);
    Write(folder, "Debug", today.addDays(-5), 1, 1830, ".recovered", 3);
    Write(folder, "Grafico", today.addDays(-3).addSecs(-7200), 2, 3725, ".recovered", 4);
    Write(folder, "Grafico", today.addDays(-1), 1, 52210, ".open", 5);
    Write(folder, "Grafico", today.addSecs(-3600), 3, 600, "", 6);
    // A file that is not a recording any more (cut inside its header).
    std::ofstream(folder / "grafico-20261204-080000-3121-7.vxrec", std::ios::binary)
        << "VEXTOR-RECORDING 1\nwindow=Graf";
    // One being recorded now.
    RecordingJournal live(folder, Header(QStringLiteral("Grafico"), today, 1));
    for (int i = 0; i < 1265; ++i)
        live.Append({today.toMSecsSinceEpoch() + 1000LL * i, 450, 215});
    live.WaitIdle();

    CreateWindows();
    MainForm->TimerConnect.stop(); // no sensor here: no port search
    MainForm->show();
    ShowWindow(RecordingsForm);
    RecordingsForm->ListView1.topLevelItem(1)->setSelected(true);
    QTest::qWait(1500);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = QGuiApplication::platformName() == QStringLiteral("xcb") && screen
                             ? screen->grabWindow(0)
                             : RecordingsForm->grab();
    const bool saved = shot.save(picture);
    DestroyWindows();
    SetExecutablePathOverride({});
    std::printf("%s %dx%d\n", qPrintable(picture), shot.width(), shot.height());
    return saved ? 0 : 1;
}
