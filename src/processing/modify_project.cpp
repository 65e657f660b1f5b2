/*
 * Turns a Modify Signals model into project bytes and back again. ModifyProjectBytes compares the
 * per-file lists with the file count and then hands SignalProjectBytes a function that writes the
 * rows. ReadModifyProject picks the source for the binary or the text form, reads the head of the
 * project and passes the rest to ReadBody, which fills the model. Reader and writer rely on the
 * same order of rows, so a row added or moved on one side has to be added or moved on the other,
 * with a version gate for projects that were written without it.
 */
#include "processing/modify_project.h"

#include "analysis/shared/old_project_text.h"
#include "processing/processing_streams.h"
#include "processing/signal_project_sink.h"
#include "types/errors.h"
#include "types/project_section_reader.h"
#include "types/project_stream.h"
#include "types/versioned_writer.h"

namespace {

// The gates are compared with the version stored in the project, which tells the reader which rows
// and encodings to expect.
constexpr double kFileNameRebaseVersion = 2.67;
constexpr double kCalibFunctionVersion = 2.78;
constexpr double kRecordsVersion = 3.296;

// ReadBody indexes these lists by file without a further test, so a list of another length has to
// end the reading here. Two files with three head line counts fail, for example.
template <typename V>
void RequirePerFile(TOldSectionSource& src, const V& v, std::size_t n, const char* what) {
  if (v.size() != n) src.Fail(std::string("per-file list ") + what + " without one entry per file");
}

// For the text form binary is null, which skips the input records. Rows go straight into M as they
// are read, so a failure half way leaves the earlier ones in place.
void ReadBody(TOldSectionSource& src, TMyFileStream* binary, double v, const std::string& stored,
              TModifySignalModel& M,
              const std::function<std::string(const std::string&, const std::string&)>& Rebase) {
  TFilteringModel& in = M.In;
  TBatchFileArrays& F = in.Files;
  // The records are taken from the stream itself, and src, which wraps the same stream, carries on
  // behind them with the file count. A project of version 3.2 lies below the gate and starts with
  // the count.
  if (binary && v >= kRecordsVersion) ReadTModifySignalResultsInputArray(*binary, M.Records, v);
  const std::int32_t n = src.Int();
  // The sign is tested before the cast below, where -1 would turn into a huge unsigned count.
  if (n < 0) src.Fail("file count out of range");
  src.CheckCount(n);
  const auto un = static_cast<std::size_t>(n);
  F.FileNames.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = src.Str();
    if (v >= kFileNameRebaseVersion && Rebase) name = Rebase(stored, name);
    F.FileNames.push_back(name);
  }
  const std::string dataFiles = src.Str();
  // With one file the edit shows that file's name, which may just have been rebased, while the
  // stored text would still hold the old path. Other counts keep the stored text, such as "2 files
  // selected".
  in.EditDataFiles = n == 1 ? F.FileNames[0] : dataFiles;
  in.EditNoHeadlines = src.Str();
  in.EditGauge1CoulumnNo = src.Str();
  in.EditSampleFreq = src.Str();
  in.EditOffset = src.Str();
  in.EditGauge1CalibCoef = src.Str();
  if (v < kCalibFunctionVersion)
    in.EditGauge1CalibCoef = ConvertOldCalibrationText(in.EditGauge1CalibCoef);
  in.CheckBoxCustomOffset = src.Bool();
  in.CheckBoxIncludeCalib = src.Bool();
  M.EditModificationEq = src.Str();
  // The comparison is strict because a project of version 3.0 itself has no such row; M then keeps
  // the extension it came with.
  if (v > 3.0) M.EditDataFilesOut = src.Str();
  const TDynamicVectorString formats = src.Strs();
  RequirePerFile(src, formats, un, "FormatDataFile");
  const TDynamicVectorString extended = src.Strs();
  RequirePerFile(src, extended, un, "ExtendedFileFormatInfo");
  F.HeadLineNo = src.Ints();
  RequirePerFile(src, F.HeadLineNo, un, "HeadlineNo");
  const TDynamicVectorBoolean timeColumn = src.Bools();
  RequirePerFile(src, timeColumn, un, "FirstColumnTime");
  // The channel lists have no length check of their own: the file count decides how many are read.
  ChannelArrayFiles channels(un);
  for (auto& c : channels) c = src.Channels(v);
  F.Gauge1ChannelNo = src.IntMatrix();
  RequirePerFile(src, F.Gauge1ChannelNo, un, "Gauge1ChannelNo");
  F.SampleFreq = src.Reals();
  RequirePerFile(src, F.SampleFreq, un, "SampleFreq");
  F.Offset = src.RealMatrix();
  RequirePerFile(src, F.Offset, un, "Offset");
  F.Gauge1CalibFunction = src.StrMatrix();
  RequirePerFile(src, F.Gauge1CalibFunction, un, "Gauge1CalibFunction");
  const TDynamicVectorInteger totals = src.Ints();
  RequirePerFile(src, totals, un, "TotalChanNo");
  // The file headers are put together from the parallel lists. FileName takes the name after a
  // rebase, so that header and file list agree.
  F.FilesTestParameters.assign(un, TDataFileTestParameters{});
  for (std::size_t i = 0; i < un; ++i) {
    TDataFileTestParameters& p = F.FilesTestParameters[i];
    ClearDataFileTestParameters(p);
    p.FileName = F.FileNames[i];
    p.FormatDataFile = formats[i];
    p.ExtendedFileFormatInfo = extended[i];
    p.HeadLineNo = F.HeadLineNo[i];
    p.FirstColumnTime = timeColumn[i] != 0;
    p.Channel = channels[i];
    p.TotalChanNo = totals[i];
    p.SampleFreq = F.SampleFreq[i];
  }
}

}  // namespace

