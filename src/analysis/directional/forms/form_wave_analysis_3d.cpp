/*
 * Runs the directional analysis window from input to drawing. Edits, the file dialog, a hand-over
 * or a project fill Inputs; a start checks them, builds one record per file and gives these to a
 * TDirectionalRun, whose hooks and polls bring finished files back into the result arrays. Those
 * arrays feed two hidden tables, two list views and two charts, one set for BDM and one for MLM,
 * mostly chosen by a bool argument. A chart choice runs from file to graph type to level and ends
 * in DrawChart. Changed inputs hide the results and discard the built report.
 */
#include "analysis/directional/forms/form_wave_analysis_3d.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <tuple>

#include "analysis/directional/directional_hand_over.h"
#include "analysis/directional/directional_options.h"
#include "analysis/directional/directional_split_line.h"
#include "analysis/directional/forms/directional_rose_plot.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "analysis/directional/forms/gauge_setup_window.h"
#include "analysis/directional/gauge_setup.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "datafiles/waf_file.h"
#include "datafiles/zip_members.h"
#include "numeric/target_spectrum.h"
#include "presentation/edit_rules.h"
#include "presentation/main_window_values.h"
#include "presentation/per_file_values.h"
#include "presentation/result_units.h"
#include "presentation/series_text.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_legend.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/charts/surface_3d_plot.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/column_units.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/invalid_input.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/window_frame.h"

namespace {

// Tool tip of a target under "Open Selected Channels In:" whose hook was not set when the menu was
// built.
constexpr const char* kNotAvailable = "Not available in this version";
// Set once on the level box, so it also shows while that box lists the plot modes of the 3D
// spectrum instead of levels.
constexpr const char* kLevelHint =
    "Post processing level.\rLevel 1: Main directions are calculated as mean values. Directional "
    "spreading are calculated as standard deviation.\rLevel2: As Level 1, except that directional "
    "spreading functions are truncated at 2 times the spreading calculated from Level 1.\rLevel3: "
    "Directional spreading are calculated by least-square fitting to Mitsuyasu type spreading "
    "function. Main directions are taken as Level 2 results";
// With "All Files (*)" chosen, ChooseSaveFile finds no "*." to take an extension from, and
// ChooseSaveFileIn then adds its default one.
constexpr const char* kTextFilter = "Text Document (*.txt);;All Files (*)";
// The patterns are more than display text: ChooseSaveFile cuts the extension for a bare name out
// of the chosen entry, so a new picture format needs its "*.ext" here.
constexpr const char* kGraphFilter =
    "PNG picture (*.png);;Bitmap (*.bmp);;JPEG picture (*.jpg);;PDF (*.pdf);;"
    "SVG vector picture (*.svg)";

std::string Text(const QLineEdit* e) { return EditText(e); }
void SetText(QLineEdit* e, const std::string& t) { SetEditText(e, t); }
// The result becomes the exit handler's own: false means the text was refused, and
// MoveFocusToStart then stops a save.
bool Finish(QLineEdit* e, const TEditCheck& r) { return ShowEditCheck(e, r); }
// Used for values that could be read but lie outside their range; the handlers return its result
// as theirs.
bool Warn(QLineEdit* e, const std::string& message) { return RefuseEdit(e, message); }

// The input rows, in panel order.
enum TRow {
  // The values index kRows and kRowFields alike. A row added here needs an entry at the same
  // position in both tables, or widgets end up in the wrong fields of the window.
  RowDataFiles,
  RowHeadlines,
  RowSampleFreq,
  RowLengthScale,
  RowWaterDepth,
  RowSkipStart,
  RowSkipEnd,
  // Stays last: its value, 7, sizes both tables and the local row array in BuildInputPanel.
  RowCount
};
// Entries stand in TRow order. The number in an entry matches the digits in the name of its
// Details button, for example 5 for the sample frequency and ButtonDetails5. The default texts "1"
// and "0" are the ones the constructor also puts into Inputs.
const TInputRowSpec kRows[RowCount] = {
    kDataFilesRowSpec,
    {"Number of Headlines", "LabelNumberOfHeadLines", "EditNoHeadlines", "",
     "Number of headlines in text file", 1, "Click to specify number of headlines for each file"},
    {"Sample Frequency [Hz]", "LabelSampleFreq", "EditSampleFreq", "", "Sample frequency in Hz", 5,
     "Click to specify sample frequency for each file"},
    {"Length Scale (Prototype/Model)", "LabelLengthScale", "EditLengthScale", "1",
     "Overall lengthscale (length in prototype divided by length in model). Froude scaling is "
     "used",
     12, "Click to specify length scale for each file"},
    {"Water Depth [m]", "LabelWaterDepth", "EditWaterDepth", "", "Water depth in meters", 11,
     "Click to specify water depth for each file"},
    {"Number of Data Points to Skip at Start", "LabelSkipStart", "EditPointsToSkipStart", "0",
     "Number of points to skip in the beginning of the timeseries (-1 for automatic). Useful if "
     "the data acquisition has been started when the wave field is not yet fully developed.",
     14, "Click to specify data points to skip for each file"},
    {"Number of Data Points to Skip at End", "LabelSkipEnd", "EditPointsToSkipEnd", "0",
     "Number of points to skip in the end of the timeseries (-1 for automatic). Useful if the data "
     "acquisition has been running when the wave field is not fully developed anymore.",
     15, "Click to specify data points to skip for each file"},
};

// The settings of the 3D window: the program's settings file, group "3DWaveAnalysis".
class TDirectionalSettingsStore : public TOptionsStore {
 public:
  // Takes over the settings object. A null pointer is accepted: reads then find nothing and writes
  // are dropped, so callers need no check of their own.
  explicit TDirectionalSettingsStore(std::unique_ptr<QSettings> s) : s_(std::move(s)) {}
  // Returns nullopt for a key that is not stored, which keeps a missing setting apart from one
  // stored as an empty text.
  std::optional<std::string> Read(const std::string& name) override {
    const QString key = Key(name);
    if (!s_ || !s_->contains(key)) return std::nullopt;
    return s_->value(key).toString().toStdString();
  }
  // Values are kept as text, whatever the type of the option, in the form in which Read returns
  // them.
  void Write(const std::string& name, const std::string& text) override {
    if (s_) s_->setValue(Key(name), QString::fromStdString(text));
  }
  // QSettings may hold changes back for a while; sync writes them out at the moment the store is
  // dropped.
  ~TDirectionalSettingsStore() override {
    if (s_) s_->sync();
  }

 private:
  // The slash makes QSettings place the value inside the group, so equal names in other groups do
  // not collide.
  static QString Key(const std::string& name) {
    return QString(kDirectionalSettingsGroup) + "/" + QString::fromStdString(name);
  }
  // Owned, and null when no settings could be opened, which is why each use tests it.
  std::unique_ptr<QSettings> s_;
};

// The returned store itself is never null, even if HostOpenSettings gives nothing; it is then an
// empty store that forgets what is written to it.
std::unique_ptr<TOptionsStore> OpenDirectionalSettings() {
  return std::make_unique<TDirectionalSettingsStore>(HostOpenSettings());
}

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// The window's fields of each row: edit, label and Details button.
using W = TFormWaveAnalysis3D;
// Member pointers let BuildInputPanel store the widgets of each row in one loop. The order is that
// of TRow. The data file row has null entries because the window keeps no label or Details button
// for it.
const std::tuple<QLineEdit * W::*, QLabel * W::*, QPushButton * W::*> kRowFields[RowCount] = {
    {&W::EditDataFiles, nullptr, nullptr},
    {&W::EditNoHeadlines, &W::LabelNumberOfHeadLines, &W::ButtonDetails1},
    {&W::EditSampleFreq, &W::LabelSampleFreq, &W::ButtonDetails5},
    {&W::EditLengthScale, &W::LabelLengthScale, &W::ButtonDetails12},
    {&W::EditWaterDepth, &W::LabelWaterDepth, &W::ButtonDetails11},
    {&W::EditPointsToSkipStart, &W::LabelSkipStart, &W::ButtonDetails14},
    {&W::EditPointsToSkipEnd, &W::LabelSkipEnd, &W::ButtonDetails15},
};

// The object name of the control a check points at, by TDirectionalControl.
const char* const kControlNames[] = {nullptr,
                                     "EditDataFiles",
                                     "EditNoHeadlines",
                                     "EditSampleFreq",
                                     "EditWaterDepth",
                                     "EditLengthScale",
                                     "EditPointsToSkipStart",
                                     "EditPointsToSkipEnd",
                                     "ButtonWaveGaugeSetup"};

}  // namespace

// Exists from the start of a run until EndRun or the destructor takes it away. PollRun reads a
// null run_ as "no run", so late timer ticks and queued wakes do nothing.
struct TFormWaveAnalysis3D::TRunState {
  std::unique_ptr<TDirectionalRun> Run;
};

// Builds the widgets first and fills the state afterwards, because the closing calls reach into
// both. ClearListViewsAndAddDefaultColumns needs the list views and the options already read;
// UpdateMenuStartStopCalc needs the charts, the groups and the report actions. A new widget that
// one of these touches has to be created above them.
TFormWaveAnalysis3D::TFormWaveAnalysis3D(QWidget* parent) : TAnalysisWindow(parent) {
  setObjectName("FormWaveAnalysis3D");
  setWindowTitle("3D Wave Analysis");
  // The save prompts of this window go through this one function, so replacing it redirects them
  // together. It starts in SaveDialogDir when a caller has set that for the moment, otherwise in
  // DefaultTableDir, and returns an empty text when the user cancels.
  ChooseSaveFile = [this](const QString& caption, const QString& filter) {
    const std::string& dir = SaveDialogDir.empty() ? DefaultTableDir : SaveDialogDir;
    QString selected;
    QString name =
        QFileDialog::getSaveFileName(this, caption, QString::fromStdString(dir), filter, &selected);
    // A name typed without extension takes that of the chosen filter ("(*.png)").
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
      const int star = selected.indexOf("*.");
      if (star >= 0) {
        // For the filter "PNG picture (*.png)" the text after "*." is "png)"; cutting at the first
        // bracket, semicolon or space leaves "png", so "rose" becomes "rose.png". A filter with
        // several patterns gives its first one. "All Files (*)" holds no "*." and leaves the name
        // as typed.
        QString ext = selected.mid(star + 2);
        const int end = ext.indexOf(QRegularExpression("[) ;]"));
        if (end >= 0) ext.truncate(end);
        if (!ext.isEmpty() && ext != "*") name += "." + ext;
      }
    }
    return name.toStdString();
  };
  BuildInputPanel();
  GroupBoxOutputBDM = BuildOutputGroup(true);
  GroupBoxOutputMLM = BuildOutputGroup(false);
  auto* outputs = new QSplitter(Qt::Vertical, this);
  outputs->setObjectName("OutputSplitter");
  outputs->setChildrenCollapsible(false);
  outputs->addWidget(GroupBoxOutputBDM);
  outputs->addWidget(GroupBoxOutputMLM);
  // Both groups stay hidden until a run or a project lays them out. ToProject later reads this
  // hidden flag to decide whether there are results worth storing.
  GroupBoxOutputBDM->hide();
  GroupBoxOutputMLM->hide();
  BuildWindowLayout(outputs);

  MainMenuGaugeArraySetup = new QAction("&Gauge Array Setup", this);
  BuildCalculationMenu({MainMenuGaugeArraySetup}, false);
  Report1 = new QMenu("&Report", this);
  MainMenuPreviewReport =
      Report1->addAction("&Preview Report", this, &TFormWaveAnalysis3D::MainMenuPreviewReportClick);
  MainMenuPrintReport =
      Report1->addAction("P&rint Report...", this, &TFormWaveAnalysis3D::MainMenuPrintReportClick);
  MainMenuSaveReport =
      Report1->addAction("&Save", this, &TFormWaveAnalysis3D::MainMenuSaveReportClick);
  MainMenuSaveReportAsPDF =
      Report1->addAction("Save &As PDF", this, &TFormWaveAnalysis3D::MainMenuSaveReportAsPDFClick);
  MainMenuSaveReportAsText =
      Report1->addAction("Save As Text", this, &TFormWaveAnalysis3D::MainMenuSaveReportAsTextClick);
  Report1->addSeparator();
  MainMenuReportOptions =
      Report1->addAction("&Options...", this, &TFormWaveAnalysis3D::MainMenuReportOptionsClick);
  // The options entry belongs to this list but not to the entries that UpdateMenuStartStopCalc
  // switches, so the page range and footer texts can be set without any results.
  ReportActions = {MainMenuPreviewReport,   MainMenuPrintReport,      MainMenuSaveReport,
                   MainMenuSaveReportAsPDF, MainMenuSaveReportAsText, MainMenuReportOptions};
  // One dialog is kept for the life of the window. MainMenuReportOptionsClick therefore gives it a
  // fresh host and resets its result at each opening.
  FormQROptions = new TFormQROptions3DWaveAnalysis(this);
  connect(MainMenuGaugeArraySetup, &QAction::triggered, this,
          &TFormWaveAnalysis3D::ButtonWaveGaugeSetupClick);
  SetUpRunPoll([this] { PollRun(); });

  // Also made once and opened again and again; ButtonWaveGaugeSetupClick hands it the present
  // files and options each time.
  FormWaveGauge = new TFormWaveGaugeSetUp(this);

  // FormCreate: the report texts of one file, the options from the settings (checked).
  Inputs.ProjectInfoTitle = {""};
  Inputs.ProjectInfoDrawnBy = {""};
  Inputs.ProjectInfoDate = {TodayText()};
  Inputs.ProjectInfoRemarks = {""};
  // Must agree with the default texts in kRows. WriteEditTexts copies Inputs over the edits
  // without asking, so a different value here would replace the default the user sees.
  Inputs.EditLengthScale = "1";
  Inputs.EditPointsToSkipStart = Inputs.EditPointsToSkipEnd = "0";
  // Takes the program's present plot mode into the remembered one before any chart data is built.
  SetupBDMChartSeries();
  SetupMLMChartSeries();
  // The defaults go in first, so the stored options are read on top of a completely filled
  // Options.
  DefaultMoreOptions(Options);
  if (std::unique_ptr<TOptionsStore> store = OpenDirectionalSettings())
    ReadDirectionalOptions(*store, Options);
  ClearListViewsAndAddDefaultColumns();
  // With true the groups are left alone. The result arrays are still empty, so the report commands
  // end up disabled.
  UpdateMenuStartStopCalc(true);
  FitInputBox();
  resize(OpeningSize());
}

// The exits are detached first: an edit that loses the focus while it is destroyed would otherwise
// run its check on a window that is partly gone. The run is dropped here, while the window is
// still whole, because its hooks capture this.
TFormWaveAnalysis3D::~TFormWaveAnalysis3D() {
  DetachEditExits(this);
  RunTimer.stop();
  run_.reset();  // every worker is given up and joined
}

