// The acquisition and debug chart windows on their own tables: layout, acquisition states,
// the curves against the buffers, zoom and pan, the status strip, the test sample and printing.
#include "PdfRender.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "model/SensorTables.h"
#include "runtime/Look.h"
#include "runtime/Translation.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

namespace {

// Fixture that builds both chart windows on one SensorTables. Their ChartSources callbacks read
// the fixture's own fields, so a test can change those fields at any point between calls. Members
// are constructed in declaration order, so the forms come last and find the tables and the source
// fields already built.
class ChartWindows : public testing::Test {
protected:
    // Translation() is reached the same way by every window, so a test that switches to language 2
    // would leak into the next test without the reset in TearDown.
    void SetUp() override { Translation().SetLanguage(1); }
    void TearDown() override { Translation().SetLanguage(1); }

    // Each callback captures this and reads its field at call time, not at construction. Setting
    // outputIndex, outputText, searchStep, port, debug or now later in a test therefore reaches
    // the windows at their next tick, status refresh or Replot.
    ChartSources Sources() {
        ChartSources s;
        s.OutputIndex = [this] { return outputIndex; };
        s.OutputText = [this] { return outputText; };
        s.SearchStep = [this] { return searchStep; };
        s.PortName = [this] { return port; };
        s.DebugSetting = [this] { return debug; };
        s.NowSeconds = [this] { return now; };
        return s;
    }

    // n sampling ticks with the current StatusWords.
    static void Ticks(TChartForm& form, int n) {
        // Timer2Timer is called directly instead of waiting for the QTimer, so the n ticks run
        // synchronously and do not depend on whether Timer2 is running.
        for (int i = 0; i < n; ++i)
            form.Timer2Timer();
    }

    // Only the first pane is read. Every view checked here relies on Panes[0], and the pair lets
    // EXPECT_EQ compare and print both bounds at once.
    static std::pair<int32_t, int32_t> Range(TChartView& view) {
        return {view.Panes[0].Range.RangeFrom, view.Panes[0].Range.RangeTo};
    }

    // The series holds exactly (i, scale * buffer[i]) for every stored sample.
    static void ExpectCurve(const TChartSeries& series, const TChartForm& form, bool primary,
                            double scale) {
        // The count is asserted first so the loop below never indexes past the series. X is the
        // sample index and Y the stored word times scale, e.g. temperature word 215 with scale 0.1
        // gives 21.5.
        ASSERT_EQ(series.PointCount(), form.Samples().SampleCount());
        for (int32_t i = 0; i < form.Samples().SampleCount(); ++i) {
            const int32_t raw =
                primary ? form.Samples().PrimarySample(i) : form.Samples().SecondarySample(i);
            ASSERT_EQ(series.PointX(i), i);
            ASSERT_DOUBLE_EQ(series.PointY(i), raw * scale) << "sample " << i;
        }
    }

