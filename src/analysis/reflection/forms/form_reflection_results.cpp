// The output side of the Reflection Analysis window: the two result tables with their pop-up
// menus, the frequency-domain and time-domain charts, the exports, the report menu and the
// project section's link to the window.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/forms/input_sketch.h"
#include "analysis/reflection/forms/reflection_report_options_dialog.h"
#include "analysis/reflection/reflection_exports.h"
#include "analysis/reflection/reflection_open_in.h"
#include "analysis/reflection/reports/reflection_report.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/waf_file.h"
#include "presentation/edit_rules.h"
#include "presentation/main_window_values.h"
#include "presentation/result_units.h"
#include "presentation/table_text.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/column_units.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kNoFilesInReportRange = "There are no data files in the report range";
// Caption and pattern take turns, separated by a bar; this string holds two filters.
constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";
// Used when a selected file has no drawable result, and only while the Start button is enabled; a
// running calculation or a project being opened stays silent.
constexpr const char* kFreqFailed =
    "Frequency domain analysis not successfully performed for that file. See comment field in "
    "table for error";
constexpr const char* kTimeFailed =
    "Time domain analysis not successfully performed for that file. See comment field in table "
    "for error";

QLabel* LegendLabel(const char* text, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f("Arial");
  f.setPixelSize(11);
  l->setFont(f);
  // The row colour as the rows show it: a light background under the normal text.
  l->setAutoFillBackground(true);
  l->setContentsMargins(4, 0, 4, 0);
  // This palette is a copy, so the label changes only when it is set back. Window is the role that
  // the automatic background fill paints with.
  QPalette p = l->palette();
  p.setColor(QPalette::Window, ResultRowTint(color));
  l->setPalette(p);
  return l;
}

// The three colours are the ones UpdateListViewFromTempListView gives to the rows for reliability
// 0, 1 and higher. A change in one place needs the same change in the other, or the legend no
// longer fits the table.
QWidget* LegendBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setFixedHeight(20);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(6, 0, 6, 0);
  h->addWidget(LegendLabel("Green = No warnings", QColor(0, 255, 0), bar));
  h->addWidget(LegendLabel("Yellow = Warnings", QColor(255, 255, 0), bar));
  h->addWidget(LegendLabel("Red = Critical warnings", QColor(250, 58, 0), bar));
  h->addStretch(1);
  return bar;
}

// The state is set before the caller connects any signal, so creating a box triggers no redraw.
QCheckBox* Check(const char* caption, QWidget* parent, bool checked = true) {
  auto* c = new QCheckBox(caption, parent);
  c->setChecked(checked);
  return c;
}

// Gives one coordinate of a list of points, the first when x is true and the second otherwise.
// Restoring a series therefore takes two calls on the same list, which keeps the two vectors
// equally long.
TDynamicVector Doubles(const std::vector<std::pair<float, float>>& p, bool x) {
  TDynamicVector v;
  for (const auto& q : p) v.push_back(x ? q.first : q.second);
  return v;
}

// Turns a chart series into the float pairs that a project stores; a null series gives an empty
// list. Going from double to float rounds to about seven digits, so 0.1 comes back from Doubles as
// roughly 0.1000000015.
std::vector<std::pair<float, float>> Pairs(const TChartSeries* s) {
  std::vector<std::pair<float, float>> p;
  if (!s) return p;
  for (std::size_t i = 0; i < s->Count(); ++i)
    p.emplace_back(static_cast<float>(s->XValues()[i]), static_cast<float>(s->YValues()[i]));
  return p;
}

}  // namespace

