// The window base, the fonts, the smooth progress bar and the shape.
#include "runtime/Fonts.h"
#include "runtime/Form.h"
#include "runtime/ScreenFit.h"
#include "runtime/Shape.h"
#include "runtime/SmoothProgressBar.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// A window that counts its FormShow calls and whether it was visible by then.
class CountingForm : public TForm {
public:
    CountingForm() : TForm("TSomeForm") {}
    void FormShow() override {
        ++Shown;
        VisibleWhenShown = isVisible();
    }
    int Shown = 0;
    bool VisibleWhenShown = false;
};

// The scale the windows are drawn with: the desktop's where 1024 x 768 times it fits the
// available area, else the largest that fits, never a pixel over.
TEST(ScreenFit, TheScaleShrinksOnlyWhereTheDesignDoesNotFit) {
    const struct {
        QSize available;
        double scale;
        double fitting;
    } cases[] = {
        {{1024, 768}, 1.0, 1.0},    // the panel PC: fits exactly
        {{1366, 768}, 1.0, 1.0},    // wide, as high as the design
        {{1366, 768}, 1.25, 1.0},   // 960 high would not fit
        {{1366, 768}, 2.0, 1.0},    //
        {{1920, 1080}, 1.0, 1.0},   //
        {{1920, 1080}, 1.25, 1.25}, // 1280 x 960 fits
        {{1920, 1080}, 1.5, 1.406}, // 1152 high: 1080 / 768 = 1.40625, in thousandths
        {{1920, 1080}, 2.0, 1.406}, //
        {{1920, 1040}, 1.5, 1.354}, // a 40-pixel panel at the bottom
        {{2560, 1440}, 1.5, 1.5},   // 1536 x 1152 fits
        {{2560, 1440}, 2.0, 1.875}, // 1536 high: 1440 / 768
        {{800, 600}, 1.0, 0.781},   // narrower than the design: the width decides
        {{1024, 740}, 1.0, 0.963},  // a panel on a 1024 x 768 screen
        {{}, 1.5, 1.5},             // nothing known: nothing changes
    };
    for (const auto& c : cases) {
        const double fitting = FittingScale(c.available, c.scale);
        EXPECT_DOUBLE_EQ(fitting, c.fitting)
            << c.available.width() << " x " << c.available.height() << " at " << c.scale;
        if (!c.available.isEmpty()) {
            EXPECT_LE(std::lround(1024 * fitting), c.available.width());
            EXPECT_LE(std::lround(768 * fitting), c.available.height());
        }
    }
}

// On a Wayland desktop with XWayland the program asks for the X11 platform, unless the user
// chose one; elsewhere Qt chooses.
TEST(ScreenFit, OnWaylandTheProgramRunsThroughXWayland) {
    const struct {
        bool chosen, wayland, x11;
        const char* platform;
    } cases[] = {
        {false, true, true, "xcb"}, // GNOME on Wayland, XWayland there
        {true, true, true, ""},     // QT_QPA_PLATFORM set: the user's choice
        {false, true, false, ""},   // no XWayland: Wayland it is
        {false, false, true, ""},   // an X11 desktop
        {false, false, false, ""},  // no desktop at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlatformFor(c.chosen, c.wayland, c.x11), QByteArray(c.platform))
            << c.chosen << c.wayland << c.x11;
}

// The outer size is kept with the frame that the window manager draws: the client area is what
// remains; full screen there is no frame.
TEST(Form, TheClientAreaIsTheOuterSizeLessTheFrame) {
    const struct {
        QMargins frame;
        bool fullScreen;
        QSize client;
    } cases[] = {
        {{}, false, {1024, 768}},            // no window manager, or not framed yet
        {{1, 20, 1, 1}, false, {1022, 747}}, // openbox
        {{4, 30, 4, 4}, false, {1016, 734}}, // a thicker theme
        {{1, 20, 1, 1}, true, {1024, 768}},  // full screen: no frame
        {{0, 2000, 0, 0}, false, {1024, 1}}, // never empty
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TForm::ClientSizeFor(QSize(1024, 768), c.frame, c.fullScreen), c.client)
            << c.frame.left() << " " << c.frame.top() << " " << c.fullScreen;
    }
    // Offscreen there is no frame: the outer size is the client size, fixed.
    UiApp();
    TForm form("TSomeForm");
    form.SetOuterSize(1024, 768);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(1024, 768));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
}

TEST(Form, EveryShowingCallsFormShowAndClosingOnlyHides) {
    UiApp();
    CountingForm form;
    EXPECT_EQ(form.objectName(), "SomeForm");
    EXPECT_STREQ(form.ClassName(), "TSomeForm");
    form.SetClientSize(237, 290);
    EXPECT_EQ(form.Shown, 0); // not at creation
    form.show();
    EXPECT_EQ(form.Shown, 1);
    EXPECT_TRUE(form.VisibleWhenShown); // after the toolkit's own showing
    form.show();
    EXPECT_EQ(form.Shown, 1);     // already shown: no new showing
    EXPECT_FALSE(form.close());   // refused ...
    EXPECT_TRUE(form.isHidden()); // ... but hidden
    EXPECT_EQ(form.size(), QSize(237, 290));
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Shown, 2); // each showing again
}