// Sets the start folder for one prompt and clears it again, so that a later prompt without a
// folder of its own falls back to DefaultTableDir. An extension is added in two stages:
// ChooseSaveFile takes it from the filter, and DefaultExt fills in where the filter had none, so
// "table" under "All Files (*)" becomes "table.txt". An empty result means cancelled and gets no
// extension.
std::string TFormWaveAnalysis3D::ChooseSaveFileIn(const std::string& Folder, const QString& Caption,
                                                  const QString& Filter,
                                                  const std::string& DefaultExt) {
  SaveDialogDir = Folder;
  std::string name = ChooseSaveFile(Caption, Filter);
  SaveDialogDir.clear();
  if (!name.empty() && std::filesystem::path(name).extension().empty()) name += "." + DefaultExt;
  return name;
}

// Adds the rows from kRows first and then hands their widgets to the window's fields through
// kRowFields. The lists and connections further down use those fields, so they must come after the
// second loop.
void TFormWaveAnalysis3D::BuildInputPanel() {
  BuildInputBox();
  EditChanged = [this] { EditChange(); };
  DetailsClicked = [this](QPushButton* b) { ShowDetailsClick(b); };
  TInputRow rows[RowCount];
  for (int r = 0; r < RowCount; ++r) {
    rows[r] = AddInputRow(kRows[r]);
    // "Show file" has a row of its own below the data files.
    if (r == RowDataFiles) {
      ButtonShowFile = MakePanelButton("ButtonShowFile", "Show file", "Show the data file");
      auto* showFile = new QWidget(ScrollPanel);
      auto* h = new QHBoxLayout(showFile);
      h->setContentsMargins(0, 0, 0, 0);
      h->addStretch(1);
      ButtonShowFile->setParent(showFile);
      h->addWidget(ButtonShowFile);
      InputRows->addRow(showFile);
    }
  }
  for (int r = 0; r < RowCount; ++r) {
    // The table entry names the fields and the widgets come from the row with the same number.
    // Null label or Details entries are skipped, as in the data file row.
    const auto& [edit, label, details] = kRowFields[r];
    this->*edit = rows[r].Edit;
    if (label) this->*label = rows[r].Label;
    if (details) this->*details = rows[r].Details;
  }
  ButtonBrowseFiles = AddRowButton(rows[RowDataFiles], "ButtonBrowseFiles", "Browse",
                                   "Browse for files (allows multiple file selection)");
  ButtonWaveGaugeSetup = MakePanelButton("ButtonWaveGaugeSetup", "Gauge Array Setup",
                                         "Click to edit wave gauge layout");
  AddRunButtons(ButtonWaveGaugeSetup);
  // These edits turn read-only during a run. Except for the file name, they are also applied again
  // to the files whenever the file list changes.
  tag100_ = {EditDataFiles,  EditNoHeadlines,       EditSampleFreq,     EditLengthScale,
             EditWaterDepth, EditPointsToSkipStart, EditPointsToSkipEnd};
  // Maps each edit to its check. The check runs when editing ends, when a new file list is taken
  // over and before a project is saved; false means that the text was refused.
  exitHandlers_ = {
      {EditDataFiles, [this] { return EditDataFilesExit(); }},
      {EditNoHeadlines, [this] { return EditNoHeadlinesExit(); }},
      {EditSampleFreq, [this] { return EditSampleFreqExit(); }},
      {EditLengthScale, [this] { return EditLengthScaleExit(); }},
      {EditWaterDepth, [this] { return EditWaterDepthExit(); }},
      {EditPointsToSkipStart, [this] { return EditPointsToSkipStartExit(); }},
      {EditPointsToSkipEnd, [this] { return EditPointsToSkipEndExit(); }},
  };
  for (auto& [e, handler] : exitHandlers_) {
    // The lambda needs a copy of its own, since a structured binding cannot be captured in C++17.
    // Its result is dropped here; a caller that has to know about a refusal goes through
    // RunExitHandler.
    auto h = handler;
    connect(e, &QLineEdit::editingFinished, this, [h] { h(); });
  }
  connect(ButtonBrowseFiles, &QPushButton::clicked, this,
          &TFormWaveAnalysis3D::ButtonBrowseFilesClick);
  connect(ButtonShowFile, &QPushButton::clicked, this, &TFormWaveAnalysis3D::ButtonShowFileClick);
  connect(ButtonWaveGaugeSetup, &QPushButton::clicked, this,
          &TFormWaveAnalysis3D::ButtonWaveGaugeSetupClick);
  AttachRecentFiles(EditDataFiles, [this] { PopupMenuRecentFilesPopup(); });
}

// Called once for each method. The widgets are built as locals and then stored in the BDM or MLM
// fields, and the menus are built last because they look their chart and table up in those fields.
QGroupBox* TFormWaveAnalysis3D::BuildOutputGroup(bool BDM) {
  auto* group = new QGroupBox(BDM ? "Output - BDM" : "Output - MLM", this);
  group->setObjectName(BDM ? "GroupBoxOutputBDM" : "GroupBoxOutputMLM");
  auto* pages = new QTabWidget(group);
  auto* table = new TSortListView;
  table->setObjectName(BDM ? "ListViewBDM" : "ListViewMLM");
  // Without this flag FillListViewFromTemp would leave the rows unsorted, whatever the sort
  // column.
  table->Sorted = true;
  table->setToolTip("Click right mouse button for more options.");
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* tablePage = new QWidget;
  auto* tv = new QVBoxLayout(tablePage);
  tv->addWidget(table);
  tv->addWidget(new QLabel("Red = Critical warnings, Yellow = Warnings, Green = No warnings"));
  pages->addTab(tablePage, "Table");
  auto* graphPage = new QWidget;
  auto* chart = new TMarelogChart(graphPage);
  chart->setObjectName(BDM ? "ChartBDM" : "ChartMLM");
  chart->setToolTip("Click right mouse button for more options. Use left mouse button to zoom");
  chart->setMinimumHeight(ScaleDimension(120));
  // The 2D graphs: densities without exponent form, reflection coefficients with 2 decimals.
  TMarelogChart::SetAxisLabelFormat(chart->LeftAxis(), 0, 10);  // "#,##0.##########"
  TMarelogChart::SetAxisLabelFormat(chart->RightAxis(), 2, 2);  // "#,##0.00"
  // Lets the window see the chart's resize and show events, after which eventFilter squares the
  // rose again.
  chart->installEventFilter(this);
  PlaceLegendBelowPlot(chart, 2);
  // Belongs to the chart, because a QCustomPlot plottable registers with the plot of its axes.
  // DrawChart clears and hides it instead of removing it, so RoseBDM and RoseMLM stay valid.
  auto* rose = new TDirectionalRosePlot(chart->BottomAxis(), chart->LeftAxis());
  auto* file = new QComboBox;
  file->setToolTip("Select data file to plot");
  auto* type = new QComboBox;
  type->setToolTip("Change graph type");
  // The position in this list is the graph type that DrawChart, ComboBoxGraphTypeChange and
  // ChartResize test as 0 to 3, and that projects store. Changing the order would change the
  // meaning of saved projects.
  type->addItems({"3D spectrum", "Spectral density and reflection coefficients",
                  "Main directions and spreading", "Overall spreading function"});
  auto* level = new QComboBox;
  SetControlHint(level, kLevelHint);
  auto* levelLabel = new QLabel("Plot Mode");
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Select File"));
  controls->addWidget(file, 1);
  controls->addWidget(new QLabel("Type"));
  controls->addWidget(type, 1);
  controls->addWidget(levelLabel);
  controls->addWidget(level);
  auto* openGl = new QCheckBox("Open GL");
  openGl->setObjectName(BDM ? "CheckBoxBDMOpenGL" : "CheckBoxMLMOpenGL");
  openGl->setEnabled(false);
  openGl->setToolTip(
      "No OpenGL view: the 3D surface is drawn in software, the same on screen, in saved "
      "pictures and in print. Drag with the left mouse button to turn it.");
  controls->addWidget(openGl);
  (BDM ? CheckBoxBDMOpenGL : CheckBoxMLMOpenGL) = openGl;
  connect(openGl, &QCheckBox::clicked, this, [this, BDM] { CheckBoxOpenGLClick(BDM); });
  auto* gv = new QVBoxLayout(graphPage);
  gv->addLayout(controls);
  gv->addWidget(chart, 1);
  pages->addTab(graphPage, "Graph");
  (new QVBoxLayout(group))->addWidget(pages);
  connect(pages, &QTabWidget::currentChanged, this, [this] { PageControlBDMChange(); });
  // These fields must be set before BuildChartMenu and BuildTableMenu run below. The activated
  // signal of a QComboBox comes only from a choice by the user, so code that sets an index has to
  // call the matching change handler itself.
  if (BDM) {
    PageControlBDM = pages, ListViewBDM = table, ChartBDM = chart, RoseBDM = rose;
    ComboBoxBDMSelectDataFile = file, ComboBoxBDMGraphType = type, ComboBoxBDMLevel = level;
    LabelLevelBDM = levelLabel;
    connect(file, &QComboBox::activated, this,
            &TFormWaveAnalysis3D::ComboBoxBDMSelectDataFileChange);
  } else {
    PageControlMLM = pages, ListViewMLM = table, ChartMLM = chart, RoseMLM = rose;
    ComboBoxMLMSelectDataFile = file, ComboBoxMLMGraphType = type, ComboBoxMLMLevel = level;
    LabelLevelMLM = levelLabel;
    connect(file, &QComboBox::activated, this,
            &TFormWaveAnalysis3D::ComboBoxMLMSelectDataFileChange);
  }
  // The plot modes fit graph type 0, which is the one selected at first. ComboBoxGraphTypeChange
  // swaps the entries for levels where these are needed.
  level->addItems({"Surface", "Rose", "Color Grid"});
  connect(type, &QComboBox::activated, this, [this, BDM] { ComboBoxGraphTypeChange(BDM); });
  connect(level, &QComboBox::activated, this, [this, BDM] { ComboBoxLevelChange(BDM); });
  BuildChartMenu(BDM);
  BuildTableMenu(BDM);
  return group;
}

// Builds the context menu of one chart. The commands capture BDM or the chart itself, so both
// menus share this code while each acts on its own data. The export entries come from a table of
// captions and series positions.
void TFormWaveAnalysis3D::BuildChartMenu(bool BDM) {
  TMarelogChart* chart = BDM ? ChartBDM : ChartMLM;
  auto* menu = new QMenu(this);
  (BDM ? PopupMenuChartBDM : PopupMenuChartMLM) = menu;
  menu->addAction("Copy to Clipboard", this, [this, BDM] { CopyChartToClipboardClick(BDM); })
      ->setObjectName(BDM ? "PopUpBDMChartCopytoClipboard" : "PopUpMLMChartCopytoClipboard");
  QAction* save = menu->addAction("Save As...");
  save->setObjectName(BDM ? "PopUpBDMChartSaveAs" : "PopUpMLMChartSaveAs");
  connect(save, &QAction::triggered, this, [this, chart] {
    const std::string f = ChooseSaveFileIn(DefaultGraphDir, "Save As", kGraphFilter, "png");
    if (f.empty()) return;
    // The folder is remembered before the picture is written, so the next prompt starts there even
    // if writing fails.
    DefaultGraphDir = FolderWithSeparator(f);
    try {
      SaveChartToFile(chart, f);
    } catch (const EMarelogError& e) {
      ShowErrorMessage(e.what());
    }
  });
  menu->addAction("Print", this, [this, BDM] { PrintChartClick(BDM); })
      ->setObjectName(BDM ? "PopUpBDMChartPrint" : "PopUpMLMChartPrint");
  BuildTargetSpectrumMenu(BDM, menu);
  QAction* distribution = menu->addAction("Add Standard Distribution");
  distribution->setObjectName(BDM ? "PopUpBDMChartAddStandardDistribution"
                                  : "PopUpMLMChartAddStandardDistribution");
  connect(distribution, &QAction::triggered, this,
          [this, BDM] { AddStandardDistributionClick(BDM); });
  // The standard distribution belongs to the spreading function view (graph type 3) only.
  connect(menu, &QMenu::aboutToShow, this, [this, BDM, distribution] {
    distribution->setEnabled((BDM ? ComboBoxBDMGraphType : ComboBoxMLMGraphType)->currentIndex() ==
                             3);
  });
  menu->addAction("Export Data for All Files", this,
                  &TFormWaveAnalysis3D::ExportDataforAllFilesClick)
      ->setObjectName(BDM ? "ExportDataforAllFilesBDM" : "ExportDataforAllFilesMLM");
  QMenu* exports = menu->addMenu("Export Data for Selected File");
  // Position is the index of a series in the chart data, as ExportChartSeries expects it.
  struct TExport {
    const char* Caption;
    int Position;  // -1: the WAF file
  };
  // Positions 3 to 14 are four blocks of three levels: incident direction from 3, reflected
  // direction from 6, incident spreading from 9 and reflected spreading from 12. Reflected
  // spreading at level 2 is therefore 12 + 1 = 13. DrawChart computes the same positions, so both
  // have to change together.
  const std::vector<TExport> bdmExports = {
      {"3D Spectrum", bdm_series::Surface},
      {"Incident Spectrum", bdm_series::Incident},
      {"Reflected Spectrum", bdm_series::Reflected},
      {"Reflection Coefficient", bdm_series::RefCoef},
      {"WAF file for Sorvex", -1},
      {"Incident Main Direction (Level 1)", 3},
      {"Incident Main Direction (Level 2)", 4},
      {"Incident Main Direction (Level 3)", 5},
      {"Reflected Main Direction (Level 1)", 6},
      {"Reflected Main Direction (Level 2)", 7},
      {"Reflected Main Direction (Level 3)", 8},
      {"Incident Spreading (Level 1)", 9},
      {"Incident Spreading (Level 2)", 10},
      {"Incident Spreading (Level 3)", 11},
      {"Reflected Spreading (Level 1)", 12},
      {"Reflected Spreading (Level 2)", 13},
      {"Reflected Spreading (Level 3)", 14},
      {"Normalised Overall Spreading Function", bdm_series::Spreading}};
  // The MLM data has one set of directions and spreadings, not three levels, so its entries have
  // no level in the caption.
  const std::vector<TExport> mlmExports = {
      {"3D Spectrum", mlm_series::Surface},
      {"Incident Spectrum", mlm_series::Incident},
      {"Reflected Spectrum", mlm_series::Reflected},
      {"Reflection Coefficient", mlm_series::RefCoef},
      {"Incident Main Direction", mlm_series::MainDirInc},
      {"Incident Spreading", mlm_series::SpreadInc},
      {"Normalised Overall Spreading Function", mlm_series::Spreading},
      {"WAF file for Sorvex", -1}};
  for (const TExport& e : BDM ? bdmExports : mlmExports) {
    QAction* a = exports->addAction(e.Caption);
    // Copied out of the table, because the actions live on after the local export lists are gone.
    const int pos = e.Position;
    if (pos < 0) {
      connect(a, &QAction::triggered, this, [this, BDM] {
        // Two prompts follow each other. Cancelling this one gives an empty name, which goes on as
        // "no previous file"; cancelling the next one ends the export.
        const std::string previous =
            QFileDialog::getOpenFileName(this,
                                         "Previos WAF file. Select cancel for no previous file.")
                .toStdString();
        const std::string f = ChooseSaveFileIn(DefaultTableDir, "Save As", kTextFilter, "txt");
        if (f.empty()) return;
        DefaultTableDir = FolderWithSeparator(f);
        ExportWAFFile(BDM, f, previous);
      });
      continue;
    }
    connect(a, &QAction::triggered, this, [this, BDM, pos] {
      const std::string f = ChooseSaveFileIn(DefaultTableDir, "Save As", kTextFilter, "txt");
      if (f.empty()) return;
      DefaultTableDir = FolderWithSeparator(f);
      ExportChartSeries(BDM, pos, f);
    });
  }
  menu->addAction("Properties", this, [this, BDM] { ChartPropertiesClick(BDM); })
      ->setObjectName(BDM ? "ChartPropertiesBDM" : "ChartPropertiesMLM");
  chart->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(chart, &QWidget::customContextMenuRequested, this,
          [this, menu, chart](const QPoint& pos) {
            // Takes the focus away from an input edit. A QLineEdit with pending text then emits
            // editingFinished, so its check runs before a command of this menu does.
            setFocus();
            menu->popup(chart->mapToGlobal(pos));
          });
}