std::string ModifyProjectBytes(const TModifySignalModel& M, std::int32_t Format,
                               const std::string& ProjectFileName) {
  const TFilteringModel& in = M.In;
  const TBatchFileArrays& F = in.Files;
  const std::size_t n = F.FileNames.size();
  // The lengths are compared before a row is written, because ReadBody refuses a project whose
  // lists do not match its file count.
  RequireOnePerFile(F.FilesTestParameters.size(), static_cast<std::int32_t>(n), "of file headers");
  RequireOnePerFile(F.HeadLineNo.size(), static_cast<std::int32_t>(n), "HeadlineNo");
  RequireOnePerFile(F.SampleFreq.size(), static_cast<std::int32_t>(n), "SampleFreq");
  RequireOnePerFile(F.Gauge1ChannelNo.size(), static_cast<std::int32_t>(n), "Gauge1ChannelNo");
  RequireOnePerFile(F.Offset.size(), static_cast<std::int32_t>(n), "Offset");
  RequireOnePerFile(F.Gauge1CalibFunction.size(), static_cast<std::int32_t>(n),
                    "Gauge1CalibFunction");
  return SignalProjectBytes(kModifySignalsProjectType, Format, ProjectFileName,
                            [&](TProjectSink& w, bool binary) {
                              // The cast below holds just for the binary sink, so it has to stay
                              // behind this test.
                              if (binary) {
                                // Row 6 exists only in the binary form.
                                auto& sink = static_cast<TBinaryProjectSink&>(w);
                                sink.Records(M.Records);
                              }
                              w.Int(static_cast<std::int32_t>(n));
                              // A single file is written under the text of the edit, and ReadBody
                              // sets both the file name and the edit from this row.
                              for (std::size_t i = 0; i < n; ++i)
                                w.Str(n < 2 ? in.EditDataFiles : F.FileNames[i]);
                              w.Str(in.EditDataFiles);
                              w.Str(in.EditNoHeadlines);
                              w.Str(in.EditGauge1CoulumnNo);
                              w.Str(in.EditSampleFreq);
                              w.Str(in.EditOffset);
                              w.Str(in.EditGauge1CalibCoef);
                              w.Bool(in.CheckBoxCustomOffset);
                              w.Bool(in.CheckBoxIncludeCalib);
                              w.Str(M.EditModificationEq);
                              w.Str(M.EditDataFilesOut);
                              TDynamicVectorString formats, extended;
                              TDynamicVectorBoolean timeColumn;
                              TDynamicVectorInteger totals;
                              // These four values are kept in the file headers, so they are
                              // gathered into lists in file order for the rows that ReadBody
                              // matches by index.
                              for (const TDataFileTestParameters& p : F.FilesTestParameters) {
                                formats.push_back(p.FormatDataFile);
                                extended.push_back(p.ExtendedFileFormatInfo);
                                timeColumn.push_back(p.FirstColumnTime ? 1 : 0);
                                totals.push_back(p.TotalChanNo);
                              }
                              w.Strs(formats);
                              w.Strs(extended);
                              w.Ints(F.HeadLineNo);
                              w.Bools(timeColumn);
                              for (const TDataFileTestParameters& p : F.FilesTestParameters)
                                w.Channels(p.Channel);
                              w.IntMatrix(F.Gauge1ChannelNo);
                              w.Reals(F.SampleFreq);
                              w.RealMatrix(F.Offset);
                              w.StrMatrix(F.Gauge1CalibFunction);
                              w.Ints(totals);
                            });
}

void ReadModifyProject(
    const std::string& Bytes, std::int32_t Format, TModifySignalModel& M, TModifyProjectOpen& Open,
    const std::function<std::string(const std::string&, const std::string&)>& Rebase) {
  if (Format == 0) {
    TMyFileStream s(Bytes);
    const TProjectHeader h = ReadProjectHeader(s);
    Open.Version = h.Version;
    Open.Format = h.Format;
    Open.StoredProjectName = h.ProjectFileName;
    TBinaryOldSectionSource src(s, h.Version);
    ReadBody(src, &s, h.Version, Open.StoredProjectName, M, Rebase);
    return;
  }
  // In the text form the format number and, from 2.67 on, the project name are the first items of
  // the source. They have to be taken in this order before ReadBody can find the file count.
  TOldProjectSource old(Bytes, Format);
  Open.Version = old.Version();
  TOldSectionSource& src = old.Source();
  Open.Format = src.Int();
  if (Open.Version >= kFileNameRebaseVersion) Open.StoredProjectName = src.Str();
  ReadBody(src, nullptr, Open.Version, Open.StoredProjectName, M, Rebase);
}
