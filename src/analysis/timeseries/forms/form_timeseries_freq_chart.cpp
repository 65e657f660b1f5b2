/*
 * Shows the frequency-domain graph of one file and channel, with its measured spectrum, error and
 * target series, and offers its exports and target commands from a pop-up menu. Choosing an entry
 * maps it to a file and a channel, looks up the results for the file's wave type, and fills a
 * fixed set of three series. Target commands change the inputs' test parameters and redraw from
 * them. The chart, the results and the selector's state belong to different objects, so the window
 * calls in to synchronise them. An event filter handles zoom reset, layout and the page switch.
 */
#include "analysis/timeseries/forms/form_timeseries_freq_chart.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <vector>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_tables.h"
#include "analysis/timeseries/timeseries_exports.h"
#include "datafiles/forms/data_file_host.h"
#include "numeric/target_spectrum.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";
constexpr const char* kGraphFilter =
    "Bitmap *.bmp|*.bmp|PNG *.png|*.png|JPEG *.jpg|*.jpg|PDF *.pdf|*.pdf|"
    "SVG vector picture *.svg|*.svg";
constexpr const char* kPreviousWAFCaption = "Previos WAF file. Select cancel for no previous file.";

const QColor kSpectrumColor(0, 128, 0);
const QColor kErrorColor(255, 0, 0);

// Copies the drawn points, so exports write what the chart currently holds and not a new
// evaluation of the results.
TXYSeries PointsOf(const TChartSeries* s) {
  TXYSeries p;
  p.x = s->XValues();
  p.y = s->YValues();
  return p;
}

}  // namespace

// Builds the page inside a form whose page control, wave type box and plot mode already exist,
// since all of them are used here. The series are set up last, so the chart has its three series
// before an entry is selected.
TTimeSeriesFreqChart::TTimeSeriesFreqChart(TFormTimeSeriesMain* Form, QWidget* parent)
    : QWidget(parent), form_(Form) {
  setObjectName("TabSheetFreqDomainGraph");
  LabelSelectFile = new QLabel("Select File", this);
  ComboBoxSpectraSelectDataFile = new QComboBox(this);
  ComboBoxSpectraSelectDataFile->setObjectName("ComboBoxSpectraSelectDataFile");
  ComboBoxSpectraSelectDataFile->setEditable(false);
  ComboBoxSpectraSelectDataFile->setToolTip("Select data file to plot");
  ComboBoxSpectraSelectDataFile->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ComboBoxSpectraSelectDataFile->setMinimumWidth(form_->ScaleDimension(200));
  auto* top = new QHBoxLayout;
  top->addWidget(LabelSelectFile);
  top->addWidget(ComboBoxSpectraSelectDataFile);
  top->addStretch(1);

  ChartFreqDomain = new TMarelogChart(this);
  ChartFreqDomain->setObjectName("ChartFreqDomain");
  ChartFreqDomain->setMinimumSize(form_->ScaleDimension(200), form_->ScaleDimension(120));
  ChartFreqDomain->SetChartTitle("Variance Spectrum");
  TMarelogChart::SetAxisTitle(ChartFreqDomain->BottomAxis(), "Frequency [Hz]");
  TMarelogChart::SetAxisTitle(ChartFreqDomain->LeftAxis(), "Spectral Density [m\xC2\xB2\xC2\xB7s]");
  TMarelogChart::SetAxisLabelFormat(ChartFreqDomain->LeftAxis(), 0, 10);  // "#,##0.##########"
  ChartFreqDomain->setToolTip(
      "Click right mouse button for more options. Use left mouse button to zoom");
  // The legend sits below the plot, one row of entries, hidden until a refresh shows it.
  QCPLegend* legend = ChartFreqDomain->legend;
  // Taking the legend out of the inset layout removes it from the plot area without deleting it.
  // SetLegendVisible later places it in the chart's outer layout.
  ChartFreqDomain->axisRect()->insetLayout()->take(legend);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  legend->setBorderPen(Qt::NoPen);
  SetLegendVisible(false);
  // Left mouse button: a rectangle to zoom into; a double click restores the drawn ranges.
  ChartFreqDomain->setSelectionRectMode(QCP::srmZoom);
  ChartFreqDomain->setContextMenuPolicy(Qt::CustomContextMenu);
  ChartFreqDomain->installEventFilter(this);

  // The target's description, 5 scaled pixels inside the plot's top right corner, 10 pixels of
  // margin above and below its text.
  ChartFreqDomainTargetSpectrumTextBox =
      AddTargetSpectrumTextBox(ChartFreqDomain, form_->ScaleDimension(5));
  ChartFreqDomainTargetSpectrumTextBox->setPadding(QMargins(6, 10, 6, 10));

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(ChartFreqDomain, 1);

  // The file choosers are replaceable functions, and an empty result means that the user
  // cancelled.
  ChooseSaveFile = [this](const std::string& caption, const std::string& dir,
                          const std::string& filter) {
    return ChooseSaveFileForFilter(this, caption, dir, filter);
  };
  ChooseOpenFile = [this](const std::string& caption, const std::string& dir,
                          const std::string& filter) {
    return QFileDialog::getOpenFileName(this, QString::fromStdString(caption),
                                        QString::fromStdString(dir), QtFileDialogFilter(filter))
        .toStdString();
  };

  BuildPopupMenu();
  // The visibility of the menu entries is updated for the current wave type just before the menu
  // opens.
  connect(ChartFreqDomain, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuChartFreqDomainPopup();
    PopupMenuChartFreqDomain->popup(ChartFreqDomain->mapToGlobal(p));
  });
  connect(ComboBoxSpectraSelectDataFile, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The shared selector state takes the new index before the redraw, so that a later
    // SyncSelector does not put the old entry back.
    form_->Model.Tables.SpectraSelectDataFile.ItemIndex = i;
    ComboBoxSpectraSelectDataFileChange();
  });

  // The page switch of the frequency output: a click on another tab asks whether it may change.
  pageTabs_ = form_->PageControl1->tabBar();
  // The filter sits on both the tab bar and the page control, because clicks and wheel turns reach
  // the first while Ctrl+Tab can reach the second.
  pageTabs_->installEventFilter(this);
  pageWidget_ = form_->PageControl1;
  pageWidget_->installEventFilter(this);
  connect(form_->PageControl1, &QTabWidget::currentChanged, this,
          [this](int) { PageControl1Change(); });

  SetupFreqDomainChartSeries(OldSpectraPlotMode, MainSpectraPlotMode(),
                             form_->ComboBoxWaveType->currentIndex());
}

