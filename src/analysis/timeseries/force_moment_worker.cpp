/*
 * Takes one file from raw moment samples to force and moment peaks with fits, on a worker thread.
 * CalcFile carries two series from the reader through the shared load pipeline; the conversion
 * then overwrites them, so the first holds the force and the second the moment for the peak
 * search. Result is filled as the stages complete, so a file that ends early keeps what was found
 * before. Stop requests are polled between steps and lead to a false return with no error text.
 * PickResultsFromThread hands out the whole record on success and a chosen part of it otherwise.
 */
#include "analysis/timeseries/force_moment_worker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/force_moment_conversion.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"

using TForceMomentWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment;

namespace {

// The plain step text of a job (this worker shows no channel prefix).
const char* Plain(const char* Step) { return Step[0] == ':' && Step[1] == ' ' ? Step + 2 : Step; }

// Narrows a series for the output record only; the peak search and the means keep working on the
// double values.
TDynamicVectorSingle ToSingle(const TDynamicVector& v) {
  TDynamicVectorSingle s(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) s[k] = static_cast<float>(v[k]);
  return s;
}

// The peak-count remark into one quantity's comment and reliability.
void PeakCountRemark(const char* Quantity, const TLoadPeakAnalysis& p, std::string& Comments,
                     std::int32_t& Reliability) {
  const TLoadRemark remark = CheckLoadPeakCount(Quantity, p.NumOfMinPeaks, p.NumOfMaxPeaks);
  if (remark.Level > 0) {
    // The maximum never lowers a level that an earlier stage, such as the pipeline, has already
    // set.
    Reliability = std::max(Reliability, remark.Level);
    AppendComment(remark.Comment, Comments);
  }
}

}  // namespace

TForceMomentWorker::TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment(
    const TMainSettings& Settings)
    : settings_(Settings) {
  // The same start value that CalcFile sets after clearing the record, so the field reads alike
  // before and after a run that never got to the cut-offs.
  Result.CutOffTopBound = 1e99;
}

// Joins here and not only in the base class: the members of this class are destroyed before the
// base destructor runs, and the thread still uses Input, Result and settings_.
TForceMomentWorker::~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment() { Join(); }

void TForceMomentWorker::PassParametersToThread(
    const TTimeSeriesAnalysisResultsInputForceMomentRecord& InputRecord) {
  Input = InputRecord;
  // A kept worker shows the new file's progress from its start, not the last file's end.
  ProgressThisFileRead.store(0.0);
  ProgressThisFileBandPassFilt.store(0.0);
  ProgressThisFileTimeDomainAnalysis.store(0.0);
}

// Keeping one sample in DownSampleSkip + 1 divides the rate by that number, and prototype time
// runs slower by the square root of the length scale. With 100 Hz, a skip of 4 and a scale of 25
// this gives 100 / 5 / 5 = 4 Hz. The value fits the current input only after CalcFile has set
// DownSampleSkip.
double TForceMomentWorker::PrototypeSampleFreq() const {
  return Input.SampleFreq / (DownSampleSkip + 1) / std::sqrt(Input.LengthScale);
}

// A stop and a failure both take the second branch; what tells them apart afterwards is whether
// Result.ErrorStr is empty.
void TForceMomentWorker::CalcSingleFile() {
  if (CalcFile()) {
    CalcSuccesFull.store(true);
  } else {
    MarkCalcFailed();
  }
}

// Touches only these three fields, so cut-offs, spacings and fits found before the failure remain
// for the owner to pick.
void TForceMomentWorker::FailFile(const std::string& Text) {
  Result.ErrorStr = Text;
  Result.ReliabillityForces = 3;
  Result.ReliabillityMoments = 3;
}

