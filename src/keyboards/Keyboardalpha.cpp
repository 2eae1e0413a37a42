/*
 * Builds the alphanumeric keyboard window and routes every key to one edit path. Letter keys are
 * placed by looking them up in the QWERTY rows, and the digit block's places are worked out from
 * each digit. Each click goes through CharacterOf, which picks a character by the key's address
 * and the caps state, and then to Press, which edits Entry within MaxLength_ and redraws the
 * display. keyPressEvent maps physical keys either onto Press or onto clicks of OK, "Abbandona"
 * and "Canc". OK copies Entry into the QPointer-held box only if that box still exists.
 */
#include "keyboards/Keyboardalpha.h"

#include "runtime/ErrorGuard.h"
#include "runtime/Fonts.h"
#include "runtime/Look.h"
#include "runtime/Translation.h"

#include <QKeyEvent>

namespace {

struct Place {
    int Left;
    int Top;
};

// Where each letter key lies, by the letter it types in lower case.
Place LetterPlace(char letter) {
    // Each row starts at its own left edge, and keys sit 58 px apart in both directions. For
    // example, 'e' is at index 2 of row 0, giving left 8 + 116 = 124 and top 48; 'b' is at index 4
    // of row 2, giving left 56 + 232 = 288 and top 164.
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int firstLeft[] = {8, 28, 56};
    for (int row = 0; row < 3; ++row) {
        const size_t at = rows[row].find(letter);
        if (at != std::string_view::npos)
            return {firstLeft[row] + 58 * static_cast<int>(at), 48 + 58 * row};
    }
    // Only a character outside the three rows gets here. Every lower-case letter in Letters
    // appears in one of them.
    return {0, 0};
}

} // namespace

