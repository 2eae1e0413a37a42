// The main window offscreen: layout, first showing, the display tick, the choice boxes, the key
// filters, exit, language and the window set.
#include "IdentConfigSupport.h"
#include "MainFormFixture.h"
#include "app/About.h"
#include "app/Windows.h"
#include "config/Saverec.h"
#include "diag/Diagnose.h"
#include "model/Format.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Regional.h"
#include "runtime/Fonts.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

// The plain button face colour that the off-line lamp and the empty measurement boxes use. Tests
// compare it against ShapeBOARD and BoxColor().
QColor Face() {
    return VextorColors::ButtonFace();
}

// The widget's font is the design's Tahoma of that Windows cell height.
testing::AssertionResult CellIs(const QWidget& w, int px) {
    // It passes only when three things hold: the family and pixel size equal the design font for
    // that cell height, and the widget's cell height is not above px. A font that reaches the same
    // cell height some other way therefore fails.
    const QFont font = w.font();
    const QFont design = FontByWindowsCellHeight(DesignFamily, px);
    if (font.family() == design.family() && font.pixelSize() == design.pixelSize() &&
        WindowsCellHeight(font) <= px)
        return testing::AssertionSuccess();
    // The failure message names the widget, its family, its pixel size and its cell height, so a
    // layout mismatch can be read straight from the test log.
    return testing::AssertionFailure()
           << w.objectName().toStdString() << " has " << font.family().toStdString() << " "
           << font.pixelSize() << " px, cell " << WindowsCellHeight(font);
}

// It types one character into target. SendKey gets the Qt key code and the character text, so the
// widget sees both.
void Type(QWidget& target, char c) {
    const QString text(QLatin1Char{c});
    // Digits map to Key_0..Key_9, and both letter cases map to Key_A..Key_Z. ',' and '.' get their
    // own keys. Any other character, such as '-', ' ' or 'x', is sent as Key_unknown, and the text
    // still carries it, so a filter that reads the text still sees it.
    const int key = c >= '0' && c <= '9'   ? Qt::Key_0 + (c - '0')
                    : c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a')
                    : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A')
                    : c == ','             ? Qt::Key_Comma
                    : c == '.'             ? Qt::Key_Period
                                           : Qt::Key_unknown;
    SendKey(target, key, text);
}

// ---- Layout ----

using MainWindowLayout = MainFormTest;

// It checks the fixed frame of the window: its size, its menu, the top and bottom strips, the two
// choice boxes, the batch and serial fields, the panel headers and the timers before FormShow
// runs.
TEST_F(MainWindowLayout, WindowMenuAndFixedControls) {
    TMainForm& f = *form;
    EXPECT_EQ(f.objectName(), "MainForm");
    EXPECT_EQ(f.windowTitle(), "Vextor Config V01.00.01");
    EXPECT_EQ(f.size(), QSize(1024, 768));
    // Equal minimum and maximum sizes fix the window at 1024 x 768. The frame then offers no
    // resizing.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()); // not resizable
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    // With no close button hint, closing goes through "Chiudi" and its unsaved-data question.
    // TheWindowManagersCloseIsRefused checks the other route.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    // The menu bar above the client area, together exactly the window's height.
    EXPECT_EQ(f.MainMenu1.geometry().top(), 0);
    // Client fills the rest of the window under the menu. Its height is 768 minus the menu height,
    // so every computed place below depends on the height of the menu.
    EXPECT_EQ(f.Client.geometry(),
              QRect(0, f.MainMenu1.height(), 1024, 768 - f.MainMenu1.height()));
    EXPECT_EQ(f.N1.title(), "Lingua");
    EXPECT_EQ(f.Italiano1.text(), "Italiano");
    EXPECT_EQ(f.Inglese1.text(), "Inglese");
    EXPECT_EQ(f.Info1.title(), "Info");
    EXPECT_EQ(f.Help1.text(), "Help");
    EXPECT_EQ(f.A1.text(), "About");

    EXPECT_EQ(f.PanelTop.geometry(), QRect(0, 0, 1024, 49));
    EXPECT_EQ(f.PanelTop.palette().color(QPalette::Window), VextorColors::White);
    EXPECT_EQ(f.ShapeBOARD.geometry(), QRect(8, 10, 15, 15));
    EXPECT_EQ(f.ShapeBOARD.BrushColor(), VextorColors::Silver);
    EXPECT_EQ(f.Label1.pos(), QPoint(34, 12));
    EXPECT_EQ(f.Label1.text(), "-----");
    EXPECT_EQ(f.Label3.pos(), QPoint(8, 31));
    EXPECT_EQ(f.Label3.text(), "-----");
    EXPECT_EQ(f.SpeedButton9.geometry(), QRect(88, 9, 129, 31));
    EXPECT_EQ(f.SpeedButton9.text(), "Connetti");
    EXPECT_EQ(f.ProgressBarCOM.geometry(), QRect(238, 9, 402, 33));
    // There are ten steps in the port search bar. The link test counts positions 0..3 while ports
    // COM1..COM3 are tried.
    EXPECT_EQ(f.ProgressBarCOM.Maximum(), 10);
    EXPECT_EQ(f.PanelOra.geometry(), QRect(782, 7, 225, 35));
    EXPECT_EQ(f.PanelOra.palette().color(QPalette::Window), VextorColors::SkyBlue);
    EXPECT_TRUE(f.PanelOra.font().bold());

    // The bottom strip is anchored to the bottom of Client: its top is Client height minus 75.
    // This is what keeps the three buttons whole when a frame shrinks the client area.
    EXPECT_EQ(f.PanelBottom.geometry(), QRect(0, f.Client.height() - 75, 1024, 75));
    EXPECT_EQ(f.Image1.geometry(), QRect(8, 5, 174, 66));
    EXPECT_FALSE(f.Image1.pixmap().isNull());
    EXPECT_EQ(f.SpeedButton6.geometry(), QRect(464, 8, 176, 41));
    EXPECT_EQ(f.SpeedButton6.text(), "Grafico");
    EXPECT_EQ(f.SpeedButton2.geometry(), QRect(646, 8, 176, 41));
    EXPECT_EQ(f.SpeedButton2.text(), "Leggi parametri");
    EXPECT_EQ(f.SpeedButton7.geometry(), QRect(828, 8, 176, 41));
    EXPECT_EQ(f.SpeedButton7.text(), "Chiudi");

    // ComboBox1 is only checked for width here. Its parent, place and font are checked in
    // CreatedControlsArePlacedParentedAndColoured.
    EXPECT_EQ(f.ComboBox1.width(), 305);
    EXPECT_EQ(f.ComboBox1.toolTip(), "P05 Tipo uscita");
    EXPECT_EQ(f.ComboBox1.count(), 4);
    EXPECT_EQ(f.ComboBox1.itemText(0), "Velocità Flusso [mt/sec]");
    EXPECT_EQ(f.ComboBox1.itemText(3), "Portata Volumetrica [Nmc/h]");
    EXPECT_EQ(f.ComboBox1.currentIndex(), 0);
    EXPECT_FALSE(f.ComboBox1.isEditable());
    EXPECT_EQ(f.ComboBox2.geometry(), QRect(10, 40, 218, 24));
    EXPECT_TRUE(CellIs(f.ComboBox2, 13));
    EXPECT_EQ(f.ComboBox2.itemText(0), "Cilindro");
    EXPECT_EQ(f.ComboBox2.itemText(1), "Quadrato");

    EXPECT_EQ(f.Label6.pos(), QPoint(700, 520));
    EXPECT_EQ(f.Label6.text(), "Batch");
    EXPECT_EQ(f.Edit2.pos(), QPoint(700, 535));
    EXPECT_EQ(f.Edit2.text(), "------");
    // Batch and serial number are only ever shown. The dashes remain until an identification
    // arrives, and then the display tick fills them.
    EXPECT_TRUE(f.Edit2.isReadOnly());
    EXPECT_EQ(f.Label7.pos(), QPoint(850, 520));
    EXPECT_EQ(f.Label7.text(), "SN");
    EXPECT_EQ(f.Edit3.pos(), QPoint(850, 535));
    EXPECT_EQ(f.Edit3.text(), "-----");
    EXPECT_TRUE(f.Edit3.isReadOnly());

    // Panel headers: bars at the top of their panel, 24 high, sky blue, bold.
    struct Header {
        QLabel& bar;
        QLabel& panel;
        const char* text;
    };
    // Each header bar is a child of its own panel. Its expected width is read from that panel, so
    // the loop serves panels of any width.
    for (const Header& h :
         {Header{f.Panel3, f.Panel2, "DATI SENSORE"}, Header{f.Panel5, f.Panel4, "TIPO USCITA"},
          Header{f.Panel7, f.Panel6, "CARATTERISTICHE DEL CONDOTTO"},
          Header{f.Panel9, f.Panel8, "PRESSIONE DI ESERCIZIO [ Bar ass. ]"},
          Header{f.Panel11, f.Panel10, "FATTORE DI PROFILO"}}) {
        EXPECT_EQ(h.bar.parentWidget(), &h.panel);
        EXPECT_EQ(h.bar.geometry(), QRect(0, 0, h.panel.width(), 24)) << h.text;
        EXPECT_EQ(h.bar.text(), h.text);
        EXPECT_EQ(h.bar.palette().color(QPalette::Window), VextorColors::SkyBlue);
        EXPECT_TRUE(h.bar.font().bold());
    }

    // Timers: only the connection supervision runs from creation.
    EXPECT_TRUE(connectTimerWasRunning);
    EXPECT_EQ(f.TimerConnect.interval(), 1000);
    EXPECT_EQ(f.TimerVisual.interval(), 1000);
    EXPECT_EQ(f.TimerSearch.interval(), 2000);
    EXPECT_EQ(f.TimerMem.interval(), 500);
    EXPECT_EQ(f.TimerMem1.interval(), 500);
    EXPECT_EQ(f.TimerMes.interval(), 5000);
    for (QTimer* t : {&f.TimerVisual, &f.TimerSearch, &f.TimerMem, &f.TimerMem1, &f.TimerMes})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    // FirstShow is 1 until FormShow has run. MainWindowShow expects it to be 0 afterwards.
    EXPECT_EQ(f.FirstShow, 1);

    // Hints: lime, 15 seconds.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), VextorColors::Lime);
    // These are application-wide hint settings. Any tooltip in the program shows on lime and stays
    // for 15000 ms.
    EXPECT_EQ(ApplicationHintVisibleMs(), 15000);
}