// Builds the context menu of one table. The commands that change what is shown alter a state of
// the window and then refill the view through FillListViewFromTemp; the hidden table is not
// touched.
void TFormWaveAnalysis3D::BuildTableMenu(bool BDM) {
  TSortListView* table = BDM ? ListViewBDM : ListViewMLM;
  auto* menu = new QMenu(this);
  (BDM ? PopupMenuListViewBDM : PopupMenuListViewMLM) = menu;
  connect(menu->addAction("Copy All"), &QAction::triggered, this,
          [table] { table->CopyAllToClipBoard(true); });
  connect(menu->addAction("Copy Selected"), &QAction::triggered, this,
          [table] { table->CopySelctedToClipBoard(false); });
  connect(menu->addAction("Save As..."), &QAction::triggered, this, [this, table] {
    const std::string f = ChooseSaveFileIn(DefaultTableDir, "Save As", kTextFilter, "txt");
    if (f.empty()) return;
    DefaultTableDir = FolderWithSeparator(f);
    try {
      table->WriteListViewToFile(f, true);
    } catch (const EMarelogError& e) {
      ShowErrorMessage(e.what());
    }
  });
  QAction* hideInc = menu->addAction(kHideIncident);
  QAction* hideRefl = menu->addAction(kHideReflected);
  connect(hideInc, &QAction::triggered, this, [this, BDM, hideInc] {
    // The state is the caption itself: kHideIncident means that the incident rows are showing and
    // can be hidden. One click turns it into kShowIncident, and the next one turns it back.
    // FillListViewFromTemp compares against the same constant.
    std::string& c = BDM ? HideIncidentBDM : HideIncidentMLM;
    c = c != kHideIncident ? kHideIncident : kShowIncident;
    hideInc->setText(QString::fromStdString(c));
    FillListViewFromTemp(BDM);
  });
  connect(hideRefl, &QAction::triggered, this, [this, BDM, hideRefl] {
    // Works like the incident entry, with a state of its own, so either kind of row can be hidden
    // without the other.
    std::string& c = BDM ? HideReflectedBDM : HideReflectedMLM;
    c = c != kHideReflected ? kHideReflected : kShowReflected;
    hideRefl->setText(QString::fromStdString(c));
    FillListViewFromTemp(BDM);
  });
  connect(menu->addAction("Reset order (no sorting)"), &QAction::triggered, this,
          [this, BDM, table] {
            // A negative column makes FillListViewFromTemp skip its sort, so the rows come in the
            // order of the hidden table.
            table->SortColumn = -1;
            FillListViewFromTemp(BDM);
          });
  // The hooks are asked here once, while the window is being built. A hook that is set later
  // leaves its entry disabled in this window, so the hooks have to be in place before the window
  // is created.
  QMenu* open = menu->addMenu("Open Selected Channels In:");
  for (const char* target :
       {"Show Signal", "Filtering", "Time Series Analysis", "Reflection Analysis"}) {
    QAction* a = open->addAction(target);
    if (std::string(target) == "Reflection Analysis" && OpenInReflectionAnalysisHook()) {
      connect(a, &QAction::triggered, this,
              [this, table] { OpenSelectedItemsInReflectionAnalysis(table); });
      continue;
    }
    if (std::string(target) == "Time Series Analysis" && OpenInTimeSeriesAnalysisHook()) {
      connect(a, &QAction::triggered, this,
              [this, table] { OpenSelectedItemsInTimeSeriesAnalysis(table); });
      continue;
    }
    if (std::string(target) == "Show Signal" && OpenInShowSignalHook()) {
      connect(a, &QAction::triggered, this,
              [this, table] { OpenSelectedItemsInShowSignal(table); });
      continue;
    }
    if (std::string(target) == "Filtering" && OpenInFilteringHook()) {
      connect(a, &QAction::triggered, this, [this, table] { OpenSelectedItemsInFiltering(table); });
      continue;
    }
    a->setEnabled(false);
    a->setToolTip(kNotAvailable);
  }
  // QMenu shows the tool tips of its actions only when told to; without this the reason for a
  // disabled entry would stay unseen.
  open->setToolTipsVisible(true);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QWidget::customContextMenuRequested, this,
          [this, menu, table, BDM, hideInc, hideRefl](const QPoint& pos) {
            // The captions are refreshed at each opening, because a new run or an opened project
            // changes the states without touching these actions.
            hideInc->setText(QString::fromStdString(BDM ? HideIncidentBDM : HideIncidentMLM));
            hideRefl->setText(QString::fromStdString(BDM ? HideReflectedBDM : HideReflectedMLM));
            menu->popup(table->mapToGlobal(pos));
          });
}

// ---------------------------------------------------------------------------------------------
// Inputs

void TFormWaveAnalysis3D::EditChange() { UpdateMenuStartStopCalc(false); }

// An edit that has no handler counts as accepted.
bool TFormWaveAnalysis3D::RunExitHandler(QLineEdit* Edit) {
  auto it = exitHandlers_.find(Edit);
  return it == exitHandlers_.end() ? true : it->second();
}

// Writes the text into the per-file values first and checks the range afterwards on the first
// file's value: -1 is refused, 0 passes. The range test is skipped when the edit is empty or when
// there are no files yet.
bool TFormWaveAnalysis3D::EditNoHeadlinesExit() {
  if (!Finish(EditNoHeadlines, ApplyIntegerTextToFiles(Text(EditNoHeadlines), Inputs.NoDataFiles,
                                                       Inputs.HeadLineNo)))
    return false;
  if (!Text(EditNoHeadlines).empty() && Inputs.NoDataFiles > 0 && !Inputs.HeadLineNo.empty() &&
      Inputs.HeadLineNo[0] < 0)
    return Warn(EditNoHeadlines, "Number of headlines must be greater than or equel to zero!");
  return true;
}

bool TFormWaveAnalysis3D::EditSampleFreqExit() {
  return Finish(EditSampleFreq,
                ApplyFloatTextToFiles(Text(EditSampleFreq), Inputs.NoDataFiles, Inputs.SampleFreq));
}

// Same two steps as for the headlines. The range test is written as "not greater than zero", so a
// NaN is refused together with zero and negative values.
bool TFormWaveAnalysis3D::EditLengthScaleExit() {
  if (!Finish(EditLengthScale,
              ApplyFloatTextToFiles(Text(EditLengthScale), Inputs.NoDataFiles, Inputs.LengthScale)))
    return false;
  if (!Text(EditLengthScale).empty() && Inputs.NoDataFiles > 0 && !Inputs.LengthScale.empty() &&
      !(Inputs.LengthScale[0] > 0.0))
    return Warn(EditLengthScale, "Length scale must be greater than zero!");
  return true;
}

// Depth follows the rule of the length scale and has to be above zero. The 0.0 that TakeHandOver
// stores for a file without a depth would not pass this test.
bool TFormWaveAnalysis3D::EditWaterDepthExit() {
  if (!Finish(EditWaterDepth,
              ApplyFloatTextToFiles(Text(EditWaterDepth), Inputs.NoDataFiles, Inputs.WaterDepth)))
    return false;
  if (!Text(EditWaterDepth).empty() && Inputs.NoDataFiles > 0 && !Inputs.WaterDepth.empty() &&
      !(Inputs.WaterDepth[0] > 0.0))
    return Warn(EditWaterDepth, "Water depth must be greater than zero!");
  return true;
}

// The lowest accepted value is -1, which stands for automatic; -2 is refused.
bool TFormWaveAnalysis3D::EditPointsToSkipStartExit() {
  if (!Finish(EditPointsToSkipStart,
              ApplyIntegerTextToFiles(Text(EditPointsToSkipStart), Inputs.NoDataFiles,
                                      Inputs.PointsToSkipStart)))
    return false;
  if (!Text(EditPointsToSkipStart).empty() && Inputs.NoDataFiles > 0 &&
      !Inputs.PointsToSkipStart.empty() && Inputs.PointsToSkipStart[0] < -1)
    return Warn(EditPointsToSkipStart,
                "Number of points must be greater than or equel to zero (or -1 for automatic)!");
  return true;
}

// Same limit as at the start of the series, applied to its own list of values.
bool TFormWaveAnalysis3D::EditPointsToSkipEndExit() {
  if (!Finish(EditPointsToSkipEnd,
              ApplyIntegerTextToFiles(Text(EditPointsToSkipEnd), Inputs.NoDataFiles,
                                      Inputs.PointsToSkipEnd)))
    return false;
  if (!Text(EditPointsToSkipEnd).empty() && Inputs.NoDataFiles > 0 &&
      !Inputs.PointsToSkipEnd.empty() && Inputs.PointsToSkipEnd[0] < -1)
    return Warn(EditPointsToSkipEnd,
                "Number of points must be greater than or equel to zero (or -1 for automatic)!");
  return true;
}

// The shown results are given up before the dialog opens, so they are gone even if the user then
// cancels it.
void TFormWaveAnalysis3D::ButtonBrowseFilesClick() {
  UpdateMenuStartStopCalc(false);
  RunAddFileDialog(this, Inputs.FilesTestParameters, ExecDialog,
                   [this](TFormAddFile* d) { ButtonAddFilesOKClick(d); });
}

// The order counts: the file list goes into Inputs first, then the texts of Inputs go into the
// edits, and then the checks spread those texts over the files. The file name edit is left out of
// that loop, because its check can load a file list and would lead back into this method. Disabled
// edits are left out too.
void TFormWaveAnalysis3D::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  TakeOverDirectionalFileList(Inputs, Dialog->FileList, TodayText());
  WriteEditTexts();
  // A common value shown in an edit goes into every file, new files included.
  for (QLineEdit* e : tag100_)
    if (e != EditDataFiles && e->isEnabled()) RunExitHandler(e);
  Dialog->accept();
  ShowDetailsButtons();
}

// Takes a typed file name as a new list of one file. An empty text passes, and so does one that
// contains " selected", which is treated as a summary of files and not as a name.
bool TFormWaveAnalysis3D::EditDataFilesExit() {
  const std::string text = Text(EditDataFiles);
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) return Warn(EditDataFiles, "The file must exist");
  // Leaving the edit without a change must not load the file again, as that would replace the
  // inputs set for it since.
  if (Inputs.FileNames.size() == 1 && Inputs.FileNames[0] == text) return true;
  HostAddRecentFile(text);
  TakeQueuedDataFiles({text});
  return true;
}

// Replaces the whole list. It goes through the same take-over as the file dialog, so edits,
// Details buttons and per-file values follow in the same way.
void TFormWaveAnalysis3D::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TakeFilesAsNewList(this, Files, [this](TFormAddFile* d) {
    // Every file of the hand-over is new: its inputs come from its header.
    Inputs.FileNames.clear();
    ButtonAddFilesOKClick(d);
  });
}

// Fills in gauges only for files that have none, so a layout entered by the user is kept. The loop
// stops at the shorter of the two lists. Results are invalidated only if at least one file really
// received gauges.
void TFormWaveAnalysis3D::TakeGaugesFromChannelTables() {
  bool taken = false;
  for (std::size_t f = 0; f < Inputs.WaveGaugeSetup.size() && f < Inputs.FilesTestParameters.size();
       ++f) {
    if (!Inputs.WaveGaugeSetup[f].empty()) continue;
    Inputs.WaveGaugeSetup[f] = GaugeSetupFromChannelTable(Inputs.FilesTestParameters[f]);
    taken = taken || !Inputs.WaveGaugeSetup[f].empty();
  }
  if (taken) EditChange();
}

void TFormWaveAnalysis3D::PopupMenuRecentFilesPopup() {
  FillRecentDataFilesMenu(PopupMenuRecentFiles, [this](const std::string& name) {
    // A picked name is an edit of the file name: the shown results are no longer valid.
    SetText(EditDataFiles, name);
    EditChange();
    // Setting a text from code does not make a QLineEdit emit editingFinished, so the check has to
    // be called here.
    EditDataFilesExit();
  });
}

// With several files the first one is shown. The typed text counts only while the list is still
// empty.
void TFormWaveAnalysis3D::ButtonShowFileClick() {
  ShowDataFileOnDesktop(Inputs.FileNames.empty() ? Text(EditDataFiles) : Inputs.FileNames[0]);
}

void TFormWaveAnalysis3D::ShowDetailsClick(QPushButton* Button) {
  // The start button doubles as the sign of a running calculation, because SetInputsEnabled
  // disables it for that time.
  if (!ButtonStartCalc->isEnabled()) {
    UiPrompt().Tell("Not allowed to change parameters while calculation is running",
                    TPromptKind::Information);
    return;
  }
  // Ties a Details button to the value it edits, to the label whose text goes to the dialog and to
  // the edit that gets a text back.
  struct TDetail {
    QPushButton* B;
    TDirectionalDetail D;
    QLabel* L;
    QLineEdit* E;
  };
  const TDetail details[] = {
      {ButtonDetails1, TDirectionalDetail::HeadLines, LabelNumberOfHeadLines, EditNoHeadlines},
      {ButtonDetails5, TDirectionalDetail::SampleFreq, LabelSampleFreq, EditSampleFreq},
      {ButtonDetails11, TDirectionalDetail::WaterDepth, LabelWaterDepth, EditWaterDepth},
      {ButtonDetails12, TDirectionalDetail::LengthScale, LabelLengthScale, EditLengthScale},
      {ButtonDetails14, TDirectionalDetail::PointsToSkipStart, LabelSkipStart,
       EditPointsToSkipStart},
      {ButtonDetails15, TDirectionalDetail::PointsToSkipEnd, LabelSkipEnd, EditPointsToSkipEnd}};
  for (const TDetail& d : details) {
    if (d.B != Button) continue;
    QLineEdit* edit = d.E;
    // The dialog receives Inputs itself and not a copy. Through the first callback it can set the
    // text of the edit, through the second it invalidates the shown results.
    auto* dialog = new TFormShowDetails3DWaveAnalysis(
        this, Inputs, d.D, d.L->text().toStdString(),
        [edit](const std::string& t) { SetText(edit, t); }, [this] { EditChange(); });
    ExecDialog(dialog);
    delete dialog;
  }
}

