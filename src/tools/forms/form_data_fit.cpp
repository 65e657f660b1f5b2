/*
 * Runs a curve fitting window in which the user fills a grid with X and Y values, ticks models and
 * gets every solved fit ranked, tabulated and plotted. A start turns the ticked rows into jobs for
 * a worker, and a poll timer on the window's thread collects the worker's events and adds fits to
 * the shared results. Rows of the fit selection are translated through a list of fit numbers, so
 * that list and the results must be rebuilt or cleared together. The option and user model dialogs
 * write straight into the window's options and model list, and they drop the shown results when a
 * change makes them stale. Saving and opening a project go through one plain state record, which
 * is restored in a fixed order because model ticks are stored by row position.
 */
#include "tools/forms/form_data_fit.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/shared/options_store.h"
#include "datafiles/forms/data_file_host.h"
#include "tools/predefined_models.h"
#include "types/number_text.h"
#include "ui/forms/dialog_keys.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

constexpr const char* kCurveFittingType = "Curve Fitting";
constexpr const char* kSettingsGroup = "DataFit";
// The position in this list is the value ComboBoxOutputTypeChange switches on: 2, 3 and 4 share
// the chart panel and 5 is the evaluation. Reordering the captions means reordering the panels and
// the branches there.
const char* const kOutputTypes[6] = {
    "Regression Variable Results", "Data Table",           "Model Plot",
    "Residual Scatter Plot",       "Residual Probability", "Evaluate"};
// AddRankingRow must deliver its cells in this order. ReRankFits depends on the first two columns:
// it finds a row by the model number in column 1 and writes the rank into column 0.
const char* const kRankingColumns[9] = {"Rank",       "Model No.",    "Model Eq.",
                                        "Std. Error", "Residual Sum", "Residual Avg.",
                                        "RSS",        "R^2",          "Ra^2"};

// The options in the program's settings, group "DataFit".
class TDataFitSettings : public TOptionsStore {
 public:
  // The host may return no settings object. Each access tests for that, so reads then report a
  // missing value and writes are dropped, and the window still works with the options in memory.
  TDataFitSettings() : FSettings(HostOpenSettings()) {}
  std::optional<std::string> Read(const std::string& name) override {
    const QString key = QString(kSettingsGroup) + "/" + Q(name);
    // A missing key is reported as nullopt rather than as an empty text, so the caller can tell an
    // option that was never stored from one stored empty.
    if (!FSettings || !FSettings->contains(key)) return std::nullopt;
    return S(FSettings->value(key).toString());
  }
  void Write(const std::string& name, const std::string& text) override {
    if (FSettings) FSettings->setValue(QString(kSettingsGroup) + "/" + Q(name), Q(text));
  }

 private:
  std::unique_ptr<QSettings> FSettings;
};

// The chart owns the new graph; callers keep only the pointer to fill it and to switch its
// visibility. The dotted flag counts only for line series, since a point series has no line at
// all.
QCPGraph* AddSeries(QCustomPlot* chart, const char* name, bool points, bool dotted) {
  QCPGraph* g = chart->addGraph();
  g->setName(name);
  if (points) {
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, Qt::red, Qt::red, 7));
  } else {
    g->setPen(QPen(Qt::black, 1, dotted ? Qt::DotLine : Qt::SolidLine));
  }
  return g;
}

