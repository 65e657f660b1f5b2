#pragma once
// The modal "Wave Gauge Setup" window of a 3D Wave Analysis window: the gauge array of every data
// file (list per file and a page "All" of the gauges all files share), the coordinate system, the
// reflection line, a plan chart with the direction ranges and a chart of the gauge pair
// directions. It edits a working copy; OK checks it and writes it back into its 3D window.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/directional/gauge_setup.h"
#include "analysis/directional/wave_gauge_record.h"
#include "types/data_file_records.h"

class TMarelogChart;
class QCPItemText;
class QCPItemLine;
class TSortListView;

// The coordinate system and the reflection line of a 3D window (its fields of these names).
struct TGaugeSetupGeometry {
  std::int32_t SystemDefault = 1;  // 1..4 "System 1".."System 4", 5 "Custom"
  double CustomIncLowerBoundDefault = 0, CustomIncUpperBoundDefault = 180;
  double CustomReflLowerBoundDefault = 180, CustomReflUpperBoundDefault = 360;
  double ReflectionLineX1Default = 0, ReflectionLineY1Default = 0;
  double ReflectionLineX2Default = 1, ReflectionLineY2Default = 0;
};

// What the set-up window reads of its 3D window, and where OK writes back.
struct TGaugeSetupHost {
  std::vector<std::string> DataFileNames;                    // full names, one per data file
  TDynamicVectorDataFileTestParameters FilesTestParameters;  // one per data file
  bool CalculationRunning = false;
  WaveGaugeArray* WaveGaugeSetup = nullptr;  // the 3D window's gauge arrays (OK writes them)
  TGaugeSetupGeometry* Geometry = nullptr;   // the 3D window's geometry fields (OK writes them)
  std::function<void()> MarkResultsStale;    // the 3D window's results no longer match
  std::function<void()> FocusDataFileEdit;   // focus to the data-file edit (no data files)
  std::string* DefaultWaveGaugeSetupDir = nullptr;  // folder of the set-up file dialogs
};

class TFormWaveGaugeSetUp : public QDialog {
  Q_OBJECT

 public:
  explicit TFormWaveGaugeSetUp(QWidget* AOwner = nullptr);
  ~TFormWaveGaugeSetUp() override;

  // The 3D window's "Gauge Array Setup": refuses without data files, otherwise rebuilds the
  // pages, loads the working copy and the edits and shows the window modally (ExecDialog).
  // Returns false when it refused.
  bool Open(const TGaugeSetupHost& Host);

  // Shows a modal dialog of this window (itself, the gauge dialog, the set-up file dialogs);
  // tests replace it to drive the dialog instead of running its event loop.
  std::function<void(QDialog*)> ExecDialog;

  void UpdateListViews();
  void AdjustAllColumnWidths();
  void UpdateGraph();
  void ButtonAddGaugeClick();
  void ButtonEditSelectedClick();
  void ButtonRemoveSelectedGaugeClick();
  void ButtonLoadFromFileClick();
  void ButtonSaveToFileClick();
  void ButtonOkClick();
  void EditReflectionLineCoordExit(QLineEdit* Edit);
  // The mark of a gauge point of the shown page (lines separated by CR).
  std::string SeriesWaveGaugesGetMarkText(int ValueIndex) const;

  // 1..5 by the checked radio button, 0 when none is checked.
  std::int32_t SelectedSystem() const;
  int ShownPage() const;  // 0 "All", i data file i - 1
  void ShowPage(int Page);
  // Page captions: "All", then the data file names without folder.
  std::vector<std::string> PageCaptions() const;
  const TGaugeSetupHost& Host() const { return host_; }
  TGaugeSetupHost& Host() { return host_; }

  WaveGaugeArray WaveGaugeSetup;  // the working copy, one array per data file
  std::vector<TSortListView*> ListViews;

  QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5;
  QLineEdit *EditIncLowerBound, *EditIncUpperBound, *EditReflLowerBound, *EditReflUpperBound;
  QLineEdit *EditReflectionLineX1, *EditReflectionLineY1, *EditReflectionLineX2,
      *EditReflectionLineY2;
  QPushButton *ButtonAddGauge, *ButtonEditSelected, *ButtonRemoveSelectedGauge, *ButtonLoadFromFile,
      *ButtonSaveToFile, *ButtonOk, *ButtonCancel;
  QTabWidget* PageControl;
  TMarelogChart* Chart1;  // plan view
  TMarelogChart* Chart2;  // pair directions

  // What the charts show, for the tests and the marks: the plan layout and the pair-direction
  // bars (degrees, radius = count).
  TPlanLayout PlanLayout;
  struct TDirectionBar {
    double Degrees = 0;
    double Radius = 0;
  };
  std::vector<TDirectionBar> DirectionBars;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RadioButtonClick(QRadioButton* Button);
  void RebuildPages();
  void DrawPlan(const std::vector<TPlanPoint>& Points);
  // The plan at equal scale on both axes (the layout's box centred in the plot) and each gauge's
  // label beside its gauge where it covers no other label, gauge, arrow fan or note; a label
  // set further off is tied to its gauge by a line. Runs again when the chart is resized.
  void FitPlan();
  std::vector<TPlanPoint> planGauges_;
  std::vector<QCPItemText*> gaugeMarks_;
  std::vector<QCPItemLine*> markLeaders_;
  QCPItemText* planNote_ = nullptr;
  bool fitQueued_ = false;
  void DrawDirections();
  TGaugeSetupHost host_;
  bool rebuilding_ = false;
};