// Builds the output side of the window once: tabs, charts, menus, report options and file
// choosers. The group boxes, both list views, the gauge count edit, the wave type box and the
// cross-mode check box must exist already, because the panels are placed in them and
// SetupFreqDomainSeries reads them.
void TFormReflectionMain::BuildOutputPanels() {
  // Builds one output group. The page, graph and table parameters are references to the window's
  // members, so the lambda fills those members; it runs twice, once for each domain.
  auto tabs = [&](QGroupBox* group, QTabWidget*& page, QWidget*& graph, QWidget*& table,
                  TSortListView* list) {
    page = new QTabWidget(group);
    graph = new QWidget(page);
    table = new QWidget(page);
    page->addTab(graph, "Graph");
    page->addTab(table, "Table");
    auto* t = new QVBoxLayout(table);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(0);
    // The list view was created earlier and moves under the table page here. Its stretch of 1
    // gives it the height that the fixed 20 pixel legend bar leaves over.
    list->setParent(table);
    t->addWidget(list, 1);
    t->addWidget(LegendBar(table));
    auto* g = new QVBoxLayout(group);
    g->setContentsMargins(4, 4, 4, 4);
    g->addWidget(page);
  };
  tabs(GroupBoxOutputFreqDomainAnalysis, PageControl1, TabSheetFreqDomainGraph,
       TabSheetFreqDomainTable, ListViewFreqDomain);
  tabs(GroupBoxOutputTimeDomainAnalysis, PageControl2, TabSheetTimeDomainGraph,
       TabSheetTimeDomainTable, ListViewTimeDomain);

  // Frequency-domain graph page.
  {
    QWidget* p = TabSheetFreqDomainGraph;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    ComboBoxSpectraSelectDataFile = new QComboBox(p);
    ComboBoxSpectraSelectDataFile->setObjectName("ComboBoxSpectraSelectDataFile");
    ComboBoxSpectraSelectDataFile->setMinimumWidth(140);
    CheckBoxFreqDomainShowPrimary = Check("Show Primary", p);
    CheckBoxFreqDomainShowBoundWaves = Check("Show Bound Harmonics", p);
    // A double ampersand shows as one in a Qt caption; a single one would be taken as the mark of
    // a keyboard shortcut.
    CheckBoxFreqDomainShowPrimaryAndBound = Check("Show Primary && Bound Harmonics", p);
    CheckBoxFreqDomainShowFree = Check("Show Free Harmonics", p);
    row->addWidget(ComboBoxSpectraSelectDataFile);
    for (QCheckBox* c : {CheckBoxFreqDomainShowPrimary, CheckBoxFreqDomainShowBoundWaves,
                         CheckBoxFreqDomainShowPrimaryAndBound, CheckBoxFreqDomainShowFree}) {
      // Hidden until a drawn result has such harmonics: they never show for a run's results
      // that cannot use them.
      c->setVisible(false);
      row->addWidget(c);
      // clicked comes only from the user. When code sets a box with setChecked the chart is not
      // redrawn, and the caller has to do that itself.
      connect(c, &QCheckBox::clicked, this,
              &TFormReflectionMain::ComboBoxSpectraSelectDataFileChange);
    }
    row->addStretch(1);
    v->addLayout(row);
    ChartFreqDomain = new TMarelogChart(p);
    ChartFreqDomain->setObjectName("ChartFreqDomain");
    ChartFreqDomain->setMinimumHeight(120);
    TMarelogChart::SetAxisTitle(ChartFreqDomain->BottomAxis(), "Frequency [Hz]");
    TMarelogChart::SetAxisTitle(ChartFreqDomain->LeftAxis(),
                                "Spectral Density [m\xC2\xB2\xC2\xB7s]");
    TMarelogChart::SetAxisTitle(ChartFreqDomain->RightAxis(), "Reflection Coefficient");
    ChartFreqDomain->RightAxis()->setVisible(true);
    // The series' legend in a row of its own below the plot, where it covers no curve.
    {
      // QCustomPlot keeps the legend in the inset layout of the axis rectangle, where it floats
      // over the curves. take() releases it from there without deleting it, and the plot's grid
      // layout then becomes its owner.
      QCPLegend* legend = ChartFreqDomain->legend;
      ChartFreqDomain->axisRect()->insetLayout()->take(legend);
      QCPLayoutGrid* layout = ChartFreqDomain->plotLayout();
      // Adding at rowCount() appends a row. With one row so far the legend goes to row 1 and the
      // count becomes 2, so rowCount() - 1 in the next line is the legend's own row.
      layout->addElement(layout->rowCount(), 0, legend);
      // A stretch factor near zero leaves the legend row at the height it needs and gives the rest
      // to the plot.
      layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
      // Filling columns first with a wrap of 6 puts up to six entries side by side, which fits the
      // six series that SetupFreqDomainSeries creates.
      legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
      legend->setWrap(6);
      legend->setBorderPen(Qt::NoPen);
      legend->setVisible(true);
    }
    v->addWidget(ChartFreqDomain, 1);
    // activated is sent for a choice by the user but not for setCurrentIndex. That is why the code
    // below that selects a file itself also calls the change handler.
    connect(ComboBoxSpectraSelectDataFile, qOverload<int>(&QComboBox::activated), this,
            &TFormReflectionMain::ComboBoxSpectraSelectDataFileChange);
  }
  // Time-domain graph page.
  {
    QWidget* p = TabSheetTimeDomainGraph;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    ComboBoxTimedomainSelectDataFile = new QComboBox(p);
    ComboBoxTimedomainSelectDataFile->setObjectName("ComboBoxTimedomainSelectDataFile");
    ComboBoxTimedomainSelectDataFile->setMinimumWidth(140);
    LabelTimeDomainGraphType = new QLabel("Graph type", p);
    ComboBoxTimeDomainGraphType = new QComboBox(p);
    ComboBoxTimeDomainGraphType->setObjectName("ComboBoxTimeDomainGraphType");
    // The position of each text is the graph type that ComboBoxTimeDomainGraphTypeChange switches
    // on: 0 time series, 1 height distribution, 2 joint distribution, 3 groupiness factor.
    // Projects store the same number, so the order must stay.
    ComboBoxTimeDomainGraphType->addItems(
        {"Timeseries and Reflection Coefficient", "Waveheight distribution",
         "Joint Distribution of Wave Height and Period", "Groupiness Factor"});
    LabelXAxisTimeDomain = new QLabel("X-axis", p);
    ComboBoxXAxisTimeDomain = new QComboBox(p);
    // The index goes to WaveHeightDistributionSeries as the choice of axis, and is also stored in
    // projects; 0 is the Hm scaling and 1 the Hs scaling.
    ComboBoxXAxisTimeDomain->addItems({"(H/Hm)\xC2\xB2", "(H/Hs)\xC2\xB2"});
    row->addWidget(ComboBoxTimedomainSelectDataFile);
    row->addWidget(LabelTimeDomainGraphType);
    row->addWidget(ComboBoxTimeDomainGraphType);
    row->addWidget(LabelXAxisTimeDomain);
    row->addWidget(ComboBoxXAxisTimeDomain);
    row->addStretch(1);
    v->addLayout(row);
    auto* row2 = new QHBoxLayout;
    CheckBoxTimeDomainShowPrimary = Check("Show Primary", p);
    CheckBoxTimeDomainShowBoundWaves = Check("Show Bound Sub and Superharmonics", p);
    CheckBoxTimeDomainShowPrimaryAndBound = Check("Show Primary && Bound Harmonics", p);
    CheckBoxTimeDomainShowFree = Check("Show Free Harmonics", p);
    CheckBoxGraphTimeDomainMarks = Check("Show Marks", p, false);
    for (QCheckBox* c : {CheckBoxTimeDomainShowPrimary, CheckBoxTimeDomainShowBoundWaves,
                         CheckBoxTimeDomainShowPrimaryAndBound, CheckBoxTimeDomainShowFree}) {
      c->setVisible(false);
      row2->addWidget(c);
      connect(c, &QCheckBox::clicked, this,
              &TFormReflectionMain::ComboBoxTimeDomainSelectDataFileChange);
    }
    row2->addWidget(CheckBoxGraphTimeDomainMarks);
    GroupBoxTimeDomainGridSize = new QGroupBox("Grid size", p);
    auto* grid = new QHBoxLayout(GroupBoxTimeDomainGridSize);
    grid->setContentsMargins(4, 0, 4, 0);
    CheckBoxTimeDomainAutomaticGridSize = Check("Automatic", GroupBoxTimeDomainGridSize);
    EditTimeDomainPeriodInc = new QLineEdit(GroupBoxTimeDomainGridSize);
    EditTimeDomainHeightInc = new QLineEdit(GroupBoxTimeDomainGridSize);
    EditTimeDomainPeriodInc->setMaximumWidth(60);
    EditTimeDomainHeightInc->setMaximumWidth(60);
    Buttonredraw = new QPushButton("Update Diagram", GroupBoxTimeDomainGridSize);
    grid->addWidget(CheckBoxTimeDomainAutomaticGridSize);
    grid->addWidget(new QLabel("Period increment [s]", GroupBoxTimeDomainGridSize));
    grid->addWidget(EditTimeDomainPeriodInc);
    grid->addWidget(new QLabel("Height increment [s]", GroupBoxTimeDomainGridSize));
    grid->addWidget(EditTimeDomainHeightInc);
    grid->addWidget(Buttonredraw);
    row2->addWidget(GroupBoxTimeDomainGridSize);
    row2->addStretch(1);
    v->addLayout(row2);
    ChartTimeDomain = new TMarelogChart(p);
    ChartTimeDomain->setObjectName("ChartTimeDomain");
    ChartTimeDomain->setMinimumHeight(120);
    ChartTimeDomain->RightAxis()->setVisible(true);
    v->addWidget(ChartTimeDomain, 1);
    // The position in this table is the series number used by the drawing, export, mark and
    // project code: 0 to 4 belong to the time series, 5 to 8 to the height distribution, 9 is the
    // groupiness factor. Insert or move a row and all those numbers have to change with it. The
    // last field puts a series on the right axis.
    struct TDef {
      const char* title;
      TSeriesKind kind;
      QColor color;
      bool right;
    } defs[] = {{"Total", TSeriesKind::Line, Qt::black, false},
                {"Incident", TSeriesKind::Line, QColor(0, 128, 0), false},
                {"Reflected", TSeriesKind::Line, Qt::blue, false},
                {"Cross Modes", TSeriesKind::Line, QColor(255, 128, 0), false},
                {"Refl. coef.", TSeriesKind::Line, QColor(255, 255, 0), true},
                {"Measured Incident   ", TSeriesKind::Points, QColor(0, 128, 0), false},
                {"Rayleigh Incident", TSeriesKind::Line, Qt::blue, false},
                {"Glukhovskiy", TSeriesKind::Line, Qt::magenta, false},
                {"Battjes & Groenendijk", TSeriesKind::Line, Qt::red, false},
                {"Groupiness Factor", TSeriesKind::Line, Qt::red, true},
                {"Inc. ", TSeriesKind::Line, Qt::red, false}};
    for (const TDef& d : defs) {
      TChartSeries* s = ChartTimeDomain->AddSeries(d.kind, d.title);
      s->SetColor(d.color);
      if (d.right && s->Graph()) s->Graph()->setValueAxis(ChartTimeDomain->RightAxis());
    }
    // Marks are offered on two series, the incident time series (1) and the measured distribution
    // (5). TimeDomainMarkText supplies the text for a point from the file currently selected.
    ChartTimeDomain->SetMarks({ChartTimeDomain->Series(1), ChartTimeDomain->Series(5)},
                              [this](const TChartSeries& Series, std::size_t Point) {
                                return TimeDomainMarkText(Series, Point);
                              });
    // The extra line that regular waves show is dotted, which tells it from the solid red series
    // in the table above.
    if (QCPGraph* g = ChartTimeDomain->Series(10)->Graph()) {
      QPen pen(Qt::red);
      pen.setStyle(Qt::DotLine);
      g->setPen(pen);
    }
    connect(ComboBoxTimedomainSelectDataFile, qOverload<int>(&QComboBox::activated), this,
            &TFormReflectionMain::ComboBoxTimeDomainSelectDataFileChange);
    connect(ComboBoxTimeDomainGraphType, qOverload<int>(&QComboBox::activated), this,
            &TFormReflectionMain::ComboBoxTimeDomainGraphTypeChange);
    // The handler does not repaint by itself, because the file change handler also calls it in the
    // middle of its own work and refreshes at the end. A choice by the user therefore needs the
    // Refresh here.
    connect(ComboBoxXAxisTimeDomain, qOverload<int>(&QComboBox::activated), this, [this] {
      ComboBoxXAxisTimeDomainChange();
      ChartTimeDomain->Refresh();
    });
    connect(CheckBoxGraphTimeDomainMarks, &QCheckBox::clicked, this,
            &TFormReflectionMain::CheckBoxGraphTimeDomainMarksClick);
    // Toggled, not clicked: a project that sets the box also sets the edits.
    connect(CheckBoxTimeDomainAutomaticGridSize, &QCheckBox::toggled, this,
            &TFormReflectionMain::CheckBoxTimeDomainAutomaticGridSizeClick);
    // The box was checked before the signal was connected, so no toggled arrived. This call brings
    // the two increment edits into the matching disabled state.
    CheckBoxTimeDomainAutomaticGridSizeClick();
    // editingFinished comes on Return and when the edit loses the focus, so an increment is
    // checked before the user can go on.
    connect(EditTimeDomainPeriodInc, &QLineEdit::editingFinished, this,
            &TFormReflectionMain::EditTimeDomainPeriodIncExit);
    connect(EditTimeDomainHeightInc, &QLineEdit::editingFinished, this,
            &TFormReflectionMain::EditTimeDomainHeightIncExit);
    connect(Buttonredraw, &QPushButton::clicked, this, &TFormReflectionMain::ButtonredrawClick);
  }
  // The chart has no series yet, so the count check inside creates all six, whatever plot mode is
  // remembered.
  SetupFreqDomainSeries(MainSpectraPlotMode(), 0);

  // Table pop-up menus.
  auto tableMenu = [&](bool freq) {
    // This lambda captures by reference but runs only within this function. The menu actions live
    // on, so they take copies of list, freq and t instead.
    TSortListView* list = freq ? ListViewFreqDomain : ListViewTimeDomain;
    auto* m = new QMenu(list);
    m->addAction("Copy All", this, [list] { list->CopyAllToClipBoard(true); });
    m->addAction("Copy Selected", this, [list] { list->CopySelctedToClipBoard(false); });
    m->addAction("Save As...", this, [this, freq] { SaveTableAsClick(freq); });
    m->addSeparator();
    // The caption is also the state: while it reads kHideIncident the incident rows are shown.
    // UpdateListViewFromTempListView compares the text, and projects store it.
    QAction* inc = m->addAction(kHideIncident, this, [this, freq] { HideRowsClick(freq, true); });
    QAction* ref = m->addAction(kHideReflected, this, [this, freq] { HideRowsClick(freq, false); });
    m->addAction("Reset order (no sorting)", this, [this, freq] { ResetOrderClick(freq); });
    m->addSeparator();
    QMenu* open = m->addMenu("Open Selected Channels In:");
    // The order gives the Target number for OpenSelectedItemsIn: 0 Show Signal, 1 Filtering, 2
    // Time Series Analysis, 3 3D Wave Analysis. The condition for available below uses the same
    // numbers.
    const char* targets[] = {"Show Signal", "Filtering", "Time Series Analysis",
                             "3D Wave Analysis"};
    for (int t = 0; t < 4; ++t) {
      QAction* a =
          open->addAction(targets[t], this, [this, freq, t] { OpenSelectedItemsIn(freq, t); });
      // Each target opens once the main window offers it.
      const bool available =
          (t == 3 && OpenIn3DWaveAnalysisHook()) || (t == 2 && OpenInTimeSeriesAnalysisHook()) ||
          (t == 1 && OpenInFilteringHook()) || (t == 0 && OpenInShowSignalHook());
      if (!available) {
        a->setEnabled(false);
        a->setToolTip(kTargetNotAvailable);
        a->setStatusTip(kTargetNotAvailable);
      }
      // Whether a target is available is tested once, while the menu is built. The actions are
      // kept so that the window can still reach them afterwards.
      OpenInActions.push_back(a);
    }
    // A QMenu does not show the tool tips of its actions unless told to; without this the reason
    // for a disabled entry would not appear on hovering.
    open->setToolTipsVisible(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt gives the position in viewport coordinates, so it is mapped from the
    // viewport. Mapping from the list itself would be off by the header's height.
    connect(list, &QWidget::customContextMenuRequested, this,
            [m, list](const QPoint& at) { m->popup(list->viewport()->mapToGlobal(at)); });
    (freq ? HideIncidentFreqDomain : HideIncidentTimeDomain) = inc;
    (freq ? HideReflectedFreqDomain : HideReflectedTimeDomain) = ref;
    (freq ? PopupMenuListViewFreqDomain : PopupMenuListViewTimeDomain) = m;
  };
  tableMenu(true);
  tableMenu(false);

  // Chart pop-up menus.
  auto chartMenu = [&](bool freq) {
    TMarelogChart* chart = freq ? ChartFreqDomain : ChartTimeDomain;
    auto* m = new QMenu(chart);
    m->addAction("Copy to Clipboard", this, [this, freq] { CopyChartToClipboardClick(freq); });
    m->addAction("Save As...", this, [this, freq] { SaveChartAsClick(freq); });
    m->addAction("Print", this, [this, freq] { PrintChartClick(freq); });
    QMenu* exp = m->addMenu("Export Data for Selected File");
    if (freq) {
      // The argument is the number of the chart series to export, not the position in the menu:
      // the error spectrum is series 3, titled Noise in the chart, and cross modes are series 2.
      // The object names let PopupMenuChartFreqDomainPopup find the entries it shows or hides.
      exp->addAction("Incident Spectrum", this, [this] { ExportFreqSeriesClick(0); });
      exp->addAction("Reflected Spectrum", this, [this] { ExportFreqSeriesClick(1); });
      exp->addAction("Error Spectrum", this, [this] { ExportFreqSeriesClick(3); })
          ->setObjectName("ErrorSpectrum");
      exp->addAction("Cross Modes Spectrum", this, [this] { ExportFreqSeriesClick(2); })
          ->setObjectName("CrossModesSpectrum");
      exp->addAction("Reflection Coefficient", this, [this] { ExportFreqSeriesClick(4); })
          ->setObjectName("ReflectionCoefficient");
      exp->addAction("WAF file for Sorvex", this, [this] { ExportWAFFileClick(); });
    } else {
      // The position k serves twice: as the series number for ExportTimeSeriesClick and in the
      // object name, TimeExport0 to TimeExport9, by which the popup handler finds the entry.
      // Reordering the texts would export the wrong series.
      const char* items[] = {"Total Time Series",
                             "Incident Time Series",
                             "Reflected Time Series",
                             "Cross Modes Time Series",
                             "Reflection Coefficient",
                             "Measured Exceedence Probabillity",
                             "Rayleigh Exceedence Probabillity",
                             "Glukhovskiy Exceedence Propbabillity",
                             "Battjes && Groenendijk Exceedence Probabillity",
                             "Groupiness Factor"};
      for (int k = 0; k < 10; ++k)
        exp->addAction(items[k], this, [this, k] { ExportTimeSeriesClick(k); })
            ->setObjectName(QString("TimeExport%1").arg(k));
      exp->addAction("Individual Waves", this, [this] { ExportIndividualWavesClick(); })
          ->setObjectName("IndividualWaves");
      m->addAction("Add Distribution Function", this, [this] {
         PopUpTimeChartAddDistributionFunctionClick();
       })->setObjectName("AddDistributionFunction");
    }
    QAction* all = m->addAction("Export Data for All Files", this,
                                &TFormReflectionMain::ExportDataforAllFilesClick);
    if (freq) ExportDataforAllFiles = all;
    m->addAction("Properties", this, [this, freq] { PropertiesClick(freq); });
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    // Wave type, gauge count and cross-mode setting can change between two clicks, so the entries
    // are shown or hidden again right before the menu opens.
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this, m, chart, freq](const QPoint& at) {
              if (freq) {
                PopupMenuChartFreqDomainPopup();
              } else {
                PopupMenuChartTimeDomainPopup();
              }
              m->popup(chart->mapToGlobal(at));
            });
    (freq ? PopupMenuChartFreqDomain : PopupMenuChartTimeDomain) = m;
  };
  chartMenu(true);
  chartMenu(false);
  BuildTargetSpectrumMenu();

  // The report menu: enabled once results are shown.
  Project1 = new QMenu("&Report", this);
  MainMenuPreviewReport = Project1->addAction("&Preview Report", this,
                                              &TFormReflectionMain::MainMenuPreviewReportClick);
  MainMenuPrintReport =
      Project1->addAction("P&rint Report...", this, &TFormReflectionMain::MainMenuPrintReportClick);
  MainMenuSaveReport =
      Project1->addAction("&Save", this, &TFormReflectionMain::MainMenuSaveReportClick);
  MainMenuSaveReportAsPDF =
      Project1->addAction("Save &As PDF", this, &TFormReflectionMain::MainMenuSaveReportAsPDFClick);
  MainMenuSaveReportAsText = Project1->addAction(
      "Save As Text", this, &TFormReflectionMain::MainMenuSaveReportAsTextClick);
  Project1->addSeparator();
  MainMenuReportOptions =
      Project1->addAction("&Options...", this, &TFormReflectionMain::MainMenuReportOptionsClick);
  // The options entry is left out of this list, so the report range and extra pages can be set
  // before there are results.
  for (QAction* a : {MainMenuPreviewReport, MainMenuPrintReport, MainMenuSaveReport,
                     MainMenuSaveReportAsPDF, MainMenuSaveReportAsText})
    a->setEnabled(false);
  // The dialog receives pointers to the window's own members and so changes them directly. The two
  // callbacks let it drop a report built with the old options and tell the window about the
  // change.
  TReflectionReportOptionsFields fields;
  fields.Inputs = &Inputs;
  fields.ProjectReportRangeStart = &ProjectReportRangeStart;
  fields.ProjectReportRangeEnd = &ProjectReportRangeEnd;
  fields.ShowExtraTimeSeriesPageInReports = &ShowExtraTimeSeriesPageInReports;
  fields.ShowGlukhovskyDistInReports = &ShowGlukhovskyDistInReports;
  fields.ShowBattjesDistInReports = &ShowBattjesDistInReports;
  fields.FreeReport = [this] { FreeReport(); };
  fields.EditChange = [this] { EditChange(); };
  FormQROptions = new TFormQROptionsReflection(this, fields);

  // Both choosers are replaceable function members. SaveFileName and ExportWAFFileClick go through
  // them instead of calling a file dialog, so another chooser can be put in their place.
  ChooseSaveFile = [this](const TSaveFileRequest& request) {
    return ChooseSaveFileWithFilterIndex(this, request);
  };
  ChooseOpenFile = [this](const std::string& caption, const std::string& dir,
                          const std::string& filter) {
    // A cancelled dialog gives an empty string, which the callers treat as no file.
    return QFileDialog::getOpenFileName(this, QString::fromStdString(caption),
                                        QString::fromStdString(dir), QtFileDialogFilter(filter))
        .toStdString();
  };
}

