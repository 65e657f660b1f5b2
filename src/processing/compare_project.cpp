/*
 * Turns a Compare Signals project into bytes and back as one sequence of items in a fixed order.
 * The writer hands its items to SignalProjectBytes, which serves both forms, and the reader takes
 * them through TOldSectionSource in the same order. An item's meaning comes from its position, so
 * a new or moved item has to change on both sides, behind a version check if older files lack it.
 * Flags read early decide which items follow: ResultsShown ends the file or opens the results, and
 * DoCalcTimeDomainParameters adds the time-domain texts.
 */
#include "processing/compare_project.h"

#include "analysis/shared/old_project_text.h"
#include "processing/signal_project_sink.h"
#include "types/errors.h"
#include "types/project_section_reader.h"
#include "types/project_stream.h"

namespace {

// From this version on the project's own name stands before the signals; for older files
// Open.StoredProjectName keeps what the caller passed in.
constexpr double kFileNameRebaseVersion = 2.67;

// Stops the read right after a per-signal array whose length is not two, so the message names that
// array. It is a template because the arrays hold strings, integers, booleans and reals.
template <typename V>
void RequireTwo(TOldSectionSource& src, const V& v, const char* what) {
  if (v.size() != 2) src.Fail(std::string(what) + " without one entry per signal");
}

}  // namespace

std::string CompareProjectBytes(const TCompareSignalsProject& P, std::int32_t Format,
                                const std::string& ProjectFileName) {
  // The format number and project name, which the reader takes first, are not among the lambda's
  // items; they reach the file through these arguments.
  return SignalProjectBytes(kCompareSignalsProjectType, Format, ProjectFileName,
                            [&](TProjectSink& w, bool) {
                              for (const TCompareSignalEdits& e : P.Signal) {
                                w.Str(e.EditDataFiles);
                                w.Str(e.EditNoHeadlines);
                                // The count goes ahead of the items because the reader's Names()
                                // takes both together.
                                w.Int(static_cast<std::int32_t>(e.ChannelItems.size()));
                                for (const std::string& item : e.ChannelItems) w.Str(item);
                                w.Int(e.ChannelIndex);
                                w.Str(e.EditSampleFreq);
                                w.Bool(e.CheckBoxIncludeCalib);
                                w.Bool(e.CheckBoxCustomOffset);
                                w.Str(e.EditOffset);
                                w.Str(e.EditGauge1CalibCoef);
                                w.Str(e.EditPointsToSkipStart);
                                w.Str(e.EditPointsToSkipEnd);
                              }
                              w.Str(P.EditTimeDelayInput);
                              // FileName is not written: the reader rebuilds it from the two
                              // EditDataFiles texts.
                              const TCompareSignalArrays& a = P.Arrays;
                              w.Strs(a.FormatDataFile);
                              w.Strs(a.ExtendedFileFormatInfo);
                              w.Ints(a.HeadlineNo);
                              w.Bools(a.FirstColumnTime);
                              w.Channels(a.Channel[0]);
                              w.Channels(a.Channel[1]);
                              w.Reals(a.SampleFreq);
                              w.Strs(a.Gauge1CalibFunction);
                              w.Reals(a.Offset);
                              w.Ints(a.TotalChanNo);
                              const TCompareSignalsOptions& o = P.Options;
                              w.Bool(o.DoCrossSpectralAnalysis);
                              w.Bool(o.DoCrossCorrelationAnalysis);
                              w.Bool(o.DoCalcTimeDomainParameters);
                              w.Bool(o.AutomaticDataNoInFFTBlock);
                              // Fixed values are written even while their automatic flag is on, so
                              // that they are still there when the user turns the flag off.
                              w.Int(o.DefaultDataNoInFFTBlock);
                              w.Real(o.TaperWidth);
                              w.Real(o.Overlap);
                              w.Bool(o.AutomaticFilterLengthCoherency);
                              w.Int(o.DefaultFilterLengthCoherency);
                              w.Bool(o.AutomaticMinDelay);
                              w.Bool(o.AutomaticMaxDelay);
                              w.Int(o.DefaultMinDelay);
                              w.Int(o.DefaultMaxDelay);
                              w.Bool(o.Use2OrderPolForTimeDelayAndCorCoef);
                              w.Bool(P.ResultsShown);
                              // Leaves only the lambda; a project without results ends with this
                              // false flag.
                              if (!P.ResultsShown) return;
                              w.Real(P.MaxXSpectrum);
                              for (const auto& series : P.Series) {
                                w.Int(static_cast<std::int32_t>(series.size()));
                                for (const auto& [x, y] : series) {
                                  w.Single(x);
                                  w.Single(y);
                                }
                              }
                              w.Str(P.EditCrossCorrelation);
                              w.Str(P.EditTimeDelayForMaxr);
                              if (o.DoCalcTimeDomainParameters) {
                                // No count is stored for these texts. Any other number would shift
                                // the graph type behind them, so writing is refused.
                                if (P.TimeDomainEdits.size() != 21)
                                  throw EMarelogError("The time-domain results need 21 texts");
                                for (const std::string& t : P.TimeDomainEdits) w.Str(t);
                              }
                              w.Int(P.GraphType);
                            });
}

