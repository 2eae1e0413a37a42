#include "runtime/Form.h"

#include "runtime/Translation.h"

#include <QCloseEvent>
#include <QShowEvent>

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
