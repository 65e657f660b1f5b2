#pragma once
// "Get Eigen Frequency and Damping Ratio...": the decay test. One channel of a data file is
// plotted, a band on the chart (or the two skip edits) chooses the window to analyse, and the
// damped and undamped eigen frequencies and the damping ratio are computed; "Set Values" hands
// them to the opener.
#include <QDialog>
#include <functional>
#include <string>

#include "analysis/shared/decay_analysis.h"
#include "types/data_file_records.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QCPItemRect;
class TMarelogChart;
class TChartSeries;

class TFormGetEigenFreqAndDampRatioFromDataFile : public QDialog {
  Q_OBJECT
 public:
  explicit TFormGetEigenFreqAndDampRatioFromDataFile(QWidget* parent = nullptr);
  ~TFormGetEigenFreqAndDampRatioFromDataFile() override;

  std::string FileName;
  TDataFileTestParameters File;  // the loaded file's header
  TMarelogChart* Chart1;
  TChartSeries *Series1, *Series2, *Series3;
  QCPItemRect* ChartColorBand;
  QGroupBox *GroupBoxInput, *GroupBoxOutput;
  QPushButton *ButtonLoadFile, *ButtonStartCalc, *ButtonSetValue;
  QLineEdit *EditNoHeadlines, *EditSampleFreq, *EditGauge1CoulumnNo, *EditPointsToSkipStart,
      *EditPointsToSkipEnd, *EditDampedEigenFreq, *EditUnDampedEigenFreq, *EditDampingRatio;
  // The file chooser; tests replace it.
  std::function<std::string()> ChooseFile;

  void ButtonLoadFileClick();
  // Loads a file without the chooser.
  void LoadFile(const std::string& Name);
  void EditGauge1CoulumnNoExit();
  void ChartColorBandResized(double Start, double End);
  void EditChange();
  void ButtonStartCalcClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceBand(double Start, double End);
  int dragEdge_ = 0;  // 1 start, 2 end while dragging
};
