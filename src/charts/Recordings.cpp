/*
 * Lists the recordings in the recordings folder and lets the user open, delete or browse for
 * recording files. Refresh fills listed_ from ListRecordings, and FillList rebuilds the tree rows
 * in that same order, so a top-level row index is also an index into listed_; SelectedRows and
 * every button rely on this. Opening goes through OpenRecording, which inspects the file again and
 * reads it in full. It then loads the recording into the grafico or debug chart window, picked by
 * the header's window name, unless that window is acquiring. Refusals and failures go to
 * ReportException, and AskDelete and ChooseFile are function members that tests can replace.
 */
#include "charts/Recordings.h"

#include "charts/ChartForm.h"
#include "platform/Exception.h"
#include "platform/Regional.h"
#include "runtime/ErrorGuard.h"
#include "runtime/Fonts.h"
#include "runtime/Look.h"
#include "runtime/Translation.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The row's full path text is stored under this role on column ColWindow. FillList uses it to
// restore the selection by file rather than by row position.
constexpr int FileRole = Qt::UserRole;                   // the row's file, as text
constexpr int ButtonTop = 555;                           // the bottom row of buttons
constexpr int ButtonHeight = 47;                         // as the main window's, for a finger
// Only a header window equal to this name opens in the debug window; any other name goes to the
// grafico window.
const QString DebugWindowName = QStringLiteral("Debug"); // what the debug window records as

// Shows a refusal or an error in the application's message box.
void Report(const QString& text) {
    // The text is wrapped in an Exception so that refusals take the same reporting path as thrown
    // errors.
    ReportException(std::make_exception_ptr(Exception(text.toStdString())));
}

QString FileText(const fs::path& file) {
    return QDir::toNativeSeparators(RecordingPathText(file));
}

} // namespace

