/*
 * Takes one data file through reading, filter design, calibration, filtering and optional storing.
 * The owner fills the worker with PassParametersToThread before a run; CalcBody then calls the
 * steps in order, and a step that returns false has already reported through Fail. Rows of Data
 * and FiltData stand in the order of FilteringReadChannels, and the steps find a chosen channel's
 * row by looking its number up in that list. FiltData starts as a copy of the calibrated Data, so
 * channels that were not chosen reach the stored file unfiltered.
 */
#include "processing/filtering_worker.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "numeric/filter_files.h"
#include "numeric/fir_filter.h"
#include "numeric/spectrum.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/text_codec.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Mean of Row[first..last] (inclusive, clamped to the row).
double RangeMean(const TDynamicVector& Row, std::int64_t first, std::int64_t last) {
  // Clamping lets callers pass ranges that stick out of the row: for five samples, -2 to 1 becomes
  // 0 to 1 and the sum is divided by 2. An empty row gives last = -1 and returns 0 before the
  // division.
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, static_cast<std::int64_t>(Row.size()) - 1);
  if (last < first) return 0.0;
  double sum = 0.0;
  for (std::int64_t i = first; i <= last; ++i) sum += Row[static_cast<std::size_t>(i)];
  return sum / static_cast<double>(last - first + 1);
}

// The share of the load's energy at or above Frequency, from a Welch spectrum of the load cell's
// reading Row (blocks of up to 4096 samples, at least four where the series allows) weighted by
// 1 / |H|^2; 0 for a series too short for it.
double LoadShareAbove(const TDynamicVector& Row, double SampleFreq, double Frequency,
                      double EigenFreq, double DampingRatio) {
  const auto n = static_cast<std::int64_t>(Row.size());
  // The block doubles while eight of the present size fit, so at least four of the doubled size
  // do. With n = 1000 it goes 16, 32, 64, 128 and stops, since 8 * 128 = 1024 is more than 1000.
  std::int32_t B = 16;
  while (B < 4096 && 4 * static_cast<std::int64_t>(B) * 2 <= n) B *= 2;
  // Below 128 samples the block stays at 16, so at least 32 samples are needed. The negated
  // comparison also turns away a NaN frequency, and an upper bound switched off as 1e99 gives 0
  // because it lies above Nyquist.
  if (n < 2 * static_cast<std::int64_t>(B) || !(Frequency < SampleFreq / 2.0)) return 0.0;
  TDynamicVector spectrum;
  bool failed = false;
  const bool never = false;
  CalcSpectrumWelch({true, SampleFreq, 0.5, 0.1, 0.0, 1e99, static_cast<std::int32_t>(n), B}, Row,
                    spectrum, failed, never);
  // The bins are SampleFreq / B apart and B / 2 of them reach Nyquist: at 50 Hz with B = 128, 64
  // steps of 0.390625 Hz make 25 Hz.
  return LoadEnergyShareAbove(spectrum, B / 2, SampleFreq / B, EigenFreq, DampingRatio, Frequency);
}

// Notes from the filter design, the gain check and the single channels gather in one text, so each
// is added behind a blank instead of replacing what is there.
void AppendNote(const std::string& Text, std::string& Note) {
  if (!Note.empty()) Note += ' ';
  Note += Text;
}

// Reads lines of an 8-bit text file (CR LF or LF) until `stop` says so or MaxLines are read.
template <typename Stop>
TDynamicVectorString ReadTextLines(const std::string& FileName, std::size_t MaxLines, Stop stop,
                                   const TMainSettings& Settings) {
  // Declared before the stream, so that on return or on an exception the stream is closed before
  // this object goes.
  TLocalDataFile local(FileName, false, Settings);
  std::ifstream in(local.LocalFileName(), std::ios::binary);
  if (!in) throw EFileIOError("Cannot open file " + FileName);
  TDynamicVectorString lines;
  std::string line;
  // The count is tested before the read, so MaxLines = 0 consumes nothing.
  while (lines.size() < MaxLines && std::getline(in, line)) {
    // The stream is binary and leaves the CR of a CR LF pair on the line; an LF file has none to
    // remove.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Cp1252ToUtf8(line));
    // The line that ends the search has already been added, so callers get it as the last element
    // and must drop it if they do not want it.
    if (stop(lines.back())) break;
  }
  // Reaching the end of the file early is not an error: the caller then gets fewer lines than
  // asked for.
  if (in.bad()) throw EFileIOError("Error reading file " + FileName);
  return lines;
}

}  // namespace