bool TForceMomentWorker::CalcFile() {
  // Starts from a blank record, so a second run on a kept worker cannot show peaks, comments or an
  // error text of the previous file.
  Result = TTimeSeriesAnalysisResultsOutputForceMomentRecord();
  Result.CutOffTopBound = 1e99;
  ProgressThisFileRead.store(0.0);
  ProgressThisFileBandPassFilt.store(0.0);
  ProgressThisFileTimeDomainAnalysis.store(0.0);
  try {
    const double lambda = Input.LengthScale;
    DownSampleSkip = Input.EnableDownSampling
                         ? ElevationDownSampleSkip(Input.SampleFreq, Input.DownSamplingFrequency)
                         : 0;
    // Must follow the assignment of DownSampleSkip, which it reads; the peak spacings and both
    // peak searches depend on this rate.
    const double fsP = PrototypeSampleFreq();

    // Reading both moment channels (one pass over the file where the reader can).
    SetJob(Plain(elevation_jobs::kJobReadingData));
    TChannelReadSetup setup;
    setup.FileName = Input.FileName;
    setup.FormatDataFile = Input.FormatDataFile;
    setup.KVXFormat = Input.KVXFormat;
    setup.HeadLineNo = Input.HeadLineNo;
    setup.PointsToSkipStart = Input.PointsToSkipStart;
    setup.PointsToSkipEnd = Input.PointsToSkipEnd;
    setup.DownSampleSkip = DownSampleSkip;
    setup.Channel = Input.Channel;
    setup.OffsetAdjustment = Input.OffsetAdjustment;
    // A moment is a force (λ³) times a length (λ), hence λ⁴: a scale of 2 multiplies the samples
    // by 16.
    setup.Scale = lambda * lambda * lambda * lambda;
    // The order of the gauges is kept throughout: gauge 1 becomes series[0] and pairs with Pos1,
    // gauge 2 becomes series[1] and pairs with Pos2. Swapping them in one list only would mix up
    // channels, calibrations and offsets.
    setup.ChannelNos = {Input.Gauge1ChannelNoForcesAndMoments,
                        Input.Gauge2ChannelNoForcesAndMoments};
    setup.CalibFunctions = {Input.Gauge1CalibFunctionForcesAndMoments,
                            Input.Gauge2CalibFunctionForcesAndMoments};
    setup.Offsets = {Input.Offset1ForcesAndMoments, Input.Offset2ForcesAndMoments};
    TChannelReader reader(std::move(setup), settings_);
    TDynamicVector series[2];
    for (std::size_t k = 0; k < 2; ++k) {
      std::atomic<double> readerProgress{0.0};  // not shown
      // The text of a read failure arrives through the FailFile callback, so the false return has
      // nothing to add.
      if (!ReadLoadChannel(
              reader, k, series[k], readerProgress, StopWhenPossible,
              [this] { return StopRequested(); },
              [this](const std::string& Text) { FailFile(Text); }))
        return false;
      ProgressThisFileRead.store(k == 0 ? 0.5 : 1.0);
    }

    // Clipping, correction, spectra, cut-offs, band-pass of both series.
    const TLoadPipelineSettings s = ForcePipelineSettings(Input, DownSampleSkip);
    TLoadPipelineHooks hooks;
    // Listed in series order: gauge 1 reports to the force fields and gauge 2 to the moment
    // fields, although both series are still moments at this stage.
    hooks.Comments = {&Result.CommentsForces, &Result.CommentsMoments};
    hooks.Reliabilities = {&Result.ReliabillityForces, &Result.ReliabillityMoments};
    hooks.Job = [this](const char* Step) { SetJob(Plain(Step)); };
    // Values of 0 are dropped, so such a report cannot set the shown progress back.
    hooks.BandPassProgress = [this](double v) {
      if (v > 0.0) ProgressThisFileBandPassFilt.store(v);
    };
    hooks.StopRequested = [this] { return StopRequested(); };
    hooks.Cancel = &StopWhenPossible;
    NoteMissingSamples(reader.MissingSamples(0), hooks);
    NoteMissingSamples(reader.MissingSamples(1), hooks);
    TLoadPipelineOutcome out;
    // The pipeline gets pointers and changes both series in place. The hooks point into Result and
    // capture this worker, so they must not be used beyond this run.
    RunLoadChannelPipeline({&series[0], &series[1]}, s, hooks, out);
    // Copied before the tests for stop and failure below, so that a file ending here still reports
    // the values the pipeline handed back.
    Result.ForceDynAmpCorFilterLength = out.FilterLength;
    Result.CutOffLowBound = out.CutOffLowBound;
    Result.CutOffTopBound = out.CutOffTopBound;
    if (out.PeakFrequencyKnown) {
      // Both spacings rest on the same peak frequency. Without one they keep the values of the
      // blank record.
      Result.MinForceFilterConst = LoadPeakSpacing(
          Input.AutomaticMinForceFilterConst, Input.MinForceFilterConst, fsP, out.PeakFrequency);
      Result.MaxForceFilterConst = LoadPeakSpacing(
          Input.AutomaticMaxForceFilterConst, Input.MaxForceFilterConst, fsP, out.PeakFrequency);
    }
    // Tested before the failure, so a stopped file ends without an error text even if the pipeline
    // also reports one.
    if (out.Stopped || StopRequested()) return false;
    if (out.Failed()) {
      FailFile(out.ErrorText);
      return false;
    }

    // Conversion, peaks, statistics, fits.
    try {
      ProgressThisFileTimeDomainAnalysis.store(0.0);
      SetJob(Plain(kJobConvertingForceMoment));
      bool conversionFailed = false;
      // The levels are scaled by λ to match moments in λ⁴, so the force comes out in λ³: with a
      // scale of 2, moments times 16 over a distance times 2 give a force times 8. Equal levels
      // throw, and the catch below turns that into the file's error text.
      CalcForceAndMomentFrom2MomentsMeas(series[0], series[1], Input.Pos1 * lambda,
                                         Input.Pos2 * lambda, Input.PosResults * lambda,
                                         Input.MomentPosDirection, conversionFailed);
      if (StopRequested()) return false;
      // From here on the two series hold force and moment; the references only give them fitting
      // names.
      const TDynamicVector& F = series[0];
      const TDynamicVector& M = series[1];
      Result.TimeSeriesForceArray = ToSingle(F);
      Result.TimeSeriesMomentArray = ToSingle(M);
      if (StopRequested()) return false;

      // Force peaks.
      ProgressThisFileTimeDomainAnalysis.store(0.1);
      SetJob(Plain(kJobPeakAnalysis));
      const double lambda3 = lambda * lambda * lambda;
      const std::int32_t typeF = Input.ThresholdForceScaleType;
      TLoadPeakAnalysis pF;
      // Mind the order of the arguments: the spacings go in as maximum then minimum, the
      // thresholds as minimum then maximum.
      FindLoadPeaks(F, fsP, Result.MaxForceFilterConst, Result.MinForceFilterConst, typeF,
                    LoadThreshold(typeF, Input.MinForceThresholdForcesAndMoments, lambda3),
                    LoadThreshold(typeF, Input.MaxForceThresholdForcesAndMoments, lambda3),
                    StopRequested(), pF);
      if (StopRequested()) return false;
      Result.NumOfMinPeaksForces = pF.NumOfMinPeaks;
      Result.NumOfMaxPeaksForces = pF.NumOfMaxPeaks;
      PeakCountRemark("forces", pF, Result.CommentsForces, Result.ReliabillityForces);
      ProgressThisFileTimeDomainAnalysis.store(0.4);
      LoadPeakStatistics(pF.MinDistribution, pF.NumOfMinPeaks, pF.Min);
      if (StopRequested()) return false;
      ProgressThisFileTimeDomainAnalysis.store(0.45);
      LoadPeakStatistics(pF.MaxDistribution, pF.NumOfMaxPeaks, pF.Max);
      if (StopRequested()) return false;
      ProgressThisFileTimeDomainAnalysis.store(0.5);
      // The mean of the whole series, not of its peaks. It has to be in pF before
      // StoreForceStatistics transfers pF to the record.
      pF.TimeAve = VectorMean(F, static_cast<int>(F.size()));
      StoreForceStatistics(pF, Result);
      Result.MinForceArray = pF.MinDistribution;
      Result.MaxForceArray = pF.MaxDistribution;

      // Moment peaks, with the spacings of the force.
      const double lambda4 = lambda3 * lambda;
      const std::int32_t typeM = Input.ThresholdMomentScaleType;
      TLoadPeakAnalysis pM;
      FindLoadPeaks(M, fsP, Result.MaxForceFilterConst, Result.MinForceFilterConst, typeM,
                    LoadThreshold(typeM, Input.MinMomentThresholdForcesAndMoments, lambda4),
                    LoadThreshold(typeM, Input.MaxMomentThresholdForcesAndMoments, lambda4),
                    StopRequested(), pM);
      if (StopRequested()) return false;
      Result.NumOfMinPeaksMoments = pM.NumOfMinPeaks;
      Result.NumOfMaxPeaksMoments = pM.NumOfMaxPeaks;
      PeakCountRemark("moments", pM, Result.CommentsMoments, Result.ReliabillityMoments);
      ProgressThisFileTimeDomainAnalysis.store(0.8);
      LoadPeakStatistics(pM.MinDistribution, pM.NumOfMinPeaks, pM.Min);
      if (StopRequested()) return false;
      ProgressThisFileTimeDomainAnalysis.store(0.85);
      LoadPeakStatistics(pM.MaxDistribution, pM.NumOfMaxPeaks, pM.Max);
      if (StopRequested()) return false;
      pM.TimeAve = VectorMean(M, static_cast<int>(M.size()));
      StoreMomentStatistics(pM, Result);
      Result.MinMomentArray = pM.MinDistribution;
      Result.MaxMomentArray = pM.MaxDistribution;

      // Fits: minima as negated magnitudes, maxima as they are, both in descending order.
      ProgressThisFileTimeDomainAnalysis.store(0.9);
      SetJob(Plain(kJobFittingDistributions));
      for (TLoadPeakAnalysis* p : {&pF, &pM}) {
        // Each fit is kept as soon as it is made: a failed file still reports those before.
        const auto store = [&] {
          // Hands over the whole of pF or pM each time, so fits still to come are stored with
          // their present values and replaced by a later call.
          if (p == &pF) {
            StoreForceFits(pF, Result);
          } else {
            StoreMomentFits(pM, Result);
          }
        };
        // One ordered list serves both the Weibull and the Gumbel fit of the minima; v is then
        // refilled with the maxima.
        TDynamicVector v = ReversedPeakValues(p->MinDistribution, p->NumOfMinPeaks, true);
        FitWeibullPeakSet(v, true, p->MinFits);
        store();
        if (StopRequested()) return false;
        FitGumbelPeakSet(v, true, p->MinFits);
        store();
        if (StopRequested()) return false;
        v = ReversedPeakValues(p->MaxDistribution, p->NumOfMaxPeaks, false);
        FitWeibullPeakSet(v, false, p->MaxFits);
        store();
        if (StopRequested()) return false;
        FitGumbelPeakSet(v, false, p->MaxFits);
        store();
        if (p == &pF) ProgressThisFileTimeDomainAnalysis.store(0.95);
      }
    } catch (const std::exception& e) {
      // Exceptions of the conversion, the peak search and the fits end here and share one prefix,
      // for example "Error in time domain analysis. Division by zero." for equal levels.
      FailFile(StepErrorText(kErrorTimeDomain, e.what()));
      return false;
    }
    // Sees a stop that came during the very last fit, after which the loop makes no test of its
    // own. Progress reaches 1 only past this point.
    if (StopRequested()) return false;
    ProgressThisFileTimeDomainAnalysis.store(1.0);
    return true;
  } catch (const std::exception& e) {
    // Outside the guarded stages (memory).
    FailFile(StepErrorText(kErrorTimeDomain, e.what()));
    return false;
  }
}