// Lends the gauge window the file names, the gauge layouts and the geometry options for one
// opening. The layouts are reached by pointer and so change in place; the geometry travels through
// a separate struct and is copied back afterwards.
void TFormWaveAnalysis3D::ButtonWaveGaugeSetupClick() {
  TGaugeSetupHost host;
  for (std::int32_t i = 0; i < Inputs.NoDataFiles; ++i)
    host.DataFileNames.push_back(Inputs.FileName(static_cast<std::size_t>(i)));
  host.FilesTestParameters = Inputs.FilesTestParameters;
  host.CalculationRunning = !ButtonStartCalc->isEnabled();
  // Gives each file an entry, an empty one where none existed. The lower limit of 0 keeps a
  // negative count from turning into a huge size.
  Inputs.WaveGaugeSetup.resize(static_cast<std::size_t>(std::max(Inputs.NoDataFiles, 0)));
  host.WaveGaugeSetup = &Inputs.WaveGaugeSetup;
  // Static because host carries its address to a window that lives on after this method has
  // returned; a local would leave that pointer dangling.
  static TGaugeSetupGeometry geometry;
  // Filled by position, so the list has to follow the member order of TGaugeSetupGeometry. The
  // copy back further down goes by name.
  geometry = {Options.SystemDefault,
              Options.CustomIncLowerBoundDefault,
              Options.CustomIncUpperBoundDefault,
              Options.CustomReflLowerBoundDefault,
              Options.CustomReflUpperBoundDefault,
              Options.ReflectionLineX1Default,
              Options.ReflectionLineY1Default,
              Options.ReflectionLineX2Default,
              Options.ReflectionLineY2Default};
  host.Geometry = &geometry;
  host.MarkResultsStale = [this] { UpdateMenuStartStopCalc(false); };
  host.FocusDataFileEdit = [this] { EditDataFiles->setFocus(); };
  host.DefaultWaveGaugeSetupDir = &DefaultWaveGaugeSetupDir;
  FormWaveGauge->ExecDialog = ExecDialog;
  FormWaveGauge->Open(host);
  // Copied back without asking how the window was closed: whatever geometry holds when Open
  // returns becomes the new options.
  Options.SystemDefault = geometry.SystemDefault;
  Options.CustomIncLowerBoundDefault = geometry.CustomIncLowerBoundDefault;
  Options.CustomIncUpperBoundDefault = geometry.CustomIncUpperBoundDefault;
  Options.CustomReflLowerBoundDefault = geometry.CustomReflLowerBoundDefault;
  Options.CustomReflUpperBoundDefault = geometry.CustomReflUpperBoundDefault;
  Options.ReflectionLineX1Default = geometry.ReflectionLineX1Default;
  Options.ReflectionLineY1Default = geometry.ReflectionLineY1Default;
  Options.ReflectionLineX2Default = geometry.ReflectionLineX2Default;
  Options.ReflectionLineY2Default = geometry.ReflectionLineY2Default;
}

// The dialog gets Options itself, a callback that invalidates the shown results and a function
// that opens a new settings store at each call.
void TFormWaveAnalysis3D::MainMenuAdvancedOptionsClick() {
  auto* dialog = new TFormMoreOptions3DWaveAnalysis(
      this, Options, [this] { UpdateMenuStartStopCalc(false); },
      [] { return OpenDirectionalSettings(); });
  SetControlHint(
      dialog->LabelBDM_u,
      std::string(
          "The parameter is a measure of the influence of the smoothness criteria, a low "
          "value indicating little influence. During processing the value will be "
          "decreased until the the best fit, having the lowest ABIC value, has obtained. ") +
          "Thus the initial value should exceed the value giving the best fit, but it should not "
          "be too high since this will increase processing time unnecessarily" +
          kTwoReturns +
          "For numerical data a value of 2.0-4.0 seems appropiate, whereas a larger value should "
          "be used for laboratory or field measurements, due to noise on measurements.");
  ShowOptionsDialog(dialog);
}

// Brings menus, groups and report in line with the state of the run. EndCalc false means that the
// shown results no longer fit the inputs: groups, target curves and the built report go. True
// leaves them as they are and only works out what is enabled. The result arrays are not changed in
// either case.
void TFormWaveAnalysis3D::UpdateMenuStartStopCalc(bool EndCalc) {
  // F5 stays on Start whenever no run goes on; the invalidated results only hide the groups.
  const bool running = Running();
  // F5 belongs to one entry at a time, since Qt treats a shortcut shared by two enabled actions as
  // ambiguous and triggers neither.
  MainMenuStartCalculation->setShortcut(running ? QKeySequence() : QKeySequence("F5"));
  MainMenuStopCalculation->setShortcut(running ? QKeySequence("F5") : QKeySequence());
  MainMenuStartCalculation->setEnabled(!running);
  MainMenuStopCalculation->setEnabled(running);
  if (!EndCalc) {
    GroupBoxOutputBDM->hide();
    GroupBoxOutputMLM->hide();
    // The overlays of the invalid results go: both targets with their text boxes, and the
    // spreading distribution of the BDM chart.
    for (TMarelogChart* chart : {ChartBDM, ChartMLM})
      for (int i = 0; i < chart->SeriesCount(); ++i)
        if (chart->Series(i)->Title() == "Target" ||
            (chart == ChartBDM && chart->Series(i)->Title() == "Target Spreading Fct."))
          chart->Series(i)->Clear();
    for (QCPItemText* box :
         {ChartBDMTargetSpectrumTextBox.data(), ChartMLMTargetSpectrumTextBox.data()})
      if (box) box->setVisible(false);
    // DrawChart draws this curve whenever it holds points, so clearing the series on the chart
    // alone would let it come back with the next redraw.
    TargetSpreadingBDM = {};
    FreeReport();
  }
  // The report commands need the results of a finished run.
  const bool results =
      EndCalc && !running && !WaveAnalysis3DResultsOutputArray.empty() &&
      WaveAnalysis3DResultsOutputArray.size() == WaveAnalysis3DResultsInputArray.size();
  // The two arrays have equal sizes from the very start of a run, when the outputs are still blank
  // records. That is why the size test is not enough and a running calculation is ruled out as
  // well.
  for (QAction* a : {MainMenuPreviewReport, MainMenuPrintReport, MainMenuSaveReport,
                     MainMenuSaveReportAsPDF, MainMenuSaveReportAsText})
    a->setEnabled(results);
}

// ---------------------------------------------------------------------------------------------
// Open in other components

TReflectionHandOver TFormWaveAnalysis3D::ReflectionHandOver(
    const std::vector<std::string>& Captions) const {
  return DirectionalReflectionHandOver(Inputs, Captions);
}

namespace {
// The captions of the selected rows in table order; "No items selected" when there is none.
std::vector<std::string> SelectedCaptions(TSortListView* ListView) {
  // Column 0 is the caption, which FillListViewFromTemp fills from the table row and compares with
  // the names in Inputs.FileNames. The user is told about an empty selection here, so callers just
  // return.
  std::vector<std::string> captions;
  for (int r = 0; r < ListView->topLevelItemCount(); ++r)
    if (ListView->topLevelItem(r)->isSelected())
      captions.push_back(ListView->topLevelItem(r)->text(0).toStdString());
  if (captions.empty()) UiPrompt().Tell("No items selected", TPromptKind::Error);
  return captions;
}
}  // namespace

void TFormWaveAnalysis3D::OpenSelectedItemsInReflectionAnalysis(TSortListView* ListView) {
  const std::vector<std::string> captions = SelectedCaptions(ListView);
  if (captions.empty()) return;
  // The hook is asked again at the click, because the menu only knows that it was set when the
  // window was built.
  if (OpenInReflectionAnalysisHook()) OpenInReflectionAnalysisHook()(ReflectionHandOver(captions));
}

TTimeSeriesHandOver TFormWaveAnalysis3D::TimeSeriesHandOver(
    const std::vector<std::string>& Captions) const {
  return DirectionalTimeSeriesHandOver(Inputs, Captions);
}

void TFormWaveAnalysis3D::OpenSelectedItemsInShowSignal(TSortListView* ListView) {
  std::vector<std::string> captions;
  for (int r = 0; r < ListView->topLevelItemCount(); ++r)
    if (ListView->topLevelItem(r)->isSelected())
      captions.push_back(ListView->topLevelItem(r)->text(0).toStdString());
  // An empty text means that the selection is accepted. The use of front() below relies on this
  // check having turned away an empty selection.
  const std::string check = OneFileOfCaptions(captions);
  if (!check.empty()) {
    UiPrompt().Tell(check, TPromptKind::Error);
    return;
  }
  if (OpenInShowSignalHook())
    OpenInShowSignalHook()(DirectionalShowSignalHandOver(Inputs, captions.front()));
}

// Works like the hand-over to the signal window, for one file, but also passes the input and
// output records of the last run.
void TFormWaveAnalysis3D::OpenSelectedItemsInFiltering(TSortListView* ListView) {
  std::vector<std::string> captions;
  for (int r = 0; r < ListView->topLevelItemCount(); ++r)
    if (ListView->topLevelItem(r)->isSelected())
      captions.push_back(ListView->topLevelItem(r)->text(0).toStdString());
  const std::string check = OneFileOfCaptions(captions);
  if (!check.empty()) {
    UiPrompt().Tell(check, TPromptKind::Error);
    return;
  }
  if (OpenInFilteringHook())
    OpenInFilteringHook()(DirectionalFilteringHandOver(Inputs, captions.front(),
                                                       WaveAnalysis3DResultsInputArray,
                                                       WaveAnalysis3DResultsOutputArray));
}

void TFormWaveAnalysis3D::OpenSelectedItemsInTimeSeriesAnalysis(TSortListView* ListView) {
  const std::vector<std::string> captions = SelectedCaptions(ListView);
  if (captions.empty()) return;
  if (OpenInTimeSeriesAnalysisHook()) OpenInTimeSeriesAnalysisHook()(TimeSeriesHandOver(captions));
}

// Replaces the file list with the one from another window. The per-file lists are cleared and
// refilled together, so that index k means the same file in each of them; a list forgotten here
// would keep values of the old files.
void TFormWaveAnalysis3D::TakeHandOver(const T3DHandOver& HandOver) {
  // Moving the focus first lets an edit with pending text finish on the old list. Later, its check
  // would write that text into the files taken over here.
  ButtonStartCalc->setFocus();
  const std::size_t n = HandOver.Files.size();
  Inputs.NoDataFiles = static_cast<std::int32_t>(n);
  Inputs.FileNames.clear();
  Inputs.FilesTestParameters.clear();
  Inputs.SampleFreq.clear();
  Inputs.WaterDepth.clear();
  Inputs.LengthScale.clear();
  Inputs.HeadLineNo.clear();
  Inputs.PointsToSkipStart.clear();
  Inputs.PointsToSkipEnd.clear();
  for (const TTimeSeriesHandOverFile& f : HandOver.Files) {
    Inputs.FileNames.push_back(f.FileName);
    Inputs.FilesTestParameters.push_back(f.TestParameters);
    Inputs.SampleFreq.push_back(f.SampleFreq);
    // A file can bring several depths, of which the first is used; 0.0 stands in when there is
    // none.
    Inputs.WaterDepth.push_back(f.WaterDepth.empty() ? 0.0 : f.WaterDepth[0]);
    Inputs.LengthScale.push_back(f.LengthScale);
    Inputs.HeadLineNo.push_back(f.HeadLineNo);
    Inputs.PointsToSkipStart.push_back(f.PointsToSkipStart);
    Inputs.PointsToSkipEnd.push_back(f.PointsToSkipEnd);
  }
  // The gauge array is set up in this window; the report texts, the date included, start empty.
  Inputs.WaveGaugeSetup.assign(n, {});
  Inputs.ProjectInfoTitle.assign(n, "");
  Inputs.ProjectInfoDrawnBy.assign(n, "");
  Inputs.ProjectInfoDate.assign(n, "");
  Inputs.ProjectInfoRemarks.assign(n, "");
  Inputs.ProjectInfoSampleTime.assign(n, "");
  // Extends the report range to the last of the new files.
  Inputs.ProjectReportRangeEnd = static_cast<std::int32_t>(n);
  Inputs.EditDataFiles = HandOver.EditDataFiles;
  Inputs.EditNoHeadlines = HandOver.EditNoHeadlines;
  Inputs.EditSampleFreq = HandOver.EditSampleFreq;
  Inputs.EditWaterDepth = HandOver.EditWaterDepth;
  Inputs.EditLengthScale = HandOver.EditLengthScale;
  Inputs.EditPointsToSkipStart = HandOver.EditPointsToSkipStart;
  Inputs.EditPointsToSkipEnd = HandOver.EditPointsToSkipEnd;
  WriteEditTexts();
  ShowDetailsButtons();
  // The results on screen belong to the former files, so they are hidden and the built report is
  // dropped.
  UpdateMenuStartStopCalc(false);
}

// ---------------------------------------------------------------------------------------------
// Report

bool TFormWaveAnalysis3D::BuildReport() {
  // A built report is used again by preview, print and the save commands until FreeReport discards
  // it. A change that should appear in the report must therefore call FreeReport.
  if (ReportDone && FormQReportWaveAnalysis3D_BDM) return true;
  TBDMReportSource src;
  // The source borrows the result arrays and the test data by pointer, so these must not change
  // while the report is being built.
  src.InputArray = &WaveAnalysis3DResultsInputArray;
  src.OutputArray = &WaveAnalysis3DResultsOutputArray;
  src.TestData = &Inputs.FilesTestParameters;
  src.RangeStart = ProjectReportRangeStart;
  src.RangeEnd = Inputs.ProjectReportRangeEnd;
  src.ProjectInfo = {Inputs.ProjectInfoTitle, Inputs.ProjectInfoDrawnBy, Inputs.ProjectInfoDate,
                     Inputs.ProjectInfoSampleTime, Inputs.ProjectInfoRemarks};
  src.Settings = MainReportSettings();
  std::unique_ptr<QProgressDialog> progress;
  if (isVisible()) {
    // The bar runs from -100 to 0, so a reported -25 shows as 75 percent. The empty button text
    // leaves out the cancel button, since the build cannot be broken off from here.
    progress =
        std::make_unique<QProgressDialog>("Creating objects in report", QString(), -100, 0, this);
    progress->setWindowTitle("Preparing Report");
    // Shows the bar at once instead of after the usual waiting time of QProgressDialog.
    progress->setMinimumDuration(0);
    progress->setValue(-100);
    QProgressDialog* p = progress.get();
    // The raw pointer is good for this use because progress outlives the build call below.
    src.Progress = [p](int value) { p->setValue(value); };
  }
  // Override cursors are stacked in Qt, so each way out of the build has to restore this one
  // exactly once. It is restored before a message appears, which would otherwise show the wait
  // cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    FormQReportWaveAnalysis3D_BDM = BuildBDMReport(src);
  } catch (const std::exception& e) {
    // Without the reset a report from an earlier build could remain behind a failed one.
    FormQReportWaveAnalysis3D_BDM.reset();
    QApplication::restoreOverrideCursor();
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  QApplication::restoreOverrideCursor();
  if (!FormQReportWaveAnalysis3D_BDM) {
    // The range holds no file of the results (the list shrank after the range was set).
    UiPrompt().Tell("No data files in the report range", TPromptKind::Information);
    return false;
  }
  ReportDone = true;
  return true;
}