void SetPoints(QCPGraph* g, const std::vector<TPlotPoint>& pts) {
  QVector<double> x, y;
  x.reserve(static_cast<int>(pts.size()));
  y.reserve(static_cast<int>(pts.size()));
  for (const auto& p : pts) {
    x.push_back(p.X);
    y.push_back(p.Y);
  }
  // The last argument tells QCustomPlot that the keys are already ascending, so it does not sort
  // them. The points must therefore arrive ordered by X, or its range lookups in the graph go
  // wrong.
  g->setData(x, y, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fitting Log

TFormDataFitShowLog::TFormDataFitShowLog(QWidget* parent) : QDialog(parent) {
  setObjectName("FormDataFitShowLog");
  setWindowTitle("Fitting Log");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* v = new QVBoxLayout(this);
  ListViewLog = new QTreeWidget;
  ListViewLog->setObjectName("ListViewLog");
  ListViewLog->setHeaderLabels({"Model", "State", "Iterations Performed"});
  ListViewLog->setRootIsDecorated(false);
  ListViewLog->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  v->addWidget(ListViewLog);
  ButtonClose = new QPushButton("Close");
  ButtonClose->setObjectName("ButtonClose");
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(ButtonClose);
  v->addLayout(h);
  // Closing only hides the log. The window creates it once and reuses it for each run, so it must
  // outlive the click.
  connect(ButtonClose, &QPushButton::clicked, this, [this] { hide(); });
  resize(560, 360);
}

// The enabled state of the Close button doubles as the "run in progress" flag, set by
// SetRunControls. Ignoring the event keeps the log on screen when the title bar is used during a
// run.
void TFormDataFitShowLog::closeEvent(QCloseEvent* event) {
  if (!ButtonClose->isEnabled()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// The Escape key reaches a QDialog through reject, not through a close event, so the same
// condition has to be tested here as well.
void TFormDataFitShowLog::reject() {
  if (ButtonClose->isEnabled()) QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// Options

TFormMoreOptionsDataFit::TFormMoreOptionsDataFit(TFormDataFit* Window)
    : QDialog(Window), W(Window) {
  MoveFocusOnEnter(this);
  setObjectName("FormMoreOptionsDataFit");
  setWindowTitle("Curve Fitting - More Options");
  AddHelpKey(this, "curvefitting.html#options");
  // Each opening makes a new dialog, and closing it deletes it. Qt defers that deletion to the
  // event loop, so ButtonApplyClick may still return normally after calling close.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  auto* conv = new QGroupBox("Convergence Criteria");
  auto* g = new QGridLayout(conv);
  // Adds one labelled row to the grid and stores the new edit in the member passed by reference,
  // so the three criteria differ only in name, caption and row.
  auto edit = [&](QLineEdit*& e, const char* name, const char* label, int row) {
    e = new QLineEdit;
    e->setObjectName(name);
    g->addWidget(new QLabel(label), row, 0);
    g->addWidget(e, row, 1);
  };
  edit(EditRegressionTolerance, "EditRegressionTolerance", "Regression Tolerance", 0);
  edit(EditMaxNoIterations, "EditMaxNoIterations", "Maximum Number of Iterations", 1);
  edit(EditMaxNoUnchangedIterations, "EditMaxNoUnchangedIterations",
       "Number of Unchanged Iterations", 2);
  v->addWidget(conv);
  auto* rank = new QGroupBox("Rank Order");
  rank->setObjectName("RadioGroupSortOrder");
  auto* rv = new QVBoxLayout(rank);
  RadioGroupSortOrder = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(kSortOrderCaptions[i]);
    b->setObjectName(QString("RadioButtonSortOrder%1").arg(i));
    // The button id is the sort order value itself. This lets SetValues look a button up by
    // O.SortOrder and lets the apply and save handlers store checkedId without a translation
    // table.
    RadioGroupSortOrder->addButton(b, i);
    rv->addWidget(b);
  }
  v->addWidget(rank);
  auto* h = new QHBoxLayout;
  auto button = [&](QPushButton*& b, const char* name, const char* caption, const char* hint) {
    b = new QPushButton(caption);
    b->setObjectName(name);
    b->setToolTip(hint);
    h->addWidget(b);
  };
  button(ButtonSave, "ButtonSave", "Save", "Click to save settings.");
  button(ButtonCancel, "ButtonCancel", "Cancel", "Click to cancel changes made");
  button(ButtonApply, "ButtonApply", "Apply", "Click to apply settings without saving it");
  button(ButtonDefault, "ButtonDefault", "Defaults", "Click to load default settings");
  v->addLayout(h);
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  SetValues(W->Options);
}

void TFormMoreOptionsDataFit::SetValues(const TCurveFitOptions& O) {
  EditRegressionTolerance->setText(Q(FloatToStrGeneral(O.RegressionTolerance)));
  EditMaxNoIterations->setText(Q(IntToStr(O.MaxNoIterations)));
  EditMaxNoUnchangedIterations->setText(Q(IntToStr(O.MaxNoUnchangedIterations)));
  // A stored sort order outside 0 to 3 has no button. The null test then leaves the choice as it
  // was instead of dereferencing a null pointer.
  if (auto* b = RadioGroupSortOrder->button(O.SortOrder)) b->setChecked(true);
}

// Both ButtonApplyClick and ButtonSaveClick must call this first, because they dereference the
// parsed values without another test. It stops at the first refused field, explains the rule and
// puts the focus there.
bool TFormMoreOptionsDataFit::ValidEdits() {
  const auto tol = TryTypedStrToFloat(S(EditRegressionTolerance->text()));
  // Zero is refused as well as negative, infinite and unreadable input.
  if (!tol || !std::isfinite(*tol) || *tol <= 0.0) {
    TCalculatorWindow::Tell("Must be greater than 0", TPromptKind::Warning);
    EditRegressionTolerance->setFocus();
    return false;
  }
  for (QLineEdit* e : {EditMaxNoIterations, EditMaxNoUnchangedIterations}) {
    // Both limits are whole numbers of at least 1, so "0" and a text that is no integer get the
    // same message.
    const auto v = TryStrToInt(S(e->text()));
    if (!v || *v < 1) {
      TCalculatorWindow::Tell("Must be greater than or equal to 1", TPromptKind::Warning);
      e->setFocus();
      return false;
    }
  }
  return true;
}

// Takes over the edited values one by one, so that only a real change costs the user the results.
// Returns false with the dialog still open when an entry is refused, and otherwise closes the
// dialog.
bool TFormMoreOptionsDataFit::ButtonApplyClick() {
  if (!ValidEdits()) return false;
  TCurveFitOptions& O = W->Options;
  const std::string tolText = S(EditRegressionTolerance->text());
  // The texts are compared, not the numbers. An untouched field thus counts as unchanged even if
  // its text shows fewer digits than the stored value, while the same number typed in another
  // notation counts as a change.
  if (FloatToStrGeneral(O.RegressionTolerance) != tolText) {
    // Fits made with the old tolerance no longer match the options, so they are cleared. The two
    // iteration limits below are treated the same way.
    W->UpdateMenuStartStopCalc(false);
    O.RegressionTolerance = *TryTypedStrToFloat(tolText);
  }
  const int maxIt = *TryStrToInt(S(EditMaxNoIterations->text()));
  if (maxIt != O.MaxNoIterations) {
    W->UpdateMenuStartStopCalc(false);
    O.MaxNoIterations = maxIt;
  }
  const int maxUn = *TryStrToInt(S(EditMaxNoUnchangedIterations->text()));
  if (maxUn != O.MaxNoUnchangedIterations) {
    W->UpdateMenuStartStopCalc(false);
    O.MaxNoUnchangedIterations = maxUn;
  }
  const int order = RadioGroupSortOrder->checkedId();
  // checkedId is -1 when no button is checked, and the old order is then kept. A new order does
  // not alter any fit, so the results stay and are only ranked again.
  if (order >= 0 && order != O.SortOrder) {
    O.SortOrder = order;
    W->ReRankFits();
  }
  close();
  return true;
}

// Writes the entries to the settings file and then applies them to the window, which also closes
// the dialog. The entries are checked before the store is opened, so a refused value reaches
// neither place.
void TFormMoreOptionsDataFit::ButtonSaveClick() {
  if (!ValidEdits()) return;
  TCurveFitOptions o;
  o.RegressionTolerance = *TryTypedStrToFloat(S(EditRegressionTolerance->text()));
  o.MaxNoIterations = *TryStrToInt(S(EditMaxNoIterations->text()));
  o.MaxNoUnchangedIterations = *TryStrToInt(S(EditMaxNoUnchangedIterations->text()));
  // With no button checked the id is -1, which is stored as order 0.
  o.SortOrder = std::max(0, RadioGroupSortOrder->checkedId());
  TDataFitSettings store;
  SaveCurveFitOptions(store, o);
  ButtonApplyClick();
}

void TFormMoreOptionsDataFit::ButtonDefaultClick() {
  W->DefaultMoreOptions();
  // The edits are refilled from the window's options after the call above, so the dialog shows
  // what the window now holds.
  SetValues(W->Options);
}

// ---------------------------------------------------------------------------------------------
// User models

TFormDataFitAddNewUserModel::TFormDataFitAddNewUserModel(QWidget* parent) : QDialog(parent) {
  MoveFocusOnEnter(this);
  setObjectName("FormDataFitAddNewUserModel");
  setWindowTitle("Add New User Model");
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  EditModelName = new QLineEdit;
  EditModelName->setObjectName("EditModelName");
  EditModelY = new QLineEdit;
  EditModelY->setObjectName("EditModelY");
  EditModelDescription = new QLineEdit;
  EditModelDescription->setObjectName("EditModelDescription");
  g->addWidget(new QLabel("Model Name:"), 0, 0);
  g->addWidget(EditModelName, 0, 1, 1, 2);
  g->addWidget(new QLabel("Equation:"), 1, 0);
  g->addWidget(new QLabel("Y ="), 1, 1);
  g->addWidget(EditModelY, 1, 2);
  g->addWidget(new QLabel("Description:"), 2, 0);
  g->addWidget(EditModelDescription, 2, 1, 1, 2);
  v->addLayout(g);
  auto* box = new QGroupBox("Initial Estimates");
  box->setObjectName("GroupBoxInitialEstimates");
  // The box gets its empty grid here because RebuildParameterRows casts the box's layout to
  // QGridLayout and adds the parameter rows to it.
  new QGridLayout(box);
  GroupBoxInitialEstimates = box;
  v->addWidget(box);
  auto* h = new QHBoxLayout;
  h->addStretch();
  ButtonOK = new QPushButton("OK");
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton("Cancel");
  ButtonCancel->setObjectName("ButtonCancel");
  h->addWidget(ButtonOK);
  h->addWidget(ButtonCancel);
  v->addLayout(h);
  // The check runs each time the equation edit is left. Passing the visibility keeps message boxes
  // away while the dialog is not on screen; the reason is still kept in Message.
  connect(EditModelY, &QLineEdit::editingFinished, this, [this] { CheckEquation(isVisible()); });
  // The dialog closes only when every entry passes, so a refused model leaves the typed text in
  // place for correction.
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) accept();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  resize(520, 260);
}

TFormDataFitAddNewUserModel::~TFormDataFitAddNewUserModel() { DetachEditExits(this); }

// Finds the variables and fitting parameters of the typed equation by letting the regression class
// parse it, first with one variable X and, if that fails, with the highest numbered variable in
// the text. On success Model gets the dimension, equation and parameters, and on failure its
// dimension is 0 and its parameters are gone. Visible decides only whether a failure is also shown
// in a box.
bool TFormDataFitAddNewUserModel::CheckEquation(bool Visible) {
  Message.clear();
  const std::string eq = S(EditModelY->text());
  // Reset before the parsing, so each early return leaves the equation marked invalid. Only the
  // end of the method sets it again.
  FEquationValid = false;
  if (eq.empty()) {
    // An empty equation is not an error here: the parameter rows disappear and no message is set.
    // ButtonOKClick refuses it with its own text.
    Model.ModelDim = 0;
    Model.FittingParameters.clear();
    RebuildParameterRows();
    return false;
  }
  // The variables decide the dimension: X alone is one variable, X1..Xn several.
  std::vector<TFittingParameterRecord> found;
  // Zero means that no parse has succeeded yet. The value finally stored counts Y too, so it is
  // one more than the number of independent variables.
  int dim = 0;
  try {
    TNonlinearRegression one(1);
    one.SetModelDefinition(eq);
    // One X plus Y. It is set only after SetModelDefinition has returned, because that call throws
    // when the equation does not parse.
    dim = 2;
    // The regression class numbers its parameters from 1, unlike the vectors used here.
    for (int i = 1; i <= one.Parameters().Count(); ++i)
      found.push_back({one.Parameters().Item(i).Name, one.Parameters().Item(i).InitialValue()});
  } catch (const ERegressionError& e1) {
    // Several variables: the highest Xk named sets the dimension.
    int highest = 0;
    // The search runs on a lower case copy so that "X2" and "x2" are both found; the parser still
    // receives the text as typed.
    std::string low = eq;
    for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i + 1 < low.size(); ++i) {
      // An x counts as a variable only when a digit follows and no letter or digit precedes it. In
      // "a*X1+b*X12" this finds 1 and 12, while the x in "max2" is skipped because of the "a"
      // before it.
      if (low[i] == 'x' && std::isdigit(static_cast<unsigned char>(low[i + 1])) &&
          (i == 0 || !std::isalnum(static_cast<unsigned char>(low[i - 1])))) {
        std::size_t j = i + 1;
        while (j < low.size() && std::isdigit(static_cast<unsigned char>(low[j]))) ++j;
        // Names with more than two digits are skipped, which also keeps the number passed to atoi
        // small: "X12" gives 12 and "X100" is not counted.
        if (j - i - 1 <= 2)
          highest = std::max(highest, std::atoi(low.substr(i + 1, j - i - 1).c_str()));
      }
    }
    // Fifty is also the limit in the window's message on the number of variables. The highest
    // number decides, even with gaps: "a*X1+b*X3" is tried with three variables and gets dimension
    // 4.
    if (highest >= 2 && highest <= 50) {
      try {
        TNonlinearRegression many(highest);
        many.SetModelDefinition(eq);
        dim = highest + 1;
        for (int i = 1; i <= many.Parameters().Count(); ++i)
          found.push_back(
              {many.Parameters().Item(i).Name, many.Parameters().Item(i).InitialValue()});
      } catch (const ERegressionError& e2) {
        // The second parser's message is kept here, since with numbered variables the first
        // attempt's complaint would mislead.
        Message = e2.what();
      }
    } else if (highest == 1) {
      Message =
          "For models with only one independent variable use 'X' instead of 'X1' as variable name";
      // This case is told here as a warning, so the general error box further down leaves out a
      // highest number of 1 and the user sees one box, not two.
      if (Visible) TCalculatorWindow::Tell(Message, TPromptKind::Warning);
    } else {
      // Reached when no numbered variable was found or the highest one is above 50. The message of
      // the one variable attempt is then the one that is kept.
      Message = e1.what();
    }
    if (dim == 0) {
      if (Visible && highest != 1) TCalculatorWindow::Tell(Message, TPromptKind::Error);
      // Model.Equation keeps its former text on this path, so the invalid flag, not the text
      // alone, must decide whether the model can be used.
      Model.ModelDim = 0;
      Model.FittingParameters.clear();
      RebuildParameterRows();
      return false;
    }
  }
  // Estimates already typed are kept for the parameters that remain.
  for (auto& p : found)
    for (const auto& old : Model.FittingParameters)
      if (old.Name == p.Name) p.InitialEstimates = old.InitialEstimates;
  Model.ModelDim = dim;
  // The text is stored only once it has parsed. ButtonOKClick compares it with the edit to see
  // whether the equation changed since the last successful check.
  Model.Equation = eq;
  Model.FittingParameters = found;
  FEquationValid = true;
  RebuildParameterRows();
  return true;
}

// Makes the rows match Model.FittingParameters again, with row i belonging to parameter i. The old
// edits are deleted outright, which also takes them out of the layout, so no pointer to them may
// be kept across a call.
void TFormDataFitAddNewUserModel::RebuildParameterRows() {
  for (auto* e : EditArrayParameterName) delete e;
  for (auto* e : EditArrayParameterValue) delete e;
  EditArrayParameterName.clear();
  EditArrayParameterValue.clear();
  auto* g = static_cast<QGridLayout*>(GroupBoxInitialEstimates->layout());
  for (std::size_t i = 0; i < Model.FittingParameters.size(); ++i) {
    auto* n = new QLineEdit(Q(Model.FittingParameters[i].Name));
    // The name comes from the equation, so it can be changed only by editing the equation.
    n->setReadOnly(true);
    n->setObjectName(QString("EditParameterName%1").arg(i));
    auto* v = new QLineEdit(Q(FloatToStrGeneral(Model.FittingParameters[i].InitialEstimates)));
    v->setObjectName(QString("EditParameterValue%1").arg(i));
    connect(v, &QLineEdit::editingFinished, this, [this, v, i] {
      // An empty field is parsed as "x", which is not a number, so clearing a value leaves the
      // last estimate in the model. Nothing is said here; ButtonOKClick reports the field.
      const auto x = TryTypedStrToFloat(S(v->text()).empty() ? std::string("x") : S(v->text()));
      // The index was captured when the row was made, so it is tested against the current
      // parameter list before it is used.
      if (x && std::isfinite(*x) && i < Model.FittingParameters.size())
        Model.FittingParameters[i].InitialEstimates = *x;
    });
    g->addWidget(n, static_cast<int>(i), 0);
    g->addWidget(v, static_cast<int>(i), 1);
    EditArrayParameterName.push_back(n);
    EditArrayParameterValue.push_back(v);
  }
}

// Completes Model from the edits and reports the first entry that is missing or wrong. True means
// that Model is complete and Accepted is set, which is what the user model list looks at after the
// editor has closed.
bool TFormDataFitAddNewUserModel::ButtonOKClick() {
  Model.ModelName = S(EditModelName->text());
  Model.Description = S(EditModelDescription->text());
  auto refuse = [&](const char* m) {
    Message = m;
    TCalculatorWindow::Tell(m, TPromptKind::Error);
    return false;
  };
  if (Model.ModelName.empty()) return refuse("Model name not defined");
  if (EditModelY->text().isEmpty()) return refuse("Model equation not defined");
  // Parses again when the text differs from the last accepted equation, for example because it was
  // set in code and the edit never lost the focus. The check is silent, as the refusal below gives
  // the message.
  if (S(EditModelY->text()) != Model.Equation || !FEquationValid) CheckEquation(false);
  if (!FEquationValid) return refuse("Model equation not properly defined");
  // The values are read from the edits once more, because the handler of each edit silently
  // ignores bad input and the model could otherwise keep an older estimate than the one on screen.
  for (std::size_t i = 0; i < EditArrayParameterValue.size(); ++i) {
    const std::string t = S(EditArrayParameterValue[i]->text());
    if (t.empty()) return refuse("Initial value not defined");
    const auto x = TryTypedStrToFloat(t);
    if (!x || !std::isfinite(*x)) return refuse("Initial value not defined");
    Model.FittingParameters[i].InitialEstimates = *x;
  }
  Accepted = true;
  return true;
}

TFormUserModelDefinition::TFormUserModelDefinition(TFormDataFit* Window)
    : QDialog(Window), W(Window) {
  MoveFocusOnEnter(this);
  setObjectName("FormUserModelDefinition");
  setWindowTitle("User Models");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel("User Defined Models:"));
  ListViewSelectModel = new QTreeWidget;
  ListViewSelectModel->setObjectName("ListViewSelectModel");
  ListViewSelectModel->setHeaderHidden(true);
  ListViewSelectModel->setRootIsDecorated(false);
  v->addWidget(ListViewSelectModel);
  auto* g = new QGridLayout;
  EditY = new QLineEdit;
  EditY->setObjectName("EditY");
  EditY->setReadOnly(true);
  EditY->setEnabled(false);
  EditDescription = new QLineEdit;
  EditDescription->setObjectName("EditDescription");
  EditDescription->setReadOnly(true);
  EditDescription->setEnabled(false);
  g->addWidget(new QLabel("Equation:"), 0, 0);
  g->addWidget(EditY, 0, 1);
  g->addWidget(new QLabel("Description:"), 1, 0);
  g->addWidget(EditDescription, 1, 1);
  v->addLayout(g);
  auto* h1 = new QHBoxLayout;
  auto* h2 = new QHBoxLayout;
  auto button = [&](QPushButton*& b, const char* name, const char* caption, QHBoxLayout* row) {
    b = new QPushButton(caption);
    b->setObjectName(name);
    row->addWidget(b);
  };
  button(ButtonImport, "ButtonImport", "Import", h1);
  button(ButtonAddNew, "ButtonAddNew", "Add New", h1);
  button(ButtonRemoveAll, "ButtonRemoveAll", "Remove All", h1);
  button(ButtonOK, "ButtonOK", "OK", h1);
  button(ButtonExport, "ButtonExport", "Export", h2);
  button(ButtonEdit, "ButtonEdit", "Edit Selected", h2);
  button(ButtonRemoveSelected, "ButtonRemoveSelected", "Remove Selected", h2);
  v->addLayout(h1);
  v->addLayout(h2);
  // One editor serves both adding and editing. Its fields, Model and Accepted must therefore be
  // set afresh before each showing.
  Editor = new TFormDataFitAddNewUserModel(this);
  // The editor and the two file choices are called through members, so they can be replaced
  // without touching the handlers that use them. An empty file name means cancelled.
  ShowEditor = [this] { Editor->exec(); };
  const QString filter = "All Files (*.*);;Model Files (*.meq)";
  ChooseExportFile = [this, filter] {
    QString sel = "Model Files (*.meq)";
    QString f = QFileDialog::getSaveFileName(this, "Export", {}, filter, &sel);
    // The extension is added only when the name has none: "pile" becomes "pile.meq" and "pile.txt"
    // stays as it is.
    if (!f.isEmpty() && QFileInfo(f).suffix().isEmpty()) f += ".meq";
    return S(f);
  };
  ChooseImportFile = [this, filter] {
    QString sel = "Model Files (*.meq)";
    return S(QFileDialog::getOpenFileName(this, "Import", {}, filter, &sel));
  };
  connect(ListViewSelectModel, &QTreeWidget::itemSelectionChanged, this, [this] {
    const int k = SelectedRow();
    // The model vector is changed before the list is refilled, so a selection signal can arrive
    // with a row that no longer exists. Such a row is treated like no selection.
    if (k < 0 || k >= static_cast<int>(W->UserDefinedModels.size())) {
      EditY->clear();
      EditDescription->clear();
    } else {
      EditY->setText(Q("Y = " + W->UserDefinedModels[static_cast<std::size_t>(k)].Equation));
      EditDescription->setText(Q(W->UserDefinedModels[static_cast<std::size_t>(k)].Description));
    }
  });
  connect(ButtonAddNew, &QPushButton::clicked, this, [this] { ButtonAddNewClick(); });
  connect(ButtonEdit, &QPushButton::clicked, this, [this] { ButtonEditClick(); });
  connect(ButtonRemoveSelected, &QPushButton::clicked, this,
          [this] { ButtonRemoveSelectedClick(); });
  connect(ButtonRemoveAll, &QPushButton::clicked, this, [this] { ButtonRemoveAllClick(); });
  connect(ButtonExport, &QPushButton::clicked, this, [this] { ButtonExportClick(); });
  connect(ButtonImport, &QPushButton::clicked, this, [this] { ButtonImportClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { accept(); });
  resize(460, 400);
}

// Returns the row of the selected model, or -1. The row can be used as an index into
// UserDefinedModels because RefreshModelList adds the models in that order and nothing sorts the
// list here.
int TFormUserModelDefinition::SelectedRow() const {
  const auto sel = ListViewSelectModel->selectedItems();
  if (sel.isEmpty()) return -1;
  return ListViewSelectModel->indexOfTopLevelItem(sel.front());
}

// Must follow each change of the model vector. Clearing the list also removes the selection, so a
// user who wants to go on with the same model has to select it again.
void TFormUserModelDefinition::RefreshModelList() {
  ListViewSelectModel->clear();
  for (const auto& m : W->UserDefinedModels)
    ListViewSelectModel->addTopLevelItem(new QTreeWidgetItem({Q(m.ModelName)}));
}

void TFormUserModelDefinition::ButtonAddNewClick() {
  Editor->EditModelName->clear();
  Editor->EditModelDescription->clear();
  Editor->EditModelY->clear();
  // A fresh record drops the parameters of the last edited model. CheckEquation would otherwise
  // carry over estimates of parameters with the same names.
  Editor->Model = UserdefinedModelRecord{};
  Editor->Model.ModelID = static_cast<int>(W->UserDefinedModels.size());
  // With the equation just emptied, this removes the parameter rows left from the previous use of
  // the editor.
  Editor->CheckEquation(false);
  // The flag survives from the last use, so without this reset a cancelled dialog would add a
  // model.
  Editor->Accepted = false;
  ShowEditor();
  if (Editor->Accepted) {
    // The ID of a user model is its index in the vector, so the new one gets the size before the
    // push.
    Editor->Model.ModelID = static_cast<int>(W->UserDefinedModels.size());
    W->UserDefinedModels.push_back(Editor->Model);
    W->UpdateMenuStartStopCalc(false);
  }
  RefreshModelList();
}

void TFormUserModelDefinition::ButtonEditClick() {
  const int k = SelectedRow();
  if (k < 0) return TCalculatorWindow::Tell("No model selected in the list", TPromptKind::Error);
  const auto& m = W->UserDefinedModels[static_cast<std::size_t>(k)];
  Editor->EditModelName->setText(Q(m.ModelName));
  Editor->EditModelDescription->setText(Q(m.Description));
  Editor->EditModelY->setText(Q(m.Equation));
  // The copy must come before the check, because CheckEquation takes the stored estimates from
  // Model by parameter name. In the other order the rows would show the parser's initial values.
  Editor->Model = m;
  Editor->Model.ModelID = k;
  Editor->CheckEquation(false);
  Editor->Accepted = false;
  ShowEditor();
  if (Editor->Accepted) {
    // The model is replaced in place and keeps its index as ID, so the order of the list does not
    // change.
    W->UserDefinedModels[static_cast<std::size_t>(k)] = Editor->Model;
    W->UserDefinedModels[static_cast<std::size_t>(k)].ModelID = k;
    W->UpdateMenuStartStopCalc(false);
  }
  RefreshModelList();
}

void TFormUserModelDefinition::ButtonRemoveSelectedClick() {
  const int k = SelectedRow();
  if (k < 0) return TCalculatorWindow::Tell("No model selected in the list", TPromptKind::Error);
  W->UpdateMenuStartStopCalc(false);
  W->UserDefinedModels.erase(W->UserDefinedModels.begin() + k);
  // Erasing shifts the later models down, so the IDs are written again to equal the indices. With
  // models 0, 1 and 2, removing 1 turns the former 2 into 1.
  for (std::size_t i = 0; i < W->UserDefinedModels.size(); ++i)
    W->UserDefinedModels[i].ModelID = static_cast<int>(i);
  RefreshModelList();
}

void TFormUserModelDefinition::ButtonRemoveAllClick() {
  W->UpdateMenuStartStopCalc(false);
  W->UserDefinedModels.clear();
  RefreshModelList();
}

void TFormUserModelDefinition::ButtonExportClick() {
  const int k = SelectedRow();
  if (k < 0) return TCalculatorWindow::Tell("No model selected in the list", TPromptKind::Error);
  const std::string file = ChooseExportFile();
  if (file.empty()) return;
  try {
    // The export reports a failure by throwing EMarelogError, which is shown here; the model list
    // is not touched either way.
    ExportUserModel(file, W->UserDefinedModels[static_cast<std::size_t>(k)]);
  } catch (const EMarelogError& e) {
    TCalculatorWindow::Tell(e.what(), TPromptKind::Error);
  }
}

void TFormUserModelDefinition::ButtonImportClick() {
  const std::string file = ChooseImportFile();
  if (file.empty()) return;
  UserdefinedModelRecord m;
  try {
    // The file is read into a local record first, so a failed import leaves both the model list
    // and the shown results as they were.
    m = ImportUserModel(file);
  } catch (const EMarelogError& e) {
    TCalculatorWindow::Tell(e.what(), TPromptKind::Error);
    return;
  }
  W->UpdateMenuStartStopCalc(false);
  // The ID is set from the place in this list, whatever the imported record carried.
  m.ModelID = static_cast<int>(W->UserDefinedModels.size());
  W->UserDefinedModels.push_back(m);
  RefreshModelList();
}

// ---------------------------------------------------------------------------------------------
// The window

TFormDataFit::TFormDataFit(QWidget* parent) : TCalculatorWindow(kCurveFittingType, 5900, parent) {
  setObjectName("FormDataFit");
  // Options: the defaults, then the stored values (missing ones written).
  {
    TDataFitSettings store;
    Options = LoadCurveFitOptions(store);
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  auto* columns = new QHBoxLayout;
  outer->addLayout(columns, 1);

  GroupBoxInput = new QGroupBox("Input");
  GroupBoxInput->setObjectName("GroupBoxInput");
  GroupBoxInput->setProperty("HelpContext", 5910);
  auto* iv = new QVBoxLayout(GroupBoxInput);
  auto* general = new QGroupBox("General");
  auto* gg = new QGridLayout(general);
  EditNumberOfIndependentVariables = new QLineEdit("1");
  EditNumberOfIndependentVariables->setObjectName("EditNumberOfIndependentVariables");
  EditNumberOfIndependentVariables->setMaximumWidth(60);
  gg->addWidget(new QLabel("Number of independent variables"), 0, 0);
  gg->addWidget(EditNumberOfIndependentVariables, 0, 1);
  CheckBoxInputShowStandardDevCol = new QCheckBox("Show standard deviation column");
  CheckBoxInputShowStandardDevCol->setObjectName("CheckBoxInputShowStandardDevCol");
  gg->addWidget(CheckBoxInputShowStandardDevCol, 1, 0, 1, 2);
  iv->addWidget(general);
  auto* data = new QGroupBox("Data");
  auto* dv = new QVBoxLayout(data);
  StringGridInputValues = new TVelmarStringGrid;
  StringGridInputValues->setObjectName("StringGridInputValues");
  StringGridInputValues->ReadOnly = false;
  StringGridInputValues->AllowStrings = false;
  StringGridInputValues->AllowReals = true;
  StringGridInputValues->AllowIncreaseRowCount = true;
  // Pasted numbers keep every digit: their column widens rather than cut them off.
  StringGridInputValues->WidenColumnsToText = true;
  StringGridInputValues->SetRowCount(50);
  // The first column holds the row numbers, followed by X and Y. UpdateInputGrid changes the count
  // when variables or the deviation column are added.
  StringGridInputValues->SetColCount(3);
  StringGridInputValues->SetFixedRows(1);
  StringGridInputValues->SetFixedCols(1);
  // Row 0 is the header, so the numbering starts at 1 and a data row's number equals its grid row.
  for (int r = 1; r < 50; ++r) StringGridInputValues->SetCells(0, r, std::to_string(r));
  StringGridInputValues->verticalHeader()->setDefaultSectionSize(20);
  StringGridInputValues->horizontalHeader()->setDefaultSectionSize(110);
  dv->addWidget(StringGridInputValues);
  iv->addWidget(data, 1);
  auto* models = new QGroupBox("Models");
  auto* mv = new QVBoxLayout(models);
  auto* mb = new QHBoxLayout;
  ButtonDefineUserModel = new QPushButton("Define User Models");
  ButtonDefineUserModel->setObjectName("ButtonDefineUserModel");
  Button5 = new QPushButton("Select Groups to Show");
  Button5->setObjectName("Button5");
  mb->addWidget(ButtonDefineUserModel);
  mb->addWidget(Button5);
  mv->addLayout(mb);
  ListViewModels = new QTreeWidget;
  ListViewModels->setObjectName("ListViewModels");
  ListViewModels->setHeaderLabels({"Equation", "Description"});
  ListViewModels->setRootIsDecorated(false);
  ListViewModels->setColumnWidth(0, 200);
  ListViewModels->setColumnWidth(1, 200);
  ListViewModels->setContextMenuPolicy(Qt::CustomContextMenu);
  mv->addWidget(ListViewModels);
  iv->addWidget(models, 1);
  auto* bottom = new QHBoxLayout;
  ButtonStartRegression = new QPushButton("Start Regression");
  ButtonStartRegression->setObjectName("ButtonStartRegression");
  ButtonAdvancedOptions = new QPushButton("Advanced Options");
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  ButtonStopRegression = new QPushButton("Stop Regression");
  ButtonStopRegression->setObjectName("ButtonStopRegression");
  ButtonStopRegression->setEnabled(false);
  bottom->addWidget(ButtonStartRegression);
  bottom->addWidget(ButtonAdvancedOptions);
  bottom->addWidget(ButtonStopRegression);
  iv->addLayout(bottom);
  GroupBoxInput->setMinimumWidth(440);
  columns->addWidget(GroupBoxInput, 0);

  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  GroupBoxOutput->setProperty("HelpContext", 5920);
  auto* ov = new QVBoxLayout(GroupBoxOutput);
  PageControlOutput = new QTabWidget;
  PageControlOutput->setObjectName("PageControlOutput");
  ListViewOutput = new TSortListView;
  ListViewOutput->setObjectName("ListViewOutput");
  ListViewOutput->Sorted = true;
  ListViewOutput->setToolTip("Click right mouse button for more options.");
  AttachResultTablePopup(ListViewOutput);
  // The ranking page names the statistic that orders it.
  auto* overview = new QWidget;
  auto* overviewLayout = new QVBoxLayout(overview);
  overviewLayout->setContentsMargins(0, 0, 0, 0);
  LabelRankOrder = new QLabel;
  LabelRankOrder->setObjectName("LabelRankOrder");
  overviewLayout->addWidget(LabelRankOrder);
  UpdateRankOrderLabel();
  overviewLayout->addWidget(ListViewOutput);
  PageControlOutput->addTab(overview, "Fit Overview");
  auto* details = new QWidget;
  auto* detv = new QVBoxLayout(details);
  auto* sel = new QHBoxLayout;
  ComboBoxOutputFitSelection = new QComboBox;
  ComboBoxOutputFitSelection->setObjectName("ComboBoxOutputFitSelection");
  // The box keeps a width of about 30 characters, so a long model caption cannot stretch the
  // window.
  ComboBoxOutputFitSelection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBoxOutputFitSelection->setMinimumContentsLength(30);
  ComboBoxOutputType = new QComboBox;
  ComboBoxOutputType->setObjectName("ComboBoxOutputType");
  for (const char* t : kOutputTypes) ComboBoxOutputType->addItem(t);
  sel->addWidget(new QLabel("Select Fit"));
  sel->addWidget(ComboBoxOutputFitSelection, 1);
  sel->addWidget(new QLabel("Select Information to Show"));
  sel->addWidget(ComboBoxOutputType);
  detv->addLayout(sel);
  PanelStack = new QStackedWidget;
  PanelRegressionVariableResults = new QWidget;
  PanelRegressionVariableResults->setObjectName("PanelRegressionVariableResults");
  auto* pv = new QVBoxLayout(PanelRegressionVariableResults);
  StringGridRegressionVariableResults = new TVelmarStringGrid;
  StringGridRegressionVariableResults->setObjectName("StringGridRegressionVariableResults");
  pv->addWidget(StringGridRegressionVariableResults);
  PanelDataTable = new QWidget;
  PanelDataTable->setObjectName("PanelDataTable");
  auto* pd = new QVBoxLayout(PanelDataTable);
  StringGridRegressionDataTableResults = new TVelmarStringGrid;
  StringGridRegressionDataTableResults->setObjectName("StringGridRegressionDataTableResults");
  pd->addWidget(StringGridRegressionDataTableResults);
  for (auto* g : {StringGridRegressionVariableResults, StringGridRegressionDataTableResults}) {
    g->ReadOnly = true;
    g->AllowStrings = true;
    g->AllowReals = true;
    g->AllowIncreaseRowCount = true;
    g->SetColCount(5);
    g->SetRowCount(2);
    g->SetFixedRows(1);
    g->verticalHeader()->setDefaultSectionSize(20);
  }
  StringGridRegressionDataTableResults->SetFixedCols(1);
  PanelOutputGraph = new QWidget;
  PanelOutputGraph->setObjectName("PanelOutputGraph");
  auto* pg = new QVBoxLayout(PanelOutputGraph);
  ChartOutput = new QCustomPlot;
  ChartOutput->setObjectName("ChartOutput");
  ChartOutput->setMinimumSize(420, 320);
  ChartOutput->legend->setVisible(true);
  // Moves the legend out of the plot area into a row of its own beneath it. The tiny stretch
  // factor set below leaves nearly all the height to the plot.
  ChartOutput->plotLayout()->addElement(1, 0, ChartOutput->legend);
  ChartOutput->legend->setFillOrder(QCPLegend::foColumnsFirst);
  ChartOutput->plotLayout()->setRowStretchFactor(1, 0.001);
  SeriesInputData = AddSeries(ChartOutput, "Input Data", true, false);
  SeriesPredictionCurve = AddSeries(ChartOutput, "Prediction Curve", false, false);
  SeriesResiduals = AddSeries(ChartOutput, "Residuals", true, false);
  SeriesResidualsZero = AddSeries(ChartOutput, "ResidualZero", false, true);
  SeriesResidualsProb = AddSeries(ChartOutput, "Residuals Prob", true, false);
  SeriesResidualsProb45 = AddSeries(ChartOutput, "Residuals Prob 45", false, true);
  // The two probability series are left out of the legend altogether, so ComboBoxOutputTypeChange
  // has no entries to switch for them.
  SeriesResidualsProb->removeFromLegend();
  SeriesResidualsProb45->removeFromLegend();
  pg->addWidget(ChartOutput);
  PanelEvaluate = new QWidget;
  PanelEvaluate->setObjectName("PanelEvaluate");
  auto* pe = new QHBoxLayout(PanelEvaluate);
  GroupBoxEvalInput = new QGroupBox("Input");
  GroupBoxEvalInput->setObjectName("GroupBoxEvalInput");
  GroupBoxEvalInput->setMinimumWidth(200);
  ButtonEvaluate = new QPushButton("Evaluate", GroupBoxEvalInput);
  ButtonEvaluate->setObjectName("ButtonEvaluate");
  // This box has no layout: ButtonStartRegressionClick places the X edits by hand and moves the
  // button below them. The position here is the one it computes for a single variable.
  ButtonEvaluate->move(50, 72);
  auto* evalOut = new QGroupBox("Output");
  auto* eo = new QGridLayout(evalOut);
  EditEvalY = new QLineEdit;
  EditEvalY->setObjectName("EditEvalY");
  EditEvalY->setReadOnly(true);
  eo->addWidget(new QLabel("Y"), 0, 0);
  eo->addWidget(EditEvalY, 0, 1);
  eo->setRowStretch(1, 1);
  pe->addWidget(GroupBoxEvalInput);
  pe->addWidget(evalOut, 1);
  for (QWidget* w :
       {PanelRegressionVariableResults, PanelDataTable, PanelOutputGraph, PanelEvaluate})
    PanelStack->addWidget(w);
  detv->addWidget(PanelStack, 1);
  PageControlOutput->addTab(details, "Fit Details");
  ov->addWidget(PageControlOutput);
  columns->addWidget(GroupBoxOutput, 1);
  // Stays hidden until a fit is solved, since there is nothing to select or plot before that.
  GroupBoxOutput->hide();

  auto* status = new QHBoxLayout;
  LabelStatusBar2 = new QLabel;
  LabelStatusBar2->setObjectName("LabelStatusBar2");
  LabelStatusBar2->hide();
  LabelStatusBar3 = new QLabel("Total Progress");
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  LabelStatusBar3->hide();  // shown with the progress bar once a regression starts
  ProgressBarTotal = new QProgressBar;
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  ProgressBarTotal->hide();
  LabelStatusBar1 = new QLabel(
      "Nonlinear regression: Levenberg-Marquardt (MINPACK's lmder); linear models: least "
      "squares by pivoted QR");
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  status->addWidget(LabelStatusBar2);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal, 1);
  status->addStretch();
  status->addWidget(LabelStatusBar1);
  outer->addLayout(status);

  FormDataFitShowLog = new TFormDataFitShowLog(this);
  FormUserModelDefinition = new TFormUserModelDefinition(this);

  // Menus.
  MainMenuStartCalculation->setText("&Start Regression");
  MainMenuStopCalculation = Run1->addAction("S&top Regression");
  MainMenuStopCalculation->setObjectName("MainMenuStopCalculation");
  MainMenuStopCalculation->setEnabled(false);
  Run1->addSeparator();
  MainMenuAdvancedOptions = Run1->addAction("Advanced &Options...");
  MainMenuAdvancedOptions->setObjectName("MainMenuAdvancedOptions");
  MainMenuAdvancedOptions->setShortcut(QKeySequence("Ctrl+F5"));
  PopupMenuModels = new QMenu(this);
  PopupMenuModels->setObjectName("PopupMenuModels");
  PopupMenuModels->addAction("Select All", this, [this] { SetAllTicks(true); })
      ->setObjectName("SelectAll1");
  PopupMenuModels->addAction("Deselect All", this, [this] { SetAllTicks(false); })
      ->setObjectName("DeselectAll1");
  PopupMenuGroups = new QMenu(this);
  PopupMenuGroups->setObjectName("PopupMenuGroups");

  StartControl = ButtonStartRegression;
  connect(ButtonStartRegression, &QPushButton::clicked, this,
          [this] { ButtonStartRegressionClick(); });
  // The menu item follows the state of the button, so a trigger while starting is disabled does
  // nothing.
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] {
    if (ButtonStartRegression->isEnabled()) ButtonStartRegressionClick();
  });
  connect(ButtonStopRegression, &QPushButton::clicked, this,
          [this] { ButtonStopRegressionClick(); });
  connect(MainMenuStopCalculation, &QAction::triggered, this,
          [this] { ButtonStopRegressionClick(); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { ButtonAdvancedOptionsClick(); });
  connect(MainMenuAdvancedOptions, &QAction::triggered, this,
          [this] { ButtonAdvancedOptionsClick(); });
  connect(ButtonDefineUserModel, &QPushButton::clicked, this,
          [this] { ButtonDefineUserModelClick(); });
  connect(Button5, &QPushButton::clicked, this, [this] { PopupMenuGroups->popup(QCursor::pos()); });
  connect(ListViewModels, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuModels->popup(ListViewModels->viewport()->mapToGlobal(p));
  });
  connect(EditNumberOfIndependentVariables, &QLineEdit::editingFinished, this,
          [this] { EditNumberOfIndependentVariablesExit(); });
  // Results are dropped with each keystroke, while the grid and the model list are rebuilt only
  // when the edit is left. A half typed number therefore never rebuilds the model list.
  connect(EditNumberOfIndependentVariables, &QLineEdit::textChanged, this,
          [this] { UpdateMenuStartStopCalc(false); });
  connect(CheckBoxInputShowStandardDevCol, &QCheckBox::toggled, this,
          [this] { UpdateInputGrid(false); });
  // Writes by the program into the grid also raise this signal, which is why the methods that fill
  // the grid block its signals first.
  connect(StringGridInputValues, &QTableWidget::cellChanged, this, [this] {
    if (!Running()) UpdateMenuStartStopCalc(false);
  });
  // This signal comes only from a choice by the user. Code that sets the index, as ReRankFits and
  // EndRun do, must call the handler itself.
  connect(ComboBoxOutputFitSelection, QOverload<int>::of(&QComboBox::activated), this,
          [this] { ComboBoxOutputFitSelectionChange(); });
  connect(ComboBoxOutputType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this] { ComboBoxOutputTypeChange(); });
  connect(ButtonEvaluate, &QPushButton::clicked, this, [this] { ButtonEvaluateClick(); });
  // While a run is on, the worker's events are collected every 20 ms. Widgets are thus touched
  // only on the window's thread.
  FPoll.setInterval(20);
  connect(&FPoll, &QTimer::timeout, this, [this] { PollRun(); });

  UpdateInputGrid(true);
  ComboBoxOutputTypeChange();
  resize(1100, 720);
}