    // Declared first so the QApplication exists before any widget member below is constructed.
    QApplication& app = UiApp();
    SensorTables tables;
    int outputIndex = 0;
    QString outputText = QStringLiteral("Velocità Flusso [mt/sec]");
    int32_t searchStep = 0;
    std::string port = "COM3";
    int32_t debug = 0;
    // Seconds value returned by NowSeconds. The bottom-bar test increments it to move into the
    // next second.
    int64_t now = 1700000000;
    // The forms take the shared tables and their own ChartSources, so each records into its own
    // storage while reading the same StatusWords.
    TGraficoForm grafico{tables, Sources()};
    TDebugForm debugForm{tables, Sources()};
};

TEST_F(ChartWindows, AreLaidOutAsDesigned) {
    // The static_casts give the braced list a single element type, so the range-for runs over
    // TChartForm pointers and checks the shared base layout of both windows.
    for (TChartForm* form :
         {static_cast<TChartForm*>(&grafico), static_cast<TChartForm*>(&debugForm)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_EQ(form->size(), QSize(1024, 768));
        EXPECT_TRUE(form->isHidden());
        EXPECT_EQ(form->PanelTop.geometry(), QRect(0, 0, 1024, 57));
        EXPECT_EQ(form->PanelTop.palette().color(QPalette::Window), QColor(166, 202, 240));
        EXPECT_EQ(form->PanelBottom.geometry(), QRect(0, 711, 1024, 57));
        EXPECT_EQ(form->PanelBottom.palette().color(QPalette::Window), QColor(166, 202, 240));
        EXPECT_EQ(form->ShapeBOARD.geometry(), QRect(8, 9, 17, 16));
        EXPECT_EQ(form->ShapeBOARD.BrushColor(), QColor(255, 0, 0));
        EXPECT_EQ(form->Label1.pos(), QPoint(31, 12));
        EXPECT_EQ(form->Label1.text(), "------");
        EXPECT_EQ(form->Label4.pos(), QPoint(8, 31));
        EXPECT_EQ(form->PanelOra.geometry(), QRect(785, 5, 225, 35));
        EXPECT_TRUE(form->PanelOra.font().bold());
        // Each entry holds a reference to the real button, so the loop checks the widget itself
        // against its caption and rectangle.
        const struct {
            QPushButton& button;
            const char* caption;
            QRect place;
        } buttons[] = {
            {form->SpeedButton2, "Start ADQ", {8, 6, 105, 41}},
            {form->SpeedButton3, "Stop ADQ", {119, 6, 98, 41}},
            {form->SpeedButton4, "+", {408, 6, 49, 43}},
            {form->SpeedButton5, "-", {463, 6, 49, 43}},
            {form->SpeedButton6, "<-", {518, 6, 49, 43}},
            {form->SpeedButton7, "->", {573, 6, 49, 43}},
            {form->SpeedButton8, "RES", {628, 6, 49, 43}},
            {form->SpeedButton9, "Print", {683, 6, 102, 43}},
            {form->SpeedButton1, "ESCI", {898, 6, 112, 41}},
        };
        for (const auto& b : buttons) {
            EXPECT_EQ(b.button.text(), b.caption);
            EXPECT_EQ(b.button.geometry(), b.place) << b.caption;
        }
        EXPECT_FALSE(form->SpeedButton9.icon().isNull());
        EXPECT_FALSE(form->SpeedButton1.icon().isNull());
        EXPECT_EQ(form->Label2.text(), "Secondi trascorsi dallo start ADQ");
        EXPECT_EQ(form->Label2.pos(), QPoint(236, 6));
        EXPECT_EQ(form->Edit1.geometry(), QRect(236, 24, 121, 21));
        // Timer1 (the status strip) runs from construction; Timer2 (sampling) stays idle until an
        // acquisition starts.
        EXPECT_TRUE(form->Timer1.isActive());
        EXPECT_EQ(form->Timer1.interval(), 1000);
        EXPECT_FALSE(form->Timer2.isActive());
        EXPECT_EQ(form->Timer2.interval(), 1000);
        // Each tick is due a second after the previous one was due, whatever its work took.
        EXPECT_EQ(form->Timer2.timerType(), Qt::PreciseTimer);
        EXPECT_FALSE(form->Samples().Acquiring());
        EXPECT_TRUE(form->SpeedButton2.isEnabled());
        EXPECT_EQ(form->RvSystemR.TitleSetup, "Output Options");
        EXPECT_EQ(form->RvSystemR.Orientation, QPageLayout::Landscape);
    }
    EXPECT_EQ(grafico.objectName(), "GraficoForm");
    EXPECT_EQ(grafico.windowTitle(), "Grafico");
    EXPECT_EQ(grafico.palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(grafico.SpeedButton10.text(), "DEBUG");
    EXPECT_EQ(grafico.SpeedButton10.geometry(), QRect(790, 6, 102, 43));
    EXPECT_EQ(grafico.AdvGDIPChartView1.geometry(), QRect(0, 57, 1024, 320));
    EXPECT_EQ(grafico.AdvGDIPChartView2.geometry(), QRect(0, 377, 1024, 334));
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].YGrid.MajorDistance, 2.0);
    EXPECT_EQ(grafico.AdvGDIPChartView2.Panes[0].YGrid.MajorDistance, 10.0);
    EXPECT_EQ(grafico.AdvGDIPChartView2.Panes[0].YGrid.MinorDistance, 10.0);
    EXPECT_EQ(debugForm.objectName(), "DebugForm");
    EXPECT_EQ(debugForm.windowTitle(), "DebugForm");
    EXPECT_EQ(debugForm.AdvGDIPChartView1.geometry(), QRect(0, 57, 1024, 654));
    const TChartPane& pane = debugForm.AdvGDIPChartView1.Panes[0];
    // Series 0 is the primary curve and series 1 the diagnostic curve, which the later tests read.
    ASSERT_EQ(pane.Series.Count(), 2);
    EXPECT_EQ(pane.Series[1].Color, QColor(0, 0, 255));
    EXPECT_EQ(pane.Series[1].LineColor, QColor(0, 130, 207));
}

// A window manager's frame takes its title bar and borders from the 1024 x 768: the client area
// is smaller. The bottom bar stays whole at the client's bottom, the charts give way.
TEST_F(ChartWindows, InsideAFrameTheBottomBarStaysWholeAndTheChartsGiveWay) {
    // Two client sizes smaller than 1024 x 768, as a frame would leave, and the unframed size,
    // where the layout must match the designed one.
    const struct { QSize client; } cases[] = {{{1022, 745}}, {{1016, 740}}, {{1024, 768}}};
    for (const auto& c : cases) {
        for (TChartForm* form :
             {static_cast<TChartForm*>(&grafico), static_cast<TChartForm*>(&debugForm)}) {
            SCOPED_TRACE(form->objectName().toStdString() + " " + std::to_string(c.client.width()) +
                         " x " + std::to_string(c.client.height()));
            form->SetOuterSize(c.client.width(), c.client.height()); // no frame offscreen
            form->show();
            QCoreApplication::processEvents();
            const int w = c.client.width();
            const int h = c.client.height();
            EXPECT_EQ(form->PanelTop.geometry(), QRect(0, 0, w, 57));
            // The bar sits flush with the client's bottom, e.g. h = 745 puts it at y 688.
            EXPECT_EQ(form->PanelBottom.geometry(), QRect(0, h - 57, w, 57));
            for (QPushButton* button : {&form->SpeedButton1, &form->SpeedButton2,
                                        &form->SpeedButton3, &form->SpeedButton9}) {
                // mapTo turns the button's origin into form coordinates, so the containment check
                // catches a button cut off by the smaller client area.
                const QRect inWindow(button->mapTo(form, QPoint(0, 0)), button->size());
                EXPECT_TRUE(form->rect().contains(inWindow)) << button->text().toStdString();
            }
            form->hide();
        }
        // The top chart keeps its 320 rows and the bottom chart absorbs the loss, e.g. 745 - 57 -
        // 377 = 311 rows. The debug chart fills everything between the two bars, 745 - 114 = 631.
        EXPECT_EQ(grafico.AdvGDIPChartView1.geometry(), QRect(0, 57, c.client.width(), 320));
        EXPECT_EQ(grafico.AdvGDIPChartView2.geometry(),
                  QRect(0, 377, c.client.width(), c.client.height() - 57 - 377));
        EXPECT_EQ(debugForm.AdvGDIPChartView1.geometry(),
                  QRect(0, 57, c.client.width(), c.client.height() - 57 - 57));
    }
}

TEST_F(ChartWindows, TheAcquisitionWindowFollowsTheLanguageTheDebugWindowDoesNot) {
    grafico.show();
    // Set before the switch, so the pane title checked after SetLanguage(2) shows the switch
    // reading OutputText again.
    outputText = "Mass Flow [Kg/h]";
    Translation().SetLanguage(2);
    EXPECT_EQ(grafico.windowTitle(), "Graphics");
    EXPECT_EQ(grafico.Label2.text(), "Seconds elapsed from the start ADQ");
    // The English label is longer than the Italian one; its right edge must stay left of "+" at x
    // 408.
    EXPECT_LT(grafico.Label2.geometry().right(), grafico.SpeedButton4.x()); // not under "+"
    EXPECT_EQ(grafico.SpeedButton1.text(), "Exit");
    EXPECT_EQ(grafico.SpeedButton2.text(), "Start ADQ");
    EXPECT_EQ(grafico.SpeedButton9.text(), "Print");
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Title, "Mass Flow [Kg/h]");
    EXPECT_EQ(debugForm.windowTitle(), "DebugForm");
    EXPECT_EQ(debugForm.Label2.text(), "Secondi trascorsi dallo start ADQ");
    EXPECT_EQ(debugForm.SpeedButton1.text(), "ESCI");
    // A window created while English is active starts in English.
    TGraficoForm later(tables, Sources());
    // later is destroyed at the end of the test, so the language reset in TearDown does not have
    // to reach it.
    EXPECT_EQ(later.SpeedButton1.text(), "Exit");
    Translation().SetLanguage(1);
    EXPECT_EQ(grafico.windowTitle(), "Grafico");
    EXPECT_EQ(grafico.SpeedButton1.text(), "ESCI");
}

