#include "runtime/Form.h"

#include "runtime/ScreenFit.h"
#include "runtime/Translation.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

TForm::TForm(std::string_view className, QWidget* parent)
    : QWidget(parent, Qt::Window), className_(className) {
    const std::string_view name =
        className.starts_with('T') ? className.substr(1) : std::string_view(className);
    setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    setFont(BaseFont());
    TTranslation::Global().Register(this);
}

TForm::~TForm() {
    TTranslation::Global().Unregister(this);
}

void TForm::SetClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TForm::SetOuterSize(int width, int height) {
    outerSize_ = QSize(width, height);
    FitOuterSize();
}

QSize TForm::ClientSizeFor(QSize outer, QMargins frame, bool fullScreen) {
    if (fullScreen)
        return outer;
    return QSize(std::max(1, outer.width() - frame.left() - frame.right()),
                 std::max(1, outer.height() - frame.top() - frame.bottom()));
}

void TForm::FitOuterSize() {
    if (outerSize_.isEmpty())
        return;
    // The offscreen platform makes up a frame of its own where no window manager draws one:
    // there the window is its outer size.
    static const bool madeUpFrame = QGuiApplication::platformName() == QLatin1String("offscreen");
    const QWindow* window = windowHandle();
    const QMargins frame = window != nullptr && !madeUpFrame ? window->frameMargins() : QMargins();
    const QSize client = ClientSizeFor(outerSize_, frame, isFullScreen());
    // The frame does not depend on the client size: setting the same size again changes
    // nothing, so this never feeds itself.
    if (minimumSize() != client || maximumSize() != client)
        setFixedSize(client);
}

void TForm::LogControlPlaces() const {
    // On the screen, in the screen's pixels: where a desktop test clicks.
    const double ratio = windowHandle() != nullptr ? windowHandle()->devicePixelRatio() : 1.0;
    const auto log = [&](const QWidget& control, const QString& name) {
        if (!control.isVisibleTo(this))
            return;
        const QPointF at = QPointF(control.mapToGlobal(control.rect().center())) * ratio;
        qCDebug(lcScreen, "control \"%s\" of %s at %d,%d", qUtf8Printable(name),
                qUtf8Printable(objectName()), qRound(at.x()), qRound(at.y()));
    };
    for (const QAbstractButton* button : findChildren<QAbstractButton*>())
        log(*button, button->text().remove(QLatin1Char('&')));
    for (const QComboBox* box : findChildren<QComboBox*>())
        log(*box, box->objectName());
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::WinIdChange:
        // The window manager tells its frame by moving the client into it (the reparent) and
        // by _NET_FRAME_EXTENTS: both arrive as one of these.
        FitOuterSize();
        if (lcScreen().isDebugEnabled() && isVisible())
            LogControlPlaces();
        break;
    default:
        break;
    }
    return handled;
}

void TForm::SetBorderIcons(int icons) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown)
        show(); // changing the flags of a shown window hides it
}

QString TForm::Text(std::string_view key) const {
    return TTranslation::Global().Text(className_, key);
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
}
