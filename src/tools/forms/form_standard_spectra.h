/*
 * Declares a calculator window whose edits, buttons, list and chart are public pointers, so code
 * outside the class can drive it through the same handlers the buttons use. The inputs can be
 * taken out as a whole, as a TStandardSpectraState through State() or as texts through Texts(),
 * and a state can be put back through Apply(). The four protected overrides carry the window's
 * project data in a binary and a text form.
 */
#pragma once
// TFormStandardSpectra: the Standard Spectra window. Each "Add Spectrum" draws one more spectrum
// of the chosen type in the chart and appends its spectral parameters to the table; spectra stay
// until removed.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tools/forms/calculator_window.h"
#include "tools/forms/wave_calc_chart.h"
#include "tools/standard_spectra_calc.h"

// These types appear here only behind pointers, so forward declarations are enough for this class.
class QCustomPlot;
class QCPGraph;
class TSortListView;

class TFormStandardSpectra : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormStandardSpectra(QWidget* parent = nullptr);
  ~TFormStandardSpectra() override;

  QGroupBox* GroupBoxInput = nullptr;
  QComboBox* ComboBoxSpecType = nullptr;
  QLineEdit *EditHm0 = nullptr, *EditU = nullptr, *EditTp = nullptr, *EditFetch = nullptr,
            *EditPeakEnhancement = nullptr, *EditSwellSigma = nullptr,
            *EditTopHatBandwidth = nullptr, *EditN = nullptr, *EditM = nullptr,
            *EditFileName = nullptr, *EditScalingUserDefSpec = nullptr, *EditWaterDepth = nullptr,
            *EditCutOffLowBound = nullptr, *EditCutOffTopBound = nullptr, *EditDensity = nullptr;
  QCheckBox *CheckBoxCutOffLowBound = nullptr, *CheckBoxCutOffTopBound = nullptr;
  QPushButton *ButtonBrowseFiles = nullptr, *ButtonStartCalc = nullptr,
              *ButtonRemoveSelected = nullptr, *ButtonRemoveAll = nullptr;
  QWidget* FileRow = nullptr;
  QLabel* LabelFileNote = nullptr;
  TSortListView* ListViewOutput = nullptr;
  QCustomPlot* ChartSpectra = nullptr;
  std::int32_t SpecNo = 0;
  bool InternalUpdate = false;
  // Tests replace the file choices.
  TChooseSaveFile ChooseSaveFile;
  std::function<std::string()> ChooseOpenFile;

  void ComboBoxSpecTypeChange();
  void ButtonStartCalcClick();
  void PmWindSpeedChange();
  void PmSignWaveHeightChange();
  void PmPeakWavePeriodChange();
  void ButtonRemoveSelectedClick();
  void ButtonRemoveAllClick();
  void RemoveSpectrum(int Row);
  void ButtonBrowseFilesClick();
  TStandardSpectraState State() const;
  int SeriesCount() const;
  std::string SeriesTitle(int Index) const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  // The readers are handed the version of the project, while the writers take none.
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  // Maps a TSpectraEdit value to its widget, so code that knows only the enum can reach the edit.
  QLineEdit* EditOf(TSpectraEdit E) const;
  TSpectraInputTexts Texts() const;
  void Apply(const TStandardSpectraState& S);
  QCPGraph* AddSeries(std::int32_t Kind, const std::string& Title, const QVector<double>& F,
                      const QVector<double>& S);
  void FitAxes();
  // Private, unlike the widgets, so only the class itself can change it.
  std::vector<std::int32_t> SeriesKinds;
};