// ---- tables ---------------------------------------------------------------------------------

void TFormReflectionMain::ClearListViewsAndAddDefaultColumns() {
  // Empties both tables and sets the columns for the chosen wave type and analyses. It runs before
  // the rows of a new set of results are added, and it resets the hide captions, so a caller with
  // stored captions has to set them afterwards.
  const int waveType = ComboBoxWaveType->currentIndex();
  const bool irregular = waveType == 0;
  LabelTimeDomainGraphType->setVisible(irregular);
  ComboBoxTimeDomainGraphType->setVisible(irregular);
  LabelXAxisTimeDomain->setVisible(irregular);
  ComboBoxXAxisTimeDomain->setVisible(irregular);
  Tables.Clear(waveType, Options.RegularAnalysisOrderDefault, Options.DoFreqDomainAnalysisDefault,
               Options.DoTimeDomainAnalysisDefault);
  // From here no file counts as prepared, so ShowResultRow adds a new row for a file even if it
  // had one in the former results.
  prepared_.clear();
  ListViewFreqDomain->clear();
  ListViewTimeDomain->clear();
  // Tables.Clear has just worked out the columns for this wave type; taking them earlier would
  // show those of the previous results.
  ListViewFreqDomain->SetColumns(Tables.FreqColumns);
  ShowColumnUnits(ListViewFreqDomain, WaveResultColumnUnit);
  ListViewTimeDomain->SetColumns(Tables.TimeColumns);
  ShowColumnUnits(ListViewTimeDomain, WaveResultColumnUnit);
  ShowColumnMeanings(ListViewTimeDomain, WaveResultColumnMeaning);
  // Hide is the caption while rows are visible, so this makes both incident and reflected rows
  // appear again.
  if (Options.DoFreqDomainAnalysisDefault) {
    HideReflectedFreqDomain->setText(kHideReflected);
    HideIncidentFreqDomain->setText(kHideIncident);
  }
  if (Options.DoTimeDomainAnalysisDefault) {
    HideReflectedTimeDomain->setText(kHideReflected);
    HideIncidentTimeDomain->setText(kHideIncident);
  }
  // The type selector is hidden for regular and bichromatic waves, so it goes back to the time
  // series; otherwise the chart could stay on a type the user cannot leave.
  if (!irregular) ComboBoxTimeDomainGraphType->setCurrentIndex(0);
  // setCurrentIndex does not send activated, hence the direct call to update titles, axes and
  // visible series.
  ComboBoxTimeDomainGraphTypeChange();
  ChartInput->hide();
  ChartInput->SetAnimated(false);
}

// Rebuilds the whole list from the rows in Tables, which remain the source: hidden rows stay there
// and sorting changes only the list. The steps are filter, colour, align, then sort if a sort
// column is set.
void TFormReflectionMain::UpdateListViewFromTempListView(bool Freq) {
  TSortListView* list = Freq ? ListViewFreqDomain : ListViewTimeDomain;
  const auto& rows = Freq ? Tables.FreqRows : Tables.TimeRows;
  // The menu captions are read as switches. The incident rows are shown exactly while the entry
  // still offers to hide them, and the same holds for the reflected rows.
  const bool showInc =
      (Freq ? HideIncidentFreqDomain : HideIncidentTimeDomain)->text() == kHideIncident;
  const bool showRef =
      (Freq ? HideReflectedFreqDomain : HideReflectedTimeDomain)->text() == kHideReflected;
  // Painting is held back while rows are removed and added, so the user does not see the
  // half-filled list.
  list->setUpdatesEnabled(false);
  list->clear();
  std::vector<std::string> cells;
  for (const TReflectionTableRow& r : VisibleReflectionRows(rows, showInc, showRef)) {
    // assign restarts the reused vector with the caption as column 0; the sub items follow from
    // column 1.
    cells.assign(1, r.Caption);
    cells.insert(cells.end(), r.SubItems.begin(), r.SubItems.end());
    QTreeWidgetItem* item = list->AddRow(cells);
    // Reliability colour of the row's file.
    const auto it = std::find(Inputs.FileNames.begin(), Inputs.FileNames.end(), r.Caption);
    // The row knows its file only by the caption. If that is not in the list, the index equals the
    // list's size and the test below skips the colour. If a name occurs twice, the first one
    // supplies the colour.
    const std::size_t f = static_cast<std::size_t>(it - Inputs.FileNames.begin());
    // -1 stands for no result yet; such a row keeps the normal text colour.
    int reliability = -1;
    if (it != Inputs.FileNames.end() && f < ReflectionAnalysisResultsInputArray.size()) {
      // The wave type comes from the file's stored record and decides which output array is read.
      // Each read has its own size check, since the arrays need not be filled for this file.
      const int wt = ReflectionAnalysisResultsInputArray[f].WaveType;
      if (wt == 0 && f < ReflectionAnalysisIrregularResultsOutputArray.size())
        reliability = Freq
                          ? ReflectionAnalysisIrregularResultsOutputArray[f].ReliabillityFreqDomain
                          : ReflectionAnalysisIrregularResultsOutputArray[f].ReliabillityTimeDomain;
      if (wt == 1 && f < ReflectionAnalysisRegularResultsOutputArray.size())
        reliability = ReflectionAnalysisRegularResultsOutputArray[f].Reliabillity;
      if (wt == 2 && f < ReflectionAnalysisBichromaticResultsOutputArray.size())
        reliability = ReflectionAnalysisBichromaticResultsOutputArray[f].Reliabillity;
    }
    if (reliability >= 0) {
      // 0 is green, 1 is yellow and anything higher is red, in the same colours as the legend bar.
      const QColor c = reliability == 0   ? QColor(0, 255, 0)
                       : reliability == 1 ? QColor(255, 255, 0)
                                          : QColor(250, 58, 0);
      for (int k = 0; k < item->columnCount(); ++k) item->setForeground(k, c);
    }
  }
  // Centres the headers between the first and the last column: with 10 columns these are 1 to 8.
  // Writing c + 1 < count also keeps the loop from running on an empty or one-column list.
  for (int c = 1; c + 1 < list->columnCount(); ++c)
    list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  list->setUpdatesEnabled(true);
  list->AdjustColumnWidthOfListView();
  // -1 means unsorted, which leaves the rows in table order; ResetOrderClick sets it.
  if (list->SortColumn >= 0) {
    const int column = list->SortColumn, dir = list->SortColumnAscDesc;
    // Taking an item out of the tree passes its ownership to this vector until addTopLevelItem
    // gives it back, so every item taken has to be added again.
    std::vector<QTreeWidgetItem*> items;
    while (list->topLevelItemCount() > 0) items.push_back(list->takeTopLevelItem(0));
    // A stable sort leaves rows that compare equal in table order, so the rows of one file do not
    // change places when the column does not tell them apart.
    std::stable_sort(items.begin(), items.end(), [list](QTreeWidgetItem* a, QTreeWidgetItem* b) {
      return list->CompareRows(a, b) < 0;
    });
    for (QTreeWidgetItem* i : items) list->addTopLevelItem(i);
    (void)column;
    (void)dir;
  }
}

// Adds the still empty row of a file and its entry in the file selectors. Calls have to come in
// file order starting at 0, because entries are appended and the selector index is later used as
// the file number.
void TFormReflectionMain::PrepareUserInterfaceForNewFile(int FileNo) {
  const std::size_t f = static_cast<std::size_t>(FileNo);
  // With two or more files the edit shows a text such as "2 files selected", so the path comes
  // from the list; with a single file the edit holds the path itself.
  const std::string path = Inputs.NoDataFiles >= 2 && f < Inputs.FileNames.size()
                               ? Inputs.FileNames[f]
                               : EditDataFiles->text().toStdString();
  Tables.PrepareFile(FileNo, path);
  // Grows the list only when needed, so preparing file 4 first marks files 0 to 3 as not prepared
  // and leaves existing marks alone.
  if (prepared_.size() <= f) prepared_.resize(f + 1, false);
  prepared_[f] = true;
  if (Tables.DoFreq) {
    UpdateListViewFromTempListView(true);
    // back() is the entry for this file, so Tables.PrepareFile has to run before this line.
    ComboBoxSpectraSelectDataFile->addItem(QString::fromStdString(Tables.FreqFiles.back()));
  }
  if (Tables.DoTime) {
    UpdateListViewFromTempListView(false);
    ComboBoxTimedomainSelectDataFile->addItem(QString::fromStdString(Tables.TimeFiles.back()));
  }
}

// Copies the results of one file into its prepared row. If the output array for the wave type does
// not reach this file, nothing changes. With UpdateGraphs false only the data and selector texts
// are updated, and the caller rebuilds lists and charts later.
void TFormReflectionMain::UpdateUserInterfaceFromOutputRecordArray(int FileNo, bool UpdateGraphs) {
  const std::size_t f = static_cast<std::size_t>(FileNo);
  const int waveType = Tables.WaveType;
  if (waveType == 0 && f < ReflectionAnalysisIrregularResultsOutputArray.size())
    Tables.UpdateIrregular(FileNo, ReflectionAnalysisIrregularResultsOutputArray[f]);
  else if (waveType == 1 && f < ReflectionAnalysisRegularResultsOutputArray.size())
    Tables.UpdateRegular(FileNo, ReflectionAnalysisRegularResultsOutputArray[f]);
  else if (waveType == 2 && f < ReflectionAnalysisBichromaticResultsOutputArray.size())
    Tables.UpdateBichromatic(FileNo, ReflectionAnalysisBichromaticResultsOutputArray[f]);
  else
    return;
  // Replaces the selector text of the file with the one Tables now holds. Both sizes are checked
  // because an analysis that was switched off has no entries in its selector.
  auto mark = [](QComboBox* box, const std::vector<std::string>& items, std::size_t i) {
    if (i < items.size() && static_cast<int>(i) < box->count())
      box->setItemText(static_cast<int>(i), QString::fromStdString(items[i]));
  };
  mark(ComboBoxSpectraSelectDataFile, Tables.FreqFiles, f);
  mark(ComboBoxTimedomainSelectDataFile, Tables.TimeFiles, f);
  // ApplyProject passes false for each stored file and redraws once at the end, instead of once
  // per file.
  if (!UpdateGraphs) return;
  if (Tables.DoFreq) {
    UpdateListViewFromTempListView(true);
    // Only the first file is selected and drawn by itself. When later files finish, the chart
    // stays on what the user is looking at.
    if (FileNo == 0) {
      ComboBoxSpectraSelectDataFile->setCurrentIndex(0);
      ComboBoxSpectraSelectDataFileChange();
    }
  }
  if (Tables.DoTime) {
    UpdateListViewFromTempListView(false);
    if (FileNo == 0) {
      ComboBoxTimedomainSelectDataFile->setCurrentIndex(0);
      if (waveType != 1) ComboBoxTimeDomainGraphType->setCurrentIndex(0);
      ComboBoxTimeDomainSelectDataFileChange();
      ComboBoxTimeDomainGraphTypeChange();
    }
  }
}

