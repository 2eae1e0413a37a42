/*
 * A numeric keypad window that types into an entry string and, on OK, stores the value in a cell.
 * SetTarget primes it with the box to update, the cell to store into, the limits and a format
 * code; call it before Open, or OK only closes the keypad. OK converts the entry using the number
 * of decimals held in the format code, clamps it to the limits, stores it, writes the stored value
 * back into the box and then calls Accepted. Keys typed on a physical keyboard click the matching
 * on-screen key, so both kinds of input take one path.
 */
#include "keyboards/Keyboard.h"

#include "model/Format.h"
#include "platform/Convert.h"
#include "platform/Regional.h"
#include "runtime/ErrorGuard.h"
#include "runtime/Fonts.h"
#include "runtime/Look.h"
#include "runtime/Translation.h"

#include <QKeyEvent>

#include <array>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// One table row per key: the member it names, its caption and its place. The constructor,
// CharacterOf and keyPressEvent all read the same table.
struct KeyPlace {
    QPushButton TKeyBoardForm::*Key;
    const char* Name;
    const char* Caption;
    int Left, Top, Width, Height;
};

// Laid out as a grid of columns at 8, 66 and 124 with rows 58 apart; CANC spans two columns.
// FormShow replaces the "." caption of the decimal key.
constexpr std::array<KeyPlace, 14> CharacterKeys{{
    {&TKeyBoardForm::Button7, "Button7", "7", 8, 46, 57, 57},
    {&TKeyBoardForm::Button8, "Button8", "8", 66, 46, 57, 57},
    {&TKeyBoardForm::Button9, "Button9", "9", 124, 46, 57, 57},
    {&TKeyBoardForm::Button4, "Button4", "4", 8, 104, 57, 57},
    {&TKeyBoardForm::Button5, "Button5", "5", 66, 104, 57, 57},
    {&TKeyBoardForm::Button6, "Button6", "6", 124, 104, 57, 57},
    {&TKeyBoardForm::Button1, "Button1", "1", 8, 162, 57, 57},
    {&TKeyBoardForm::Button2, "Button2", "2", 66, 162, 57, 57},
    {&TKeyBoardForm::Button3, "Button3", "3", 124, 162, 57, 57},
    {&TKeyBoardForm::Button0, "Button0", "0", 8, 220, 57, 57},
    {&TKeyBoardForm::ButtonMinus, "ButtonMinus", "-", 66, 220, 57, 57},
    {&TKeyBoardForm::ButtonComma, "ButtonComma", ".", 124, 220, 57, 57},
    {&TKeyBoardForm::Button2P, "Button2P", ":", 8, 278, 57, 57},
    {&TKeyBoardForm::ButtonCANC, "ButtonCANC", "C", 66, 278, 115, 57},
}};

// Indexed by the decimal count, 0 to 4; it turns a stored integer back into its shown value, e.g.
// 12345 with 3 decimals gives 12.345.
constexpr std::array<double, 5> Scale{1.0, 0.1, 0.01, 0.001, 0.0001};

// A whole-number entry: text that is no whole number counts as 0; a whole number beyond 32 bits
// counts as the farthest value of its sign, so the clamping brings it to the nearer limit.
int32_t WholeNumber(const std::string& entry) {
    if (const std::optional<int32_t> value = TryStrToInt(entry))
        return *value;
    // The index where the digits start: 1 after a leading minus. "99999999999" gives INT32_MAX,
    // "-99999999999" gives INT32_MIN, and "-" or "12a" gives 0.
    const size_t digits = entry.size() > 0 && entry[0] == '-' ? 1 : 0;
    if (entry.size() == digits ||
        entry.find_first_not_of("0123456789", digits) != std::string::npos)
        return 0;
    return digits == 1 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

} // namespace

TKeyBoardForm::TKeyBoardForm(QWidget* parent) : TForm("TKeyBoardForm", parent) {
    setWindowTitle(QStringLiteral("Tastiera"));
    // A tool window that stays on top, with a title bar but no close or minimize buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    SetClientSize(191, 471);

    StaticTextIns.setObjectName(QStringLiteral("StaticTextIns"));
    StaticTextIns.setGeometry(8, 7, 175, 33);
    StaticTextIns.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticTextIns.setFont(FontByWindowsCellHeight(DesignFamily, 24));
    SetPanelColor(StaticTextIns, VextorColors::White);

    const QFont keyFont = FontByDesignerHeight(QStringLiteral("MS Sans Serif"), 19);
    for (const KeyPlace& k : CharacterKeys) {
        QPushButton& key = this->*k.Key;
        key.setObjectName(QString::fromLatin1(k.Name));
        key.setText(QString::fromLatin1(k.Caption));
        key.setGeometry(k.Left, k.Top, k.Width, k.Height);
        key.setFont(keyFont);
        connect(&key, &QPushButton::clicked, this, Guarded([this, &key] { Button1Click(key); }));
    }
    SetupOkAbortPair(
        {ButtonOk, "ButtonOk", {8, 336, 173, 57}}, {ButtonABORT, "ButtonABORT", {8, 415, 173, 49}},
        [this] { ButtonOkClick(); }, [this] { ButtonABORTClick(); },
        {.OkPicture = QStyle::SP_DialogApplyButton,
         .Font = FontByDesignerHeight(QStringLiteral("MS Sans Serif"), 16)});
    KeepFocusOutOfButtons(*this);

    // Created after a language switch: take the active language's texts now.
    TTranslation::Global().ApplyTo(*this);
}

