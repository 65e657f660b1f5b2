/*
 * Lets the user edit the time series options in a tabbed dialog driven by one table, in which each
 * entry ties a named control to the option fields it shows. The constructor creates the controls
 * from the table and places them by name; SetMoreOptionsValues fills them from Options, so it has
 * to run after Options is set. Apply and Save both pass through Gather, which checks the edits and
 * collects a new set of options, and TakeOver then puts that set in place. Save also writes to the
 * settings store before that. A refusal at any point leaves the dialog open and the options as
 * they were.
 */
#include "analysis/timeseries/forms/form_more_options_timeseries.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/timeseries/forms/timeseries_options_store.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/options_dialog_layout.h"
#include "ui/forms/ui_prompt.h"

namespace {

using O = TTimeSeriesOptions;
// The kind decides how a field is shown. Float shows the number as it is, Percent shows a fraction
// times 100, and AutoInt shows an integer or the word Automatic. Block is a list with Automatic at
// index 0 and the block sizes after it, Order is a list whose index is the value less one, and in
// Combo the index is the value itself.
enum class K { Check, Float, Percent, AutoInt, Block, Combo, Order };

// The check an edit runs when it loses the focus, and that Apply and Save run again on every
// edit. The minimum is always checked; the maximum is always exclusive.
struct TEditRule {
  bool Integer = false;
  bool AllowAutomatic = false;
  // Decides whether the minimum itself is accepted: kAboveZero refuses 0, kOverlapPercent takes
  // it.
  bool MinInclusive = false;
  double Min = 0.0;
  // While this is false, Max is only a placeholder and sets no limit.
  bool CheckMax = false;
  double Max = 0.0;
};

// The values are matched to the fields of TEditRule by position, so moving a field there changes
// the meaning of these rules without a compiler error.
const TEditRule kAboveZero{false, false, false, 0.0};
const TEditRule kAboveOne{false, false, false, 1.0};
// The limits are in percent, as the user types them, while the option holds a fraction. An overlap
// of 0 or 99 passes, 100 does not, and 99 is stored as 0.99.
const TEditRule kOverlapPercent{false, false, true, 0.0, true, 100.0};
const TEditRule kTaperPercent{false, false, true, 0.0, true, 50.0};
// Filter constants are checked as numbers here; Apply converts them strictly as integers.
const TEditRule kZeroOrAboveOrAutomatic{false, true, true, 0.0};
// Unlike the filter constants, a typed 0 is refused here.
const TEditRule kAboveZeroOrAutomatic{false, true, false, 0.0};
// Whole numbers from 16 upwards, or Automatic.
const TEditRule kHilbertLength{true, true, true, 16.0};

// Checks a text without touching an edit or showing a warning, so CollectOptions can use it on a
// const dialog. Its arguments must stay the same as those of ValidateEdit: Gather decides with
// this function and leaves the warning to the other, so if the two differed it could refuse a text
// without telling the user why.
TEditCheck CheckText(const TEditRule& r, const QString& text) {
  const std::string t = text.toStdString();
  // The bounds of an integer rule are cut to whole numbers, 16.0 to 16, so such a rule should be
  // given whole bounds.
  if (r.Integer)
    return CheckIntegerEditText(t, r.AllowAutomatic, true, r.CheckMax, r.MinInclusive, false,
                                static_cast<std::int32_t>(r.Min), static_cast<std::int32_t>(r.Max));
  return CheckFloatEditText(t, r.AllowAutomatic, true, r.CheckMax, r.MinInclusive, false, r.Min,
                            r.Max);
}

// Rewrites the text (',' to '.'), shows the warning and returns the focus to the edit.
void ValidateEdit(QLineEdit* e, const TEditRule& r) {
  if (r.Integer)
    ValidateIntegerEdit(e, r.AllowAutomatic, true, r.CheckMax, r.MinInclusive, false,
                        static_cast<std::int32_t>(r.Min), static_cast<std::int32_t>(r.Max));
  else
    ValidateFloatEdit(e, r.AllowAutomatic, true, r.CheckMax, r.MinInclusive, false, r.Min, r.Max);
}

// One control of the dialog: its kind, name, caption (check boxes), option fields and the check
// of its text (edits).
struct TControlSpec {
  K Kind;
  // Key in Controls and Qt object name at once. It has to be unique, because a second control of
  // the same name would replace the first one in the map.
  std::string Name;
  QString Caption;
  // Only the pointers that the kind needs are set: Flag for Check, Real for Float and Percent, Int
  // for Combo and Order, and both Flag and Int for AutoInt and Block. The others stay null and
  // must not be followed.
  bool O::*Flag = nullptr;
  std::int32_t O::*Int = nullptr;
  double O::*Real = nullptr;
  QStringList Items = {};
  TEditRule Rule = {};
};

const QStringList kScale{"In Model Scale", "In Prototype Scale"};
const QStringList kMinMax{"Minimum", "Maximum"};
// Powers of two from 16 to 65536. Entry k appears at index k + 1 of the list box, because index 0
// is Automatic; the loop in SetMoreOptionsValues repeats the count of 13.
const std::int32_t kBlocks[13] = {16,   32,   64,   128,   256,   512,  1024,
                                  2048, 4096, 8192, 16384, 32768, 65536};

// Names the kinds shown in a line edit. A new kind of edit has to be added here, or Gather would
// skip its check and CollectOptions would read an empty text for it.
bool IsEdit(const TControlSpec& s) {
  return s.Kind == K::Float || s.Kind == K::Percent || s.Kind == K::AutoInt;
}

// The controls in the order Apply takes them over.
std::vector<TControlSpec> Specs() {
  // The order also decides which faulty edit the user hears of first, since Gather and
  // CollectOptions stop at the first one they refuse.
  std::vector<TControlSpec> s;
  auto check = [&](const std::string& n, const char* c, bool O::*f) {
    s.push_back({K::Check, n, QString::fromUtf8(c), f});
  };
  // Without a rule of its own a number has to be above zero.
  auto real = [&](const std::string& n, double O::*f, const TEditRule& rule = kAboveZero) {
    s.push_back({K::Float, n, {}, nullptr, nullptr, f, {}, rule});
  };
  auto percent = [&](const std::string& n, double O::*f, const TEditRule& rule) {
    s.push_back({K::Percent, n, {}, nullptr, nullptr, f, {}, rule});
  };
  auto automatic = [&](const std::string& n, bool O::*flag, std::int32_t O::*f,
                       const TEditRule& rule) {
    s.push_back({K::AutoInt, n, {}, flag, f, nullptr, {}, rule});
  };
  auto combo = [&](const std::string& n, std::int32_t O::*f, QStringList items) {
    s.push_back({K::Combo, n, {}, nullptr, f, nullptr, items});
  };
  // One side of the band-pass filter: Pass "High" or "Low", with its cut-off bound "Low" or "Top".
  auto cutOff = [&](const std::string& g, const std::string& pass, const std::string& bound,
                    bool O::*dep, double O::*factor, bool O::*ind, double O::*limit,
                    std::int32_t O::*scale, std::int32_t O::*minMax) {
    // Names are put together from the group and the side. For "Forces", "High" and "Low" the
    // factor's edit is EditCutOffLowBoundLimitFactorForces and the last list is
    // ComboBoxHighpassMinMaxForces, with a small p in "pass". The constructor builds the same
    // names again when it lays out the pages, so a change of spelling has to be made in both
    // places.
    check("CheckBox" + pass + "Passfp" + g, "Spectra dependent [Hz]", dep);
    real("EditCutOff" + bound + "BoundLimitFactor" + g, factor);
    check("CheckBox" + pass + "PassGenerel" + g, "Spectra independent [Hz]", ind);
    real("EditCutOff" + bound + "BoundLimit" + g, limit);
    combo("ComboBox" + pass + "Pass" + g, scale, kScale);
    combo("ComboBox" + pass + "passMinMax" + g, minMax, kMinMax);
  };
  auto bandpass = [&](const std::string& g, bool O::*allow, const TBandPassFields<O>& m) {
    check("CheckBoxBandpassAllowPointsToBeSkipped" + g,
          "Allow few data points to be skipped in the end of the data file (faster)", allow);
    // A high-pass filter cuts below the low bound and a low-pass filter above the top bound, hence
    // the pairs "High" with "Low" and "Low" with "Top". The group's field table m supplies the
    // member pointers, so the three groups share this code and differ only in that table.
    cutOff(g, "High", "Low", m.DoHighPassFiltfpDependent, m.CutOffLowBoundLimitFactor,
           m.DoHighPassFiltfpIndependent, m.CutOffLowBoundLimit, m.HighPassFiltfpIndependentScale,
           m.HighPassMinMax);
    cutOff(g, "Low", "Top", m.DoLowPassFiltfpDependent, m.CutOffTopBoundLimitFactor,
           m.DoLowPassFiltfpIndependent, m.CutOffTopBoundLimit, m.LowPassFiltfpIndependentScale,
           m.LowPassMinMax);
  };
  // Elevations.
  check("TaskBandpassElevation", "Bandpass Filtering", &O::DoBandPassFiltElevationDefault);
  check("TaskFreqDomainElevation", "Frequency Domain Analysis",
        &O::DoFreqDomainAnalysisElevationDefault);
  check("TaskTimeDomainElevation", "Time Domain Analysis",
        &O::DoTimeDomainAnalysisElevationDefault);
  check("CheckBoxDownSampleElevations",
        "Downsample if sample frequency is above:", &O::EnableDownSamplingElevationsDefault);
  real("EditDownSampleFrequencyElevations", &O::DownSamplingFrequencyElevationsDefault);
  check("CheckBoxShowChDescrpInListViews", "Show channel description in output tables",
        &O::ShowChDescrpInListViews);
  real("EditDensity", &O::DensityDefault);
  check("CheckBoxPresConvCutOffFreqResp", "Cut-Off frequency reponse function when: H(f) * γ >",
        &O::DoPresConvCutOffDefault);
  real("EditPresConvCutOffHValue", &O::PresConvCutOffHValueDefault, kAboveOne);
  check("CheckBoxBandpassPeriodCalcOnlyElevation",
        "Apply only for calculation of periods and down crossings",
        &O::BandpassOnlyForPeriodCalcElevationDefault);
  bandpass("Elevation", &O::BandpassAllowPointsToBeSkippedElevationDefault,
           kElevationDefaultBandPassFields);
  // The caption stays empty because the label comes from the page layout; only check boxes carry
  // their own text.
  s.push_back({K::Block,
               "ComboBoxDataNoInFFTBlockElevation",
               {},
               &O::AutomaticDataNoInFFTBlockDefault,
               &O::DataNoInFFTBlockDefault});
  percent("EditTaperWidthElevation", &O::TaperWidthDefault, kTaperPercent);
  percent("EditOverlapElevation", &O::OverlapDefault, kOverlapPercent);
  s.push_back(
      {K::Order, "ComboBoxOrderRegularWaves", {}, nullptr, &O::RegularAnalysisOrderDefault});
  combo("ComboBoxRegularUOrQ_Zero", &O::RegularUOrQ_ZeroDefault, {"U=0", "q=0"});
  automatic("EditMoreOptionSIRWFilterConstElevation", &O::AutomaticFilterConstElevationDefault,
            &O::FilterConstElevationDefault, kZeroOrAboveOrAutomatic);
  automatic("EditHilbertFilterLengthElevation", &O::AutomaticHilbertFilterLengthDefault,
            &O::HilbertFilterLengthDefault, kHilbertLength);
  automatic("EditTimeWindowGFElevation", &O::AutomaticGFWindowSizeDefault, &O::GFWindowSizeDefault,
            kAboveZeroOrAutomatic);
  // Forces.
  check("TaskBandpassForces", "Bandpass Filtering", &O::DoBandPassFiltForcesDefault);
  check("CheckBoxDownSampleForces",
        "Downsample if sample frequency is above:", &O::EnableDownSamplingForcesDefault);
  real("EditDownSampleFrequencyForces", &O::DownSamplingFrequencyForcesDefault);
  bandpass("Forces", &O::BandpassAllowPointsToBeSkippedForcesDefault, kForcesDefaultBandPassFields);
  real("EditForceDynAmpCorFilterCutOffFactor", &O::ForceDynAmpCorFilterCutOffFactorDefault);
  s.push_back({K::Block,
               "ComboBoxForceDynAmpCorFilterLength",
               {},
               &O::ForceDynAmpCorAutomaticFilterLengthDefault,
               &O::ForceDynAmpCorFilterLengthDefault});
  check("CheckBoxForceDynAmpCorFilterTaperFilter", "Cosine Taper Filter Coefficients",
        &O::ForceDynAmpCorFilterTaperFilterDefault);
  percent("EditForceDynAmpCorFilterTaperWidth", &O::ForceDynAmpCorFilterTaperWidthDefault,
          kTaperPercent);
  automatic("EditMaxForceFilterConst", &O::AutomaticMaxForceFilterConstDefault,
            &O::MaxForceFilterConstDefault, kZeroOrAboveOrAutomatic);
  automatic("EditMinForceFilterConst", &O::AutomaticMinForceFilterConstDefault,
            &O::MinForceFilterConstDefault, kZeroOrAboveOrAutomatic);
  // Run-up and run-down.
  check("TaskBandpassRunUpDown", "Bandpass Filtering", &O::DoBandPassFiltRunUpDownDefault);
  check("CheckBoxDownSampleRunUp",
        "Downsample if sample frequency is above:", &O::EnableDownSamplingRunUpDefault);
  real("EditDownSampleFrequencyRunUp", &O::DownSamplingFrequencyRunUpDefault);
  // The band-pass names of this group end in RunUpDown, its down-sampling names in RunUp. The
  // constructor needs the right ending for each.
  bandpass("RunUpDown", &O::BandpassAllowPointsToBeSkippedRunUpDownDefault,
           kRunUpDownDefaultBandPassFields);
  automatic("EditFilterConstRunUpDown", &O::AutomaticFilterConstRunUpDownDefault,
            &O::FilterConstRunUpDownDefault, kZeroOrAboveOrAutomatic);
  return s;
}

// The table is built on the first call and kept until the program ends, so references to its
// entries stay valid and every function goes through the same order.
const std::vector<TControlSpec>& ControlSpecs() {
  static const std::vector<TControlSpec> k = Specs();
  return k;
}

// Spaces around the word and its case do not matter: " automatic " counts too.
bool IsAutomatic(const QString& t) {
  return t.trimmed().compare("AUTOMATIC", Qt::CaseInsensitive) == 0;
}

// A typed real number, the whole text.
bool ToReal(const QString& t, double& v) {
  // On a text that is not a number v keeps its earlier value, so the caller has to look at the
  // result first.
  const auto typed = TryTypedStrToFloat(t.toStdString());
  if (typed) v = *typed;
  return typed.has_value();
}

// The page is created without a parent; addTab hands it to the tab widget, which then owns it.
QWidget* NewPage(QTabWidget* tabs, const char* caption, int helpContext) {
  auto* page = new QWidget;
  page->setProperty("HelpContext", helpContext);
  tabs->addTab(page, caption);
  return page;
}

// A label that names its control (also in the warnings of the edit).
QLabel* LabelFor(const char* caption, QWidget* control) {
  auto* label = new QLabel(QString::fromUtf8(caption));
  label->setBuddy(control);
  return label;
}

}  // namespace

