#pragma once
// The base of every window.
//
// A TForm is a top-level widget that closing only hides (its timers keep running). Its class
// name is the translation context of its texts; its object name is the class name without the
// leading 'T' ("TDiagnoseForm" -> "DiagnoseForm"). It registers itself with the translation
// runtime, which re-captions it by its controls' object names at a language switch and then
// calls Retranslate(). Each time the program shows it, it calls FormShow().
//
// Window sizes are given in pixels of a 96 DPI screen; the fonts are in runtime/Fonts.h.
#include "runtime/Fonts.h"

#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

class QCloseEvent;
class QEvent;
class QShowEvent;

class TForm : public QWidget {
    Q_OBJECT
public:
    // Border icons of SetBorderIcons; the system menu brings the close button.
    enum BorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

    // className: the window class, "TMainForm". The window starts hidden, with the base font.
    explicit TForm(std::string_view className, QWidget* parent = nullptr);
    ~TForm() override;

    // The translation context of this window.
    const char* ClassName() const noexcept { return className_.c_str(); }
    // Fixes the client area (the widget without the window frame) to width x height.
    void SetClientSize(int width, int height);
    // Fixes the outer size, frame included, to width x height: the client area is what the
    // window manager's frame leaves of it. The frame is known only once the window manager has
    // framed the window; until then (and without a window manager, or full screen) the client
    // area is the whole size. Re-applied whenever the frame changes.
    void SetOuterSize(int width, int height);
    // The client size that an outer size leaves inside the given frame (none while full screen).
    static QSize ClientSizeFor(QSize outer, QMargins frame, bool fullScreen);
    // Shows only the given border icons (a combination of BorderIcon).
    void SetBorderIcons(int icons);

    // The text of one of this window's string keys in the active language.
    QString Text(std::string_view key) const;

    // Called by the translation runtime after it has applied the new language's table to this
    // window: re-caption here what the table does not reach (created controls, computed texts).
    virtual void Retranslate() {}

    // Called each time the program shows the window (show(), setVisible(true)), after the
    // toolkit's own showing; not when the window system shows it again on its own (a restore
    // from the task bar). A window overrides it to get ready for the user: its place, its boxes.
    virtual void FormShow() {}

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Sets the client size that the outer size leaves inside the window's current frame.
    void FitOuterSize();
    // With the log category vextor.screen at debug level: where each button and choice box of
    // the window is on the screen, in the screen's pixels.
    void LogControlPlaces() const;

    std::string className_;
    QSize outerSize_; // empty: no outer size set
};
