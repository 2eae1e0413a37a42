/*
 * Builds the fonts the windows are drawn with, sized in pixels by one of several measures. Every
 * helper that makes a font goes through FontFamily, which registers the Wine fonts once a
 * QGuiApplication exists and falls back to DejaVu Sans for a family that is missing. Fitting to a
 * cell height searches pixel sizes upward. The Qt-cell search is remembered per family, height and
 * weight in a static table, and the Windows-cell search starts from its result so that it can read
 * the font's own tables.
 */
#include "runtime/Fonts.h"

#include <QByteArray>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// FontFamily uses this whenever the asked family is neither installed nor registered.
const QString FallbackFamily = QStringLiteral("DejaVu Sans");

// Where Debian's fonts-wine puts the Windows-metric fonts.
constexpr const char* FontDirs[] = {"/usr/share/wine/fonts/", "/usr/lib/wine/fonts/"};
// Each file is registered from the first directory in FontDirs that holds it and accepts it. A
// file found in neither directory is skipped, and Tahoma may then be missing.
constexpr const char* FontFiles[] = {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"};

// The match ignores case, so "tahoma" finds a registered "Tahoma". The database is asked again on
// each call.
bool HasFamily(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QFont FontOf(const QString& family, bool bold) {
    QFont font(FontFamily(family));
    font.setBold(bold);
    return font;
}

// Reads a big-endian unsigned 16-bit value, the way font tables store them; the caller has already
// checked that offset + 1 lies inside the table.
int Be16(const QByteArray& table, int offset) {
    return (static_cast<uint8_t>(table[offset]) << 8) | static_cast<uint8_t>(table[offset + 1]);
}

// The font's Windows metrics: units per em and the ascent and descent that make its cell.
struct WindowsMetrics {
    int UnitsPerEm = 0;
    int WinAscent = 0;
    int WinDescent = 0;

    bool Known() const { return UnitsPerEm > 0 && WinAscent + WinDescent > 0; }
};

// Reads unitsPerEm at offset 18 of the head table, and usWinAscent and usWinDescent at offsets 74
// and 76 of the OS/2 table. A table too short for these reads (an absent table comes back empty)
// gives all zeros, which Known() rejects.
WindowsMetrics MetricsOf(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray head = raw.fontTable("head");
    const QByteArray os2 = raw.fontTable("OS/2");
    if (head.size() < 20 || os2.size() < 78)
        return {};
    return {Be16(head, 18), Be16(os2, 74), Be16(os2, 76)};
}

// Ascent and descent are rounded separately and then added. With Tahoma's 2048 units, ascent 2049
// and descent 423, an em of 11 pixels gives lround(11.005) + lround(2.272) = 11 + 2 = 13.
int WindowsCellOf(const WindowsMetrics& m, int ppem) {
    return static_cast<int>(std::lround(double(ppem) * m.WinAscent / m.UnitsPerEm)) +
           static_cast<int>(std::lround(double(ppem) * m.WinDescent / m.UnitsPerEm));
}

} // namespace

bool RegisterApplicationFonts() {
    // The flag is set only once an application exists, so a call made before that does nothing and
    // a later call still registers the fonts.
    static bool done = false;
    if (!done && QGuiApplication::instance() != nullptr) {
        done = true;
        for (const char* file : FontFiles) {
            for (const char* dir : FontDirs) {
                const QString path = QString::fromLatin1(dir) + QLatin1String(file);
                if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
                    break;
            }
        }
    }
    // Checked on every call, so the answer also counts a Tahoma installed on the system.
    return HasFamily(QStringLiteral("Tahoma"));
}

QString FontFamily(const QString& family) {
    RegisterApplicationFonts();
    return HasFamily(family) ? family : FallbackFamily;
}

QFont FontByQtCellHeight(const QString& family, int cellHeight, bool bold) {
    QFont font = FontOf(family, bold);
    if (cellHeight < 1) {
        font.setPixelSize(1);
        return font;
    }
    // Cell heights grow with the pixel size but not one for one; the answer is remembered.
    static QHash<QString, int> sizes;
    // The key uses the family actually resolved, so a fallback is remembered under DejaVu Sans.
    const QString memo = font.family() + QLatin1Char('/') + QString::number(cellHeight) +
                         (bold ? QLatin1String("b") : QLatin1String(""));
    auto found = sizes.constFind(memo);
    if (found != sizes.constEnd()) {
        font.setPixelSize(*found);
        return font;
    }
    // Sizes are tried upward from 1, and the scan stops at the first one whose Qt cell is too
    // tall, so best ends as the largest size that fits. A cellHeight too small even for size 1
    // still gets size 1.
    int best = 1;
    for (int size = 1; size <= 2 * cellHeight; ++size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() > cellHeight)
            break;
        best = size;
    }
    sizes.insert(memo, best);
    font.setPixelSize(best);
    return font;
}

QFont FontByWindowsCellHeight(const QString& family, int cellHeight, bool bold) {
    // This fit only supplies a font of the resolved family and weight to read the tables from; its
    // size is replaced below.
    QFont font = FontByQtCellHeight(family, cellHeight, bold);
    const WindowsMetrics m = MetricsOf(font);
    if (!m.Known())
        return font; // no Windows metrics: the Qt cell height stands
    // The em grows while the next size still fits, so ppem is the largest em that fits, or 1. With
    // the Tahoma figures above and a 13-pixel cell, em 11 gives 13 and em 12 gives 12 + 2 = 14, so
    // the result is 11.
    int ppem = 1;
    while (WindowsCellOf(m, ppem + 1) <= cellHeight)
        ++ppem;
    font.setPixelSize(ppem);
    return font;
}

QFont FontByPoints(const QString& family, int points, bool bold) {
    QFont font = FontOf(family, bold);
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11
    // pixels, and the result is never below 1.
    font.setPixelSize(std::max(1, (points * 96 + 36) / 72));
    return font;
}

QFont FontByDesignerHeight(const QString& family, int height, bool bold) {
    // A negative height is taken directly as the em size, with no fitting: -11 gives pixel size
    // 11.
    if (height < 0) {
        QFont font = FontOf(family, bold);
        font.setPixelSize(-height);
        return font;
    }
    return FontByQtCellHeight(family, height, bold);
}

QFont BaseFont() {
    return FontByPoints(DesignFamily, 8);
}

int WindowsCellHeight(const QFont& font) {
    const WindowsMetrics m = MetricsOf(font);
    if (!m.Known())
        return QFontMetrics(font).height();
    // The font's pixel size is used as the em, as the helpers here set it.
    return WindowsCellOf(m, font.pixelSize());
}
