#pragma once
// The shared look of every window: the colours that carry state, box and panel colours, the
// set-up of the controls every window has (panels, speed buttons, labels, the OK and "Abbandona"
// pair) and the application-wide hints. The fonts are in runtime/Fonts.h.
#include "runtime/Fonts.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStyle>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// The colours that carry state.
namespace VextorColors {
inline const QColor Lime{0, 255, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor Blue{0, 0, 255};
inline const QColor Red{255, 0, 0};
inline const QColor Aqua{0, 255, 255};
inline const QColor SkyBlue{166, 202, 240};
inline const QColor Silver{192, 192, 192};
inline const QColor White{255, 255, 255};
inline const QColor Black{0, 0, 0};
// The system's colour of button faces (no link).
QColor ButtonFace();
} // namespace VextorColors

// The background of an edit or choice box, and of a label or panel.
void SetBoxColor(QWidget& box, const QColor& colour);
QColor BoxColor(const QWidget& box);
void SetPanelColor(QWidget& panel, const QColor& colour);

// A panel: raised bevel, centred caption, at its place.
void SetupPanel(QLabel& panel, const char* name, const QRect& place);
// A label's caption, sized to its text; nothing happens when the text is already shown.
void SetCaption(QLabel& label, const QString& text);

// A speed button: named, captioned, at its place; it never takes the focus.
void SetupButton(QPushButton& button, const char* name, const QString& caption, const QRect& place);
// A label: named, captioned, its top-left corner at `at`, sized to its text.
void SetupLabel(QLabel& label, const char* name, const QString& caption, QPoint at);

// The pair of buttons that ends a window: the action ("OK", or the window's own caption) and
// "Abbandona", which leaves. Both are speed buttons (SetupButton) that are never the default
// button, so Enter and Escape in the window's boxes do not press them; a picture is 24 x 24. The
// click handlers run inside Guarded, so an error they raise is reported and the window goes on.
struct PairButton {
    QPushButton& Button;
    const char* Name;
    QRect Place;
};
struct OkAbortLook {
    // The action's caption.
    QString OkCaption = QStringLiteral("OK");
    // The action's picture; none when unset. "Abbandona" always has the cancel picture.
    std::optional<QStyle::StandardPixmap> OkPicture = QStyle::SP_DialogOkButton;
    // The pair's font; the window's own when unset.
    std::optional<QFont> Font = std::nullopt;
};
void SetupOkAbortPair(const PairButton& ok, const PairButton& abort, std::function<void()> okClick,
                      std::function<void()> abortClick, const OkAbortLook& look = {});

// Keeps every push button of a window out of the focus and from being its default button, so
// that Enter and Escape reach the window itself (the on-screen keyboards take them as OK and
// "Abbandona").
void KeepFocusOutOfButtons(QWidget& window);

// Application-wide hints: background colour and the time a hint stays up. Installs itself once
// on the application; later calls change the values.
void SetApplicationHints(const QColor& colour, int visibleMs);
int ApplicationHintVisibleMs();