// Called with Running true when a file starts and false when its results are there. The start adds
// the row; the finish fills it and adds it first if no start was seen. For one file the usual pair
// of calls gives one row, not two.
void TFormReflectionMain::ShowResultRow(int File, bool Running) {
  const std::size_t f = static_cast<std::size_t>(File);
  if (Running || f >= prepared_.size() || !prepared_[f]) PrepareUserInterfaceForNewFile(File);
  if (!Running) UpdateUserInterfaceFromOutputRecordArray(File, true);
}

// Switches one kind of row on or off by swapping the caption of its menu entry, then rebuilds the
// list, which reads the captions. Clicking twice restores both the text and the rows.
void TFormReflectionMain::HideRowsClick(bool Freq, bool Incident) {
  QAction* a = Incident ? (Freq ? HideIncidentFreqDomain : HideIncidentTimeDomain)
                        : (Freq ? HideReflectedFreqDomain : HideReflectedTimeDomain);
  const char* hide = Incident ? kHideIncident : kHideReflected;
  const char* show = Incident ? kShowIncident : kShowReflected;
  a->setText(a->text() == hide ? show : hide);
  UpdateListViewFromTempListView(Freq);
}

void TFormReflectionMain::ResetOrderClick(bool Freq) {
  (Freq ? ListViewFreqDomain : ListViewTimeDomain)->SortColumn = -1;
  // With no sort column the rebuild skips its sorting step and shows the rows as Tables holds
  // them.
  UpdateListViewFromTempListView(Freq);
}

