/*
 * Builds the three step kinds that turn one data file into another, each as a set of callbacks
 * over the project's input record. Run reads the record, points it at the step's input file,
 * settles the output name and passes the worker call to FinishDataFile. CheckProject and
 * StoredFile read the record again from the stream they are given, so the callbacks share no state
 * and need no order among themselves. Filtering and Pressure to Elevation also refuse a record
 * that stores no data, as the next step would have no file to read.
 */
#include "processing/processing_post_steps.h"

#include <utility>

#include "analysis/shared/post_data_file_layout.h"
#include "datafiles/kvx_channel_files.h"
#include "processing/filtering_worker.h"
#include "processing/processing_streams.h"
#include "types/project_stream.h"

TPostStepKind ModifySignalsStepKind(TModifySignalsWorker Worker) {
  TPostStepKind k =
      PostStepKind({post_step::kModifySignals}, "Modify Signals", kModifySignalsStepProjectType);
  // The worker is moved into the closure, so the step kind owns it and Run stays usable after this
  // function has returned.
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TModifySignalResultsInputArray recs;
    auto& in = run.ReadOne(
        recs, [](auto& s, auto& a, double v) { ReadTModifySignalResultsInputArray(s, a, v); });
    in.FileName = run.Input;
    // This name must match the one the worker forms itself from FileName and DataFileOutExtension:
    // input "run7.dat" with extension ".mod" gives "run7.dat.mod".
    run.FinishDataFile(run.Input + in.DataFileOutExtension,
                       [&](std::string& warnings) { return worker(in, warnings); });
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TModifySignalResultsInputArray a;
    ReadTModifySignalResultsInputArray(s, a, v);
    // No output folder is filled in here, because the result is written beside the step's input
    // and not to a path held in the project.
    TStepProjectCheck c = OneStepProjectRecord(a.size(), post_step::kModifySignals);
    return c;
  };
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    TModifySignalResultsInputArray a;
    ReadTModifySignalResultsInputArray(s, a, v);
    TPostDataFileLayout l;
    // The size test must come before a[0] is touched; with no record or several, the layout goes
    // back with its defaults.
    if (a.size() != 1) return l;
    l.Format = a[0].FormatDataFile;
    l.Channels = ChannelCountOf(a[0].Channel, 0);
    l.SampleFreq = a[0].SampleFreq;
    return l;
  };
  return k;
}

TPostStepKind FilteringStepKind(TFilteringWorker Worker) {
  TPostStepKind k = PostStepKind({post_step::kFiltering}, "Filtering", kFilteringStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TFilteringResultsInputArray recs;
    auto& in = run.ReadOne(
        recs, [](auto& s, auto& a, double v) { ReadTFilteringResultsInputArray(s, a, v); });
    // With Store Data off the worker writes nothing: the step fails with the cause.
    if (!in.StoreData) {
      AddPostStepText(run.Outcome.Text,
                      PostStepStoresNoDataText(run.Title, run.Step.MGPFileName, run.Step.MGPType));
      return;
    }
    in.FileName = run.Input;
    in.OutFileName = run.ProcessedName(in.OutFileName, ".Filt", true);
    // A KVX set (the formats but ASCII and Binary, which stores nothing) has a channel file per
    // channel beside its header.
    std::vector<std::string> channelFiles;
    // Needs the OutFileName set just above, since the channel file names derive from it; for ASCII
    // and Binary the list stays empty.
    if (in.FormatDataFile != "ASCII" && in.FormatDataFile != "Binary")
      channelFiles = KVXChannelFileNamesWritten(in.OutFileName,
                                                FilteringReadChannels(in.Channel, in.TotalChanNo));
    run.FinishDataFile(in.OutFileName, channelFiles,
                       [&](std::string& warnings) { return worker(in, warnings); });
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TFilteringResultsInputArray a;
    ReadTFilteringResultsInputArray(s, a, v);
    TStepProjectCheck c = OneStepProjectRecord(a.size(), post_step::kFiltering);
    // Must run before Valid is narrowed on the next line: a valid record with StoreData off gives
    // StoresNoData true and then Valid false, while in the reverse order both would be false.
    // Testing Valid first also keeps a[0] from being read when the record check failed.
    c.StoresNoData = c.Valid && !a[0].StoreData;
    c.Valid = c.Valid && a[0].StoreData;
    if (c.Valid) c.OutputFolder = PostOutputFolder(a[0].OutFileName);
    return c;
  };
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    TFilteringResultsInputArray a;
    ReadTFilteringResultsInputArray(s, a, v);
    TPostDataFileLayout l;
    if (a.size() != 1) return l;
    l.Format = a[0].FormatDataFile;
    l.Channels = ChannelCountOf(a[0].Channel, a[0].TotalChanNo);
    l.SampleFreq = a[0].SampleFreq;
    // A leading time column is reported for ASCII only, whatever FirstColumnTime says for another
    // format.
    l.TimeColumn = l.Format == "ASCII" && a[0].FirstColumnTime;
    return l;
  };
  return k;
}

TPostStepKind PressureToElevationStepKind(TPressureToElevationWorker Worker) {
  TPostStepKind k = PostStepKind({post_step::kPressureToElevation}, "Pressure to Elevation",
                                 kPressureToElevationStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TPressureToElevationResultsInputArray recs;
    auto& in = run.ReadOne(recs, [](auto& s, auto& a, double v) {
      ReadTPressureToElevationResultsInputArray(s, a, v);
    });
    // Without storing, the elevations exist only in the worker's memory, so the step ends before
    // the worker is called.
    if (!in.StoreData) {
      AddPostStepText(run.Outcome.Text,
                      PostStepStoresNoDataText(run.Title, run.Step.MGPFileName, run.Step.MGPType));
      return;
    }
    in.FileName = run.Input;
    in.OutFileName = run.ProcessedName(in.OutFileName, ".Conv", false);
    // The conversion writes a single text file, so no list of channel files is passed along as
    // Filtering does.
    run.FinishDataFile(in.OutFileName, [&](std::string& warnings) { return worker(in, warnings); });
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TPressureToElevationResultsInputArray a;
    ReadTPressureToElevationResultsInputArray(s, a, v);
    TStepProjectCheck c = OneStepProjectRecord(a.size(), post_step::kPressureToElevation);
    // Same order as in Filtering: the reason for the refusal is recorded while Valid still holds
    // the result of the record check alone.
    c.StoresNoData = c.Valid && !a[0].StoreData;
    c.Valid = c.Valid && a[0].StoreData;
    if (c.Valid) c.OutputFolder = PostOutputFolder(a[0].OutFileName);
    return c;
  };
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    TPressureToElevationResultsInputArray a;
    ReadTPressureToElevationResultsInputArray(s, a, v);
    TPostDataFileLayout l;
    if (a.size() != 1) return l;
    l.Format = a[0].FormatDataFile;
    l.Channels = ChannelCountOf(a[0].Channel, a[0].TotalChanNo);
    l.SampleFreq = a[0].SampleFreq;
    return l;
  };
  return k;
}
