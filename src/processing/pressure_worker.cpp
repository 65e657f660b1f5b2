/*
 * Converts the pressure channels of one data file to surface elevations on a worker thread and can
 * store them as columns of a text file. The owner first calls PassParametersToThread, which copies
 * the input and resets results and progress; CalcSingleFile then takes the channels one after
 * another through ConvertChannel and finally calls Store. A channel that fails leaves its text in
 * its own slot of ErrorStrConversion and the next one still runs, while a false return from
 * ConvertChannel means that a stop was requested. While the thread runs, the owner follows the
 * reading through atomic values. The free functions hold the rules for decimation, water depth,
 * transducer position and output header.
 */
#include "processing/pressure_worker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/pressure_response.h"
#include "numeric/statistics.h"
#include "processing/batch_file_arrays.h"
#include "processing/filtering_worker.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_project.h"

// Gives the number of samples to skip after each one kept, so the rate is divided by the result
// plus one. From 1000 to 100 Hz the step is 9; from 250 to 100 Hz it is 2, which gives 83.3 Hz,
// because the result may fall below the wanted rate but not exceed it. Zero means no decimation.
std::int32_t PressureDecimationStep(bool EnableDownSampling, double SampleFreq,
                                    double DownSamplingFrequency) {
  // The comparisons are negated so that NaN, for which every ordering comparison is false, also
  // ends here.
  if (!EnableDownSampling || !(DownSamplingFrequency > 0.0) || !(SampleFreq > 0.0)) return 0;
  const double r = SampleFreq / DownSamplingFrequency;
  if (!(r > 1.0) || !std::isfinite(r)) return 0;
  const double whole = std::floor(r);
  // Limits the value before the cast, since converting a double outside the range of int32 is
  // undefined behaviour.
  if (whole > 1e9) return 1000000000;
  // An exact ratio needs one skip less: 10 keeps one sample in ten by skipping 9, while 2.5 rounds
  // down to 2 skips and keeps one in three.
  return static_cast<std::int32_t>(r == whole ? whole - 1.0 : whole);
}

// The mean pressure divided by the weight of water gives the height of water above the transducer;
// adding the transducer's height above the bed gives the full depth. With RhoG 10000, a mean of
// 5000 and an elevation of 0.1 the depth is 0.6.
double AutomaticWaterDepthOf(double MeanPressure, double RhoG, double ElevationPressure) {
  return MeanPressure / RhoG + ElevationPressure;
}

std::string WaterDepthNotPositiveText(double Depth) {
  // A depth that rounds to zero is shown as 0, never as -0.
  const std::string d = Depth == 0.0 ? std::string("0") : FloatToStrGeneral(Depth, 4);
  return "Calculated Water depth is less or equal to zero (h=" + d + "m).";
}

// Returns an empty text when the geometry can be used. The limits are inclusive for the
// transducer: it may lie on the bed (0) or exactly at the surface (equal to the depth). The depth
// is tested first, so the last comparison works with finite values.
std::string PressureGeometryProblem(double WaterDepth, double ElevationPressure) {
  const auto m = [](double v) { return FloatToStrGeneral(v, 4) + " m"; };
  if (!(std::isfinite(WaterDepth) && WaterDepth > 0.0))
    return "The water depth must be greater than zero (it is " + m(WaterDepth) + ")";
  if (!std::isfinite(ElevationPressure) || ElevationPressure < 0.0)
    return "The pressure transducer must not lie below the bed (its elevation above the bed is " +
           m(ElevationPressure) + ")";
  if (ElevationPressure > WaterDepth)
    return "The pressure transducer, " + m(ElevationPressure) +
           " above the bed, lies above the water surface (water depth " + m(WaterDepth) + ")";
  return {};
}