TFormDataFit::~TFormDataFit() {
  DisconnectEdits();
  // The timer is stopped and the worker released here, while the members and widgets that PollRun
  // uses still exist.
  FPoll.stop();
  FWorker.reset();
}

// Gives the number in the edit or, while that text is no valid count, the number the grid is laid
// out for. The fallback subtracts the row numbers, Y and the optional deviation column: five
// columns mean 3 variables without and 2 with that column.
int TFormDataFit::VariableCount() const {
  const auto n = CurveFitVariableCount(S(EditNumberOfIndependentVariables->text()));
  return n ? *n
           : std::max(1, StringGridInputValues->ColCount() -
                             (CheckBoxInputShowStandardDevCol->isChecked() ? 3 : 2));
}

// One flag per menu entry in menu order, the user models first. CurveFitModelList and the project
// file both depend on this order.
std::vector<bool> TFormDataFit::GroupChecks() const {
  std::vector<bool> checks;
  for (QAction* a : PopupMenuGroups->actions()) checks.push_back(a->isChecked());
  return checks;
}

// An index outside the menu is ignored. The list is refilled by hand because setChecked does not
// raise the triggered signal that a click by the user does.
void TFormDataFit::SetGroupChecked(int Item, bool Checked) {
  const auto actions = PopupMenuGroups->actions();
  if (Item < 0 || Item >= actions.size()) return;
  actions[Item]->setChecked(Checked);
  FillModelList();
}

