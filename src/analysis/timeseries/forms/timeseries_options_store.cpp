/*
 * Ties each advanced option of the time series window to its place in the settings through one
 * table of pointers to members, so that reading and writing need no code per option. The table is
 * built on first use and shared from then on. Reading walks it, checks each stored text against
 * the option's type and hands missing options to the write function, which stores one option at a
 * time. Group and name together form the settings key, so they must stay as they are for stored
 * values to be found again.
 */
#include "analysis/timeseries/forms/timeseries_options_store.h"

#include <cmath>

namespace {

using O = TTimeSeriesOptions;
// The slash nests the groups in QSettings. If one of these texts changes, values stored under the
// old one are no longer found, and the present values are written under the new key as if the
// options had been missing.
constexpr const char* kE = "TimeSeries/Elevation";
constexpr const char* kF = "TimeSeries/Forces";
constexpr const char* kR = "TimeSeries/RunUpDown";

// The three helpers set Type together with the one member pointer that belongs to it and leave the
// others null. The parameter type ties them: a row that gives B the address of a double member
// does not compile.
TStoredOption B(const char* g, const char* n, bool O::*f) { return {g, n, TOptionType::Bool, f}; }
// BoolField comes before IntField in the struct, so it is filled with an explicit null.
TStoredOption I(const char* g, const char* n, std::int32_t O::*f) {
  return {g, n, TOptionType::Int, nullptr, f};
}
// Two nulls step over BoolField and IntField, so a change in the struct's member order has to be
// followed here.
TStoredOption D(const char* g, const char* n, double O::*f) {
  return {g, n, TOptionType::Double, nullptr, nullptr, f};
}

// The stored names can't be derived from the field names: HighPassFiltMinMaxElevation belongs to
// HighpassMinMaxElevationDefault, AutomaticHilbertFilterLengthElevation to a field without the
// group's suffix, and ForceDynAmpCorFilterLengthDefault keeps the "Default" that other names drop.
// Each name is therefore spelled out, and tidying one would cut it off from the values already
// stored.
std::vector<TStoredOption> Build() {
  // A new option needs one row here to be read and to get its first stored value. Group and name
  // must be unique together: two rows with the same key would share one value, the second reading
  // what the first had written. The band-pass names also have to end in their group's suffix,
  // since the band-pass maps are checked against them by name.
  return {
      // elevation (35)
      B(kE, "DoBandPassFiltElevation", &O::DoBandPassFiltElevationDefault),
      B(kE, "DoFreqDomainAnalysisElevation", &O::DoFreqDomainAnalysisElevationDefault),
      B(kE, "DoTimeDomainAnalysisElevation", &O::DoTimeDomainAnalysisElevationDefault),
      B(kE, "ShowChDescrpInListViews", &O::ShowChDescrpInListViews),
      B(kE, "EnableDownSamplingElevations", &O::EnableDownSamplingElevationsDefault),
      D(kE, "DownSamplingFrequencyElevations", &O::DownSamplingFrequencyElevationsDefault),
      D(kE, "Density", &O::DensityDefault),
      B(kE, "DoPresConvCutOff", &O::DoPresConvCutOffDefault),
      D(kE, "PresConvCutOffHValue", &O::PresConvCutOffHValueDefault),
      B(kE, "BandpassAllowPointsToBeSkippedElevation",
        &O::BandpassAllowPointsToBeSkippedElevationDefault),
      B(kE, "BandpassOnlyForPeriodCalcElevation", &O::BandpassOnlyForPeriodCalcElevationDefault),
      B(kE, "DoHighPassFiltfpDependentElevation", &O::DoHighPassFiltfpDependentElevationDefault),
      D(kE, "CutOffLowBoundLimitFactorElevation", &O::CutOffLowBoundLimitFactorElevationDefault),
      B(kE, "DoHighPassFiltfpIndependentElevation",
        &O::DoHighPassFiltfpIndependentElevationDefault),
      D(kE, "CutOffLowBoundLimitElevation", &O::CutOffLowBoundLimitElevationDefault),
      I(kE, "HighPassFiltfpIndependentScaleElevation",
        &O::HighPassFiltfpIndependentScaleElevationDefault),
      I(kE, "HighPassFiltMinMaxElevation", &O::HighpassMinMaxElevationDefault),
      B(kE, "DoLowPassFiltfpDependentElevation", &O::DoLowPassFiltfpDependentElevationDefault),
      D(kE, "CutOffTopBoundLimitFactorElevation", &O::CutOffTopBoundLimitFactorElevationDefault),
      B(kE, "DoLowPassFiltfpIndependentElevation", &O::DoLowPassFiltfpIndependentElevationDefault),
      D(kE, "CutOffTopBoundLimitElevation", &O::CutOffTopBoundLimitElevationDefault),
      I(kE, "LowPassFiltfpIndependentScaleElevation",
        &O::LowPassFiltfpIndependentScaleElevationDefault),
      I(kE, "LowPassFiltMinMaxElevation", &O::LowpassMinMaxElevationDefault),
      B(kE, "AutomaticDataNoInFFTBlock", &O::AutomaticDataNoInFFTBlockDefault),
      I(kE, "DataNoInFFTBlock", &O::DataNoInFFTBlockDefault),
      D(kE, "TaperWidth", &O::TaperWidthDefault),
      D(kE, "Overlap", &O::OverlapDefault),
      I(kE, "RegularAnalysisOrder", &O::RegularAnalysisOrderDefault),
      I(kE, "RegularUOrQ_Zero", &O::RegularUOrQ_ZeroDefault),
      B(kE, "AutomaticFilterConstElevation", &O::AutomaticFilterConstElevationDefault),
      I(kE, "FilterConstElevation", &O::FilterConstElevationDefault),
      B(kE, "AutomaticHilbertFilterLengthElevation", &O::AutomaticHilbertFilterLengthDefault),
      I(kE, "HilbertFilterLengthElevation", &O::HilbertFilterLengthDefault),
      B(kE, "AutomaticGFWindowSizeElevation", &O::AutomaticGFWindowSizeDefault),
      I(kE, "GFWindowSizeElevation", &O::GFWindowSizeDefault),
      // forces (25)
      B(kF, "DoBandPassFiltForces", &O::DoBandPassFiltForcesDefault),
      B(kF, "EnableDownSamplingForces", &O::EnableDownSamplingForcesDefault),
      D(kF, "DownSamplingFrequencyForces", &O::DownSamplingFrequencyForcesDefault),
      B(kF, "BandpassAllowPointsToBeSkippedForces",
        &O::BandpassAllowPointsToBeSkippedForcesDefault),
      B(kF, "DoHighPassFiltfpDependentForces", &O::DoHighPassFiltfpDependentForcesDefault),
      D(kF, "CutOffLowBoundLimitFactorForces", &O::CutOffLowBoundLimitFactorForcesDefault),
      B(kF, "DoHighPassFiltfpIndependentForces", &O::DoHighPassFiltfpIndependentForcesDefault),
      D(kF, "CutOffLowBoundLimitForces", &O::CutOffLowBoundLimitForcesDefault),
      I(kF, "HighPassFiltfpIndependentScaleForces",
        &O::HighPassFiltfpIndependentScaleForcesDefault),
      I(kF, "HighPassFiltMinMaxForces", &O::HighpassMinMaxForcesDefault),
      B(kF, "DoLowPassFiltfpDependentForces", &O::DoLowPassFiltfpDependentForcesDefault),
      D(kF, "CutOffTopBoundLimitFactorForces", &O::CutOffTopBoundLimitFactorForcesDefault),
      B(kF, "DoLowPassFiltfpIndependentForces", &O::DoLowPassFiltfpIndependentForcesDefault),
      D(kF, "CutOffTopBoundLimitForces", &O::CutOffTopBoundLimitForcesDefault),
      I(kF, "LowPassFiltfpIndependentScaleForces", &O::LowPassFiltfpIndependentScaleForcesDefault),
      I(kF, "LowPassFiltMinMaxForces", &O::LowpassMinMaxForcesDefault),
      D(kF, "ForceDynAmpCorFilterCutOffFactor", &O::ForceDynAmpCorFilterCutOffFactorDefault),
      B(kF, "ForceDynAmpCorAutomaticFilterLength", &O::ForceDynAmpCorAutomaticFilterLengthDefault),
      I(kF, "ForceDynAmpCorFilterLengthDefault", &O::ForceDynAmpCorFilterLengthDefault),
      B(kF, "ForceDynAmpCorFilterTaperFilter", &O::ForceDynAmpCorFilterTaperFilterDefault),
      D(kF, "ForceDynAmpCorFilterTaperWidth", &O::ForceDynAmpCorFilterTaperWidthDefault),
      B(kF, "AutomaticMaxForceFilterConst", &O::AutomaticMaxForceFilterConstDefault),
      I(kF, "MaxForceFilterConst", &O::MaxForceFilterConstDefault),
      B(kF, "AutomaticMinForceFilterConst", &O::AutomaticMinForceFilterConstDefault),
      I(kF, "MinForceFilterConst", &O::MinForceFilterConstDefault),
      // run-up and run-down (18)
      B(kR, "DoBandPassFiltRunUpDown", &O::DoBandPassFiltRunUpDownDefault),
      B(kR, "EnableDownSamplingRunUp", &O::EnableDownSamplingRunUpDefault),
      D(kR, "DownSamplingFrequencyRunUp", &O::DownSamplingFrequencyRunUpDefault),
      B(kR, "BandpassAllowPointsToBeSkippedRunUpDown",
        &O::BandpassAllowPointsToBeSkippedRunUpDownDefault),
      B(kR, "DoHighPassFiltfpDependentRunUpDown", &O::DoHighPassFiltfpDependentRunUpDownDefault),
      D(kR, "CutOffLowBoundLimitFactorRunUpDown", &O::CutOffLowBoundLimitFactorRunUpDownDefault),
      B(kR, "DoHighPassFiltfpIndependentRunUpDown",
        &O::DoHighPassFiltfpIndependentRunUpDownDefault),
      D(kR, "CutOffLowBoundLimitRunUpDown", &O::CutOffLowBoundLimitRunUpDownDefault),
      I(kR, "HighPassFiltfpIndependentScaleRunUpDown",
        &O::HighPassFiltfpIndependentScaleRunUpDownDefault),
      I(kR, "HighPassFiltMinMaxRunUpDown", &O::HighpassMinMaxRunUpDownDefault),
      B(kR, "DoLowPassFiltfpDependentRunUpDown", &O::DoLowPassFiltfpDependentRunUpDownDefault),
      D(kR, "CutOffTopBoundLimitFactorRunUpDown", &O::CutOffTopBoundLimitFactorRunUpDownDefault),
      B(kR, "DoLowPassFiltfpIndependentRunUpDown", &O::DoLowPassFiltfpIndependentRunUpDownDefault),
      D(kR, "CutOffTopBoundLimitRunUpDown", &O::CutOffTopBoundLimitRunUpDownDefault),
      I(kR, "LowPassFiltfpIndependentScaleRunUpDown",
        &O::LowPassFiltfpIndependentScaleRunUpDownDefault),
      I(kR, "LowPassFiltMinMaxRunUpDown", &O::LowpassMinMaxRunUpDownDefault),
      B(kR, "AutomaticFilterConstRunUpDown", &O::AutomaticFilterConstRunUpDownDefault),
      I(kR, "FilterConstRunUpDown", &O::FilterConstRunUpDownDefault),
  };
}

// Gives for example "TimeSeries/Elevation/Density". Reader and writer both build their keys here,
// which keeps them in step.
QString Key(const TStoredOption& o) { return QString(o.Group) + "/" + o.Name; }

}  // namespace

