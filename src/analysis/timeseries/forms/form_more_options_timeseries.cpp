#include "analysis/timeseries/forms/form_more_options_timeseries.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "analysis/timeseries/forms/timeseries_options_store.h"
#include "types/number_text.h"
#include "ui/forms/ui_prompt.h"

namespace {

using O = TTimeSeriesOptions;
enum class K { Check, Float, Percent, AutoInt, Block, Combo, Order };

// One control of the dialog: its kind, name, caption, tab, option fields and stored names.
struct TControlSpec {
  K Kind;
  const char* Name;
  const char* Caption;
  int Tab;  // 0 elevations, 1 forces, 2 run-up
  bool O::*Flag = nullptr;
  std::int32_t O::*Int = nullptr;
  double O::*Real = nullptr;
  QStringList Items = {};
};

const QStringList kScale{"In Model Scale", "In Prototype Scale"};
const QStringList kMinMax{"Minimum", "Maximum"};
const std::int32_t kBlocks[13] = {16,   32,   64,   128,   256,   512,  1024,
                                  2048, 4096, 8192, 16384, 32768, 65536};

std::vector<TControlSpec> Specs() {
  std::vector<TControlSpec> s;
  auto check = [&](const char* n, const char* c, int t, bool O::*f) {
    s.push_back({K::Check, n, c, t, f});
  };
  auto real = [&](const char* n, const char* c, int t, double O::*f) {
    s.push_back({K::Float, n, c, t, nullptr, nullptr, f});
  };
  auto combo = [&](const char* n, const char* c, int t, std::int32_t O::*f, QStringList items) {
    s.push_back({K::Combo, n, c, t, nullptr, f, nullptr, items});
  };
  auto bandpass = [&](int t, const char* g, bool O::*allow, bool O::*hpDep, double O::*hpFac,
                      bool O::*hpInd, double O::*hpLim, std::int32_t O::*hpScale,
                      std::int32_t O::*hpMinMax, bool O::*lpDep, double O::*lpFac, bool O::*lpInd,
                      double O::*lpLim, std::int32_t O::*lpScale, std::int32_t O::*lpMinMax) {
    static std::vector<std::string> names;  // keeps the generated names alive
    auto n = [&](const std::string& base) {
      names.push_back(base + g);
      return names.back().c_str();
    };
    check(n("CheckBoxBandpassAllowPointsToBeSkipped"),
          "Allow few data points to be skipped in the end of the data file (faster)", t, allow);
    check(n("CheckBoxHighPassfp"), "High pass: Spectra dependent [Hz]", t, hpDep);
    real(n("EditCutOffLowBoundLimitFactor"), "High pass factor on fp", t, hpFac);
    check(n("CheckBoxHighPassGenerel"), "High pass: Spectra independent [Hz]", t, hpInd);
    real(n("EditCutOffLowBoundLimit"), "High pass frequency [Hz]", t, hpLim);
    combo(n("ComboBoxHighPass"), "High pass scale", t, hpScale, kScale);
    combo(n("ComboBoxHighpassMinMax"), "High pass with both", t, hpMinMax, kMinMax);
    check(n("CheckBoxLowPassfp"), "Low pass: Spectra dependent [Hz]", t, lpDep);
    real(n("EditCutOffTopBoundLimitFactor"), "Low pass factor on fp", t, lpFac);
    check(n("CheckBoxLowPassGenerel"), "Low pass: Spectra independent [Hz]", t, lpInd);
    real(n("EditCutOffTopBoundLimit"), "Low pass frequency [Hz]", t, lpLim);
    combo(n("ComboBoxLowPass"), "Low pass scale", t, lpScale, kScale);
    combo(n("ComboBoxLowpassMinMax"), "Low pass with both", t, lpMinMax, kMinMax);
  };
  // Elevations.
  check("TaskBandpassElevation", "Bandpass Filtering", 0, &O::DoBandPassFiltElevationDefault);
  check("TaskFreqDomainElevation", "Frequency Domain Analysis", 0,
        &O::DoFreqDomainAnalysisElevationDefault);
  check("TaskTimeDomainElevation", "Time Domain Analysis", 0,
        &O::DoTimeDomainAnalysisElevationDefault);
  check("CheckBoxDownSampleElevations", "Downsample if sample frequncy is above:", 0,
        &O::EnableDownSamplingElevationsDefault);
  real("EditDownSampleFrequencyElevations", "Downsample frequency [Hz]", 0,
       &O::DownSamplingFrequencyElevationsDefault);
  check("CheckBoxShowChDescrpInListViews", "Show channel description in output tables", 0,
        &O::ShowChDescrpInListViews);
  real("EditDensity", "Density of water [kg/m\u00b3]", 0, &O::DensityDefault);
  check("CheckBoxPresConvCutOffFreqResp",
        "Cut-Off frequency reponse function when: H(f) * \u03b3 >", 0, &O::DoPresConvCutOffDefault);
  real("EditPresConvCutOffHValue", "H(f) * \u03b3 limit", 0, &O::PresConvCutOffHValueDefault);
  check("CheckBoxBandpassPeriodCalcOnlyElevation",
        "Apply only for calculation of periods and down crossings", 0,
        &O::BandpassOnlyForPeriodCalcElevationDefault);
  bandpass(
      0, "Elevation", &O::BandpassAllowPointsToBeSkippedElevationDefault,
      &O::DoHighPassFiltfpDependentElevationDefault, &O::CutOffLowBoundLimitFactorElevationDefault,
      &O::DoHighPassFiltfpIndependentElevationDefault, &O::CutOffLowBoundLimitElevationDefault,
      &O::HighPassFiltfpIndependentScaleElevationDefault, &O::HighpassMinMaxElevationDefault,
      &O::DoLowPassFiltfpDependentElevationDefault, &O::CutOffTopBoundLimitFactorElevationDefault,
      &O::DoLowPassFiltfpIndependentElevationDefault, &O::CutOffTopBoundLimitElevationDefault,
      &O::LowPassFiltfpIndependentScaleElevationDefault, &O::LowpassMinMaxElevationDefault);
  s.push_back({K::Block, "ComboBoxDataNoInFFTBlockElevation", "Data points in FFT block", 0,
               &O::AutomaticDataNoInFFTBlockDefault, &O::DataNoInFFTBlockDefault});
  s.push_back({K::Percent, "EditTaperWidthElevation", "Taper width [%]", 0, nullptr, nullptr,
               &O::TaperWidthDefault});
  s.push_back(
      {K::Percent, "EditOverlapElevation", "Overlap [%]", 0, nullptr, nullptr, &O::OverlapDefault});
  s.push_back({K::Order, "ComboBoxOrderRegularWaves", "Order of regular wave analysis", 0, nullptr,
               &O::RegularAnalysisOrderDefault});
  combo("ComboBoxRegularUOrQ_Zero", "Regular wave theory", 0, &O::RegularUOrQ_ZeroDefault,
        {"U=0", "q=0"});
  s.push_back({K::AutoInt, "EditMoreOptionSIRWFilterConstElevation",
               "Zero-crossing filter constant", 0, &O::AutomaticFilterConstElevationDefault,
               &O::FilterConstElevationDefault});
  s.push_back({K::AutoInt, "EditHilbertFilterLengthElevation", "GF Hilbert filter length", 0,
               &O::AutomaticHilbertFilterLengthDefault, &O::HilbertFilterLengthDefault});
  s.push_back({K::AutoInt, "EditTimeWindowGFElevation", "GF time window", 0,
               &O::AutomaticGFWindowSizeDefault, &O::GFWindowSizeDefault});
  // Forces.
  check("TaskBandpassForces", "Bandpass Filtering", 1, &O::DoBandPassFiltForcesDefault);
  check("CheckBoxDownSampleForces", "Downsample if sample frequncy is above:", 1,
        &O::EnableDownSamplingForcesDefault);
  real("EditDownSampleFrequencyForces", "Downsample frequency [Hz]", 1,
       &O::DownSamplingFrequencyForcesDefault);
  bandpass(1, "Forces", &O::BandpassAllowPointsToBeSkippedForcesDefault,
           &O::DoHighPassFiltfpDependentForcesDefault, &O::CutOffLowBoundLimitFactorForcesDefault,
           &O::DoHighPassFiltfpIndependentForcesDefault, &O::CutOffLowBoundLimitForcesDefault,
           &O::HighPassFiltfpIndependentScaleForcesDefault, &O::HighpassMinMaxForcesDefault,
           &O::DoLowPassFiltfpDependentForcesDefault, &O::CutOffTopBoundLimitFactorForcesDefault,
           &O::DoLowPassFiltfpIndependentForcesDefault, &O::CutOffTopBoundLimitForcesDefault,
           &O::LowPassFiltfpIndependentScaleForcesDefault, &O::LowpassMinMaxForcesDefault);
  real("EditForceDynAmpCorFilterCutOffFactor", "Cut-off level", 1,
       &O::ForceDynAmpCorFilterCutOffFactorDefault);
  s.push_back({K::Block, "ComboBoxForceDynAmpCorFilterLength", "Filter length", 1,
               &O::ForceDynAmpCorAutomaticFilterLengthDefault,
               &O::ForceDynAmpCorFilterLengthDefault});
  check("CheckBoxForceDynAmpCorFilterTaperFilter", "Cosine Taper Filter Coefficients", 1,
        &O::ForceDynAmpCorFilterTaperFilterDefault);
  s.push_back({K::Percent, "EditForceDynAmpCorFilterTaperWidth", "Taper width [%]", 1, nullptr,
               nullptr, &O::ForceDynAmpCorFilterTaperWidthDefault});
  s.push_back({K::AutoInt, "EditMaxForceFilterConst", "Max. peak filter constant", 1,
               &O::AutomaticMaxForceFilterConstDefault, &O::MaxForceFilterConstDefault});
  s.push_back({K::AutoInt, "EditMinForceFilterConst", "Min. peak filter constant", 1,
               &O::AutomaticMinForceFilterConstDefault, &O::MinForceFilterConstDefault});
  // Run-up and run-down.
  check("TaskBandpassRunUpDown", "Bandpass Filtering", 2, &O::DoBandPassFiltRunUpDownDefault);
  check("CheckBoxDownSampleRunUp", "Downsample if sample frequncy is above:", 2,
        &O::EnableDownSamplingRunUpDefault);
  real("EditDownSampleFrequencyRunUp", "Downsample frequency [Hz]", 2,
       &O::DownSamplingFrequencyRunUpDefault);
  bandpass(
      2, "RunUpDown", &O::BandpassAllowPointsToBeSkippedRunUpDownDefault,
      &O::DoHighPassFiltfpDependentRunUpDownDefault, &O::CutOffLowBoundLimitFactorRunUpDownDefault,
      &O::DoHighPassFiltfpIndependentRunUpDownDefault, &O::CutOffLowBoundLimitRunUpDownDefault,
      &O::HighPassFiltfpIndependentScaleRunUpDownDefault, &O::HighpassMinMaxRunUpDownDefault,
      &O::DoLowPassFiltfpDependentRunUpDownDefault, &O::CutOffTopBoundLimitFactorRunUpDownDefault,
      &O::DoLowPassFiltfpIndependentRunUpDownDefault, &O::CutOffTopBoundLimitRunUpDownDefault,
      &O::LowPassFiltfpIndependentScaleRunUpDownDefault, &O::LowpassMinMaxRunUpDownDefault);
  s.push_back({K::AutoInt, "EditFilterConstRunUpDown", "Zero-crossing filter constant", 2,
               &O::AutomaticFilterConstRunUpDownDefault, &O::FilterConstRunUpDownDefault});
  return s;
}

const std::vector<TControlSpec>& ControlSpecs() {
  static const std::vector<TControlSpec> k = Specs();
  return k;
}

bool IsAutomatic(const QString& t) {
  return t.trimmed().compare("AUTOMATIC", Qt::CaseInsensitive) == 0;
}

// A real number with "." as decimal separator, the whole text.
bool ToReal(const QString& t, double& v) {
  bool ok = false;
  v = QLocale::c().toDouble(t.trimmed(), &ok);
  return ok && std::isfinite(v);
}

}  // namespace

