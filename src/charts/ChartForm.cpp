// The window: its controls, the status strip, the sampling tick, Replot, zoom and pan.
#include "charts/ChartForm.h"

#include "model/SensorTables.h"
#include "platform/Regional.h"
#include "runtime/ErrorGuard.h"
#include "runtime/Fonts.h"
#include "runtime/Look.h"
#include "runtime/Taskbar.h"
#include "runtime/Translation.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The pictures of "Print" and "ESCI", drawn at 24 x 24.
QIcon PrinterPicture() {
    // The icon is drawn in code on a transparent 24 x 24 pixmap. The .5 coordinates put the
    // 1.2-pixel outlines on pixel centres, so antialiasing keeps the edges sharp.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 8)); // paper going in
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 15.5, 11, 6)); // page coming out
    p.setPen(QPen(QColor(0, 160, 0), 1.5));
    p.drawPoint(QPointF(18.5, 12));
    return QIcon(picture);
}

QIcon ExitPicture() {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 30), 1.2));
    p.setBrush(QColor(200, 160, 110));
    p.drawRect(QRectF(3.5, 2.5, 11, 19)); // door
    // The arrow's shaft and its two head strokes form one open path. moveTo starts the head
    // separately from the shaft, and with no brush the path is never filled.
    p.setPen(QPen(QColor(200, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrow;
    arrow.moveTo(10, 12);
    arrow.lineTo(21, 12);
    arrow.moveTo(17, 8);
    arrow.lineTo(21, 12);
    arrow.lineTo(17, 16);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    return QIcon(picture);
}

// a + b within the 32-bit range: zoom and pan have no limits, but never overflow.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    // Example: a = 2147483600 and b = 120 sum to 2147483720 in 64 bits, which is clamped to
    // 2147483647 instead of wrapping to a negative value.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// The order matters. SetupControls must run before SetupChartMenu, because that method's
// RetranslateBase touches LabelRec, Edit1 and the title. Timer1 runs from now on, even while the
// window is hidden. Timer2 runs only between Start ADQ and Stop ADQ.
TChartForm::TChartForm(std::string_view className, SensorTables& tables, ChartSources sources,
                       QWidget* mainWindow)
    : TForm(className, nullptr), tables_(tables), sources_(std::move(sources)) {
    // FormCreate: beside the main window, 1024 x 768 with the frame, single fixed border.
    if (mainWindow != nullptr)
        move(mainWindow->pos());
    SetBorderIcons(biSystemMenu);
    SetOuterSize(OuterWidth, OuterHeight);
    SetupControls();
    // On a 1024 x 768 screen it covers the desktop's panels, as the main window does.
    HideTaskbar(*this);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    Timer1.setTimerType(Qt::PreciseTimer);
    // Timer1 refreshes the status strip and the clock once a second.
    connect(&Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    // Each tick is due one interval after the previous one was due, not after it was served:
    // an hour of recording is 3600 samples however long the redrawing takes.
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1000);
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer2, &QTimer::timeout, this, Guarded([this] { Timer2Timer(); }));
    Timer2.stop();
    Timer1.start();

    SetupPrinting();
    SetupChartMenu();
}

TChartForm::~TChartForm() = default;

void TChartForm::SetupControls() {
    // Top strip: lamp, link text, port, date and time.
    SetupPanel(PanelTop, "PanelTop", QRect(0, 0, width(), BarHeight));
    SetPanelColor(PanelTop, VextorColors::SkyBlue);
    ShapeBOARD.setObjectName(QStringLiteral("ShapeBOARD"));
    ShapeBOARD.setGeometry(8, 9, 17, 16);
    ShapeBOARD.SetBrushColor(VextorColors::Red);
    SetupLabel(Label1, "Label1", "------", QPoint(31, 12));
    SetupLabel(Label4, "Label4", "------", QPoint(8, 31));
    SetupPanel(PanelOra, "PanelOra", QRect(785, 5, 225, 35));
    LabelRec.setObjectName(QStringLiteral("LabelRec"));
    LabelRec.setGeometry(160, 5, 615, 35);
    LabelRec.setWordWrap(true);
    LabelRec.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelRec.setStyleSheet(QStringLiteral("color: rgb(176, 0, 0);"));
    LabelRec.hide();
    // The clock panel uses the design family at 8 points, bold, whatever the base font of the
    // window is.
    PanelOra.setFont(FontByPoints(DesignFamily, 8, true));

    // Bottom bar.
    SetupPanel(PanelBottom, "PanelBottom", QRect(0, height() - BarHeight, width(), BarHeight));
    SetPanelColor(PanelBottom, VextorColors::SkyBlue);
    // This filter is what sends clicks on the bare bar to eventFilter.
    PanelBottom.installEventFilter(this);
    SetupButton(SpeedButton2, "SpeedButton2", "Start ADQ", QRect(8, 6, 105, 41));
    SetupButton(SpeedButton3, "SpeedButton3", "Stop ADQ", QRect(119, 6, 98, 41));
    SetupLabel(Label2, "Label2", "Secondi trascorsi dallo start ADQ", QPoint(236, 6));
    FitLabel2();
    Edit1.setObjectName(QStringLiteral("Edit1"));
    Edit1.setGeometry(236, 24, 121, 21);
    Edit1.setReadOnly(true);
    Edit1.setFocusPolicy(Qt::NoFocus);
    SetupButton(SpeedButton4, "SpeedButton4", "+", QRect(408, 6, 49, 43));
    SetupButton(SpeedButton5, "SpeedButton5", "-", QRect(463, 6, 49, 43));
    SetupButton(SpeedButton6, "SpeedButton6", "<-", QRect(518, 6, 49, 43));
    SetupButton(SpeedButton7, "SpeedButton7", "->", QRect(573, 6, 49, 43));
    SetupButton(SpeedButton8, "SpeedButton8", "RES", QRect(628, 6, 49, 43));
    SetupButton(SpeedButton9, "SpeedButton9", "Print", QRect(683, 6, 102, 43));
    SpeedButton9.setIcon(PrinterPicture());
    SpeedButton9.setIconSize(QSize(24, 24));
    SetupButton(SpeedButton1, "SpeedButton1", "ESCI", QRect(898, 6, 112, 41));
    SpeedButton1.setIcon(ExitPicture());
    SpeedButton1.setIconSize(QSize(24, 24));

    // Each button calls its member function through Guarded; the member pointer is captured by
    // value for each connection.
    const std::pair<QPushButton*, void (TChartForm::*)()> handlers[] = {
        {&SpeedButton1, &TChartForm::SpeedButton1Click},
        {&SpeedButton2, &TChartForm::SpeedButton2Click},
        {&SpeedButton3, &TChartForm::SpeedButton3Click},
        {&SpeedButton4, &TChartForm::SpeedButton4Click},
        {&SpeedButton5, &TChartForm::SpeedButton5Click},
        {&SpeedButton6, &TChartForm::SpeedButton6Click},
        {&SpeedButton7, &TChartForm::SpeedButton7Click},
        {&SpeedButton8, &TChartForm::SpeedButton8Click},
        {&SpeedButton9, &TChartForm::SpeedButton9Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this,
                Guarded([this, h = handler] { (this->*h)(); }));
    // "Start ADQ" ends the showing of a loaded recording: the title at once.
    connect(&SpeedButton2, &QPushButton::clicked, this, [this] { ShowRecordingTitle(); });
}

// shownTitle_ holds the last title this method set. A different current title was set elsewhere,
// for example by a language switch, and becomes the new plain title. While a loaded recording is
// shown, " — " and the translated "Ttl01" with its start are appended.
void TChartForm::ShowRecordingTitle() {
    if (windowTitle() != shownTitle_)
        plainTitle_ = windowTitle(); // set by the window, or by a language switch
    QString title = plainTitle_;
    if (recorded_) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(
            acquisition_.StartMs() != 0
                ? acquisition_.StartMs()
                : (acquisition_.SampleCount() > 0 ? acquisition_.SampleTimeMs(0) : int64_t{0}));
        title += QStringLiteral(" — ") + ChartText("Ttl01").arg(DateTimeToStr(start));
    }
    shownTitle_ = title;
    if (windowTitle() != title)
        setWindowTitle(title);
}

// All chart windows read the "TGraficoForm" section of the translations, whatever their class
// name.
QString TChartForm::ChartText(std::string_view key) {
    return TTranslation::Global().Text("TGraficoForm", key);
}

// Refreshes everything the language changes outside the designed controls: the menu texts, a shown
// journal problem, and the title.
void TChartForm::RetranslateBase() {
    ExportDataAction->setText(ChartText("Exp01"));
    SaveImageAction->setText(ChartText("Exp02"));
    OpenRecordingAction->setText(ChartText("Exp03"));
    RetranslateJournalProblem();
    ShowRecordingTitle();
}

// room is the space from the label to the "+" button, minus 4 pixels (408 - 236 - 4 = 168 with the
// design positions). The font shrinks one pixel at a time until the label fits or the size reaches
// 8 pixels.
void TChartForm::FitLabel2() {
    const int room = SpeedButton4.x() - Label2.x() - 4;
    QFont font = BaseFont();
    Label2.setFont(font);
    Label2.adjustSize();
    while (Label2.width() > room && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        Label2.setFont(font);
        Label2.adjustSize();
    }
}

// While a loaded recording is shown, its saved output is used. Otherwise the main window's current
// choice is used, or 0 without a source.
int TChartForm::OutputIndex() const {
    if (recorded_)
        return recorded_->Index;
    return sources_.OutputIndex ? sources_.OutputIndex() : 0;
}

QString TChartForm::OutputText() const {
    if (recorded_)
        return recorded_->Title;
    return sources_.OutputText ? sources_.OutputText() : QString();
}

// A loaded recording keeps its own full scale. A live one reads the sensor's setup word 6 each
// time.
int32_t TChartForm::FullScale() const {
    return recorded_ ? recorded_->FullScale : int32_t{tables_.SetupWords[6]};
}

int32_t TChartForm::DebugSetting() const {
    return sources_.DebugSetting ? sources_.DebugSetting() : 0;
}

// sources_ can supply the clock; without it the system clock is used.
int64_t TChartForm::NowSeconds() const {
    return sources_.NowSeconds ? sources_.NowSeconds() : QDateTime::currentSecsSinceEpoch();
}

int64_t TChartForm::NowMs() const {
    return sources_.NowMs ? sources_.NowMs() : QDateTime::currentMSecsSinceEpoch();
}

void TChartForm::FormShow() {
    PlaceChartsForBar();
    Replot();
}

// The charts reach down to the bottom bar. When the bar is hidden, they reach to the height minus
// PrintCutBottom instead.
void TChartForm::PlaceChartsForBar() {
    PlaceCharts(PanelBottom.isHidden() ? height() - PrintCutBottom : height() - BarHeight);
}

void TChartForm::resizeEvent(QResizeEvent* event) {
    TForm::resizeEvent(event);
    // The client area is what the window manager's frame leaves of the outer size: the bars
    // stay whole at the top and the bottom, the charts between them give up the difference.
    PanelTop.setGeometry(0, 0, width(), BarHeight);
    PanelBottom.setGeometry(0, height() - BarHeight, width(), BarHeight);
    PlaceChartsForBar();
}

// The lamp shows three states. With LinkActive at 1 it is lime with "On-Line" and the port. With
// no search step, or a step of 0, it is button-coloured with "Off-Line". Any other search step
// gives aqua with "Search-Line" and the port.
void TChartForm::Timer1Timer() {
    if (tables_.LinkActive == 1) {
        ShapeBOARD.SetBrushColor(VextorColors::Lime);
        SetCaption(Label1, QStringLiteral("On-Line"));
        SetCaption(Label4, QString::fromStdString(sources_.PortName ? sources_.PortName() : ""));
    } else if (!sources_.SearchStep || sources_.SearchStep() == 0) {
        ShapeBOARD.SetBrushColor(VextorColors::ButtonFace());
        SetCaption(Label1, QStringLiteral("Off-Line"));
        SetCaption(Label4, QStringLiteral("----"));
    } else {
        ShapeBOARD.SetBrushColor(VextorColors::Aqua);
        SetCaption(Label1, QStringLiteral("Search-Line"));
        SetCaption(Label4, QString::fromStdString(sources_.PortName ? sources_.PortName() : ""));
    }
    PanelOra.setText(DateTimeToStr(QDateTime::currentDateTime()));
    StatusTick();
}

// One sample per tick, once a second, so the sample count is also the number of seconds elapsed,
// which ElapsedText relies on.
void TChartForm::Timer2Timer() {
    TakeSample();
    Replot();
}

// All views are updated between BeginUpdate and EndUpdate, so each view redraws once. The range is
// reset to the last VisibleSamples, which undoes any zoom or pan; RES relies on this. Example:
// with no samples, lastX is 0 and the range is 0 to VisibleSamples. With 5000 samples and
// VisibleSamples below 4999, the range ends at 4999.
void TChartForm::Replot() {
    const std::vector<TChartView*> views = Views();
    for (TChartView* view : views)
        view->BeginUpdate();
    FillCurves();
    const int32_t count = acquisition_.SampleCount();
    const int32_t lastX = count > 0 ? count - 1 : 0;
    for (TChartView* view : views) {
        TChartPane& pane = view->Panes[0];
        pane.Range.RangeFrom = lastX < VisibleSamples ? 0 : lastX - VisibleSamples;
        pane.Range.RangeTo = lastX < VisibleSamples ? VisibleSamples : lastX;
        pane.XGrid.Visible = true;
        pane.YGrid.Visible = true;
    }
    for (TChartView* view : views)
        view->EndUpdate();

    const QString elapsed = ElapsedText(count);
    // The text is changed only when it differs, to avoid a repaint on every tick.
    if (Edit1.text() != elapsed)
        Edit1.setText(elapsed);
    ShowRecordingTitle();
}

// Treats each sample as one second. Example: 3725 gives "1:02:05". Hours do not wrap, so 90000
// gives "25:00:00".
QString TChartForm::ElapsedText(int32_t samples) {
    return QString::asprintf("%d:%02d:%02d", samples / 3600, samples / 60 % 60, samples % 60);
}

// A positive step pulls both ends inward, and a negative one pushes them out. Example: a range of
// 0 to 600 zoomed by 120 becomes 120 to 480.
void TChartForm::ZoomView(int32_t step) {
    for (TChartView* view : Views()) {
        view->BeginUpdate();
        TChartRange& range = view->Panes[0].Range;
        range.RangeFrom = SaturatingAdd(range.RangeFrom, step);
        range.RangeTo = SaturatingAdd(range.RangeTo, -step);
        view->EndUpdate();
    }
}

// Moves both ends by the same step, so the width of the range stays the same.
void TChartForm::PanView(int32_t step) {
    for (TChartView* view : Views()) {
        view->BeginUpdate();
        TChartRange& range = view->Panes[0].Range;
        range.RangeFrom = SaturatingAdd(range.RangeFrom, step);
        range.RangeTo = SaturatingAdd(range.RangeTo, step);
        view->EndUpdate();
    }
}

void TChartForm::SpeedButton1Click() {
    close(); // only hides: the timers go on
}

void TChartForm::SpeedButton4Click() {
    // While acquiring, every tick's Replot resets the range, so zoom and pan act only on a stopped
    // or loaded recording.
    if (!acquisition_.Acquiring())
        ZoomView(120);
}

void TChartForm::SpeedButton5Click() {
    if (!acquisition_.Acquiring())
        ZoomView(-120);
}

void TChartForm::SpeedButton6Click() {
    if (!acquisition_.Acquiring())
        PanView(-120);
}

void TChartForm::SpeedButton7Click() {
    if (!acquisition_.Acquiring())
        PanView(120);
}

void TChartForm::SpeedButton8Click() {
    Replot();
}

// The filter is not wrapped by Guarded, so exceptions from PanelBottomClick are caught and
// reported here. The event is always passed on to the base class, whether or not it was a click.
bool TChartForm::eventFilter(QObject* watched, QEvent* event) {
    // A click on the bottom bar itself, not on one of its controls (a label passes its clicks
    // on to the bar; those do not count).
    if (watched == &PanelBottom && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // childAt returning null means the press landed on the bar itself rather than on a child
        // control, such as a label.
        if (mouse->button() == Qt::LeftButton && PanelBottom.rect().contains(at) &&
            PanelBottom.childAt(at) == nullptr) {
            try {
                PanelBottomClick();
            } catch (...) {
                ReportException(std::current_exception());
            }
        }
    }
    return TForm::eventFilter(watched, event);
}
