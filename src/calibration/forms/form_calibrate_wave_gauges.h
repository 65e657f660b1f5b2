#pragma once
// "Measure Offset and Wave Gauge Calib. Coef.": the wave gauges are set to N known positions and
// each position is measured for 10 s on the boards of the chosen manufacturer (the first one
// also gives the offsets); per wave gauge a polynomial position = f(voltage) is fitted, every
// measured channel is rated by colour, the fit is plotted and a calibration report can be made.
// OK writes the functions and offsets into the configure dialog's working channel list and asks
// it to rebuild its rows. The measuring state, the samplers, the fit and the texts are core code
// (calibration/gauge_calibration_acq.h); the boards are reached through the board service the
// program installs (analysis/shared/gauge_board_service.h); the dialog gathers the inputs and
// shows the results.
//
// A measurement always ends: the display tick ends it when all samples are drawn, on Cancel, on
// a failed read and when the dialog closes; ending stops and joins the sampling timer before the
// boards are released, and an error of the list update after it does not keep the buttons
// disabled.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/shared/gauge_board_service.h"
#include "analysis/shared/position_measurement.h"
#include "calibration/forms/calibration_report_commands.h"
#include "calibration/gauge_calibration_acq.h"
#include "datafiles/forms/save_file_dialog.h"
#include "types/data_file_records.h"
#include "types/sampled_channels.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QGridLayout;
class TFormCalibrationReportOptions;
class TFormQReportCalibration;
class TFormReportPreview;
class TMarelogChart;
class TPositionMeasuringPanel;
class TReportFrame;
class TSortListView;

class TFormDataAcqCalibrateWaveGauges : public QDialog, public TCalibrationReportCommands {
  Q_OBJECT
 public:
  // Channels: the configure dialog's working channel list, written on OK only; RebuildRows is
  // called after OK wrote into it.
  TFormDataAcqCalibrateWaveGauges(TChannelsArray& Channels,
                                  std::shared_ptr<const TAcqCalibBoardSet> Boards,
                                  std::int32_t DAQManufacturer, std::function<void()> RebuildRows,
                                  QWidget* parent = nullptr);
  ~TFormDataAcqCalibrateWaveGauges() override;

  // ---- data model ----
  bool WaveGauges = false;
  bool StopCalc = true;
  bool CloseCalib = false;
  std::int32_t Pos = 0;
  std::int32_t LatestUpdatedGraphicsSampleNo = -1;
  TDynamicVectorInteger Measured;      // i of the measured channels (place k)
  TDynamicMatrix MeanPos, VarPos;      // [position][i]
  TDynamicVectorInteger Reliabillity;  // per place k
  TCalibFitData ModelData;
  TAcqCalibResult Result;
  std::string errorString;
  std::unique_ptr<TPositionMeasurement> Measurement;  // while a position is measured

  // ---- controls ----
  QGroupBox *GroupBoxInput, *GroupBoxOutput;
  QLabel *LabelNoPoints, *LabelPolyOrder, *LabelInstruction, *LabelHintMixing,
      *LabelHintConductivity, *LabelHintLinearity;
  QLineEdit *EditNoPoints, *EditPolyOrder;
  std::vector<QLabel*> LabelPosionArray;
  std::vector<QLineEdit*> EditPositionArray;
  std::vector<QPushButton*> ButtonMeasurePosArray;
  QPushButton *ButtonOK, *ButtonCancel, *ButtonCalibrationReport;
  TSortListView* ListViewCalib;
  QProgressBar* ProgressBar;
  QTabWidget* PageControlChart;
  TMarelogChart *ChartTimeSeries, *ChartModelFit;
  QTimer* TimerGraphics;
  TPositionMeasuringPanel* Panel;  // the charts, the progress bar and the display timer
  QMenu* PopupMenuReport;

  // ---- hooks (tests install them) ----
  // ExecDialog, ChooseSaveFile and PrintReport: see TCalibrationReportCommands.
  std::function<void(QMenu*)> PopupMenu;
  std::function<void()> OnClosed;                         // the configure dialog is enabled again
  std::int32_t SampleInterval = kPositionSampleInterval;  // ms between scans
  std::uint32_t Seed = 0;  // the demo board's random numbers (0: random)

  // ---- handlers ----
  void EditNoPointsExit();
  bool EditPolyOrderChange();
  void EditPositionChange(int p);
  bool EditPositionExit(int p);
  void ButtonStartCalcClick(int p);
  void TimerGraphicsTimer();
  void ButtonOKClick();
  void ButtonCancelClick();
  void CalcCalibsAndUpdateListView();
  void ListViewCalibSelectItem();
  void ButtonCalibrationReportClick();

  bool Measuring() const { return Measurement != nullptr; }
  std::int32_t NoPositions() const { return static_cast<std::int32_t>(EditPositionArray.size()); }
  // The channel (i) and place (k) of a result row, from its "Ch. No." text; -1 when none.
  std::int32_t RowChannel(int row) const;
  std::int32_t PlaceOf(std::int32_t Channel) const;
  TAcqCalibInputs FitInputs() const;

 protected:
  const TCalibFitData& ReportFit() const override { return ModelData; }
  std::int32_t ReportPointCount() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void RebuildPositionRows(int Old, int N);
  void EndMeasurement();
  void ColourRows();
  TChannelsArray& channels_;
  std::shared_ptr<const TAcqCalibBoardSet> boards_;
  std::int32_t manufacturer_;
  std::function<void()> rebuildRows_;
  TAcqCalibSampler* sampler_ = nullptr;  // owned by Measurement
  QGridLayout* positionGrid_ = nullptr;
  bool rebuilding_ = false;
  bool inExit_ = false;
  bool closedOnce_ = false;
};