// The panels are stacked with 10 px gaps. For example, Panel4 is 55..314 and Panel6 starts at 324
// and ends at 583. Likewise Panel8 is 55..234 and Panel10 is 244..503.
TEST_F(MainWindowLayout, ComputedPlacesFollowTheWindowHeight) {
    TMainForm& f = *form;
    EXPECT_EQ(f.Panel2.geometry(), QRect(10, 55, 220, 528));
    EXPECT_EQ(f.Panel4.geometry(), QRect(240, 55, 380, 259));
    EXPECT_EQ(f.Panel6.geometry(), QRect(240, 324, 380, 259));
    EXPECT_EQ(f.Panel8.geometry(), QRect(630, 55, 380, 179));
    EXPECT_EQ(f.Panel10.geometry(), QRect(630, 244, 380, 259));
    // This row starts 5 px below the panels' common bottom of 583. SpeedButton8 ends at 588 + 47 =
    // 635, and StaticText1 does too (618 + 17), so the row has one bottom edge.
    EXPECT_EQ(f.SpeedButton8.geometry(), QRect(10, 588, 257, 47));
    EXPECT_EQ(f.SpeedButton10.geometry(), QRect(271, 588, 170, 47));
    EXPECT_EQ(f.SpeedButton11.geometry(), QRect(447, 588, 170, 47));
    // The bar and the caption under it share x 623 and width 199. The bar ends at 614 and the
    // caption begins 4 px lower, at 618.
    EXPECT_EQ(f.AdvSmoothProgressBar2.geometry(), QRect(623, 588, 199, 26));
    EXPECT_EQ(f.AdvSmoothProgressBar2.Maximum(), 4);
    EXPECT_EQ(f.StaticText1.geometry(), QRect(623, 618, 199, 17));
    EXPECT_EQ(f.StaticText1.alignment(), Qt::AlignCenter);
    // Everything fits above the bottom strip.
    EXPECT_LE(f.SpeedButton8.geometry().bottom(), f.PanelBottom.geometry().top());
    EXPECT_LE(f.StatusBoxes[15]->geometry().bottom(), f.PanelBottom.geometry().top());
}

// Inside a window manager's frame the client area is smaller than 1024 x 768: the bottom strip
// with "Grafico", "Leggi parametri" and "Chiudi" stays whole, above it nothing moves.
TEST_F(MainWindowLayout, InsideAFrameTheBottomStripStaysWhole) {
    // The list holds two framed client sizes and the full 1024 x 768. Between cases the window is
    // hidden so that each size starts from the same state.
    TMainForm& f = *form;
    const QSize clients[] = {{1022, 745}, {1016, 738}, {1024, 768}};
    for (const QSize client : clients) {
        SCOPED_TRACE(std::to_string(client.width()) + " x " + std::to_string(client.height()));
        // Offscreen there is no frame, so the window is given the client size directly, as a frame
        // would leave it.
        f.SetOuterSize(client.width(), client.height()); // no frame offscreen
        f.show();
        QCoreApplication::processEvents();
        for (QPushButton* button : {&f.SpeedButton6, &f.SpeedButton2, &f.SpeedButton7}) {
            // Each button's rectangle is mapped into window coordinates. The buttons sit inside
            // PanelBottom, and their own geometry would be relative to that panel.
            const QRect inWindow(button->mapTo(&f, QPoint(0, 0)), button->size());
            EXPECT_TRUE(f.rect().contains(inWindow)) << button->text().toStdString();
        }
        // The bottom edge of the strip lands exactly on the client's bottom edge. For 745 that is
        // y 745, so the strip moves up with a smaller client.
        EXPECT_EQ(f.PanelBottom.mapTo(&f, QPoint(0, f.PanelBottom.height())).y(), client.height());
        // Controls above the strip keep their designed places. Only the bottom strip follows the
        // height.
        EXPECT_EQ(f.SpeedButton8.geometry(), QRect(10, 588, 257, 47));
        EXPECT_LE(f.StaticText1.geometry().bottom(), f.PanelBottom.geometry().top());
        f.hide();
    }
}

