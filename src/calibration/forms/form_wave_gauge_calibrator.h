#pragma once
// The Wave Gauge Calibration window: the gauges are set at N known positions; each position is
// measured from a board (200 scans of 50 ms) or cut out of data files; a polynomial per channel
// gives the position from the signal. The state (TWaveGaugeCalibratorModel), fit, checks,
// project and report values are core code (calibration/); the boards and the measurement are
// reached through the shared board service, and the measuring display is the shared position
// panel. The window gathers the inputs, shows the result list with its warning colours and the
// charts, and offers the report and the open-in commands.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/shared/gauge_board_service.h"
#include "analysis/shared/open_in.h"
#include "analysis/shared/position_measurement.h"
#include "calibration/calibration_project.h"
#include "calibration/forms/calibration_report_commands.h"
#include "calibration/gauge_calibration.h"
#include "calibration/wave_gauge_calibrator_model.h"
#include "datafiles/forms/save_file_dialog.h"
#include "types/data_file_records.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "ui/charts/chart.h"
#include "ui/forms/window_base.h"
#include "ui/report/report_frame.h"

class QDialog;
class TFormAddFile;
class TFormQReportCalibration;
class TFormReportPreview;
class TSortListView;

class TFormCalibrationReportOptions;
class TPositionMeasuringPanel;

class TFormWaveGaugeCalibrator : public TWindowBase, public TCalibrationReportCommands {
  Q_OBJECT
 public:
  explicit TFormWaveGaugeCalibrator(QWidget* parent = nullptr);
  ~TFormWaveGaugeCalibrator() override;

  // ---- data model ----
  TWaveGaugeCalibratorModel Model;

  // ---- controls ----
  QGroupBox *GroupBoxInput, *GroupBoxOutput;
  QComboBox *ComboBoxSource, *ComboBoxBoard, *ComboBoxDTInputType;
  QLabel *LabelBoard, *LabelDTInputType, *LabelInputFile, *LabelNumberOfHeadLines,
      *LabelGaugeChannelNo, *LabelSampleFreq, *LabelHintLinearity;
  QPushButton *ButtonRedetectBoards, *ButtonBrowse, *ButtonShowFile, *ButtonDetails1,
      *ButtonDetails2, *ButtonDetails5, *ButtonOK, *ButtonCancel, *ButtonCalibrationReport;
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditGaugeChannelNo, *EditNoPoints, *EditPolyOrder,
      *EditSampleFreq;
  std::vector<QLabel*> LabelPosionArray, LabelPosTimeArray;
  std::vector<QLineEdit*> EditPositionArray, EditPosTimeStartArray, EditPosTimeEndArray;
  std::vector<QPushButton*> ButtonMeasurePosArray, ButtonDetailsTimeStartEnd;
  TSortListView* ListViewCalib;
  QTabWidget* PageControlChart;
  TMarelogChart *ChartTimeSeries, *ChartModelFit;
  QProgressBar* ProgressBar;
  QTimer* TimerGraphics;
  TPositionMeasuringPanel* Panel;  // the charts, the progress bar and the display timer
  QMenu *MainMenuCalculation, *PopupMenuListView, *PopupMenuOpenChannelsIn, *PopupMenuReport,
      *PopupMenuRecentFiles;
  QAction* StartCalculation1;
  // "Open Selected Channels In:" items: Show Sampled Signal, Filtering, Pressure to Elevation,
  // Time Series Analysis, Reflection Analysis, 3D Wave Analysis.
  std::vector<QAction*> OpenInActions;

  // ---- hooks (tests and the component install them) ----
  // ExecDialog, ChooseSaveFile and PrintReport: see TCalibrationReportCommands (its dialogs and
  // this window's share one ExecDialog).
  using TCalibrationReportCommands::ExecDialog;
  std::function<std::uint32_t(int)> SeriesColor;
  std::function<std::string(const std::string& Stored, const std::string& Name)> RebaseFileName;
  // Menu drop-downs at the cursor (tests see the menu instead).
  std::function<void(QMenu*)> PopupMenu;

  // ---- handlers ----
  void ComboBoxSourceChange();
  void ComboBoxBoardChange();
  void ButtonRedetectBoardsClick() { ComboBoxSourceChange(); }
  void EditNoPointsExit();
  void EditPositionChange(int p);
  bool EditPositionExit(int p);
  bool EditPolyOrderChange();
  void ResetMeasuredPositions();
  void EditChange();
  bool EditNoHeadlinesExit();
  bool EditSampleFreqExit();
  bool EditPosTimeExit(int p, bool End);
  bool EditGaugeChannelNoExit();
  bool EditDataFilesExit();
  void ButtonCalcClick();
  void ButtonCancelClick();
  void ButtonBrowseClick();
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  void ButtonShowFileClick();
  void ButtonDetailsClick(int Var, int Position);
  void ButtonCalibrationReportClick();
  void CalcCalibsAndUpdateListView();
  void ListViewCalibSelectItem();
  void CalcPositionsFromDataFiles();
  void ButtonStartCalcClick(int p);
  void TimerGraphicsTimer();
  void RecentFileClick(const std::string& FileName);
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  void TakeHandOver(const TSignalHandOver& HandOver);
  void UpdataChannelHintFromChannelsArray();
  // The open-in commands (Target as in OpenInActions).
  void OpenIn(int Target);
  void PopUpListViewSaveAsClick();

  // ---- projects ----
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TOpenProjectResult OpenProject(const std::string& FileName, std::int32_t Format);
  TWaveGaugeCalibrationProject ToProject() const;

  bool Measuring() const { return Model.Measurement != nullptr; }
  // Ends a running measurement at once (the sampling timer stopped and joined); nothing stored.
  void AbortMeasurement();
  std::int32_t NoPositions() const { return static_cast<std::int32_t>(EditPositionArray.size()); }
  QSize OpeningSize() const override;
  int S(int X) const;

 protected:
  const TCalibFitData& ReportFit() const override { return Model.ModelData; }
  std::int32_t ReportPointCount() const override;

 private:
  void BuildControls();
  void RebuildPositionRows(int Old, int N);
  void ShowDetailsButtons();
  void SetSourceControls();
  void EndMeasurement();
  std::string InputTypeText() const;
  int InputTypeIndex() const;
  TCalibrationInputs FitInputs() const;
  bool Refuse(QLineEdit* Edit, const std::string& Message, bool Information = false);
  void Popup(QMenu* Menu);
  bool inExit_ = false;
  bool rebuilding_ = false;
  std::function<void()> unloadDrivers_;  // the board service's, when it loaded the drivers
  QGridLayout* positionGrid_ = nullptr;
  QWidget* positionPanel_ = nullptr;
};