// Lays the grid out for the current number of variables and, on request, rebuilds the group menu
// and the model list. Passing false keeps the groups and the model ticks, which is what switching
// the deviation column needs.
void TFormDataFit::UpdateInputGrid(bool RebuildModelGroups) {
  const int n = VariableCount();
  const bool sd = CheckBoxInputShowStandardDevCol->isChecked();
  // Header texts are cells too. Without the block, writing them would raise cellChanged and clear
  // the results.
  const QSignalBlocker block(StringGridInputValues);
  // Row numbers, n variables, Y and perhaps the deviation: two variables with deviations give 5
  // columns, with Y in column 3 and the deviation in column 4.
  StringGridInputValues->SetColCount(n + (sd ? 3 : 2));
  for (int k = 1; k <= n; ++k)
    StringGridInputValues->SetCells(k, 0, n == 1 ? "X" : "X" + std::to_string(k));
  StringGridInputValues->SetCells(n + 1, 0, "Y");
  if (sd) StringGridInputValues->SetCells(n + 2, 0, "Std. Dev.");
  if (!RebuildModelGroups) return;
  // Remembered so that leaving the edit with an unchanged number does not rebuild the list and
  // lose the ticks.
  FShownVariables = n;
  PopupMenuGroups->clear();
  const auto menu = CurveFitGroupMenu(n);
  for (std::size_t i = 0; i < menu.size(); ++i) {
    QAction* a = PopupMenuGroups->addAction(Q(menu[i]));
    // The first entry is the group of user models; the predefined groups after it are numbered
    // from 0.
    a->setObjectName(i == 0 ? QString("GroupMenuItemUser") : QString("GroupMenuItem%1").arg(i - 1));
    a->setCheckable(true);
    a->setChecked(true);
    connect(a, &QAction::triggered, this, [this] { FillModelList(); });
  }
  FillModelList();
}