TEST_F(MainWindowLayout, CreatedControlsArePlacedParentedAndColoured) {
    TMainForm& f = *form;
    QWidget* client = &f.Client;
    // The slots are indexed like ParamLabels and ParamBoxes. Slots 0..3, 14 and 15 stay on Client
    // and are hidden for ever. The others sit in the panels that the tick shows and hides.
    const std::array<QWidget*, 16> paramParents{
        client,    client,    client,    client,    &f.Panel4,  &f.Panel4,  &f.Panel4, &f.Panel6,
        &f.Panel6, &f.Panel8, &f.Panel8, &f.Panel6, &f.Panel10, &f.Panel10, client,    client};
    // The designed places (left, top inside the parent) of the labels, by slot.
    const std::array<QPoint, 16> paramPlaces{
        QPoint(10, 30),  QPoint(10, 100),  QPoint(10, 170),  QPoint(850, 590),
        QPoint(10, 30),  QPoint(10, 100),  QPoint(10, 150),  QPoint(10, 80),
        QPoint(10, 130), QPoint(10, 30),   QPoint(10, 80),   QPoint(10, 180),
        QPoint(220, 80), QPoint(220, 130), QPoint(200, 130), QPoint(200, 395)};
    const std::array<QPoint, 16> statusPlaces{
        QPoint(10, 30),   QPoint(10, 30),  QPoint(10, 100), QPoint(10, 240),
        QPoint(10, 30),   QPoint(10, 365), QPoint(10, 240), QPoint(220, 80),
        QPoint(220, 80),  QPoint(10, 80),  QPoint(10, 80),  QPoint(220, 365),
        QPoint(220, 130), QPoint(10, 290), QPoint(10, 340), QPoint(850, 590)};
    // A 0 here marks a slot whose label keeps the form's font and stays hidden. 24 is the large
    // slot-4 caption over the choice box. 14 is a normal caption, whose box then sits 15 px lower
    // instead of 25.
    const std::array<int, 16> paramLabelPx{0,  0,  0,  0,  24, 14, 14, 14,
                                           14, 14, 14, 14, 14, 14, 0,  0};
    const std::array<QWidget*, 16> statusParents{
        &f.Panel2, &f.Panel2, &f.Panel2,  client, &f.Panel10, client,    &f.Panel2, &f.Panel6,
        client,    client,    &f.Panel10, client, &f.Panel6,  &f.Panel2, &f.Panel2, client};
    const std::array<int, 16> statusLabelPx{24, 24, 24, 0, 14, 0,  14, 14,
                                            0,  0,  14, 0, 14, 14, 14, 14};
    const std::array<int, 16> statusBoxPx{32, 32, 32, 0, 18, 0,  18, 18,
                                          0,  0,  18, 0, 18, 18, 18, 18};

    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        const QLabel& label = *f.ParamLabels[i];
        const QLineEdit& box = *f.ParamBoxes[i];
        EXPECT_EQ(label.parentWidget(), paramParents[i]);
        EXPECT_EQ(box.parentWidget(), paramParents[i]);
        EXPECT_EQ(label.pos(), paramPlaces[i]);
        // The box's offset follows the label size. For example, slot 9 at (10, 30) with a 14 px
        // label puts its box at (10, 45), while slot 4 with 24 px puts its box at (10, 55), where
        // ComboBox1 sits.
        EXPECT_EQ(box.pos(), label.pos() + QPoint(0, paramLabelPx[i] == 14 ? 15 : 25));
        if (paramLabelPx[i] > 0) {
            EXPECT_TRUE(CellIs(label, paramLabelPx[i]));
            EXPECT_EQ(label.palette().color(QPalette::WindowText), VextorColors::Black);
        } else {
            EXPECT_EQ(label.font(), f.font());
        }
        const bool shown = paramLabelPx[i] > 0;
        // A label is hidden when its slot has no design font. Slot 8 is also hidden, because the
        // default duct is a cylinder.
        EXPECT_EQ(label.isHidden(), !shown || i == 8); // slot 8 only for a square duct
        // Slot 4 is skipped because its box is hidden behind ComboBox1, which is checked
        // separately with a 24 px cell.
        if (shown && i != 4) {
            EXPECT_TRUE(CellIs(box, 18));
            EXPECT_EQ(BoxColor(box), VextorColors::White);
        }
        EXPECT_FALSE(box.isReadOnly());
    }
    // Slot 4: the choice box stands for the box.
    EXPECT_TRUE(f.ParamBoxes[4]->isHidden());
    EXPECT_EQ(f.ComboBox1.parentWidget(), &f.Panel4);
    EXPECT_EQ(f.ComboBox1.pos(), QPoint(10, 55));
    EXPECT_TRUE(CellIs(f.ComboBox1, 24));
    EXPECT_EQ(BoxColor(f.ComboBox1), VextorColors::White);
    // Hidden for ever.
    for (size_t i : {0u, 1u, 2u, 3u, 14u, 15u}) {
        EXPECT_TRUE(f.ParamLabels[i]->isHidden()) << i;
        EXPECT_TRUE(f.ParamBoxes[i]->isHidden()) << i;
    }
    // The unit labels.
    EXPECT_EQ(f.Label4.parentWidget(), &f.Panel4);
    EXPECT_EQ(f.Label4.pos(), QPoint(140, 100));
    EXPECT_EQ(f.Label5.pos(), QPoint(140, 150));
    EXPECT_TRUE(CellIs(f.Label4, 14));
    EXPECT_EQ(f.LabelUnit.parentWidget(), &f.Panel2);
    EXPECT_EQ(f.LabelUnit.pos(), QPoint(130, 30));
    EXPECT_TRUE(CellIs(f.LabelUnit, 24));
    EXPECT_EQ(f.LabelUnit.palette().color(QPalette::WindowText), VextorColors::Blue);

    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("measurement " + std::to_string(i));
        const QLabel& label = *f.StatusLabels[i];
        const QLineEdit& box = *f.StatusBoxes[i];
        EXPECT_EQ(label.parentWidget(), statusParents[i]);
        EXPECT_EQ(box.parentWidget(), statusParents[i]);
        EXPECT_EQ(label.pos(), statusPlaces[i]);
        // Status boxes follow the same rule: 15 px below a 14 px label and 25 px otherwise. The
        // three 24 px headline measurements get 32 px boxes.
        EXPECT_EQ(box.pos(), label.pos() + QPoint(0, statusLabelPx[i] == 14 ? 15 : 25));
        EXPECT_TRUE(box.isReadOnly());
        if (statusLabelPx[i] > 0) {
            EXPECT_TRUE(CellIs(label, statusLabelPx[i]));
            EXPECT_EQ(label.palette().color(QPalette::WindowText),
                      statusLabelPx[i] == 24 ? VextorColors::Blue : VextorColors::Black);
            EXPECT_TRUE(CellIs(box, statusBoxPx[i]));
            // Measurement 15 is yellow and every other shown measurement is lime.
            // MeasurementsFollowTheLink checks the same split once values arrive.
            EXPECT_EQ(BoxColor(box), i == 15 ? VextorColors::Yellow : VextorColors::Lime);
        } else {
            EXPECT_TRUE(label.isHidden());
            EXPECT_TRUE(box.isHidden());
        }
    }
}

// No text is cut off by its control or its panel, and no two shown controls overlap, in either
// language and in every layout the tick can choose.
struct LayoutCase {
    int language;
    int outputType;
    int ductBase;
    int link; // 0 off-line, 1 search, 2 on-line
};

// gtest uses this to print each parameter, so a failing case names its language, output type, duct
// base and link state instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "language " << c.language << ", output " << c.outputType << ", base " << c.ductBase
        << ", link " << c.link;
}

class MainWindowFit : public MainFormTest, public testing::WithParamInterface<LayoutCase> {};

// The controls directly inside `panel` that are shown.
std::vector<QWidget*> ShownChildren(QWidget& panel) {
    // Only direct children are collected, so each panel is checked against its own contents and
    // nested panels are handled on their own pass.
    std::vector<QWidget*> shown;
    // Hidden widgets and children that are windows of their own are left out. Neither occupies
    // space in the panel.
    for (QObject* o : panel.children())
        if (o->isWidgetType() && !static_cast<QWidget*>(o)->isHidden() &&
            !static_cast<QWidget*>(o)->isWindow())
            shown.push_back(static_cast<QWidget*>(o));
    return shown;
}

int TextWidth(const QWidget& w, const QString& text) {
    return QFontMetrics(w.font()).horizontalAdvance(text);
}

