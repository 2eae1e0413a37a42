/*
 * A chart window, built on TChartForm, that plots the output quantity as series 0 and a rescaled
 * diagnostic status word as series 1 in a single pane. TakeSample reads both words from the sensor
 * tables. AddSample rescales the diagnostic before storing it. FillCurves, SampleValues and
 * CsvLayout then all read the same stored integers with one matching scale chosen by the output
 * type. With a velocity (OutputIndex 0) both values are in hundredths; with any other type the
 * output is taken as is and the diagnostic times ten.
 */
#include "charts/Debug.h"

#include "model/Format.h"
#include "model/SensorTables.h"
#include "runtime/Look.h"

#include <utility>

TDebugForm::TDebugForm(SensorTables& tables, ChartSources sources, QWidget* mainWindow)
    : TChartForm("TDebugForm", tables, std::move(sources), mainWindow) {
    setWindowTitle(QStringLiteral("DebugForm"));
    SetPanelColor(*this, VextorColors::ButtonFace());
    AdvGDIPChartView1.setObjectName(QStringLiteral("AdvGDIPChartView1"));
    // The pane is expected to hold at least two series, because the code below addresses Series[1]
    // directly.
    TChartPane& pane = AdvGDIPChartView1.Panes[0];
    pane.YGrid.MinorDistance = 1.0;
    pane.YGrid.MajorDistance = 2.0;
    TChartSeries& diagnostic = pane.Series[1];
    diagnostic.Color = QColor(0, 0, 255);
    diagnostic.LineColor = QColor(0, 130, 207);
    for (int i = 0; i < pane.Series.Count(); ++i)
        pane.Series[i].Reserve(Acquisition::Capacity); // a whole day of points, room made now
    PlaceChartsForBar();
    SetupMouse();
}

RecordingCsvLayout TDebugForm::CsvLayout() const {
    RecordingCsvLayout layout = CsvTitles("Csv04");
    // As the chart shows them: on the output's scale, the diagnostic word as rescaled.
    if (OutputIndex() == 0) {
        // Both columns take the two-decimal scale that FillCurves uses for a velocity, where
        // stored 1234 is drawn as 12.34.
        layout.Primary = CsvValueScale{1, 2};
        layout.Secondary = CsvValueScale{1, 2};
    } else {
        layout.Primary = CsvValueScale{1, 0};
        // The 10 here matches FillCurves drawing the diagnostic times ten, so the CSV carries the
        // same numbers as the chart.
        layout.Secondary = CsvValueScale{10, 0};
    }
    return layout;
}

QString TDebugForm::RecordingName() const {
    return QStringLiteral("Debug");
}

void TDebugForm::Retranslate() {
    // The base texts are retranslated first, then the pane title is set between BeginUpdate and
    // EndUpdate.
    RetranslateBase();
    // No texts of its own change; the title follows the output type's text.
    AdvGDIPChartView1.BeginUpdate();
    AdvGDIPChartView1.Panes[0].Title = OutputText();
    AdvGDIPChartView1.EndUpdate();
}

std::vector<TChartView*> TDebugForm::Views() {
    return {&AdvGDIPChartView1};
}

void TDebugForm::PlaceCharts(int bottom) {
    AdvGDIPChartView1.setGeometry(0, BarHeight, width(), std::max(0, bottom - BarHeight));
}

void TDebugForm::AddSample(int32_t primary, int32_t secondary) {
    // 0..4000 maps to 0..1200, truncating toward zero; 65535 gives 19660.
    StoreSample(primary, secondary * 1200 / 4000);
}

void TDebugForm::TakeSample() {
    // A velocity reads StatusWords[0]; every other output type reads StatusWords[1]. The
    // diagnostic always comes from StatusWords[9].
    const int output = OutputIndex() == 0 ? 0 : 1;
    AddSample(tables_.StatusWords[static_cast<size_t>(output)], tables_.StatusWords[9]);
}

void TDebugForm::FillCurves() {
    const bool velocity = OutputIndex() == 0;
    TChartPane& pane = AdvGDIPChartView1.Panes[0];
    pane.Title = OutputText();
    TChartSeries& output = pane.Series[0];
    TChartSeries& diagnostic = pane.Series[1];
    output.ChartType = ctXYLine;
    diagnostic.ChartType = ctXYLine;
    const int32_t* primary = Samples().PrimaryStorage();
    const int32_t* secondary = Samples().SecondaryStorage();
    if (velocity) {
        // Each lambda turns the stored sample at index i into its plotted value, so stored 1234 is
        // drawn as 12.34 here.
        SyncCurve(output, output_, 0, [primary](int32_t i) { return primary[i] * 0.01; });
        SyncCurve(diagnostic, diagnostic_, 0,
                  [secondary](int32_t i) { return secondary[i] * 0.01; });
    } else {
        SyncCurve(output, output_, 1, [primary](int32_t i) { return double(primary[i]); });
        SyncCurve(diagnostic, diagnostic_, 1,
                  [secondary](int32_t i) { return secondary[i] * 10.0; });
    }
    // Both series share the output's full scale, so the diagnostic is drawn against the output's
    // axis range.
    for (TChartSeries* series : {&output, &diagnostic}) {
        series->Maximum = FullScale();
        series->Minimum = 0;
    }
}

QStringList TDebugForm::SampleValues(int32_t index) const {
    // As FillCurves scales them: in hundredths for a velocity, else the output as is and the
    // diagnostic times ten.
    const QString title = AdvGDIPChartView1.Panes[0].Title;
    const bool velocity = OutputIndex() == 0;
    const int32_t diagnostic = Samples().SecondarySample(index);
    return {
        (title.isEmpty() ? TipText("Tip03") : title) + QStringLiteral(": ") +
            QString::fromStdString(FormatScaled(Samples().PrimarySample(index), velocity ? 2 : 0)),
        TipText("Tip05") + QStringLiteral(": ") +
            (velocity ? QString::fromStdString(FormatScaled(diagnostic, 2))
                      : QString::number(static_cast<int64_t>(diagnostic) * 10))};
}
