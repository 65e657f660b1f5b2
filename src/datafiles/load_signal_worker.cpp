/*
 * Reads the requested channels of one data file on a worker thread. The owner hands in its inputs
 * with PassParametersToThread, starts the thread and polls PickResults, while CalcSingleFile
 * passes the stored copies to the reader and leaves rows or an error text in the fields. Those
 * plain fields have no lock, so the inputs must be set before Start and the results read only
 * after IsFinished.
 */
#include "datafiles/load_signal_worker.h"

#include <exception>

#include "datafiles/format_reader.h"
#include "datafiles/kvx_channel_files.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {
const char* const kReadError = "Error in reading data from file";
}

TCalcSingleFileLoadSignal::TCalcSingleFileLoadSignal(const TMainSettings& Settings)
    : settings_(Settings) {}

TCalcSingleFileLoadSignal::~TCalcSingleFileLoadSignal() {
  // The thread reads this object's fields: it must have ended before they go.
  Join();
}

void TCalcSingleFileLoadSignal::PassParametersToThread(
    const std::string& Send_FileName, const std::string& Send_FormatDataFile,
    std::int32_t Send_KVXFormat, std::int32_t Send_HeadLineNo, const ChannelArray& Send_Channel,
    const TDynamicVectorInteger& Send_Gauge1ChannelNo,
    const TDynamicVectorString& Send_Gauge1CalibFunction, bool Send_CustomOffset,
    const TDynamicVector& Send_Offset) {
  FileName = Send_FileName;
  FormatDataFile = Send_FormatDataFile;
  KVXFormat = Send_KVXFormat;
  HeadLineNo = Send_HeadLineNo;
  CopyChannelArray(Send_Channel, Channel);
  CopyDynamicVectorInteger(Send_Gauge1ChannelNo, Gauge1ChannelNo);
  CopyDynamicVectorString(Send_Gauge1CalibFunction, Gauge1CalibFunction);
  CustomOffset = Send_CustomOffset;
  CopyDynamicVector(Send_Offset, Offset);
}

bool TCalcSingleFileLoadSignal::PickResults(TDynamicMatrix& OutData, bool& Success,
                                            std::string& ErrorText) {
  // IsFinished is tested first, so a poll that comes too early does not use up picked_. The
  // exchange then lets a single call through.
  if (!IsFinished() || picked_.exchange(true)) return false;
  OutData = std::move(Data);
  // A moved-from container has unspecified contents, so it is emptied explicitly.
  Data.clear();
  Success = CalcSuccesFull.load();
  ErrorText = ErrorStrPlot;
  MarkResultsPicked();
  return true;
}

void TCalcSingleFileLoadSignal::CalcSingleFile() {
  SetJob("Reading Data");
  try {
    const TSampleReadRequest request{.FileName = FileName,
                                     .ChannelNos = Gauge1ChannelNo,
                                     .CalibFunctions = Gauge1CalibFunction,
                                     .HeadLineNo = HeadLineNo,
                                     .SubtractCustomOffset = CustomOffset,
                                     .Settings = settings_};
    // The rows must land in the field Data through this object, because nothing copies them back
    // after the read.
    TSampleReadResult read{.Data = Data, .Offset = Offset};
    ReadSamplesOfFormat(FormatDataFile, request, Channel, KVXFormat, read, ProgressThisFileRead,
                        StopWhenPossible);
    // Tested before read.Error: a read that returns after a stop request counts as failed but
    // leaves ErrorStrPlot as it was.
    if (StopRequested()) {
      MarkCalcFailed();
    } else if (read.Error) {
      ErrorStrPlot = kReadError;
      MarkCalcFailed();
    } else {
      ErrorStrPlot = read.Warning;  // samples missing from a channel file, told with the success
      ProgressThisFileRead.store(1.0);
      CalcSuccesFull.store(true);
    }
  } catch (const std::exception& e) {
    ErrorStrPlot = std::string(kReadError) + "\r\r" + e.what();
    MarkCalcFailed();
  }
}