// Works in two stages: first every control of the table is created without a parent and filed in
// Controls, then the pages fetch the controls by name. Being placed in a layout gives a control
// its parent, and with it its place on the screen and its deletion along with the dialog. A new
// table entry therefore also needs a place on one of the pages.
TFormMoreOptionsTimeSeries::TFormMoreOptionsTimeSeries(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Time Series Analysis - More Options");
  AddHelpKey(this, "timeseries.html#options");
  setObjectName("FormMoreOptionsTimeSeries");
  setProperty("HelpContext", 7350);
  for (const TControlSpec& s : ControlSpecs()) {
    QWidget* w = nullptr;
    switch (s.Kind) {
      case K::Check:
        w = new QCheckBox(s.Caption);
        break;
      case K::Float:
      case K::Percent:
      case K::AutoInt: {
        auto* e = new QLineEdit;
        const TEditRule rule = s.Rule;
        // Qt sends editingFinished when the edit loses the focus and also when Enter is pressed in
        // it. The rule is captured by value, so the check does not depend on the loop variable.
        connect(e, &QLineEdit::editingFinished, this, [e, rule] { ValidateEdit(e, rule); });
        w = e;
        break;
      }
      case K::Block: {
        auto* c = new QComboBox;
        // This first item shifts the sizes by one: 16 is at index 1 and 65536 at index 13.
        c->addItem("Automatic");
        for (std::int32_t b : kBlocks) c->addItem(QString::number(b));
        w = c;
        break;
      }
      case K::Order: {
        auto* c = new QComboBox;
        // The order runs from 1 to 30 while the index starts at 0; SetMoreOptionsValues subtracts
        // the one and CollectOptions adds it again.
        for (int i = 1; i <= 30; ++i) c->addItem(QString::number(i));
        w = c;
        break;
      }
      case K::Combo: {
        auto* c = new QComboBox;
        c->addItems(s.Items);
        w = c;
        break;
      }
    }
    w->setObjectName(QString::fromStdString(s.Name));
    Controls[s.Name] = w;
  }
  // The time domain analysis of forces and run-up always runs: shown checked and fixed.
  for (const char* name : {"TaskTimeDomainForces", "TaskTimeDomainRunUpDown"}) {
    auto* c = new QCheckBox("Time Domain Analysis");
    c->setObjectName(name);
    c->setChecked(true);
    c->setEnabled(false);
    // Filed in Controls so that the task lists can place them, but not part of the table, so they
    // are neither filled from the options nor read back.
    Controls[name] = c;
  }
  for (const char* pair : {"Elevations", "Forces", "RunUp"}) {
    auto* box = CheckOf(std::string("CheckBoxDownSample") + pair);
    auto* edit = EditOf(std::string("EditDownSampleFrequency") + pair);
    // Follows later clicks on the box; the state at loading is set by SetMoreOptionsValues.
    connect(box, &QCheckBox::toggled, edit, &QWidget::setEnabled);
  }

  // The lookup throws on an unknown name, so a misspelt control shows up as soon as the dialog is
  // built and not as a gap on a page.
  auto W = [this](const std::string& name) { return Controls.at(name); };
  // The tasks of one group in a framed list.
  auto taskList = [&](const char* name, std::initializer_list<const char*> items) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* l = new QVBoxLayout(frame);
    for (const char* item : items) l->addWidget(W(item));
    return frame;
  };
  // Fills rows 0 and 1 and lets row 4 take the spare height. The grid is returned so that the
  // caller can use rows 2 and 3, as the elevation page does for the channel descriptions and the
  // density.
  auto tasksPage = [&](QWidget* page, QFrame* tasks, const std::string& downSample) {
    auto* g = new QGridLayout(page);
    g->addWidget(tasks, 0, 0, 1, 2);
    g->addWidget(W("CheckBoxDownSample" + downSample), 1, 0);
    g->addWidget(W("EditDownSampleFrequency" + downSample), 1, 1);
    g->setRowStretch(4, 1);
    return g;
  };
  // High pass and low pass of one group: the spectra dependent factor on fp, the spectra
  // independent frequency with its scale, and which of the two counts when both are on.
  auto passGroup = [&](const char* caption, const std::string& dependent, const std::string& factor,
                       const std::string& independent, const std::string& limit,
                       const std::string& scale, const std::string& minMax) {
    auto* box = new QGroupBox(caption);
    auto* g = new QGridLayout(box);
    g->addWidget(W(dependent), 0, 0);
    g->addWidget(W(factor), 0, 1);
    g->addWidget(W(independent), 1, 0);
    g->addWidget(W(limit), 1, 1);
    g->addWidget(W(scale), 1, 2);
    g->addWidget(LabelFor("When both are chosen:", W(minMax)), 2, 0);
    g->addWidget(W(minMax), 2, 1);
    return box;
  };
  // The box that limits the filter to periods and down crossings exists for elevations alone, so
  // periodsOnly must be false for the other groups; with true they would place that same box a
  // second time and so take it off the elevation page.
  auto bandpassPage = [&](QWidget* page, const std::string& g, bool periodsOnly) {
    auto* v = new QVBoxLayout(page);
    v->addWidget(W("CheckBoxBandpassAllowPointsToBeSkipped" + g));
    if (periodsOnly) v->addWidget(W("CheckBoxBandpassPeriodCalcOnlyElevation"));
    v->addWidget(passGroup("High pass frequency", "CheckBoxHighPassfp" + g,
                           "EditCutOffLowBoundLimitFactor" + g, "CheckBoxHighPassGenerel" + g,
                           "EditCutOffLowBoundLimit" + g, "ComboBoxHighPass" + g,
                           "ComboBoxHighpassMinMax" + g));
    v->addWidget(passGroup("Low pass frequency", "CheckBoxLowPassfp" + g,
                           "EditCutOffTopBoundLimitFactor" + g, "CheckBoxLowPassGenerel" + g,
                           "EditCutOffTopBoundLimit" + g, "ComboBoxLowPass" + g,
                           "ComboBoxLowpassMinMax" + g));
    v->addStretch(1);
  };
  auto formGroup = [&](const char* caption,
                       std::initializer_list<std::pair<const char*, const char*>> rows) {
    auto* box = new QGroupBox(caption);
    auto* f = new QFormLayout(box);
    // The control is looked up twice, once as the buddy of its label and once as the field of the
    // row.
    for (const auto& [label, name] : rows) f->addRow(LabelFor(label, W(name)), W(name));
    return box;
  };

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl2 = new QTabWidget;
  PageControl2->setObjectName("PageControl2");
  PageControl3 = new QTabWidget;
  PageControl3->setObjectName("PageControl3");
  PageControl4 = new QTabWidget;
  PageControl4->setObjectName("PageControl4");
  // The dialog is as wide as the longest row of sub-tabs, all of them in view.
  for (QTabWidget* t : {PageControl2, PageControl3, PageControl4}) t->setUsesScrollButtons(false);
  PageControl1->addTab(PageControl2, "Elevations");
  PageControl1->addTab(PageControl3, "Forces");
  // The doubled ampersand shows as a single one; on its own it would mark the next character as a
  // shortcut key.
  PageControl1->addTab(PageControl4, "Run-Up && Run-Down");

  // Elevations.
  {
    auto* g = tasksPage(
        NewPage(PageControl2, "Tasks", 7352),
        taskList("CheckListBoxMoreOptionsTasksElevation",
                 {"TaskBandpassElevation", "TaskFreqDomainElevation", "TaskTimeDomainElevation"}),
        "Elevations");
    g->addWidget(W("CheckBoxShowChDescrpInListViews"), 2, 0, 1, 2);
    g->addWidget(LabelFor("Density of water [kg/m³]", W("EditDensity")), 3, 0);
    g->addWidget(W("EditDensity"), 3, 1);

    auto* v = new QVBoxLayout(NewPage(PageControl2, "Pressure Conv.", 7353));
    auto* text = new QLabel(
        "For large frequncies the value of the frequency respons function from dynamic pressure "
        "to surface elevation is big. Therefore it is recommended to cut-off the frequency "
        "respons function.");
    text->setObjectName("LabelPresConvCutOff");
    text->setWordWrap(true);
    v->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(W("CheckBoxPresConvCutOffFreqResp"));
    row->addWidget(W("EditPresConvCutOffHValue"));
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);

    bandpassPage(NewPage(PageControl2, "Bandpass Filtering", 7354), "Elevation", true);

    // This page has no group boxes, so its rows go straight into the form layout of the page.
    auto* f = new QFormLayout(NewPage(PageControl2, "Frequency Domain Analysis", 7355));
    const std::pair<const char*, const char*> rows[] = {
        {"Data points in FFT block", "ComboBoxDataNoInFFTBlockElevation"},
        {"Taper width [%]", "EditTaperWidthElevation"},
        {"Overlap [%]", "EditOverlapElevation"},
        {"Order of regular wave analysis", "ComboBoxOrderRegularWaves"},
        {"Regular wave theory", "ComboBoxRegularUOrQ_Zero"}};
    for (const auto& [label, name] : rows) f->addRow(LabelFor(label, W(name)), W(name));

    auto* t = new QVBoxLayout(NewPage(PageControl2, "Time Domain Analysis", 7356));
    t->addWidget(formGroup("Zero-Crossing Analysis",
                           {{"Filter constant", "EditMoreOptionSIRWFilterConstElevation"}}));
    t->addWidget(formGroup("Groupiness factor (GF)",
                           {{"Hilbert filter length", "EditHilbertFilterLengthElevation"},
                            {"Time window", "EditTimeWindowGFElevation"}}));
    t->addStretch(1);
  }
  // Forces.
  {
    tasksPage(NewPage(PageControl3, "Tasks", 7358),
              taskList("CheckListBoxMoreOptionsTasksForces",
                       {"TaskBandpassForces", "TaskTimeDomainForces"}),
              "Forces");
    bandpassPage(NewPage(PageControl3, "Bandpass Filtering", 7359), "Forces", false);

    auto* f = new QFormLayout(NewPage(PageControl3, "Dynamic Amplification Correction", 7360));
    f->addRow(LabelFor("Cut-off level", W("EditForceDynAmpCorFilterCutOffFactor")),
              W("EditForceDynAmpCorFilterCutOffFactor"));
    f->addRow(LabelFor("Filter length", W("ComboBoxForceDynAmpCorFilterLength")),
              W("ComboBoxForceDynAmpCorFilterLength"));
    f->addRow(W("CheckBoxForceDynAmpCorFilterTaperFilter"));
    f->addRow(LabelFor("Taper width [%]", W("EditForceDynAmpCorFilterTaperWidth")),
              W("EditForceDynAmpCorFilterTaperWidth"));

    auto* t = new QVBoxLayout(NewPage(PageControl3, "Time Domain Analysis", 7361));
    t->addWidget(
        formGroup("Peak Analysis", {{"Filter constant, maxima", "EditMaxForceFilterConst"},
                                    {"Filter constant, minima", "EditMinForceFilterConst"}}));
    t->addStretch(1);
  }
  // Run-up and run-down.
  {
    tasksPage(NewPage(PageControl4, "Tasks", 7363),
              taskList("CheckListBoxMoreOptionsTasksRunUpDown",
                       {"TaskBandpassRunUpDown", "TaskTimeDomainRunUpDown"}),
              "RunUp");
    bandpassPage(NewPage(PageControl4, "Bandpass Filtering", 7364), "RunUpDown", false);
    auto* t = new QVBoxLayout(NewPage(PageControl4, "Time Domain Analysis", 7365));
    t->addWidget(
        formGroup("Zero-Crossing Analysis", {{"Filter constant", "EditFilterConstRunUpDown"}}));
    t->addStretch(1);
  }

  ButtonApply = new QPushButton("Apply");
  ButtonApply->setToolTip("Click to apply settings without saving it ");
  ButtonCancel = new QPushButton("Cancel");
  ButtonCancel->setToolTip("Click to cancel changes made");
  ButtonDefault = new QPushButton("Defaults");
  ButtonDefault->setToolTip("Click to load default settings");
  ButtonSave = new QPushButton("Save");
  ButtonSave->setToolTip("Click to save settings.");
  for (QPushButton* b : {ButtonApply, ButtonCancel, ButtonDefault, ButtonSave}) {
    // Keeps Enter from pressing one of these buttons while an edit is being filled in;
    // keyPressEvent moves the focus on instead.
    b->setAutoDefault(false);
    // A click leaves the focus in the edit: Apply and Save check every edit themselves, so the
    // edit's own check would only show the same warning twice.
    b->setFocusPolicy(Qt::TabFocus);
  }
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  // Reject ends in done, so Cancel too is refused while both elevation analyses are off.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl1, 1);
  v->addLayout(OptionsDialogButtonRow(ButtonDefault, ButtonApply, ButtonSave, ButtonCancel));
  LetTabRowsScroll(this);
  ExplainSpectraDependentCutOffs(this);
  // The dialog opens as wide as its longest row of sub-tabs, every tab in view; made narrower,
  // the rows scroll.
  const QSize hint = sizeHint();
  // Eight pixels at 96 dpi, scaled to the screen: 12 at 144 dpi.
  const int frame = 8 * logicalDpiX() / 96;
  // Takes the largest shortfall of the three rows. A row of tabs 700 wide with a frame of 8, in a
  // tab widget that asks for 660, lacks 48. Starting from 0 means that the dialog is never made
  // narrower than its hint.
  int missing = 0;
  for (QTabWidget* t : {PageControl2, PageControl3, PageControl4})
    missing = std::max(missing, t->tabBar()->sizeHint().width() + frame - t->sizeHint().width());
  resize(hint.width() + missing, hint.height());
}