TEST(Fonts, CellHeightIsTheLargestThatFits) {
    UiApp();
    for (const char* family : {"Tahoma", "DejaVu Sans"}) {
        for (int px : {13, 14, 18, 24, 32}) {
            const QFont font = FontByQtCellHeight(family, px);
            EXPECT_LE(QFontMetrics(font).height(), px) << family << " " << px;
            QFont bigger = font;
            bigger.setPixelSize(font.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(bigger).height(), px) << family << " " << px;
        }
    }
}

TEST(Fonts, PointsAreTakenAt96Dpi) {
    UiApp();
    EXPECT_EQ(FontByPoints("Tahoma", 8).pixelSize(), 11);
    EXPECT_EQ(BaseFont().pixelSize(), 11);
    EXPECT_EQ(FontByDesignerHeight("Tahoma", -11).pixelSize(), 11);
    EXPECT_EQ(FontByDesignerHeight("Tahoma", 14).pixelSize(),
              FontByQtCellHeight("Tahoma", 14).pixelSize());
    EXPECT_EQ(FontFamily("No Such Family"), "DejaVu Sans");
}

TEST(Fonts, TahomaTakesItsWindowsCellHeight) {
    UiApp();
    if (FontByWindowsCellHeight(DesignFamily, 14).family() != "Tahoma")
        GTEST_SKIP() << "Tahoma is not installed (fonts-wine)";
    // Tahoma's cell is 2472/2048 of its em size: ascent 2049, descent 423.
    for (auto [cell, em] : {std::pair{13, 11}, {14, 12}, {18, 15}, {24, 20}, {32, 26}}) {
        const QFont font = FontByWindowsCellHeight(DesignFamily, cell);
        EXPECT_EQ(font.pixelSize(), em) << cell;
        EXPECT_EQ(WindowsCellHeight(font), cell - (cell == 32 ? 1 : 0)) << cell;
    }
}

TEST(Fonts, TahomaIsRegisteredWhenWineFontsAreInstalled) {
    UiApp();
    if (!QFileInfo::exists("/usr/share/wine/fonts/tahoma.ttf"))
        GTEST_SKIP() << "fonts-wine not installed";
    EXPECT_TRUE(RegisterApplicationFonts());
    EXPECT_EQ(BaseFont().family(), "Tahoma");
}

TEST(SmoothProgressBar, FillIsClampedToTheRange) {
    UiApp();
    struct Case {
        int maximum;
        int position;
        double fraction;
    };
    const std::vector<Case> cases = {
        {10, 0, 0.0}, {10, 5, 0.5}, {10, 10, 1.0}, {10, 11, 1.0},
        {4, 3, 0.75}, {4, -2, 0.0}, {0, 3, 0.0},   {-5, 3, 0.0},
    };
    TSmoothProgressBar bar;
    for (const Case& c : cases) {
        bar.SetMaximum(c.maximum);
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.Position(), c.position); // kept as set
        EXPECT_DOUBLE_EQ(bar.FilledFraction(), c.fraction) << c.maximum << "/" << c.position;
    }
}

TEST(SmoothProgressBar, StepItAddsTheStep) {
    UiApp();
    TSmoothProgressBar bar;
    bar.SetMaximum(10);
    bar.SetStep(3);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 6);
}

TEST(SmoothProgressBar, PositionBeyondMaximumDrawsAsFull) {
    UiApp();
    TSmoothProgressBar bar;
    bar.resize(402, 33);
    bar.SetMaximum(10);
    auto picture = [&](int position) {
        bar.SetPosition(position);
        return bar.grab().toImage();
    };
    const QImage empty = picture(0);
    const QImage half = picture(5);
    const QImage full = picture(10);
    EXPECT_NE(empty, half);
    EXPECT_NE(half, full);
    EXPECT_EQ(picture(11), full);
    EXPECT_EQ(picture(-1), empty);
}

TEST(Shape, AnyMouseButtonEmitsMouseDown) {
    UiApp();
    TShape lamp;
    lamp.resize(15, 15);
    lamp.SetBrushColor(QColor(192, 192, 192));
    EXPECT_EQ(lamp.BrushColor(), QColor(192, 192, 192));
    std::vector<Qt::MouseButton> pressed;
    QObject::connect(&lamp, &TShape::MouseDown, &lamp,
                     [&](Qt::MouseButton b) { pressed.push_back(b); });
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 7), QPointF(7, 7), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&lamp, &press);
    }
    EXPECT_EQ(pressed,
              (std::vector<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}));
    // The lamp's colour is painted at its centre.
    EXPECT_EQ(lamp.grab().toImage().pixelColor(7, 7), QColor(192, 192, 192));
}

} // namespace