TEST_F(ChartWindows, TheNewestSamplesAreInViewWithTheElapsedTime) {
    // samples is the tick count, from and to the expected X range, and elapsed the expected text
    // of Edit1.
    struct Case {
        int samples;
        int32_t from, to;
        const char* elapsed;
    };
    // The view holds the last 120 seconds: to is the larger of 120 and samples - 1, and from = to
    // - 120. E.g. 122 samples give 1..121 and 3725 give 3604..3724. Elapsed is the sample count as
    // h:mm:ss, and 3725 s is 1:02:05.
    const Case cases[] = {
        {0, 0, 120, "0:00:00"},   {1, 0, 120, "0:00:01"},   {120, 0, 120, "0:02:00"},
        {121, 0, 120, "0:02:01"}, {122, 1, 121, "0:02:02"}, {3725, 3604, 3724, "1:02:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        for (TChartForm* form :
             {static_cast<TChartForm*>(&grafico), static_cast<TChartForm*>(&debugForm)}) {
            form->hide(); // recorded while hidden, drawn when shown
            // Start is pressed for every case, and the count check below shows it drops the
            // previous case's samples.
            form->SpeedButton2Click();
            Ticks(*form, c.samples);
            EXPECT_EQ(form->Samples().SampleCount(), c.samples);
            form->show(); // showing runs Replot
            EXPECT_EQ(form->Edit1.text(), c.elapsed);
        }
        // Both forms were fed the same number of ticks, so all three views must show the same
        // range after showing.
        for (TChartView* view : {&grafico.AdvGDIPChartView1, &grafico.AdvGDIPChartView2,
                                 &debugForm.AdvGDIPChartView1}) {
            EXPECT_EQ(Range(*view), std::make_pair(c.from, c.to));
            EXPECT_EQ(view->DrawnLeft(), c.from);
            EXPECT_EQ(view->DrawnRight(), c.to);
            EXPECT_TRUE(view->Panes[0].XGrid.Visible);
            EXPECT_TRUE(view->Panes[0].YGrid.Visible);
        }
    }
    EXPECT_EQ(grafico.AdvGDIPChartView2.Panes[0].Title, "Temperatura [°c]");
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Title, "Velocità Flusso [mt/sec]");
}