// Refills the list with the models of the checked groups. All ticks are lost, so a caller that
// wants them kept has to set them again, as ApplyProject does.
void TFormDataFit::FillModelList() {
  ListViewModels->clear();
  ListViewModelID.clear();
  for (const auto& r : CurveFitModelList(VariableCount(), UserDefinedModels, GroupChecks())) {
    auto* item = new QTreeWidgetItem({Q(r.Caption), Q(r.Description)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    ListViewModels->addTopLevelItem(item);
    // Runs parallel to the rows of the list: entry j is the ID of row j, which
    // ButtonStartRegressionClick uses to find the equation.
    ListViewModelID.push_back(r.ID);
  }
}

// Checks the number when the edit is left. False means that the user was told and the focus went
// back to the edit, with the grid left as it was.
bool TFormDataFit::EditNumberOfIndependentVariablesExit() {
  const std::string t = S(EditNumberOfIndependentVariables->text());
  if (t.empty()) {
    Tell("Enter number of independent variables", TPromptKind::Information);
    EditNumberOfIndependentVariables->setFocus();
    return false;
  }
  if (!CurveFitVariableCount(t)) {
    Tell("Must be between 1 and 50", TPromptKind::Warning);
    EditNumberOfIndependentVariables->setFocus();
    return false;
  }
  // Leaving the edit without a new number keeps the list and its ticks.
  if (*CurveFitVariableCount(t) != FShownVariables) UpdateInputGrid(true);
  return true;
}

// Called with false whenever an input or option changes that the shown fits depend on. With true
// it does nothing.
void TFormDataFit::UpdateMenuStartStopCalc(bool EndCalc) {
  if (EndCalc) return;
  // The results of a running fit belong to the inputs it started with; they are dropped when it
  // ends (the worker holds its own copy of the data).
  GroupBoxOutput->hide();
  Results.Clear();
  // These numbers are indices into Results and must go with them. The selection box may still hold
  // its entries, so its handlers compare their index with the size of this vector before using it.
  MemoRankedFitNo.clear();
}

void TFormDataFit::SetAllTicks(bool Ticked) {
  for (int i = 0; i < ListViewModels->topLevelItemCount(); ++i)
    ListViewModels->topLevelItem(i)->setCheckState(0, Ticked ? Qt::Checked : Qt::Unchecked);
}

// Switches everything that depends on whether a regression runs, including the Close button that
// guards the log window.
void TFormDataFit::SetRunControls(bool RunningNow) {
  ButtonStartRegression->setEnabled(!RunningNow);
  MainMenuStartCalculation->setEnabled(!RunningNow);
  ButtonStopRegression->setEnabled(RunningNow);
  MainMenuStopCalculation->setEnabled(RunningNow);
  // F5 starts when idle and stops during a run. The key is moved rather than shared, since Qt
  // treats one key on two enabled actions as ambiguous and triggers neither.
  MainMenuStartCalculation->setShortcut(RunningNow ? QKeySequence() : QKeySequence(Qt::Key_F5));
  MainMenuStopCalculation->setShortcut(RunningNow ? QKeySequence(Qt::Key_F5) : QKeySequence());
  FormDataFitShowLog->ButtonClose->setEnabled(!RunningNow);
}

// Collects the ticked models and the grid's data, clears what the last run left and hands the jobs
// to a new worker. It returns once the worker is started; PollRun does the rest. Without a ticked
// model or with unusable data no worker is made.
void TFormDataFit::ButtonStartRegressionClick() {
  if (Running()) return;
  if (!FocusStartControl()) return;
  GroupBoxOutput->hide();
  std::vector<int> ticked;
  for (int j = 0; j < ListViewModels->topLevelItemCount(); ++j)
    if (ListViewModels->topLevelItem(j)->checkState(0) == Qt::Checked) ticked.push_back(j);
  if (ticked.empty()) {
    Tell("No models selected", TPromptKind::Information);
    return;
  }
  ListViewOutput->clear();
  FormDataFitShowLog->ListViewLog->clear();
  // Clearing the log deleted its items, so the pointers kept to them must go at the same time.
  FLogRows.clear();
  ComboBoxOutputFitSelection->clear();
  Results.Clear();
  MemoRankedFitNo.clear();
  const int n = VariableCount();
  // The X edits belong to the number of variables of the last run, so they are deleted and made
  // again for the present one.
  for (auto* l : LabelArrayXValuesForEval) delete l;
  for (auto* e : EditArrayXValuesForEval) delete e;
  LabelArrayXValuesForEval.clear();
  EditArrayXValuesForEval.clear();
  LabelStatusBar2->setText("Defining data");
  LabelStatusBar2->show();
  LabelStatusBar3->show();
  ProgressBarTotal->show();
  ProgressBarTotal->setValue(0);
  for (int i = 0; i < n; ++i) {
    auto* l = new QLabel("X" + QString::number(i + 1), GroupBoxEvalInput);
    l->setObjectName(QString("LabelXValueForEval%1").arg(i));
    // Label and edit of variable i share a row, with rows 24 pixels apart.
    l->move(16, 24 * i + 25);
    l->show();
    auto* e = new QLineEdit(GroupBoxEvalInput);
    e->setObjectName(QString("EditXValueForEval%1").arg(i));
    e->setGeometry(50, 24 * i + 22, 120, 22);
    e->show();
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditArrayXValuesForEvalExit(e); });
    LabelArrayXValuesForEval.push_back(l);
    EditArrayXValuesForEval.push_back(e);
  }
  // The button sits 50 pixels below the top of the last edit: at 72 for one variable and at 120
  // for three. The minimum height grows by the same step so that the button stays visible.
  ButtonEvaluate->move(50, 24 * (n - 1) + 22 + 50);
  GroupBoxEvalInput->setMinimumHeight(24 * (n - 1) + 22 + 90);
  ListViewOutput->SetColumns(
      std::vector<std::string>(std::begin(kRankingColumns), std::end(kRankingColumns)));

  // The data.
  std::vector<std::vector<std::string>> cells(
      static_cast<std::size_t>(StringGridInputValues->RowCount()));
  // The whole grid is copied as text, with the header row and the row number column, so
  // ReadCurveFitInput sees the same row and column positions as the user.
  for (int r = 0; r < StringGridInputValues->RowCount(); ++r)
    for (int c = 0; c < StringGridInputValues->ColCount(); ++c)
      cells[static_cast<std::size_t>(r)].push_back(StringGridInputValues->Cells(c, r));
  TCurveFitInput input;
  const bool sd = CheckBoxInputShowStandardDevCol->isChecked();
  // An empty text means that the data were accepted; otherwise it is the message for the user and
  // nothing is started.
  const std::string problem = ReadCurveFitInput(cells, n, sd, input);
  if (!problem.empty()) {
    LabelStatusBar2->hide();
    Tell(problem, TPromptKind::Error);
    return;
  }
  FRunHadSD = sd;
  FJobs.clear();
  for (int j : ticked) {
    TCurveFitJob job;
    // The number is the list row counted from 1. It is shown in the ranking, and ReRankFits uses
    // it to find the row of a fit, so it has to be unique within a run.
    job.ModelNumber = j + 1;
    job.ModelID = ListViewModelID[static_cast<std::size_t>(j)];
    job.Caption = S(ListViewModels->topLevelItem(j)->text(0));
    // Positive IDs are predefined models. Zero and negative ones are user models, with the index
    // as the negated ID: 0 is the first and -2 the third.
    if (job.ModelID > 0) {
      // The dimension passed counts Y as well, hence one more than the number of variables.
      job.Equation = PredefinedModelEquation(n + 1, job.ModelID);
    } else {
      const auto& u = UserDefinedModels[static_cast<std::size_t>(-job.ModelID)];
      job.Equation = u.Equation;
      // User models bring their own initial estimates. For predefined models the list stays empty
      // here.
      job.Parameters = u.FittingParameters;
    }
    FJobs.push_back(std::move(job));
  }
  LabelStatusBar2->setText("Defining model");
  FormDataFitShowLog->show();
  FSolvedThisRun = 0;
  FDoneThisRun = 0;
  FStopAsked = false;
  // Kept with the results, so the details of these fits are built with the deviation setting of
  // their run even if the check box is changed later.
  Results.HadSD = sd;
  // FJobs stays in the window for the whole run, because the worker's events refer to a job by its
  // index in it.
  FWorker = MakeWorker<TCurveFitWorker>(FJobs, n, Options, MakeCurveFitData(input));
  SetRunControls(true);
  FWorker->Start();
  FPoll.start();
}

