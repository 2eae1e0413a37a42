// "Print": the window without its bottom bar, taken as a picture and put on a landscape page by
// the report engine; the same picture goes to the files of "Output Options".
#include "charts/ChartForm.h"

#include <QRegion>

void TChartForm::SetupPrinting() {
    RvSystemR.OnPrint = [this](TBaseReport& report) { RvSystemRPrint(report); };
    // The file destination of "Output Options" also writes the picture and the data.
    using Format = TRvSystem::FileFormat;
    RvSystemR.FileFormats = {Format::Pdf, Format::Png, Format::Csv};
    RvSystemR.OnWriteFile = [this](Format format, const QString& fileName) {
        if (format == Format::Csv)
            return ExportCsv(fileName);
        return printImage_ != nullptr && WritePng(*printImage_, fileName);
    };
}

TChartForm::PictureScope::PictureScope(TChartForm& form) : form_(form) {
    form_.printImage_ = form_.RenderPrintPicture();
}

TChartForm::PictureScope::~PictureScope() {
    form_.printImage_.reset();
    form_.PanelBottom.show();
    form_.PlaceChartsForBar();
}

void TChartForm::SpeedButton9Click() {
    // Whatever the report run does (a cancel, an error), the picture goes and the bar comes back.
    const PictureScope picture(*this);
    if (ExecuteReport)
        ExecuteReport();
    else
        RvSystemR.Execute();
}

std::unique_ptr<QImage> TChartForm::RenderPrintPicture() {
    PanelBottom.hide();
    PlaceChartsForBar(); // the charts end where the picture does
    for (TChartView* view : Views())
        view->Redraw(); // also when the window is hidden
    const int w = width();
    const int h = height();
    auto picture = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
    picture->fill(Qt::white);
    render(picture.get(), QPoint(0, 0), QRegion(0, 0, w - PrintCutRight, h - PrintCutBottom),
           QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

void TChartForm::RvSystemRPrint(TBaseReport& report) {
    if (printImage_ != nullptr)
        report.PrintBitmapRect(0.5, 0.5, 11.0, 7.5, *printImage_);
}
