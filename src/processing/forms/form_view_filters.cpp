/*
 * Draws a filter's gain, phase and, for time-domain filters, its kernel as bar charts, with a
 * combo box for the data file. Choosing a file only calls DataFileChanged; the charts change when
 * ShowBars is called with new bars. Each chart keeps its data in series 0, which both the drawing
 * and the text export rely on.
 */
#include "processing/forms/form_view_filters.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/save_file_dialog.h"
#include "presentation/main_window_values.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/ui_prompt.h"

namespace {
void SetBars(TMarelogChart* chart, const std::vector<std::pair<double, double>>& bars,
             double width) {
  TChartSeries* s = chart->Series(0);
  TDynamicVector x, y;
  x.reserve(bars.size());
  y.reserve(bars.size());
  for (const auto& [a, b] : bars) {
    x.push_back(a);
    y.push_back(b);
  }
  s->SetData(std::move(x), std::move(y));
  // Bars take 80 % of the spacing to leave a gap: a step of 0.5 gives bars 0.4 wide.
  if (auto* b = qobject_cast<QCPBars*>(s->Plottable())) b->setWidth(width * 0.8);
  const auto [lo, hi] = ViewAxisRange(bars);
  // A flat set of values would give an axis without height, so equal limits such as 0 and 0 become
  // 0 to 1.
  chart->LeftAxis()->setRange(lo, hi > lo ? hi : lo + 1.0);
  // One step of margin keeps the outer bars whole: bars from 0 to 10 at step 0.5 give an axis from
  // -0.5 to 10.5. This needs bars in ascending order. An empty list has no front or back, so the
  // axis then keeps its range.
  if (!bars.empty())
    chart->BottomAxis()->setRange(bars.front().first - width, bars.back().first + width);
  chart->Refresh();
}
}  // namespace

TFormViewFilters::TFormViewFilters(QWidget* parent) : QDialog(parent) {
  setObjectName("FormViewFilters");
  setWindowTitle("View Filters...");
  auto* layout = new QVBoxLayout(this);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName("Splitter1");
  auto* panel1 = new QWidget(Splitter1);
  panel1->setObjectName("Panel1");
  auto* p1 = new QVBoxLayout(panel1);
  p1->setContentsMargins(0, 0, 0, 0);
  auto* panel2 = new QWidget(panel1);
  panel2->setObjectName("Panel2");
  auto* p2 = new QHBoxLayout(panel2);
  p2->setContentsMargins(0, 0, 0, 0);
  p2->addWidget(new QLabel("Select Data File:", panel2));
  ComboBoxDataFile = new QComboBox(panel2);
  ComboBoxDataFile->setObjectName("ComboBoxDataFile");
  ComboBoxDataFile->setMinimumContentsLength(30);
  p2->addWidget(ComboBoxDataFile, 1);
  p1->addWidget(panel2);
  LabelNote = new QLabel(panel1);
  LabelNote->setObjectName("LabelNote");
  LabelNote->setWordWrap(true);
  LabelNote->hide();
  p1->addWidget(LabelNote);
  auto* splitter2 = new QSplitter(Qt::Vertical, panel1);
  const auto makeChart = [&](QWidget* parentWidget, const char* name, const char* x,
                             const char* y) {
    auto* c = new TMarelogChart(parentWidget);
    c->setObjectName(name);
    TMarelogChart::SetAxisTitle(c->BottomAxis(), x);
    TMarelogChart::SetAxisTitle(c->LeftAxis(), y);
    // Creates the series 0 that SetBars and ExportChartData fetch without checking.
    c->AddSeries(TSeriesKind::Bars, y);
    c->setMinimumSize(520, 170);
    return c;
  };
  ChartGain = makeChart(splitter2, "ChartGain", "Frequency [Hz]", "Gain");
  ChartPhase = makeChart(splitter2, "ChartPhase", "Frequency [Hz]", "Phase");
  p1->addWidget(splitter2, 1);
  ChartFIR = makeChart(Splitter1, "ChartFIR", "Time [s]", "h(t)");
  layout->addWidget(Splitter1);
  ChartMenu(ChartGain, "Gain");
  ChartMenu(ChartPhase, "Phase");
  ChartMenu(ChartFIR, "Filter");
  // The combo box reports index -1 when it is emptied, which must not reach the owner as a file
  // number. DataFileChanged is looked up at each signal, so it may be set after construction.
  connect(ComboBoxDataFile, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (DataFileChanged && i >= 0) DataFileChanged(i);
  });
  resize(720, 640);
}

void TFormViewFilters::ShowBars(const TFilterViewBars& Bars) {
  LabelNote->setText(QString::fromStdString(Bars.Note));
  LabelNote->setVisible(!Bars.Note.empty());
  SetBars(ChartGain, Bars.Gain, Bars.FrequencyStep);
  SetBars(ChartPhase, Bars.Phase, Bars.FrequencyStep);
  // For other filters the chart is only hidden and keeps its former bars.
  ChartFIR->setVisible(Bars.TimeDomain);
  if (Bars.TimeDomain) {
    // The spacing comes from the first two points, so times 0 and 0.02 give 0.02, and an even step
    // is assumed. A kernel with fewer than two points has no spacing and uses 1.
    const double dt = Bars.Kernel.size() >= 2 ? Bars.Kernel[1].first - Bars.Kernel[0].first : 1.0;
    SetBars(ChartFIR, Bars.Kernel, dt);
  }
}

void TFormViewFilters::ExportChartData(TMarelogChart* Chart, const std::string& FileName) const {
  WriteSeriesToFile(*Chart->Series(0), FileName);
}

void TFormViewFilters::ChartMenu(TMarelogChart* Chart, const char* Item) {
  // Save As writes bitmaps and the SVG vector picture (the metafile this system writes).
  QMenu* m = AttachChartMenu(Chart, this,
                             {.Items = cmiCopy | cmiSaveAs | cmiPrint, .NamePrefix = "PopUp"});
  // Built from the chart's own name, so the chart must be named first: ChartGain gives
  // ChartGainPopupMenu.
  m->setObjectName(Chart->objectName() + "PopupMenu");
  QMenu* exp = m->addMenu("Export Data");
  exp->addAction(Item, this, [this, Chart] {
    // Opens in the main window's table folder and keeps the chosen one there.
    TRememberedFolder tables(TRememberedFolderKind::Table);
    const TSaveFileRequest request = {"Export Data", tables.str(),
                                      "Text Document|*.txt|All Files|*.*", "txt"};
    const TSaveFileChoice c =
        ChooseSaveFile ? ChooseSaveFile(request) : ChooseSaveFileWithFilterIndex(this, request);
    if (c.FileName.empty()) return;
    // The folder is kept before writing, so it is remembered even if the export then fails.
    tables = FolderWithSeparator(c.FileName);
    // An exception must not escape into Qt's event loop, so a failed write ends as a message.
    try {
      ExportChartData(Chart, c.FileName);
    } catch (const std::exception& e) {
      UiPrompt().Tell(e.what(), TPromptKind::Error);
    }
  });
  AddChartMenuItems(m, Chart, this, {.Items = cmiProperties, .NamePrefix = "PopUp"});
}