TEST_F(ChartWindows, ZoomAndPanMoveTheRangeOnlyWhileNotAcquiring) {
    grafico.show();
    // With no samples Replot sets 0..120, the starting point of the table below.
    grafico.Replot(); // 0 to 120
    struct Case {
        QPushButton TChartForm::*button;
        int32_t from, to;
    };
    // Every press moves the bounds by 120. "+" raises from and lowers to, "-" does the reverse,
    // "<-" lowers both and "->" raises both; e.g. 0..120 after "+" is 120..0.
    const Case cases[] = {
        {&TChartForm::SpeedButton4, 120, 0},    // "+": inverted, still drawn
        {&TChartForm::SpeedButton4, 240, -120}, // again
        {&TChartForm::SpeedButton5, 120, 0},    // "-"
        {&TChartForm::SpeedButton5, 0, 120},    {&TChartForm::SpeedButton5, -120, 240},
        {&TChartForm::SpeedButton6, -240, 120}, // "<-"
        {&TChartForm::SpeedButton7, -120, 240}, // "->"
        {&TChartForm::SpeedButton7, 0, 360},
    };
    for (const Case& c : cases) {
        Click(grafico.*c.button);
        for (TChartView* view : {&grafico.AdvGDIPChartView1, &grafico.AdvGDIPChartView2}) {
            EXPECT_EQ(Range(*view), std::make_pair(c.from, c.to));
            EXPECT_EQ(view->DrawnLeft(), c.from);
            EXPECT_EQ(view->DrawnRight(), c.to);
        }
    }
    // Grabbing paints the views at the range left by the table (0..360), which must still produce
    // an image.
    EXPECT_FALSE(grafico.grab().isNull());

    // While acquiring the four view buttons do nothing; "RES" redraws at once.
    Click(grafico.SpeedButton2);
    // Start was just pressed, so these four presses must leave the 0..360 range untouched.
    for (QPushButton* b : {&grafico.SpeedButton4, &grafico.SpeedButton5, &grafico.SpeedButton6,
                           &grafico.SpeedButton7})
        Click(*b);
    EXPECT_EQ(Range(grafico.AdvGDIPChartView1), std::make_pair(0, 360));
    Click(grafico.SpeedButton8);
    // RES during an acquisition with no samples yet falls back to 0..120.
    EXPECT_EQ(Range(grafico.AdvGDIPChartView1), std::make_pair(0, 120));

    // The debug window's one pane the same way.
    debugForm.show();
    // Replot first, so the debug pane starts from 0..120 like the acquisition window did.
    debugForm.Replot();
    Click(debugForm.SpeedButton4);
    EXPECT_EQ(Range(debugForm.AdvGDIPChartView1), std::make_pair(120, 0));
    Click(debugForm.SpeedButton5);
    Click(debugForm.SpeedButton5);
    EXPECT_EQ(Range(debugForm.AdvGDIPChartView1), std::make_pair(-120, 240));
}

TEST_F(ChartWindows, AFullDayOfSamplesEndsTheAcquisitionAndKeepsRedrawing) {
    // Output type 1 takes StatusWords[1] as the primary word, and SetupWords[6] sets the top
    // curve's full scale checked below.
    outputIndex = 1;
    tables.StatusWords[1] = 777;
    tables.StatusWords[2] = 215;
    tables.StatusWords[9] = 4000;
    tables.SetupWords[6] = 1000;
    Click(grafico.SpeedButton2);
    debugForm.SpeedButton2Click();
    EXPECT_FALSE(grafico.SpeedButton2.isEnabled());
    // Hidden while it records (closing only hides): nothing is lost meanwhile.
    Ticks(grafico, Acquisition::Capacity - 1);
    // Five ticks beyond capacity: the count check further down shows the extra ticks add nothing
    // once the buffer is full.
    Ticks(debugForm, Acquisition::Capacity + 5);
    EXPECT_TRUE(grafico.Samples().Acquiring());
    // Changing the word before the last tick tags the 86400th sample, so the test can tell it was
    // stored while later ticks were not.
    tables.StatusWords[1] = 888;
    Ticks(grafico, 1);
    EXPECT_FALSE(grafico.Samples().Acquiring()); // Full
    EXPECT_TRUE(grafico.SpeedButton2.isEnabled());
    EXPECT_TRUE(grafico.Timer2.isActive());
    // Capacity is a full day at one sample a second: 24 x 3600 = 86400, shown as 24:00:00.
    EXPECT_EQ(grafico.Samples().SampleCount(), 86400);
    EXPECT_EQ(grafico.Edit1.text(), "24:00:00");
    EXPECT_EQ(grafico.Samples().PrimarySample(86399), 888);
    EXPECT_EQ(debugForm.Samples().SampleCount(), 86400);
    EXPECT_EQ(debugForm.Edit1.text(), "24:00:00");

    // Shown: the whole day is there, the newest samples in view, and every tick still redraws.
    grafico.show();
    // Baseline for counting redraws, taken after show() has already replotted.
    const int drawn = grafico.AdvGDIPChartView1.DrawCount();
    tables.StatusWords[1] = 999;
    // After the buffer is full, ticks still run (Timer2 stays active) and each redraws once, but
    // the new word 999 is never stored.
    Ticks(grafico, 3);
    EXPECT_EQ(grafico.Samples().SampleCount(), 86400);
    EXPECT_EQ(grafico.Samples().PrimarySample(86399), 888);
    EXPECT_EQ(grafico.AdvGDIPChartView1.DrawCount(), drawn + 3);
    // With 86400 samples the right bound is 86399 and the left 86399 - 120 = 86279.
    EXPECT_EQ(Range(grafico.AdvGDIPChartView1), std::make_pair(86279, 86399));
    ExpectCurve(grafico.AdvGDIPChartView1.Panes[0].Series[0], grafico, true, 1.0);
    // The secondary curve is the temperature word in tenths of a degree, so scale 0.1.
    ExpectCurve(grafico.AdvGDIPChartView2.Panes[0].Series[0], grafico, false, 0.1);
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Series[0].Maximum, 1000);
    EXPECT_EQ(grafico.AdvGDIPChartView2.Panes[0].Series[0].Maximum, 200);

    // "Stop ADQ" stops the redrawing; "Start ADQ" drops the day and starts again.
    Click(grafico.SpeedButton3);
    // Stop halts Timer2, which is what ends the per-tick redraws.
    EXPECT_FALSE(grafico.Timer2.isActive());
    Click(grafico.SpeedButton2);
    // Start after a full buffer empties it; the next two ticks store the current word 999 as
    // points 0 and 1.
    EXPECT_EQ(grafico.Samples().SampleCount(), 0);
    Ticks(grafico, 2);
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Series[0].PointCount(), 2);
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Series[0].PointY(1), 999);
}