// Only asks for the stop. The run counts as ended when PollRun finds the worker finished, and
// until then the disabled controls keep the user from asking again.
void TFormDataFit::ButtonStopRegressionClick() {
  ButtonStopRegression->setEnabled(false);
  MainMenuStopCalculation->setEnabled(false);
  FStopAsked = true;
  if (FWorker) FWorker->StopWhenPossible.store(true);
}

void TFormDataFit::AddRankingRow(int k) {
  std::vector<std::string> cells{"??", std::to_string(Results.ModelNumber(k)), Results.Caption(k)};
  for (auto& t : RankingStatisticTexts(Results.Fit(k))) cells.push_back(t);
  ListViewOutput->AddRow(cells);
}

// Takes the events gathered since the last call, updates the log, the ranking and the progress,
// and closes the run once the worker has finished. Both the timer and WaitForRun call it, and
// without a worker it does nothing.
void TFormDataFit::PollRun() {
  if (!FWorker) return;
  // Read before the events are taken. In the other order the worker could post its last event and
  // finish between the two steps, and that event would be lost with the worker.
  const bool finished = FWorker->IsFinished();
  for (auto& e : FWorker->TakeEvents()) {
    const TCurveFitJob& job = FJobs[static_cast<std::size_t>(e.Job)];
    if (e.Started) {
      LabelStatusBar2->setText("Fitting Model: Iteration 0");
      auto* row = new QTreeWidgetItem({Q(job.Caption), "Fitting Model...", "0"});
      FormDataFitShowLog->ListViewLog->addTopLevelItem(row);
      // The last row belongs to the model being fitted. This depends on the events arriving one
      // job after the other, each start before its own end.
      FLogRows.push_back(row);
      continue;
    }
    ++FDoneThisRun;
    QTreeWidgetItem* row = FLogRows.empty() ? nullptr : FLogRows.back();
    // A job that ended without a usable fit has either no fit object or one that is not solved.
    // Such a job gets a red log line and no place in the ranking.
    if (e.Fit && e.Fit->Solved()) {
      if (row) {
        row->setText(1, "Solved");
        row->setText(2, QString::number(e.Fit->Iterations()));
      }
      // The fit moves into the results, so anything needed from the event's pointer, such as the
      // iteration count above, has to be read before this line.
      Results.Add(std::move(e.Fit), job.ModelNumber, job.Caption);
      AddRankingRow(Results.Count() - 1);
      // The ranks are worked out again after each solved model, so the ranking is already usable
      // while the run goes on.
      ReRankFits();
      ListViewOutput->AdjustColumnWidthOfListView();
      if (Results.Count() == 1) GroupBoxOutput->show();
    } else if (row) {
      row->setText(1, Q(e.Message.empty() ? std::string("Fit not solved") : e.Message));
      row->setForeground(1, QBrush(Qt::red));
      row->setText(2, "");
    }
    // Failed models count as done too. With 3 of 8 models done this is 37.5, rounded to 38; the
    // lower bound of 1 keeps the division valid for an empty job list.
    ProgressBarTotal->setValue(static_cast<int>(
        std::lround(100.0 * FDoneThisRun / std::max(1, static_cast<int>(FJobs.size())))));
  }
  if (finished) {
    const bool stopped = FStopAsked;
    // A run that the user stopped is not reported as a failure, even though it did not complete.
    const std::string failure = FWorker->CalcSuccesFull.load() || stopped
                                    ? std::string()
                                    : std::string("The regression run failed");
    FWorker->MarkResultsPicked();
    // The worker is released and the timer stopped before EndRun, which may open a message box.
    // Events handled while that box is open then find no run left to poll.
    FWorker.reset();
    FPoll.stop();
    EndRun(stopped, failure);
  }
}