TDynamicVectorString ReadDataFileHeaderLines(const std::string& FileName, std::size_t Lines,
                                             const TMainSettings& Settings) {
  return ReadTextLines(
      FileName, Lines, [](const std::string&) { return false; }, Settings);
}

TDynamicVectorInteger FilteringReadChannels(const ChannelArray& Channel, std::int32_t TotalChanNo) {
  // A negative count is taken as 0; cast to an unsigned size it would ask for an enormous vector.
  TDynamicVectorInteger nos(static_cast<std::size_t>(std::max(TotalChanNo, 0)));
  // The table is used as a whole or not at all: three entries for a TotalChanNo of 4 are ignored
  // and the numbers are 1, 2, 3, 4.
  const bool fromTable = Channel.size() == nos.size();
  for (std::size_t i = 0; i < nos.size(); ++i)
    nos[i] = fromTable ? Channel[i].ChannelNo : static_cast<std::int32_t>(i + 1);
  return nos;
}

std::string RewriteFilteringHeader(TDynamicVectorString& Lines,
                                   const TDynamicVectorInteger& Gauge1ChannelNo,
                                   const TDynamicVectorString& Gauge1CalibFunction,
                                   const TDynamicVector& Offset, bool IncludeCalib,
                                   bool CustomOffset) {
  if (Lines.empty()) return {};
  // Nine characters cover the name and the main version digit, so whatever follows the digit does
  // not matter. A shorter line is simply taken whole and does not match.
  const std::string first = Lines[0].substr(0, 9);
  if (first != "Marelog 2" && first != "Marelog 3") return {};
  const auto positionOf = [&](std::int32_t count) -> std::ptrdiff_t {
    const auto it = std::find(Gauge1ChannelNo.begin(), Gauge1ChannelNo.end(), count);
    return it == Gauge1ChannelNo.end() ? -1 : it - Gauge1ChannelNo.begin();
  };
  std::string error;
  std::int32_t calibCount = 0, offsetCount = 0;
  for (std::size_t l = 1; l < Lines.size(); ++l) {
    std::string& line = Lines[l];
    if (StartsWith(line, "Calibration Function: ")) {
      // The n-th line of this kind belongs to channel number n, so the count goes up before any
      // decision whether to rewrite. With channels 2 and 4 chosen, the second and fourth lines
      // change and the rest stay.
      ++calibCount;
      if (IncludeCalib && positionOf(calibCount) >= 0) line = "Calibration Function: 1.0*X+0.0";
    } else if (StartsWith(line, "Offset: ")) {
      ++offsetCount;
      const std::ptrdiff_t j = positionOf(offsetCount);
      if (j < 0) continue;
      if (CustomOffset) {
        // CalibrateChannels has already handed the custom offset to the calibration of the
        // samples, so the header must not state it a second time.
        line = "Offset: 0 V";
      } else if (IncludeCalib) {
        const auto uj = static_cast<std::size_t>(j);
        // The offset goes through the channel's own calibration as a series of one value: 0.2 with
        // "2*X" becomes 0.4. A channel without an offset counts as 0 and one without a function as
        // "X".
        TDynamicVector v{uj < Offset.size() ? Offset[uj] : 0.0};
        std::string msg;
        CalibrateVectorByExpression(uj < Gauge1CalibFunction.size() ? Gauge1CalibFunction[uj] : "X",
                                    0.0, false, v, msg);
        if (!msg.empty()) {
          // The first error is kept and the loop goes on, leaving this line as it was. StoreAscii
          // writes no file when any error comes back.
          if (error.empty()) error = msg;
          continue;
        }
        line = "Offset: " + FloatToStrGeneral(v[0]) + " V";
      }
    }
  }
  return error;
}