void TFormReflectionMain::SaveTableAsClick(bool Freq) {
  const std::string name = SaveFileName("Save As", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  // The folder is remembered before writing, so the next dialog starts there even if the file
  // could not be written.
  DefaultTableDir = FolderWithSeparator(name);
  try {
    (Freq ? ListViewFreqDomain : ListViewTimeDomain)->WriteListViewToFile(name, true);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// Gives the first column of the selected rows from top to bottom as displayed. It adds one entry
// per row, so a caption appears twice when two rows that carry it are selected.
std::vector<std::string> TFormReflectionMain::SelectedCaptions(bool Freq) const {
  std::vector<std::string> out;
  const TSortListView* list = Freq ? ListViewFreqDomain : ListViewTimeDomain;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (list->topLevelItem(r)->isSelected())
      out.push_back(list->topLevelItem(r)->text(0).toStdString());
  return out;
}

// Hands the selected files to another analysis window through a hook that the main window sets. It
// tells the user when nothing is selected or when no hook takes the target; otherwise the
// hand-over record is built here and the hook does the rest.
void TFormReflectionMain::OpenSelectedItemsIn(bool Freq, int Target) {
  const std::vector<std::string> captions = SelectedCaptions(Freq);
  if (captions.empty()) {
    UiPrompt().Tell(kNoItemsSelected, TPromptKind::Error);
    return;
  }
  // Show Signal and Filtering (0 and 1) work on one file, so a selection that spans several is
  // refused with the message of the check. Targets 2 and 3 take a list.
  if (Target <= 1) {
    const std::string check = CheckSingleFileSelection(captions);
    if (!check.empty()) {
      UiPrompt().Tell(check, TPromptKind::Error);
      return;
    }
  }
  if (Target == 0 && OpenInShowSignalHook()) {
    const std::vector<std::int32_t> files = SelectedFileIndexes(captions, Inputs.FileNames);
    // If no caption is found in the file list the index is -1; the test also avoids calling
    // front() on an empty vector.
    OpenInShowSignalHook()(BuildSignalHandOver(Inputs, files.empty() ? -1 : files.front(),
                                               ReflectionAnalysisResultsInputArray,
                                               ReflectionAnalysisIrregularResultsOutputArray));
    return;
  }
  if (Target == 1 && OpenInFilteringHook()) {
    const std::vector<std::int32_t> files = SelectedFileIndexes(captions, Inputs.FileNames);
    OpenInFilteringHook()(BuildSignalHandOver(Inputs, files.empty() ? -1 : files.front(),
                                              ReflectionAnalysisResultsInputArray,
                                              ReflectionAnalysisIrregularResultsOutputArray));
    return;
  }
  if (Target == 3 && OpenIn3DWaveAnalysisHook()) {
    OpenIn3DWaveAnalysisHook()(
        Build3DHandOver(Inputs, SelectedFileIndexes(captions, Inputs.FileNames)));
    return;
  }
  if (Target == 2 && OpenInTimeSeriesAnalysisHook()) {
    OpenInTimeSeriesAnalysisHook()(
        BuildTimeSeriesHandOver(Inputs, SelectedFileIndexes(captions, Inputs.FileNames),
                                ReflectionAnalysisResultsInputArray));
    return;
  }
  // The other target windows are not part of this version.
  UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
}

// ---- charts ---------------------------------------------------------------------------------

void TFormReflectionMain::SetupFreqDomainSeries(std::int32_t PlotMode, std::int32_t WaveType) {
  // Only irregular waves use the chosen plot mode; the other wave types are drawn in mode 0. The
  // mode really used ends up in OldSpectraPlotMode, and the drawing and export code reads it
  // there.
  if (WaveTypeOf(WaveType) != TWaveType::Irregular) PlotMode = 0;
  // The series are rebuilt only when the mode changes or the set is not complete. Removing them
  // also drops their points, including a drawn target spectrum, so the caller has to fill the
  // chart after this call.
  if (PlotMode != OldSpectraPlotMode || ChartFreqDomain->SeriesCount() != 6) {
    while (ChartFreqDomain->SeriesCount() > 0) ChartFreqDomain->RemoveSeries(0);
    // Modes 0 and 1 draw filled areas, 2 draws lines and the rest draw points. Mode 0 also gets
    // stair steps below, which is what the exports look for when they choose the stairs form.
    const TSeriesKind kind = PlotMode <= 1   ? TSeriesKind::Area
                             : PlotMode == 2 ? TSeriesKind::Line
                                             : TSeriesKind::Points;
    // The series are created in a fixed order that other methods use as numbers: 0 incident, 1
    // reflected, 2 cross modes, 3 noise, then 4 for the reflection coefficient and 5 for the
    // target.
    const char* titles[] = {"Incident", "Reflected", "Cross Modes", "Noise"};
    const QColor colors[] = {QColor(0, 128, 0), QColor(0, 0, 255), QColor(255, 128, 0),
                             QColor(255, 0, 0)};
    for (int k = 0; k < 4; ++k) {
      TChartSeries* s = ChartFreqDomain->AddSeries(kind, titles[k]);
      s->SetColor(colors[k]);
      if (QCPGraph* g = s->Graph()) {
        if (PlotMode == 0) g->setLineStyle(QCPGraph::lsStepLeft);
        if (PlotMode == 3) {
          g->setLineStyle(QCPGraph::lsNone);
          g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, colors[k], 4));
        }
        if (PlotMode == 2) g->setPen(QPen(colors[k], 2));
      }
    }
    TChartSeries* coef = ChartFreqDomain->AddSeries(TSeriesKind::Line, "Refl. coef.");
    coef->SetColor(QColor(255, 255, 0));
    if (QCPGraph* g = coef->Graph()) {
      // The coefficient lies between 0 and 1 and would be flattened on the density scale, so it
      // uses the right axis.
      g->setValueAxis(ChartFreqDomain->RightAxis());
      g->setPen(QPen(QColor(255, 255, 0), 2));
    }
    TChartSeries* target = ChartFreqDomain->AddSeries(TSeriesKind::Line, "Target");
    target->SetColor(Qt::black);
    if (QCPGraph* g = target->Graph()) g->setPen(QPen(Qt::black, 2));
    OldSpectraPlotMode = PlotMode;
  }
  // Text that is not a number counts as 0 gauges, which hides the noise series. Noise is shown
  // from four gauges on, or with three when cross modes are not separated: 3 gauges with
  // separation give no noise curve, 3 without do.
  const int gauges = TryStrToInt(EditNoGauges->text().toStdString()).value_or(0);
  const bool cross = CheckBoxCrossModeSeparation->isChecked();
  ChartFreqDomain->Series(3)->SetActive(gauges > 3 || (gauges > 2 && !cross));
  ChartFreqDomain->Series(2)->SetActive(cross);
  ChartFreqDomain->Series(4)->SetActive(ComboBoxWaveType->currentIndex() == 0);
  // Series 2 to 4 appear in the legend only while they are active. Incident and reflected are left
  // as they were created, and the target is taken out in the line after the loop.
  for (int k = 2; k <= 4; ++k)
    ChartFreqDomain->Series(k)->SetShowInLegend(ChartFreqDomain->Series(k)->Active());
  ChartFreqDomain->Series(5)->SetShowInLegend(false);
}

// Redraws the frequency chart for the selected file. The order is clear, check the index, set up
// the series for that file's wave type, compute the points, then fill and scale. The selector
// index is also the index into the result arrays.
void TFormReflectionMain::ComboBoxSpectraSelectDataFileChange() {
  // Stops before series 5: the target spectrum is not part of a file's result, and
  // DrawFreqDomainTargetSpectrum looks after it.
  for (int k = 0; k < 5 && k < ChartFreqDomain->SeriesCount(); ++k)
    ChartFreqDomain->Series(k)->Clear();
  const int i = ComboBoxSpectraSelectDataFile->currentIndex();
  const std::size_t f = static_cast<std::size_t>(i);
  // The test for i < 0 comes first because -1 converted to an unsigned index is a huge number.
  // With nothing selected the cleared chart is still repainted.
  if (i < 0 || f >= ReflectionAnalysisResultsInputArray.size()) {
    ChartFreqDomain->Refresh();
    return;
  }
  const TReflectionAnalysisResultsInputRecord& in = ReflectionAnalysisResultsInputArray[f];
  // Has to come before the switches are filled, since sw.PlotMode takes the mode this call settled
  // on and not the one in the main settings.
  SetupFreqDomainSeries(MainSpectraPlotMode(), in.WaveType);
  TFreqChartSwitches sw;
  sw.PlotMode = OldSpectraPlotMode;
  sw.NonLinearOptimized = CheckBoxNonLinearOptimized->isChecked();
  sw.ShowPrimary = CheckBoxFreqDomainShowPrimary->isChecked();
  sw.ShowBound = CheckBoxFreqDomainShowBoundWaves->isChecked();
  sw.ShowPrimaryAndBound = CheckBoxFreqDomainShowPrimaryAndBound->isChecked();
  sw.ShowFree = CheckBoxFreqDomainShowFree->isChecked();
  // Primary and bound boxes are offered for irregular waves with non-linear optimisation; the
  // boxes for primary with bound and for free harmonics are offered for the other wave types.
  // Hidden boxes keep their check state, and it is still passed on in sw.
  const bool irregular = WaveTypeOf(in.WaveType) == TWaveType::Irregular;
  CheckBoxFreqDomainShowPrimary->setVisible(irregular && sw.NonLinearOptimized);
  CheckBoxFreqDomainShowBoundWaves->setVisible(irregular && sw.NonLinearOptimized);
  CheckBoxFreqDomainShowPrimaryAndBound->setVisible(!irregular);
  CheckBoxFreqDomainShowFree->setVisible(!irregular);
  TFreqChartSeries s;
  // The output array is chosen by the wave type stored with the file, not by the wave type box, so
  // an older result is still read from the right array.
  if (WaveTypeOf(in.WaveType) == TWaveType::Irregular &&
      f < ReflectionAnalysisIrregularResultsOutputArray.size())
    s = IrregularFreqChartSeries(in, ReflectionAnalysisIrregularResultsOutputArray[f], sw);
  else if (WaveTypeOf(in.WaveType) == TWaveType::Regular &&
           f < ReflectionAnalysisRegularResultsOutputArray.size())
    s = RegularFreqChartSeries(in, ReflectionAnalysisRegularResultsOutputArray[f], sw);
  else if (WaveTypeOf(in.WaveType) == TWaveType::Bichromatic &&
           f < ReflectionAnalysisBichromaticResultsOutputArray.size())
    s = BichromaticFreqChartSeries(in, ReflectionAnalysisBichromaticResultsOutputArray[f], sw);
  // The titles are set before the Ok test, so the legend already fits the selected file when there
  // are no curves to draw.
  ChartFreqDomain->Series(0)->SetTitle(s.IncidentTitle);
  ChartFreqDomain->Series(1)->SetTitle(s.ReflectedTitle);
  if (!s.Ok) {
    ChartFreqDomain->Refresh();
    // The message is held back while the Start button is disabled. ApplyProject uses this on
    // purpose: it disables the button while it redraws stored results.
    if (ButtonStartCalc->isEnabled()) UiPrompt().Tell(kFreqFailed, TPromptKind::Information);
    return;
  }
  ChartFreqDomain->Series(0)->SetData(s.Incident.x, s.Incident.y);
  ChartFreqDomain->Series(1)->SetData(s.Reflected.x, s.Reflected.y);
  ChartFreqDomain->Series(2)->SetData(s.CrossModes.x, s.CrossModes.y);
  ChartFreqDomain->Series(3)->SetData(s.Noise.x, s.Noise.y);
  ChartFreqDomain->Series(4)->SetData(s.ReflCoef.x, s.ReflCoef.y);
  // A maximum of 0 leaves the axis as it is, since a range from 0 to 0 cannot be drawn.
  if (s.BottomMax > 0.0) ChartFreqDomain->BottomAxis()->setRange(0.0, s.BottomMax);
  if (s.LeftMax > 0.0) ChartFreqDomain->LeftAxis()->setRange(0.0, s.LeftMax);
  ChartFreqDomain->RightAxis()->setRange(0.0, 1.0);
  if (WaveTypeOf(in.WaveType) == TWaveType::Irregular)
    DrawFreqDomainTargetSpectrum(f, s.MaxDensity);
  ChartFreqDomain->Refresh();
}

// Fills the series that come straight from the file's time result, 0 to 4 and 9. The distribution
// series 5 and 6 are filled by ComboBoxXAxisTimeDomainChange. Nothing is repainted here; the
// caller refreshes when the axes are set as well.
void TFormReflectionMain::DrawTimeSeriesChart(const TTimeChartSeries& s, bool) {
  ChartTimeDomain->Series(0)->SetData(s.Total.x, s.Total.y);
  ChartTimeDomain->Series(1)->SetData(s.Incident.x, s.Incident.y);
  ChartTimeDomain->Series(2)->SetData(s.Reflected.x, s.Reflected.y);
  ChartTimeDomain->Series(3)->SetData(s.CrossModes.x, s.CrossModes.y);
  ChartTimeDomain->Series(4)->SetData(s.ReflCoef.x, s.ReflCoef.y);
  ChartTimeDomain->Series(9)->SetData(s.GF.x, s.GF.y);
  ChartTimeDomain->Series(1)->SetTitle(s.IncidentTitle);
  ChartTimeDomain->Series(2)->SetTitle(s.ReflectedTitle);
}

// Redraws the time chart for the selected file. For irregular waves it also prepares the marks,
// the height distribution and the joint distribution boxes, so that changing the graph type later
// only has to show or hide what is already there.
void TFormReflectionMain::ComboBoxTimeDomainSelectDataFileChange() {
  for (int k = 0; k < ChartTimeDomain->SeriesCount(); ++k) ChartTimeDomain->Series(k)->Clear();
  // The marks belong to the previous file. They are dropped first, and until new ones exist
  // TimeDomainMarkText gives an empty text for the incident series.
  marks_.reset();
  DrawTimeDomainMarks();
  const int i = ComboBoxTimedomainSelectDataFile->currentIndex();
  const std::size_t f = static_cast<std::size_t>(i);
  if (i < 0 || f >= ReflectionAnalysisResultsInputArray.size()) {
    ChartTimeDomain->Refresh();
    return;
  }
  const TReflectionAnalysisResultsInputRecord& in = ReflectionAnalysisResultsInputArray[f];
  TTimeChartSwitches sw;
  sw.NonLinearOptimized = CheckBoxNonLinearOptimized->isChecked();
  sw.ShowPrimary = CheckBoxTimeDomainShowPrimary->isChecked();
  sw.ShowBound = CheckBoxTimeDomainShowBoundWaves->isChecked();
  sw.ShowPrimaryAndBound = CheckBoxTimeDomainShowPrimaryAndBound->isChecked();
  sw.ShowFree = CheckBoxTimeDomainShowFree->isChecked();
  const bool irregular = WaveTypeOf(in.WaveType) == TWaveType::Irregular;
  CheckBoxTimeDomainShowPrimary->setVisible(irregular && sw.NonLinearOptimized);
  CheckBoxTimeDomainShowBoundWaves->setVisible(irregular && sw.NonLinearOptimized);
  CheckBoxTimeDomainShowPrimaryAndBound->setVisible(!irregular);
  CheckBoxTimeDomainShowFree->setVisible(!irregular);
  CheckBoxGraphTimeDomainMarks->setVisible(irregular);
  // The box is hidden for these waves, so it is also unchecked; otherwise marks could stay
  // switched on with no control to turn them off.
  if (!irregular) CheckBoxGraphTimeDomainMarks->setChecked(false);
  TTimeChartSeries s;
  if (WaveTypeOf(in.WaveType) == TWaveType::Irregular &&
      f < ReflectionAnalysisIrregularResultsOutputArray.size())
    s = IrregularTimeChartSeries(in, ReflectionAnalysisIrregularResultsOutputArray[f], sw);
  else if (WaveTypeOf(in.WaveType) == TWaveType::Regular &&
           f < ReflectionAnalysisRegularResultsOutputArray.size())
    s = RegularTimeChartSeries(in, ReflectionAnalysisRegularResultsOutputArray[f], sw);
  else if (WaveTypeOf(in.WaveType) == TWaveType::Bichromatic &&
           f < ReflectionAnalysisBichromaticResultsOutputArray.size())
    s = BichromaticTimeChartSeries(in, ReflectionAnalysisBichromaticResultsOutputArray[f], sw);
  if (!s.Ok) {
    ChartTimeDomain->Refresh();
    if (ButtonStartCalc->isEnabled()) UiPrompt().Tell(kTimeFailed, TPromptKind::Information);
    return;
  }
  DrawTimeSeriesChart(s, irregular);
  if (irregular) {
    const auto& out = ReflectionAnalysisIrregularResultsOutputArray[f];
    marks_ = std::make_unique<TIncidentWaveMarks>(in, out);
    // Fills the measured and Rayleigh series for this file. The bottom title it sets is put right
    // by the call to ComboBoxTimeDomainGraphTypeChange further down, which knows the graph type.
    ComboBoxXAxisTimeDomainChange();
    // Zeros mean no increments given. In manual mode a text that cannot be read also becomes 0,
    // and the next test then falls back to the automatic grid.
    double bx = 0.0, by = 0.0;
    if (!CheckBoxTimeDomainAutomaticGridSize->isChecked()) {
      bx = TryTypedStrToFloat(EditTimeDomainPeriodInc->text().toStdString()).value_or(0.0);
      by = TryTypedStrToFloat(EditTimeDomainHeightInc->text().toStdString()).value_or(0.0);
    }
    // Both increments must be above 0 for a manual grid. With 0.5 in one edit and the other empty,
    // by is 0.0, so the grid is automatic and both edits are overwritten below. The negated form
    // also catches a value that is not a number.
    const bool automatic =
        CheckBoxTimeDomainAutomaticGridSize->isChecked() || !(bx > 0.0) || !(by > 0.0);
    try {
      DrawJointDistributionCounts(out.ArrayWaveDistribution, ChartTimeDomain, automatic, bx, by);
      // In automatic mode the drawing call chooses the increments and hands them back in bx and
      // by; showing them gives the user a starting point for a manual grid.
      if (automatic) {
        EditTimeDomainPeriodInc->setText(QString::fromStdString(FloatToStrGeneral(bx)));
        EditTimeDomainHeightInc->setText(QString::fromStdString(FloatToStrGeneral(by)));
      }
    } catch (const EMarelogError&) {
      // Merely selecting a file should not raise a message about the grid, so the boxes are just
      // removed. ButtonredrawClick reports the same error, because there the user asked for the
      // grid.
      RemoveChartShapes(ChartTimeDomain);
    }
    SetChartShapesActive(ChartTimeDomain, ComboBoxTimeDomainGraphType->currentIndex() == 2);
    // Sets titles, axes and visible series for the current graph type and repaints, so this branch
    // needs no Refresh of its own.
    ComboBoxTimeDomainGraphTypeChange();
  } else {
    ChartTimeDomain->Refresh();
  }
}

// Computes the measured and Rayleigh distributions for the selected file with heights scaled by Hm
// or Hs. It runs when the scaling is changed and also on each change to an irregular file. It does
// not repaint.
void TFormReflectionMain::ComboBoxXAxisTimeDomainChange() {
  TChartSeries* measured = ChartTimeDomain->Series(5);
  TChartSeries* rayleigh = ChartTimeDomain->Series(6);
  measured->Clear();
  rayleigh->Clear();
  const int i = ComboBoxTimedomainSelectDataFile->currentIndex();
  const int axis = ComboBoxXAxisTimeDomain->currentIndex();
  TMarelogChart::SetAxisTitle(ChartTimeDomain->BottomAxis(),
                              axis == 0 ? "(H/Hm)\xC2\xB2" : "(H/Hs)\xC2\xB2");
  // Cleared before the early return, so that a file without irregular results does not keep the
  // axis limits of the previous one.
  distributionLeftMin_ = distributionBottomMax_ = 0.0;
  if (i < 0 || static_cast<std::size_t>(i) >= ReflectionAnalysisIrregularResultsOutputArray.size())
    return;
  const TWaveHeightDistribution d = WaveHeightDistributionSeries(
      ReflectionAnalysisIrregularResultsOutputArray[static_cast<std::size_t>(i)], axis);
  measured->SetData(d.Measured.x, d.Measured.y);
  rayleigh->SetData(d.Rayleigh.x, d.Rayleigh.y);
  // The added distributions were drawn for the former file or scaling and no longer fit the new
  // points. They are emptied and hidden until they are added again.
  for (int k : {7, 8}) {
    ChartTimeDomain->Series(k)->Clear();
    ChartTimeDomain->Series(k)->SetActive(false);
    ChartTimeDomain->Series(k)->SetShowInLegend(false);
  }
  distributionLeftMin_ = d.LeftMin;
  distributionBottomMax_ = d.BottomMax;
  // The limits are kept in members so that they can be applied later; setting them now would spoil
  // the axes of another graph type.
  if (ComboBoxTimeDomainGraphType->currentIndex() == 1) SetWaveHeightDistributionAxes();
}

// Uses the limits stored by ComboBoxXAxisTimeDomainChange. The left axis is logarithmic for this
// graph and cannot start at 0, so 0.01 stands in when there is no minimum. For 1000 waves the
// minimum is 100 / 1500, about 0.067 %.
void TFormReflectionMain::SetWaveHeightDistributionAxes() {
  // Exceedance from 100 / (1.5 N) % (N waves) to 90 %; the squared heights from 0.
  ChartTimeDomain->LeftAxis()->setRange(distributionLeftMin_ > 0 ? distributionLeftMin_ : 0.01,
                                        90.0);
  // Without a maximum the bottom axis keeps its present range.
  if (distributionBottomMax_ > 0.0)
    ChartTimeDomain->BottomAxis()->setRange(0.0, distributionBottomMax_);
}

// The increments can be typed only for a manual grid; in automatic mode the edits just display the
// values chosen by the drawing.
void TFormReflectionMain::CheckBoxTimeDomainAutomaticGridSizeClick() {
  const bool manual = !CheckBoxTimeDomainAutomaticGridSize->isChecked();
  EditTimeDomainPeriodInc->setEnabled(manual);
  EditTimeDomainHeightInc->setEnabled(manual);
}

namespace {
// An increment of the joint distribution grid: a number greater than 0.
TEditCheck CheckGridIncrement(const std::string& Text) {
  return CheckFloatEditText(Text, false, true, false, false, false, 0.0, 0.0);
}
// Checks one increment edit and returns whether it may be left. The checked text is written back
// first, even for a refused entry; then the message appears and the focus returns to the edit so
// that the user can correct it.
bool ValidateGridIncrementEdit(QLineEdit* Edit) {
  const TEditCheck r = CheckGridIncrement(Edit->text().toStdString());
  // Setting an unchanged text would still move the cursor and drop the user's undo steps, so it is
  // skipped.
  if (Edit->text().toStdString() != r.Text) Edit->setText(QString::fromStdString(r.Text));
  if (r.Accepted()) return true;
  ShowWarningMessage(r.Message);
  Edit->setFocus();
  return false;
}
}  // namespace

// The result is meant for callers that must stop on a bad entry; the editingFinished connection
// ignores it.
bool TFormReflectionMain::EditTimeDomainPeriodIncExit() {
  return ValidateGridIncrementEdit(EditTimeDomainPeriodInc);
}

bool TFormReflectionMain::EditTimeDomainHeightIncExit() {
  return ValidateGridIncrementEdit(EditTimeDomainHeightInc);
}

// Draws the joint distribution boxes again with the increments now in the edits. It works on
// irregular results only, so with other waves the index check ends it early.
void TFormReflectionMain::ButtonredrawClick() {
  const int i = ComboBoxTimedomainSelectDataFile->currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= ReflectionAnalysisIrregularResultsOutputArray.size())
    return;
  const bool automatic = CheckBoxTimeDomainAutomaticGridSize->isChecked();
  double bx = 0.0, by = 0.0;
  if (!automatic) {
    // The exit checks normally keep the edits valid; an empty edit is refused here as well.
    for (QLineEdit* e : {EditTimeDomainPeriodInc, EditTimeDomainHeightInc}) {
      double v = 0.0;
      // This shows its own message and sets the focus, so a plain return is enough. What passes
      // the check but still cannot be converted, such as an empty text, is caught by the next
      // test.
      if (!ValidateGridIncrementEdit(e)) return;
      if (!TryEntryToFloat(e->text().toStdString(), v)) {
        ShowWarningMessage(kNotValidFloat);
        e->setFocus();
        return;
      }
      (e == EditTimeDomainPeriodInc ? bx : by) = v;
    }
  }
  try {
    DrawJointDistributionCounts(
        ReflectionAnalysisIrregularResultsOutputArray[static_cast<std::size_t>(i)]
            .ArrayWaveDistribution,
        ChartTimeDomain, automatic, bx, by);
    // The increments chosen by the automatic grid are shown in the edits. Manual entries are left
    // as typed, so 0.50 does not turn into 0.5.
    if (automatic) {
      EditTimeDomainPeriodInc->setText(QString::fromStdString(FloatToStrGeneral(bx)));
      EditTimeDomainHeightInc->setText(QString::fromStdString(FloatToStrGeneral(by)));
    }
  } catch (const EMarelogError& e) {
    // Increments that give too many boxes: the message, and no boxes.
    RemoveChartShapes(ChartTimeDomain);
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
  // Boxes that were just drawn have to follow the graph type, since they belong only to type 2,
  // the joint distribution.
  SetChartShapesActive(ChartTimeDomain, ComboBoxTimeDomainGraphType->currentIndex() == 2);
  ChartTimeDomain->Refresh();
}

void TFormReflectionMain::CheckBoxGraphTimeDomainMarksClick() {
  DrawTimeDomainMarks();
  ChartTimeDomain->Refresh();
}

// Shows or hides marks according to the check box without repainting; the callers refresh once
// their other changes are done.
void TFormReflectionMain::DrawTimeDomainMarks() {
  ChartTimeDomain->SetMarksVisible(CheckBoxGraphTimeDomainMarks->isChecked());
}

// Supplies the text of a mark when the chart asks for it. The data come from the file selected at
// that moment. An empty text is returned for any other series, or when the file has no irregular
// result.
std::string TFormReflectionMain::TimeDomainMarkText(const TChartSeries& Series,
                                                    std::size_t Point) const {
  const int i = ComboBoxTimedomainSelectDataFile->currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= ReflectionAnalysisIrregularResultsOutputArray.size())
    return {};
  const auto& out = ReflectionAnalysisIrregularResultsOutputArray[static_cast<std::size_t>(i)];
  const auto v = static_cast<std::int64_t>(Point);
  // The crests of the incident time series, and the points of the measured distribution.
  if (&Series == ChartTimeDomain->Series(1))
    return marks_ ? marks_->Text(out.ArrayWaveDistribution, v) : std::string();
  if (&Series == ChartTimeDomain->Series(5)) return IncidentProbabilityMarkText(out, v);
  return {};
}

