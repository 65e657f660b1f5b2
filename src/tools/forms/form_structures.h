/*
 * Declares three windows derived from TCalculatorWindow, each with its own input edits and output
 * edits, and one options dialog for the last of them. Each window overrides the same four project
 * hooks, binary and text, read and write, and pairs them with private payload templates whose
 * stream type is a parameter. The Core Scaling window also keeps an options struct that has no
 * edits of its own here; the dialog has edits for it and reaches the window through a stored
 * pointer.
 */
#pragma once
// The structure calculators on the calculator frame: Armour Stability, Caisson Stability and
// Core Scaling. Each computes at once on the main thread, shows its results in read-only edits
// and a chart, hides them when an input changes, and is saved as a project of its own type.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "tools/armour_stability.h"
#include "tools/caisson_stability.h"
#include "tools/core_scaling.h"
#include "tools/forms/calculator_window.h"

// The chart classes are used here only through pointers, so forward declarations are enough and
// includers need not pull in qcustomplot.h.
class QCustomPlot;
class QCPGraph;
class QCPCurve;

// inline gives the constants one shared definition across the source files that include this
// header.
inline constexpr const char* kArmourStabilityType = "Armour Stability";
inline constexpr const char* kCaissonStabilityType = "Caisson Stability";
inline constexpr const char* kCoreScalingType = "Core Scaling";

class TFormArmourStability : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormArmourStability(QWidget* parent = nullptr);
  ~TFormArmourStability() override;

  QComboBox *ComboBoxDesignFormula = nullptr, *ComboBoxCalculateParameter = nullptr;
  QLineEdit *EditHs = nullptr, *EditTm = nullptr, *EditNoWaves = nullptr, *EditFrontSlope = nullptr,
            *EditDensity = nullptr, *EditWaterDensity = nullptr, *EditD50 = nullptr,
            *EditKD = nullptr, *EditSD = nullptr, *EditP = nullptr;
  QLineEdit *EditDeltaOutput = nullptr, *EditNsOutput = nullptr, *EditW50Output = nullptr,
            *EditDn50Output = nullptr, *EditHsOutput = nullptr, *EditSdOutput = nullptr,
            *EditKDOutput = nullptr, *EditTtrOutput = nullptr;
  QPushButton* ButtonStartCalc = nullptr;
  QCustomPlot* Chart1 = nullptr;
  // A QCPCurve orders its points by a separate parameter and not by x, so the line may turn back
  // on itself, which a QCPGraph cannot do.
  QCPCurve* Series1 = nullptr;

  void ComboBoxDesignFormulaChange();
  void ComboBoxCalculateParameterChange();
  void ButtonStartCalcClick();
  std::string StateKey() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  // The template is declared without a body, so it can be instantiated only where its definition
  // is visible.
  template <typename W>
  void WritePayload(W& w) const;
  // Fields have to be taken in the order in which WritePayload puts them. No Version is passed,
  // unlike in the two read overrides, so a layout that depends on it needs the value by another
  // route.
  template <typename R>
  void ReadPayload(R& r);
  void ShowOutputRows(std::int32_t F, std::int32_t C);
};

class TFormCaissonStability : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormCaissonStability(QWidget* parent = nullptr);
  ~TFormCaissonStability() override;

  QLineEdit *EditHdesign = nullptr, *EditTs = nullptr, *EditBeta = nullptr,
            *EditWaterDensity = nullptr, *Ediths = nullptr, *Edithb = nullptr, *Editd = nullptr,
            *EditCaissonMass = nullptr, *Edithc = nullptr, *Edithw = nullptr, *EditB = nullptr,
            *EditFrictionCoef = nullptr, *EditBm = nullptr;
  QLineEdit *Editp1 = nullptr, *Editp2 = nullptr, *Editp3 = nullptr, *Editpu = nullptr,
            *EditFH = nullptr, *EditFU = nullptr, *EditMHMU = nullptr, *EditSF_Sliding = nullptr,
            *EditSF_Tiltning = nullptr;
  QPushButton* ButtonStartCalc = nullptr;
  QLabel* StatusBar = nullptr;
  QCustomPlot* Chart1 = nullptr;
  // The graphs match the outputs from EditFH to EditSF_Tiltning by name; Editp1, Editp2, Editp3
  // and Editpu have no series.
  QCPGraph *SeriesFH = nullptr, *SeriesFU = nullptr, *SeriesMHMU = nullptr,
           *SeriesSFSliding = nullptr, *SeriesSFTilting = nullptr;

  void ButtonStartCalcClick();
  std::string StateKey() const;
  // The list is returned by value, but its pointers still refer to the form's own widgets.
  std::vector<QLineEdit*> Inputs() const;
  std::vector<QLineEdit*> Outputs() const;
  std::vector<QCPGraph*> Series() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  template <typename W>
  void WritePayload(W& w) const;
  template <typename R>
  void ReadPayload(R& r);
};

// Window and dialog refer to each other, so one of them has to be declared ahead of its
// definition.
class TFormMoreOptionsCoreScaling;

class TFormCoreScaling : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormCoreScaling(QWidget* parent = nullptr);
  ~TFormCoreScaling() override;

  TCoreScalingOptions Options;
  void DefaultMoreOptions();
  void SetMoreOptionsValues();

  QLineEdit *EditTp = nullptr, *EditHs = nullptr, *EditWaterDepth = nullptr,
            *EditPorosity = nullptr, *EditD50 = nullptr, *EditCoreWidtAtBottom = nullptr,
            *EditFrontSlope = nullptr, *EditRearSlope = nullptr, *EditAlfa_ProtoType = nullptr,
            *EditBeta_ProtoType = nullptr, *EditAlfa_Model = nullptr, *EditBeta_Model = nullptr,
            *EditLengthScale = nullptr;
  QLineEdit *EditB1 = nullptr, *EditB2 = nullptr, *Editp0max1 = nullptr, *Editp0max2 = nullptr,
            *EditDampningCoef1 = nullptr, *EditDampningCoef2 = nullptr, *EditUm_P = nullptr,
            *EditRe_P = nullptr, *EditD50_M = nullptr, *EditRe_M = nullptr,
            *EditLengtScaleCore = nullptr;
  QLabel *Labely1 = nullptr, *Labely2 = nullptr;
  QPushButton *ButtonStartCalc = nullptr, *ButtonAdvancedOptions = nullptr;
  QAction* AdvancedOptions1 = nullptr;
  TFormMoreOptionsCoreScaling* MoreOptions = nullptr;

  void ButtonStartCalcClick();
  void ButtonAdvancedOptionsClick();
  std::string StateKey() const;
  std::vector<QLineEdit*> Inputs() const;
  std::vector<QLineEdit*> Outputs() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  template <typename W>
  void WritePayload(W& w) const;
  template <typename R>
  void ReadPayload(R& r);
};

// "Core Scaling - More Options".
class TFormMoreOptionsCoreScaling : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsCoreScaling(TFormCoreScaling* Owner);
  QLineEdit *EditViscosity_P = nullptr, *EditDensity_P = nullptr, *EditViscosity_M = nullptr,
            *EditDensity_M = nullptr;
  QPushButton *ButtonSave = nullptr, *ButtonApply = nullptr, *ButtonDefault = nullptr,
              *ButtonCancel = nullptr;
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();

 private:
  // The bool and the non-const reference let one call give both a yes or no answer and the
  // options.
  bool Values(TCoreScalingOptions& o);
  // Has no default initializer, unlike the widget pointers, so the constructor must set it. It is
  // a raw pointer: the window has to outlive the dialog's use of it.
  TFormCoreScaling* owner_;
};