TEST_P(MainWindowFit, NoClippedOrOverlappingTexts) {
    const LayoutCase c = GetParam();
    TMainForm& f = *form;
    f.FormShow();
    // Language 2 is English. Any other value leaves the Italian captions that FormShow set.
    if (c.language == 2)
        f.Inglese1Click();
    f.Tables.SetupWords[4] = c.outputType;
    f.Tables.SetupWords[8] = c.ductBase;
    // These are the largest values the tests use, so the parameter boxes hold their longest texts.
    // For example, a tick shows 2500 in slot 9 as "2.500" and 60000 as "60.000".
    f.Tables.SetupWords[10] = 60000; // widest texts the boxes show
    f.Tables.SetupWords[13] = 10000;
    f.Tables.SetupReceived = 1;
    f.Tables.LinkActive = c.link == 2 ? 1 : 0;
    f.Search.SearchStep = c.link == 1 ? 3 : 0;
    // An empty device name is one part of the off-line case. Link states 1 and 2 name a port, so
    // Label3 shows a port name of realistic width.
    f.Comm1.SetDeviceName(c.link == 0 ? "" : "COM10");
    f.Tables.StatusWords[1] = 65535;
    f.Tables.StatusWords[0] = 65535;
    // Read together with word 1, this is 1 * 65536 + 34463 = 99999, shown with three decimals. In
    // the same way, 0 and 23456 give "23,456" in StoreButtonIdentificationAndConfirmation.
    f.Tables.InfoWords[0] = 1;
    f.Tables.InfoWords[1] = 34463; // 99.999
    f.Tables.InfoWords[2] = 99;
    f.Tables.InfoWords[3] = 65535;
    f.Tables.InfoReceived = 1;
    // One tick applies the whole image, the link state and the identification, so the widgets
    // reach the layout that this case selects before they are measured.
    f.TimerVisualTimer();

    for (QWidget* panel : {static_cast<QWidget*>(&f.Client), static_cast<QWidget*>(&f.PanelTop),
                           static_cast<QWidget*>(&f.PanelBottom), static_cast<QWidget*>(&f.Panel2),
                           static_cast<QWidget*>(&f.Panel4), static_cast<QWidget*>(&f.Panel6),
                           static_cast<QWidget*>(&f.Panel8), static_cast<QWidget*>(&f.Panel10)}) {
        const std::vector<QWidget*> shown = ShownChildren(*panel);
        // Client has no frame, so its whole rect is allowed. The other panels are checked against
        // their contents rect, inside their frame.
        const QRect inside = panel == &f.Client ? panel->rect() : panel->contentsRect();
        for (QWidget* w : shown) {
            const std::string name =
                panel->objectName().toStdString() + "/" + w->objectName().toStdString();
            // A header bar starts at y 0 and has the full panel width, so it covers the frame.
            // That is why it is exempt from the inside check.
            const bool header = qobject_cast<QLabel*>(w) && w->geometry().top() == 0 &&
                                w->width() == panel->width();
            if (!header) {
                EXPECT_TRUE(inside.contains(w->geometry())) << name << " leaves its panel";
            }
            if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
                EXPECT_LE(TextWidth(*label, label->text()), label->contentsRect().width())
                    << name << " cuts " << label->text().toStdString();
            }
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                // 12 px covers the button's margins. The text has to fit within the button width
                // minus that amount.
                EXPECT_LE(TextWidth(*button, button->text()) + 12, button->width())
                    << name << " cuts " << button->text().toStdString();
            }
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                // For a line edit the allowance is 8 px, for its frame and inner margin.
                EXPECT_LE(TextWidth(*edit, edit->text()) + 8, edit->width())
                    << name << " cuts " << edit->text().toStdString();
            }
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i) {
                    // Every item is checked, not only the current one, because any item may be
                    // selected later. The 30 px leave room for the drop-down arrow.
                    EXPECT_LE(TextWidth(*combo, combo->itemText(i)) + 30, combo->width())
                        << name << " cuts " << combo->itemText(i).toStdString();
                }
            }
        }
        // Every pair of shown children is compared once (a < b). Touching edges pass, because
        // QRect::intersects needs a shared area.
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b) {
                EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                    << panel->objectName().toStdString() << ": "
                    << shown[a]->objectName().toStdString() << " overlaps "
                    << shown[b]->objectName().toStdString();
            }
    }
}

// The eight cases cover both languages; off-line, search and on-line; velocity, mass and
// volumetric output; the unknown type 7; and the cylinder (base 0) and square (base 900) ducts.
INSTANTIATE_TEST_SUITE_P(EveryLayout, MainWindowFit,
                         testing::Values(LayoutCase{1, 0, 0, 0}, LayoutCase{1, 1, 0, 1},
                                         LayoutCase{1, 1, 900, 2}, LayoutCase{1, 7, 900, 2},
                                         LayoutCase{2, 0, 0, 0}, LayoutCase{2, 1, 0, 1},
                                         LayoutCase{2, 3, 900, 2}, LayoutCase{2, 7, 900, 2}));

// ---- First showing ----

struct ShowCase {
    // Each case holds the settings text to write, or none at all. The other fields are the values
    // FormShow must read from it: language index, password, debug flag, translation language and
    // help file.
    const char* settings; // nullptr: no settings file
    int32_t languageIndex;
    const char* password;
    int32_t debug;
    int language;
    const char* helpFile;
};

void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << (c.settings != nullptr ? c.settings : "no settings file");
}

class MainWindowShow : public MainFormTest, public testing::WithParamInterface<ShowCase> {};

// FormShow reads the settings, applies the language and the captions, resets the store and read
// progress and starts the search at step 1 with TimerVisual running.
TEST_P(MainWindowShow, ReadsTheSettingsAndStartsTheSearch) {
    const ShowCase c = GetParam();
    if (c.settings != nullptr)
        WriteSettings(c.settings);
    TMainForm& f = *form;
    // This is set before showing to prove that FormShow clears it. A window that has just been
    // shown reports no unsaved data.
    f.Tables.DataModified = 1;
    f.FormShow();
    EXPECT_EQ(f.LanguageIndex, c.languageIndex);
    EXPECT_EQ(f.GatePassword, c.password);
    EXPECT_EQ(f.DebugEnabled, c.debug);
    EXPECT_EQ(Translation().Language(), c.language);
    EXPECT_EQ(f.Help.HelpFile(), c.helpFile);
    EXPECT_EQ(f.Search.SearchStep, 1);
    EXPECT_TRUE(f.TimerVisual.isActive());
    EXPECT_EQ(f.ComboBox2.currentIndex(), 0);
    EXPECT_EQ(f.FirstShow, 0);
    EXPECT_EQ(f.Tables.DataModified, 0);
    EXPECT_EQ(f.StoreStep, 0);
    EXPECT_EQ(f.ReadStep, 0);
    EXPECT_TRUE(f.AdvSmoothProgressBar2.isHidden());
    EXPECT_FALSE(f.StaticText1.isHidden());
    EXPECT_EQ(f.StaticText1.text(), c.language == 2 ? "Ready" : "Pronto");
    EXPECT_EQ(f.StaticText1.palette().color(QPalette::Window), VextorColors::White);
    EXPECT_EQ(f.ParamLabels[5]->text(), "Zero [4mA]");
    EXPECT_EQ(f.ParamLabels[6]->text(),
              c.language == 2 ? "Full scale [20mA]" : "Fondo Scala [20mA]");
    EXPECT_EQ(f.StatusLabels[2]->text(),
              c.language == 2 ? "Temperature [° C]" : "Temperatura [°C]");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f.ParamBoxes[static_cast<size_t>(i)]->toolTip(),
                  QStringLiteral("P%1").arg(i + 1, 2, 10, QChar('0')));
        EXPECT_EQ(f.StatusBoxes[static_cast<size_t>(i)]->toolTip(),
                  QStringLiteral("D%1").arg(i + 1, 2, 10, QChar('0')));
    }
    // Showing writes nothing.
    EXPECT_EQ(std::filesystem::exists(SettingsFile()), c.settings != nullptr);
}

// These are the defaults when there is no file, English with an empty password and debug on,
// Italian with a non-numeric Debug read as 0, and an out-of-range Lang.
INSTANTIATE_TEST_SUITE_P(Settings, MainWindowShow,
                         testing::Values(ShowCase{nullptr, 0, "7053", 0, 1, "VextorHelpITA.chm"},
                                         ShowCase{"[Vextor]\r\nLang=1\r\nPwd=\r\nDebug=1\r\n", 1,
                                                  "", 1, 2, "VextorHelpENG.chm"},
                                         ShowCase{"[Vextor]\r\nLang=0\r\nPwd=1234\r\nDebug=x\r\n",
                                                  0, "1234", 0, 1, "VextorHelpITA.chm"},
                                         // Only two languages exist: any other value is the first.
                                         ShowCase{"[Vextor]\r\nLang=3\r\n", 0, "7053", 0, 1,
                                                  "VextorHelpITA.chm"}));

// ---- Display tick ----

using DisplayTick = MainFormTest;

struct StripCase {
    uint8_t linkActive;
    int32_t searchStep;
    QColor lamp;
    const char* state;
    const char* port; // nullptr: the device name
    bool connect;
    bool progress;
};

