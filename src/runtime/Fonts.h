#pragma once
// The fonts the windows are designed with: one family of helpers, named by how they measure.
//
// Sizes are pixels of a 96 DPI screen. A font's "cell" is the height of one line of its text,
// from the top of its accents to the bottom of its descenders, and there are two ways to measure
// it:
//   - the Qt cell: QFontMetrics::height(), Qt's ascent + descent, which Qt takes from the font's
//     typographic metrics;
//   - the Windows cell: the font's own Windows ascent + Windows descent (the usWinAscent and
//     usWinDescent of its OS/2 table) scaled to the pixel size, each rounded. This is the cell the
//     windows' places were designed around. For Wine's Tahoma it is about a sixth larger than the
//     Qt cell (ascent 2049 + descent 423 per 2048 units of em), so a font sized on the Qt cell
//     would be too large for the designed places.
// The em size is the font's pixel size (QFont::pixelSize()); a font of P points has an em of
// P * 96 / 72 pixels.
#include <QFont>
#include <QString>

// Registers the fonts the windows use ("Tahoma", "Tahoma" bold, "MS Sans Serif") from the
// system's Wine font directory. Needs a QGuiApplication; does its work once. True when Tahoma is
// available afterwards. The helpers below call it themselves.
bool RegisterApplicationFonts();
// The family itself when it is installed or registered, else "DejaVu Sans".
QString FontFamily(const QString& family);

// The family the windows are designed in.
inline const QString DesignFamily = QStringLiteral("Tahoma");

// The largest size whose Qt cell fits in cellHeight pixels.
QFont FontByQtCellHeight(const QString& family, int cellHeight, bool bold = false);
// The largest size whose Windows cell fits in cellHeight pixels; the Qt cell stands in for a font
// without Windows metrics.
QFont FontByWindowsCellHeight(const QString& family, int cellHeight, bool bold = false);
// A font of the given size in points, taken at 96 DPI whatever the screen's DPI.
QFont FontByPoints(const QString& family, int points, bool bold = false);
// A font given as the form designer gives it, a signed height: negative, the em size in pixels
// (-11 is 8 points); positive, the Qt cell height in pixels.
QFont FontByDesignerHeight(const QString& family, int height, bool bold = false);
// The windows' base font: Tahoma 8 points.
QFont BaseFont();

// The Windows cell height of a font (its Qt cell height when it has no Windows metrics).
int WindowsCellHeight(const QFont& font);
