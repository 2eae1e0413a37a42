/*
 * Gives the windows their common appearance: palette colours for boxes and panels, the naming,
 * placing and focus rules of panels, buttons and labels, the OK and "Abbandona" pair, and the
 * application's hints. Most helpers work on one widget at a time and keep no state. The hints are
 * the exception: they are kept by one event filter object that the application owns and that a
 * global QPointer reaches, so later calls only change the tooltip palette and the filter's
 * duration.
 */
#include "runtime/Look.h"

#include "runtime/ErrorGuard.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QWidget>

#include <utility>

// Read from the application palette on each call, so it follows a palette change.
QColor VextorColors::ButtonFace() {
    return QApplication::palette().color(QPalette::Button);
}

void SetBoxColor(QWidget& box, const QColor& colour) {
    QPalette palette = box.palette();
    // When both roles already have the colour, the palette is left alone, so repeated calls cause
    // no palette change and no repaint.
    if (palette.color(QPalette::Base) == colour && palette.color(QPalette::Button) == colour)
        return;
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour); // a choice box that cannot be typed into
    box.setPalette(palette);
}

QColor BoxColor(const QWidget& box) {
    return box.palette().color(QPalette::Base);
}

void SetPanelColor(QWidget& panel, const QColor& colour) {
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, colour);
    panel.setPalette(palette);
    // Without autofill the Window role is not painted behind the widget, and the colour would not
    // show.
    panel.setAutoFillBackground(true);
}

void SetupPanel(QLabel& panel, const char* name, const QRect& place) {
    panel.setObjectName(QLatin1String(name));
    panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel.setLineWidth(1);
    panel.setAlignment(Qt::AlignCenter);
    panel.setGeometry(place);
}

void SetupButton(QPushButton& button, const char* name, const QString& caption,
                 const QRect& place) {
    button.setObjectName(QLatin1String(name));
    button.setText(caption);
    button.setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    button.setGeometry(place);
}

void SetupLabel(QLabel& label, const char* name, const QString& caption, QPoint at) {
    label.setObjectName(QLatin1String(name));
    label.setText(caption);
    label.move(at);
    // The label is sized after its text is set, so it is exactly as large as the new caption.
    label.adjustSize();
}

void SetupOkAbortPair(const PairButton& ok, const PairButton& abort, std::function<void()> okClick,
                      std::function<void()> abortClick, const OkAbortLook& look) {
    SetupButton(ok.Button, ok.Name, look.OkCaption, ok.Place);
    SetupButton(abort.Button, abort.Name, QStringLiteral("Abbandona"), abort.Place);
    if (look.OkPicture) {
        ok.Button.setIcon(ok.Button.style()->standardIcon(*look.OkPicture));
        ok.Button.setIconSize(QSize(24, 24));
    }
    abort.Button.setIcon(abort.Button.style()->standardIcon(QStyle::SP_DialogCancelButton));
    abort.Button.setIconSize(QSize(24, 24));
    for (QPushButton* button : {&ok.Button, &abort.Button}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        if (look.Font)
            button->setFont(*look.Font);
    }
    // With the button as the context object, the connection ends when the button is destroyed.
    QObject::connect(&ok.Button, &QPushButton::clicked, &ok.Button, Guarded(std::move(okClick)));
    QObject::connect(&abort.Button, &QPushButton::clicked, &abort.Button,
                     Guarded(std::move(abortClick)));
}

void KeepFocusOutOfButtons(QWidget& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // findChildren searches recursively, so buttons inside nested panels are covered too.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
}

void SetCaption(QLabel& label, const QString& text) {
    // An unchanged text returns early, so a label that is refreshed often is neither set again nor
    // resized.
    if (label.text() == text)
        return;
    label.setText(text);
    label.adjustSize();
}

namespace {

// Shows every hint for a fixed time (Qt's own time depends on the text's length). A widget that
// sets its own duration keeps it.
class HintDuration : public QObject {
public:
    explicit HintDuration(QObject* parent) : QObject(parent) {}
    int VisibleMs = 15000;

protected:
    // Installed on the application, the filter sees the events of every object. Returning false
    // lets Qt handle the event as usual; returning true means Qt's own tooltip is not shown.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // toolTipDuration() is -1 unless a widget sets its own. A widget with an empty tooltip is
        // left to Qt, which shows the parent's hint.
        if (widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0)
            return false; // the parent's hint, or the widget's own duration
        const auto* help = static_cast<QHelpEvent*>(event);
        // VisibleMs becomes the time the hint stays on screen, whatever the length of its text.
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), VisibleMs);
        return true;
    }
};

// A QPointer becomes null when the application deletes the filter along with itself, so a later
// call with a new application installs a fresh filter.
QPointer<HintDuration> g_hints;

} // namespace

void SetApplicationHints(const QColor& colour, int visibleMs) {
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, colour);
    palette.setColor(QPalette::ToolTipText, VextorColors::Black);
    QToolTip::setPalette(palette);
    // The palette is set even without an application, but the filter needs an application to be
    // installed on and owned by.
    if (g_hints == nullptr && QCoreApplication::instance() != nullptr) {
        g_hints = new HintDuration(QCoreApplication::instance()); // owned by the application
        QCoreApplication::instance()->installEventFilter(g_hints);
    }
    // Without an application the duration is stored nowhere, and ApplicationHintVisibleMs keeps
    // returning -1.
    if (g_hints != nullptr)
        g_hints->VisibleMs = visibleMs;
}

int ApplicationHintVisibleMs() {
    // -1 means no filter is installed.
    return g_hints != nullptr ? g_hints->VisibleMs : -1;
}