TEST_F(ChartWindows, TheCurvesFollowTheOutputTypeAndTheFullScaleAtEveryReplot) {
    grafico.show();
    debugForm.show();
    // Flow output with full scale 1000: primary samples come from StatusWords[1] and are drawn at
    // scale 1.
    outputIndex = 1;
    tables.SetupWords[6] = 1000;
    Click(grafico.SpeedButton2);
    debugForm.SpeedButton2Click();
    for (int i = 0; i < 300; ++i) {
        tables.StatusWords[0] = 400 + i; // velocity, hundredths
        tables.StatusWords[1] = 500 + i; // flow
        tables.StatusWords[2] = 200 + i; // tenths of a degree
        tables.StatusWords[9] = 10 * i;  // diagnostic
        grafico.Timer2Timer();
        debugForm.Timer2Timer();
        // Changing the type mid-recording must not break the curve, since types 1 and 3 use the
        // same word and scaling.
        if (i == 150)
            outputIndex = 3; // another flow type: the same word, the same scaling
    }
    EXPECT_EQ(grafico.Samples().PrimarySample(0), 500);
    ExpectCurve(grafico.AdvGDIPChartView1.Panes[0].Series[0], grafico, true, 1.0);
    ExpectCurve(grafico.AdvGDIPChartView2.Panes[0].Series[0], grafico, false, 0.1);
    // The debug window stores the diagnostic word at 3/10 of its value and draws it for a flow
    // type at scale 10 (see the debug-window test's table).
    ExpectCurve(debugForm.AdvGDIPChartView1.Panes[0].Series[1], debugForm, false, 10.0);
    // The Y axes start at 0, however far above it the curves run.
    const auto expectFloorAtZero = [&] {
        for (TChartView* view : {&grafico.AdvGDIPChartView1, &grafico.AdvGDIPChartView2,
                                 &debugForm.AdvGDIPChartView1}) {
            SCOPED_TRACE((view->window()->objectName() + '.' + view->objectName()).toStdString());
            for (int i = 0; i < view->Panes[0].Series.Count(); ++i)
                EXPECT_EQ(view->Panes[0].Series[i].Minimum, 0) << "series " << i;
            EXPECT_EQ(view->DrawnBottom(), 0);
        }
    };
    expectFloorAtZero();

    // Switched to velocity after recording: the whole top curve is rescaled at the next Replot,
    // with the title and the full scale of that moment.
    outputIndex = 0;
    outputText = "Velocità Flusso [mt/sec]";
    tables.SetupWords[6] = 20;
    Click(grafico.SpeedButton8);
    Click(debugForm.SpeedButton8);
    ExpectCurve(grafico.AdvGDIPChartView1.Panes[0].Series[0], grafico, true, 0.01);
    ExpectCurve(debugForm.AdvGDIPChartView1.Panes[0].Series[0], debugForm, true, 0.01);
    // For velocity the diagnostic curve also drops to 0.01, e.g. stored 1200 would be drawn as
    // 12.00.
    ExpectCurve(debugForm.AdvGDIPChartView1.Panes[0].Series[1], debugForm, false, 0.01);
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Title, "Velocità Flusso [mt/sec]");
    EXPECT_EQ(debugForm.AdvGDIPChartView1.Panes[0].Title, "Velocità Flusso [mt/sec]");
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Series[0].Maximum, 20);
    // The drawn top follows the new full scale from SetupWords[6] = 20.
    EXPECT_EQ(grafico.AdvGDIPChartView1.DrawnTop(), 20);
    EXPECT_EQ(debugForm.AdvGDIPChartView1.Panes[0].Series[1].Maximum, 20);
    expectFloorAtZero();
    // Recording on: velocity samples join the curve already rescaled.
    Ticks(grafico, 5);
    ExpectCurve(grafico.AdvGDIPChartView1.Panes[0].Series[0], grafico, true, 0.01);
    // Output type 0 takes StatusWords[0], still at 400 + 299 from the last loop pass, so sample
    // 300 is 699.
    EXPECT_EQ(grafico.Samples().PrimarySample(300), 400 + 299);
}