// The edits are children and are deleted only after this body has run. One that has the focus
// would lose it then and start its check on a form that is half gone, so the checks have to be
// detached here.
TFormMoreOptionsTimeSeries::~TFormMoreOptionsTimeSeries() { DetachEditExits(this); }

// An unknown name throws, while a control of another kind gives a null pointer. CheckOf and
// ComboOf behave in the same way.
QLineEdit* TFormMoreOptionsTimeSeries::EditOf(const std::string& Name) const {
  return qobject_cast<QLineEdit*>(Controls.at(Name));
}
QCheckBox* TFormMoreOptionsTimeSeries::CheckOf(const std::string& Name) const {
  return qobject_cast<QCheckBox*>(Controls.at(Name));
}
QComboBox* TFormMoreOptionsTimeSeries::ComboOf(const std::string& Name) const {
  return qobject_cast<QComboBox*>(Controls.at(Name));
}

// Concerns only the two buttons that put options in place; Defaults and Cancel stay as they are.
void TFormMoreOptionsTimeSeries::SetRunEnabled(bool Enabled) {
  ButtonApply->setEnabled(Enabled);
  ButtonSave->setEnabled(Enabled);
}

// Does nothing until Options is set. Each kind is written here as the reverse of how
// CollectOptions reads it, so a change to one of the two switches needs its counterpart in the
// other.
void TFormMoreOptionsTimeSeries::SetMoreOptionsValues() {
  if (!Options) return;
  const O& o = *Options;
  for (const TControlSpec& s : ControlSpecs()) {
    QWidget* w = Controls.at(s.Name);
    switch (s.Kind) {
      case K::Check:
        qobject_cast<QCheckBox*>(w)->setChecked(o.*s.Flag);
        break;
      case K::Float:
        qobject_cast<QLineEdit*>(w)->setText(QString::fromStdString(FloatToStrGeneral(o.*s.Real)));
        break;
      case K::Percent:
        // The fraction is shown as a percentage: 0.1 appears as 10, and CollectOptions divides by
        // 100 again.
        qobject_cast<QLineEdit*>(w)->setText(
            QString::fromStdString(FloatToStrGeneral(o.*s.Real * 100.0)));
        break;
      case K::AutoInt:
        // While the flag is on, the stored number is hidden but not lost, since CollectOptions
        // starts from the current options and changes only the flag.
        qobject_cast<QLineEdit*>(w)->setText(o.*s.Flag ? QString("Automatic")
                                                       : QString::number(o.*s.Int));
        break;
      case K::Block: {
        auto* c = qobject_cast<QComboBox*>(w);
        if (o.*s.Flag) {
          c->setCurrentIndex(0);
        } else {
          // Looks for the size and selects the entry after it: 1024 is entry 6 of the table and so
          // index 7 of the list.
          for (int k = 0; k < 13; ++k)
            if (kBlocks[k] == o.*s.Int) c->setCurrentIndex(k + 1);
        }
        break;
      }
      case K::Order:
        qobject_cast<QComboBox*>(w)->setCurrentIndex(o.*s.Int - 1);
        break;
      case K::Combo:
        qobject_cast<QComboBox*>(w)->setCurrentIndex(o.*s.Int);
        break;
    }
  }
  // Needed besides the toggled connection, because Qt does not send that signal when setChecked
  // leaves a box in the state it already had.
  for (const char* pair : {"Elevations", "Forces", "RunUp"})
    EditOf(std::string("EditDownSampleFrequency") + pair)
        ->setEnabled(CheckOf(std::string("CheckBoxDownSample") + pair)->isChecked());
}