// Brings the window back to its idle state. A stopped run hides both the output and the log, while
// a completed one shows the best ranked fit if any model was solved.
void TFormDataFit::EndRun(bool Stopped, const std::string& Failure) {
  SetRunControls(false);
  LabelStatusBar2->hide();
  ProgressBarTotal->setValue(100);
  if (Stopped) {
    GroupBoxOutput->hide();
    FormDataFitShowLog->hide();
    return;
  }
  ListViewOutput->SortColumn = 0;
  ListViewOutput->SortColumnAscDesc = 0;
  ListViewOutput->ColumnClick(0);
  if (ComboBoxOutputFitSelection->count() > 0) {
    // Entry 0 is the fit ranked first. Setting the index in code does not call the handler, so the
    // details are filled by the next line.
    ComboBoxOutputFitSelection->setCurrentIndex(0);
    ComboBoxOutputFitSelectionChange();
    GroupBoxOutput->show();
  } else {
    GroupBoxOutput->hide();
  }
  // Told last, so the controls and the output are already in their final state while the box is
  // open.
  if (!Failure.empty()) Tell(Failure, TPromptKind::Error);
}

// Blocks the caller until the run has ended while still handling window events, in slices of at
// most 20 ms. It polls by itself, and the loop ends when PollRun has released the worker.
void TFormDataFit::WaitForRun() {
  while (FWorker) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    PollRun();
  }
}

void TFormDataFit::UpdateRankOrderLabel() {
  LabelRankOrder->setText(QString("Ranked by: ") + RankOrderCaption(Options.SortOrder));
}

// Orders the fits by the chosen statistic and rebuilds all that shows the order: the list of fit
// numbers, the rank column and the selection box. The fit that was selected stays selected even if
// its rank changed.
void TFormDataFit::ReRankFits() {
  // Done before the early return, so the label names the new order even when there are no fits
  // yet.
  UpdateRankOrderLabel();
  if (Results.Count() == 0) return;
  // The selection is remembered as a fit number, since positions change. With numbers 2, 0, 1 and
  // the second entry selected, fit 0 is remembered; if the new order is 0, 2, 1, entry 0 is
  // selected afterwards.
  int remembered = -1;
  const int cur = ComboBoxOutputFitSelection->currentIndex();
  if (cur >= 0 && cur < static_cast<int>(MemoRankedFitNo.size()))
    remembered = MemoRankedFitNo[static_cast<std::size_t>(cur)];
  Results.ReRank(Options.SortOrder);
  MemoRankedFitNo.clear();
  for (int r = 0; r < Results.RankedFitCount(); ++r)
    MemoRankedFitNo.push_back(Results.RankedFit(r));
  // Rank captions of the ranking rows (found by model number).
  for (int i = 0; i < ListViewOutput->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewOutput->topLevelItem(i);
    // The user may have sorted the ranking by any column, so a row's position says nothing about
    // its fit and the model number in column 1 is used.
    const int number = item->text(1).toInt();
    for (int k = 0; k < Results.Count(); ++k)
      if (Results.ModelNumber(k) == number) item->setText(0, QString::number(Results.RankOf(k)));
  }
  // Clearing and refilling the box moves its index several times; none of these steps should reach
  // a handler.
  const QSignalBlocker block(ComboBoxOutputFitSelection);
  ComboBoxOutputFitSelection->clear();
  int select = -1;
  for (std::size_t r = 0; r < MemoRankedFitNo.size(); ++r) {
    ComboBoxOutputFitSelection->addItem(Q(Results.Caption(MemoRankedFitNo[r])));
    if (MemoRankedFitNo[r] == remembered) select = static_cast<int>(r);
  }
  ComboBoxOutputFitSelection->setCurrentIndex(select);
  // The first solved fit is selected at once so that the detail page is not empty. With more fits
  // the user's choice stands, or none if nothing was selected.
  if (ComboBoxOutputFitSelection->count() == 1) {
    ComboBoxOutputFitSelection->setCurrentIndex(0);
    ComboBoxOutputFitSelectionChange();
    ComboBoxOutputTypeChange();
  }
}

void TFormDataFit::FillGrid(TVelmarStringGrid* Grid, const std::vector<std::string>& Header,
                            const std::vector<std::vector<std::string>>& Rows) {
  // The header takes row 0, so the data of row r go to grid row r + 1. The sizes are set before
  // any cell is written.
  Grid->SetRowCount(static_cast<int>(Rows.size()) + 1);
  Grid->SetColCount(static_cast<int>(Header.size()));
  for (int c = 0; c < static_cast<int>(Header.size()); ++c)
    Grid->SetCells(c, 0, Header[static_cast<std::size_t>(c)]);
  for (std::size_t r = 0; r < Rows.size(); ++r)
    for (std::size_t c = 0; c < Rows[r].size(); ++c)
      Grid->SetCells(static_cast<int>(c), static_cast<int>(r) + 1, Rows[r][c]);
  // A header is fixed only if at least one data row follows it.
  if (Grid->RowCount() > 1) Grid->SetFixedRows(1);
  Grid->AdjustColumnWidthOfStringGrid();
}

// Fills the tables and all six series for the selected fit in one go, so that changing the kind of
// output afterwards only switches visibility.
void TFormDataFit::ComboBoxOutputFitSelectionChange() {
  const int item = ComboBoxOutputFitSelection->currentIndex();
  if (item < 0 || item >= static_cast<int>(MemoRankedFitNo.size())) return;
  const TNonlinearRegression& fit = Results.Fit(MemoRankedFitNo[static_cast<std::size_t>(item)]);
  const int n = fit.IndependentVariableCount();
  EditEvalY->clear();
  // The deviation setting comes from the run that made the fit, not from the check box, which may
  // have changed since.
  const TFitDetails d = BuildFitDetails(fit, n, Results.HadSD);
  FillGrid(StringGridRegressionVariableResults, d.VariableHeader, d.VariableRows);
  FillGrid(StringGridRegressionDataTableResults, d.DataHeader, d.DataRows);
  SetPoints(SeriesInputData, d.InputData);
  SetPoints(SeriesPredictionCurve, d.PredictionCurve);
  SetPoints(SeriesResiduals, d.Residuals);
  SetPoints(SeriesResidualsZero, d.ResidualsZero);
  SetPoints(SeriesResidualsProb, d.ResidualsProb);
  SetPoints(SeriesResidualsProb45, d.ResidualsProb45);
  // The model may have no value at some points of the curve. One message names the first of them
  // and counts the others: three failed points read "at X = ... and at 2 more points".
  if (!d.FailedCurveX.empty()) {
    std::string m = "Error evaluating model at X = " + FloatToStrGeneral(d.FailedCurveX.front());
    if (d.FailedCurveX.size() > 1)
      m += " and at " + std::to_string(d.FailedCurveX.size() - 1) + " more points of the curve";
    Tell(m, TPromptKind::Warning);
  }
  ComboBoxOutputTypeChange();
}