double FilteredRangeVolt(const TDynamicVector& Row) {
  // An empty row has no minimum or maximum to dereference.
  if (Row.empty()) return 1.0;
  const auto [mn, mx] = std::minmax_element(Row.begin(), Row.end());
  // The factor puts the largest magnitude one step of a signed 16-bit scale below full range. A
  // row from -2 to 3 gets 3 * 32768 / 32767, about 3.00009, so that 3 lies at 32767 / 32768 of the
  // range and does not run over the positive end.
  const double r = std::max(-*mn, *mx) * 32768.0 / 32767.0;
  // A row of zeros (or of values that cannot set a range) is stored with the range 1 V.
  return std::isfinite(r) && r > 0.0 ? r : 1.0;
}

TCalcSingleFileInSeparateThreadFiltering::TCalcSingleFileInSeparateThreadFiltering(
    TMainSettings Settings)
    : settings_(std::move(Settings)) {}

// The thread works on members of this class, so it has to be finished here, before they are
// destroyed; waiting in the base class destructor would be too late.
TCalcSingleFileInSeparateThreadFiltering::~TCalcSingleFileInSeparateThreadFiltering() { Join(); }

// Call it while no run is under way: the settings copied here are plain members that the thread
// reads without a lock.
void TCalcSingleFileInSeparateThreadFiltering::PassParametersToThread(
    const TFilteringResultsInputRecord& In) {
  // A worker kept for its slot's next file starts it as a new worker would; the rows the owner
  // did not take keep their capacity.
  ErrorStr.clear();
  for (TDynamicVector& row : Data) row.clear();
  for (TDynamicVector& row : FiltData) row.clear();
  FileWritten = false;
  ProgressThisFileRead = 0.0;
  ProgressThisFileFiltering = 0.0;
  ProgressThisFileSave = 0.0;
  FileName = In.FileName;
  FormatDataFile = In.FormatDataFile;
  KVXFormat = In.KVXFormat;
  HeadLineNo = In.HeadLineNo;
  TotalChanNo = In.TotalChanNo;
  Channel = In.Channel;
  Gauge1ChannelNo = In.Gauge1ChannelNo;
  Gauge1CalibFunction = In.Gauge1CalibFunction;
  CustomOffset = In.CustomOffset;
  Offset = In.Offset;
  IncludeCalib = In.IncludeCalib;
  SampleFreq = In.SampleFreq;
  ApplyMethod = In.ApplyMethod;
  FilterType = In.FilterType;
  CosineTaperFilter = In.CosineTaperFilter;
  TaperWidth = In.TaperWidth;
  LowerBound = In.LowerBound;
  UpperBound = In.UpperBound;
  EigenFreq = In.EigenFreq;
  DampingRatio = In.DampingRatio;
  FilterLength = In.FilterLength;
  FilterLoaded = In.FilterLoaded;
  FilterCoefs = In.FilterCoefs;
  FreqRespFileData = In.FreqRespFileData;
  StoreData = In.StoreData;
  OutFileName = In.OutFileName;
  FirstColumnTime = In.FirstColumnTime;
}

// Both matrices are dropped so that the owner cannot take half-processed rows for a result. An
// empty text marks a run that was stopped, as opposed to one that went wrong.
void TCalcSingleFileInSeparateThreadFiltering::Fail(std::string Text) {
  ErrorStr = std::move(Text);
  Data.clear();
  FiltData.clear();
  MarkCalcFailed();
}