// Asked by Gather, CollectOptions and done alike. Forces and run-up need no such test, because
// their time domain analysis is fixed on.
bool TFormMoreOptionsTimeSeries::ElevationAnalysisChosen() const {
  return CheckOf("TaskFreqDomainElevation")->isChecked() ||
         CheckOf("TaskTimeDomainElevation")->isChecked();
}

// Reads the controls into Out without showing a message or changing a control. When it returns
// false, Out may already hold some of the new values and has to be thrown away. FailedControl may
// be null; it is set only when a certain control is to blame, so it stays untouched when the
// failure is that no elevation analysis is chosen.
bool TFormMoreOptionsTimeSeries::CollectOptions(TTimeSeriesOptions& Out, std::string& Error,
                                                std::string* FailedControl) const {
  // Starting from the current options keeps the fields that have no control here, as well as the
  // numbers behind an Automatic setting.
  if (Options) Out = *Options;
  if (!ElevationAnalysisChosen()) {
    Error = kMinimumOneAnalysis;
    return false;
  }
  // Returns false so that a refusal can be reported and returned in a single statement.
  auto fail = [&](const TControlSpec& s, std::string message) {
    Error = std::move(message);
    if (FailedControl) *FailedControl = s.Name;
    return false;
  };
  for (const TControlSpec& s : ControlSpecs()) {
    QWidget* w = Controls.at(s.Name);
    // An edit's text as its check leaves it (',' read as '.'); a text the check refuses is
    // refused here with the same message.
    QString text;
    if (IsEdit(s)) {
      const TEditCheck c = CheckText(s.Rule, qobject_cast<QLineEdit*>(w)->text());
      if (!c.Accepted()) return fail(s, c.Message);
      text = QString::fromStdString(c.Text);
    }
    switch (s.Kind) {
      case K::Check:
        Out.*s.Flag = qobject_cast<QCheckBox*>(w)->isChecked();
        break;
      case K::Float:
      case K::Percent: {
        double v = 0.0;
        if (!ToReal(text, v))
          return fail(s, "'" + text.toStdString() + "' is not a valid floating point value");
        // A typed 10 in a percent edit is stored as 0.1.
        Out.*s.Real = s.Kind == K::Percent ? v / 100.0 : v;
        break;
      }
      case K::AutoInt: {
        // Sets only the flag; the number keeps the value copied from the current options.
        if (IsAutomatic(text)) {
          Out.*s.Flag = true;
          break;
        }
        // Stricter than the rule of the filter constants, which takes any number from zero
        // upwards: 2.5 passes the check of the edit but is refused here.
        const auto v = TryStrToInt(text.toStdString());
        if (!v) return fail(s, "'" + text.toStdString() + "' is not a valid integer value");
        Out.*s.Flag = false;
        Out.*s.Int = *v;
        break;
      }
      case K::Block: {
        const int k = qobject_cast<QComboBox*>(w)->currentIndex();
        // Index 0 is Automatic, and -1, which Qt gives when nothing is selected, is treated alike.
        // Index 7 gives entry 6, which is 1024.
        Out.*s.Flag = k <= 0;
        if (k > 0) Out.*s.Int = kBlocks[k - 1];
        break;
      }
      case K::Order:
        Out.*s.Int = qobject_cast<QComboBox*>(w)->currentIndex() + 1;
        break;
      case K::Combo:
        Out.*s.Int = qobject_cast<QComboBox*>(w)->currentIndex();
        break;
    }
  }
  return true;
}