// Drops the built report, so the next report command builds it anew from the present arrays and
// texts. Calling it without a report does nothing.
void TFormWaveAnalysis3D::FreeReport() {
  if (!ReportDone && !FormQReportWaveAnalysis3D_BDM) return;
  FormQReportWaveAnalysis3D_BDM.reset();
  ReportDone = false;
}

void TFormWaveAnalysis3D::MainMenuPreviewReportClick() {
  if (!BuildReport()) return;
  // The preview keeps its own prepared pages; while it is open the other windows wait.
  ReportPreview = FormQReportWaveAnalysis3D_BDM->MakePreview(this);
  ReportPreview->setWindowModality(Qt::ApplicationModal);
  ReportPreview->show();
}

void TFormWaveAnalysis3D::MainMenuPrintReportClick() {
  if (BuildReport()) PrintBDMReport(*FormQReportWaveAnalysis3D_BDM, this);
}

// Asks for the name before building, so a cancelled prompt costs no work. The folder is set by
// hand instead of through ChooseSaveFileIn, so no default extension follows: "storm" becomes
// "storm.QRP" with the report filter and stays "storm" with "All Files (*)".
void TFormWaveAnalysis3D::MainMenuSaveReportClick() {
  SaveDialogDir = DefaultReportsDir;
  std::string name = ChooseSaveFile("Save Report", "Quick Report (*.QRP);;All Files (*)");
  SaveDialogDir.clear();
  if (name.empty()) return;
  DefaultReportsDir = FolderWithSeparator(name);
  if (!BuildReport()) return;
  try {
    SaveBDMReportFile(*FormQReportWaveAnalysis3D_BDM, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// SaveDialogDir is empty here, so the prompt starts in DefaultTableDir. The ".pdf" below is added
// only where the chosen filter gave no extension.
void TFormWaveAnalysis3D::MainMenuSaveReportAsPDFClick() {
  std::string name = ChooseSaveFile("Save As PDF", "PDF (*.PDF);;All Files (*)");
  if (name.empty() || !BuildReport()) return;
  if (std::filesystem::path(name).extension().empty()) name += ".pdf";
  try {
    SaveBDMReportPdf(*FormQReportWaveAnalysis3D_BDM, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// Here the report is built before the name is asked for, so a failed build ends the command
// without a prompt. The five text lists are passed along with the report.
void TFormWaveAnalysis3D::MainMenuSaveReportAsTextClick() {
  if (!BuildReport()) return;
  std::string name = ChooseSaveFile("Save As Text", "Text Document (*.txt);;All Files (*)");
  if (name.empty()) return;
  if (std::filesystem::path(name).extension().empty()) name += ".txt";
  DefaultTableDir = FolderWithSeparator(name);
  try {
    SaveBDMReportText(*FormQReportWaveAnalysis3D_BDM, name,
                      {Inputs.ProjectInfoTitle, Inputs.ProjectInfoDrawnBy, Inputs.ProjectInfoDate,
                       Inputs.ProjectInfoSampleTime, Inputs.ProjectInfoRemarks});
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormWaveAnalysis3D::MainMenuReportOptionsClick() {
  // The dialog edits a copy; its OK writes the range and the common footer texts back. The
  // per-file texts of a Details grid are the window's own at once, as that grid's OK stores them.
  TBDMReportOptions o;
  o.NoDataFiles = Inputs.NoDataFiles;
  o.ProjectReportRangeStart = ProjectReportRangeStart;
  o.ProjectReportRangeEnd = Inputs.ProjectReportRangeEnd;
  o.ProjectInfoTitle = Inputs.ProjectInfoTitle;
  o.ProjectInfoDrawnBy = Inputs.ProjectInfoDrawnBy;
  o.ProjectInfoDate = Inputs.ProjectInfoDate;
  o.ProjectInfoRemarks = Inputs.ProjectInfoRemarks;
  TBDMReportOptionsHost host;
  host.Options = &o;
  host.FreeReport = [this] { FreeReport(); };
  // Opens the per-file grid for one of the four footer texts. The lambda refers to the local o,
  // which is why the host is taken away again before this method ends.
  host.ShowDetails = [this, &o](int DetailsVar) {
    static constexpr TDirectionalDetail kinds[] = {
        TDirectionalDetail::ProjectTitle, TDirectionalDetail::DrawnBy, TDirectionalDetail::Date,
        TDirectionalDetail::Remarks};
    static constexpr const char* titles[] = {"Project title", "Drawn by", "Date", "Remarks"};
    // The numbers 101 to 104 become the positions 0 to 3, so 103 selects the date. Values outside
    // that span are drawn to the nearest end and cannot leave the arrays.
    const int k = std::clamp(DetailsVar - 101, 0, 3);
    // A built report keeps its old footers: changed texts discard it.
    auto* dialog = new TFormShowDetails3DWaveAnalysis(
        this, Inputs, kinds[k], titles[k], [](const std::string&) {}, [this] { FreeReport(); });
    ExecDialog(dialog);
    delete dialog;
    // The grid stored its texts in Inputs, not in o. Without this copy an OK of the options dialog
    // would write the older texts of o back over them.
    TDynamicVectorString* lists[] = {&o.ProjectInfoTitle, &o.ProjectInfoDrawnBy, &o.ProjectInfoDate,
                                     &o.ProjectInfoRemarks};
    const TDynamicVectorString* stored[] = {&Inputs.ProjectInfoTitle, &Inputs.ProjectInfoDrawnBy,
                                            &Inputs.ProjectInfoDate, &Inputs.ProjectInfoRemarks};
    *lists[k] = *stored[k];
  };
  FormQROptions->SetHost(host);
  // The dialog is used many times; without the reset the Accepted of an earlier OK could be taken
  // for an answer to this opening.
  FormQROptions->setResult(QDialog::Rejected);
  ExecDialog(FormQROptions);
  // The host holds a pointer to the local o and must not stay in the dialog beyond this method.
  FormQROptions->SetHost({});
  if (FormQROptions->result() != QDialog::Accepted) return;
  ProjectReportRangeStart = o.ProjectReportRangeStart;
  Inputs.ProjectReportRangeEnd = o.ProjectReportRangeEnd;
  Inputs.ProjectInfoTitle = o.ProjectInfoTitle;
  Inputs.ProjectInfoDrawnBy = o.ProjectInfoDrawnBy;
  Inputs.ProjectInfoDate = o.ProjectInfoDate;
  Inputs.ProjectInfoRemarks = o.ProjectInfoRemarks;
}

// With a single file the edit holds that file's value directly, so a per-file grid has nothing to
// add.
void TFormWaveAnalysis3D::ShowDetailsButtons() {
  const bool many = Inputs.NoDataFiles > 1;
  for (QPushButton* b : {ButtonDetails1, ButtonDetails5, ButtonDetails12, ButtonDetails11,
                         ButtonDetails14, ButtonDetails15})
    b->setVisible(many);
}

// Brings the typed texts into Inputs before a run is checked. ToProject does the same on a copy,
// because it may not change the window.
void TFormWaveAnalysis3D::ReadEditTexts() {
  Inputs.EditDataFiles = Text(EditDataFiles);
  Inputs.EditNoHeadlines = Text(EditNoHeadlines);
  Inputs.EditSampleFreq = Text(EditSampleFreq);
  Inputs.EditWaterDepth = Text(EditWaterDepth);
  Inputs.EditLengthScale = Text(EditLengthScale);
  Inputs.EditPointsToSkipStart = Text(EditPointsToSkipStart);
  Inputs.EditPointsToSkipEnd = Text(EditPointsToSkipEnd);
}

// The way back from Inputs to the edits. It overwrites without asking, so Inputs must already hold
// the wanted texts, or typed ones are lost.
void TFormWaveAnalysis3D::WriteEditTexts() {
  SetText(EditDataFiles, Inputs.EditDataFiles);
  SetText(EditNoHeadlines, Inputs.EditNoHeadlines);
  SetText(EditSampleFreq, Inputs.EditSampleFreq);
  SetText(EditWaterDepth, Inputs.EditWaterDepth);
  SetText(EditLengthScale, Inputs.EditLengthScale);
  SetText(EditPointsToSkipStart, Inputs.EditPointsToSkipStart);
  SetText(EditPointsToSkipEnd, Inputs.EditPointsToSkipEnd);
}

// ---------------------------------------------------------------------------------------------
// The run

void TFormWaveAnalysis3D::FocusControl(TDirectionalControl Control) {
  // The enum value is the index into kControlNames, so both have to keep the same order. If no
  // widget is found, the focus stays where it is.
  if (QWidget* w = ControlNamed(kControlNames[static_cast<int>(Control)])) w->setFocus();
}

// Switches the window between editing and running. The edits become read-only, not disabled, so
// they stay readable. The state of the start button matters beyond the button: details, gauge
// set-up, saving and the messages about failed files read it as "a run is going on".
void TFormWaveAnalysis3D::SetInputsEnabled(bool Enabled) {
  for (QLineEdit* e : tag100_) e->setReadOnly(!Enabled);
  ButtonBrowseFiles->setEnabled(Enabled);
  ButtonStartCalc->setEnabled(Enabled);
  ButtonStopCalc->setEnabled(!Enabled);
}

// Shows the groups of the methods chosen in the options, whether or not they have results yet.
void TFormWaveAnalysis3D::LayoutOutputGroups() {
  GroupBoxOutputBDM->setVisible(Options.DoBDMAnalysisDefault);
  GroupBoxOutputMLM->setVisible(Options.DoMLMAnalysisDefault);
}

// Checks the inputs, builds one record per file, hands the records to a new run and starts the
// timer. A refused check returns before tables or arrays are touched; by then only the output
// groups are hidden.
void TFormWaveAnalysis3D::ButtonStartCalcClick() {
  if (Running() || !ButtonStartCalc->isEnabled()) return;
  ErrorStrList.clear();
  // A Stop pressed in an earlier run would otherwise end the new one at its first poll.
  StopCalc = false;
  GroupBoxOutputBDM->hide();
  GroupBoxOutputMLM->hide();
  ReadEditTexts();
  TDirectionalCheck check;
  // Each round reports one missing file and lets the user choose its new folder. The check then
  // starts over, since another file may be missing too. The loop ends when no file is missing, or
  // the method returns when the user gives up.
  for (;;) {
    check = CheckDirectionalRunInputs(Inputs, Options, FileOrZipMemberExists);
    if (check.Kind != TDirectionalCheckKind::MissingFile) break;
    FocusControl(check.Control);
    if (UiPrompt().Ask(check.Message, TPromptKind::Error, TPromptButtons::YesNo) !=
        TPromptAnswer::Yes)
      return;
    // The new folder of the moved file (or files); the check then runs again on the new names.
    const std::size_t n = static_cast<std::size_t>(std::max(Inputs.NoDataFiles, 0));
    TDynamicVectorString names;
    for (std::size_t i = 0; i < n; ++i) names.push_back(Inputs.FileName(i));
    if (check.Index < 0 ||
        !ChooseNewDirectoryForFile(this, ExecDialog, names, static_cast<std::size_t>(check.Index),
                                   Inputs.FileNames))
      return;
    // The test parameters keep a file name of their own, which has to follow the move.
    for (std::size_t k = 0; k < n && k < Inputs.FilesTestParameters.size(); ++k)
      Inputs.FilesTestParameters[k].FileName = Inputs.FileNames[k];
    // Only with a single file does the edit show the path itself. Edit and Inputs both get the new
    // one, otherwise the old path would be read again on leaving the edit.
    if (Inputs.NoDataFiles == 1) {
      SetText(EditDataFiles, Inputs.FileNames[0]);
      Inputs.EditDataFiles = Inputs.FileNames[0];
    }
  }
  // Offers the gauge set-up and returns in either case; the user starts the calculation again once
  // the gauges are entered.
  if (check.Kind == TDirectionalCheckKind::TooFewGauges) {
    FocusControl(check.Control);
    if (UiPrompt().Ask(check.Message, TPromptKind::Information, TPromptButtons::YesNo) ==
        TPromptAnswer::Yes)
      ButtonWaveGaugeSetupClick();
    return;
  }
  if (!check.Passed()) {
    // Sets the focus before the message is made, because NameInvalidInput is given the widget that
    // has it.
    FocusControl(check.Control);
    UiPrompt().Tell(NameInvalidInput(check.Message, focusWidget()), TPromptKind::Information);
    // The message box had the focus in between, so the refused input gets it back.
    FocusControl(check.Control);
    return;
  }
  // Comes after the checks, so a refused start leaves tables and file selectors filled.
  ClearListViewsAndAddDefaultColumns();
  LayoutOutputGroups();
  const std::size_t n = static_cast<std::size_t>(Inputs.NoDataFiles);
  // One record per file in list order, made from the inputs and options as they stand at the
  // start.
  T3DWaveAnalysisResultsInputArray records;
  for (std::size_t i = 0; i < n; ++i) {
    records.push_back(BuildDirectionalInputRecord(Inputs, i, Options, MainSettings().KVXFormat));
    AlignDirectionalTargetSpectrumDepth(Inputs, i);
  }
  TDirectionalRun::THooks hooks;
  hooks.PrepareFile = [this](std::int32_t f) { PrepareUserInterfaceForNewFile(f); };
  hooks.ShowFile = [this](std::int32_t f, const T3DWaveAnalysisResultsOutputRecord& r) {
    // Files may finish out of order, so the array is made long enough for this index first. The
    // record is stored before the update, because the update reads the array for row colours and
    // chart data.
    if (static_cast<std::size_t>(f) >= WaveAnalysis3DResultsOutputArray.size())
      WaveAnalysis3DResultsOutputArray.resize(static_cast<std::size_t>(f) + 1);
    WaveAnalysis3DResultsOutputArray[static_cast<std::size_t>(f)] = r;
    UpdateUserInterfaceFromOutputRecordArray(f, r, true);
  };
  hooks.SlotFreed = [this] { DropLastWorkerProgress(); };
  // A finished file is picked and its slot given the next file at once; the timer only redraws.
  hooks.Wake = [this] {
    // Wake only posts a call. PollRun then runs from the event loop of the window's thread,
    // whatever thread the wake came from, and a call that arrives after EndRun finds run_ null and
    // returns.
    QMetaObject::invokeMethod(
        this, [this] { PollRun(); }, Qt::QueuedConnection);
  };
  run_ = std::make_unique<TRunState>();
  // The run owns the previous arrays; the window's arrays fill as files finish and are set by
  // the run's end (the previous ones again after a Stop).
  T3DWaveAnalysisResultsInputArray previousInput = std::move(WaveAnalysis3DResultsInputArray);
  T3DWaveAnalysisResultsOutputArray previousOutput = std::move(WaveAnalysis3DResultsOutputArray);
  WaveAnalysis3DResultsInputArray = records;
  // A blank record for each file keeps every file index valid while results are still coming in.
  WaveAnalysis3DResultsOutputArray.assign(n, {});
  run_->Run = std::make_unique<TDirectionalRun>(records, std::move(previousInput),
                                                std::move(previousOutput), NumberOfProcessors,
                                                std::move(hooks));
  BeginWorkerProgress(run_->Run->Slots());
  SetInputsEnabled(false);
  // False drops the old report and curves but also hides the output groups, so they are laid out
  // again right after it.
  UpdateMenuStartStopCalc(false);
  LayoutOutputGroups();
  // True means that the run is already over, so it is closed here and the timer is never started.
  if (run_->Run->Begin()) {
    EndRun();
    return;
  }
  RunTimer.start();
}

// Only raises a flag. The run learns of it at the next poll, so the calculation ends a moment
// later and not inside this call.
void TFormWaveAnalysis3D::ButtonStopCalcClick() { StopCalc = true; }

// Reached from the timer and from the run's wake calls alike, so it may come at any time and more
// often than the timer. After a Stop the progress display is left as it is until the run has
// ended.
void TFormWaveAnalysis3D::PollRun() {
  if (!run_) return;
  if (run_->Run->Poll(StopCalc)) {
    EndRun();
    return;
  }
  if (!StopCalc) UpdateStatusBar();
}

void TFormWaveAnalysis3D::UpdateStatusBar() {
  const TDirectionalRun::TProgress p = run_->Run->Progress();
  for (std::size_t k = 0; k < p.SlotTexts.size(); ++k) {
    // A slot without a file number gets SIZE_MAX, and a number of -1 becomes just as large by the
    // cast. Both fail the range test below and show an empty name.
    const auto f = k < p.SlotFiles.size() ? static_cast<std::size_t>(p.SlotFiles[k]) : SIZE_MAX;
    ShowWorkerProgress(
        k, QString::fromStdString(p.SlotTexts[k]), p.SlotProgress[k],
        f < Inputs.FileNames.size() ? QString::fromStdString(Inputs.FileNames[f]) : QString());
  }
  ShowTotalProgress(p.Total);
}

// Closes a run, finished or stopped. What is still needed from the run is read before it is
// destroyed, and the inputs are released before the menus are worked out.
void TFormWaveAnalysis3D::EndRun() {
  RunTimer.stop();
  // Moving the run out of the member first makes a poll that arrives during the clean-up see no
  // run, so the run cannot be ended twice.
  std::unique_ptr<TRunState> state = std::move(run_);
  const bool stopped = state->Run->Stopped();
  const std::string elapsed = state->Run->ElapsedText();
  ErrorStrList.clear();
  state->Run->Finish(WaveAnalysis3DResultsInputArray, WaveAnalysis3DResultsOutputArray,
                     ErrorStrList);
  state.reset();  // every worker is joined here at the latest
  SetInputsEnabled(true);
  EndWorkerProgress();
  // After a Stop the outputs stay hidden even though earlier arrays are back in place, as the
  // tables were cleared at the start.
  if (stopped) {
    UpdateMenuStartStopCalc(false);
    LabelStatusBar1->setText("Calculation Terminated");
  } else {
    UpdateMenuStartStopCalc(true);
    LayoutOutputGroups();
    LabelStatusBar1->setText(QString::fromStdString("Calculation Finished in " + elapsed));
    ShowRunErrors(ErrorStrList);
  }
  // Sent for stopped runs as well, and last, when arrays, menus and inputs are settled.
  emit CalculationFinished();
}

// ---------------------------------------------------------------------------------------------
// Tables

void TFormWaveAnalysis3D::ClearListViewsAndAddDefaultColumns() {
  // Empties hidden tables, views and file selectors together, because a selector's positions have
  // to match the result arrays that come next.
  ClearDirectionalTable(TableBDMTemp);
  ClearDirectionalTable(TableMLMTemp);
  for (TSortListView* v : {ListViewBDM, ListViewMLM}) {
    v->clear();
    v->SetColumns(DirectionalTableColumns());
    ShowColumnUnits(v, WaveResultColumnUnit);
  }
  // Only a method that is switched on gets its rows shown again. FromProject restores the saved
  // states after this call for that reason.
  if (Options.DoBDMAnalysisDefault)
    HideIncidentBDM = kHideIncident, HideReflectedBDM = kHideReflected;
  if (Options.DoMLMAnalysisDefault)
    HideIncidentMLM = kHideIncident, HideReflectedMLM = kHideReflected;
  ComboBoxBDMSelectDataFile->clear();
  ComboBoxMLMSelectDataFile->clear();
}

// Adds the rows and the selector entry of a file before its result exists. Files must be prepared
// in list order: the position in the selector is later used as the file number, both for the
// result arrays and for marking a failed file.
void TFormWaveAnalysis3D::PrepareUserInterfaceForNewFile(std::int32_t FileNo) {
  const std::string name = Inputs.FileName(static_cast<std::size_t>(FileNo));
  if (Options.DoBDMAnalysisDefault) {
    PrepareDirectionalRows(TableBDMTemp, name);
    FillListViewFromTemp(true);
    ComboBoxBDMSelectDataFile->addItem(QString::fromStdString(FileNameWithoutFolder(name)));
  }
  if (Options.DoMLMAnalysisDefault) {
    PrepareDirectionalRows(TableMLMTemp, name);
    FillListViewFromTemp(false);
    ComboBoxMLMSelectDataFile->addItem(QString::fromStdString(FileNameWithoutFolder(name)));
  }
}

// Enters one finished record into the hidden table of each active method. UpdateGraphs false, used
// when a project is opened, skips the refill of the view and the switch to the first file;
// FromProject does both itself afterwards.
void TFormWaveAnalysis3D::UpdateUserInterfaceFromOutputRecordArray(
    std::int32_t FileNo, const T3DWaveAnalysisResultsOutputRecord& R, bool UpdateGraphs) {
  const std::string name = Inputs.FileName(static_cast<std::size_t>(FileNo));
  for (bool bdm : {true, false}) {
    if (!(bdm ? Options.DoBDMAnalysisDefault : Options.DoMLMAnalysisDefault)) continue;
    TDirectionalTable& t = bdm ? TableBDMTemp : TableMLMTemp;
    try {
      std::string system;
      // Without an input record for this file the system text stays empty, and the rows are filled
      // all the same.
      if (FileNo >= 0 &&
          static_cast<std::size_t>(FileNo) < WaveAnalysis3DResultsInputArray.size()) {
        const auto& in = WaveAnalysis3DResultsInputArray[static_cast<std::size_t>(FileNo)];
        system = DirectionalSystemText(in.System, in.CustomIncLowerBound, in.CustomIncUpperBound,
                                       in.CustomReflLowerBound, in.CustomReflUpperBound);
      }
      FillDirectionalRows(t, FileNo, R, bdm ? TDirectionalMethod::BDM : TDirectionalMethod::MLM,
                          system);
    } catch (const EMarelogError&) {
      continue;
    }
    if (UpdateGraphs) FillListViewFromTemp(bdm);
    const bool ok = bdm ? R.SuccesfullBDM : R.SuccesfullMLM;
    QComboBox* files = bdm ? ComboBoxBDMSelectDataFile : ComboBoxMLMSelectDataFile;
    // Replaces the selector text of a file whose analysis failed. The position is the file number,
    // as PrepareUserInterfaceForNewFile added the entries.
    if (!ok && FileNo < files->count())
      files->setItemText(FileNo, QString::fromStdString(DirectionalSelectFileItem(name, true)));
    // Only the first file brings itself into the chart, whenever it finishes. Other files leave
    // alone what the user is looking at.
    if (FileNo == 0 && UpdateGraphs) {
      files->setCurrentIndex(0);
      (bdm ? ComboBoxBDMGraphType : ComboBoxMLMGraphType)->setCurrentIndex(0);
      if (bdm) {
        // The builder's graph-type change lists the plot modes; the BDM chart then shows the
        // rose.
        ComboBoxBDMSelectDataFileChange();
        // Set after the file change, because that may rebuild the list of plot modes and start it
        // at "Surface". Setting the index from code redraws nothing, hence the call below.
        ComboBoxBDMLevel->setCurrentIndex(1);
        ComboBoxLevelChange(true);
      } else {
        ComboBoxMLMSelectDataFileChange();
      }
    }
  }
}

// Rebuilds the visible list from the hidden table, leaving out the kinds of rows that are switched
// off, then colours and sorts it. The hidden table stays complete, so rows can come back without a
// new run.
void TFormWaveAnalysis3D::FillListViewFromTemp(bool BDM) {
  TSortListView* view = BDM ? ListViewBDM : ListViewMLM;
  const TDirectionalTable& hidden = BDM ? TableBDMTemp : TableMLMTemp;
  // The caption "hide" being offered means that the rows are showing, so equality stands for
  // visible.
  const bool inc = (BDM ? HideIncidentBDM : HideIncidentMLM) == kHideIncident;
  const bool refl = (BDM ? HideReflectedBDM : HideReflectedMLM) == kHideReflected;
  view->setUpdatesEnabled(false);
  view->clear();
  for (const TDirectionalTableRow& r : VisibleDirectionalRows(hidden, inc, refl)) {
    std::vector<std::string> cells{r.Caption};
    cells.insert(cells.end(), r.SubItems.begin(), r.SubItems.end());
    QTreeWidgetItem* item = view->AddRow(cells);
    // Every column but the first (file name) and the last (comments) is centred.
    for (int c = 1; c + 1 < view->columnCount(); ++c) item->setTextAlignment(c, Qt::AlignCenter);
    // Warning colour of the row by its file's reliability.
    const auto& names = Inputs.FileNames;
    // Looks for the file by the row's caption. With fewer than two files the search is overruled
    // and entry 0 is used. A caption that is not found ends at the length of the name list; if
    // there is no result at that index, the row keeps the normal colour.
    std::size_t file = 0;
    for (; file < names.size() && names[file] != r.Caption; ++file) {
    }
    if (Inputs.NoDataFiles < 2) file = 0;
    if (file < WaveAnalysis3DResultsOutputArray.size()) {
      const auto& out = WaveAnalysis3DResultsOutputArray[file];
      if (const auto c =
              DirectionalReliabilityColour(BDM ? out.ReliabillityBDM : out.ReliabillityMLM))
        for (int col = 0; col < item->columnCount(); ++col)
          item->setForeground(col, QColor::fromRgb(*c));
    }
  }
  for (int c = 1; c + 1 < view->columnCount(); ++c)
    view->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  view->setUpdatesEnabled(true);
  view->AdjustColumnWidthOfListView();
  // One sort by the table's sort state (file order with no sort column). The header click flips
  // the direction of an already sorted column, so it is flipped first and comes back as it was.
  if (view->Sorted && view->SortColumn >= 0 && view->SortColumn < view->columnCount() &&
      view->SortColumnAscDesc != 0) {
    view->SortColumnAscDesc = -view->SortColumnAscDesc;
    view->ColumnClick(view->SortColumn);
  }
}

// ---------------------------------------------------------------------------------------------
// Charts

void TFormWaveAnalysis3D::SetupChartSeries(bool BDM) {
  // Remembers the plot mode for which the points of a chart are placed. DrawChart draws with this
  // remembered mode and not with the program's present one, so points and line style fit together
  // until the data is built again.
  std::int32_t& old = BDM ? OldBDMSpectraPlotMode : OldMLMSpectraPlotMode;
  const std::int32_t mode = MainSpectraPlotMode();
  if (mode == old) return;
  // A new series set: the spreading distribution drawn on the old one is gone with it.
  (BDM ? TargetSpreadingBDM : TargetSpreadingMLM) = {};
  old = mode;
}

void TFormWaveAnalysis3D::SetupBDMChartSeries() { SetupChartSeries(true); }
void TFormWaveAnalysis3D::SetupMLMChartSeries() { SetupChartSeries(false); }

void TFormWaveAnalysis3D::ComboBoxBDMSelectDataFileChange() {
  // Has to come before the data is built, because the remembered mode decides below whether the
  // points are placed as stairs.
  SetupBDMChartSeries();
  const int k = ComboBoxBDMSelectDataFile->currentIndex();
  // Cleared first, so that no selection, or a file without a record, leads to an empty chart
  // instead of the former file's curves.
  ChartDataBDM = {};
  if (k >= 0 && static_cast<std::size_t>(k) < WaveAnalysis3DResultsOutputArray.size() &&
      static_cast<std::size_t>(k) < WaveAnalysis3DResultsInputArray.size()) {
    ChartDataBDM = BuildDirectionalChartData(
        TDirectionalMethod::BDM, WaveAnalysis3DResultsInputArray[static_cast<std::size_t>(k)],
        WaveAnalysis3DResultsOutputArray[static_cast<std::size_t>(k)], OldBDMSpectraPlotMode == 0);
    // Silent during a run: the first finished file arrives here by itself, and a message would
    // interrupt the calculation.
    if (ChartDataBDM.Failed && ButtonStartCalc->isEnabled())
      UiPrompt().Tell(
          "BDM Analysis not successfully performed for that file. See comment field in table for "
          "error",
          TPromptKind::Information);
  }
  ComboBoxGraphTypeChange(true);
}

// Same steps as for BDM on the MLM data: take the plot mode, clear, build, report a failure,
// redraw.
void TFormWaveAnalysis3D::ComboBoxMLMSelectDataFileChange() {
  SetupMLMChartSeries();
  const int k = ComboBoxMLMSelectDataFile->currentIndex();
  ChartDataMLM = {};
  if (k >= 0 && static_cast<std::size_t>(k) < WaveAnalysis3DResultsOutputArray.size() &&
      static_cast<std::size_t>(k) < WaveAnalysis3DResultsInputArray.size()) {
    ChartDataMLM = BuildDirectionalChartData(
        TDirectionalMethod::MLM, WaveAnalysis3DResultsInputArray[static_cast<std::size_t>(k)],
        WaveAnalysis3DResultsOutputArray[static_cast<std::size_t>(k)], OldMLMSpectraPlotMode == 0);
    if (ChartDataMLM.Failed && ButtonStartCalc->isEnabled())
      UiPrompt().Tell(
          "MLM Analysis not successfully performed for that file. See comment field in table for "
          "error",
          TPromptKind::Information);
  }
  ComboBoxGraphTypeChange(false);
}

// Gives the level box the entries that fit the graph type and then redraws. One box serves two
// purposes: plot modes for type 0 and levels for type 2 with BDM; otherwise it is hidden.
void TFormWaveAnalysis3D::ComboBoxGraphTypeChange(bool BDM) {
  QComboBox* level = BDM ? ComboBoxBDMLevel : ComboBoxMLMLevel;
  QLabel* label = BDM ? LabelLevelBDM : LabelLevelMLM;
  const int t = (BDM ? ComboBoxBDMGraphType : ComboBoxMLMGraphType)->currentIndex();
  if (t == 0) {
    // The list is rebuilt only when it holds something else or was hidden, so changing the file
    // keeps the chosen mode. Going from Rose to a type without the box and back finds it hidden,
    // so the view starts again at "Surface".
    if (level->count() < 3 || level->itemText(0) != "Surface" || label->isHidden()) {
      level->clear();
      level->addItems({"Surface", "Rose", "Color Grid"});
      level->setCurrentIndex(0);
    }
    label->setText("Plot Mode");
    label->show();
    level->show();
  } else if (t == 2 && BDM) {
    // Levels exist for BDM only. The same test keeps a chosen level when just the file changes.
    if (level->itemText(0) != "Level 1" || label->isHidden()) {
      level->clear();
      level->addItems({"Level 1", "Level 2", "Level 3"});
      level->setCurrentIndex(0);
    }
    label->setText("Level");
    label->show();
    level->show();
  } else {
    label->hide();
    level->hide();
  }
  ComboBoxLevelChange(BDM);
}

void TFormWaveAnalysis3D::ComboBoxLevelChange(bool BDM) { DrawChart(BDM); }

void TFormWaveAnalysis3D::CopyChartToClipboardClick(bool BDM) {
  QApplication::clipboard()->setImage((BDM ? ChartBDM : ChartMLM)->toPixmap().toImage());
}

void TFormWaveAnalysis3D::PrintChartClick(bool BDM) {
  PrintChartOnChosenPrinter(BDM ? ChartBDM : ChartMLM, this, ChoosePrinter);
}

void TFormWaveAnalysis3D::ChartPropertiesClick(bool BDM) {
  TFormChartProperties dialog(BDM ? ChartBDM : ChartMLM, this);
  dialog.setWindowTitle("Editing Chart...");
  ExecDialog(&dialog);
}

void TFormWaveAnalysis3D::CheckBoxOpenGLClick(bool BDM) {
  // There is no hardware view: the surface is drawn in software, the same on screen, in
  // pictures and in print, so the box can only be unchecked (a checked box is undone).
  QCheckBox* box = BDM ? CheckBoxBDMOpenGL : CheckBoxMLMOpenGL;
  if (box->isChecked()) box->setChecked(false);
}

// Delivers the target curve of the selected file up to the chart's frequency limit. Both outputs
// are emptied first, so after a false the caller holds an empty curve and not an old one;
// ExportWAFFile counts on that. False comes from a failed or missing result, a missing frequency
// limit or a target that is not shown.
bool TFormWaveAnalysis3D::TargetSpectrum(bool BDM, TSeriesPoints& Points,
                                         std::string& Description) const {
  Points = {};
  Description.clear();
  const TDirectionalChartData& d = BDM ? ChartDataBDM : ChartDataMLM;
  const int k = (BDM ? ComboBoxBDMSelectDataFile : ComboBoxMLMSelectDataFile)->currentIndex();
  if (d.Failed || k < 0 || static_cast<std::size_t>(k) >= WaveAnalysis3DResultsInputArray.size() ||
      static_cast<std::size_t>(k) >= Inputs.FilesTestParameters.size() || !(d.Fmax > 0.0))
    return false;
  double maxDensity = 0.0;
  bool shown = false;
  std::vector<TTargetSpectrumPoint> series;
  MakeTargetSpectrumSeries(WaveAnalysis3DResultsInputArray[static_cast<std::size_t>(k)].LengthScale,
                           Inputs.FilesTestParameters[static_cast<std::size_t>(k)], 0, d.Fmax, 4096,
                           maxDensity, series, Description, shown);
  if (!shown) return false;
  for (const TTargetSpectrumPoint& t : series) Points.Add(t.Frequency, t.Density);
  return true;
}

// Draws one chart from scratch out of the stored chart data: it removes what the last view left
// behind, then branches on graph type and plot mode. The axes are hidden by some views and shown
// by others, so each branch has to set what it needs itself. It only reads the data, so it can be
// called after any change of the view.
void TFormWaveAnalysis3D::DrawChart(bool BDM) {
  TMarelogChart* chart = BDM ? ChartBDM : ChartMLM;
  TDirectionalRosePlot* rose = BDM ? RoseBDM : RoseMLM;
  const TDirectionalChartData& d = BDM ? ChartDataBDM : ChartDataMLM;
  const int t = (BDM ? ComboBoxBDMGraphType : ComboBoxMLMGraphType)->currentIndex();
  const int v = (BDM ? ComboBoxBDMLevel : ComboBoxMLMLevel)->currentIndex();
  // Open GL is offered for the surface only; any other view switches it off.
  QCheckBox* openGl = BDM ? CheckBoxBDMOpenGL : CheckBoxMLMOpenGL;
  const bool surface = t == 0 && v == 0;
  if (!surface && openGl->isChecked()) {
    openGl->setChecked(false);
    CheckBoxOpenGLClick(BDM);
  }
  // Without a hardware view the box stays disabled, and says why.
  openGl->setEnabled(false);
  while (chart->SeriesCount() > 0) chart->RemoveSeries(chart->SeriesCount() - 1);
  // Runs backwards because removing a plottable shifts those after it. Only colour maps and
  // surfaces are taken: the curves went with their series above, and the rose has to stay.
  for (int i = chart->plottableCount() - 1; i >= 0; --i)
    if (qobject_cast<QCPColorMap*>(chart->plottable(i)) ||
        qobject_cast<TSurface3DPlot*>(chart->plottable(i)))
      chart->removePlottable(i);
  chart->RemoveColorScale();
  chart->clearItems();
  rose->Clear();
  rose->setVisible(false);
  chart->RightAxis()->setVisible(false);
  chart->legend->setVisible(false);
  auto line = [&](const TSeriesPoints& p, const std::string& title, const QColor& color,
                  bool right = false, Qt::PenStyle style = Qt::SolidLine) {
    TChartSeries* s = chart->AddSeries(TSeriesKind::Line, title);
    s->SetData(p.X, p.Y);
    s->SetColor(color);
    if (QCPGraph* g = s->Graph()) {
      g->setPen(QPen(color, 2, style));
      if (right) g->setValueAxis(chart->RightAxis());
    }
    return s;
  };
  // The incident and reflected spectra as the plot mode their points were placed for draws them:
  // areas (stairs in mode 0, piecewise linear in 1) without outline, 2 pixel lines in mode 2,
  // crosses in mode 3.
  const std::int32_t mode = BDM ? OldBDMSpectraPlotMode : OldMLMSpectraPlotMode;
  auto spectrum = [&](const TSeriesPoints& p, const std::string& title, const QColor& color) {
    const TSeriesKind kind = mode <= 1   ? TSeriesKind::Area
                             : mode == 2 ? TSeriesKind::Line
                                         : TSeriesKind::Points;
    TChartSeries* s = chart->AddSeries(kind, title);
    s->SetData(p.X, p.Y);
    s->SetColor(color);
    if (QCPGraph* g = s->Graph()) {
      if (mode <= 1) {
        g->setPen(Qt::NoPen);
        g->setLineStyle(mode == 0 ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
      } else if (mode == 2) {
        g->setLineStyle(QCPGraph::lsLine);
        g->setPen(QPen(color, 2));
      } else {
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, QPen(color), Qt::NoBrush, 4));
      }
    }
    return s;
  };
  // Without data the branches still set titles and ranges, so the user sees an empty but labelled
  // chart.
  const bool have = !d.Failed && !d.Series.empty();
  // The fallback of 1.0 keeps the frequency axis from having no length.
  const double fmax = d.Fmax > 0 ? d.Fmax : 1.0;
  if (t == 0) {
    const int surface = BDM ? bdm_series::Surface : mlm_series::Surface;
    chart->SetChartTitle("3D Variance Spectrum");
    if (have && v == 1) {
      rose->SetData(d);
      rose->setVisible(true);
      chart->BottomAxis()->setVisible(false);
      chart->LeftAxis()->setVisible(false);
      // Square to the plot rectangle of the moment; the resize handler follows the layout.
      const double r = 1.2 * fmax;
      // At least 1 pixel, so that the ratios cannot divide by zero before the first layout. With
      // 400 by 200 pixels and fmax 0.5, r is 0.6; the bottom axis runs over 1.2 to either side and
      // the left one over 0.6, which makes 0.006 per pixel on both, and circles stay round.
      const double w = std::max(1, chart->axisRect()->width());
      const double h = std::max(1, chart->axisRect()->height());
      chart->BottomAxis()->setRange(-r * std::max(1.0, w / h), r * std::max(1.0, w / h));
      chart->LeftAxis()->setRange(-r * std::max(1.0, h / w), r * std::max(1.0, h / w));
      // A rose without rings explains itself in its caption, which then takes the place of the
      // title.
      if (!rose->Caption().empty()) chart->SetChartTitle(rose->Caption());
    } else if (have && d.SurfaceRows > 0 && d.Directions > 0) {
      const TSeriesPoints& s = d.Series[static_cast<std::size_t>(surface)];
      // Directions are plotted at the middle of their bins. With 36 directions a bin is 10 degrees
      // wide, half of it is 5, and the values lie from 5 to 355.
      const double halfBin = 0.5 * 360.0 / d.Directions;
      if (v == 0) {
        // The surface: frequency across, direction in depth, density up, turned by the rotate
        // tool. Its own box, ticks and colour scale replace the chart's axes.
        chart->BottomAxis()->setVisible(false);
        chart->LeftAxis()->setVisible(false);
        auto* plot = new TSurface3DPlot(chart->BottomAxis(), chart->LeftAxis());
        plot->setObjectName("Surface3D");
        // The rows start at frequency 0 with step df, so the last one lies at (rows - 1) * df: 5
        // rows with a step of 0.1 reach 0.4.
        plot->SetGrid(d.SurfaceRows, d.Directions, QCPRange(0.0, (d.SurfaceRows - 1) * d.df),
                      QCPRange(halfBin, 360.0 - halfBin), s.Y);
        plot->SetXRange(QCPRange(0.0, fmax));
        plot->SetDepthRange(QCPRange(0.0, 360.0));
        plot->SetDepthTicks({0, 90, 180, 270, 360});
        plot->SetView(TSurfaceView{});  // zoom 60 %, rotation 320, elevation 320, perspective 10
        // Width title upright-angled 330; the depth title white on a black shadow.
        plot->SetTitles({"Frequency [Hz]", Qt::black, Qt::white, 0, 0},
                        {"Direction", Qt::white, Qt::black, 13, -8},
                        "Spectral Density [m\xC2\xB2\xC2\xB7s/rad]");
        plot->SetRotateToolActive(true);
        chart->BottomAxis()->setRange(0, fmax);
        chart->LeftAxis()->setRange(0, plot->MaxValue() > 0 ? plot->MaxValue() : 1.0);
      } else {
        chart->BottomAxis()->setVisible(true);
        chart->LeftAxis()->setVisible(true);
        // The colour grid: the surface seen from the top, frequency by direction, coloured by
        // density with its scale beside the plot.
        QCPColorMap* map = chart->AddColorMap(d.SurfaceRows, d.Directions,
                                              QCPRange(0.0, (d.SurfaceRows - 1) * d.df),
                                              QCPRange(halfBin, 360.0 - halfBin));
        // The densities are stored row by row, one row per frequency with all its directions. With
        // 36 directions, row 2 and direction 5 are at 2 * 36 + 5 = 77. The surface above gets the
        // same array.
        for (int i = 0; i < d.SurfaceRows; ++i)
          for (int k = 0; k < d.Directions; ++k)
            map->data()->setCell(i, k, s.Y[static_cast<std::size_t>(i * d.Directions + k)]);
        map->setGradient(QCPColorGradient::gpJet);
        // Has to follow the filling of the cells; true makes QCustomPlot work out the smallest and
        // largest value from them again.
        map->rescaleDataRange(true);
        chart->ShowColorScale(map, "Spectral Density [m\xC2\xB2\xC2\xB7s/rad]");
        TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Frequency [Hz]");
        TMarelogChart::SetAxisTitle(chart->LeftAxis(), "Direction [Deg.]");
        chart->BottomAxis()->setRange(0, fmax);
        chart->LeftAxis()->setRange(0, 360);
      }
    }
  } else if (t == 1) {
    chart->BottomAxis()->setVisible(true);
    chart->LeftAxis()->setVisible(true);
    chart->SetChartTitle("2D Variance Spectrum");
    if (have) {
      // For both methods the first three series are the incident and the reflected spectrum and
      // the reflection coefficient.
      spectrum(d.Series[0], "Incident", Rgb(0, 128, 0));
      spectrum(d.Series[1], "Reflected", Rgb(0, 0, 255));
      line(d.Series[2], "Refl. coef.", Rgb(255, 255, 0), true);
    }
    chart->RightAxis()->setVisible(true);
    chart->RightAxis()->setRange(0, 1);
    TMarelogChart::SetAxisTitle(chart->RightAxis(), "Reflection Coefficient");
    TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Frequency [Hz]");
    TMarelogChart::SetAxisTitle(chart->LeftAxis(), "Spectral Density [m\xC2\xB2\xC2\xB7s]");
    chart->BottomAxis()->setRange(0, fmax);
    // Leaves a tenth of free space above the highest density: 2.0 gives an axis up to 2.2. Without
    // a maximum the axis ends at 1.
    chart->LeftAxis()->setRange(0, d.Smax > 0 ? 1.1 * d.Smax : 1.0);
    if (have) DrawTargetSpectrumOverlay(BDM);
    chart->legend->setVisible(true);
  } else if (t == 2) {
    chart->BottomAxis()->setVisible(true);
    chart->LeftAxis()->setVisible(true);
    chart->SetChartTitle("Main directions and spreading");
    if (have && BDM) {
      // The level picks one series from each block of three: level index 1 draws the series 4, 7,
      // 10 and 13 under "(Level2)". The limit to 0 to 2 also covers an index of -1 from an empty
      // box.
      const int n = std::clamp(v, 0, 2);
      const std::string lv = "(Level" + IntToStr(n + 1) + ")";
      line(d.Series[static_cast<std::size_t>(3 + n)], "Main Dir. Incident " + lv, Rgb(0, 128, 0));
      line(d.Series[static_cast<std::size_t>(6 + n)], "Main Dir. Reflected " + lv, Rgb(0, 0, 255));
      line(d.Series[static_cast<std::size_t>(9 + n)], "Spreading Incident " + lv, Rgb(0, 128, 0),
           false, Qt::DotLine);
      line(d.Series[static_cast<std::size_t>(12 + n)], "Spreading Reflected " + lv, Rgb(0, 0, 255),
           false, Qt::DotLine);
    } else if (have) {
      // MLM has one series for each quantity, at the positions 3 to 6, so the level box plays no
      // part here.
      line(d.Series[3], "Main Dir. Incident (Level 3)", Rgb(0, 128, 0));
      line(d.Series[4], "Main Dir. Reflected (Level 3)", Rgb(0, 0, 255));
      line(d.Series[5], "Spreading Incident (Level 3)", Rgb(0, 128, 0), false, Qt::DotLine);
      line(d.Series[6], "Spreading Reflected (Level 3)", Rgb(0, 0, 255), false, Qt::DotLine);
    }
    TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Frequency [Hz]");
    TMarelogChart::SetAxisTitle(chart->LeftAxis(), "Direction [Deg.]");
    chart->BottomAxis()->setRange(0, fmax);
    chart->LeftAxis()->setRange(0, 360);
    chart->legend->setVisible(true);
  } else {
    chart->BottomAxis()->setVisible(true);
    chart->LeftAxis()->setVisible(true);
    chart->SetChartTitle("Overall Spreading Function");
    if (have)
      line(d.Series[static_cast<std::size_t>(BDM ? bdm_series::Spreading : mlm_series::Spreading)],
           "Normalised Spreading Function", Rgb(255, 0, 0))
          ->SetShowInLegend(false);
    // The added distribution is kept outside the chart data, so it survives a change of file and
    // is drawn even when the selected file has no result.
    const TSeriesPoints& target = BDM ? TargetSpreadingBDM : TargetSpreadingMLM;
    if (target.Count() > 0)
      line(target, "Target Spreading Fct.", Qt::black)->SetShowInLegend(false);
    TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Direction [Deg.]");
    TMarelogChart::SetAxisTitle(chart->LeftAxis(), "Normalised Spreading Function");
    chart->BottomAxis()->setRange(0, 360);
    chart->LeftAxis()->setRange(0, 1);
  }
  chart->Refresh();
  // Showing or hiding axes changes the plot rectangle, so the ranges set above may no longer be
  // square. This call lays the chart out and sets them again.
  if (t == 0 && v == 1) ChartResize(BDM);
}

// Keeps one scale on both axes of the rose, so that its rings stay circles. It returns at once for
// any other view, so it can be called after every size or page change.
void TFormWaveAnalysis3D::ChartResize(bool BDM) {
  TMarelogChart* chart = BDM ? ChartBDM : ChartMLM;
  const TDirectionalChartData& d = BDM ? ChartDataBDM : ChartDataMLM;
  const int t = (BDM ? ComboBoxBDMGraphType : ComboBoxMLMGraphType)->currentIndex();
  const int v = (BDM ? ComboBoxBDMLevel : ComboBoxMLMLevel)->currentIndex();
  const int k = (BDM ? ComboBoxBDMSelectDataFile : ComboBoxMLMSelectDataFile)->currentIndex();
  if (k < 0 || t != 0 || v != 1 || d.Failed || !(d.Fmax > 0.0)) return;
  // A hidden chart has no plot rectangle yet; it is squared when it is shown.
  if (!chart->isVisible()) return;
  chart->replot();  // lays the plot out for the chart's present size
  const double w = chart->axisRect()->width(), h = chart->axisRect()->height();
  if (!(w > 0.0) || !(h > 0.0)) return;
  const double r = 1.2 * d.Fmax;
  // The shorter side gets the range r and the longer one is stretched by the side ratio. For 300
  // by 450 pixels and Fmax 1, r is 1.2, the left axis runs to 1.8 on either side, and both axes
  // have 0.008 per pixel. The factor 1.2 is the one DrawChart uses.
  if (w > h) {
    chart->BottomAxis()->setRange(-r * w / h, r * w / h);
    chart->LeftAxis()->setRange(-r, r);
  } else {
    chart->LeftAxis()->setRange(-r * h / w, r * h / w);
    chart->BottomAxis()->setRange(-r, r);
  }
  chart->replot();
}

void TFormWaveAnalysis3D::ChartBDMResize() { ChartResize(true); }
void TFormWaveAnalysis3D::ChartMLMResize() { ChartResize(false); }

void TFormWaveAnalysis3D::PageControlBDMChange() {
  // Either result group's page change: the chart that came into view is squared again.
  ChartBDMResize();
  ChartMLMResize();
}

bool TFormWaveAnalysis3D::eventFilter(QObject* watched, QEvent* event) {
  const bool bdm = watched == ChartBDM, mlm = watched == ChartMLM;
  // Show events count as well, because ChartResize leaves a hidden chart alone and has to be
  // called again when it appears. The event itself is passed on unchanged.
  if ((bdm || mlm) && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    // After the chart has taken its new size.
    QMetaObject::invokeMethod(
        this, [this, bdm] { ChartResize(bdm); }, Qt::QueuedConnection);
  }
  return TAnalysisWindow::eventFilter(watched, event);
}

void TFormWaveAnalysis3D::ExportChartSeries(bool BDM, int Position, const std::string& FileName) {
  const TDirectionalChartData& d = BDM ? ChartDataBDM : ChartDataMLM;
  const TDirectionalMethod m = BDM ? TDirectionalMethod::BDM : TDirectionalMethod::MLM;
  // The points as drawn, placed by the plot mode they were built with.
  const TSeriesPoints p = DirectionalExportPoints(d, m, Position);
  try {
    // Only the 3D spectrum has a third coordinate and needs the writer for three columns; the
    // other series are pairs.
    if (Position == (BDM ? bdm_series::Surface : mlm_series::Surface))
      WriteSeries3DPointsToFile(p.X, p.Y, p.Z, FileName);
    else
      WriteSeriesPointsToFile(p.X, p.Y, FileName);
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.what());
  }
}

// Writes the correction file from the incident spectrum and the target of the selected file. It
// returns false when there is no usable result or the writing fails; a failed write is shown to
// the user here.
bool TFormWaveAnalysis3D::ExportWAFFile(bool BDM, const std::string& FileName,
                                        const std::string& PreviousFile) {
  const TDirectionalChartData& d = BDM ? ChartDataBDM : ChartDataMLM;
  const int k = (BDM ? ComboBoxBDMSelectDataFile : ComboBoxMLMSelectDataFile)->currentIndex();
  if (d.Failed || k < 0 || static_cast<std::size_t>(k) >= WaveAnalysis3DResultsInputArray.size())
    return false;
  // The target of the file as the chart draws it.
  TSeriesPoints target;
  std::string description;
  // The result is ignored on purpose of the data flow: without a target the curve is empty and is
  // passed on like that.
  TargetSpectrum(BDM, target, description);
  const auto& in = WaveAnalysis3DResultsInputArray[static_cast<std::size_t>(k)];
  try {
    return WriteWAFCorrectionFile(FileName, d.Series[0].X, d.Series[0].Y, d.Stairs, target.X,
                                  target.Y, in.LengthScale, PreviousFile);
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

// Opens the dialog for a theoretical spreading curve. The points it hands back are stored for the
// method first and then drawn, since DrawChart reads them from that field.
void TFormWaveAnalysis3D::AddStandardDistributionClick(bool BDM) {
  AddStandardSpectrumChartNo = BDM ? 0 : 1;
  auto* dialog = new TFormAddStandardSpreadingDistribution(
      this,
      [this, BDM](const TSeriesPoints& p) {
        (BDM ? TargetSpreadingBDM : TargetSpreadingMLM) = p;
        DrawChart(BDM);
      },
      [this, BDM](std::int32_t Type) {
        // The file the chart shows: the item of its file selector.
        const QComboBox* select = BDM ? ComboBoxBDMSelectDataFile : ComboBoxMLMSelectDataFile;
        // The position in the file selector is the file number, so the suggested values come from
        // the result on display.
        return StandardSpreadingPrefill(
            Type, BDM ? TDirectionalMethod::BDM : TDirectionalMethod::MLM, Inputs.NoDataFiles,
            WaveAnalysis3DResultsOutputArray, select->currentIndex());
      });
  ExecDialog(dialog);
  delete dialog;
}

// ---------------------------------------------------------------------------------------------
// Project

TDirectionalProject TFormWaveAnalysis3D::ToProject() const {
  // Inputs can lag behind the edits until a run reads them, so the texts are taken from the edits.
  // Everything else is copied as it stands.
  TDirectionalProject p;
  p.Inputs = Inputs;
  p.Inputs.EditDataFiles = Text(EditDataFiles);
  p.Inputs.EditNoHeadlines = Text(EditNoHeadlines);
  p.Inputs.EditSampleFreq = Text(EditSampleFreq);
  p.Inputs.EditWaterDepth = Text(EditWaterDepth);
  p.Inputs.EditLengthScale = Text(EditLengthScale);
  p.Inputs.EditPointsToSkipStart = Text(EditPointsToSkipStart);
  p.Inputs.EditPointsToSkipEnd = Text(EditPointsToSkipEnd);
  p.Options = Options;
  // Asks for hidden instead of visible: a group also counts as not visible while the window itself
  // is closed, and the results would then be left out of the project.
  p.BDM.Shown = !GroupBoxOutputBDM->isHidden();
  p.MLM.Shown = !GroupBoxOutputMLM->isHidden();
  // Results that were hidden because an input changed no longer fit the inputs and are not stored.
  if (p.BDM.Shown || p.MLM.Shown) {
    p.InputArray = WaveAnalysis3DResultsInputArray;
    p.OutputArray = WaveAnalysis3DResultsOutputArray;
  }
  // Pages are stored counting from 1, so the first tab is saved as 1; FromProject subtracts it
  // again.
  p.BDM.Page = PageControlBDM->currentIndex() + 1;
  p.BDM.GraphType = ComboBoxBDMGraphType->currentIndex();
  p.BDM.Level = ComboBoxBDMLevel->currentIndex();
  p.BDM.SortColumn = ListViewBDM->SortColumn;
  p.BDM.SortColumnAscDesc = ListViewBDM->SortColumnAscDesc;
  p.BDM.SelectedFile = ComboBoxBDMSelectDataFile->currentIndex();
  p.MLM.Page = PageControlMLM->currentIndex() + 1;
  p.MLM.GraphType = ComboBoxMLMGraphType->currentIndex();
  p.MLM.SortColumn = ListViewMLM->SortColumn;
  p.MLM.SortColumnAscDesc = ListViewMLM->SortColumnAscDesc;
  p.MLM.SelectedFile = ComboBoxMLMSelectDataFile->currentIndex();
  p.HideIncidentBDM = HideIncidentBDM, p.HideReflectedBDM = HideReflectedBDM;
  p.HideIncidentMLM = HideIncidentMLM, p.HideReflectedMLM = HideReflectedMLM;
  return p;
}

// Puts a whole project into the window. Inputs, options and arrays come first, because clearing,
// filling and drawing read them; tables follow, then the sort order, the groups and finally the
// charts.
void TFormWaveAnalysis3D::FromProject(const TDirectionalProject& P) {
  Inputs = P.Inputs;
  Options = P.Options;
  WaveAnalysis3DResultsInputArray = P.InputArray;
  WaveAnalysis3DResultsOutputArray = P.OutputArray;
  WriteEditTexts();
  ShowDetailsButtons();
  ClearListViewsAndAddDefaultColumns();
  // Must follow the clearing above, which resets these states for the methods that are switched
  // on.
  HideIncidentBDM = P.HideIncidentBDM, HideReflectedBDM = P.HideReflectedBDM;
  HideIncidentMLM = P.HideIncidentMLM, HideReflectedMLM = P.HideReflectedMLM;
  if (P.StoredTables) {
    // Old projects: the tables as stored.
    TableBDMTemp = P.BDMTemp;
    TableMLMTemp = P.MLMTemp;
    for (const std::string& item : P.BDM.ComboItems)
      ComboBoxBDMSelectDataFile->addItem(QString::fromStdString(item));
    for (const std::string& item : P.MLM.ComboItems)
      ComboBoxMLMSelectDataFile->addItem(QString::fromStdString(item));
  } else {
    // Builds the tables and selectors anew from the stored records, in file order, so the selector
    // positions match the arrays again.
    for (std::size_t f = 0; f < WaveAnalysis3DResultsOutputArray.size(); ++f) {
      PrepareUserInterfaceForNewFile(static_cast<std::int32_t>(f));
      UpdateUserInterfaceFromOutputRecordArray(static_cast<std::int32_t>(f),
                                               WaveAnalysis3DResultsOutputArray[f], false);
    }
  }
  // Set before the two fills below, which sort by these values.
  ListViewBDM->SortColumn = P.BDM.SortColumn;
  ListViewBDM->SortColumnAscDesc = P.BDM.SortColumnAscDesc;
  ListViewMLM->SortColumn = P.MLM.SortColumn;
  ListViewMLM->SortColumnAscDesc = P.MLM.SortColumnAscDesc;
  FillListViewFromTemp(true);
  FillListViewFromTemp(false);
  // A stored group is shown only if its method is also switched on in the project's options.
  GroupBoxOutputBDM->setVisible(P.BDM.Shown && Options.DoBDMAnalysisDefault);
  GroupBoxOutputMLM->setVisible(P.MLM.Shown && Options.DoMLMAnalysisDefault);
  if (!GroupBoxOutputBDM->isHidden()) {
    PageControlBDM->setCurrentIndex(P.BDM.Page - 1);
    // File and graph type are set before the change handler that reads them. The level comes after
    // it, because the handler may rebuild that box and return it to its first entry; a level set
    // earlier would be lost. Setting the level from code draws nothing, hence the DrawChart call.
    ComboBoxBDMSelectDataFile->setCurrentIndex(P.BDM.SelectedFile);
    ComboBoxBDMGraphType->setCurrentIndex(P.BDM.GraphType);
    ComboBoxBDMSelectDataFileChange();
    ComboBoxBDMLevel->setCurrentIndex(P.BDM.Level);
    DrawChart(true);
  }
  if (!GroupBoxOutputMLM->isHidden()) {
    PageControlMLM->setCurrentIndex(P.MLM.Page - 1);
    ComboBoxMLMSelectDataFile->setCurrentIndex(P.MLM.SelectedFile);
    ComboBoxMLMGraphType->setCurrentIndex(P.MLM.GraphType);
    ComboBoxMLMSelectDataFileChange();
  }
  // Ends with the report commands enabled if the project brought an output record for each input
  // record.
  UpdateMenuStartStopCalc(true);
}

// Calls the check of the focused edit directly, because the one started by losing the focus has no
// way to report a refusal. False leaves the focus in the edit.
bool TFormWaveAnalysis3D::MoveFocusToStart() {
  // An input edit that refuses its text keeps the focus: the project is then not saved.
  if (QWidget* f = focusWidget()) {
    if (auto* e = qobject_cast<QLineEdit*>(f); e && exitHandlers_.count(e))
      if (!RunExitHandler(e)) return false;
  }
  ButtonStartCalc->setFocus();
  return true;
}

// Refused while a calculation is running. The focus moves first, so that a value still being typed
// is checked and applied before ToProject collects the state.
bool TFormWaveAnalysis3D::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (Running() || !ButtonStartCalc->isEnabled()) return false;
  if (!MoveFocusToStart()) return false;
  return SaveDirectionalProject(FileName, Format, ToProject(), ProjectState, UiPrompt());
}

TOpenProjectResult TFormWaveAnalysis3D::OpenProject(const std::string& FileName,
                                                    std::int32_t Format) {
  // Leaving the edit first lets pending text take effect on the old state; after FromProject it
  // would hit the files of the opened project.
  ButtonStartCalc->setFocus();
  // The reader starts from the present state of the window. If it fails, p is dropped and the
  // window stays as it was; any other result is taken over in full.
  TDirectionalProject p = ToProject();
  const TOpenProjectResult r = OpenDirectionalProject(FileName, Format, ProjectState, UiPrompt(),
                                                      RebaseFileName, MainSettings().KVXFormat, p);
  if (r != TOpenProjectResult::Failed) FromProject(p);
  return r;
}
