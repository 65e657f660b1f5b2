#pragma once
// TFormAddStandardSpectrum: the modal "Add Standard Spectrum" dialog in which the user replaces
// (Set), extends (Add) or clears the target spectrum of the file (or channel) charted in the
// owner window. Each button changes the dialog's copy of the file's test parameters and redraws
// the owner's target series at once; when the dialog closes the owner decides what to keep.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numeric/target_spectrum.h"
#include "presentation/standard_spectrum_entry.h"
#include "types/data_file_records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCPAxis;
class QCPItemText;
class TChartSeries;
class TMarelogChart;

// What a window offers the dialog: the chart on which the target spectrum of the edited file is
// drawn while the dialog is open.
class TTargetSpectrumOwner {
 public:
  virtual ~TTargetSpectrumOwner() = default;
  // The target is drawn from 0 to this frequency (the chart's bottom-axis maximum).
  virtual double TargetSpectrumMaxFrequency() const = 0;
  // After Set or Add: the summed target (Points), its largest density and its description
  // (empty for none or for a combined sea state).
  virtual void ShowTargetSpectrum(const std::vector<TTargetSpectrumPoint>& Points,
                                  double MaxDensity, const std::string& Description) = 0;
  // After Clear: no target on the chart.
  virtual void ClearTargetSpectrum() = 0;
};

// The owner side for a window whose target is one series of a TMarelogChart: the target series
// is filled and made active, the text box shows the description (hidden when it is empty), the
// density axis is raised to 1.1 times the target's peak when it is lower, and Clear sets it to
// 1.1 times the peak of the charted spectrum.
class TChartTargetSpectrumOwner : public TTargetSpectrumOwner {
 public:
  double TargetSpectrumMaxFrequency() const override;
  void ShowTargetSpectrum(const std::vector<TTargetSpectrumPoint>& Points, double MaxDensity,
                          const std::string& Description) override;
  void ClearTargetSpectrum() override;

 protected:
  virtual TMarelogChart* TargetChart() const = 0;
  // The series the target is drawn into (the owner may create it here).
  virtual TChartSeries* TargetSeries() = 0;
  // The charted (incident) spectrum; null when there is none.
  virtual const TChartSeries* ChartedSpectrumSeries() const = 0;
  // The text box of the target's description; null when the chart has none.
  virtual QCPItemText* TargetTextBox() { return nullptr; }
  virtual QCPAxis* DensityAxis() const;
  // Lays the chart out again and redraws it.
  virtual void TargetChartResize();
};

// A text box in the top-right corner of the chart's plot area, Margin pixels inside, kept there
// when the chart is laid out again; hidden until it gets a text.
QCPItemText* AddTargetSpectrumTextBox(TMarelogChart* Chart, int Margin);
// Shows Description in the box with an opaque background, or hides the box when it is empty.
void SetTargetSpectrumTextBox(QCPItemText* Box, const std::string& Description);

class TFormAddStandardSpectrum : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddStandardSpectrum(QWidget* Owner);
  ~TFormAddStandardSpectrum() override;

  // ---- fields ----
  bool InternalUpdate = false;
  TTargetSpectrumOwner* FormToAddSpectrum = nullptr;
  TDataFileTestParameters UserTestPar;
  double UserModelScale = 1.0;
  std::int32_t UserCh = 0;

  // ---- controls ----
  QComboBox* ComboBoxSpecType;
  QLineEdit *EditU, *EditHm0, *EditFetch, *EditTp, *EditPeakEnhancement, *EditSwellSigma,
      *EditTopHatBandwidth, *EditFileName, *EditScalingUserDefSpec, *EditDepth, *EditN, *EditM;
  QLabel *LabelPeakEnhancement, *LabelHm0, *LabelTp, *LabelFileExplanation;
  QPushButton *ButtonBrowseFiles, *BSetStandardSpectrum, *BAddStandardSpectrum,
      *BClearStandardSpectra, *BCancel;

  // Prefills the dialog from entry SpecNo of channel Ch's target, at the chart's scale.
  void SetAddSpectrumParameters(double ModelScale, const TDataFileTestParameters& TestParameters,
                                std::int32_t Ch, std::int32_t SpecNo, bool& AllSet);

  // True once Set, Add or Clear has changed UserTestPar. Closing the dialog then accepts it
  // (the owner keeps the copy); closing it without any of them rejects it.
  bool TargetChanged() const { return changed_; }

  // ---- handlers ----
  void ComboBoxSpecTypeChange();
  void BSetStandardSpectrumClick();
  // False when a check stopped the Add (the message has been shown).
  bool BAddStandardSpectrumClick();
  void BClearStandardSpectraClick();
  void BCancelClick();
  void ButtonBrowseFilesClick();
  // Exit checks of the edits; false when the text was refused.
  bool EditExit(QLineEdit* Edit);
  void PmWindSpeedChange();
  void PmSignWaveHeightChange();
  void PmPeakWavePeriodChange();

  // Picks the spectrum file for Browse (tests replace it); empty means cancelled.
  std::function<std::string(const std::string& Folder)> ChooseSpectrumFile;

  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  struct TRow {
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
    QLabel* Unit = nullptr;
  };
  QLineEdit* FieldEdit(TSpecField Field) const;
  TSpecField EditField(const QLineEdit* Edit) const;
  void RedrawOwner();
  std::vector<std::pair<TSpecField, TRow>> rows_;
  bool changed_ = false;
  bool lastExitRefused_ = false;
};