// The same form is ticked four times, and the last case returns to off-line. The connect button
// and the lamp colour must come back after on-line, not just be right on a fresh window.
TEST_F(DisplayTick, LinkStripShowsTheThreeStates) {
    TMainForm& f = *form;
    f.Comm1.SetDeviceName("COM3");
    for (const StripCase& c :
         {StripCase{0, 0, Face(), "Off-Line", "----", true, false},
          StripCase{0, 3, VextorColors::Aqua, "Search-Line", nullptr, false, true},
          StripCase{1, 0, VextorColors::Lime, "On-Line", nullptr, false, false},
          StripCase{0, 0, Face(), "Off-Line", "----", true, false}}) {
        SCOPED_TRACE(c.state);
        f.Tables.LinkActive = c.linkActive;
        f.Search.SearchStep = c.searchStep;
        // The clock is read before and after the tick. The second can change during the tick, so
        // PanelOra may hold either string.
        const QString before = DateTimeToStr(QDateTime::currentDateTime());
        f.TimerVisualTimer();
        const QString after = DateTimeToStr(QDateTime::currentDateTime());
        EXPECT_EQ(f.ShapeBOARD.BrushColor(), c.lamp);
        EXPECT_EQ(f.Label1.text(), c.state);
        EXPECT_EQ(f.Label3.text(), c.port ? c.port : "COM3");
        EXPECT_EQ(!f.SpeedButton9.isHidden(), c.connect);
        EXPECT_EQ(!f.ProgressBarCOM.isHidden(), c.progress);
        EXPECT_TRUE(f.PanelOra.text() == before || f.PanelOra.text() == after)
            << f.PanelOra.text().toStdString();
    }
}

TEST_F(DisplayTick, MeasurementsFollowTheLinkWithTheirDecimalsAndSeparator) {
    TMainForm& f = *form;
    // The words are chosen to show each slot's decimals. For example, slot 0 with 1234 shows
    // "12,34", slot 2 with 253 shows "25,3", and slot 10 with -1 shows "-0,0001".
    const std::array<int32_t, 16> words{1234, 587, 253, 1204, 8699, 10000, 432,   200,
                                        1500, 77,  -1,  -5,   314,  13392, 10481, 105};
    for (size_t i = 0; i < 16; ++i)
        f.Tables.StatusWords[i] = words[i];

    // Without a link, every measurement box shows "----" on the face colour, whatever StatusWords
    // holds.
    f.TimerVisualTimer(); // no link yet
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(f.StatusBoxes[i]->text(), "----") << i;
        EXPECT_EQ(BoxColor(*f.StatusBoxes[i]), Face()) << i;
    }

    f.Tables.LinkActive = 1;
    {
        // The override ends at the closing brace, so the point override below starts from the
        // default again.
        const ScopedRegionalOverride comma(',');
        f.TimerVisualTimer();
        const std::array<const char*, 16> shown{
            "12,34", "587",  "25,3",    "1,204", "0,8699", "1,0000", "4,32",   "200",
            "1500",  "0,77", "-0,0001", "-5",    "314",    "13,392", "10,481", "1,05"};
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(f.StatusBoxes[i]->text(), shown[i]) << i;
            EXPECT_EQ(BoxColor(*f.StatusBoxes[i]),
                      i == 15 ? VextorColors::Yellow : VextorColors::Lime)
                << i;
        }
    }
    // A point separator changes only the separator: 105 in slot 15 becomes "1.05" instead of
    // "1,05".
    const ScopedRegionalOverride point('.');
    f.TimerVisualTimer();
    EXPECT_EQ(f.StatusBoxes[15]->text(), "1.05");
    EXPECT_EQ(f.StatusBoxes[2]->text(), "25.3");

    // As soon as LinkActive drops, the next tick blanks the boxes again and gives them the face
    // colour back.
    f.Tables.LinkActive = 0; // the link was lost
    f.TimerVisualTimer();
    EXPECT_EQ(f.StatusBoxes[15]->text(), "----");
    EXPECT_EQ(BoxColor(*f.StatusBoxes[15]), Face());
}

// Boxes are rewritten only when SetupReceived is 1, and the tick then clears the flag. Text the
// user types between images is not overwritten.
TEST_F(DisplayTick, ParametersAreRewrittenOnlyWhenANewImageArrived) {
    TMainForm& f = *form;
    const ScopedRegionalOverride point('.');
    const std::array<int32_t, 16> words{-1000, 3,    64536, 105, 2,    0, 1000, 200,
                                        0,     2500, 12345, 15,  1000, 0, 7,    8};
    for (size_t i = 0; i < 16; ++i)
        f.Tables.SetupWords[i] = words[i];
    // SetupReceived is still 0, so the words above are not shown and slot 9 keeps its empty text.
    f.TimerVisualTimer();
    EXPECT_EQ(f.ParamBoxes[9]->text(), ""); // nothing received yet

    // Yellow marks an edited box that has not yet been stored. The test checks that applying an
    // image changes the text only.
    SetBoxColor(*f.ParamBoxes[9], VextorColors::Yellow); // typed, not yet stored
    f.Tables.SetupReceived = 1;
    f.TimerVisualTimer();
    const std::array<const char*, 16> shown{"-1000",  "3",      "64536", "105",   "2",      "0",
                                            "1000",   "200",    "0",     "2.500", "1.2345", "1.5",
                                            "0.1000", "0.0000", "7",     "8"};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(f.ParamBoxes[i]->text(), shown[i]) << i;
    EXPECT_EQ(f.Tables.SetupReceived, 0);
    EXPECT_EQ(BoxColor(*f.ParamBoxes[9]), VextorColors::Yellow); // colours are not touched
    // The program's selection is not the user's: no change handler ran.
    EXPECT_EQ(f.ComboBox1.currentIndex(), 2);
    EXPECT_EQ(f.Tables.DataModified, 0);
    EXPECT_EQ(BoxColor(f.ComboBox1), VextorColors::White);

    // "9,9" is typed text with no new image behind it. The next tick must leave it as it is.
    f.ParamBoxes[9]->setText("9,9");
    f.TimerVisualTimer(); // no new image: the typed text stays
    EXPECT_EQ(f.ParamBoxes[9]->text(), "9,9");
}

struct OutputCase {
    int32_t word;
    int item;
    const char* unit;
    bool flowLayout;
    const char* current; // caption of measurement 13
};

// For each output word the test checks the selected item, the three unit labels, whether the duct
// panel and the flow or velocity box is shown, and the caption of measurement 13.
TEST_F(DisplayTick, OutputTypeChoosesUnitsAndLayout) {
    TMainForm& f = *form;
    f.FormShow();
    // Word 7 has no item, so the index is -1 and the unit is "[----]", and it still takes the flow
    // layout. Only word 0 is velocity. The last case returns to 0 to show that the layout switches
    // back.
    for (const OutputCase& c : {OutputCase{0, 0, "[mt/sec]", false, "mA out velocità"},
                                OutputCase{1, 1, "[Kg/h]", true, "mA out portata"},
                                OutputCase{2, 2, "[mc/h]", true, "mA out portata"},
                                OutputCase{3, 3, "[Nmc/h]", true, "mA out portata"},
                                OutputCase{7, -1, "[----]", true, "mA out portata"},
                                OutputCase{0, 0, "[mt/sec]", false, "mA out velocità"}}) {
        SCOPED_TRACE(c.word);
        f.Tables.SetupWords[4] = c.word;
        f.Tables.SetupReceived = 1;
        f.TimerVisualTimer();
        EXPECT_EQ(f.ComboBox1.currentIndex(), c.item);
        EXPECT_EQ(f.LabelUnit.text(), c.unit);
        EXPECT_EQ(f.Label4.text(), c.unit);
        EXPECT_EQ(f.Label5.text(), c.unit);
        EXPECT_EQ(f.Panel6.isHidden(), !c.flowLayout);
        EXPECT_EQ(f.StatusLabels[0]->isHidden(), c.flowLayout);
        EXPECT_EQ(f.StatusBoxes[0]->isHidden(), c.flowLayout);
        EXPECT_EQ(f.StatusLabels[1]->isHidden(), !c.flowLayout);
        EXPECT_EQ(f.StatusBoxes[1]->isHidden(), !c.flowLayout);
        // Velocity and flow share one place.
        EXPECT_EQ(f.StatusBoxes[0]->geometry(), f.StatusBoxes[1]->geometry());
        EXPECT_EQ(f.StatusLabels[13]->text(), c.current);
    }
}

