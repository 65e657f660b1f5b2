#pragma once
// The Wave Gauge Calibration window: the gauges are set at N known positions; each position is
// measured from a board (200 scans of 50 ms) or cut out of data files; a polynomial per channel
// gives the position from the signal. The fit, checks, project, report values and measurement
// are core code (calibration/); the window gathers the inputs, shows the result list with its
// warning colours and the charts, and offers the report and the open-in commands.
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

#include "analysis/shared/open_in.h"
#include "calibration/forms/calibration_report_commands.h"
#include "calibration/calibration_project.h"
#include "calibration/gauge_calibration.h"
#include "acquisition/position_measurement.h"
#include "datafiles/forms/save_file_dialog.h"
#include "types/data_file_records.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "ui/charts/chart.h"
#include "ui/report/report_frame.h"
#include "ui/forms/window_base.h"

class QDialog;
class TFormAddFile;
class TFormQReportCalibration;
class TFormReportPreview;
class TSortListView;
class TOpenLayersBackend;

class TFormCalibrationReportOptions;

inline constexpr const char* kCalibrationInputTypes[] = {
    "Referenced Single-Ended", "Non-Referenced Single-Ended", "Differential", "Pseudo Differential"};

class TFormWaveGaugeCalibrator : public TWindowBase, public TCalibrationReportCommands {
  Q_OBJECT
 public:
  explicit TFormWaveGaugeCalibrator(QWidget* parent = nullptr);
  ~TFormWaveGaugeCalibrator() override;

  // ---- data model ----
  TDynamicMatrix MeanPos, VarPos;  // [position][row]
  TDynamicVectorString FileNameVector;
  TDynamicVectorInteger ChannelNoVec;
  TDynamicVectorInteger Reliabillity;
  TCalibFitData ModelData;
  TCalibrationResult Result;
  TDynamicMatrix PosTimeStart, PosTimeEnd;  // [position][file]
  std::int32_t NoDataFiles = 0;
  TDynamicVectorString DataFileNames;  // the list of chosen files
  TDynamicVectorDataFileTestParameters FilesTestParameters;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVector SampleFreq;
  TDynamicMatrixInteger GaugeChannelNo;
  std::int32_t DetailsVar = 0;
  std::int32_t Pos = 0;
  bool StopCalc = true;
  bool CloseCalib = false;
  std::array<std::int32_t, 4> NoInputChannels{};
  std::array<TDynamicVectorString, 4> NIChannels;  // physical channels per input type
  TDynamicVectorAnsiString ProductType;
  TDynamicVectorInteger SerialNumber;
  TDynamicVector LowerRange, UpperRange;
  std::int32_t NumberOfChannels = 0;
  TMainSettings Settings = MainSettings();
  std::unique_ptr<TPositionMeasurement> Measurement;
  std::int32_t LatestUpdatedGraphicsSampleNo = -1;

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
  // The Data Translation library (the program's default when null).
  TOpenLayersBackend* OpenLayers = nullptr;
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

  bool Measuring() const { return Measurement != nullptr; }
  // Ends a running measurement at once (the sampling timer stopped and joined); nothing stored.
  void AbortMeasurement();
  std::int32_t NoPositions() const { return static_cast<std::int32_t>(EditPositionArray.size()); }
  QSize OpeningSize() const override;
  int S(int X) const;

 protected:
  const TCalibFitData& ReportFit() const override { return ModelData; }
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
  QGridLayout* positionGrid_ = nullptr;
  QWidget* positionPanel_ = nullptr;
};
