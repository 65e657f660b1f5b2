#pragma once
// TFormDataFit: the Curve Fitting window. Measured X..Y data (1 to 50 independent variables,
// optional standard deviations) in a grid, the catalogue and user models in a list by group, the
// regression run in a worker (one model at a time, Stop seen after the current fit), the ranking
// table, the details of a fit (parameters, data table, model and residual plots, evaluation),
// the options dialog, the fitting log and the user-model dialogs.
#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "tools/curve_fit.h"
#include "tools/forms/calculator_window.h"

class QCheckBox;
class QComboBox;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class TSortListView;
class TVelmarStringGrid;
class TFormDataFit;

// "Fitting Log": one row per attempted fit; refuses to close while its Close button is disabled.
class TFormDataFitShowLog : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDataFitShowLog(QWidget* parent);
  QTreeWidget* ListViewLog = nullptr;
  QPushButton* ButtonClose = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
};

// "Curve Fitting - More Options": the convergence criteria and the rank order of a window.
class TFormMoreOptionsDataFit : public QDialog {
  Q_OBJECT
 public:
  TFormMoreOptionsDataFit(TFormDataFit* Window);
  QLineEdit *EditRegressionTolerance = nullptr, *EditMaxNoIterations = nullptr,
            *EditMaxNoUnchangedIterations = nullptr;
  QButtonGroup* RadioGroupSortOrder = nullptr;
  QPushButton *ButtonSave = nullptr, *ButtonCancel = nullptr, *ButtonApply = nullptr,
              *ButtonDefault = nullptr;
  void SetValues(const TCurveFitOptions& O);
  // False (with the message shown) when an edit holds no valid value.
  bool ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();

 private:
  bool ValidEdits();
  TFormDataFit* W;
};

// "Add New User Model": name, equation, description and the initial estimate of each parameter
// the engine finds in the equation.
class TFormDataFitAddNewUserModel : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDataFitAddNewUserModel(QWidget* parent);
  ~TFormDataFitAddNewUserModel() override;
  QLineEdit *EditModelName = nullptr, *EditModelY = nullptr, *EditModelDescription = nullptr;
  QWidget* GroupBoxInitialEstimates = nullptr;
  std::vector<QLineEdit*> EditArrayParameterName, EditArrayParameterValue;
  QPushButton *ButtonOK = nullptr, *ButtonCancel = nullptr;
  UserdefinedModelRecord Model;
  // Reads the equation through the engine: dimension and parameters (typed estimates kept by
  // name); false with the reason in Message when the engine refuses it.
  bool CheckEquation(bool Visible);
  bool ButtonOKClick();
  bool Accepted = false;
  std::string Message;

 private:
  void RebuildParameterRows();
  bool FEquationValid = false;
};

// "User Models": the list of a window's user models, add, edit, remove, import and export.
class TFormUserModelDefinition : public QDialog {
  Q_OBJECT
 public:
  TFormUserModelDefinition(TFormDataFit* Window);
  QTreeWidget* ListViewSelectModel = nullptr;
  QLineEdit *EditY = nullptr, *EditDescription = nullptr;
  QPushButton *ButtonImport = nullptr, *ButtonAddNew = nullptr, *ButtonRemoveAll = nullptr,
              *ButtonOK = nullptr, *ButtonExport = nullptr, *ButtonEdit = nullptr,
              *ButtonRemoveSelected = nullptr;
  TFormDataFitAddNewUserModel* Editor = nullptr;
  void RefreshModelList();
  void ButtonAddNewClick();
  void ButtonEditClick();
  void ButtonRemoveSelectedClick();
  void ButtonRemoveAllClick();
  void ButtonExportClick();
  void ButtonImportClick();
  // The file dialogs, which tests replace.
  std::function<std::string()> ChooseExportFile, ChooseImportFile;
  // Shows the editor modally; tests replace it.
  std::function<void()> ShowEditor;

 private:
  int SelectedRow() const;
  TFormDataFit* W;
};

