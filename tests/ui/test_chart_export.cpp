// What leaves the chart windows as files: the recording as CSV (read back the way a
// spreadsheet user's script would, with Python's csv module), the chart as PNG and PDF, from the
// right-click menu and from the file destination of "Output Options".
#include "ChartTestWindows.h"
#include "PdfRender.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "model/SensorTables.h"
#include "platform/Regional.h"
#include "runtime/ReportWindows.h"
#include "runtime/Translation.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>

namespace {

// Parses a CSV file with Python's csv module and prints [[n, epoch seconds, primary,
// secondary], ...] as JSON, with the header row first as it was read.
constexpr const char* ReadBack = R"(
import csv, json, sys, time, datetime
path, delimiter, decimal = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline='', encoding='utf-8-sig') as f:
    rows = list(csv.reader(f, delimiter=delimiter))
out = [rows[0]]
for r in rows[1:]:
    when = datetime.datetime.strptime(r[1], '%Y-%m-%d %H:%M:%S')
    number = lambda t: float(t.replace(decimal, '.'))
    out.append([int(r[0]), time.mktime(when.timetuple()), number(r[2]), number(r[3])])
print(json.dumps(out))
)";

// The windows, sensor tables, clock and output sources come from ChartTestWindows, started at the
// time given. Each test writes into its own QTemporaryDir, which is removed when the fixture goes.
class ChartExport : public testing::Test, protected ChartTestWindows {
protected:
    ChartExport() : ChartTestWindows(1796977800000) {} // 2026-12-11 08:30:00 UTC
    void SetUp() override {
        // The expected texts are those of language 1, so it is set before each test. It is
        // restored after each test, because one test switches to language 2 and would otherwise
        // change the next one.
        Translation().SetLanguage(1);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { Translation().SetLanguage(1); }

    // This resolves a name inside the test's temporary folder.
    QString File(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Starts an acquisition and stores n samples, 1.25 s apart.
    void Record(TChartForm& form, int n) {
        form.SpeedButton2Click();
        for (int i = 0; i < n; ++i) {
            // Every field changes from one sample to the next, so a swapped or shifted column
            // shows up. Sample 0 has velocity 100, which is 1.00 at 0.01, and temperature 250,
            // which is 25.0 at 0.1. Sample 3 has velocity 211 and diagnostic 2967.
            tables.StatusWords[0] = 100 + 37 * i;   // velocity in hundredths
            tables.StatusWords[1] = 4000 + i;       // flow
            tables.StatusWords[2] = 250 + (i % 60); // temperature in tenths
            tables.StatusWords[9] = 3000 - 11 * i;  // diagnostic
            form.Timer2Timer();
            nowMs += 1250;
        }
        form.SpeedButton3Click();
    }

    // This returns nullopt only when python3 is missing. A failing or timed-out script records a
    // failure and returns an empty array, so the caller's row count fails instead of the test
    // being skipped.
    static std::optional<QJsonArray> ReadWithPython(const QString& file, char delimiter,
                                                    char decimal) {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return std::nullopt;
        QProcess process;
        // The script is passed with -c, and the file, delimiter and decimal become sys.argv[1..3].
        process.start(python, {QStringLiteral("-c"), QString::fromUtf8(ReadBack), file,
                               QString(QChar(delimiter)), QString(QChar(decimal))});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            ADD_FAILURE() << process.readAllStandardError().toStdString();
            return QJsonArray();
        }
        return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    }

    QTemporaryDir dir;
};

TEST_F(ChartExport, CsvReadBackGivesTheBuffersInTheirUnitsWithEitherSeparator) {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 not installed";
    struct Case {
        char decimal;
        char delimiter;
        int output;
        double primaryScale;
    } cases[] = {{',', ';', 0, 0.01}, {'.', ',', 0, 0.01}, {',', ';', 2, 1.0}, {'.', ',', 1, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "decimal " << c.decimal << " output " << c.output);
        const ScopedRegionalOverride regional(c.decimal);
        outputIndex = c.output;
        outputText = c.output == 0 ? QStringLiteral("Velocità Flusso [mt/sec]")
                                   : QStringLiteral("Portata [m³/h]");
        // The loop records again for each case, yet 131 rows are expected: the header plus 130
        // samples. So each new acquisition must replace the samples of the one before.
        Record(grafico, 130);
        const QString file = File("grafico.csv");
        ASSERT_TRUE(grafico.ExportCsv(file));
        const std::optional<QJsonArray> rows = ReadWithPython(file, c.delimiter, c.decimal);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 131);
        const QJsonArray header = (*rows)[0].toArray();
        EXPECT_EQ(header[0].toString(), QStringLiteral("Campione"));
        EXPECT_EQ(header[1].toString(), QStringLiteral("Data e ora"));
        EXPECT_EQ(header[2].toString(), outputText); // "³" intact
        EXPECT_EQ(header[3].toString(), QStringLiteral("Temperatura [°C]"));
        for (int32_t i = 0; i < grafico.Samples().SampleCount(); ++i) {
            const QJsonArray row = (*rows)[i + 1].toArray();
            ASSERT_EQ(row[0].toInt(), i + 1);
            // The CSV time has whole seconds and Python reads it as local time. It is compared
            // with the sample time truncated to seconds; with 1.25 s steps, sample 1 lands 1 s
            // after sample 0 and sample 4 lands 5 s after it.
            ASSERT_EQ(int64_t(row[1].toDouble()), grafico.Samples().SampleTimeMs(i) / 1000) << i;
            ASSERT_DOUBLE_EQ(row[2].toDouble(), grafico.Samples().PrimarySample(i) * c.primaryScale)
                << i;
            // The secondary is the temperature in tenths: 253 is exported as 25.3.
            ASSERT_DOUBLE_EQ(row[3].toDouble(), grafico.Samples().SecondarySample(i) * 0.1) << i;
        }
    }
}