void TFormMoreOptionsTimeSeries::ShowPageOf(QWidget* Control) {
  // Every tab page on the way up becomes the current page of its tab widget.
  for (QWidget* w = Control; w && w != this; w = w->parentWidget()) {
    // A QTabWidget keeps its pages in an inner stacked widget, so a page is known by a parent that
    // is a stack and a grandparent that is a tab widget. For EditDensity the climb first selects
    // the Tasks page in PageControl2 and then PageControl2 itself as the Elevations page of
    // PageControl1.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
      tabs->setCurrentWidget(w);
  }
}

// The missing elevation analysis is told as information, together with a jump to the page of its
// check boxes. Other messages appear as errors, and Gather has by then opened the page of the
// faulty control.
void TFormMoreOptionsTimeSeries::Refuse(const std::string& Message) {
  if (Message == kMinimumOneAnalysis) {
    UiPrompt().Tell(Message, TPromptKind::Information);
    ShowPageOf(Controls.at("TaskFreqDomainElevation"));
  } else {
    UiPrompt().Tell(Message, TPromptKind::Error);
  }
}

// Works in two passes. The first runs the check of every edit and tidies its text; the second
// collects the values and catches what the checks let through, such as 2.5 for a filter constant.
// Next may be used only when the result is true.
bool TFormMoreOptionsTimeSeries::Gather(TTimeSeriesOptions& Next) {
  if (!ElevationAnalysisChosen()) {
    Refuse(kMinimumOneAnalysis);
    return false;
  }
  // Each edit's own check first, as when it loses the focus: the same warning, the focus back
  // in the edit, ',' written back as '.'.
  for (const TControlSpec& s : ControlSpecs()) {
    if (!IsEdit(s)) continue;
    QLineEdit* e = EditOf(s.Name);
    const TEditCheck c = CheckText(s.Rule, e->text());
    if (!c.Accepted()) {
      // The page has to come to the front first, because ValidateEdit returns the focus to the
      // edit and a hidden edit could not show it.
      ShowPageOf(e);
      ValidateEdit(e, s.Rule);
      return false;
    }
    // Written only when it differs, since setText moves the cursor to the end and clears the undo
    // history.
    if (e->text() != QString::fromStdString(c.Text)) e->setText(QString::fromStdString(c.Text));
  }
  std::string error, failed;
  if (!CollectOptions(Next, error, &failed)) {
    // The name is empty when no single control is at fault; Refuse then chooses the page itself.
    QWidget* control = failed.empty() ? nullptr : Controls.at(failed);
    if (control) ShowPageOf(control);
    Refuse(error);
    // Comes after the message, so that the focus is in the faulty control once the message has
    // been closed.
    if (control) control->setFocus();
    return false;
  }
  return true;
}