class TFormDataFit : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormDataFit(QWidget* parent = nullptr);
  ~TFormDataFit() override;

  // ---- inputs ----
  QGroupBox* GroupBoxInput = nullptr;
  QLineEdit* EditNumberOfIndependentVariables = nullptr;
  QCheckBox* CheckBoxInputShowStandardDevCol = nullptr;
  TVelmarStringGrid* StringGridInputValues = nullptr;
  QPushButton *ButtonDefineUserModel = nullptr, *Button5 = nullptr;
  QTreeWidget* ListViewModels = nullptr;
  std::vector<int> ListViewModelID;  // per row of ListViewModels
  QMenu* PopupMenuModels = nullptr;
  QMenu* PopupMenuGroups = nullptr;
  QPushButton *ButtonStartRegression = nullptr, *ButtonAdvancedOptions = nullptr,
              *ButtonStopRegression = nullptr;
  QAction *MainMenuStopCalculation = nullptr, *MainMenuAdvancedOptions = nullptr;
  QLabel *LabelStatusBar1 = nullptr, *LabelStatusBar2 = nullptr, *LabelStatusBar3 = nullptr;
  QProgressBar* ProgressBarTotal = nullptr;

  // ---- outputs ----
  QTabWidget* PageControlOutput = nullptr;
  TSortListView* ListViewOutput = nullptr;
  QLabel* LabelRankOrder = nullptr;  // "Ranked by: " and the statistic of SortOrder
  QComboBox *ComboBoxOutputFitSelection = nullptr, *ComboBoxOutputType = nullptr;
  QStackedWidget* PanelStack = nullptr;
  QWidget *PanelRegressionVariableResults = nullptr, *PanelDataTable = nullptr,
          *PanelOutputGraph = nullptr, *PanelEvaluate = nullptr;
  TVelmarStringGrid *StringGridRegressionVariableResults = nullptr,
                    *StringGridRegressionDataTableResults = nullptr;
  QCustomPlot* ChartOutput = nullptr;
  QCPGraph *SeriesInputData = nullptr, *SeriesPredictionCurve = nullptr, *SeriesResiduals = nullptr,
           *SeriesResidualsZero = nullptr, *SeriesResidualsProb = nullptr,
           *SeriesResidualsProb45 = nullptr;
  QGroupBox* GroupBoxEvalInput = nullptr;
  std::vector<QLabel*> LabelArrayXValuesForEval;
  std::vector<QLineEdit*> EditArrayXValuesForEval;
  QPushButton* ButtonEvaluate = nullptr;
  QLineEdit* EditEvalY = nullptr;

  TFormDataFitShowLog* FormDataFitShowLog = nullptr;
  TFormUserModelDefinition* FormUserModelDefinition = nullptr;

  // ---- state ----
  TDynamicVectorUserdefinedModelRecord UserDefinedModels;
  TCurveFitOptions Options;
  TCurveFitResults Results;
  // The fit index of each ranked selector item.
  std::vector<int> MemoRankedFitNo;

  int VariableCount() const;
  void UpdateInputGrid(bool RebuildModelGroups);
  void FillModelList();
  bool EditNumberOfIndependentVariablesExit();
  void UpdateMenuStartStopCalc(bool EndCalc);
  void SetAllTicks(bool Ticked);
  void ButtonStartRegressionClick();
  void ButtonStopRegressionClick();
  void ButtonAdvancedOptionsClick();
  void ButtonDefineUserModelClick();
  void ReRankFits();
  void ComboBoxOutputFitSelectionChange();
  void ComboBoxOutputTypeChange();
  void ButtonEvaluateClick();
  // Leaving an X edit of the evaluation: a comma becomes a point, a text that is not a number is
  // refused there (message, focus back).
  void EditArrayXValuesForEvalExit(QLineEdit* Edit);
  void DefaultMoreOptions() {
    Options = TCurveFitOptions{};
    UpdateRankOrderLabel();
  }
  // "Ranked by: " and the caption of the current rank order, above the ranking table.
  void UpdateRankOrderLabel();
  bool Running() const override { return FWorker != nullptr; }
  // Waits (processing events) until the run in progress ends; for tests and closing.
  void WaitForRun();
  std::vector<bool> GroupChecks() const;
  void SetGroupChecked(int Item, bool Checked);
  TCurveFitProject ProjectState() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  void ApplyProject(const TCurveFitProject& P);
  void PollRun();
  void EndRun(bool Stopped, const std::string& Failure);
  void SetRunControls(bool Running);
  void AddRankingRow(int k);
  void FillGrid(TVelmarStringGrid* Grid, const std::vector<std::string>& Header,
                const std::vector<std::vector<std::string>>& Rows);

  TWorkerPtr<TCurveFitWorker> FWorker;
  std::vector<TCurveFitJob> FJobs;
  std::vector<QTreeWidgetItem*> FLogRows;
  int FSolvedThisRun = 0;
  int FDoneThisRun = 0;
  bool FRunHadSD = false;
  bool FStopAsked = false;
  int FShownVariables = 0;  // the dimension the group menu and the model list were built for
  bool checkingX_ = false;  // an X edit of the evaluation is being checked
  QTimer FPoll;
};