TFormMoreOptionsTimeSeries::TFormMoreOptionsTimeSeries(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Time Series Analysis - More Options");
  setObjectName("FormMoreOptionsTimeSeries");
  setProperty("HelpContext", 7350);
  PageControl1 = new QTabWidget(this);
  QFormLayout* tabs[3];
  const char* captions[3] = {"Elevations", "Forces", "Run-Up && Run-Down"};
  for (int t = 0; t < 3; ++t) {
    auto* page = new QWidget;
    tabs[t] = new QFormLayout(page);
    PageControl1->addTab(page, captions[t]);
  }
  for (const TControlSpec& s : ControlSpecs()) {
    QWidget* w = nullptr;
    switch (s.Kind) {
      case K::Check: {
        auto* c = new QCheckBox(s.Caption);
        tabs[s.Tab]->addRow(c);
        w = c;
        break;
      }
      case K::Float:
      case K::Percent:
      case K::AutoInt: {
        auto* e = new QLineEdit;
        tabs[s.Tab]->addRow(s.Caption, e);
        w = e;
        break;
      }
      case K::Block: {
        auto* c = new QComboBox;
        c->addItem("Automatic");
        for (std::int32_t b : kBlocks) c->addItem(QString::number(b));
        tabs[s.Tab]->addRow(s.Caption, c);
        w = c;
        break;
      }
      case K::Order: {
        auto* c = new QComboBox;
        for (int i = 1; i <= 30; ++i) c->addItem(QString::number(i));
        tabs[s.Tab]->addRow(s.Caption, c);
        w = c;
        break;
      }
      case K::Combo: {
        auto* c = new QComboBox;
        c->addItems(s.Items);
        tabs[s.Tab]->addRow(s.Caption, c);
        w = c;
        break;
      }
    }
    w->setObjectName(s.Name);
    Controls[s.Name] = w;
  }
  // The time domain analysis of forces and run-up always runs.
  for (int t = 1; t < 3; ++t) {
    auto* c = new QCheckBox("Time Domain Analysis");
    c->setChecked(true);
    c->setEnabled(false);
    tabs[t]->insertRow(1, c);
  }
  for (const char* pair : {"Elevations", "Forces", "RunUp"}) {
    auto* box = CheckOf(std::string("CheckBoxDownSample") + pair);
    auto* edit = EditOf(std::string("EditDownSampleFrequency") + pair);
    connect(box, &QCheckBox::toggled, edit, &QWidget::setEnabled);
  }
  ButtonApply = new QPushButton("Apply");
  ButtonApply->setToolTip("Click to apply settings without saving it ");
  ButtonCancel = new QPushButton("Cancel");
  ButtonCancel->setToolTip("Click to cancel changes made");
  ButtonDefault = new QPushButton("Defaults");
  ButtonDefault->setToolTip("Click to load default settings");
  ButtonSave = new QPushButton("Save");
  ButtonSave->setToolTip("Click to save settings.");
  for (QPushButton* b : {ButtonApply, ButtonCancel, ButtonDefault, ButtonSave})
    b->setAutoDefault(false);
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {ButtonApply, ButtonCancel, ButtonDefault, ButtonSave})
    buttons->addWidget(b);
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl1, 1);
  v->addLayout(buttons);
}