// The static local is initialised once, at the first call, and later calls return the same vector,
// so references to its elements stay valid while the program runs. The texts in it are literals
// and need no owner.
const std::vector<TStoredOption>& StoredTimeSeriesOptions() {
  static const std::vector<TStoredOption> kOptions = Build();
  return kOptions;
}

// Type decides which member pointer is followed. The other two are null, and following a null
// member pointer is undefined, so Type and pointer must agree.
void WriteTimeSeriesOption(QSettings& Settings, const TStoredOption& o,
                           const TTimeSeriesOptions& Options) {
  switch (o.Type) {
    case TOptionType::Bool:
      // Stored as 1 or 0, the numeric forms the reader accepts.
      Settings.setValue(Key(o), (Options.*o.BoolField) ? 1 : 0);
      break;
    case TOptionType::Int:
      Settings.setValue(Key(o), Options.*o.IntField);
      break;
    case TOptionType::Double:
      Settings.setValue(Key(o), Options.*o.DoubleField);
      break;
  }
}

// Options must hold the defaults on entry, because an option is overwritten only by a stored value
// that passes its check. Each option is judged alone, so one bad value does not affect the rest.
void ReadTimeSeriesOptions(QSettings& Settings, TTimeSeriesOptions& Options) {
  for (const TStoredOption& o : StoredTimeSeriesOptions()) {
    const QString key = Key(o);
    // Only a missing key is written. A key with an unusable text counts as present, so that text
    // stays in the settings while the option keeps its default.
    if (!Settings.contains(key)) {
      WriteTimeSeriesOption(Settings, o, Options);
      // The option already holds the value just stored, so there is nothing to read back.
      continue;
    }
    // Stored values come back as text from a settings file: a text that is no value of the
    // option's type keeps the default.
    const QString text = Settings.value(key).toString().trimmed();
    // An empty text fails every conversion below and so leaves the option alone.
    bool ok = false;
    switch (o.Type) {
      case TOptionType::Bool: {
        // A number other than 0 or 1, such as 2, converts but is refused; it then matches neither
        // word and the default stays. The words are compared without regard to case.
        const qlonglong v = text.toLongLong(&ok);
        if (ok && (v == 0 || v == 1))
          Options.*o.BoolField = v == 1;
        else if (text.compare("true", Qt::CaseInsensitive) == 0)
          Options.*o.BoolField = true;
        else if (text.compare("false", Qt::CaseInsensitive) == 0)
          Options.*o.BoolField = false;
        break;
      }
      case TOptionType::Int: {
        // Fails on a fraction such as "3.5" and on a number outside the range of int. No other
        // range is checked, so a negative count would be taken as it stands.
        const int v = text.toInt(&ok);
        if (ok) Options.*o.IntField = v;
        break;
      }
      case TOptionType::Double: {
        const double v = text.toDouble(&ok);
        if (ok && std::isfinite(v)) Options.*o.DoubleField = v;
        break;
      }
    }
  }
}