bool TCalcSingleFileInSeparateThreadFiltering::ReadData(std::int32_t& N) {
  SetJob(filtering_jobs::kJobReadingData);
  const TDynamicVectorInteger nos = FilteringReadChannels(Channel, TotalChanNo);
  // Every channel is read with the function "X" and offset 0, so Data holds the values as read;
  // CalibrateChannels later treats the chosen channels alone.
  const TDynamicVectorString calib(nos.size(), "X");
  TDynamicVector offsets(nos.size(), 0.0);
  TSampleReadResult read{.Data = Data, .Offset = offsets};
  N = 0;
  try {
    // Thrown inside the try block so that it is reported in the same way as an error of the
    // readers.
    if (nos.empty()) throw EFileFormatError("The file holds no channels");
    const TSampleReadRequest request{.FileName = FileName,
                                     .ChannelNos = nos,
                                     .CalibFunctions = calib,
                                     .HeadLineNo = HeadLineNo,
                                     .Settings = settings_};
    if (FormatDataFile == "ASCII") {
      ReadAsciiSamples(request, read, ProgressThisFileRead, StopWhenPossible);
    } else if (FormatDataFile == "Binary") {
      ReadBinarySamples(request, read, ProgressThisFileRead, StopWhenPossible);
    } else if (FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0) {
      // The test above compares the first 14 characters, so format names that go on after that
      // prefix are read here too.
      ReadKVXSamples(request, KVXReadOptions(Channel, nos, KVXFormat), read, ProgressThisFileRead,
                     StopWhenPossible);
    } else {
      throw EFileFormatError("Data file format not supported: " + FormatDataFile);
    }
  } catch (const std::exception& e) {
    // An exception after a stop request is treated as the result of the stop and leaves no error
    // text.
    if (StopRequested()) {
      Fail({});
      return false;
    }
    Fail(std::string(e.what()).empty() ? "Error reading data file" : e.what());
    return false;
  }
  // A reader may also return normally after a stop, with part of the samples, so the request is
  // checked before the result is used.
  if (StopRequested()) {
    Fail({});
    return false;
  }
  N = read.N;
  // Later steps index Data by position in the channel list, so a missing row would shift or
  // overrun them.
  if (read.Error || Data.size() != nos.size()) {
    Fail("Error reading data file");
    return false;
  }
  return true;
}

bool TCalcSingleFileInSeparateThreadFiltering::CalibrateChannels(
    const TDynamicVectorInteger& ReadChannels) {
  for (std::size_t k = 0; k < Gauge1ChannelNo.size(); ++k) {
    // Translates a channel number into a row: with 1, 2, 3, 4 read and 2 and 4 chosen, rows 1 and
    // 3 are calibrated in place.
    const auto it = std::find(ReadChannels.begin(), ReadChannels.end(), Gauge1ChannelNo[k]);
    if (it == ReadChannels.end()) {
      Fail("Channel " + IntToStr(Gauge1ChannelNo[k]) + " is not a channel of the file");
      return false;
    }
    TDynamicVector& row = Data[static_cast<std::size_t>(it - ReadChannels.begin())];
    const std::string f =
        IncludeCalib && k < Gauge1CalibFunction.size() ? Gauge1CalibFunction[k] : std::string("X");
    const double o = CustomOffset && k < Offset.size() ? Offset[k] : 0.0;
    std::string msg;
    CalibrateVectorByExpression(f, o, CustomOffset, row, msg);
    if (!msg.empty()) {
      Fail(kCalibrationChannelError + IntToStr(static_cast<std::int64_t>(k) + 1) + "\r\r" + msg);
      return false;
    }
  }
  return true;
}