QLineEdit* TFormMoreOptionsTimeSeries::EditOf(const std::string& Name) const {
  return qobject_cast<QLineEdit*>(Controls.at(Name));
}
QCheckBox* TFormMoreOptionsTimeSeries::CheckOf(const std::string& Name) const {
  return qobject_cast<QCheckBox*>(Controls.at(Name));
}
QComboBox* TFormMoreOptionsTimeSeries::ComboOf(const std::string& Name) const {
  return qobject_cast<QComboBox*>(Controls.at(Name));
}

void TFormMoreOptionsTimeSeries::SetRunEnabled(bool Enabled) {
  ButtonApply->setEnabled(Enabled);
  ButtonSave->setEnabled(Enabled);
}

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
        qobject_cast<QLineEdit*>(w)->setText(
            QString::fromStdString(FloatToStrGeneral(o.*s.Real * 100.0)));
        break;
      case K::AutoInt:
        qobject_cast<QLineEdit*>(w)->setText(o.*s.Flag ? QString("Automatic")
                                                       : QString::number(o.*s.Int));
        break;
      case K::Block: {
        auto* c = qobject_cast<QComboBox*>(w);
        if (o.*s.Flag) {
          c->setCurrentIndex(0);
        } else {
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
  for (const char* pair : {"Elevations", "Forces", "RunUp"})
    EditOf(std::string("EditDownSampleFrequency") + pair)
        ->setEnabled(CheckOf(std::string("CheckBoxDownSample") + pair)->isChecked());
}

bool TFormMoreOptionsTimeSeries::ElevationAnalysisChosen() const {
  return CheckOf("TaskFreqDomainElevation")->isChecked() ||
         CheckOf("TaskTimeDomainElevation")->isChecked();
}

bool TFormMoreOptionsTimeSeries::CollectOptions(TTimeSeriesOptions& Out, std::string& Error) const {
  if (Options) Out = *Options;
  if (!ElevationAnalysisChosen()) {
    Error = kMinimumOneAnalysis;
    return false;
  }
  for (const TControlSpec& s : ControlSpecs()) {
    QWidget* w = Controls.at(s.Name);
    switch (s.Kind) {
      case K::Check:
        Out.*s.Flag = qobject_cast<QCheckBox*>(w)->isChecked();
        break;
      case K::Float:
      case K::Percent: {
        const QString t = qobject_cast<QLineEdit*>(w)->text();
        double v = 0.0;
        if (!ToReal(t, v)) {
          Error = "'" + t.toStdString() + "' is not a valid floating point value";
          return false;
        }
        Out.*s.Real = s.Kind == K::Percent ? v / 100.0 : v;
        break;
      }
      case K::AutoInt: {
        const QString t = qobject_cast<QLineEdit*>(w)->text();
        if (IsAutomatic(t)) {
          Out.*s.Flag = true;
          break;
        }
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (!ok) {
          Error = "'" + t.toStdString() + "' is not a valid integer value";
          return false;
        }
        Out.*s.Flag = false;
        Out.*s.Int = v;
        break;
      }
      case K::Block: {
        const int k = qobject_cast<QComboBox*>(w)->currentIndex();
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

void TFormMoreOptionsTimeSeries::Refuse(const std::string& Message) {
  if (Message == kMinimumOneAnalysis) {
    UiPrompt().Tell(Message, TPromptKind::Information);
    PageControl1->setCurrentIndex(0);
  } else {
    UiPrompt().Tell(Message, TPromptKind::Error);
  }
}

void TFormMoreOptionsTimeSeries::TakeOver(const TTimeSeriesOptions& New) {
  if (!Options) return;
  // Results are stale only when some option really changed (doubles compared exactly).
  bool changed = false;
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
  if (changed && OnChange) OnChange();
  *Options = New;
}

bool TFormMoreOptionsTimeSeries::ButtonApplyClick() {
  TTimeSeriesOptions next;
  std::string error;
  if (!CollectOptions(next, error)) {
    Refuse(error);
    return false;
  }
  TakeOver(next);
  accept();
  return true;
}

bool TFormMoreOptionsTimeSeries::ButtonSaveClick() {
  TTimeSeriesOptions next;
  std::string error;
  if (!CollectOptions(next, error)) {
    Refuse(error);
    return false;
  }
  if (std::unique_ptr<QSettings> settings = OpenSettings ? OpenSettings() : nullptr) {
    for (const TStoredOption& o : StoredTimeSeriesOptions()) {
      const std::string name = o.Name;
      // What the dialog leaves as stored: a down-sample frequency whose box is off, a block size
      // or filter constant set to automatic, and the regular wave theory choice.
      if (name == "RegularUOrQ_Zero") continue;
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

void TFormMoreOptionsTimeSeries::done(int r) {
  // Every way of closing refuses while both elevation analyses are off.
  if (!ElevationAnalysisChosen()) {
    Refuse(kMinimumOneAnalysis);
    return;
  }
  QDialog::done(r);
}

void TFormMoreOptionsTimeSeries::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
