/*
 * Decides, before the real application starts, how the program reaches the screen. It chooses
 * XWayland on a Wayland desktop that also offers X11, and lowers Qt's scale factor when the
 * designed windows would not fit on the primary screen. Both work by setting environment variables
 * that Qt reads when the application is created, so they must run before it.
 */
#include "runtime/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

// Info messages are shown by default, so the choices made below are logged; the control places
// need debug to be enabled.
Q_LOGGING_CATEGORY(lcScreen, "vextor.screen", QtInfoMsg)

double FittingScale(QSize available, double scale, QSize design) {
    // With no design size, no screen size or no positive scale, the scale is returned unchanged.
    if (design.isEmpty() || available.isEmpty() || scale <= 0)
        return scale;
    // The largest scale at which both sides of the design fit. With 1280 x 720 available and a
    // 1024 x 768 design, min(1.25, 0.9375) = 0.9375; a scale of 1 exceeds it, so 0.937 is
    // returned.
    const double fits = std::min(static_cast<double>(available.width()) / design.width(),
                                 static_cast<double>(available.height()) / design.height());
    if (scale <= fits)
        return scale;
    // Thousandths, rounded down: Qt rounds the scaled sizes, and a pixel over is off the screen.
    return std::floor(fits * 1000.0) / 1000.0;
}

QByteArray PlatformFor(bool platformChosen, bool wayland, bool x11) {
    // Returns xcb only when no platform was chosen and both a Wayland and an X display are
    // present; otherwise Qt keeps its own choice.
    if (platformChosen || !wayland || !x11)
        return {};
    return QByteArrayLiteral("xcb");
}

void PreferXWayland() {
    const QByteArray platform = PlatformFor(!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"),
                                            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                                            !qEnvironmentVariableIsEmpty("DISPLAY"));
    if (platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    qCInfo(lcScreen,
           "Wayland desktop: running through XWayland (QT_QPA_PLATFORM=%s), so that "
           "the windows are placed as designed",
           platform.constData());
}

void FitScaleToScreen(int argc, char** argv) {
    double scale = 1.0;
    QSize available;
    {
        // The probe takes Qt's own arguments out of its copy; the real application sees them all.
        std::vector<char*> args(argv, argv + argc);
        args.push_back(nullptr);
        int probeArgc = argc;
        // The probe exists only inside this block, so it is gone before the real application is
        // created.
        const QGuiApplication probe(probeArgc, args.data());
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        scale = screen->devicePixelRatio();
        // The available size in device pixels (the logical size times the ratio), so it can be
        // compared with the design at the current scale.
        available = (QSizeF(screen->availableGeometry().size()) * scale).toSize();
    }
    const double fitting = FittingScale(available, scale);
    // fitting is below scale only when the windows do not fit; otherwise nothing is changed.
    if (fitting >= scale)
        return;
    bool set = false;
    const double userFactor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&set);
    // Any user-set factor is already part of scale, so multiplying it by fitting / scale makes the
    // new ratio equal to fitting. A ratio of 2 that must come down to 1.5 gives a factor of 0.75.
    const double factor = (set && userFactor > 0 ? userFactor : 1.0) * fitting / scale;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 6));
    qCInfo(lcScreen,
           "The windows (1024 x 768 at scale %g) do not fit the screen's %d x %d available "
           "pixels: drawing at scale %g instead (QT_SCALE_FACTOR=%g)",
           scale, available.width(), available.height(), fitting, factor);
}
