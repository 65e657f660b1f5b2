#include "datafiles/load_signal_worker.h"

#include <exception>

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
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
  if (!IsFinished() || picked_.exchange(true)) return false;
  OutData = std::move(Data);
  Data.clear();
  Success = CalcSuccesFull.load();
  ErrorText = ErrorStrPlot;
  MarkResultsPicked();
  return true;
}

void TCalcSingleFileLoadSignal::CalcSingleFile() {
  SetJob("Reading Data");
  try {
    bool error = false;
    std::int32_t n = 0;
    std::string warning;
    const bool kvx = FormatDataFile.rfind("BinaerGWK16Bit", 0) == 0;
    if (FormatDataFile == "ASCII") {
      ReadAsciiSamples(FileName, HeadLineNo, 0, 0, 0, 0, Gauge1ChannelNo, Gauge1CalibFunction,
                       false, CustomOffset, Offset, 1.0, n, Data, ProgressThisFileRead, error,
                       StopWhenPossible, settings_);
    } else if (FormatDataFile == "Binary") {
      ReadBinarySamples(FileName, HeadLineNo, 0, 0, 0, 0, Gauge1ChannelNo, Gauge1CalibFunction,
                        false, CustomOffset, Offset, 1.0, n, Data, ProgressThisFileRead, error,
                        StopWhenPossible, settings_);
    } else if (kvx) {
      TDynamicVectorInteger ranges, skipStore;
      TDynamicVector rangeVolts;
      for (const std::int32_t no : Gauge1ChannelNo) {
        const ChannelRecord* entry = nullptr;
        for (const ChannelRecord& c : Channel) {
          if (c.ChannelNo == no) {
            entry = &c;
            break;
          }
        }
        if (entry == nullptr) {
          throw EMarelogError("Channel " + IntToStr(no) + " is not in the file's channel table");
        }
        ranges.push_back(entry->Range);
        rangeVolts.push_back(entry->RangeVolt);
        skipStore.push_back(entry->SkipStoreXXPoints);
      }
      ReadKVXSamples(FileName, 0, 0, 0, 0, Gauge1ChannelNo, skipStore, Gauge1CalibFunction, ranges,
                     rangeVolts, KVXFormat, false, CustomOffset, Offset, 1.0, n, Data,
                     ProgressThisFileRead, error, StopWhenPossible, settings_, &warning);
    } else {
      throw EMarelogError("Unknown data file format " + FormatDataFile);
    }
    if (StopRequested()) {
      MarkCalcFailed();
    } else if (error) {
      ErrorStrPlot = kReadError;
      MarkCalcFailed();
    } else {
      ErrorStrPlot = warning;  // samples missing from a channel file, told with the success
      ProgressThisFileRead.store(1.0);
      CalcSuccesFull.store(true);
    }
  } catch (const std::exception& e) {
    ErrorStrPlot = std::string(kReadError) + "\r\r" + e.what();
    MarkCalcFailed();
  }
}
