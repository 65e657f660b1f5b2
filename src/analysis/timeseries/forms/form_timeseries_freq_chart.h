#pragma once
// The "Graph" page of the frequency-domain output of the Time Series Analysis window: the file
// and channel selector, the variance spectrum chart with its error and target series and the
// target text box, and the chart's pop-up menu (copy, save, print, the target commands, the
// spectrum, error spectrum and WAF exports, properties). The points come from the core builders
// of timeseries_chart_frequency.h; this page only draws them and runs the commands.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/timeseries/timeseries_chart_frequency.h"
#include "presentation/main_window_values.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_standard_spectrum_dialog.h"

class TFormTimeSeriesMain;

// The page is also the owner of the target spectrum dialog: the dialog draws into its chart.
class TTimeSeriesFreqChart : public QWidget, public TChartTargetSpectrumOwner {
  Q_OBJECT
 public:
  TTimeSeriesFreqChart(TFormTimeSeriesMain* Form, QWidget* parent);

  // ---- controls ----
  QLabel* LabelSelectFile;
  QComboBox* ComboBoxSpectraSelectDataFile;
  TMarelogChart* ChartFreqDomain;
  QCPItemText* ChartFreqDomainTargetSpectrumTextBox;
  QMenu* PopupMenuChartFreqDomain;
  QAction *PopUpFreqChartCopytoClipboard, *PopUpFreqChartSaveAs, *PopUpFreqChartPrint;
  QMenu* PopUpFreqChartTargetSpectrum;
  // Change, Reset to Test Parameters, Remove; each This Channel, All Channels in This File, This
  // Channel in All Files, All Channels in All Files.
  QAction* TargetSpecActions[3][4];
  QAction* PopUpFreqChartExportDataForAllFiles;
  QMenu* PopUpFreqChartExportSelectedFile;
  QAction *PopUpFreqChartExportIncidentSpectra, *PopUpFreqChartExportErrorSpectrum,
      *PopUpFreqChartExportWAFFileForSorvex;
  QAction* Properties2;

  // ---- state ----
  // The plot mode the series were last built for (-1: not yet built).
  std::int32_t OldSpectraPlotMode = -1;
  // The main window's folders the table and picture save dialogs open in (with a trailing
  // separator).
  TRememberedFolder DefaultTableDir{TRememberedFolderKind::Table},
      DefaultGraphDir{TRememberedFolderKind::Graph};
  // The file dialogs (caption, folder, filter "Text|patterns|..."): a chosen name or "" when
  // cancelled. Tests replace them.
  std::function<std::string(const std::string&, const std::string&, const std::string&)>
      ChooseSaveFile, ChooseOpenFile;
  // "Export Data for All Files"; the item is disabled while none is installed.
  std::function<void()> OnExportDataForAllFiles;
  void SetExportDataForAllFiles(std::function<void()> Handler);

  // ---- the chart ----
  // Builds the three series for a plot mode (0 for regular and bichromatic waves) when it differs
  // from StoredMode, and styles them in every case.
  void SetupFreqDomainChartSeries(std::int32_t& StoredMode, std::int32_t PlotMode,
                                  std::int32_t WaveType);
  // Draws the selected entry.
  void ComboBoxSpectraSelectDataFileChange();
  // Repaints and keeps the target text box 5 scaled pixels inside the plot's top right corner.
  void ChartFreqDomainResize();
  // Takes the selector's entries and selection from the window's model, and draws when the model
  // asks for it. Called whenever the window refills its tables.
  void SyncSelector();
  // Results became stale: the target series is emptied and the text box hidden.
  void ClearTarget();
  // A calculation starts: every series is emptied.
  void ClearAllSeries();

  // ---- the pop-up menu ----
  void PopupMenuChartFreqDomainPopup();
  void PopUpFreqChartCopytoClipboardClick();
  void PopUpFreqChartSaveAsClick();
  void PopUpFreqChartPrintClick();
  void PopUpFreqChartExportIncidentSpectraClick();
  void PopUpFreqChartExportErrorSpectrumClick();
  void PopUpFreqChartExportWAFFileForSorvexClick();
  void Properties2Click();
  // Reset to Test Parameters and Remove by scope; both draw the selected channel again.
  void TargetSpecResetClick(TTargetScope Scope);
  void TargetSpecRemoveClick(TTargetScope Scope);
  // Change: the target spectrum dialog for the selected channel; its parameters are applied by
  // scope when it closes.
  void TargetSpecChangeClick(TTargetScope Scope);
  // Fills the dialog for the selected file and channel position; false without a selection.
  bool PrepareTargetSpectrumDialog(TFormAddStandardSpectrum& Dialog, bool& AllSet);

  // ---- the page switch of the frequency output ----
  // False (and the time-domain graph is brought to the front) for forces and moments while the
  // frequency output is shown: all their charts are on the time-domain page.
  bool PageControl1Changing();
  // Whether Event, sent to the page control or its tab bar, would move to another page.
  bool SwitchesPage(QObject* Watched, QEvent* Event) const;
  void PageControl1Change();

  // The selected entry as (file, channel position); false without a selection.
  bool SelectedEntry(std::int32_t& FileNo, std::int32_t& Ch) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The target spectrum dialog's view of this chart.
  TMarelogChart* TargetChart() const override { return ChartFreqDomain; }
  TChartSeries* TargetSeries() override;
  const TChartSeries* ChartedSpectrumSeries() const override;
  QCPItemText* TargetTextBox() override { return ChartFreqDomainTargetSpectrumTextBox; }
  void TargetChartResize() override { ChartFreqDomainResize(); }

 private:
  void BuildPopupMenu();
  void DrawIrregular(std::int32_t FileNo, std::int32_t Ch);
  bool DrawMeasured(const TTsFreqChartSeries& s);
  void Replot();
  void SetLegendVisible(bool Visible);
  void RestoreRanges();
  bool ExportSeries(int Index);
  TFormTimeSeriesMain* form_;
  QPointer<QTabBar> pageTabs_;
  QPointer<QTabWidget> pageWidget_;
  QCPRange bottomRange_{0.0, 1.0}, leftRange_{0.0, 1.0};
};