// Creates the menu and keeps its actions in members, whose visibility and enabled state other
// methods change later. The target sub-menu is a grid of three commands by four scopes.
void TTimeSeriesFreqChart::BuildPopupMenu() {
  PopupMenuChartFreqDomain = new QMenu(this);
  PopupMenuChartFreqDomain->setObjectName("PopupMenuChartFreqDomain");
  auto item = [this](QMenu* menu, const char* caption, const char* name, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* m = PopupMenuChartFreqDomain;
  PopUpFreqChartCopytoClipboard = item(m, "Copy to Clipboard", "PopUpFreqChartCopytoClipboard",
                                       &TTimeSeriesFreqChart::PopUpFreqChartCopytoClipboardClick);
  PopUpFreqChartSaveAs = item(m, "Save As...", "PopUpFreqChartSaveAs",
                              &TTimeSeriesFreqChart::PopUpFreqChartSaveAsClick);
  PopUpFreqChartPrint =
      item(m, "Print", "PopUpFreqChartPrint", &TTimeSeriesFreqChart::PopUpFreqChartPrintClick);
  m->addSeparator();
  PopUpFreqChartTargetSpectrum = m->addMenu("Target Spectrum");
  PopUpFreqChartTargetSpectrum->setObjectName("PopUpFreqChartTargetSpectrum");
  const char* groups[3] = {"Change", "Reset to Test Parameters", "Remove"};
  const char* scopes[4] = {"This Channel", "All Channels in This File", "This Channel in All Files",
                           "All Channels in All Files"};
  // Runs parallel to the captions in scopes: the entry at position s must stay the scope that the
  // caption at s names.
  const TTargetScope scopeOf[4] = {TTargetScope::ThisChannel, TTargetScope::AllChannelsInThisFile,
                                   TTargetScope::ThisChannelInAllFiles,
                                   TTargetScope::AllChannelsInAllFiles};
  for (int g = 0; g < 3; ++g) {
    QMenu* sub = PopUpFreqChartTargetSpectrum->addMenu(groups[g]);
    for (int s = 0; s < 4; ++s) {
      QAction* a = sub->addAction(scopes[s]);
      a->setObjectName(QString("TargetSpec%1%2").arg(g).arg(s));
      const TTargetScope scope = scopeOf[s];
      // The command number and scope are captured by value, so each action keeps its own pair
      // after the loop has moved on.
      connect(a, &QAction::triggered, this, [this, g, scope] {
        if (g == 0) TargetSpecChangeClick(scope);
        if (g == 1) TargetSpecResetClick(scope);
        if (g == 2) TargetSpecRemoveClick(scope);
      });
      TargetSpecActions[g][s] = a;
    }
  }
  PopUpFreqChartExportDataForAllFiles = m->addAction("Export Data for All Files");
  PopUpFreqChartExportDataForAllFiles->setObjectName("ExportDataforAllFiles");
  // Stays disabled until SetExportDataForAllFiles is given a handler; passing an empty handler
  // disables it again.
  PopUpFreqChartExportDataForAllFiles->setEnabled(false);
  connect(PopUpFreqChartExportDataForAllFiles, &QAction::triggered, this, [this] {
    if (OnExportDataForAllFiles) OnExportDataForAllFiles();
  });
  PopUpFreqChartExportSelectedFile = m->addMenu("Export Data for Selected File");
  QMenu* e = PopUpFreqChartExportSelectedFile;
  PopUpFreqChartExportIncidentSpectra =
      item(e, "Spectrum", "PopUpFreqChartExportIncidentSpectra",
           &TTimeSeriesFreqChart::PopUpFreqChartExportIncidentSpectraClick);
  PopUpFreqChartExportErrorSpectrum =
      item(e, "Error Spectrum", "PopUpFreqChartExportErrorSpectrum",
           &TTimeSeriesFreqChart::PopUpFreqChartExportErrorSpectrumClick);
  PopUpFreqChartExportWAFFileForSorvex =
      item(e, "WAF file for Sorvex", "PopUpFreqChartExportWAFFileForSorvex",
           &TTimeSeriesFreqChart::PopUpFreqChartExportWAFFileForSorvexClick);
  m->addSeparator();
  Properties2 = item(m, "Properties", "Properties2", &TTimeSeriesFreqChart::Properties2Click);
}

void TTimeSeriesFreqChart::SetExportDataForAllFiles(std::function<void()> Handler) {
  OnExportDataForAllFiles = std::move(Handler);
  PopUpFreqChartExportDataForAllFiles->setEnabled(static_cast<bool>(OnExportDataForAllFiles));
}

// ---------------------------------------------------------------------------------------------
// Series and refresh

void TTimeSeriesFreqChart::SetupFreqDomainChartSeries(std::int32_t& StoredMode,
                                                      std::int32_t PlotMode,
                                                      std::int32_t WaveType) {
  // Series are addressed by position everywhere: 0 is the spectrum, 1 the error and 2 the target.
  // They must be added in this order. StoredMode is a reference to the mode of the last set-up and
  // is compared before it is replaced at the end.
  TMarelogChart* c = ChartFreqDomain;
  const std::int32_t mode = EffectiveSpectraPlotMode(PlotMode, WaveType);
  // The series are rebuilt only when the effective mode changes or the set is incomplete.
  // Otherwise they keep their data and just get their colours and styles again.
  if (mode != StoredMode || c->SeriesCount() != 3) {
    while (c->SeriesCount() > 0) c->RemoveSeries(c->SeriesCount() - 1);
    // Modes 0 and 1 draw areas, mode 2 lines and the rest points. The target is a line in every
    // mode.
    const TSeriesKind kind = mode <= 1   ? TSeriesKind::Area
                             : mode == 2 ? TSeriesKind::Line
                                         : TSeriesKind::Points;
    c->AddSeries(kind, "Spectrum");
    c->AddSeries(kind, "Error");
    c->AddSeries(TSeriesKind::Line, "Target");
  }
  TChartSeries* target = c->Series(2);
  target->SetShowInLegend(false);
  target->SetColor(Qt::black);
  if (QCPGraph* g = target->Graph()) g->setPen(QPen(Qt::black, 2));
  const QColor colors[2] = {kSpectrumColor, kErrorColor};
  for (int k = 0; k < 2; ++k) {
    TChartSeries* s = c->Series(k);
    s->SetColor(colors[k]);
    QCPGraph* g = s->Graph();
    if (!g) continue;
    if (mode <= 1) {
      // Areas without outline; piecewise constant areas are stairs centred on their points.
      g->setPen(Qt::NoPen);
      // Mode 0 draws steps and mode 1 joins the points with straight lines; both are filled areas.
      g->setLineStyle(mode == 0 ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
    } else if (mode == 2) {
      g->setLineStyle(QCPGraph::lsLine);
      g->setPen(QPen(colors[k], 2));
    } else {
      g->setLineStyle(QCPGraph::lsNone);
      g->setScatterStyle(
          QCPScatterStyle(QCPScatterStyle::ssCross, QPen(colors[k]), Qt::NoBrush, 4));
    }
  }
  // Stores the effective mode, not the requested one, because the exports use it to interpret the
  // charted points.
  StoredMode = mode;
}

// Turns the position in the list into a file and a channel. The outputs may be used only when this
// returns true; without a selection they are left as the caller set them.
bool TTimeSeriesFreqChart::SelectedEntry(std::int32_t& FileNo, std::int32_t& Ch) const {
  const int i = ComboBoxSpectraSelectDataFile->currentIndex();
  if (i < 0) return false;
  GetFileNoAndChFromCalcNo(form_->Model, i, FileNo, Ch);
  return FileNo >= 0 && Ch >= 0;
}

namespace {

// Gives the element's address, or null for a negative or too large index, which lets lookups by
// file and then by channel be chained with null tests. The address is valid only while the vector
// is not resized.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

}  // namespace

// Redraws the chart for the selected entry: clear, set up the series for the wave type, fill them
// from the results, then fix the axes and the legend. The wave type stored with the results
// decides which result array is read; the window's box is used only when the file has no results.
void TTimeSeriesFreqChart::ComboBoxSpectraSelectDataFileChange() {
  TMarelogChart* c = ChartFreqDomain;
  // With three series this clears the spectrum and the error and leaves the target, series 2,
  // alone.
  for (int k = 0; k + 1 < c->SeriesCount(); ++k) c->Series(k)->Clear();
  std::int32_t f = 0, ch = 0;
  if (!SelectedEntry(f, ch)) {
    Replot();
    return;
  }
  const TTimeSeriesResults& R = form_->Model.Results;
  const auto* in = At(R.TimeSeriesAnalysisResultsInputWaveElevationArray, f);
  const std::int32_t waveType = in ? in->WaveType : form_->ComboBoxWaveType->currentIndex();
  // The set-up comes before any data is drawn, because a change of mode removes the old series
  // together with their points.
  SetupFreqDomainChartSeries(OldSpectraPlotMode, MainSpectraPlotMode(), waveType);
  bool drawn = false;
  if (in && waveType == kWaveTypeIrregular) {
    const auto* file = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
    const auto* out = file ? At(*file, ch) : nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The outer lookup finds the file and the inner one the channel; a missing result gives a
    // default-constructed series, so the point calculation never sees a null pointer.
    const TTsFreqChartSeries s =
        out ? IrregularFreqChartPoints(*in, *out, MainSpectraPlotMode()) : TTsFreqChartSeries{};
    if (s.Ok) {
      DrawMeasured(s);
      // The target of the channel over the drawn frequency range, 4097 points.
      double maxDensity = 0.0;
      bool shown = false;
      std::string description;
      std::vector<TTargetSpectrumPoint> points;
      const auto* test = At(form_->Model.Inputs.FilesTestParameters, f);
      if (test) {
        // The target is evaluated up to s.BottomMax, the end of the measured frequency axis.
        // Without test parameters the call is skipped, so points stays empty and shown stays
        // false.
        MakeTargetSpectrumSeries(in->LengthScale, *test, ch, s.BottomMax, 4096, maxDensity, points,
                                 description, shown);
      }
      TDynamicVector tx, ty;
      tx.reserve(points.size());
      ty.reserve(points.size());
      for (const TTargetSpectrumPoint& p : points) {
        tx.push_back(p.Frequency);
        ty.push_back(p.Density);
      }
      c->Series(2)->SetData(std::move(tx), std::move(ty));
      c->Series(2)->SetActive(shown);
      // The vertical range is set again after DrawMeasured, this time from both the measured peak
      // and the target's largest density, so that the higher of the two curves counts.
      const double leftMax = FreqChartLeftMax(s.Peak, maxDensity);
      if (leftMax > 0.0) c->LeftAxis()->setRange(0.0, leftMax);
      SetTargetSpectrumTextBox(ChartFreqDomainTargetSpectrumTextBox, description);
      drawn = true;
    }
    QApplication::restoreOverrideCursor();
  } else if (in && waveType == kWaveTypeRegular) {
    const auto* file = At(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, f);
    const auto* out = file ? At(*file, ch) : nullptr;
    drawn = out && DrawMeasured(RegularFreqChartPoints(*in, *out));
  } else if (in) {
    const auto* file = At(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, f);
    const auto* out = file ? At(*file, ch) : nullptr;
    drawn = out && DrawMeasured(BichromaticFreqChartPoints(*in, *out));
  }
  if (!drawn) {
    // The emptied chart is painted before the message appears, so that the old curves are not left
    // standing behind it.
    Replot();
    // While a calculation runs the entry is drawn again once its results are in.
    if (form_->ButtonStartCalc->isEnabled())
      UiPrompt().Tell(FreqDomainNotPerformedMessage(waveType), TPromptKind::Information);
    return;
  }
  // The error series and the legend depend on the wave type now chosen in the window, which can
  // differ from the one the results were calculated with.
  const int shownWaveType = form_->ComboBoxWaveType->currentIndex();
  const bool error = shownWaveType == kWaveTypeRegular || shownWaveType == kWaveTypeBichromatic;
  c->Series(1)->SetActive(error);
  c->Series(1)->SetShowInLegend(error);
  SetLegendVisible(error);
  // Remembers the full ranges for the double click. This has to follow all range settings above,
  // or the reset would return to the ranges of an earlier entry.
  bottomRange_ = c->BottomAxis()->range();
  leftRange_ = c->LeftAxis()->range();
  ChartFreqDomainResize();
}

// Returns false and leaves the chart untouched when the points could not be made; the caller then
// reports that nothing was drawn.
bool TTimeSeriesFreqChart::DrawMeasured(const TTsFreqChartSeries& s) {
  if (!s.Ok) return false;
  TMarelogChart* c = ChartFreqDomain;
  c->Series(0)->SetData(s.Spectrum.x, s.Spectrum.y);
  c->Series(1)->SetData(s.Error.x, s.Error.y);
  // A maximum of 0 keeps the present range, because a range from 0 to 0 has no width to draw in.
  if (s.BottomMax > 0.0) c->BottomAxis()->setRange(0.0, s.BottomMax);
  if (s.LeftMax > 0.0) c->LeftAxis()->setRange(0.0, s.LeftMax);
  return true;
}

void TTimeSeriesFreqChart::ChartFreqDomainResize() {
  // The text box follows the plot's corner whenever the chart is laid out.
  Replot();
}

void TTimeSeriesFreqChart::SetLegendVisible(bool Visible) {
  // A hidden legend still takes its row in the layout, so it leaves the layout while hidden.
  QCPLegend* legend = ChartFreqDomain->legend;
  QCPLayoutGrid* layout = ChartFreqDomain->plotLayout();
  // Whether the legend is placed is read from its layout, so repeated calls with the same value
  // neither add a second row nor remove one twice.
  const bool placed = legend->layout() == layout;
  if (Visible && !placed) {
    // The row count before the call is the index of the new row. With one row the legend goes to
    // row 1, and after that rowCount() - 1 is also 1, which gives that row the tiny stretch
    // factor.
    layout->addElement(layout->rowCount(), 0, legend);
    layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
  } else if (!Visible && placed) {
    // take() empties the cell but leaves its row; simplify() removes the empty row, so the plot
    // gets the space back.
    layout->take(legend);
    layout->simplify();
  }
  legend->setVisible(Visible);
}

void TTimeSeriesFreqChart::Replot() {
  // A hidden chart has no paint buffers to draw into; it is drawn when it is shown.
  if (ChartFreqDomain->isVisible() && ChartFreqDomain->width() > 0 && ChartFreqDomain->height() > 0)
    ChartFreqDomain->replot();
}

// Undoes zooming by going back to the ranges saved at the last successful draw; no data is
// calculated again.
void TTimeSeriesFreqChart::RestoreRanges() {
  ChartFreqDomain->BottomAxis()->setRange(bottomRange_);
  ChartFreqDomain->LeftAxis()->setRange(leftRange_);
  Replot();
}

// Returning true stops an event before its target sees it: a page switch that is not allowed, or
// the double click that resets the zoom. Everything else goes on to the normal handling.
bool TTimeSeriesFreqChart::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address only: during the window's destruction the tab bar still sends events.
  if (watched == pageTabs_.data() || watched == pageWidget_.data()) {
    // The order of the two tests matters. PageControl1Changing may move the time output to its
    // graph page, so it must be asked only for an event that would really switch the page.
    if (SwitchesPage(watched, event) && !PageControl1Changing()) return true;
  }
  if (watched == ChartFreqDomain) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
      // The filter runs before the chart handles its own resize or show event. Queuing the redraw
      // lets that finish first, so the plot is drawn at its new size and while visible.
      QMetaObject::invokeMethod(
          this, [this] { ChartFreqDomainResize(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      RestoreRanges();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Brings the combo box in line with the selector state kept in the model's tables. Items are
// replaced only if a text or the count differs, and a redraw follows only when the state asks for
// one.
void TTimeSeriesFreqChart::SyncSelector() {
  TFileSelector& sel = form_->Model.Tables.SpectraSelectDataFile;
  QComboBox* box = ComboBoxSpectraSelectDataFile;
  QStringList items;
  items.reserve(static_cast<qsizetype>(sel.Items.size()));
  for (const std::string& s : sel.Items) items << QString::fromStdString(s);
  bool same = box->count() == items.size();
  for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == items[i];
  // Signals are blocked while the box is filled, since clear() and setCurrentIndex() would
  // otherwise write intermediate indexes such as -1 back into the selector state and redraw.
  box->blockSignals(true);
  if (!same) {
    box->clear();
    box->addItems(items);
  }
  // An index past the end becomes no selection: with 3 items, an ItemIndex of 4 gives -1.
  const int want = sel.ItemIndex < box->count() ? sel.ItemIndex : -1;
  if (box->currentIndex() != want) box->setCurrentIndex(want);
  box->blockSignals(false);
  if (!same && items.isEmpty()) ClearAllSeries();
  // The request is reset before the redraw, so one request leads to one redraw even if the window
  // synchronises again meanwhile.
  if (sel.ChangeRequested) {
    sel.ChangeRequested = false;
    ComboBoxSpectraSelectDataFileChange();
  }
}

// Removes the target's curve and its description together and leaves the measured series as they
// are. The count test covers a chart whose series are not yet set up.
void TTimeSeriesFreqChart::ClearTarget() {
  if (ChartFreqDomain->SeriesCount() > 2) ChartFreqDomain->Series(2)->Clear();
  ChartFreqDomainTargetSpectrumTextBox->setVisible(false);
  Replot();
}

void TTimeSeriesFreqChart::ClearAllSeries() {
  for (int k = 0; k < ChartFreqDomain->SeriesCount(); ++k) ChartFreqDomain->Series(k)->Clear();
  ChartFreqDomainTargetSpectrumTextBox->setVisible(false);
  Replot();
}

// ---------------------------------------------------------------------------------------------
// Pop-up menu

void TTimeSeriesFreqChart::PopupMenuChartFreqDomainPopup() {
  form_->setFocus();
  const int w = form_->ComboBoxWaveType->currentIndex();
  // Target commands are offered for irregular waves and the error export for regular waves,
  // following the wave type box and not the results on the chart.
  PopUpFreqChartTargetSpectrum->menuAction()->setVisible(w == kWaveTypeIrregular);
  PopUpFreqChartExportErrorSpectrum->setVisible(w == kWaveTypeRegular);
}

void TTimeSeriesFreqChart::PopUpFreqChartCopytoClipboardClick() {
  QApplication::clipboard()->setPixmap(ChartFreqDomain->toPixmap());
}

void TTimeSeriesFreqChart::PopUpFreqChartSaveAsClick() {
  const std::string name = ChooseSaveFile("Save As", DefaultGraphDir, kGraphFilter);
  if (name.empty()) return;
  // The folder is remembered before the file is written, so it is kept as the next default even if
  // saving fails.
  DefaultGraphDir = FolderWithSeparator(name);
  try {
    SaveChartToFile(ChartFreqDomain, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TTimeSeriesFreqChart::PopUpFreqChartPrintClick() {
  // The print helper supplies the printer, and the callback lets the user set it up. The dialog
  // runs through the form's runner, so acceptance is read from the dialog's result.
  PrintChartOnChosenPrinter(ChartFreqDomain, this, [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    form_->ExecDialog(&dialog);
    return dialog.result() == QDialog::Accepted;
  });
}

// Writes one charted series to a chosen text file. False covers a cancelled choice, an index with
// no series, a refused export and an error that was shown to the user. The default folder changes
// only after a successful export.
bool TTimeSeriesFreqChart::ExportSeries(int Index) {
  const std::string name = ChooseSaveFile("Save As", DefaultTableDir, kTableFilter);
  if (name.empty() || Index >= ChartFreqDomain->SeriesCount()) return false;
  try {
    // Stairs are exported at the frequencies of their values, not at the stair edges.
    if (!ExportTimeSeriesSpectrum(name, PointsOf(ChartFreqDomain->Series(Index)),
                                  OldSpectraPlotMode))
      return false;
    DefaultTableDir = FolderWithSeparator(name);
    return true;
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
}

void TTimeSeriesFreqChart::PopUpFreqChartExportIncidentSpectraClick() { ExportSeries(0); }

void TTimeSeriesFreqChart::PopUpFreqChartExportErrorSpectrumClick() { ExportSeries(1); }

// Asks for two files: an optional earlier WAF file, where cancelling leaves the name empty, and
// then the output. The export needs the spectrum and the target with at least two points each, and
// the length scale that belongs to the results of the selected file.
void TTimeSeriesFreqChart::PopUpFreqChartExportWAFFileForSorvexClick() {
  const std::string previous = ChooseOpenFile(kPreviousWAFCaption, "", "");
  const std::string name = ChooseSaveFile("Save As", DefaultTableDir, kTableFilter);
  if (name.empty() || ChartFreqDomain->SeriesCount() < 3) return;
  const TChartSeries* spectrum = ChartFreqDomain->Series(0);
  const TChartSeries* target = ChartFreqDomain->Series(2);
  if (spectrum->Count() < 2 || target->Count() < 2) return;
  std::int32_t f = 0, ch = 0;
  if (!SelectedEntry(f, ch)) return;
  const auto* in = At(form_->Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, f);
  if (!in) return;
  DefaultTableDir = FolderWithSeparator(name);
  try {
    const TWAFExportResult r = ExportTimeSeriesWAF(name, PointsOf(spectrum), PointsOf(target),
                                                   OldSpectraPlotMode, in->LengthScale, previous);
    // The export reports an empty earlier file through its return value, not as an exception, and
    // the user gets a note instead of an error.
    if (r == TWAFExportResult::EmptyPrevious)
      UiPrompt().Tell(kEmptyPreviousWAFFile, TPromptKind::Information);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TTimeSeriesFreqChart::Properties2Click() {
  TFormChartProperties dialog(ChartFreqDomain, this);
  dialog.setWindowTitle("Editing Chart...");
  form_->ExecDialog(&dialog);
}

// ---------------------------------------------------------------------------------------------
// Target commands

void TTimeSeriesFreqChart::TargetSpecResetClick(TTargetScope Scope) {
  std::int32_t f = 0, ch = 0;
  if (!SelectedEntry(f, ch)) return;
  // Changes the test parameters in the inputs first; the redraw then builds the target again from
  // them. The measured results are not calculated anew.
  ResetTargetSpectra(form_->Model.Inputs, f, ch, Scope);
  ComboBoxSpectraSelectDataFileChange();
}

void TTimeSeriesFreqChart::TargetSpecRemoveClick(TTargetScope Scope) {
  std::int32_t f = 0, ch = 0;
  if (!SelectedEntry(f, ch)) return;
  RemoveTargetSpectra(form_->Model.Inputs, f, ch, Scope);
  ComboBoxSpectraSelectDataFileChange();
}

TChartSeries* TTimeSeriesFreqChart::TargetSeries() {
  return ChartFreqDomain->SeriesCount() > 2 ? ChartFreqDomain->Series(2) : nullptr;
}

const TChartSeries* TTimeSeriesFreqChart::ChartedSpectrumSeries() const {
  return ChartFreqDomain->SeriesCount() > 0 ? ChartFreqDomain->Series(0) : nullptr;
}

// Fills the dialog from the selected entry. It needs both the results, for the length scale, and
// the file's test parameters, and returns false if either is missing. AllSet is true unless
// SetAddSpectrumParameters changes it.
bool TTimeSeriesFreqChart::PrepareTargetSpectrumDialog(TFormAddStandardSpectrum& Dialog,
                                                       bool& AllSet) {
  AllSet = true;
  std::int32_t f = 0, ch = 0;
  if (!SelectedEntry(f, ch)) return false;
  const auto* in = At(form_->Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, f);
  const auto* test = At(form_->Model.Inputs.FilesTestParameters, f);
  if (!in || !test) return false;
  Dialog.SetAddSpectrumParameters(in->LengthScale, *test, ch, 0, AllSet);
  return true;
}

void TTimeSeriesFreqChart::TargetSpecChangeClick(TTargetScope Scope) {
  TFormAddStandardSpectrum dialog(form_);
  bool allSet = true;
  if (!PrepareTargetSpectrumDialog(dialog, allSet)) return;
  // The dialog must know this page before it runs, because it draws the target into the page's
  // chart while it is open.
  dialog.FormToAddSpectrum = this;
  form_->ExecDialog(&dialog);
  // What Set, Add or Clear left in the dialog's parameters is applied by the command's scope;
  // the dialog has already drawn the selected channel.
  std::int32_t f = 0, ch = 0;
  // The selection is looked up again after the dialog, and the parameters are applied however the
  // dialog was closed, since its result is not tested.
  if (!SelectedEntry(f, ch)) return;
  ChangeTargetSpectra(form_->Model.Inputs, f, ch, Scope, dialog.UserTestPar);
}

// ---------------------------------------------------------------------------------------------
// Page switch

bool TTimeSeriesFreqChart::SwitchesPage(QObject* Watched, QEvent* Event) const {
  // A click on another tab, the arrow keys and the wheel on the tab bar, and Ctrl+Tab or
  // Ctrl+PgUp/PgDn on the page control move to another page.
  const bool onTabs = Watched == pageTabs_.data();
  // Only recognises events that would move to another page; whether the move is allowed is decided
  // by PageControl1Changing. Event types not listed pass through unchanged.
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      if (!onTabs) return false;
      // tabAt gives -1 for a point beside the tabs. Such a click, or one on the current tab, does
      // not switch the page and is not held back.
      const int i = pageTabs_->tabAt(static_cast<QMouseEvent*>(Event)->position().toPoint());
      return i >= 0 && i != pageTabs_->currentIndex();
    }
    case QEvent::Wheel:
      return onTabs;
    case QEvent::KeyPress: {
      const auto* k = static_cast<QKeyEvent*>(Event);
      if (onTabs) {
        switch (k->key()) {
          case Qt::Key_Left:
          case Qt::Key_Right:
          case Qt::Key_Up:
          case Qt::Key_Down:
          case Qt::Key_Home:
          case Qt::Key_End:
            return true;
          default:
            break;
        }
      }
      // Reached by key presses on both watched widgets: the plain arrow, Home and End keys count
      // only on the tab bar, the Ctrl combinations on either.
      if (!(k->modifiers() & Qt::ControlModifier)) return false;
      return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_PageUp ||
             k->key() == Qt::Key_PageDown;
    }
    default:
      return false;
  }
}

// Says whether the page may change. It refuses only for forces and moments while the frequency
// output is shown, and then turns the time output to its "Graph" page instead.
bool TTimeSeriesFreqChart::PageControl1Changing() {
  const bool forcesAndMoments =
      form_->ComboBoxDataTypeToAnalyse->currentIndex() == kDataTypeForcesAndMoments;
  if (!forcesAndMoments || !form_->GroupBoxOutputFreqDomainAnalysis->isVisibleTo(form_))
    return true;
  QTabWidget* time = form_->PageControl2;
  // The page is found by its caption, so its position may change but its text may not.
  for (int i = 0; i < time->count(); ++i)
    if (time->tabText(i) == "Graph") time->setCurrentIndex(i);
  return false;
}

void TTimeSeriesFreqChart::PageControl1Change() { ChartFreqDomainResize(); }

// ---------------------------------------------------------------------------------------------
// The window's side

void TFormTimeSeriesMain::BuildFreqChartPage() {
  // Puts the chart page in the place of the empty page at index 1. removeTab only takes the page
  // out and does not delete it, so the widget is deleted here.
  QWidget* placeholder = PageControl1->widget(1);
  PageControl1->removeTab(1);
  delete placeholder;
  FreqChart = new TTimeSeriesFreqChart(this, PageControl1);
  PageControl1->insertTab(1, FreqChart, "Graph");
  // Removing and inserting tabs can move the current page, so the first page is selected
  // explicitly at the end.
  PageControl1->setCurrentIndex(0);
}

void TFormTimeSeriesMain::Nosorting1Click() { ResultTables->Nosorting1Click(); }