TEST_F(ChartWindows, TheDebugWindowStoresTheDiagnosticWordRescaled) {
    struct Case {
        int32_t word;
        int32_t stored;
        double velocity, flow;
    };
    // stored is the diagnostic word times 3/10 rounded down, e.g. 4000 gives 1200 and 3 gives 0.
    // velocity is stored times 0.01 and flow stored times 10, e.g. 1200 gives 12.00 and 12000.
    const Case cases[] = {
        {4000, 1200, 12.00, 12000},     {1, 0, 0, 0}, {3, 0, 0, 0}, {4, 1, 0.01, 10},
        {65535, 19660, 196.60, 196600},
    };
    debugForm.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        tables.StatusWords[9] = c.word;
        for (int type : {0, 2}) {
            outputIndex = type;
            // Start is pressed for each type, so exactly one sample exists after the single tick.
            debugForm.SpeedButton2Click();
            debugForm.Timer2Timer();
            ASSERT_EQ(debugForm.Samples().SampleCount(), 1);
            EXPECT_EQ(debugForm.Samples().SecondarySample(0), c.stored);
            const TChartSeries& diagnostic = debugForm.AdvGDIPChartView1.Panes[0].Series[1];
            ASSERT_EQ(diagnostic.PointCount(), 1);
            // Output type 0 draws the diagnostic curve as velocity; type 2 draws it at the flow
            // scaling.
            EXPECT_DOUBLE_EQ(diagnostic.PointY(0), type == 0 ? c.velocity : c.flow);
        }
    }
}

TEST_F(ChartWindows, BothWindowsRecordTheirOwnSamples) {
    tables.StatusWords[0] = 123;
    tables.StatusWords[2] = 250;
    tables.StatusWords[9] = 400;
    Click(grafico.SpeedButton2);
    // grafico records 10 samples before the debug window starts, then 5 more while the debug
    // window has 4.
    Ticks(grafico, 10);
    debugForm.SpeedButton2Click();
    Ticks(debugForm, 4);
    Ticks(grafico, 5);
    EXPECT_EQ(grafico.Samples().SampleCount(), 15);
    EXPECT_EQ(debugForm.Samples().SampleCount(), 4);
    // grafico stores temperature word 2 as is (250), while the debug window's secondary buffer
    // holds the diagnostic word 400 times 3/10 = 120.
    EXPECT_EQ(grafico.Samples().SecondarySample(3), 250);
    EXPECT_EQ(debugForm.Samples().SecondarySample(3), 120);
    EXPECT_EQ(grafico.Edit1.text(), "0:00:15");
    EXPECT_EQ(debugForm.Edit1.text(), "0:00:04");
    // Distinct storage addresses show the two windows do not share a buffer.
    EXPECT_NE(grafico.Samples().PrimaryStorage(), debugForm.Samples().PrimaryStorage());
    debugForm.SpeedButton3Click();
    // Stopping one window's acquisition leaves the other recording.
    EXPECT_TRUE(grafico.Samples().Acquiring());
}

TEST_F(ChartWindows, ASampleFrameIsStoredOnlyDuringAnAcquisition) {
    grafico.AddSample(5, 6); // the reply dispatch's call outside an acquisition
    EXPECT_EQ(grafico.Samples().SampleCount(), 0);
    Click(grafico.SpeedButton2);
    grafico.AddSample(5, 6);
    tables.StatusWords[0] = 70;
    grafico.Timer2Timer();
    // Each stored sample counts as one second, so AddSample plus one tick give 0:00:02.
    EXPECT_EQ(grafico.Samples().SampleCount(), 2); // the extra sample counts as a second
    EXPECT_EQ(grafico.Samples().PrimarySample(0), 5);
    EXPECT_EQ(grafico.Samples().PrimarySample(1), 70);
    EXPECT_EQ(grafico.Edit1.text(), "0:00:02");
}

TEST_F(ChartWindows, ClosingDuringAnAcquisitionLosesNothing) {
    grafico.show();
    Click(grafico.SpeedButton2);
    Ticks(grafico, 5);
    // ESCI only hides the window; the still-active Timer2 shows the acquisition continues.
    Click(grafico.SpeedButton1); // "ESCI"
    EXPECT_TRUE(grafico.isHidden());
    EXPECT_TRUE(grafico.Timer2.isActive());
    grafico.show();
    grafico.close(); // the close box: hidden as well, not destroyed
    EXPECT_TRUE(grafico.isHidden());
    // 5 ticks before closing plus 7 while hidden give the 12 samples checked below.
    Ticks(grafico, 7);
    grafico.show();
    EXPECT_TRUE(grafico.Samples().Acquiring());
    EXPECT_EQ(grafico.Samples().SampleCount(), 12);
    EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Series[0].PointCount(), 12);
    EXPECT_EQ(grafico.Edit1.text(), "0:00:12");
    // The timer itself samples while the window is hidden.
    grafico.hide();
    // Here the real Timer2 at 1000 ms, not a direct call, must add the 13th sample within 5 s
    // while the window is hidden.
    EXPECT_TRUE(SpinUntil([&] { return grafico.Samples().SampleCount() >= 13; }, 5000));
}