bool TCalcSingleFileInSeparateThreadFiltering::FilterChannels(
    const TDynamicVectorInteger& ReadChannels, const TDynamicVector& Gain,
    const TDynamicVector& Phase) {
  const std::size_t count = Gauge1ChannelNo.size();
  for (std::size_t k = 0; k < count; ++k) {
    // The search result is used without a test because CalibrateChannels has run before and
    // refused any chosen channel that is not in the list.
    const std::size_t p = static_cast<std::size_t>(
        std::find(ReadChannels.begin(), ReadChannels.end(), Gauge1ChannelNo[k]) -
        ReadChannels.begin());
    TDynamicVector& row = FiltData[p];
    const auto n = static_cast<std::int64_t>(row.size());
    bool cancel = StopRequested();
    try {
      if (FilterType == 3) {
        // The correction drops what lies above its cut-off: a real part of the load, not noise,
        // where the load reaches there. The reading hides it above the resonance; the share is
        // the load's.
        const double share = LoadShareAbove(row, SampleFreq, UpperBound, EigenFreq, DampingRatio);
        // The share is taken before the filter overwrites the row. From 1 % on it is reported:
        // 0.034 appears as 3.4 %.
        if (share >= 0.01)
          AppendNote("channel " + IntToStr(Gauge1ChannelNo[k]) + ": " +
                         FloatToStrFixed(share * 100.0, 1) +
                         " % of the load's energy lies above the cut-off frequency (" +
                         FloatToStrGeneral(UpperBound, 4) + " Hz) and is removed by the filter.",
                     FilterNote);
      }
      // The median filter of type 1 works on the samples whatever ApplyMethod says; the other
      // types come here for ApplyMethod 1 and otherwise go through the frequency response.
      if (FilterType == 1 || ApplyMethod == 1) {
        const auto M = static_cast<std::int64_t>(FilterCoefs.size() / 2);
        // M is half the kernel, so 101 coefficients give 50 and need at least 51 samples. This
        // keeps n - 1 - M from going below 0 in the end ranges that follow, and M < 1 turns away
        // an empty kernel or one of a single coefficient.
        if (M < 1 || n < M + 1) {
          throw EMarelogError(
              "The filter of " + IntToStr(static_cast<std::int64_t>(FilterCoefs.size())) +
              " coefficients is longer than the series of " + IntToStr(n) + " samples");
        }
        if (FilterType == 1) {
          ApplyMedianFilter(FilterLength, RangeMean(row, 0, M - 1),
                            RangeMean(row, n - 1 - M, n - 1), row, cancel);
        } else {
          // The kernel runs over the series less its mean, which is added back: a kernel that
          // stops zero frequency (a band-pass with a lower cut-off) keeps the mean too.
          const double mean = RangeMean(row, 0, n - 1);
          for (double& v : row) v -= mean;
          // The end means are taken after the subtraction, so they fit the shifted row; means of
          // the original row would bring the removed level back in at both ends.
          ApplyFIRFilter(FilterCoefs, RangeMean(row, 0, M - 1), RangeMean(row, n - 1 - M, n - 1),
                         row, cancel);
          for (double& v : row) v += mean;
        }
      } else {
        FilterSeriesByFrequencyResponse(Gain, Phase, row, cancel);
      }
    } catch (const std::exception& e) {
      Fail(std::string("Error in filtering channel number ") +
           IntToStr(static_cast<std::int64_t>(k) + 1) + "\r\r" + e.what());
      return false;
    }
    // A filter that was stopped may leave its row half done, so the request is checked before the
    // channel counts as finished.
    if (StopRequested()) {
      Fail({});
      return false;
    }
    // Design and calibration take the first 0.15 and the channels share the remaining 0.85: with
    // two channels the first ends at 0.575 and the second at 1.
    ProgressThisFileFiltering =
        0.15 + 0.85 * static_cast<double>(k + 1) / static_cast<double>(count);
  }
  // Every row ends at the length of the shortest one.
  std::size_t shortest = FiltData.empty() ? 0 : FiltData[0].size();
  // Channels that were not filtered keep the length they were read with, so a filtered row that
  // came back shorter would not line up with them in the stored file.
  for (const TDynamicVector& r : FiltData) shortest = std::min(shortest, r.size());
  for (TDynamicVector& r : FiltData) r.resize(shortest);
  ProgressThisFileFiltering = 1.0;
  return true;
}