// Adapts the time chart to the chosen graph type: title, axes, active series, boxes and the
// controls that belong to it. It computes no data; the series must have been filled by
// ComboBoxTimeDomainSelectDataFileChange.
void TFormReflectionMain::ComboBoxTimeDomainGraphTypeChange() {
  const int type = ComboBoxTimeDomainGraphType->currentIndex();
  TMarelogChart* c = ChartTimeDomain;
  const bool irregular = ComboBoxWaveType->currentIndex() == 0;
  // One flag for each of the 11 series created in BuildOutputPanels. All start as false, so each
  // case names just the series it shows; type 2 shows none, as it consists of boxes.
  std::vector<bool> active(11, false);
  QCPAxis* left = c->LeftAxis();
  // Both calls run for every type, because the height distribution leaves a logarithmic axis with
  // its own tick labels behind, and the next graph must not inherit them.
  TMarelogChart::SetAxisLogarithmic(left, type == 1);
  TMarelogChart::SetAxisAutomaticTicks(left);
  switch (type) {
    case 0:
      c->SetChartTitle("Time Series / Reflection Coefficient");
      TMarelogChart::SetAxisTitle(c->BottomAxis(), "Time [s]");
      TMarelogChart::SetAxisTitle(left, "Elevation [m]");
      TMarelogChart::SetAxisTitle(c->RightAxis(), "Reflection Coefficient");
      active[0] = active[1] = active[2] = true;
      active[3] = CheckBoxCrossModeSeparation->isChecked();
      active[4] = irregular;
      // Index 1 of the wave type box is regular waves, the only type that shows the extra dotted
      // line.
      active[10] = ComboBoxWaveType->currentIndex() == 1;
      break;
    case 1: {
      c->SetChartTitle("Wave Height Distribution");
      TMarelogChart::SetAxisTitle(c->BottomAxis(), ComboBoxXAxisTimeDomain->currentIndex() == 0
                                                       ? "(H/Hm)\xC2\xB2"
                                                       : "(H/Hs)\xC2\xB2");
      TMarelogChart::SetAxisTitle(left, "Exceedance prob. [%]");
      active[5] = active[6] = true;
      // The two added distributions appear only once they hold points, so that the legend names no
      // empty curves.
      active[7] = c->Series(7)->Count() > 0;
      active[8] = c->Series(8)->Count() > 0;
      // Must come before the labels, which are worked out from the upper end of the left axis, 90
      // here.
      SetWaveHeightDistributionAxes();
      const auto labels = ExceedanceAxisLabels(left->range().upper);
      std::vector<std::string> texts;
      for (double v : labels) texts.push_back(FloatToStrGeneral(v));
      TMarelogChart::SetAxisTickLabels(left, labels, texts);
      break;
    }
    case 2:
      c->SetChartTitle("Joint Distribution of Wave Height and Period");
      TMarelogChart::SetAxisTitle(c->BottomAxis(), "Wave Period [s]");
      TMarelogChart::SetAxisTitle(left, "Wave Height [m]");
      break;
    default:
      c->SetChartTitle("Groupiness factor");
      TMarelogChart::SetAxisTitle(c->BottomAxis(), "Time [s]");
      TMarelogChart::SetAxisTitle(left, "Elevation [m]");
      TMarelogChart::SetAxisTitle(c->RightAxis(), "GF");
      active[1] = active[9] = true;
      break;
  }
  // The second condition protects against a chart that holds fewer series than there are flags.
  // The legend follows the same flags as the curves.
  for (int k = 0; k < 11 && k < c->SeriesCount(); ++k) {
    c->Series(k)->SetActive(active[static_cast<std::size_t>(k)]);
    c->Series(k)->SetShowInLegend(active[static_cast<std::size_t>(k)]);
  }
  SetChartShapesActive(c, type == 2);
  LabelXAxisTimeDomain->setVisible(type == 1 && irregular);
  ComboBoxXAxisTimeDomain->setVisible(type == 1 && irregular);
  GroupBoxTimeDomainGridSize->setVisible(type == 2);
  // The height distribution has set its own limits above, and rescaling would undo them. For the
  // time series the right axis is fixed at 0 to 1 after the rescale, as the rescale could change
  // it too.
  if (type != 1) {
    c->RescaleToSeries();
    if (type == 0) c->RightAxis()->setRange(0.0, 1.0);
  }
  DrawTimeDomainMarks();
  c->Refresh();
}

// Shows the export entries that have something to export. The error spectrum follows the same
// gauge rule as the noise series: more than three gauges, or three without cross-mode separation.
// The entries are found by the object names given in BuildOutputPanels; the others stay visible.
void TFormReflectionMain::PopupMenuChartFreqDomainPopup() {
  const bool irregular = ComboBoxWaveType->currentIndex() == 0;
  const bool cross = CheckBoxCrossModeSeparation->isChecked();
  const int gauges = Inputs.NoGauges;
  for (QAction* a : PopupMenuChartFreqDomain->findChildren<QAction*>()) {
    if (a->objectName() == "ErrorSpectrum") a->setVisible(gauges > 3 || (gauges == 3 && !cross));
    if (a->objectName() == "CrossModesSpectrum") a->setVisible(irregular && gauges >= 3 && cross);
    if (a->objectName() == "ReflectionCoefficient") a->setVisible(irregular);
  }
}

// Does the same for the time chart. The number in TimeExportN is the series number, so TimeExport3
// is the cross modes series and needs irregular waves, at least three gauges and the separation
// switched on.
void TFormReflectionMain::PopupMenuChartTimeDomainPopup() {
  const bool irregular = ComboBoxWaveType->currentIndex() == 0;
  const bool cross = CheckBoxCrossModeSeparation->isChecked();
  for (QAction* a : PopupMenuChartTimeDomain->findChildren<QAction*>()) {
    const QString n = a->objectName();
    if (n == "TimeExport3") a->setVisible(irregular && Inputs.NoGauges >= 3 && cross);
    if (n == "TimeExport4" || n == "TimeExport5" || n == "TimeExport6" || n == "TimeExport9" ||
        n == "IndividualWaves")
      a->setVisible(irregular);
    if (n == "AddDistributionFunction")
      a->setVisible(irregular && ComboBoxTimeDomainGraphType->currentIndex() == 1);
    // These two stay visible but grey for irregular waves until the distribution has been added.
    // The user can thus see that the export exists and only lacks data.
    if (n == "TimeExport7" || n == "TimeExport8") {
      a->setVisible(irregular);
      a->setEnabled(ChartTimeDomain->Series(n == "TimeExport7" ? 7 : 8)->Count() > 0);
    }
  }
}