TEST_F(ChartWindows, TheStatusStripShowsTheLinkAndTheDebugButtonTheSetting) {
    struct Case {
        uint8_t linkActive;
        int32_t step;
        QColor lamp;
        const char* text;
        const char* port;
    };
    // Link up gives a green lamp and the port name. Link down with search step 0 gives Off-Line,
    // the button-face lamp and "----". Link down with a nonzero step gives Search-Line in cyan
    // with the port.
    const Case cases[] = {
        {1, 0, QColor(0, 255, 0), "On-Line", "COM3"},
        {0, 0, VextorColors::ButtonFace(), "Off-Line", "----"},
        {0, 3, QColor(0, 255, 255), "Search-Line", "COM3"},
    };
    for (const Case& c : cases) {
        tables.LinkActive = c.linkActive;
        searchStep = c.step;
        for (TChartForm* form :
             {static_cast<TChartForm*>(&grafico), static_cast<TChartForm*>(&debugForm)}) {
            form->Timer1Timer();
            EXPECT_EQ(form->ShapeBOARD.BrushColor(), c.lamp) << c.text;
            EXPECT_EQ(form->Label1.text(), c.text);
            EXPECT_EQ(form->Label4.text(), c.port);
            // PanelOra gets a clock text on each status refresh, whatever the link state.
            EXPECT_FALSE(form->PanelOra.text().isEmpty());
        }
    }
    grafico.show();
    debug = 1;
    // Debug setting 1 hides the DEBUG button at the next status refresh and 0 shows it again; the
    // window is shown first so isVisible reflects the button alone.
    grafico.Timer1Timer();
    EXPECT_FALSE(grafico.SpeedButton10.isVisible());
    debug = 0;
    grafico.Timer1Timer();
    EXPECT_TRUE(grafico.SpeedButton10.isVisible());
    int shown = 0;
    // The callback replaces opening the debug window, so the click can be counted.
    grafico.ShowDebugWindow = [&] { ++shown; };
    Click(grafico.SpeedButton10);
    EXPECT_EQ(shown, 1);
}

TEST_F(ChartWindows, AClickOnTheBottomBarAddsATestSampleWhileAcquiring) {
    grafico.show();
    debugForm.show();
    const QPoint free(382, 30); // between the elapsed time and "+"
    QTest::mouseClick(&grafico.PanelBottom, Qt::LeftButton, {}, free);
    // Outside an acquisition a bar click adds nothing.
    EXPECT_EQ(grafico.Samples().SampleCount(), 0); // not acquiring

    Click(grafico.SpeedButton2);
    grafico.Timer2.stop(); // only the clicks add samples here
    QTest::mouseClick(&grafico.PanelBottom, Qt::LeftButton, {}, free);
    QTest::mouseClick(&grafico.PanelBottom, Qt::LeftButton, {}, free);
    ++now;
    // Another empty spot on the bar, between Print (ending at x 785) and ESCI (starting at x 898),
    // clicked one second later.
    QTest::mouseClick(&grafico.PanelBottom, Qt::LeftButton, {}, QPoint(894, 30));
    ASSERT_EQ(grafico.Samples().SampleCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // A test sample's primary value lies in 0..999 and its secondary is always 300.
        EXPECT_GE(grafico.Samples().PrimarySample(i), 0);
        EXPECT_LT(grafico.Samples().PrimarySample(i), 1000);
        EXPECT_EQ(grafico.Samples().SecondarySample(i), 300);
    }
    EXPECT_EQ(grafico.Samples().PrimarySample(0),
              grafico.Samples().PrimarySample(1)); // the same second
    EXPECT_NE(grafico.Samples().PrimarySample(1), grafico.Samples().PrimarySample(2));

    // On the label, the elapsed time or a button: no sample.
    Click(grafico.Label2);
    // Clicks on the label, the time box and a button go to those widgets, not to the bar's
    // test-sample handler.
    Click(grafico.Edit1);
    Click(grafico.SpeedButton8);
    EXPECT_EQ(grafico.Samples().SampleCount(), 3);

    // The debug window's bar does nothing.
    debugForm.SpeedButton2Click();
    // Timer2 is stopped so any sample would have to come from the click, which the debug window's
    // bar ignores.
    debugForm.Timer2.stop();
    QTest::mouseClick(&debugForm.PanelBottom, Qt::LeftButton, {}, free);
    EXPECT_EQ(debugForm.Samples().SampleCount(), 0);
}

// ---- Printing ----