// Only the pointers are kept: the box and the cell must outlive the next OK. The call always
// returns true.
bool TKeyBoardForm::SetTarget(QLineEdit& target, Word& resultCell, int32_t minValue,
                              int32_t maxValue, char formatCode) {
    Target = &target;
    ResultCell = &resultCell;
    MinValue = minValue;
    MaxValue = maxValue;
    FormatCode = formatCode;
    return true;
}

void TKeyBoardForm::Open() {
    show();
    activateWindow();
}

void TKeyBoardForm::FormShow() {
    move(ShowLeft, ShowTop);
    // The decimal key types the separator that numbers are read with.
    ButtonComma.setText(QString(QLatin1Char(DecimalSeparator())));
    // Emptied at every showing, so typing from an earlier use never carries over.
    Entry.clear();
    ShowEntry();
}

char TKeyBoardForm::CharacterOf(const QAbstractButton& key) const {
    // CANC yields no character; Button1Click treats it as delete. The decimal key yields the
    // current separator, not its caption.
    if (&key == &ButtonCANC)
        return '\0';
    if (&key == &ButtonComma)
        return DecimalSeparator();
    for (const KeyPlace& k : CharacterKeys)
        if (&(this->*k.Key) == &key)
            return k.Caption[0];
    return '\0';
}

void TKeyBoardForm::Button1Click(const QAbstractButton& key) {
    const char c = CharacterOf(key);
    if (c != '\0')
        Entry.push_back(c);
    else if (&key == &ButtonCANC && !Entry.empty())
        Entry.pop_back();
    ShowEntry();
}

void TKeyBoardForm::ShowEntry() {
    StaticTextIns.setText(QString::fromLatin1(Entry.data(), static_cast<qsizetype>(Entry.size())));
}

void TKeyBoardForm::ButtonOkClick() {
    // Only the low four bits are read, e.g. 0x23 means 3 decimals; a count of 5 to 15 stores
    // nothing.
    const int decimals = FormatCode & 0x0F;
    if (decimals > 4 || ResultCell == nullptr) {
        // No format to store with, or never primed: nothing changes.
        hide();
        return;
    }
    int32_t value = 0;
    if (decimals == 0) {
        value = WholeNumber(Entry);
    } else {
        // Raises EConvertError naming the entry; the handler ends here and the keypad stays open.
        const long double number = StrToFloat(Entry, DecimalSeparator());
        // When the scaled value does not fit in 32 bits it takes the extreme of its sign, and the
        // limits below then bring it to the nearer bound. "1.2345" with 3 decimals gives 1234.
        const std::optional<int32_t> scaled = ScaleAndTruncate(number, decimals);
        value = scaled ? *scaled
                       : (number < 0 ? std::numeric_limits<int32_t>::min()
                                     : std::numeric_limits<int32_t>::max());
    }
    // MinValue is checked first, so if MinValue is above MaxValue the result is MaxValue.
    if (value < MinValue)
        value = MinValue;
    if (value > MaxValue)
        value = MaxValue;
    *ResultCell = value;

    std::string text;
    if (decimals == 0) {
        text = std::to_string(value);
    } else {
        std::array<char, 64> buffer{};
        // The box shows the stored, clamped value rather than the typed one: 1234 with 3 decimals
        // becomes "1.234" before ApplyDecimalComma.
        std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals,
                      static_cast<double>(value) * Scale[static_cast<size_t>(decimals)]);
        text = ApplyDecimalComma(buffer.data());
    }
    if (Target)
        Target->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // Hidden before Accepted runs, so the callback sees the keypad closed.
    hide();
    if (Accepted)
        Accepted();
}

void TKeyBoardForm::ButtonABORTClick() {
    hide();
}

void TKeyBoardForm::keyPressEvent(QKeyEvent* event) {
    QAbstractButton* key = nullptr;
    const QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = &ButtonOk;
        break;
    case Qt::Key_Escape:
        key = &ButtonABORT;
        break;
    case Qt::Key_Backspace:
        key = &ButtonCANC;
        break;
    default:
        if (text.size() == 1) {
            const QChar c = text.at(0);
            // Compared with the separator first. Where the separator is ",", a typed "." matches
            // no key and goes to the default handling.
            if (c == QLatin1Char(DecimalSeparator()))
                key = &ButtonComma;
            else if (c == QLatin1Char('-'))
                key = &ButtonMinus;
            else if (c == QLatin1Char(':'))
                key = &Button2P;
            else
                for (const KeyPlace& k : CharacterKeys)
                    if (c.isDigit() && c == QLatin1Char(k.Caption[0]))
                        key = &(this->*k.Key);
        }
        break;
    }
    if (key == nullptr) {
        TForm::keyPressEvent(event);
        return;
    }
    event->accept();
    // Clicking the on-screen key runs its handler, so typed and tapped input behave the same.
    key->click(); // the key's own handler, with its error report
}