void TFormReflectionMain::SaveChartAsClick(bool Freq) {
  // The default extension is left empty, because it should follow the picture format picked in the
  // filter list instead of being fixed.
  const std::string name =
      SaveFileName("Save As", DefaultGraphDir,
                   "PNG *.png|*.png|Bitmap *.bmp|*.bmp|JPEG *.jpg|*.jpg|PDF *.pdf|*.pdf|"
                   "SVG vector picture *.svg|*.svg",
                   "");
  if (name.empty()) return;
  DefaultGraphDir = FolderWithSeparator(name);
  try {
    SaveChartToFile(Freq ? ChartFreqDomain : ChartTimeDomain, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// Asks for a file name through the replaceable chooser and completes it with the extension that
// fits the chosen filter. The callers take an empty result as cancelled and stop before they
// change anything.
std::string TFormReflectionMain::SaveFileName(const std::string& Caption, const std::string& Dir,
                                              const std::string& Filter,
                                              const std::string& DefaultExt) {
  const TSaveFileRequest request{Caption, Dir, Filter, DefaultExt};
  const TSaveFileChoice choice = ChooseSaveFile(request);
  return NameWithDefaultExtension(choice.FileName, ChosenSaveExtension(request, choice));
}

void TFormReflectionMain::PrintChartClick(bool Freq) {
  PrintChartOnChosenPrinter(Freq ? ChartFreqDomain : ChartTimeDomain, this, ChoosePrinter);
}

void TFormReflectionMain::CopyChartToClipboardClick(bool Freq) {
  TMarelogChart* c = Freq ? ChartFreqDomain : ChartTimeDomain;
  // Without a size toPixmap draws the chart as large as it is on screen, so the copy looks like
  // what the user sees.
  QApplication::clipboard()->setPixmap(c->toPixmap());
}

void TFormReflectionMain::PropertiesClick(bool Freq) {
  auto* d = new TFormChartProperties(Freq ? ChartFreqDomain : ChartTimeDomain, this);
  d->setWindowTitle("Editing Chart...");
  ExecDialog(d);
  // ExecDialog has returned, so the dialog is finished. Deleting it here keeps it from lingering
  // as a child of the window until that closes.
  delete d;
}

// Exports the points now held by one chart series; what the check boxes left out of the drawing is
// therefore left out of the file too. Series uses the numbers set up in SetupFreqDomainSeries.
void TFormReflectionMain::ExportFreqSeriesClick(int Series) {
  const std::string name = SaveFileName("Save As", DefaultTableDir, kTableFilter, "txt");
  if (name.empty() || Series >= ChartFreqDomain->SeriesCount()) return;
  const TChartSeries* s = ChartFreqDomain->Series(Series);
  try {
    // The reflection coefficient is a plain curve, so it is written point by point without the
    // spectrum handling.
    if (Series == 4) {
      DefaultTableDir = FolderWithSeparator(name);
      ExportSeries(name, s->XValues(), s->YValues());
      return;
    }
    // Stairs are drawn only as an area in mode 0, and the export has to know, since a point then
    // stands for a step and not for a spot on a line.
    const bool stairs = s->Kind() == TSeriesKind::Area && OldSpectraPlotMode == 0;
    // Unlike the table export, the folder is remembered only when the export reports success.
    if (ExportSpectrumSeries(name, s->XValues(), s->YValues(), stairs))
      DefaultTableDir = FolderWithSeparator(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormReflectionMain::ExportTimeSeriesClick(int Series) {
  const std::string name = SaveFileName("Save As", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  DefaultTableDir = FolderWithSeparator(name);
  // Menu entry k exports series k. The array has 10 entries, so Series must be 0 to 9, which is
  // what the menu loop passes.
  const int map[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const TChartSeries* s = ChartTimeDomain->Series(map[Series]);
  try {
    ExportSeries(name, s->XValues(), s->YValues());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormReflectionMain::ExportIndividualWavesClick() {
  const std::string name = SaveFileName("Save As", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  DefaultTableDir = FolderWithSeparator(name);
  try {
    // Takes the selected file from the irregular results, not the chart, so it works whatever
    // graph type is shown.
    ExportIndividualWaves(name, ReflectionAnalysisIrregularResultsOutputArray,
                          ComboBoxTimedomainSelectDataFile->currentIndex());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormReflectionMain::ExportWAFFileClick() {
  // The first of two dialogs. Cancelling it means there is no previous file and the export goes
  // on; cancelling the second one ends the export.
  const std::string previous =
      ChooseOpenFile("Previos WAF file. Select cancel for no previous file.", "", "");
  const std::string name = SaveFileName("Save As", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  const int i = ComboBoxSpectraSelectDataFile->currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= ReflectionAnalysisResultsInputArray.size()) return;
  // The correction is made from the curves in the chart: series 0 is the incident spectrum as
  // drawn and series 5 the target spectrum. The length scale comes from the selected file's input
  // record.
  const TChartSeries* s = ChartFreqDomain->Series(0);
  const TChartSeries* t = ChartFreqDomain->Series(5);
  try {
    const bool stairs = s->Kind() == TSeriesKind::Area && OldSpectraPlotMode == 0;
    if (WriteWAFCorrectionFile(
            name, s->XValues(), s->YValues(), stairs, t->XValues(), t->YValues(),
            ReflectionAnalysisResultsInputArray[static_cast<std::size_t>(i)].LengthScale, previous))
      DefaultTableDir = FolderWithSeparator(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// ---- report ---------------------------------------------------------------------------------

bool TFormReflectionMain::MakeReport() {
  // A report that was built is used again by preview, print and all three save commands until
  // FreeReport drops it. Code that changes results, project texts or report options has to call
  // FreeReport, or the old report is shown again.
  if (report_) return true;
  TReflectionReportSource src;
  src.WaveType = ComboBoxWaveType->currentIndex();
  // The range is clamped to the file list; a range that keeps no file gives no report.
  src.Range =
      ReflectionReportRange(ProjectReportRangeStart, ProjectReportRangeEnd,
                            static_cast<std::int32_t>(ReflectionAnalysisResultsInputArray.size()));
  // The message is shown here, so callers just stop when they get false.
  if (src.Range.NoPages <= 0) {
    UiPrompt().Tell(kNoFilesInReportRange, TPromptKind::Information);
    return false;
  }
  // These are pointers to the window's own arrays, not copies; the arrays must not be resized
  // while the report is being built from them.
  src.InputArray = &ReflectionAnalysisResultsInputArray;
  src.IrregularOutput = &ReflectionAnalysisIrregularResultsOutputArray;
  src.RegularOutput = &ReflectionAnalysisRegularResultsOutputArray;
  src.BichromaticOutput = &ReflectionAnalysisBichromaticResultsOutputArray;
  src.TestData = &Inputs.FilesTestParameters;
  src.ProjectInfoTitle = Inputs.ProjectInfoTitle;
  src.ProjectInfoDrawnBy = Inputs.ProjectInfoDrawnBy;
  src.ProjectInfoDate = Inputs.ProjectInfoDate;
  src.ProjectInfoDateAcq = Inputs.ProjectInfoSampleTime;
  src.ProjectInfoRemarks = Inputs.ProjectInfoRemarks;
  src.ShowExtraTimeSeriesPage = ShowExtraTimeSeriesPageInReports;
  src.ShowBattjesDist = ShowBattjesDistInReports;
  src.ShowGlukhovskyDist = ShowGlukhovskyDistInReports;
  src.Settings = MainReportSettings();
  try {
    report_ = TReflectionReport::Build(src, isVisible());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  return true;
}

// Calling this without a report does no harm; the next report command builds a new one from the
// current results and options.
void TFormReflectionMain::FreeReport() { report_.reset(); }

void TFormReflectionMain::MainMenuPreviewReportClick() {
  if (MakeReport()) report_->Preview(this);
}

void TFormReflectionMain::MainMenuPrintReportClick() {
  if (MakeReport()) report_->Print(this);
}

void TFormReflectionMain::MainMenuSaveReportClick() {
  const std::string name =
      SaveFileName("Save Report", DefaultReportsDir, "Quick Report|*.QRP|All Files|*.*", "qrp");
  if (name.empty()) return;
  DefaultReportsDir = FolderWithSeparator(name);
  // The report is built after the name has been chosen, so a cancelled dialog costs no build.
  // MakeReport has already told the user why when it returns false.
  if (!MakeReport()) return;
  try {
    report_->SaveReportFile(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormReflectionMain::MainMenuSaveReportAsPDFClick() {
  const std::string name =
      SaveFileName("Save As PDF", DefaultReportsDir, "PDF|*.PDF|All Files|*.*", "pdf");
  if (name.empty()) return;
  DefaultReportsDir = FolderWithSeparator(name);
  if (!MakeReport()) return;
  try {
    report_->SavePdf(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormReflectionMain::MainMenuSaveReportAsTextClick() {
  // Here the report comes first, so with no files in the range the user sees the message without
  // being asked for a name. If the dialog is then cancelled, the finished report stays for the
  // next command.
  if (!MakeReport()) return;
  const std::string name = SaveFileName("Save As Text", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  DefaultTableDir = FolderWithSeparator(name);
  try {
    report_->SaveReportAsText(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormReflectionMain::MainMenuReportOptionsClick() { ExecDialog(FormQROptions); }

// ---- layout -----------------------------------------------------------------------------------

void TFormReflectionMain::FormResize() {
  // The input box keeps its width: the panel shows it from its left edge, never scrolled.
  if (ScrollBox1) ScrollBox1->horizontalScrollBar()->setValue(0);
}

// The base class lays out first; then the input box is scrolled back to its left edge, since the
// new size may have shifted it. A resize can come before the input panel exists, which is why
// FormResize tests ScrollBox1.
void TFormReflectionMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// Showing can lay the box out again after the last resize, so the scroll position is reset here as
// well.
void TFormReflectionMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormResize();
}

// ---- project ------------------------------------------------------------------------------------

TReflectionProject TFormReflectionMain::MakeProject() {
  TReflectionProject P;
  // The arrays are fitted to the number of files on this copy, so the window's own inputs keep
  // their sizes. The std::max turns a negative count into 0 before it becomes an unsigned size.
  P.Inputs = Inputs;
  const std::size_t n = static_cast<std::size_t>(std::max(Inputs.NoDataFiles, 0));
  SizeReflectionInputs(P.Inputs, n);
  P.Inputs.FileNames.resize(n);
  P.Inputs.FilesTestParameters.resize(n);
  P.InputArray = ReflectionAnalysisResultsInputArray;
  P.IrregularArray = ReflectionAnalysisIrregularResultsOutputArray;
  P.RegularArray = ReflectionAnalysisRegularResultsOutputArray;
  P.BichromaticArray = ReflectionAnalysisBichromaticResultsOutputArray;
  P.ShowExtraTimeSeriesPageInReports = ShowExtraTimeSeriesPageInReports;
  P.ShowBattjesDistInReports = ShowBattjesDistInReports;
  P.ShowGlukhovskyDistInReports = ShowGlukhovskyDistInReports;
  P.WaveType = ComboBoxWaveType->currentIndex();
  auto t = [](QLineEdit* e) { return e->text().toStdString(); };
  P.EditDataFiles = t(EditDataFiles);
  P.EditNoHeadlines = t(EditNoHeadlines);
  P.EditNoGauges = IntToStr(Inputs.NoGauges);
  for (QLineEdit* e : ArrayEditGaugeCoulumnNo) P.EditGaugeChannel.push_back(e ? t(e) : "");
  for (QLineEdit* e : ArrayEditGaugeCalibCoef) P.EditGaugeCalib.push_back(e ? t(e) : "");
  for (QLineEdit* e : ArrayEditDistGauge1ToGaugeN) P.EditGaugeDistance.push_back(e ? t(e) : "");
  // The lists must match the stored gauge count whatever rows the window has: 3 gauges give 3
  // channels, 3 calibrations and 2 distances. Missing entries become empty texts and surplus ones
  // are cut.
  P.EditGaugeChannel.resize(static_cast<std::size_t>(Inputs.NoGauges));
  P.EditGaugeCalib.resize(static_cast<std::size_t>(Inputs.NoGauges));
  P.EditGaugeDistance.resize(static_cast<std::size_t>(std::max(Inputs.NoGauges - 1, 0)));
  P.EditSampleFreq = t(EditSampleFreq);
  P.EditWaterDepth = t(EditWaterDepth);
  P.EditSeabedSlope = t(EditSeabedSlope);
  P.EditLengthScale = t(EditLengthScale);
  P.EditPointsToSkipStart = t(EditPointsToSkipStart);
  P.EditPointsToSkipEnd = t(EditPointsToSkipEnd);
  P.EditRegularWavePeriod1 = t(EditRegularWavePeriod1);
  P.EditRegularWavePeriod2 = t(EditRegularWavePeriod2);
  P.CrossModeSeparation = CheckBoxCrossModeSeparation->isChecked();
  P.NonLinearOptimized = CheckBoxNonLinearOptimized->isChecked();
  P.Options = Options;
  TReflectionDisplayState& d = P.Display;
  // isHidden tells whether the box itself was hidden. isVisible would also be false when just the
  // window is not on screen, and the results would then be saved as not shown.
  d.FreqShown = !GroupBoxOutputFreqDomainAnalysis->isHidden();
  d.TimeShown = !GroupBoxOutputTimeDomainAnalysis->isHidden();
  // A project counts the pages from 1: graph is 1 and table is 2, against tab indexes 0 and 1.
  // ApplyProject converts back.
  d.FreqPage = PageControl1->currentIndex() == 1 ? 2 : 1;
  // Maps the stored position to the chart series: stored entry 2 is taken from series 3 and entry
  // 3 from series 2, while the others keep their number.
  const int order[] = {0, 1, 3, 2, 4, 5};  // D3 order: Noise before Cross Modes
  for (int k = 0; k < 6; ++k)
    d.FreqSeriesActive[static_cast<std::size_t>(k)] = ChartFreqDomain->Series(order[k])->Active();
  // The target spectrum is saved as points, since it is not computed again from the results when
  // the project is opened.
  d.TargetPoints = Pairs(ChartFreqDomain->Series(5));
  d.FreqSortColumn = ListViewFreqDomain->SortColumn;
  d.FreqSortAscDesc = ListViewFreqDomain->SortColumnAscDesc;
  d.TimePage = PageControl2->currentIndex() == 1 ? 2 : 1;
  d.TimeGraphType = ComboBoxTimeDomainGraphType->currentIndex();
  d.TimeXAxis = ComboBoxXAxisTimeDomain->currentIndex();
  d.AutomaticGridSize = CheckBoxTimeDomainAutomaticGridSize->isChecked();
  d.PeriodInc = t(EditTimeDomainPeriodInc);
  d.HeightInc = t(EditTimeDomainHeightInc);
  for (int k = 0; k < 11; ++k)
    d.TimeSeriesActive[static_cast<std::size_t>(k)] = ChartTimeDomain->Series(k)->Active();
  d.GlukhovskiyTitle = ChartTimeDomain->Series(7)->Title();
  d.BattjesTitle = ChartTimeDomain->Series(8)->Title();
  d.GlukhovskiyPoints = Pairs(ChartTimeDomain->Series(7));
  d.BattjesPoints = Pairs(ChartTimeDomain->Series(8));
  d.TimeSortColumn = ListViewTimeDomain->SortColumn;
  d.TimeSortAscDesc = ListViewTimeDomain->SortColumnAscDesc;
  // The order is incident then reflected for frequency, then the same for time; ApplyProject reads
  // them by the indexes 0 to 3. The captions carry which rows are hidden.
  d.HideCaptions = {
      HideIncidentFreqDomain->text().toStdString(), HideReflectedFreqDomain->text().toStdString(),
      HideIncidentTimeDomain->text().toStdString(), HideReflectedTimeDomain->text().toStdString()};
  d.FreqFile = ComboBoxSpectraSelectDataFile->currentIndex();
  d.TimeFile = ComboBoxTimedomainSelectDataFile->currentIndex();
  P.ProjectReportRangeEnd = ProjectReportRangeEnd;
  P.KVXFormat = MainSettings().KVXFormat;
  return P;
}

// Puts a project into the window. The order matters: wave type, inputs and edits come first, then
// the results, then the tables built from them, and the charts last, because each step reads what
// the earlier ones have set.
void TFormReflectionMain::ApplyProject(const TReflectionProject& P) {
  // Takes the focus out of any edit now, so that its exit handler works on the old values and
  // cannot later overwrite the project's.
  ButtonStartCalc->setFocus();
  auto set = [](QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); };
  ComboBoxWaveType->setCurrentIndex(P.WaveType);
  ComboBoxWaveTypeChange();
  // The inputs are set before the gauge count so that the rows are built on the project's data,
  // and once more after it, because building the rows may change them.
  Inputs = P.Inputs;
  ProjectReportRangeEnd = P.ProjectReportRangeEnd;
  set(EditNoGauges, P.EditNoGauges);
  EditNoGaugesExit();
  Inputs = P.Inputs;  // the gauge sizing keeps the stored values
  set(EditDataFiles, P.EditDataFiles);
  set(EditNoHeadlines, P.EditNoHeadlines);
  // These three loops stop at the shorter of rows and stored texts, so a project with fewer
  // entries leaves the remaining edits as the row building filled them.
  for (std::size_t k = 0; k < ArrayEditGaugeCoulumnNo.size() && k < P.EditGaugeChannel.size(); ++k)
    if (ArrayEditGaugeCoulumnNo[k]) set(ArrayEditGaugeCoulumnNo[k], P.EditGaugeChannel[k]);
  for (std::size_t k = 0; k < ArrayEditGaugeCalibCoef.size() && k < P.EditGaugeCalib.size(); ++k)
    if (ArrayEditGaugeCalibCoef[k]) set(ArrayEditGaugeCalibCoef[k], P.EditGaugeCalib[k]);
  for (std::size_t k = 0; k < ArrayEditDistGauge1ToGaugeN.size() && k < P.EditGaugeDistance.size();
       ++k)
    if (ArrayEditDistGauge1ToGaugeN[k]) set(ArrayEditDistGauge1ToGaugeN[k], P.EditGaugeDistance[k]);
  set(EditSampleFreq, P.EditSampleFreq);
  set(EditWaterDepth, P.EditWaterDepth);
  set(EditSeabedSlope, P.EditSeabedSlope);
  set(EditLengthScale, P.EditLengthScale);
  set(EditPointsToSkipStart, P.EditPointsToSkipStart);
  set(EditPointsToSkipEnd, P.EditPointsToSkipEnd);
  set(EditRegularWavePeriod1, P.EditRegularWavePeriod1);
  set(EditRegularWavePeriod2, P.EditRegularWavePeriod2);
  CheckBoxCrossModeSeparation->setChecked(P.CrossModeSeparation);
  CheckBoxNonLinearOptimized->setChecked(P.NonLinearOptimized);
  ShowDetailsButtons();
  UpdateGaugeChannelHints();
  Options = P.Options;
  ShowExtraTimeSeriesPageInReports = P.ShowExtraTimeSeriesPageInReports;
  ShowBattjesDistInReports = P.ShowBattjesDistInReports;
  ShowGlukhovskyDistInReports = P.ShowGlukhovskyDistInReports;
  // The result arrays have to be in place before the tables are filled and the charts drawn, as
  // both are read from them.
  ReflectionAnalysisResultsInputArray = P.InputArray;
  ReflectionAnalysisIrregularResultsOutputArray = P.IrregularArray;
  ReflectionAnalysisRegularResultsOutputArray = P.RegularArray;
  ReflectionAnalysisBichromaticResultsOutputArray = P.BichromaticArray;

  const TReflectionDisplayState& d = P.Display;
  GroupBoxOutputFreqDomainAnalysis->setVisible(d.FreqShown);
  GroupBoxOutputTimeDomainAnalysis->setVisible(d.TimeShown);
  if (d.FreqShown) {
    PageControl1->setCurrentIndex(d.FreqPage == 2 ? 1 : 0);
    ChartFreqDomain->Series(5)->SetData(Doubles(d.TargetPoints, true),
                                        Doubles(d.TargetPoints, false));
    ListViewFreqDomain->SortColumn = d.FreqSortColumn;
    ListViewFreqDomain->SortColumnAscDesc = d.FreqSortAscDesc;
  }
  if (d.TimeShown) {
    PageControl2->setCurrentIndex(d.TimePage == 2 ? 1 : 0);
    ComboBoxTimeDomainGraphType->setCurrentIndex(d.TimeGraphType);
    ComboBoxXAxisTimeDomain->setCurrentIndex(d.TimeXAxis);
    // When this changes the box, its toggled signal also enables or disables the two edits, so no
    // extra call is needed.
    CheckBoxTimeDomainAutomaticGridSize->setChecked(d.AutomaticGridSize);
    set(EditTimeDomainPeriodInc, d.PeriodInc);
    set(EditTimeDomainHeightInc, d.HeightInc);
    ListViewTimeDomain->SortColumn = d.TimeSortColumn;
    ListViewTimeDomain->SortColumnAscDesc = d.TimeSortAscDesc;
  }
  // File entries are only ever appended while tables are filled, so old ones have to go first, or
  // the selector index would no longer equal the file number.
  ComboBoxSpectraSelectDataFile->clear();
  ComboBoxTimedomainSelectDataFile->clear();
  // This call also resets the hide captions, so the stored captions are set after it, and it reads
  // the analysis options, so those had to be set before.
  ClearListViewsAndAddDefaultColumns();
  HideIncidentFreqDomain->setText(QString::fromStdString(d.HideCaptions[0]));
  HideReflectedFreqDomain->setText(QString::fromStdString(d.HideCaptions[1]));
  HideIncidentTimeDomain->setText(QString::fromStdString(d.HideCaptions[2]));
  HideReflectedTimeDomain->setText(QString::fromStdString(d.HideCaptions[3]));
  // Some projects bring finished table rows, which are shown as they are. The others carry result
  // records only, and the rows are made from those exactly as during a calculation.
  if (P.HasStoredTables) {
    // Tables of old files: as stored.
    Tables.FreqColumns = P.FreqTemp.Columns.empty() ? Tables.FreqColumns : P.FreqTemp.Columns;
    Tables.TimeColumns = P.TimeTemp.Columns.empty() ? Tables.TimeColumns : P.TimeTemp.Columns;
    Tables.FreqRows = P.FreqTemp.Rows;
    Tables.TimeRows = P.TimeTemp.Rows;
    ListViewFreqDomain->SetColumns(Tables.FreqColumns);
    ShowColumnUnits(ListViewFreqDomain, WaveResultColumnUnit);
    ListViewTimeDomain->SetColumns(Tables.TimeColumns);
    ShowColumnUnits(ListViewTimeDomain, WaveResultColumnUnit);
    ShowColumnMeanings(ListViewTimeDomain, WaveResultColumnMeaning);
    for (const std::string& s : P.StoredFreqFiles)
      ComboBoxSpectraSelectDataFile->addItem(QString::fromStdString(s));
    for (const std::string& s : P.StoredTimeFiles)
      ComboBoxTimedomainSelectDataFile->addItem(QString::fromStdString(s));
  } else {
    // The wave type decides which output array counts the files. Each file is prepared and then
    // filled, in order from 0, as PrepareUserInterfaceForNewFile requires.
    const int waveType = ComboBoxWaveType->currentIndex();
    const std::size_t records = waveType == 0 ? ReflectionAnalysisIrregularResultsOutputArray.size()
                                : waveType == 1
                                    ? ReflectionAnalysisRegularResultsOutputArray.size()
                                    : ReflectionAnalysisBichromaticResultsOutputArray.size();
    for (std::size_t i = 0; i < records; ++i) {
      PrepareUserInterfaceForNewFile(static_cast<int>(i));
      // false leaves lists and charts alone; they are brought up to date once below, after the
      // stored file selection is known.
      UpdateUserInterfaceFromOutputRecordArray(static_cast<int>(i), false);
    }
  }
  // A disabled Start button keeps the two chart handlers from telling the user about files without
  // a successful analysis. Opening a project should not bring up those messages.
  ButtonStartCalc->setEnabled(false);
  if (d.FreqShown) {
    // A stored -1 selects nothing; the handler then clears the chart and returns.
    ComboBoxSpectraSelectDataFile->setCurrentIndex(d.FreqFile);
    ComboBoxSpectraSelectDataFileChange();
  }
  if (d.TimeShown) {
    ComboBoxTimedomainSelectDataFile->setCurrentIndex(d.TimeFile);
    ComboBoxTimeDomainSelectDataFileChange();
    ComboBoxTimeDomainGraphTypeChange();
  }
  ButtonStartCalc->setEnabled(true);
  // The lists are rebuilt last, when captions, sort column and rows are all restored, so that
  // hidden rows and the sort order come back together.
  UpdateListViewFromTempListView(true);
  UpdateListViewFromTempListView(false);
  if (d.FreqShown || d.TimeShown) {
    UpdateMenuStartStopCalc(true);
    ChartInput->hide();
  }
  FormResize();
}

// Saves the window's state and returns false when it must not or cannot be saved. It refuses
// during a calculation, because the results would be incomplete.
bool TFormReflectionMain::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (Running() || !ButtonStartCalc->isEnabled()) return false;
  // A value still being typed has not been checked or taken over yet. Its exit handler is run as
  // if the user had left the edit, and a refused value stops the save instead of writing old data.
  if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
    if (isAncestorOf(focused) && !RunExitHandler(focused)) return false;
  }
  // Moving the focus away leaves no edit open while the project is collected. The snapshot in P is
  // complete before anything is written.
  ButtonStartCalc->setFocus();
  const TReflectionProject P = MakeProject();
  return SaveReflectionProject(FileName, Format, P, ProjectState, UiPrompt(), PartlyReadFrom);
}

// Reads a project into a separate record and changes the window only after reading has succeeded.
// The record starts from the current state, so it is complete even before the file has supplied
// its values.
bool TFormReflectionMain::OpenProject(const std::string& FileName, std::int32_t Format) {
  TReflectionProject P = MakeProject();
  // Files and display state of the open window must not pass into the project that is being read,
  // so these parts are emptied first.
  P.Inputs.FileNames.clear();
  P.Inputs.NoDataFiles = 0;
  P.Display = TReflectionDisplayState{};
  P.KVXFormat = MainSettings().KVXFormat;
  TUserPrompt& prompt = UiPrompt();
  TReflectionOpenResult result = TReflectionOpenResult::Failed;
  try {
    result = OpenReflectionProject(FileName, Format, P, ProjectState, prompt, RebaseFileName);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    // After a failed read there is nothing worth saving; the flag is set in the project state and
    // in the window, so that closing does not save it.
    ProjectState.CloseWithoutSave = true;
    CloseWithoutSave = true;
    return false;
  }
  if (result == TReflectionOpenResult::Failed) {
    CloseWithoutSave = true;
    return false;
  }
  // The name is remembered and handed to SaveReflectionProject later, so that saving can take into
  // account that this file was read only in part.
  if (result == TReflectionOpenResult::OpenedPartly) PartlyReadFrom = FileName;
  // Applying gets a handler of its own: reading may have succeeded with lists that do not fit
  // together, which shows only when the window tries to use them.
  try {
    ApplyProject(P);
  } catch (const std::exception& e) {
    // A read that stopped early may leave lists that the window cannot show.
    UiPrompt().Tell(ProjectFormatErrorMessage(), TPromptKind::Error);
    CloseWithoutSave = true;
    return false;
  }
  return true;
}