// Shows the panel of the chosen output and, for the three chart types, makes the matching pair of
// series visible and names the axes. It needs no data of its own, so the constructor can call it
// before any run.
void TFormDataFit::ComboBoxOutputTypeChange() {
  const int t = ComboBoxOutputType->currentIndex();
  // With one variable the charts run over X. With several there is no single X axis, so calculated
  // values are shown against observed ones and residuals against the data number.
  const bool one = VariableCount() == 1;
  const QWidget* panels[6] = {PanelRegressionVariableResults,
                              PanelDataTable,
                              PanelOutputGraph,
                              PanelOutputGraph,
                              PanelOutputGraph,
                              PanelEvaluate};
  if (t >= 0 && t < 6) PanelStack->setCurrentWidget(const_cast<QWidget*>(panels[t]));
  // Hiding all series first means each branch below names only the two it needs.
  for (QCPGraph* g : {SeriesInputData, SeriesPredictionCurve, SeriesResiduals, SeriesResidualsZero,
                      SeriesResidualsProb, SeriesResidualsProb45})
    g->setVisible(false);
  auto show = [](QCPGraph* a, QCPGraph* b) {
    a->setVisible(true);
    b->setVisible(true);
  };
  if (t == 2) {
    show(SeriesInputData, SeriesPredictionCurve);
    ChartOutput->xAxis->setLabel(one ? "X" : "Observed Y");
    ChartOutput->yAxis->setLabel(one ? "Y" : "Calculated Y");
  } else if (t == 3) {
    show(SeriesResiduals, SeriesResidualsZero);
    ChartOutput->xAxis->setLabel(one ? "X" : "Data No.");
    ChartOutput->yAxis->setLabel("Residual (Yobs - Ycalc)");
  } else if (t == 4) {
    show(SeriesResidualsProb, SeriesResidualsProb45);
    ChartOutput->xAxis->setLabel("Normal N(0,1) Statistic Medians");
    ChartOutput->yAxis->setLabel("Normalized Residuals");
  }
  for (int i = 0; i < ChartOutput->legend->itemCount(); ++i) {
    auto* li = qobject_cast<QCPPlottableLegendItem*>(ChartOutput->legend->item(i));
    // The legend would otherwise go on listing the hidden series. Entries that do not belong to a
    // plottable are left alone.
    if (li) li->setVisible(li->plottable()->visible());
  }
  // Passing true limits the scaling to visible series, so the ranges of the hidden ones do not
  // squeeze the plot.
  ChartOutput->rescaleAxes(true);
  ChartOutput->replot();
}

void TFormDataFit::EditArrayXValuesForEvalExit(QLineEdit* Edit) {
  // The warning box of a refused value takes the focus, which ends the edit again: that second
  // end is not checked.
  if (checkingX_) return;
  // Set only around the check, so the flag stands just while a message box from it can be open.
  checkingX_ = true;
  ValidateFloatEdit(Edit, false, false, false, false, false, 0.0, 0.0);
  checkingX_ = false;
}

void TFormDataFit::ButtonEvaluateClick() {
  const int item = ComboBoxOutputFitSelection->currentIndex();
  if (item < 0 || item >= static_cast<int>(MemoRankedFitNo.size())) return;
  const TNonlinearRegression& fit = Results.Fit(MemoRankedFitNo[static_cast<std::size_t>(item)]);
  std::vector<double> x;
  // All edits are tested for being empty before the first one is converted, so a missing value is
  // reported ahead of a malformed one.
  for (QLineEdit* e : EditArrayXValuesForEval) {
    if (e->text().trimmed().isEmpty()) return Tell("X-values not given", TPromptKind::Error);
  }
  for (QLineEdit* e : EditArrayXValuesForEval) {
    QString t = e->text();
    // A decimal comma is accepted: "3,5" is read as 3.5. The edit itself is not changed, and an
    // error message quotes the text as typed.
    t.replace(',', '.');
    const auto v = TryTypedStrToFloat(S(t));
    if (!v || !std::isfinite(*v))
      return Tell("'" + S(e->text()) + "' is not a valid floating point value", TPromptKind::Error);
    x.push_back(*v);
  }
  // A model can fail at particular X values. The error is shown, and the Y field keeps its earlier
  // content.
  try {
    EditEvalY->setText(Q(FloatToStrGeneral(fit.Evaluate(x))));
  } catch (const EMarelogError& e) {
    Tell(e.what(), TPromptKind::Error);
  }
}

void TFormDataFit::ButtonAdvancedOptionsClick() {
  // Made anew for each click and deleted when closed, so its edits start from the current options.
  // It is shown without waiting, so its changes come back through the window's methods rather than
  // a return value.
  auto* dlg = new TFormMoreOptionsDataFit(this);
  dlg->setWindowModality(Qt::ApplicationModal);
  dlg->show();
}

void TFormDataFit::ButtonDefineUserModelClick() {
  FormUserModelDefinition->RefreshModelList();
  FormUserModelDefinition->exec();
  // Models may have been added, renamed or removed, so the list is filled again after the dialog,
  // which also clears the ticks.
  FillModelList();
}

// Gathers all that a project stores: inputs, user models, group checks, ticks and options. Results
// are not part of it, so an opened project has to be run again.
TCurveFitProject TFormDataFit::ProjectState() const {
  TCurveFitProject p;
  p.NumberText = S(EditNumberOfIndependentVariables->text());
  p.ShowSD = CheckBoxInputShowStandardDevCol->isChecked();
  p.RowCount = StringGridInputValues->RowCount();
  p.ColCount = StringGridInputValues->ColCount();
  // Header row and row numbers are left out, as they can be rebuilt. A grid of 50 rows and 3
  // columns gives 49 rows of 2 texts, and ApplyProject reads the cells with the same shift.
  for (int r = 1; r < p.RowCount; ++r) {
    std::vector<std::string> row;
    for (int c = 1; c < p.ColCount; ++c) row.push_back(StringGridInputValues->Cells(c, r));
    p.Cells.push_back(std::move(row));
  }
  p.UserModels = UserDefinedModels;
  p.GroupChecks = GroupChecks();
  for (int j = 0; j < ListViewModels->topLevelItemCount(); ++j)
    p.Ticks.push_back(ListViewModels->topLevelItem(j)->checkState(0) == Qt::Checked);
  p.Options = Options;
  return p;
}

void TFormDataFit::WriteProjectBinary(TMyFileStream& s) { WriteCurveFitPayload(s, ProjectState()); }
void TFormDataFit::WriteProjectText(TTextFile& F) {
  TCurveFitProject p = ProjectState();
  p.FileName = SavingFileName();  // line 5: the binary form has it in the header
  WriteCurveFitPayloadText(F, p);
}

void TFormDataFit::ReadProjectBinary(TMyFileStream& s, double Version) {
  TCurveFitProject p;
  // The payload is read into a local record, so if the read throws, the window still holds its
  // previous state.
  ReadCurveFitPayload(s, Version, VariableCount(), p);
  ApplyProject(p);
}

void TFormDataFit::ReadProjectText(TTextFile& F, double) {
  TCurveFitProject p;
  ReadCurveFitPayloadText(F, VariableCount(), p);
  ApplyProject(p);
}

// Puts a project on screen. The order matters: the number of variables decides the groups, groups
// and user models decide the rows of the model list, and the ticks are matched to those rows by
// position.
void TFormDataFit::ApplyProject(const TCurveFitProject& P) {
  UpdateMenuStartStopCalc(false);
  {
    // Without these blocks the two changes would run their handlers while the grid still belongs
    // to the previous project.
    const QSignalBlocker b1(EditNumberOfIndependentVariables);
    const QSignalBlocker b2(CheckBoxInputShowStandardDevCol);
    EditNumberOfIndependentVariables->setText(Q(P.NumberText));
    CheckBoxInputShowStandardDevCol->setChecked(P.ShowSD);
  }
  // Set before the next call, which fills the model list from it.
  UserDefinedModels = P.UserModels;
  UpdateInputGrid(true);
  {
    const QSignalBlocker block(StringGridInputValues);
    StringGridInputValues->SetRowCount(P.RowCount);
    StringGridInputValues->SetColCount(P.ColCount);
    // Relies on the record holding one text for each cell outside the header row and the number
    // column, because the lookups below are not range checked.
    for (int r = 1; r < P.RowCount; ++r) {
      StringGridInputValues->SetCells(0, r, std::to_string(r));
      for (int c = 1; c < P.ColCount; ++c)
        StringGridInputValues->SetCells(
            c, r, P.Cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]);
    }
  }
  // Writes the headers again and brings the column count back in line with the variables and the
  // deviation column, after the sizes were taken from the project.
  UpdateInputGrid(false);
  const auto actions = PopupMenuGroups->actions();
  // A record with fewer flags than the menu has entries leaves the remaining groups checked, as
  // UpdateInputGrid made them.
  for (int i = 0; i < actions.size() && i < static_cast<int>(P.GroupChecks.size()); ++i)
    actions[i]->setChecked(P.GroupChecks[static_cast<std::size_t>(i)]);
  // The group checks set above do not refill the list by themselves. The list must have its final
  // rows before the ticks are set, or they would land on other models.
  FillModelList();
  for (int j = 0; j < ListViewModels->topLevelItemCount() && j < static_cast<int>(P.Ticks.size());
       ++j)
    ListViewModels->topLevelItem(j)->setCheckState(
        0, P.Ticks[static_cast<std::size_t>(j)] ? Qt::Checked : Qt::Unchecked);
  Options = P.Options;
  // The label shows the ranking order from the options, so it has to follow their replacement.
  UpdateRankOrderLabel();
}