void TFormMoreOptionsTimeSeries::TakeOver(const TTimeSeriesOptions& New) {
  if (!Options) return;
  // Results are stale only when some option really changed (doubles compared exactly).
  bool changed = false;
  // Goes through the list of stored options, so only fields in that list can set off OnChange,
  // although the assignment at the end copies the whole set.
  for (const TStoredOption& o : StoredTimeSeriesOptions()) {
    switch (o.Type) {
      case TOptionType::Bool:
        changed |= New.*o.BoolField != Options->*o.BoolField;
        break;
      case TOptionType::Int:
        changed |= New.*o.IntField != Options->*o.IntField;
        break;
      case TOptionType::Double:
        changed |= New.*o.DoubleField != Options->*o.DoubleField;
        break;
    }
  }
  // Called before the assignment, so the handler still finds the old values in *Options.
  if (changed && OnChange) OnChange();
  *Options = New;
}

// False means that the dialog stays open with the user's entries in it. The accept at the end is
// not refused by done, because Gather has already made sure that an elevation analysis is chosen.
bool TFormMoreOptionsTimeSeries::ButtonApplyClick() {
  TTimeSeriesOptions next;
  if (!Gather(next)) return false;
  TakeOver(next);
  accept();
  return true;
}

// Does what Apply does and also writes the options to the settings store. If OpenSettings is not
// set or returns null, nothing is written, but the options still take effect and the dialog
// closes.
bool TFormMoreOptionsTimeSeries::ButtonSaveClick() {
  TTimeSeriesOptions next;
  if (!Gather(next)) return false;
  if (std::unique_ptr<QSettings> settings = OpenSettings ? OpenSettings() : nullptr) {
    for (const TStoredOption& o : StoredTimeSeriesOptions()) {
      const std::string name = o.Name;
      // What the dialog leaves as stored: a down-sample frequency whose box is off, a block size
      // or filter constant set to automatic, and the regular wave theory choice.
      if (name == "RegularUOrQ_Zero") continue;
      // A skipped entry keeps the value it has in the store, so a down-sample frequency saved
      // earlier is still there when its box is turned on again. The skips affect the store alone;
      // TakeOver below receives the full set. The strings must match the names in the stored list
      // exactly, or the entry would be written after all.
      if (name == "DownSamplingFrequencyElevations" && !next.EnableDownSamplingElevationsDefault)
        continue;
      if (name == "DownSamplingFrequencyForces" && !next.EnableDownSamplingForcesDefault) continue;
      if (name == "DownSamplingFrequencyRunUp" && !next.EnableDownSamplingRunUpDefault) continue;
      if (name == "DataNoInFFTBlock" && next.AutomaticDataNoInFFTBlockDefault) continue;
      if (name == "ForceDynAmpCorFilterLengthDefault" &&
          next.ForceDynAmpCorAutomaticFilterLengthDefault)
        continue;
      if (name == "FilterConstElevation" && next.AutomaticFilterConstElevationDefault) continue;
      if (name == "HilbertFilterLengthElevation" && next.AutomaticHilbertFilterLengthDefault)
        continue;
      if (name == "GFWindowSizeElevation" && next.AutomaticGFWindowSizeDefault) continue;
      if (name == "MaxForceFilterConst" && next.AutomaticMaxForceFilterConstDefault) continue;
      if (name == "MinForceFilterConst" && next.AutomaticMinForceFilterConstDefault) continue;
      if (name == "FilterConstRunUpDown" && next.AutomaticFilterConstRunUpDownDefault) continue;
      WriteTimeSeriesOption(*settings, o, next);
    }
    // Writes pending changes out at once instead of leaving that to a later moment.
    settings->sync();
  }
  TakeOver(next);
  accept();
  return true;
}

void TFormMoreOptionsTimeSeries::ButtonDefaultClick() {
  if (Options) DefaultMoreOptions(*Options);
  SetMoreOptionsValues();
}

// QDialog sends accept and reject through here, and so also Cancel, Escape and the close button of
// the window. Returning without calling the base class is what keeps the dialog open.
void TFormMoreOptionsTimeSeries::done(int r) {
  // Every way of closing refuses while both elevation analyses are off.
  if (!ElevationAnalysisChosen()) {
    Refuse(kMinimumOneAnalysis);
    return;
  }
  QDialog::done(r);
}

// Enter moves on to the next control, as Tab does, instead of closing the dialog. Accepting the
// event keeps it from travelling on to the parent; other keys, Escape among them, keep their usual
// effect.
void TFormMoreOptionsTimeSeries::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
