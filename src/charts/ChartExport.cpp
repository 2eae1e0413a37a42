// The right-click menu of the charts and the files it writes: the recording as CSV, the window
// as a PNG picture or a PDF page.
#include "charts/ChartForm.h"

#include "platform/Exception.h"
#include "platform/Regional.h"
#include "runtime/ErrorGuard.h"
#include "runtime/Translation.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Builds the chart menu once, from the constructor after SetupPrinting. The actions are created
// with empty texts, and RetranslateBase at the end fills them. It also runs again after a language
// switch, so it has to come after all three actions exist. OpenRecordingAction is added hidden,
// and nothing here connects it.
void TChartForm::SetupChartMenu() {
    ChartMenu.setObjectName(QStringLiteral("ChartMenu"));
    ExportDataAction = ChartMenu.addAction(QString());
    ExportDataAction->setObjectName(QStringLiteral("ExportDataAction"));
    SaveImageAction = ChartMenu.addAction(QString());
    SaveImageAction->setObjectName(QStringLiteral("SaveImageAction"));
    connect(ExportDataAction, &QAction::triggered, this, Guarded([this] { ExportDataClick(); }));
    connect(SaveImageAction, &QAction::triggered, this, Guarded([this] { SaveImageClick(); }));
    ChartMenu.addSeparator();
    OpenRecordingAction = ChartMenu.addAction(QString());
    OpenRecordingAction->setObjectName(QStringLiteral("OpenRecordingAction"));
    OpenRecordingAction->setVisible(false);
    RetranslateBase();
}

namespace {

// Fills the translated "Err01" text with the path in native separators as the first argument and
// the reason as the second. It then hands that text to ReportException as an Exception, the same
// way other failures of the window are reported.
void ReportFileError(const QString& fileName, const QString& reason) {
    const QString text = TTranslation::Global()
                             .Text("TGraficoForm", "Err01")
                             .arg(QDir::toNativeSeparators(fileName), reason);
    ReportException(std::make_exception_ptr(Exception(text.toStdString())));
}

// Writes bytes to fileName through a temporary file that replaces it only when complete.
bool WriteWhole(const QString& fileName, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and only commit puts it in place of fileName, so an
    // existing file survives a failed export unchanged.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ReportFileError(fileName, file.errorString());
        return false;
    }
    // A short write and a failed commit are treated the same way: the error is reported with the
    // file's own reason, and the temporary file is dropped.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        ReportFileError(fileName, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

// Gives the start time used to name exported files. A zero StartMs counts as "no start", so the
// time of the first sample is used instead. With no samples at all it falls back to the current
// time. For example, an empty recording loaded without a valid header start is loaded with 0 and
// has no samples, so it is named after now.
int64_t TChartForm::RecordingStartMs() const {
    if (acquisition_.StartMs() != 0)
        return acquisition_.StartMs();
    return acquisition_.SampleCount() > 0 ? acquisition_.SampleTimeMs(0) : NowMs();
}

// The name is the recording name, a space, the start time and the suffix. The time uses hyphens
// instead of colons, which some file systems refuse in names. The folder comes from the last
// export, then Documents, then the home folder.
QString TChartForm::ProposedFileName(const QString& suffix) const {
    const QString when = QDateTime::fromMSecsSinceEpoch(RecordingStartMs())
                             .toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString folder = exportFolder_;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(RecordingName() + ' ' + when + '.' + suffix);
}

// When ChooseExportFile is set it answers instead of the dialog, and no suffix is added to its
// answer. An empty result means no file, and callers then do nothing. Any other result is trimmed,
// and its folder becomes the start of the next proposal.
QString TChartForm::AskExportFile(const QString& title, const QString& proposed,
                                  const QString& filters) {
    QString name;
    if (ChooseExportFile) {
        name = ChooseExportFile(proposed, filters);
    } else {
        QString chosenFilter;
        name = QFileDialog::getSaveFileName(this, title, proposed, filters, &chosenFilter);
        // A name typed without a suffix takes the one of the file type chosen.
        const auto open = chosenFilter.lastIndexOf(QStringLiteral("(*."));
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && open >= 0)
            name += chosenFilter.mid(open + 2).chopped(1);
    }
    name = name.trimmed();
    if (!name.isEmpty())
        exportFolder_ = QFileInfo(name).absolutePath();
    return name;
}