TRecordingsForm::TRecordingsForm(TChartForm& grafico, TChartForm& debug, QWidget* mainWindow)
    : TForm("TRecordingsForm", nullptr), grafico_(grafico), debug_(debug), mainWindow_(mainWindow) {
    setWindowTitle(QStringLiteral("Registrazioni"));
    SetBorderIcons(biSystemMenu);
    SetClientSize(ClientWidth, ClientHeight);

    // No is the default button, so pressing Enter at the question never deletes anything.
    AskDelete = [this](const QString& text) {
        QMessageBox box(QMessageBox::Question, windowTitle(), text,
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    // An empty string comes back when the dialog is cancelled, and SpeedButton3Click stops on it.
    ChooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    SetupControls();

    // The chart windows' "Apri registrazione…" opens this window; it goes with it.
    for (TChartForm* chart : {&grafico_, &debug_}) {
        // The destructor hides this action again, so the chart windows offer "Apri registrazione…"
        // only while this form exists.
        chart->OpenRecordingAction->setVisible(true);
        connect(chart->OpenRecordingAction, &QAction::triggered, this, Guarded([this] {
                    show();
                    raise();
                    activateWindow();
                }));
    }

    // Created after a language switch: take the active language's texts now.
    TTranslation::Global().ApplyTo(*this);
    // This runs after ApplyTo because the column captions and row texts come from Text lookups in
    // the active language.
    Retranslate();
}

TRecordingsForm::~TRecordingsForm() {
    for (TChartForm* chart : {&grafico_, &debug_})
        chart->OpenRecordingAction->setVisible(false);
}

void TRecordingsForm::SetupControls() {
    ListView1.setObjectName(QStringLiteral("ListView1"));
    // The list spans the width with 10-pixel margins and ends 10 pixels above the button row.
    ListView1.setGeometry(10, 10, ClientWidth - 20, ButtonTop - 20);
    ListView1.setColumnCount(ColumnCount);
    ListView1.setRootIsDecorated(false);
    ListView1.setUniformRowHeights(true);
    ListView1.setAllColumnsShowFocus(true);
    ListView1.setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1.setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1.setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1.setFont(FontByPoints(DesignFamily, 10));
    // Rows tall enough to be picked with a finger.
    ListView1.setStyleSheet(QStringLiteral("QTreeView::item { min-height: 30px; }"));
    ListView1.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView& header = *ListView1.header();
    header.setStretchLastSection(true);
    header.setSectionsMovable(false);
    // The loop stops before ColState, so the last width of 0 is never applied and the stretched
    // last section fills the rest.
    const int widths[ColumnCount] = {90, 165, 80, 85, 215, 0};
    for (int c = 0; c < ColState; ++c)
        ListView1.setColumnWidth(c, widths[c]);
    // The filter handles Delete, F5 and Escape on the list; see eventFilter.
    ListView1.installEventFilter(this);
    // Enter, a double-click (or a double tap) on a row opens it.
    connect(&ListView1, &QTreeWidget::activated, this, Guarded([this] { SpeedButton1Click(); }));
    connect(&ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    struct Button {
        QPushButton& button;
        const char* name;
        const char* caption;
        int left;
        int width;
        QStyle::StandardPixmap picture;
        void (TRecordingsForm::*click)();
    };
    // Each entry pairs a control with its handler as a member pointer, so one loop sets up and
    // connects all five buttons.
    const Button buttons[] = {
        {SpeedButton1, "SpeedButton1", "Apri", 10, 150, QStyle::SP_DialogOpenButton,
         &TRecordingsForm::SpeedButton1Click},
        {SpeedButton2, "SpeedButton2", "Elimina", 170, 150, QStyle::SP_TrashIcon,
         &TRecordingsForm::SpeedButton2Click},
        {SpeedButton3, "SpeedButton3", "Apri file…", 330, 170, QStyle::SP_DirOpenIcon,
         &TRecordingsForm::SpeedButton3Click},
        {SpeedButton4, "SpeedButton4", "Aggiorna", 510, 150, QStyle::SP_BrowserReload,
         &TRecordingsForm::SpeedButton4Click},
        {SpeedButton5, "SpeedButton5", "ESCI", ClientWidth - 10 - 150, 150,
         QStyle::SP_DialogCloseButton, &TRecordingsForm::SpeedButton5Click},
    };
    for (const Button& b : buttons) {
        SetupButton(b.button, b.name, QString::fromUtf8(b.caption),
                    QRect(b.left, ButtonTop, b.width, ButtonHeight));
        // Reachable with Tab as well: the list alone does not reach "Apri file…".
        b.button.setFocusPolicy(Qt::TabFocus);
        b.button.setAutoDefault(false);
        b.button.setIcon(style()->standardIcon(b.picture));
        b.button.setIconSize(QSize(24, 24));
        connect(&b.button, &QPushButton::clicked, this,
                Guarded([this, click = b.click] { (this->*click)(); }));
    }
    // Tab moves from the list through the buttons from left to right.
    setTabOrder(&ListView1, &SpeedButton1);
    setTabOrder(&SpeedButton1, &SpeedButton2);
    setTabOrder(&SpeedButton2, &SpeedButton3);
    setTabOrder(&SpeedButton3, &SpeedButton4);
    setTabOrder(&SpeedButton4, &SpeedButton5);
    // Apri and Elimina start disabled because nothing is selected yet.
    UpdateButtons();
}

void TRecordingsForm::FormShow() {
    // mainWindow_ is a QPointer and turns null once that window is destroyed, so this check covers
    // a deleted window as well.
    if (mainWindow_ != nullptr)
        move(mainWindow_->pos() + QPoint(20, 20));
    Refresh();
    ListView1.setFocus();
}

void TRecordingsForm::Retranslate() {
    CaptionColumns();
    // FillList reuses listed_ without reading the folder again; only the texts change.
    FillList(); // the windows and states in the language now active
}

void TRecordingsForm::CaptionColumns() {
    ListView1.setHeaderLabels(
        {Text("Col01"), Text("Col02"), Text("Col03"), Text("Col04"), Text("Col05"), Text("Col06")});
}

// ---- The list ----

void TRecordingsForm::Refresh() {
    listed_ = ListRecordings(RecordingsFolder());
    FillList();
}

QString TRecordingsForm::WindowText(const RecordingInfo& info) const {
    // A damaged recording's header cannot be relied on, so a dash stands in for the window name.
    if (info.State == RecordingState::Damaged)
        return QStringLiteral("—");
    if (info.Header.Window == DebugWindowName)
        return Text("Win02");
    if (info.Header.Window == QStringLiteral("Grafico"))
        return Text("Win01");
    // An unknown window name is shown exactly as recorded.
    return info.Header.Window;
}

QString TRecordingsForm::FaultText(const RecordingInfo& info) const {
    switch (info.Fault) {
    case RecordingFault::Unreadable: {
        // The system's reason closes the technical text: `cannot open "…": <reason>`.
        const qsizetype colon = info.Problem.lastIndexOf(QStringLiteral(": "));
        return Text("Dmg01").arg(colon >= 0 ? info.Problem.mid(colon + 2) : info.Problem);
    }
    case RecordingFault::NotAFile:
        return Text("Dmg02");
    case RecordingFault::NotARecording:
        return Text("Dmg03");
    case RecordingFault::OtherFormat:
        return Text("Dmg04");
    case RecordingFault::HeaderCutShort:
        return Text("Dmg05");
    case RecordingFault::HeaderDamaged:
        return Text("Dmg06");
    case RecordingFault::SamplesDamaged:
        return Text("Dmg07");
    case RecordingFault::None:
        break;
    }
    // RecordingFault::None, or a value not listed above, falls back to the raw Problem text.
    return info.Problem;
}

QString TRecordingsForm::NamedFault(const RecordingInfo& info) const {
    return QStringLiteral("\"%1\": %2")
        .arg(QString::fromStdString(info.File.filename().string()), FaultText(info));
}

QString TRecordingsForm::StateText(const RecordingInfo& info) const {
    switch (info.State) {
    case RecordingState::Finished:
        return Text("Sta01");
    case RecordingState::Recovered:
        return Text("Sta02");
    case RecordingState::Unfinished:
        // Live marks an unfinished recording that is still being written.
        return Text(info.Live ? "Sta04" : "Sta03");
    case RecordingState::Damaged:
        break;
    }
    // Only Damaged reaches this line, and its reason is appended through FaultText.
    return Text("Sta05").arg(FaultText(info));
}

void TRecordingsForm::FillList() {
    // The selection and the current row stay on their files.
    std::set<QString> selected;
    for (const QTreeWidgetItem* item : ListView1.selectedItems())
        selected.insert(item->data(ColWindow, FileRole).toString());
    const QTreeWidgetItem* current = ListView1.currentItem();
    const QString currentFile = current ? current->data(ColWindow, FileRole).toString() : QString();

    // Updates are disabled and signals blocked so that clearing and refilling fire no
    // itemSelectionChanged per row; UpdateButtons runs once at the end instead.
    ListView1.setUpdatesEnabled(false);
    const QSignalBlocker quiet(ListView1);
    ListView1.clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(listed_.size()));
    for (const RecordingInfo& info : listed_) {
        auto* item = new QTreeWidgetItem; // owned by the list once inserted below
        const bool damaged = info.State == RecordingState::Damaged;
        item->setText(ColWindow, WindowText(info));
        // The start is left blank for a damaged recording or an invalid start time.
        item->setText(ColStart, !damaged && info.Header.Start.isValid()
                                    ? DateTimeToStr(info.Header.Start.toLocalTime())
                                    : QString());
        item->setText(ColDuration,
                      damaged ? QString()
                              : TChartForm::ElapsedText(static_cast<int32_t>(info.Samples)));
        item->setText(ColSamples, damaged ? QString() : QString::number(info.Samples));
        item->setText(ColOutput, info.Header.OutputTitle);
        item->setText(ColState, StateText(info));
        item->setTextAlignment(ColDuration, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(ColSamples, Qt::AlignRight | Qt::AlignVCenter);
        const QString file = RecordingPathText(info.File);
        item->setData(ColWindow, FileRole, file);
        // The tooltip shows the path, plus the problem on a second line for a damaged recording.
        const QString tip = FileText(info.File) + (damaged ? '\n' + info.Problem : QString());
        for (int c = 0; c < ColumnCount; ++c)
            item->setToolTip(c, tip);
        // The state text is red for damaged recordings and green for ones being recorded.
        if (damaged)
            item->setForeground(ColState, QColor(176, 0, 0));
        else if (info.Live)
            item->setForeground(ColState, QColor(0, 128, 0));
        rows.append(item);
    }
    // All rows are inserted in one call after they are built, so row i lines up with listed_[i].
    ListView1.addTopLevelItems(rows);
    for (QTreeWidgetItem* item : rows) {
        const QString file = item->data(ColWindow, FileRole).toString();
        if (selected.count(file) != 0)
            item->setSelected(true);
        // NoUpdate moves the current row without changing the selection that was just restored.
        if (file == currentFile)
            ListView1.setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    // When the previous current file is gone, the first row becomes current.
    if (ListView1.currentItem() == nullptr && !rows.isEmpty())
        ListView1.setCurrentItem(rows.front(), 0, QItemSelectionModel::NoUpdate);
    ListView1.setUpdatesEnabled(true);
    UpdateButtons();
}

std::vector<int> TRecordingsForm::SelectedRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : ListView1.selectedItems()) {
        const int row = ListView1.indexOfTopLevelItem(item);
        // This also skips items that are not top-level (-1) and any row beyond listed_.
        if (row >= 0 && static_cast<size_t>(row) < listed_.size())
            rows.push_back(row);
    }
    // The rows are sorted so that rows.front() is the first selected row in list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TRecordingsForm::UpdateButtons() {
    const bool any = !ListView1.selectedItems().isEmpty();
    SpeedButton1.setEnabled(any);
    SpeedButton2.setEnabled(any);
}

bool TRecordingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the list are handled here; everything else goes to the base filter.
    if (watched == &ListView1 && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        try {
            if (key.key() == Qt::Key_Delete) {
                SpeedButton2Click();
                return true;
            }
            if (key.key() == Qt::Key_F5) {
                SpeedButton4Click();
                return true;
            }
            if (key.key() == Qt::Key_Escape) {
                SpeedButton5Click();
                return true;
            }
        } catch (...) {
            ReportException(std::current_exception());
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

// ---- The buttons ----

void TRecordingsForm::SpeedButton1Click() {
    std::vector<int> rows = SelectedRows();
    QTreeWidgetItem* current = ListView1.currentItem();
    const int currentRow = current ? ListView1.indexOfTopLevelItem(current) : -1;
    // The current row is put in front so that it opens in preference. A duplicate entry does no
    // harm because only front() is used.
    if (currentRow >= 0 && current->isSelected())
        rows.insert(rows.begin(), currentRow);
    if (rows.empty())
        return;
    // Only one recording opens, even when several rows are selected.
    const RecordingInfo& info = listed_[static_cast<size_t>(rows.front())];
    if (info.State == RecordingState::Damaged) {
        Report(Text("Msg01").arg(NamedFault(info)));
        return;
    }
    OpenRecording(info.File);
}

bool TRecordingsForm::OpenRecording(const fs::path& file) {
    // The file is inspected again because it may have changed or vanished since it was listed.
    const RecordingInfo info = InspectRecording(file);
    if (info.State == RecordingState::Damaged) {
        Report(Text("Msg01").arg(NamedFault(info)));
        return false;
    }
    QString why;
    // On failure, `why` receives the technical reason, which is reported as it is.
    const std::optional<Recording> recording = ReadRecording(file, &why);
    if (!recording) { // it changed since: the technical reason is all there is
        Report(Text("Msg01").arg(why));
        return false;
    }
    const bool debug = recording->Header.Window == DebugWindowName;
    TChartForm& window = debug ? debug_ : grafico_;
    const QString windowName = Text(debug ? "Win02" : "Win01");
    // The load is refused while that window is acquiring, so a running acquisition is never
    // replaced; a false from LoadRecording is refused the same way.
    if (window.Samples().Acquiring() || !window.LoadRecording(*recording)) {
        Report(Text("Msg02").arg(windowName));
        return false;
    }
    // Shown in this run: the housekeeping keeps it while the program runs.
    HoldForThisRun(file);
    window.show();
    window.raise();
    window.activateWindow();
    return true;
}

void TRecordingsForm::SpeedButton2Click() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // One being recorded stays, whoever records it; asked again now, not as listed.
    std::vector<fs::path> files;
    QStringList live;
    for (const int row : rows) {
        const RecordingInfo& listed = listed_[static_cast<size_t>(row)];
        // Short-circuit: a row already listed as Live skips the re-inspection, and the others are
        // checked again to catch recordings started since the listing.
        if (listed.Live || InspectRecording(listed.File).Live)
            live << FileText(listed.File).section(QDir::separator(), -1);
        else
            files.push_back(listed.File);
    }
    if (!live.isEmpty())
        Report(Text("Msg05").arg(live.join(QStringLiteral(", "))));
    if (files.empty())
        return;
    // A single file gets Msg03; several get Msg04 with their count.
    const QString question = files.size() == 1
                                 ? Text("Msg03")
                                 : Text("Msg04").arg(static_cast<qulonglong>(files.size()));
    // Without an AskDelete function, nothing is deleted.
    if (!AskDelete || !AskDelete(question))
        return;
    QStringList failed;
    for (const fs::path& file : files) {
        std::error_code ec;
        // fs::remove returns false with no error when the file is already gone, so only a set
        // error code counts as a failure.
        if (!fs::remove(file, ec) && ec)
            failed << Text("Msg06").arg(FileText(file), QString::fromStdString(ec.message()));
    }
    // The selection is cleared first so that FillList restores no selection after the deletion.
    ListView1.clearSelection();
    Refresh();
    if (!failed.isEmpty())
        Report(failed.join('\n'));
}

void TRecordingsForm::SpeedButton3Click() {
    // The dialog starts in the last folder used, or else in the recordings folder.
    QString folder = lastFolder_;
    if (folder.isEmpty())
        folder = RecordingPathText(RecordingsFolder());
    const QString name =
        ChooseFile ? ChooseFile(Text("Dlg01"), folder, Text("Flt01")).trimmed() : QString();
    if (name.isEmpty())
        return;
    // The folder is remembered even when the chosen file is then refused.
    lastFolder_ = QFileInfo(name).absolutePath();
    // QFile::encodeName converts the name into the local 8-bit encoding used for file names.
    const fs::path file(QFile::encodeName(name).toStdString());
    const RecordingInfo info = InspectRecording(file);
    if (info.State == RecordingState::Damaged) {
        Report(Text("Msg01").arg(NamedFault(info)));
        return;
    }
    OpenRecording(file);
}

void TRecordingsForm::SpeedButton4Click() {
    Refresh();
}

void TRecordingsForm::SpeedButton5Click() {
    close(); // only hides
}
