#pragma once
// The windows on a screen too small for them. The program's windows are designed 1024 x 768 on
// the outside; at the desktop's scale (QT_SCALE_FACTOR, the screen's own factor) they may not
// fit the screen's available area (the screen without the desktop's panels), and a window
// whose bottom strip runs off the screen cannot be used. Then the program draws everything
// smaller, with a scale that makes the designed size fit; where the design fits it changes
// nothing. Qt fixes its scale when the application object is created, so this runs first.
#include <QByteArray>
#include <QLoggingCategory>
#include <QSize>

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

// The scale to draw with so that design times the scale fits into available (both in device
// pixels): scale itself where it fits, else the largest that fits (a little under, never over).
double FittingScale(QSize available, double scale, QSize design = QSize(1024, 768));

// On a Wayland desktop the program runs through XWayland: a Wayland client cannot place its
// windows (the keypad beside the box it serves, the statistics window at the top left, the chart
// windows over the main window), and the windows are designed to be where they are placed.
// The platform to ask Qt for, given whether the user chose one (QT_QPA_PLATFORM), whether a
// Wayland compositor is there (WAYLAND_DISPLAY) and whether an X server is (DISPLAY, which
// XWayland provides); empty: Qt's own choice.
QByteArray PlatformFor(bool platformChosen, bool wayland, bool x11);
// Applies PlatformFor to this process's environment, and logs the choice.
void PreferXWayland();

// Looks at the primary screen with an application object of its own (destroyed again) and, when
// the windows would not fit at the active scale, sets QT_SCALE_FACTOR (times any factor the user
// set) so that they do, and logs it. Nothing changes on the offscreen platform.
void FitScaleToScreen(int argc, char** argv);