bool TChartForm::ExportCsv(const QString& fileName) {
    // Builds the whole CSV text in memory under a wait cursor, using the regional decimal
    // separator, and then writes it in one go. fromRawData does not copy the bytes, which is why
    // text must stay alive until WriteWhole returns.
    const RecordingCsvLayout layout = CsvLayout();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string text = RecordingCsv(layout, acquisition_, DecimalSeparator());
    QApplication::restoreOverrideCursor();
    return WriteWhole(fileName, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// Encodes the picture into memory first, so a failed encoding never touches the file. In that case
// the reason shown is just "PNG".
bool TChartForm::WritePng(const QImage& picture, const QString& fileName) {
    // The part of the window the print takes, without the blank margin the page leaves.
    const QImage shown =
        picture.copy(0, 0, picture.width() - PrintCutRight, picture.height() - PrintCutBottom);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!shown.save(&buffer, "PNG")) {
            ReportFileError(fileName, QStringLiteral("PNG"));
            return false;
        }
    }
    return WriteWhole(fileName, bytes);
}

bool TChartForm::ExportImage(const QString& fileName) {
    const PictureScope picture(*this); // the bar comes back whatever happens
    // The suffix alone decides the format: "pdf" in any letter case goes to the PDF writer. Every
    // other suffix gets PNG bytes.
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0)
        return RvSystemR.WritePdfFile(fileName);
    return WritePng(*printImage_, fileName);
}

void TChartForm::ExportDataClick() {
    // The action's text without its ellipsis character (U+2026) becomes the dialog title.
    const QString name = AskExportFile(ExportDataAction->text().remove(QChar(0x2026)),
                                       ProposedFileName(QStringLiteral("csv")), ChartText("Flt01"));
    if (!name.isEmpty())
        ExportCsv(TRvSystem::WithSuffix(name, TRvSystem::FileFormat::Csv));
}

void TChartForm::SaveImageClick() {
    // The two filters are joined with ";;", Qt's filter separator. The dialog then offers both
    // types, and the one chosen supplies a missing suffix.
    const QString filters = ChartText("Flt02") + QStringLiteral(";;") + ChartText("Flt03");
    const QString name = AskExportFile(SaveImageAction->text().remove(QChar(0x2026)),
                                       ProposedFileName(QStringLiteral("png")), filters);
    if (!name.isEmpty())
        ExportImage(TRvSystem::WithSuffix(name, TRvSystem::FileFormat::Png));
}

// childAt returns the deepest widget under the cursor, so a click on any descendant of a chart
// view also counts as a click on the chart. Data export is offered only when there is at least one
// sample; the picture can always be saved. Everywhere else the base class handles the menu.
void TChartForm::contextMenuEvent(QContextMenuEvent* event) {
    // Over one of the charts: the export menu.
    QWidget* under = childAt(mapFromGlobal(event->globalPos()));
    for (TChartView* view : Views()) {
        if (under != nullptr && (under == view || view->isAncestorOf(under))) {
            ExportDataAction->setEnabled(acquisition_.SampleCount() > 0);
            ChartMenu.popup(event->globalPos());
            event->accept();
            return;
        }
    }
    TForm::contextMenuEvent(event);
}

// The primary column is titled with the name of the output shown, or with the "Csv05" text when
// that name is empty. The caller chooses the translation key of the secondary column.
RecordingCsvLayout TChartForm::CsvTitles(std::string_view secondaryKey) const {
    RecordingCsvLayout layout;
    layout.SampleTitle = ChartText("Csv01").toStdString();
    layout.TimeTitle = ChartText("Csv02").toStdString();
    const QString output = OutputText();
    layout.PrimaryTitle = (output.isEmpty() ? ChartText("Csv05") : output).toStdString();
    layout.SecondaryTitle = ChartText(secondaryKey).toStdString();
    return layout;
}
