/*
 * Builds the report of a post-analysis step from the single file that step analysed.
 * RegisterPostReportBuilders gives the table one function per report kind; when the table calls
 * it, the function casts the request's records to the type that kind needs, checks that the input
 * and result arrays hold exactly one file, and passes them to the report code with empty project
 * texts and default settings. The table and the exporter that uses it are created once and shared
 * by all callers.
 */
#include "app/forms/built_post_reports.h"

#include <memory>
#include <string>
#include <type_traits>

#include "analysis/directional/directional_post_steps.h"
#include "analysis/directional/reports/bdm_report.h"
#include "analysis/reflection/reflection_post_steps.h"
#include "analysis/reflection/reports/reflection_report_bichromatic.h"
#include "analysis/reflection/reports/reflection_report_irregular.h"
#include "analysis/reflection/reports/reflection_report_regular.h"
#include "analysis/timeseries/reports/elevation_reports.h"
#include "analysis/timeseries/reports/force_moment_report.h"
#include "analysis/timeseries/reports/force_report.h"
#include "analysis/timeseries/reports/runup_report.h"
#include "analysis/timeseries/timeseries_post_steps.h"
#include "types/errors.h"
#include "ui/report/report_frame.h"

namespace {

// One file: every project text empty, no acquisition date.
TReportProjectInfo EmptyProjectInfo() {
  TReportProjectInfo info;
  info.Title = {""};
  info.DrawnBy = {""};
  info.Date = {""};
  info.Remarks = {""};
  return info;
}

template <typename Array>
int ChannelPages(const Array& out) {
  // One page for each entry in the first file's results: an out[0] with 3 entries gives 3 pages,
  // and an empty out gives 0 without touching out[0].
  return out.empty() ? 0 : static_cast<int>(out[0].size());
}

// The records of a request as the kind's component holds them.
template <typename Records>
const Records& RecordsOf(const TPostReportRequest& r) {
  // The pointer form of dynamic_cast gives null both for absent records and for records of another
  // type, so either case ends in the exception below and not in a bad reference.
  const auto* records = dynamic_cast<const Records*>(r.Records);
  if (!records) throw EMarelogError("The report has no records of its kind");
  return *records;
}

// Requires exactly one file: an array of 0 or of 2 files throws, with what completing the message.
// It returns the array it was given and not a copy, so callers may keep its address for as long as
// the records live.
template <typename Array>
const Array& OneFile(const Array& a, const char* what) {
  if (a.size() != 1) throw EMarelogError(std::string("The report has no ") + what);
  return a;
}

// The time series elevation report of one wave type.
std::unique_ptr<TReportFrame> ElevationReport(const TTimeSeriesPostRecords& R,
                                              TElevationWaveType type) {
  // The sources hold addresses of arrays inside R, so R must stay alive while BuildElevationReport
  // runs.
  TElevationReportSources s;
  s.InputArray = &OneFile(R.TimeSeriesAnalysisResultsInputWaveElevationArray, "input record");
  s.StartPageIndex = 0;
  s.ProjectInfo = EmptyProjectInfo();
  s.Settings = TReportSettings();
  s.WaveType = type;
  // Only the result pointer of the chosen wave type is set, and the page count comes from that
  // same array. A type other than Irregular and Regular is treated as bichromatic.
  if (type == TElevationWaveType::Irregular) {
    s.Irregular = &OneFile(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, "results");
    s.NoPages = ChannelPages(*s.Irregular);
  } else if (type == TElevationWaveType::Regular) {
    s.Regular = &OneFile(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, "results");
    s.NoPages = ChannelPages(*s.Regular);
  } else {
    s.Bichromatic =
        &OneFile(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, "results");
    s.NoPages = ChannelPages(*s.Bichromatic);
  }
  return BuildElevationReport(s);
}

// A reflection report of one wave type: Frame is the layout of that type.
template <typename Frame, typename Out>
std::unique_ptr<TReportFrame> ReflectionReport(const TReflectionPostRecords& R,
                                               const Out& outArray) {
  // Both arrays are checked before the frame is created, so a request without its one file throws
  // before any report object exists.
  const auto& in = OneFile(R.ReflectionAnalysisResultsInputArray, "input record");
  const auto& out = OneFile(outArray, "results");
  auto f = std::make_unique<Frame>(TReportSettings());
  // The irregular layout's methods take other arguments than those of the regular and bichromatic
  // layouts. The choice must be made at compile time, because the branch not taken would not
  // compile for the given Frame.
  if constexpr (std::is_same_v<Frame, TFormQReportReflection>) {
    f->MakeReportPages(false, false, false, 0, 1, in, out, false);
    f->MakeReportValues(0, 1, in, out, nullptr, EmptyProjectInfo());
  } else {
    f->MakeReportPages(0, 1, in, out, false);
    f->MakeReportValues(0, 1, in, out, EmptyProjectInfo());
  }
  // The layout step comes last for all three frames, after the pages and their values have been
  // made.
  f->MakeReportLayout(0, 1, in);
  return f;
}

}  // namespace