TEST_F(DisplayTick, DuctShapeShowsTheSquareDuctControls) {
    TMainForm& f = *form;
    f.FormShow();
    f.Tables.SetupWords[4] = 1;
    auto squareControls = [&] {
        return std::vector<bool>{!f.ParamLabels[8]->isHidden(),   !f.ParamBoxes[8]->isHidden(),
                                 !f.StatusLabels[7]->isHidden(),  !f.StatusBoxes[7]->isHidden(),
                                 !f.StatusLabels[12]->isHidden(), !f.StatusBoxes[12]->isHidden()};
    };
    // Any non-zero base counts as a square duct, so 250 and 1 behave alike. Going back through 0
    // checks the change both ways.
    for (int32_t base : {250, 0, 1}) {
        SCOPED_TRACE(base);
        const bool square = base != 0;
        f.Tables.SetupWords[8] = base;
        f.Tables.SetupReceived = 1;
        f.TimerVisualTimer();
        // ComboBox2 follows the image: "Quadrato" (1) for a square, "Cilindro" (0) otherwise.
        EXPECT_EQ(f.ComboBox2.currentIndex(), square ? 1 : 0);
        EXPECT_EQ(f.ParamLabels[7]->text(),
                  square ? "Altezza interna condotto [mm]" : "Diametro interno condotto [mm]");
        EXPECT_FALSE(f.ParamLabels[7]->isHidden());
        EXPECT_FALSE(f.ParamBoxes[7]->isHidden());
        EXPECT_EQ(squareControls(), std::vector<bool>(6, square));
    }
}

// The store button is enabled only while DataModified is set. An identification fills Batch and
// SN, and FillFromInfo runs once per received identification.
TEST_F(DisplayTick, StoreButtonIdentificationAndConfirmation) {
    TMainForm& f = *form;
    int fills = 0;
    // The hook counts its calls. A second tick without a new identification must not call it
    // again.
    f.FillFromInfo = [&] { ++fills; };
    f.TimerVisualTimer();
    EXPECT_FALSE(f.SpeedButton8.isEnabled());
    EXPECT_EQ(f.Edit2.text(), "------");
    f.Tables.DataModified = 1;
    f.TimerVisualTimer();
    EXPECT_TRUE(f.SpeedButton8.isEnabled());

    f.Tables.InfoWords[0] = 0;
    f.Tables.InfoWords[1] = 23456;
    f.Tables.InfoWords[2] = 7;
    f.Tables.InfoWords[3] = 1234;
    f.Tables.InfoReceived = 1;
    const ScopedRegionalOverride comma(',');
    f.TimerVisualTimer();
    EXPECT_EQ(f.Edit2.text(), "23,456/07");
    EXPECT_EQ(f.Edit3.text(), "1234");
    // InfoReceived is cleared by the tick. This single call shows that each identification is
    // handled once.
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(f.Tables.InfoReceived, 0);
    f.TimerVisualTimer();
    EXPECT_EQ(fills, 1);

    // Confirmed without a link: nothing to ask, the flag is cleared all the same.
    f.SerialConfirmed = true;
    // SerialConfirmed is cleared on the tick even with no link at all.
    f.TimerVisualTimer();
    EXPECT_FALSE(f.SerialConfirmed);
}

// ---- Choice boxes and key filters ----

using ChoiceBoxes = MainFormTest;

// A user's choice is applied at once to the setup word, the unit labels and the velocity or flow
// boxes, and it marks the data modified. The duct panel waits for the next tick.
TEST_F(ChoiceBoxes, TheUserChangesTheOutputType) {
    TMainForm& f = *form;
    f.FormShow();
    // A key press goes through the combo box's own handling, so the change counts as a user's
    // selection, unlike setCurrentIndex from the tick.
    SendKey(f.ComboBox1, Qt::Key_Down); // selection by the user
    EXPECT_EQ(f.ComboBox1.currentIndex(), 1);
    EXPECT_EQ(f.Tables.DataModified, 1);
    EXPECT_EQ(BoxColor(f.ComboBox1), VextorColors::Yellow);
    EXPECT_EQ(f.Tables.SetupWords[4], 1);
    for (QLabel* unit : {&f.LabelUnit, &f.Label4, &f.Label5})
        EXPECT_EQ(unit->text(), "[Kg/h]");
    EXPECT_TRUE(f.StatusLabels[0]->isHidden());
    EXPECT_FALSE(f.StatusBoxes[1]->isHidden());
    // Panel6 is shown only by the display tick, so straight after the key it is still hidden.
    EXPECT_TRUE(f.Panel6.isHidden()); // follows at the next tick
    f.TimerVisualTimer();
    EXPECT_FALSE(f.Panel6.isHidden());
    EXPECT_EQ(f.StatusLabels[13]->text(), "mA out portata");

    SendKey(f.ComboBox1, Qt::Key_Up);
    EXPECT_EQ(f.Tables.SetupWords[4], 0);
    EXPECT_FALSE(f.StatusBoxes[0]->isHidden());
    EXPECT_TRUE(f.StatusBoxes[1]->isHidden());
    EXPECT_EQ(f.LabelUnit.text(), "[mt/sec]");
}

// "Quadrato" marks the data modified but leaves the base word at 0 and does not request a
// redisplay. The next tick shows the square-duct controls from the box's choice.
TEST_F(ChoiceBoxes, TheUserChangesTheDuctShape) {
    TMainForm& f = *form;
    f.FormShow();
    f.Tables.SetupWords[8] = 0;
    SendKey(f.ComboBox2, Qt::Key_Down); // "Quadrato": the base comes with the next store
    EXPECT_EQ(f.ComboBox2.currentIndex(), 1);
    EXPECT_EQ(f.Tables.DataModified, 1);
    // The base stays 0 because the square's base is typed into slot 8 and sent with the next
    // store.
    EXPECT_EQ(f.Tables.SetupWords[8], 0);
    EXPECT_EQ(f.Tables.SetupReceived, 0);
    f.TimerVisualTimer();
    EXPECT_EQ(f.ParamLabels[7]->text(), "Altezza interna condotto [mm]");
    EXPECT_FALSE(f.ParamBoxes[8]->isHidden());

    f.Tables.SetupWords[8] = 300;
    // "Cilindro" clears the base and sets SetupReceived. The next tick rewrites the boxes from the
    // image, which now describes a cylinder.
    SendKey(f.ComboBox2, Qt::Key_Up); // "Cilindro": no base, shown again at the next tick
    EXPECT_EQ(f.Tables.SetupWords[8], 0);
    EXPECT_EQ(f.Tables.SetupReceived, 1);
}

// Each character goes to both choice boxes and to ComboBox2's popup view. Without the filter, 'Q'
// would jump to "Quadrato" by keyboard search.
TEST_F(ChoiceBoxes, TypedCharactersNeverSelect) {
    TMainForm& f = *form;
    f.FormShow();
    // The characters cover an upper and a lower case initial, 'P', a space and a digit. None of
    // them may change a selection or the modified flag.
    for (char c : {'Q', 'q', 'P', ' ', '1'}) {
        Type(f.ComboBox2, c);
        Type(*f.ComboBox2.view(), c);
        Type(f.ComboBox1, c);
    }
    EXPECT_EQ(f.ComboBox2.currentIndex(), 0);
    EXPECT_EQ(f.ComboBox1.currentIndex(), 0);
    EXPECT_EQ(f.Tables.DataModified, 0);
}

struct KeyCase {
    int slot;
    char separator;
    const char* typed;
    const char* text; // what the box holds afterwards
    bool yellow;
};