bool TCalcSingleFileInSeparateThreadFiltering::StoreAscii() {
  TDynamicVectorString header;
  try {
    // Without head lines the header stays empty, which RewriteFilteringHeader returns untouched
    // and without an error.
    if (HeadLineNo > 0)
      header = ReadDataFileHeaderLines(FileName, static_cast<std::size_t>(HeadLineNo), settings_);
  } catch (const std::exception& e) {
    Fail(std::string(kWritingDataError) + " " + OutFileName + "\r\r" + e.what());
    return false;
  }
  const std::string offsetError = RewriteFilteringHeader(
      header, Gauge1ChannelNo, Gauge1CalibFunction, Offset, IncludeCalib, CustomOffset);
  if (!offsetError.empty()) {
    // A header that would state an offset it cannot give is not written.
    Fail(offsetError);
    return false;
  }
  bool error = false;
  std::string why;
  WriteAsciiDataFile(OutFileName, SampleFreq, false, header, FiltData, ProgressThisFileSave, error,
                     &why);
  if (error) {
    Fail(std::string(kWritingDataError) + " " + OutFileName + (why.empty() ? "" : "\r\r" + why));
    return false;
  }
  return true;
}

bool TCalcSingleFileInSeparateThreadFiltering::StoreKVX() {
  TDynamicVectorString header;
  try {
    // Reads the text part up to and including the first line of the channel table. The limit of
    // 100000 lines bounds the search in a file where no such line turns up.
    const TDynamicVectorString lines = ReadTextLines(
        FileName, 100000,
        [](const std::string& l) {
          return StartsWith(l, "Kanal   ") || StartsWith(l, "Channel   ");
        },
        settings_);
    static const char* const kWrittenByWriter[] = {"Kanal ",          "Channel ",
                                                   "Anzahl Kanaele ", "Number of Channels ",
                                                   "Frequenz ",       "Sampling Frequency ",
                                                   "Abtastperiode ",  "Sampling Period "};
    for (const std::string& l : lines) {
      bool skip = false;
      // The channel line that ended the reading is still in the list; it begins with "Kanal " or
      // "Channel " and falls out here together with the count, frequency and period lines.
      for (const char* p : kWrittenByWriter) skip = skip || StartsWith(l, p);
      if (!skip) header.push_back(l);
    }
  } catch (const std::exception& e) {
    Fail(std::string(kWritingDataError) + " " + OutFileName + "\r\r" + e.what());
    return false;
  }
  const TDynamicVectorInteger nos = FilteringReadChannels(Channel, TotalChanNo);
  ChannelArray table = Channel;
  if (table.size() != nos.size()) {
    // The writer needs one entry per row: rows without a table entry get a plain one.
    table.assign(nos.size(), ChannelRecord{});
    for (std::size_t i = 0; i < nos.size(); ++i) {
      table[i].ChannelNo = nos[i];
      table[i].RangeVolt = 10.0;
      table[i].CalibFunction = "1.0*X";
    }
  }
  // Entry i describes row i of FiltData. The chosen rows already hold calibrated values, so their
  // entry gets a neutral function, zero offset and a range from the filtered samples; keeping the
  // old function would apply the calibration twice on the next read. The other channels keep their
  // entry.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (std::find(Gauge1ChannelNo.begin(), Gauge1ChannelNo.end(), table[i].ChannelNo) ==
        Gauge1ChannelNo.end())
      continue;
    table[i].RangeVolt = FilteredRangeVolt(FiltData[i]);
    table[i].CalibFunction = "1.0*X";
    table[i].ZeroVolt = 0.0;
  }
  try {
    bool clipped = false;
    WriteKVXDataFile(OutFileName, "filtered", SampleFreq, header, table, FiltData, clipped,
                     ProgressThisFileSave);
  } catch (const std::exception& e) {
    Fail(std::string(kWritingDataError) + " " + OutFileName + "\r\r" + e.what());
    return false;
  }
  return true;
}

void TCalcSingleFileInSeparateThreadFiltering::CalcSingleFile() {
  try {
    CalcBody();
  } catch (const std::exception& e) {
    // Nothing may escape unreported: the owner shows the text with the file.
    Fail(e.what());
  }
}