// The functions added here capture nothing and do no work until a report is requested. Each reads
// the records through the request it receives, and an error in them leaves as an EMarelogError
// from that call.
void RegisterPostReportBuilders(TPostReportBuilders& Builders) {
  Builders.Add(TPostReportKind::TimeSeries, [](const TPostReportRequest& r) {
    return ElevationReport(RecordsOf<TTimeSeriesPostRecords>(r), TElevationWaveType::Irregular);
  });
  Builders.Add(TPostReportKind::TimeSeriesRegular, [](const TPostReportRequest& r) {
    return ElevationReport(RecordsOf<TTimeSeriesPostRecords>(r), TElevationWaveType::Regular);
  });
  Builders.Add(TPostReportKind::TimeSeriesBichromatic, [](const TPostReportRequest& r) {
    return ElevationReport(RecordsOf<TTimeSeriesPostRecords>(r), TElevationWaveType::Bichromatic);
  });
  Builders.Add(TPostReportKind::Force, [](const TPostReportRequest& r) {
    const auto& R = RecordsOf<TTimeSeriesPostRecords>(r);
    // The results are fetched first because their number of entries gives the page count passed
    // below.
    const auto& out = OneFile(R.TimeSeriesAnalysisResultsOutputForceArray, "results");
    return BuildForceReport(0, ChannelPages(out),
                            OneFile(R.TimeSeriesAnalysisResultsInputForceArray, "input record"),
                            out, EmptyProjectInfo(), TReportSettings());
  });
  Builders.Add(TPostReportKind::ForcesAndMoments, [](const TPostReportRequest& r) {
    const auto& R = RecordsOf<TTimeSeriesPostRecords>(r);
    // Forces and moments pass a fixed 1 where the force and run-up reports pass ChannelPages.
    return BuildForceMomentReport(
        0, 1, OneFile(R.TimeSeriesAnalysisResultsInputForceMomentArray, "input record"),
        OneFile(R.TimeSeriesAnalysisResultsOutputForceMomentArray, "results"), EmptyProjectInfo(),
        TReportSettings());
  });
  Builders.Add(TPostReportKind::RunUp, [](const TPostReportRequest& r) {
    const auto& R = RecordsOf<TTimeSeriesPostRecords>(r);
    const auto& out = OneFile(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, "results");
    return BuildRunUpReport(0, ChannelPages(out),
                            OneFile(R.TimeSeriesAnalysisResultsInputRunUpDownArray, "input record"),
                            out, EmptyProjectInfo(), TReportSettings());
  });
  Builders.Add(TPostReportKind::Reflection, [](const TPostReportRequest& r) {
    // The template argument selects the layout and the second argument the matching results. The
    // two must belong to the same wave type, as the input array is shared by all three reflection
    // kinds.
    return ReflectionReport<TFormQReportReflection>(
        RecordsOf<TReflectionPostRecords>(r),
        RecordsOf<TReflectionPostRecords>(r).ReflectionAnalysisIrregularResultsOutputArray);
  });
  Builders.Add(TPostReportKind::ReflectionRegular, [](const TPostReportRequest& r) {
    return ReflectionReport<TFormQReportReflectionRegular>(
        RecordsOf<TReflectionPostRecords>(r),
        RecordsOf<TReflectionPostRecords>(r).ReflectionAnalysisRegularResultsOutputArray);
  });
  Builders.Add(TPostReportKind::ReflectionBichromatic, [](const TPostReportRequest& r) {
    return ReflectionReport<TFormQReportReflectionBichromatic>(
        RecordsOf<TReflectionPostRecords>(r),
        RecordsOf<TReflectionPostRecords>(r).ReflectionAnalysisBichromaticResultsOutputArray);
  });
  Builders.Add(TPostReportKind::WaveAnalysis3D, [](const TPostReportRequest& r) {
    const auto& R = RecordsOf<TWaveAnalysis3DPostRecords>(r);
    // This report takes single records and not arrays, so the elements are indexed here. OneFile
    // has by then established that element 0 exists.
    return BuildSingleFileBDMReport(OneFile(R.WaveAnalysis3DResultsInputArray, "input record")[0],
                                    OneFile(R.WaveAnalysis3DResultsOutputArray, "results")[0],
                                    TReportSettings());
  });
}

const TPostReportBuilders& BuiltPostReportBuilders() {
  // A local static is initialised once, even when several threads arrive together, and callers get
  // it as const, so the table stays as it was first filled.
  static const TPostReportBuilders builders = [] {
    TPostReportBuilders b;
    RegisterPostReportBuilders(b);
    return b;
  }();
  return builders;
}

TGuiPostReportExporter& BuiltPostReportExporter() {
  // Calling BuiltPostReportBuilders in the initialiser completes the table before the exporter, so
  // at program end the exporter is destroyed first and never outlives the table it was given.
  static TGuiPostReportExporter exporter(BuiltPostReportBuilders());
  return exporter;
}