TEST_F(ChartExport, TheDebugWindowExportsTheDiagnosticAsItsChartShowsIt) {
    const ScopedRegionalOverride regional('.');
    outputIndex = 1;
    outputText = QStringLiteral("Portata [m³/h]");
    Record(debugForm, 3);
    const QString file = File("debug.csv");
    ASSERT_TRUE(debugForm.ExportCsv(file));
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    // The file starts with a UTF-8 byte order mark, which is stripped before the rows are split on
    // CRLF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // the byte order mark
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // At least the header and the three recorded rows are expected.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Campione,Data e ora,Portata [m³/h],Diagnostica,UTC"));
    // 3000 * 1200 / 4000 = 900, drawn ten times larger on a flow's scale; then the UTC offset.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(",4000,9000,[+-]\\d\\d:\\d\\d$"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
}

TEST_F(ChartExport, TheRightClickMenuOffersTheExportsInTheActiveLanguage) {
    grafico.show();
    // The event goes to the view's child named "Plot", as a right click would. The menu is hidden
    // again after its visibility is read, so each call starts with the menu closed.
    auto menuOver = [&](TChartView& view) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 100),
                                view.mapToGlobal(QPoint(200, 100)));
        QApplication::sendEvent(view.findChild<QWidget*>(QStringLiteral("Plot")), &event);
        const bool shown = grafico.ChartMenu.isVisible();
        grafico.ChartMenu.hide();
        return shown;
    };
    EXPECT_TRUE(menuOver(grafico.AdvGDIPChartView1));
    EXPECT_TRUE(menuOver(grafico.AdvGDIPChartView2));
    EXPECT_EQ(grafico.ExportDataAction->text(), QStringLiteral("Esporta dati (CSV)…"));
    EXPECT_EQ(grafico.SaveImageAction->text(), QStringLiteral("Salva immagine…"));
    // The enabled state is checked again only after the menu is reopened following the recording.
    EXPECT_FALSE(grafico.ExportDataAction->isEnabled()); // nothing recorded yet
    Record(grafico, 2);
    EXPECT_TRUE(menuOver(grafico.AdvGDIPChartView1));
    EXPECT_TRUE(grafico.ExportDataAction->isEnabled());

    // Switching the language must retitle the existing actions of both windows without reopening
    // any menu.
    Translation().SetLanguage(2);
    EXPECT_EQ(grafico.ExportDataAction->text(), QStringLiteral("Export data (CSV)…"));
    EXPECT_EQ(grafico.SaveImageAction->text(), QStringLiteral("Save picture…"));
    EXPECT_EQ(debugForm.ExportDataAction->text(), QStringLiteral("Export data (CSV)…"));
}

