/*
 * Lays out the gate's masked entry and its two buttons. On OK it reads the expected password
 * through the supplied callback, decodes it from the system's 8-bit encoding and compares it with
 * the entry; a mismatch, or no callback at all, only empties the entry.
 */
#include "ident/Pwd.h"

#include "runtime/DoubleClickAction.h"
#include "runtime/ErrorGuard.h"
#include "runtime/Fonts.h"
#include "runtime/Look.h"

#include <utility>

TPwdForm::TPwdForm(PasswordAccess expectedPassword, std::function<void()> openSerialWindow,
                   QWidget* parent)
    : TForm("TPwdForm", parent), expectedPassword_(std::move(expectedPassword)),
      openSerialWindow_(std::move(openSerialWindow)) {
    setWindowTitle(QStringLiteral("Password numeri seriali"));
    // With no close box the window stays until OK or Abbandona hides it.
    SetBorderIcons(0); // no close box: the gate is left through its two buttons
    SetClientSize(264, 107);
    move(0, 0);

    Edit1.setObjectName(QStringLiteral("Edit1"));
    Edit1.setFont(FontByWindowsCellHeight(DesignFamily, 27));
    Edit1.setEchoMode(QLineEdit::Password);
    Edit1.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    Edit1.setGeometry(64, 8, 121, 41);
    // A tap or double-click asks for the on-screen keyboard in masked mode, capped at
    // PasswordLength characters; with OpenKeyboard unset the tap does nothing.
    auto* keyboard = new DoubleClickAction(&Edit1, Guarded([this] {
        if (OpenKeyboard)
            OpenKeyboard(Edit1, PasswordLength, true);
    }),
                                           DoubleClickAction::Touch::Tap); // owned by the box
    keyboard->Watch(Edit1);

    // Plain buttons: Enter and Escape in the entry do nothing.
    SetupOkAbortPair(
        {SpeedButton1, "SpeedButton1", {8, 55, 121, 41}},
        {SpeedButton2, "SpeedButton2", {135, 55, 121, 41}}, [this] { SpeedButton1Click(); },
        [this] { SpeedButton2Click(); });
}

void TPwdForm::FormShow() {
    Edit1.clear();
    Edit1.setFocus();
}

void TPwdForm::SpeedButton1Click() {
    if (!expectedPassword_) {
        Edit1.clear();
        return;
    }
    // Read again at every press, so a password changed in the settings applies without recreating
    // the gate.
    const std::string expected = expectedPassword_();
    const QString password =
        QString::fromLocal8Bit(expected.data(), static_cast<qsizetype>(expected.size()));
    if (Edit1.text() != password) {
        Edit1.clear();
        return;
    }
    // Hidden before the next window is opened, so the gate is closed when that window appears.
    hide();
    if (openSerialWindow_)
        openSerialWindow_();
}

void TPwdForm::SpeedButton2Click() {
    hide();
}