TKeyBoardAlphaForm::TKeyBoardAlphaForm(QWidget* parent) : TForm("TKeyBoardAlphaForm", parent) {
    setWindowTitle(QStringLiteral("Tastiera alfanumerica"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    SetClientSize(789, 376);

    StaticTextIns.setObjectName(QStringLiteral("StaticTextIns"));
    StaticTextIns.setGeometry(8, 9, 525, 33);
    StaticTextIns.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticTextIns.setFont(FontByWindowsCellHeight(DesignFamily, 24));
    SetPanelColor(StaticTextIns, VextorColors::White);

    const QFont keyFont = FontByDesignerHeight(QStringLiteral("MS Sans Serif"), 19);
    auto key = [&](QPushButton& k, const QString& name, const QString& caption, int left, int top,
                   int width = 57, int height = 57) {
        k.setObjectName(name);
        k.setText(caption);
        k.setGeometry(left, top, width, height);
        k.setFont(keyFont);
        // The key itself is passed, not its caption, so CharacterOf decides the character at click
        // time from the current caps state.
        connect(&k, &QPushButton::clicked, this, Guarded([this, &k] { Button1Click(k); }));
    };
    // Names count from 1, so SpeedButton[0] is "SpeedButton1". The lower-case caption set here is
    // replaced by ShowCase on every showing.
    for (size_t n = 0; n < SpeedButton.size(); ++n) {
        SpeedButton[n] = std::make_unique<QPushButton>(this);
        const char letter = Letters[n];
        const Place place = LetterPlace(letter);
        key(*SpeedButton[n], QStringLiteral("SpeedButton%1").arg(n + 1),
            QString(QLatin1Char(letter)), place.Left, place.Top);
    }
    // The digit block: 7 8 9 / 4 5 6 / 1 2 3, then 0 twice as wide.
    for (int digit = 0; digit < 10; ++digit) {
        auto& k = Button[static_cast<size_t>(digit)];
        k = std::make_unique<QPushButton>(this);
        // Digit 7 gives row 2 - 6/3 = 0 and column 0, which is left 608, top 48. Digit 1 gives row
        // 2, top 164. Digit 0 goes to row 3, top 222, and is 115 px wide so it spans two columns.
        const int row = digit == 0 ? 3 : 2 - (digit - 1) / 3;
        const int column = digit == 0 ? 0 : (digit - 1) % 3;
        key(*k, QStringLiteral("Button%1").arg(digit), QString::number(digit), 608 + 58 * column,
            48 + 58 * row, digit == 0 ? 115 : 57);
    }
    key(SpeedButtonUS, QStringLiteral("SpeedButtonUS"), QStringLiteral("_"), 462, 164);
    key(SpeedButton27, QStringLiteral("SpeedButton27"), QStringLiteral("Space"), 8, 222, 281, 56);
    key(ButtonCANC, QStringLiteral("ButtonCANC"), QStringLiteral("Canc"), 290, 222, 113);
    key(SpeedButtonMinus, QStringLiteral("SpeedButtonMinus"), QStringLiteral("-"), 724, 222);

    SpeedButton28.setObjectName(QStringLiteral("SpeedButton28"));
    SpeedButton28.setText(QStringLiteral("Caps Lock"));
    SpeedButton28.setGeometry(405, 222, 182, 57);
    SpeedButton28.setFont(keyFont);
    connect(&SpeedButton28, &QPushButton::clicked, this, Guarded([this] { SpeedButton28Click(); }));
    Shape1.setObjectName(QStringLiteral("Shape1"));
    Shape1.setGeometry(560, 230, 19, 19);
    Shape1.setFrameStyle(QFrame::Box | QFrame::Plain);
    SetPanelColor(Shape1, VextorColors::Silver);
    Shape1.raise();                                        // over the caps lock key
    Shape1.setAttribute(Qt::WA_TransparentForMouseEvents); // a touch on it is the key's

    SetupOkAbortPair(
        {ButtonOk, "ButtonOk", {612, 309, 169, 57}},
        {ButtonABORT, "ButtonABORT", {437, 309, 169, 57}}, [this] { ButtonOkClick(); },
        [this] { ButtonABORTClick(); },
        {.OkPicture = QStyle::SP_DialogApplyButton,
         .Font = FontByDesignerHeight(QStringLiteral("MS Sans Serif"), 16)});
    KeepFocusOutOfButtons(*this);

    // Created after a language switch: take the active language's texts now.
    TTranslation::Global().ApplyTo(*this);
}

// The display is redrawn at once so a change of masking shows. Entry and the counts are kept until
// the next showing.
void TKeyBoardAlphaForm::SetTarget(QLineEdit& target, int32_t maxLength, bool masked) {
    Target = &target;
    MaxLength_ = maxLength;
    masked_ = masked;
    ShowEntry();
}

void TKeyBoardAlphaForm::Open() {
    show();
    activateWindow();
}

// Resetting here, rather than in Open, means every showing starts empty and in lower case, whoever
// shows the window.
void TKeyBoardAlphaForm::FormShow() {
    move(ShowLeft, ShowTop);
    Entry.clear();
    TypedCount_ = 0;
    CapsOn_ = 0;
    ShowCase();
    ShowEntry();
}

void TKeyBoardAlphaForm::SpeedButton28Click() {
    CapsOn_ = CapsOn_ != 0 ? 0 : 1;
    ShowCase();
}

void TKeyBoardAlphaForm::ShowCase() {
    SetPanelColor(Shape1, CapsOn_ != 0 ? QColor(0, 255, 0) : VextorColors::Silver);
    // An offset of 26 selects the upper-case half of Letters. For example, key 0 shows 'a', or 'A'
    // with caps on.
    const size_t offset = CapsOn_ != 0 ? SpeedButton.size() : 0;
    for (size_t n = 0; n < SpeedButton.size(); ++n)
        SpeedButton[n]->setText(QString(QLatin1Char(Letters[n + offset])));
}

char TKeyBoardAlphaForm::CharacterOf(const QAbstractButton& key) const {
    const size_t offset = CapsOn_ != 0 ? SpeedButton.size() : 0;
    for (size_t n = 0; n < SpeedButton.size(); ++n)
        if (SpeedButton[n].get() == &key)
            return Letters[n + offset];
    for (size_t digit = 0; digit < Button.size(); ++digit)
        if (Button[digit].get() == &key)
            return static_cast<char>('0' + digit);
    if (&key == &SpeedButtonUS)
        return '_';
    if (&key == &SpeedButtonMinus)
        return '-';
    if (&key == &SpeedButton27)
        return ' ';
    return '\0'; // "Canc"
}

void TKeyBoardAlphaForm::Button1Click(const QAbstractButton& key) {
    Press(CharacterOf(key));
}

// "Canc" lowers TypedCount_ before the limit check, so a delete still works when the entry is
// full. With MaxLength_ 3 and 3 typed, a letter is dropped because 3 < 3 fails. "Canc" first drops
// the count to 2, then 2 < 3 holds and the last character goes.
void TKeyBoardAlphaForm::Press(char character) {
    const bool canc = character == '\0';
    if (canc && TypedCount_ > 0)
        --TypedCount_;
    if (TypedCount_ < MaxLength_) {
        if (!canc) {
            ++TypedCount_;
            Entry.push_back(character);
        } else if (!Entry.empty()) {
            Entry.pop_back();
        }
    }
    ShowEntry();
}

void TKeyBoardAlphaForm::ShowEntry() {
    const auto length = static_cast<qsizetype>(Entry.size());
    // When masked, one '*' is shown per character, so only the length can be seen.
    StaticTextIns.setText(masked_ ? QString(length, QLatin1Char('*'))
                                  : QString::fromLatin1(Entry.data(), length));
}

void TKeyBoardAlphaForm::ButtonOkClick() {
    // The window is hidden before the box check, so OK closes the keyboard even when the box is
    // gone.
    hide();
    if (!Target)
        return;
    // The typed text itself, not the display: a secret entry is shown as stars.
    Target->setText(QString::fromLatin1(Entry.data(), static_cast<qsizetype>(Entry.size())));
    // Back to the box the text went into.
    Target->window()->activateWindow();
    Target->setFocus(Qt::OtherFocusReason);
}

void TKeyBoardAlphaForm::ButtonABORTClick() {
    hide();
}

void TKeyBoardAlphaForm::keyPressEvent(QKeyEvent* event) {
    QAbstractButton* command = nullptr;
    // These keys call click() on the on-screen buttons, so they run exactly the handlers connected
    // to those buttons.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = &ButtonOk;
        break;
    case Qt::Key_Escape:
        command = &ButtonABORT;
        break;
    case Qt::Key_Backspace:
        command = &ButtonCANC;
        break;
    default:
        break;
    }
    if (command != nullptr) {
        event->accept();
        command->click();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1) {
        // toLatin1 yields '\0' for a character outside Latin-1. '\0' must not reach Press, where
        // it means "Canc", so it is excluded from both tests below.
        const char c = text.at(0).toLatin1();
        // A physical letter types in the case it was typed, whatever the caps lock key shows.
        const bool letter = c != '\0' && Letters.find(c) != std::string_view::npos;
        const bool other = (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-';
        if (letter || other) {
            event->accept();
            Press(c);
            return;
        }
    }
    // Any key not handled above goes to the base form's handling.
    TForm::keyPressEvent(event);
}