bool AllWhite(const QImage& image, const QRect& area) {
    // QRect's right() and bottom() are inclusive, hence <=. The images are RGB32, so a white pixel
    // reads exactly as qRgb(255, 255, 255).
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

TEST_F(ChartWindows, PrintingTakesTheWindowWithoutItsBottomBar) {
    grafico.show();
    Click(grafico.SpeedButton2);
    grafico.Timer2.stop();
    // Full scale 10 with words from 0 to 900 in steps of 100 gives the bottom chart non-white
    // content for the check below.
    tables.SetupWords[6] = 10;
    for (int i = 0; i < 30; ++i) {
        tables.StatusWords[0] = (i % 10) * 100;
        grafico.Timer2Timer();
    }
    std::vector<QImage> pictures;
    int runs = 0;
    // Runs while the print is in progress: the bottom bar is hidden and PrintImage holds the
    // picture taken for this print.
    grafico.ExecuteReport = [&] {
        ++runs;
        EXPECT_TRUE(grafico.PanelBottom.isHidden());
        ASSERT_NE(grafico.PrintImage(), nullptr);
        const QImage& image = *grafico.PrintImage();
        EXPECT_EQ(image.size(), QSize(1024, 768));
        // The 5 columns from 1019 to 1023 and the 80 rows from 688 down stay white in the picture.
        EXPECT_TRUE(AllWhite(image, QRect(1019, 0, 5, 768)));
        EXPECT_TRUE(AllWhite(image, QRect(0, 688, 1024, 80)));
        EXPECT_EQ(QColor(image.pixel(500, 30)), QColor(166, 202, 240)); // the status strip
        EXPECT_FALSE(AllWhite(image, QRect(60, 420, 940, 250)));        // the bottom chart
        // The charts reach down to the picture's edge: the bottom axis is in it.
        EXPECT_EQ(grafico.AdvGDIPChartView2.geometry().bottom(), 687);
        // A copy is kept so the second print can be compared with this one after the picture is
        // released.
        pictures.push_back(image.copy());

        // The page: the picture stretched from 0.5 to 11.0 inches across, 0.5 to 7.5 down.
        QImage page(1100, 800, QImage::Format_RGB32);
        // The page is 11 x 8 inches at the 100 pixels per inch used here. The picture starts at
        // 0.5 in = 50 px, so rows and columns 0 to 48 stay white, and ends at 7.5 in = 750 px, so
        // rows 751 on stay white.
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            TBaseReport report(painter, 100, 100);
            // The painter must finish before the page is checked, hence the block scope.
            grafico.RvSystemRPrint(report);
        }
        EXPECT_TRUE(AllWhite(page, QRect(0, 0, 1100, 49)));
        EXPECT_TRUE(AllWhite(page, QRect(0, 0, 49, 800)));
        EXPECT_EQ(QColor(page.pixel(600, 60)), QColor(166, 202, 240));
        EXPECT_TRUE(AllWhite(page, QRect(0, 751, 1100, 49)));
    };
    Click(grafico.SpeedButton9);
    EXPECT_EQ(runs, 1);
    // After the run the bar is back, the picture is released and the bottom chart has its designed
    // geometry again.
    EXPECT_FALSE(grafico.PanelBottom.isHidden());
    EXPECT_EQ(grafico.PrintImage(), nullptr);
    EXPECT_EQ(grafico.AdvGDIPChartView2.geometry(), QRect(0, 377, 1024, 334));

    // A second print is a new picture of the moment.
    tables.LinkActive = 1;
    // Link up turns the lamp green and the text to On-Line, so the next picture must differ from
    // the first.
    grafico.Timer1Timer();
    Click(grafico.SpeedButton9);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_EQ(grafico.PrintImage(), nullptr);
}

// Through the real report engine to a PDF file: one landscape page with the window's picture in
// the rectangle from 0.5 to 11.0 inches across and 0.5 to 7.5 inches down, white around it.
TEST_F(ChartWindows, PrintingToAPdfFileGivesTheWindowOnALandscapePage) {
    // RenderPdf needs pdftoppm to turn the file into an image.
    if (!CanRenderPdf())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    grafico.show();
    // Returning a file destination lets the print run to the PDF path without a dialog.
    grafico.RvSystemR.ChooseOutput = [&] {
        TRvSystem::OutputChoice choice;
        choice.Where = TRvSystem::Destination::File;
        choice.FileName = pdf;
        return std::optional<TRvSystem::OutputChoice>(choice);
    };
    Click(grafico.SpeedButton9);
    EXPECT_FALSE(grafico.PanelBottom.isHidden());
    const QImage page = RenderPdf(pdf, 20); // 20 dots per inch: Letter landscape is 220 x 170
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    // At 20 dots per inch, 0.5 in is 10 px, so rows and columns 0 to 8 stay white. 7.5 in is 150
    // px, so rows 151 to 169 stay white.
    EXPECT_TRUE(AllWhite(page, QRect(0, 0, page.width(), 9)));    // above 0.5 in
    EXPECT_TRUE(AllWhite(page, QRect(0, 0, 9, page.height())));   // left of 0.5 in
    EXPECT_TRUE(AllWhite(page, QRect(0, 151, page.width(), 19))); // below 7.5 in
    EXPECT_FALSE(AllWhite(page, QRect(10, 10, 200, 140)));        // the picture
    // The status strip (sky blue) at the top of the picture.
    const QColor strip(page.pixel(110, 12));
    // Tolerance of 12 allows for colour shifts from PDF rasterising; the strip should be near 166,
    // 202, 240.
    EXPECT_NEAR(strip.red(), 166, 12);
    EXPECT_NEAR(strip.blue(), 240, 12);
}

TEST_F(ChartWindows, AFailedOrCancelledReportRunLeavesTheWindowAsBefore) {
    debugForm.show();
    // The empty callback never calls the page handler, as a cancelled run would not.
    debugForm.ExecuteReport = [] {}; // cancelled: the page handler never runs
    Click(debugForm.SpeedButton9);
    EXPECT_FALSE(debugForm.PanelBottom.isHidden());
    EXPECT_EQ(debugForm.PrintImage(), nullptr);

    // errors collects messages reported while it lives. The exception thrown by ExecuteReport must
    // surface there once, and the window must be restored as after a normal print.
    ErrorReports errors;
    debugForm.ExecuteReport = [] { throw std::runtime_error("printer gone"); };
    Click(debugForm.SpeedButton9);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "printer gone");
    EXPECT_FALSE(debugForm.PanelBottom.isHidden());
    EXPECT_EQ(debugForm.PrintImage(), nullptr);
    EXPECT_EQ(debugForm.AdvGDIPChartView1.geometry(), QRect(0, 57, 1024, 654));
    // The page handler without a picture draws nothing.
    QImage page(100, 100, QImage::Format_RGB32);
    // With no print running PrintImage is null, so the handler must leave the white page
    // untouched.
    page.fill(Qt::white);
    QPainter painter(&page);
    TBaseReport report(painter, 10, 10);
    debugForm.RvSystemRPrint(report);
    painter.end();
    EXPECT_TRUE(AllWhite(page, page.rect()));
}

} // namespace