TEST_F(ChartExport, TheFileDialogProposesANameFromTheStartTimeAndTheFilesAreWritten) {
    grafico.show();
    Record(grafico, 5);
    QStringList proposed;
    QString answer;
    // This replaces the file dialog: it records the proposed file name and returns the current
    // answer, where an empty answer stands for Cancel.
    grafico.ChooseExportFile = [&](const QString& name, const QString&) {
        proposed << QFileInfo(name).fileName();
        return answer;
    };
    const QString start = QDateTime::fromMSecsSinceEpoch(grafico.Samples().SampleTimeMs(0))
                              .toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));

    // A name without a suffix gets the format's suffix.
    answer = File("data"); // the suffix is added
    grafico.ExportDataClick();
    EXPECT_TRUE(QFile::exists(File("data.csv")));
    answer = File("picture.png");
    grafico.SaveImageClick();
    answer = File("page.pdf");
    grafico.SaveImageClick();
    answer.clear(); // Cancel writes nothing
    grafico.SaveImageClick();
    // One proposal is recorded per click, the cancelled one included. The name is "Grafico"
    // followed by the first sample's local time, formatted with dashes so it is valid in a file
    // name.
    ASSERT_EQ(proposed.size(), 4);
    EXPECT_EQ(proposed[0], QStringLiteral("Grafico %1.csv").arg(start));
    EXPECT_EQ(proposed[1], QStringLiteral("Grafico %1.png").arg(start));

    // The picture is the window without its bottom bar, the status strip on top.
    const QImage picture(File("picture.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1019, 688)); // as printed: without the bar and the margin
    EXPECT_EQ(QColor(picture.pixel(500, 20)), QColor(166, 202, 240));
    EXPECT_EQ(QColor(picture.pixel(500, 685)), QColor(Qt::white)); // below the charts
    // Saving the picture leaves the bottom bar visible in the window.
    EXPECT_FALSE(grafico.PanelBottom.isHidden());
    // The PDF is checked only where a renderer is available, and a landscape page must be wider
    // than tall.
    if (CanRenderPdf()) {
        const QImage page = RenderPdf(File("page.pdf"), 20);
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(page.width(), page.height());
    }
}

TEST_F(ChartExport, TheFileDestinationOfOutputOptionsWritesEachFormat) {
    grafico.show();
    Record(grafico, 4);
    TRvSystem::OutputChoice choice;
    choice.Where = TRvSystem::Destination::File;
    // Output Options is answered by the returned choice, so each click of SpeedButton9 writes the
    // file without a dialog.
    grafico.RvSystemR.ChooseOutput = [&] { return std::optional(choice); };
    const std::pair<TRvSystem::FileFormat, const char*> cases[] = {
        {TRvSystem::FileFormat::Csv, "out.csv"},
        {TRvSystem::FileFormat::Png, "out.png"},
        {TRvSystem::FileFormat::Pdf, "out.pdf"},
    };
    for (const auto& [format, name] : cases) {
        choice.Format = format;
        // The name is given without a suffix each time, and the expected file carries the suffix
        // of the chosen format.
        choice.FileName = File("out");
        Click(grafico.SpeedButton9);
        EXPECT_TRUE(QFile::exists(File(name))) << name;
        EXPECT_FALSE(grafico.PanelBottom.isHidden());
    }
    EXPECT_FALSE(QImage(File("out.png")).isNull());
}

TEST_F(ChartExport, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    Record(grafico, 3);
    // The errors raised during the test are read back from errors.messages.
    ErrorReports errors;
    const QString missing = File("no-such-folder/data.csv");
    EXPECT_FALSE(grafico.ExportCsv(missing));
    EXPECT_FALSE(grafico.ExportImage(File("no-such-folder/picture.png")));
    // Each of the two failed writes reports once. The CSV report names the file.
    ASSERT_EQ(errors.messages.size(), 2u);
    EXPECT_TRUE(errors.messages[0].startsWith(QStringLiteral("Impossibile scrivere il file")))
        << errors.messages[0].toStdString();
    EXPECT_TRUE(errors.messages[0].contains(QStringLiteral("data.csv")));
    // The failed CSV export leaves no file behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(grafico.PanelBottom.isHidden());
}

TEST(OutputOptionsFormats, TheFormatFollowsTheNameAndTheNameTheFormat) {
    // UiApp is called first because the dialog is a widget.
    UiApp();
    using Format = TRvSystem::FileFormat;
    // The formats are listed as PDF, PNG, CSV, so index 2 is CSV.
    TOutputOptionsDialog dialog(QStringLiteral("Output Options"), TRvSystem::Destination::File,
                                QPageLayout::Landscape, nullptr,
                                {Format::Pdf, Format::Png, Format::Csv});
    ASSERT_EQ(dialog.FormatBox->count(), 3);
    // A known suffix typed in the name selects its format.
    dialog.FileEdit->setText(QStringLiteral("/tmp/night.png"));
    EXPECT_EQ(dialog.Choice().Format, Format::Png);
    dialog.FormatBox->setCurrentIndex(2);
    // Setting the index by code does not emit activated, so it is emitted here as a user's choice
    // would be. The suffix of the name then follows the new format.
    emit dialog.FormatBox->activated(2);
    EXPECT_EQ(dialog.FileEdit->text(), QStringLiteral("/tmp/night.csv"));
    // An unknown suffix such as ".2026" is kept, and no format suffix is added.
    dialog.FileEdit->setText(QStringLiteral("/tmp/run.2026"));
    EXPECT_EQ(dialog.Choice().FileName, QStringLiteral("/tmp/run.2026"));
    // A name without a suffix gets that of the current format, CSV since index 2 was chosen.
    dialog.FileEdit->setText(QStringLiteral("/tmp/night"));
    EXPECT_EQ(dialog.Choice().FileName, QStringLiteral("/tmp/night.csv"));

    // One format only: no choice shown, PDF as before.
    TOutputOptionsDialog plain(QStringLiteral("Output Options"), TRvSystem::Destination::File,
                               QPageLayout::Landscape);
    // Built without a format list, the dialog hides the choice and writes PDF.
    EXPECT_TRUE(plain.FormatBox->isHidden());
    plain.FileEdit->setText(QStringLiteral("/tmp/page"));
    EXPECT_EQ(plain.Choice().FileName, QStringLiteral("/tmp/page.pdf"));
    EXPECT_EQ(plain.Choice().Format, Format::Pdf);
}

} // namespace