TDynamicVectorString PressureElevationHeader(const TDynamicVectorString& InputHeader,
                                             const std::string& FileName, double SampleFreq,
                                             std::size_t Samples, const ChannelArray& Channel,
                                             const TDynamicVectorInteger& ChannelNos) {
  // The test description of the program's own header: the lines after the product, date and
  // calibration lines, up to the sample frequency.
  TDynamicVectorString description;
  if (!InputHeader.empty() && InputHeader[0].rfind("Marelog", 0) == 0) {
    // Starts after the three fixed lines. A header without a sample frequency line contributes all
    // its remaining lines, and one of three lines or fewer contributes none.
    for (std::size_t i = 3; i < InputHeader.size(); ++i) {
      if (InputHeader[i].rfind("Sample frequency:", 0) == 0) break;
      description.push_back(InputHeader[i]);
    }
  }
  const std::string source = FilePartOfName(FileName);
  ChannelArray columns;
  for (std::size_t j = 0; j < ChannelNos.size(); ++j) {
    const std::int32_t no = ChannelNos[j];
    ChannelRecord c;
    const auto found = std::find_if(Channel.begin(), Channel.end(),
                                    [no](const ChannelRecord& r) { return r.ChannelNo == no; });
    // A channel missing from the table keeps the default record, and its name then becomes "Ch "
    // with its number.
    if (found != Channel.end()) c = *found;
    const std::string name = c.ChannelName.empty() ? "Ch " + IntToStr(no) : c.ChannelName;
    // The output has only the converted columns, so they are numbered anew from 1: channels 4 and
    // 6 become columns 1 and 2. The original number survives in the channel name.
    c.ChannelNo = static_cast<std::int32_t>(j + 1);
    c.ChannelName = name + ", surface elevation (m) from the pressure of column " + IntToStr(no) +
                    " of " + source;
    // The samples were calibrated when they were read, so the input's function and zero must not
    // be passed on as if they still had to be applied.
    c.CalibFunction = "X";
    c.ZeroVolt = 0.0;
    columns.push_back(std::move(c));
  }
  TDynamicVectorString lines;
  MakeMarelogHeaderLines("converted", SampleFreq,
                         static_cast<std::int32_t>(std::min<std::size_t>(Samples, 2147483647u)),
                         false, description, columns, lines);
  // The elevations are calibrated values.
  if (lines.size() > 2) lines[2] = "Measures includes calibration coefficient and offset";
  return lines;
}

TCalcSingleFileInSeparateThreadConvertPressureToElevation::
    TCalcSingleFileInSeparateThreadConvertPressureToElevation(TMainSettings Settings)
    : settings_(std::move(Settings)) {
  // One slot is set up in advance so that the progress can be asked for before any parameters have
  // been passed.
  channels_ = 1;
  read_ = std::make_unique<std::atomic<double>[]>(1);
  timeDomain_ = std::make_unique<std::atomic<double>[]>(1);
  ErrorStrConversion.assign(1, std::string());
}

TCalcSingleFileInSeparateThreadConvertPressureToElevation::
    ~TCalcSingleFileInSeparateThreadConvertPressureToElevation() {
  // Joins here because the running calculation uses this class's members, which are already
  // destroyed by the time a base class destructor runs.
  Join();
}

// Call this only while no calculation is running: it replaces the progress arrays that the thread
// writes to and the owner reads.
void TCalcSingleFileInSeparateThreadConvertPressureToElevation::PassParametersToThread(
    const TPressureToElevationResultsInputRecord& In) {
  FileName = In.FileName;
  FormatDataFile = In.FormatDataFile;
  KVXFormat = In.KVXFormat;
  HeadLineNo = In.HeadLineNo;
  EnableDownSampling = In.EnableDownSampling;
  DownSamplingFrequency = In.DownSamplingFrequency;
  Channel = In.Channel;
  SampleFreq = In.SampleFreq;
  PresConvDensity = In.PresConvDensity;
  ElevationPressure = In.ElevationPressure;
  Gauge1ChannelNo = In.Gauge1ChannelNo;
  Gauge1CalibFunction = In.Gauge1CalibFunction;
  OffsetAdjustment = In.OffsetAdjustment;
  Offset = In.Offset;
  AutomaticWaterDepth = In.AutomaticWaterDepth;
  WaterDepth = In.WaterDepth;
  PresConvCutOffHValue = In.PresConvCutOffHValue;
  DoPresConvCutOff = In.DoPresConvCutOff;
  StoreData = In.StoreData;
  OutFileName = In.OutFileName;
  // A worker kept for its slot's next file starts it as a new worker would.
  ErrorStrConversion.clear();
  EtaArray.clear();
  FileWritten = false;
  ErrorStr.clear();
  Warnings.clear();
  // The progress the owner polls gets its final size here, before the thread starts.
  channels_ = Gauge1ChannelNo.size();
  // Atomics can be neither copied nor moved, so the arrays are replaced whole instead of being
  // resized. At least one element is made even for an empty channel list.
  read_ = std::make_unique<std::atomic<double>[]>(std::max<std::size_t>(channels_, 1));
  timeDomain_ = std::make_unique<std::atomic<double>[]>(std::max<std::size_t>(channels_, 1));
  for (std::size_t i = 0; i < std::max<std::size_t>(channels_, 1); ++i) {
    read_[i] = 0.0;
    timeDomain_[i] = 0.0;
  }
}