// Items a file does not hold leave P as it was: the skip points of old versions, and everything
// after ResultsShown when that is false. Pass a freshly built P to get the defaults there.
void ReadCompareProject(
    const std::string& Bytes, std::int32_t Format, TCompareSignalsProject& P,
    TCompareProjectOpen& Open,
    const std::function<std::string(const std::string&, const std::string&)>& Rebase) {
  TOldProjectSource old(Bytes, Format);
  Open.Version = old.Version();
  const double v = Open.Version;
  TOldSectionSource& src = old.Source();
  Open.Format = src.Int();
  if (v >= kFileNameRebaseVersion) Open.StoredProjectName = src.Str();
  for (TCompareSignalEdits& e : P.Signal) {
    const std::string name = src.Str();
    // Without a Rebase function the stored name is taken unchanged.
    e.EditDataFiles = Rebase ? Rebase(Open.StoredProjectName, name) : name;
    e.EditNoHeadlines = src.Str();
    e.ChannelItems = src.Names();
    e.ChannelIndex = src.Int();
    // -1 means no choice. With three items -1 to 2 pass; with an empty list only -1 does.
    if (e.ChannelIndex < -1 || e.ChannelIndex >= static_cast<std::int32_t>(e.ChannelItems.size()))
      src.Fail("channel choice out of range");
    e.EditSampleFreq = src.Str();
    e.CheckBoxIncludeCalib = src.Bool();
    e.CheckBoxCustomOffset = src.Bool();
    e.EditOffset = src.Str();
    e.EditGauge1CalibCoef = src.Str();
    // Reading these from an older file would swallow the time delay and the item after it.
    if (v >= kCompareSkipPointsVersion) {
      e.EditPointsToSkipStart = src.Str();
      e.EditPointsToSkipEnd = src.Str();
    }
  }
  P.EditTimeDelayInput = src.Str();
  TCompareSignalArrays& a = P.Arrays;
  // Built after the loop, so it holds the rebased names.
  a.FileName = {P.Signal[0].EditDataFiles, P.Signal[1].EditDataFiles};
  a.FormatDataFile = src.Strs();
  RequireTwo(src, a.FormatDataFile, "FormatDataFile");
  a.ExtendedFileFormatInfo = src.Strs();
  RequireTwo(src, a.ExtendedFileFormatInfo, "ExtendedFileFormatInfo");
  a.HeadlineNo = src.Ints();
  RequireTwo(src, a.HeadlineNo, "HeadlineNo");
  a.FirstColumnTime = src.Bools();
  RequireTwo(src, a.FirstColumnTime, "FirstColumnTime");
  a.Channel[0] = src.Channels(v);
  a.Channel[1] = src.Channels(v);
  a.SampleFreq = src.Reals();
  RequireTwo(src, a.SampleFreq, "SampleFreq");
  a.Gauge1CalibFunction = src.Strs();
  RequireTwo(src, a.Gauge1CalibFunction, "Gauge1CalibFunction");
  a.Offset = src.Reals();
  RequireTwo(src, a.Offset, "Offset");
  a.TotalChanNo = src.Ints();
  RequireTwo(src, a.TotalChanNo, "TotalChanNo");
  TCompareSignalsOptions& o = P.Options;
  o.DoCrossSpectralAnalysis = src.Bool();
  o.DoCrossCorrelationAnalysis = src.Bool();
  o.DoCalcTimeDomainParameters = src.Bool();
  o.AutomaticDataNoInFFTBlock = src.Bool();
  o.DefaultDataNoInFFTBlock = src.Int();
  o.TaperWidth = src.Real();
  o.Overlap = src.Real();
  o.AutomaticFilterLengthCoherency = src.Bool();
  o.DefaultFilterLengthCoherency = src.Int();
  o.AutomaticMinDelay = src.Bool();
  o.AutomaticMaxDelay = src.Bool();
  o.DefaultMinDelay = src.Int();
  o.DefaultMaxDelay = src.Int();
  o.Use2OrderPolForTimeDelayAndCorCoef = src.Bool();
  // Options a calculation could not run with are a damaged file, not values to take.
  const bool blockOk = o.DefaultDataNoInFFTBlock >= 16 && o.DefaultDataNoInFFTBlock <= 65536 &&
                       (o.DefaultDataNoInFFTBlock & (o.DefaultDataNoInFFTBlock - 1)) == 0;
  // Fixed block and filter lengths count only when their automatic flag is off, while taper and
  // overlap are checked in every case. The negated ranges also refuse NaN, for which each
  // comparison is false. For the block length, 2048 & 2047 is 0 and passes; 1000 & 999 is 992 and
  // fails.
  if ((!o.AutomaticDataNoInFFTBlock && !blockOk) || !(o.TaperWidth >= 0.0 && o.TaperWidth <= 0.5) ||
      !(o.Overlap >= 0.0 && o.Overlap < 1.0) ||
      (!o.AutomaticFilterLengthCoherency && o.DefaultFilterLengthCoherency < 1))
    src.Fail("option out of range");
  // Two fixed lags in the wrong order are not treated as damage: 30 and 30 become the defaults -25
  // and 25, and both flags stay off. With one lag automatic the order does not matter.
  if (!o.AutomaticMinDelay && !o.AutomaticMaxDelay && o.DefaultMinDelay >= o.DefaultMaxDelay) {
    const TCompareSignalsOptions d;
    o.DefaultMinDelay = d.DefaultMinDelay;
    o.DefaultMaxDelay = d.DefaultMaxDelay;
  }
  P.ResultsShown = src.Bool();
  if (!P.ResultsShown) return;
  P.MaxXSpectrum = src.Real();
  for (auto& series : P.Series) series = src.Points();
  P.EditCrossCorrelation = src.Str();
  P.EditTimeDelayForMaxr = src.Str();
  // P may already hold texts from an earlier read, and push_back would add 21 more to them.
  P.TimeDomainEdits.clear();
  if (o.DoCalcTimeDomainParameters)
    for (int i = 0; i < 21; ++i) P.TimeDomainEdits.push_back(src.Str());
  P.GraphType = src.Int();
  if (P.GraphType < 0 || P.GraphType > 4) src.Fail("graph type out of range");
}