void TForceMomentWorker::PickResultsFromThread(
    TTimeSeriesAnalysisResultsOutputForceMomentRecord& Results) const {
  const auto& c = Result;
  Results = TTimeSeriesAnalysisResultsOutputForceMomentRecord();
  // Both conditions are needed: a stopped file has an empty error text too, but its success flag
  // is not set.
  const bool success = c.ErrorStr.empty() && CalcSuccesFull.load();
  if (success) {
    Results = c;
    Results.SuccesfullTimeDomain = true;
    return;
  }
  Results.SuccesfullTimeDomain = false;
  // On this path a field that is not copied by name stays blank, as the peak counts do. A new
  // output field that should outlive a failure has to be added here.
  Results.CutOffLowBound = c.CutOffLowBound;
  Results.CutOffTopBound = c.CutOffTopBound;
  Results.ReliabillityForces = c.ReliabillityForces;
  Results.ReliabillityMoments = c.ReliabillityMoments;
  Results.ForceDynAmpCorFilterLength = c.ForceDynAmpCorFilterLength;
  Results.MinForceFilterConst = c.MinForceFilterConst;
  Results.MaxForceFilterConst = c.MaxForceFilterConst;
  // Packs the fits back into the analysis type so that the same store functions can write them.
  // The braces are filled by position: three Weibull values, two Gumbel values, then the Weibull
  // and the Gumbel error flag.
  TLoadPeakAnalysis f, m;
  f.MinFits = {c.XMarkWeibullBestFitForceMinExtremes, c.kWeibullBestFitForceMinExtremes,
               c.AWeibullBestFitForceMinExtremes,     c.BGumbelBestFitForceMinExtremes,
               c.AGumbelBestFitForceMinExtremes,      c.WeibullFitForceMinExtremesError != 0,
               c.GumbelFitForceMinExtremesError != 0};
  f.MaxFits = {c.XMarkWeibullBestFitForceMaxExtremes, c.kWeibullBestFitForceMaxExtremes,
               c.AWeibullBestFitForceMaxExtremes,     c.BGumbelBestFitForceMaxExtremes,
               c.AGumbelBestFitForceMaxExtremes,      c.WeibullFitForceMaxExtremesError != 0,
               c.GumbelFitForceMaxExtremesError != 0};
  m.MinFits = {c.XMarkWeibullBestFitMomentMinExtremes, c.kWeibullBestFitMomentMinExtremes,
               c.AWeibullBestFitMomentMinExtremes,     c.BGumbelBestFitMomentMinExtremes,
               c.AGumbelBestFitMomentMinExtremes,      c.WeibullFitMomentMinExtremesError != 0,
               c.GumbelFitMomentMinExtremesError != 0};
  m.MaxFits = {c.XMarkWeibullBestFitMomentMaxExtremes, c.kWeibullBestFitMomentMaxExtremes,
               c.AWeibullBestFitMomentMaxExtremes,     c.BGumbelBestFitMomentMaxExtremes,
               c.AGumbelBestFitMomentMaxExtremes,      c.WeibullFitMomentMaxExtremesError != 0,
               c.GumbelFitMomentMaxExtremesError != 0};
  // If an exception ends the moment fits, the force fits made before it are still reported here.
  StoreForceFits(f, Results);
  StoreMomentFits(m, Results);
  Results.ErrorStr = c.ErrorStr;
}