double TCalcSingleFileInSeparateThreadConvertPressureToElevation::ProgressThisFileRead(
    std::size_t i) const {
  return i < channels_ ? read_[i].load() : 0.0;
}

double
TCalcSingleFileInSeparateThreadConvertPressureToElevation::ProgressThisFileTimeDomainAnalysis(
    std::size_t i) const {
  return i < channels_ ? timeDomain_[i].load() : 0.0;
}

// Channels not yet started count as zero, so the mean rises over the whole file: with three
// channels, one read and one half read, it is (1 + 0.5 + 0) / 3 = 0.5.
double TCalcSingleFileInSeparateThreadConvertPressureToElevation::MeanProgressRead() const {
  if (channels_ == 0) return 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < channels_; ++i) s += read_[i].load();
  return s / static_cast<double>(channels_);
}

double TCalcSingleFileInSeparateThreadConvertPressureToElevation::MeanProgressTimeDomainAnalysis()
    const {
  if (channels_ == 0) return 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < channels_; ++i) s += timeDomain_[i].load();
  return s / static_cast<double>(channels_);
}

void TCalcSingleFileInSeparateThreadConvertPressureToElevation::CalcSingleFile() {
  const std::size_t n = Gauge1ChannelNo.size();
  // Keeps the depths that were given and fills missing ones with 0, which the geometry check below
  // refuses unless the depth is found automatically.
  WaterDepth.resize(n, 0.0);
  ErrorStrConversion.assign(n, std::string());
  EtaArray.assign(n, TDynamicVectorSingle());
  ErrorStr.clear();
  Warnings.clear();
  // An automatic depth is known only after the samples have been read, so that case is checked in
  // ConvertChannel instead.
  if (!AutomaticWaterDepth) {
    // Given depths and elevations that no channel can be converted with fail the file once,
    // before anything is read.
    for (std::size_t i = 0; i < n; ++i) {
      const std::string problem = PressureGeometryProblem(
          WaterDepth[i], i < ElevationPressure.size() ? ElevationPressure[i] : 0.0);
      if (problem.empty()) continue;
      ErrorStr = n > 1 ? "Ch: " + IntToStr(Gauge1ChannelNo[i]) + ": " + problem : problem;
      MarkCalcFailed();
      return;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // False comes only from a stop request. A channel that failed returns true, so the remaining
    // channels are still converted.
    if (!ConvertChannel(i, data_)) {
      MarkCalcFailed();
      return;
    }
  }
  // Without storing, the calculation counts as successful even if single channels failed; whoever
  // shows the results has to look at ErrorStrConversion as well.
  if (!StoreData) {
    CalcSuccesFull = true;
    return;
  }
  if (!Store()) {
    MarkCalcFailed();
    return;
  }
  CalcSuccesFull = true;
}

bool TCalcSingleFileInSeparateThreadConvertPressureToElevation::ConvertChannel(
    std::size_t i, TDynamicMatrix& Data) {
  const std::size_t n = Gauge1ChannelNo.size();
  // Counts positions, not channel numbers: channel 6 as the second of two shows "Ch 2/2". The
  // warning further down uses the channel number.
  const std::string ch = "Ch " + IntToStr(static_cast<std::int64_t>(i + 1)) + "/" +
                         IntToStr(static_cast<std::int64_t>(n)) + ": ";
  const std::int32_t s =
      PressureDecimationStep(EnableDownSampling, SampleFreq, DownSamplingFrequency);
  SetJob(ch + "Reading Data");

  // Each call reads just one channel, so the file is read again for each of them and the samples
  // always arrive in the first row of Data.
  const TDynamicVectorInteger nos{Gauge1ChannelNo[i]};
  const TDynamicVectorString calib{i < Gauge1CalibFunction.size() ? Gauge1CalibFunction[i]
                                                                  : std::string("X")};
  TDynamicVector offsets{OffsetAdjustment > 0 && i < Offset.size() ? Offset[i] : 0.0};
  // The rows keep their capacity from the last channel and file: the readers append to them.
  for (TDynamicVector& row : Data) row.clear();
  TSampleReadResult read{.Data = Data, .Offset = offsets};
  try {
    const TSampleReadRequest request{.FileName = FileName,
                                     .ChannelNos = nos,
                                     .CalibFunctions = calib,
                                     .HeadLineNo = HeadLineNo,
                                     // Read whole: the conversion low-passes before it
                                     // decimates.
                                     .SkipEveryXXPoints = 0,
                                     .SubtractCustomOffset = OffsetAdjustment == 1,
                                     .Settings = settings_};
    if (FormatDataFile == "ASCII") {
      ReadAsciiSamples(request, read, read_[i], StopWhenPossible);
    } else if (FormatDataFile == "Binary") {
      ReadBinarySamples(request, read, read_[i], StopWhenPossible);
    } else if (FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0) {
      // Tested before the read options are built from the table. The exception is caught below and
      // becomes this channel's error text.
      if (ChannelMissingFromTable(Channel, nos)) {
        throw EFileFormatError("Channel " + IntToStr(nos[0]) + " is not in the channel table");
      }
      ReadKVXSamples(request, KVXReadOptions(Channel, nos, KVXFormat), read, read_[i],
                     StopWhenPossible);
    }
    // Any other format reads nothing: the conversion below reports the missing samples.
  } catch (const std::exception& e) {
    // An exception that arrives while stopping is taken as part of the stop and not reported as a
    // read error.
    if (StopRequested()) return false;
    ErrorStrConversion[i] = std::string(kPressureReadFileError) + "\r\r" + e.what();
    return true;
  }
  if (StopRequested()) return false;
  const std::int32_t N = read.N;
  if (read.Error) {
    ErrorStrConversion[i] = kPressureReadError;
    return true;
  }
  read_[i] = 1.0;

  try {
    if (Data.empty() || N <= 0 || Data[0].empty()) throw EMarelogError(kPressureNoSamples);
    TDynamicVector& row = Data[0];
    // Rows longer than the number of samples read are cut, so that leftover values enter neither
    // the mean nor the conversion.
    if (static_cast<std::size_t>(N) < row.size()) row.resize(static_cast<std::size_t>(N));
    const double rhoG = Gravity * PresConvDensity;
    const double elevation = i < ElevationPressure.size() ? ElevationPressure[i] : 0.0;
    if (AutomaticWaterDepth) {
      const double depth =
          AutomaticWaterDepthOf(VectorMean(row, static_cast<int>(row.size())), rhoG, elevation);
      WaterDepth[i] = depth;
      // Written as a negation so that a NaN depth is refused too. Returning here, instead of
      // throwing, keeps the general conversion error text out of the message.
      if (!(depth > 0.0)) {
        ErrorStrConversion[i] = WaterDepthNotPositiveText(depth);
        return true;
      }
      // A depth can be positive although the pressure is not: with RhoG 10000, a mean of -1000 and
      // an elevation of 0.3 the depth is 0.2, below the transducer.
      if (elevation > depth) {
        // A mean pressure below zero: the transducer is not in the water.
        ErrorStrConversion[i] = PressureGeometryProblem(depth, elevation);
        return true;
      }
    }
    const double depth = WaterDepth[i];
    // Still needed after the automatic checks: an elevation of -0.2 with a pressure height of 0.5
    // gives a depth of 0.3 and passes both of them, but lies below the bed.
    if (const std::string problem = PressureGeometryProblem(depth, elevation); !problem.empty())
      throw EMarelogError(problem);
    SetJob(ch + "Converting Pressure to Surface Elevation");
    TPressureConversion c;
    c.SampleFreq = SampleFreq;
    c.Scale = rhoG;
    // The conversion measures height from the still water surface, positive upwards: a transducer
    // 0.1 above the bed in 0.6 of water lies at -0.5.
    c.Elevation = elevation - depth;
    c.Depth = depth;
    c.CutOff = PresConvCutOffHValue;
    c.UseCutOff = DoPresConvCutOff;
    c.DecimationStep = s;
    // Works in place: the row goes in as pressure and comes out as elevation, shorter if it was
    // decimated.
    const TPressureConversionReport report =
        ConvertPressureRecordToElevation(row, c, StopWhenPossible);
    if (StopRequested()) return false;
    if (report.BoundedFrom > 0.0)
      Warnings.push_back("Ch " + IntToStr(Gauge1ChannelNo[i]) +
                         ": with the cut-off switched off the pressure is amplified more than " +
                         FloatToStrGeneral(kMaxPressureAmplification) + " times from " +
                         FloatToStrGeneral(report.BoundedFrom, 4) +
                         " Hz on; those frequencies were left out of the elevation");
    if (StopRequested()) return false;
    TDynamicVectorSingle& eta = EtaArray[i];
    // Sized only now, because decimation may have changed the row's length. The copy is needed
    // since the next channel reuses the row.
    eta.resize(row.size());
    for (std::size_t k = 0; k < row.size(); ++k) eta[k] = static_cast<float>(row[k]);
  } catch (const std::exception& e) {
    if (StopRequested()) return false;
    ErrorStrConversion[i] = std::string(kPressureConversionError) + "\r\r" + e.what();
    return true;
  }
  return true;
}

bool TCalcSingleFileInSeparateThreadConvertPressureToElevation::Store() {
  // A file with a failed channel is not written: its other channels would be stored without it
  // (or, for a failed first channel, as an empty file), and later steps would take it as whole.
  bool anyFailed = false;
  for (const std::string& e : ErrorStrConversion) anyFailed = anyFailed || !e.empty();
  if (anyFailed) {
    // Failed channels keep their own text, and the good ones are told why their result is not in a
    // file, so no channel is left without a reason.
    for (std::string& e : ErrorStrConversion)
      if (e.empty()) e = kPressureNotStored;
    return false;
  }
  SetJob("Storing data to file");
  // The data file's header lines, for its test description; a file whose header cannot be read
  // again is stored without it.
  TDynamicVectorString inputHeader;
  if (FormatDataFile == "ASCII" && HeadLineNo > 0) {
    try {
      inputHeader =
          ReadDataFileHeaderLines(FileName, static_cast<std::size_t>(HeadLineNo), settings_);
    } catch (const std::exception&) {
      inputHeader.clear();
    }
  }
  const std::int32_t step =
      PressureDecimationStep(EnableDownSampling, SampleFreq, DownSamplingFrequency);
  // The header must state the rate really reached, not the one asked for: 250 Hz with a step of 2
  // is stored as 83.3 Hz although 100 Hz was wanted.
  const double storedFreq = SampleFreq / (static_cast<double>(step) + 1.0);
  try {
    TTextFile f(OutFileName, TTextFile::fmCreate);
    for (const std::string& line : PressureElevationHeader(
             inputHeader, FileName, storedFreq, EtaArray.empty() ? 0 : EtaArray[0].size(), Channel,
             Gauge1ChannelNo))
      f.WriteLine(line);
    TextWriteMatrixSingleAsColumns(f, EtaArray);
    // Commit comes after the last column, and FileWritten is set only once it has returned, so a
    // failure at any point of the writing leaves the flag false.
    f.Commit();
  } catch (const std::exception& error) {
    // All channels share the one output file, so a write error replaces the text of each of them.
    for (std::string& e : ErrorStrConversion)
      e = std::string(kPressureWriteError) + " " + OutFileName + "\r\r" + error.what();
    return false;
  }
  FileWritten = true;
  return true;
}