void TCalcSingleFileInSeparateThreadFiltering::CalcBody() {
  std::int32_t N = 0;
  // Reading comes first because the filter design needs the number of samples N.
  if (!ReadData(N)) return;

  SetJob(filtering_jobs::kJobGeneratingFilter);
  // The length and kernel are the worker's, swapped in and back (also when the design raises).
  TFilterKernel filter;
  const auto swapFilter = [&] {
    std::swap(filter.FilterLength, FilterLength);
    filter.Kernel.swap(FilterCoefs);
  };
  swapFilter();
  try {
    BuildFilterResponseAndKernel({ApplyMethod, FilterType, N, CosineTaperFilter, TaperWidth,
                                  SampleFreq, LowerBound, UpperBound, EigenFreq, DampingRatio},
                                 FileName, FreqRespFileData, FilterLoaded, filter);
  } catch (const std::exception& e) {
    // Swapped back before reporting, so that FilterLength and FilterCoefs are the worker's own
    // again on this path too.
    swapFilter();
    Fail(kFilterGenerationError + std::string(e.what()));
    return;
  }
  swapFilter();
  // Assigned and not appended, which clears the note of a file this worker handled before. It has
  // to stand ahead of the AppendNote calls here and in FilterChannels.
  FilterNote = filter.Note;
  if (FilterType == 3) {
    // Above the resonance the correction's gain 1 / |H| rises with frequency up to its cut-off
    // (or Nyquist): noise of the load cell there comes out multiplied by as much. A kernel (the
    // time domain) overshoots it just below the cut-off; the frequency domain applies 1 / |H|.
    const TDynamicEnhancementGain ideal =
        DynamicEnhancementLargestGain(SampleFreq, EigenFreq, DampingRatio, UpperBound);
    const TDynamicEnhancementGain applied =
        ApplyMethod == 1 ? KernelLargestGain(FilterCoefs, SampleFreq) : ideal;
    // Ripple counts only if it shows in the one decimal that is printed: 6.04 against 6.01 both
    // read 6.0 and are treated as equal, 6.3 against 6.0 is not. In the frequency domain applied
    // equals ideal, so this is false.
    const bool ripple = applied.Gain > ideal.Gain &&
                        FloatToStrFixed(applied.Gain, 1) != FloatToStrFixed(ideal.Gain, 1);
    const TDynamicEnhancementGain g = ripple ? applied : ideal;
    if (g.Gain > kDynamicEnhancementGainBound)
      AppendNote("the dynamic amplification filter multiplies the signal at " +
                     FloatToStrGeneral(g.Frequency, 4) + " Hz by " + FloatToStrFixed(g.Gain, 1) +
                     (ripple ? " (the filter's gain; 1/|H| of the load cell is " +
                                   FloatToStrFixed(ideal.Gain, 1) + " at " +
                                   FloatToStrGeneral(ideal.Frequency, 4) + " Hz)"
                             : std::string(" (1/|H| of the load cell)")) +
                     ": noise in the measured load grows as much. A lower cut-off frequency "
                     "limits it.",
                 FilterNote);
  }
  // References into the local filter, which lives until the end of this function and so outlasts
  // FilterChannels.
  const TDynamicVector &gain = filter.Gain, &phase = filter.Phase;
  ProgressThisFileFiltering = 0.1;

  const TDynamicVectorInteger readChannels = FilteringReadChannels(Channel, TotalChanNo);
  if (!CalibrateChannels(readChannels)) return;

  ProgressThisFileFiltering = 0.15;
  SetJob(filtering_jobs::kJobFiltering);
  // Copied after the calibration, so that Data keeps the calibrated, unfiltered samples for the
  // owner while FiltData is filtered in place.
  FiltData = Data;
  if (!FilterChannels(readChannels, gain, phase)) return;

  if (StoreData && FormatDataFile != "Binary") {
    SetJob(filtering_jobs::kJobStoringData);
    // ReadData has refused any format other than ASCII, Binary and the KVX ones, so whatever is
    // not ASCII here is KVX. A binary file skips this block and still ends as a success, with
    // FileWritten left false.
    const bool stored = FormatDataFile == "ASCII" ? StoreAscii() : StoreKVX();
    if (!stored) return;
    FileWritten = true;
  }
  // Set last, since each failure or stop returns earlier: the flag means that every step,
  // including a requested store, has finished.
  CalcSuccesFull = true;
}