// Each case sets the regional separator and types into one box. Slot 5 takes whole numbers, so its
// separator is dropped. Slots 9 and 11 take only the current separator: "2.5" with ',' becomes
// "25".
TEST_F(ChoiceBoxes, ParameterBoxesTakeDigitsAndTheirSeparatorOnly) {
    TMainForm& f = *form;
    f.FormShow();
    std::vector<std::array<int32_t, 4>> primed;
    // The keypad hook records the slot, the code and the limits each time a box takes the keys, so
    // the test can check that it follows the box being typed into.
    f.PrimeKeypad = [&](int slot, char code, int32_t min, int32_t max) {
        primed.push_back({slot, code, min, max});
    };
    for (const KeyCase& c :
         {KeyCase{5, '.', "a-", "", false}, KeyCase{5, '.', "45", "45", true},
          KeyCase{5, ',', "4,5", "45", true}, KeyCase{9, ',', "2,5", "2,5", true},
          KeyCase{9, ',', "2.5", "25", true}, KeyCase{11, '.', "1.5", "1.5", true},
          KeyCase{7, '.', "x", "", false}}) {
        SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.slot));
        const ScopedRegionalOverride separator(c.separator);
        QLineEdit& box = *f.ParamBoxes[static_cast<size_t>(c.slot)];
        box.clear();
        SetBoxColor(box, VextorColors::White);
        f.Tables.DataModified = 0;
        for (const char* p = c.typed; *p != 0; ++p)
            Type(box, *p);
        EXPECT_EQ(box.text(), c.text);
        // Any key marks the data modified, even one the filter drops. Only an accepted character
        // turns the box yellow.
        EXPECT_EQ(f.Tables.DataModified, 1); // even for a rejected key
        EXPECT_EQ(BoxColor(box), c.yellow ? VextorColors::Yellow : VextorColors::White);
    }
    // The keypad follows the box with its code and limits (output range 0..30 for velocity).
    ASSERT_FALSE(primed.empty());
    // The first entry comes from slot 5, with velocity output limits 0..30. The last comes from
    // slot 7, with limits -1000..60000.
    EXPECT_EQ(primed.front(), (std::array<int32_t, 4>{5, 'P', 0, 30}));
    EXPECT_EQ(primed.back(), (std::array<int32_t, 4>{7, 'P', -1000, 60000}));
}

// ---- Exit ----

using Exit = MainFormTest;

// "Chiudi" ends the program at once when there is nothing to save. With unsaved data it asks
// first, and it ends only when the answer is yes.
TEST_F(Exit, AsksOnlyWhileDataAreUnsaved) {
    TMainForm& f = *form;
    f.FormShow();
    f.SpeedButton7.click();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(questions.empty());

    f.Tables.DataModified = 1;
    // With the answer "no", terminations stays at 1 and the question is recorded once.
    exitAnswer = false;
    f.SpeedButton7.click();
    EXPECT_EQ(terminations, 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Dati non salvati in EEPROM ! Vuoi uscire senza salvare ?");
    exitAnswer = true;
    f.SpeedButton7.click();
    EXPECT_EQ(terminations, 2);
}

// close() returns false and the window stays visible, so the program can only be left through
// "Chiudi".
TEST_F(Exit, TheWindowManagersCloseIsRefused) {
    form->show();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
}

// ---- Language ----

using Language = MainFormTest;

// A language switch stores Lang, changes the help file, relabels the window at once and sets
// SetupReceived, so the next tick refills the choice boxes with the new texts.
TEST_F(Language, SwitchRecaptionsAtOnceAndIsRemembered) {
    TMainForm& f = *form;
    f.FormShow();
    f.Tables.SetupWords[4] = 1;
    f.Tables.SetupReceived = 1;
    f.TimerVisualTimer();
    f.StaticText1.setText("Scrittura OK");

    // Before the switch the tick cleared SetupReceived. After the switch it is 1 again, which is
    // how the combo items get their English texts at the next tick.
    f.Inglese1.trigger();
    EXPECT_EQ(f.LanguageIndex, 1);
    EXPECT_EQ(Translation().Language(), 2);
    EXPECT_NE(ReadSettings().find("Lang=1\r\n"), std::string::npos);
    EXPECT_EQ(f.Help.HelpFile(), "VextorHelpENG.chm");
    EXPECT_EQ(f.SpeedButton2.text(), "Read parameter");
    EXPECT_EQ(f.SpeedButton9.text(), "Connect");
    EXPECT_EQ(f.Panel3.text(), "DATA SENSOR");
    EXPECT_EQ(f.N1.title(), "Language");
    EXPECT_EQ(f.Inglese1.text(), "English");
    EXPECT_EQ(f.ParamLabels[6]->text(), "Full scale [20mA]");
    EXPECT_EQ(f.StatusLabels[4]->text(), "Theoretical profile factor ");
    EXPECT_EQ(f.StaticText1.text(), "Ready");
    EXPECT_EQ(f.Label6.text(), "Batch");
    EXPECT_EQ(f.windowTitle(), "Vextor Config V01.00.01");
    // This is the flag the switch raised. The following tick uses it to write "Mass Flow [Kg/h]"
    // and "Cylinder".
    EXPECT_EQ(f.Tables.SetupReceived, 1);
    f.TimerVisualTimer();
    EXPECT_EQ(f.ComboBox1.currentText(), "Mass Flow [Kg/h]");
    EXPECT_EQ(f.ComboBox2.currentText(), "Cylinder");
    EXPECT_EQ(f.LabelUnit.text(), "[Kg/h]");
    EXPECT_EQ(f.StatusLabels[13]->text(), "mA out Flow");

    // The next start is in English.
    form.reset();
    // The global translation is put back to Italian first. That way the English captions of the
    // new form can only come from Lang=1 in the settings.
    Translation().SetLanguage(1);
    form = MakeForm();
    form->FormShow();
    EXPECT_EQ(form->LanguageIndex, 1);
    EXPECT_EQ(form->SpeedButton2.text(), "Read parameter");
    EXPECT_EQ(form->ParamLabels[6]->text(), "Full scale [20mA]");

    // "Italiano" while Italian is active again rewrites the choice and relabels.
    form->Italiano1.trigger();
    EXPECT_NE(ReadSettings().find("Lang=0\r\n"), std::string::npos);
    // A second "Italiano" with Italian already active must still relabel. StaticText1 reads
    // "Pronto" again.
    form->Italiano1.trigger();
    EXPECT_EQ(form->StaticText1.text(), "Pronto");
    EXPECT_EQ(form->ParamLabels[6]->text(), "Fondo Scala [20mA]");
    EXPECT_EQ(form->windowTitle(), "Vextor Config V01.00.01");
}

// The write of the settings is made to fail with EIO. The switch throws before anything changes,
// so language, captions, status text, help file and SetupReceived all keep their values.
TEST_F(Language, AnUnwritableSettingsFileChangesNothing) {
    TMainForm& f = *form;
    f.FormShow();
    f.StaticText1.setText("Scrittura OK");
    // The hook stands in for the replace step of the settings write and returns EIO for any path,
    // so the write fails without changing any real file permissions.
    const ScopedIniReplaceHook failing([](const std::filesystem::path&) { return EIO; });
    try {
        f.Inglese1Click();
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + SettingsFile().string());
    }
    // Index 0 and translation language 1 both mean Italian, the state before the click.
    EXPECT_EQ(f.LanguageIndex, 0);
    EXPECT_EQ(Translation().Language(), 1);
    EXPECT_EQ(f.SpeedButton2.text(), "Leggi parametri");
    EXPECT_EQ(f.StaticText1.text(), "Scrittura OK");
    EXPECT_EQ(f.Help.HelpFile(), "VextorHelpITA.chm");
    EXPECT_EQ(f.Tables.SetupReceived, 0);
}

// ---- Where the files live ----

// The program run from a folder it cannot write (a system-wide install, a read-only share). As
// root every folder is writable, so the decision is injected; the per-user folders come from
// XDG_CONFIG_HOME and XDG_DATA_HOME pointed into the test's folder, or from HOME without them.
class FileLocation : public MainFormTest {
protected:
    // The three variables are saved before they are changed, so TearDown can restore them. Each
    // one points into the test's folder, so no real user folder is touched.
    void SetUp() override {
        MainFormTest::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Folder() / "cfg").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Folder() / "data").string()));
        qputenv("HOME", QByteArray::fromStdString((Folder() / "home").string()));
    }
    // The form is destroyed first, while the writability override and the test environment still
    // hold. After that the override is cleared and the variables are restored.
    void TearDown() override {
        form.reset();
        SetFolderWritableOverride({});
        for (const auto& [name, value] : saved)
            qputenv(name, value);
        MainFormTest::TearDown();
    }
    // The window created as the program starts, with the folder writable or not.
    void StartWith(bool writable) {
        // The old window goes first, so that only one form exists while the folder decision is
        // being made.
        form.reset();
        // The override answers every writability question with the given value, so the decision
        // does not depend on the user the test runs as.
        SetFolderWritableOverride([writable](const std::filesystem::path&) { return writable; });
        form = MakeForm();
        form->FormShow();
    }
    // Switches the language and saves a configuration, as the user does.
    void SwitchAndSave() {
        // Switching the language writes the settings. Saving and recalling "Duct A" with 4321 in
        // word 6 then proves that the configuration file was written and read back.
        form->Inglese1Click();
        form->Tables.SetupWords[6] = 4321;
        // The save window works on the main form's Tables, so RecallConfig puts 4321 back into the
        // same words.
        TSaveRecalForm window(form->Tables, {}, form.get());
        window.SaveConfig("Duct A");
        EXPECT_TRUE(TSaveRecalForm::ConfigNames().contains("Duct A"));
        form->Tables.SetupWords[6] = 0;
        window.RecallConfig("Duct A");
        EXPECT_EQ(form->Tables.SetupWords[6], 4321);
    }
    // It holds each variable's name with its previous value, for TearDown to put back.
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(FileLocation, AReadOnlyProgramFolderUsesThePerUserFolders) {
    // The file beside the executable holds Pwd=1111. The per-user file must start from a copy of
    // it, and the original must stay byte for byte the same.
    WriteSettings("[Vextor]\r\nPwd=1111\r\n"); // shipped with the install
    StartWith(false);
    SwitchAndSave();
    const auto settings = Folder() / "cfg" / "vextor-config" / "vextor-config.INI";
    // With XDG_CONFIG_HOME set, the settings go to its vextor-config folder. The saved
    // configurations go under XDG_DATA_HOME.
    EXPECT_EQ(SettingsFilePath(), settings);
    EXPECT_NE(ReadBytes(settings).find("Lang=1"), std::string::npos);
    EXPECT_NE(ReadBytes(settings).find("Pwd=1111"), std::string::npos) << "the shipped settings";
    EXPECT_EQ(form->LanguageIndex, 1);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "data" / "vextor-config" / "Duct A.rcp"));
    // Nothing beside the executable changed.
    EXPECT_EQ(ReadSettings(), "[Vextor]\r\nPwd=1111\r\n");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Duct A.rcp"));

    // Without the XDG variables: ~/.config and ~/.local/share.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    StartWith(false);
    SwitchAndSave();
    const auto home = Folder() / "home";
    EXPECT_NE(ReadBytes(home / ".config" / "vextor-config" / "vextor-config.INI").find("Lang=1"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/vextor-config/Duct A.rcp"));
}

// With no XDG variables, no HOME and no home in the user database, there is no per-user folder.
// The settings are not kept, and saving a configuration throws instead of writing in the working
// folder.
TEST_F(FileLocation, WithNoHomeAtAllNothingIsKeptAndASaveSaysSo) {
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    // The user database is made to report an empty home, so the lookup after HOME also finds
    // nothing.
    SetUserDatabaseHomeOverride([] { return std::filesystem::path(); });
    StartWith(false);
    form->Tables.SetupWords[6] = 4321;
    TSaveRecalForm window(form->Tables, {}, form.get());
    // SaveConfig throws EIniFileException, and no configuration name is added.
    EXPECT_THROW(window.SaveConfig("Duct A"), EIniFileException);
    EXPECT_TRUE(TSaveRecalForm::ConfigNames().isEmpty());
    EXPECT_FALSE(std::filesystem::exists("Duct A.rcp")) << "saved in the working folder";
    EXPECT_FALSE(std::filesystem::exists("/tmp/.local/share/vextor-config/Duct A.rcp"));
    SetUserDatabaseHomeOverride({});
}

// When the program folder is writable, the settings and the .rcp files stay beside the executable,
// and the cfg and data folders are never created.
TEST_F(FileLocation, AWritableProgramFolderKeepsEverythingBesideTheExecutable) {
    StartWith(true);
    SwitchAndSave();
    EXPECT_EQ(SettingsFilePath(), SettingsFile());
    EXPECT_NE(ReadSettings().find("Lang=1"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "Duct A.rcp"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "cfg"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "data"));
}

// ---- Help ----

std::vector<std::pair<QString, int>> g_opened;
// It records each opened path with its context and reports success, so the help opens nothing and
// the calls can be checked in order.
bool RecordOpen(const QString& path, int context) {
    g_opened.emplace_back(path, context);
    return true;
}

// The menu and F1 open the Italian file, and after switching language the menu opens the English
// one. F1 passes context 200.
TEST_F(Language, HelpOpensTheFileOfTheLanguage) {
    TMainForm& f = *form;
    f.FormShow();
    const QString ita = QString::fromStdString((Folder() / "VextorHelpITA.chm").string());
    const QString eng = QString::fromStdString((Folder() / "VextorHelpENG.chm").string());
    std::ofstream(ita.toStdString()) << "ita";
    std::ofstream(eng.toStdString()) << "eng";
    g_opened.clear();
    // With the opener and the viewer check replaced, the help uses the recorder instead of a real
    // viewer. Both are reset to nullptr before the checks.
    HelpViewer::SetOpener(RecordOpen);
    HelpViewer::SetViewerCheck([] { return true; }); // a viewer for .chm files is installed
    f.Help1.trigger();
    // FormHelp is the F1 route. It is the only call expected to pass context 200.
    f.FormHelp(); // F1
    f.Inglese1Click();
    f.Help1Click();
    HelpViewer::SetOpener(nullptr);
    HelpViewer::SetViewerCheck(nullptr);
    // The files were opened through the recorder, so the built-in help window was never created.
    EXPECT_EQ(f.Help.Window(), nullptr); // the site's files, not the built-in help
    ASSERT_EQ(g_opened.size(), 3);
    EXPECT_EQ(g_opened[0].first, ita);
    EXPECT_EQ(g_opened[1], std::make_pair(ita, 200));
    EXPECT_EQ(g_opened[2].first, eng);
}

// ---- The window set ----

using Windows = MainFormTest;

// CreateWindows makes the three global windows hidden and wires the lamp to the link statistics
// and "About" to the About window. DestroyWindows sets each global back to null and can be called
// again.
TEST_F(Windows, AreCreatedWiredAndDestroyed) {
    form.reset();
    CreateWindows();
    ASSERT_NE(MainForm, nullptr);
    ASSERT_NE(DiagnoseForm, nullptr);
    ASSERT_NE(InfoForm, nullptr);
    EXPECT_TRUE(MainForm->isHidden());
    EXPECT_TRUE(DiagnoseForm->isHidden());
    EXPECT_TRUE(InfoForm->isHidden());
    // The connection timer is stopped, so the new main form does not start a search during the
    // test.
    MainForm->TimerConnect.stop();

    // The link lamp opens the link statistics window, "About" the About window.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 7), QPointF(7, 7), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    // A right-button press on the lamp opens DiagnoseForm.
    QApplication::sendEvent(&MainForm->ShapeBOARD, &press);
    EXPECT_TRUE(DiagnoseForm->isVisible());
    MainForm->move(40, 30);
    MainForm->A1.trigger();
    EXPECT_TRUE(InfoForm->isVisible());
    // About opens 20 px right of and 20 px below the main window. With the main window at (40, 30)
    // it lands at (60, 50).
    EXPECT_EQ(InfoForm->pos(), MainForm->pos() + QPoint(20, 20));

    DestroyWindows();
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(DiagnoseForm, nullptr);
    EXPECT_EQ(InfoForm, nullptr);
    // All three globals are already null, so the second call finds nothing to destroy.
    DestroyWindows(); // nothing left: nothing happens
}

} // namespace
