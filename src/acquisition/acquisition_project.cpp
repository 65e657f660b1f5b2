/*
 * Stores an acquisition set-up as one fixed sequence of items, reads it back, and decides whether
 * an opened project may start sampling on its own. Body is a single walk, instantiated for binary
 * and text archives in both directions, so the order of its calls is the order of the items in the
 * file. Version gates skip what a layout lacks, and blocks under A::Reading size arrays and fill
 * in defaults. Writing goes through a copy of the set-up, because the walk takes it by mutable
 * reference and changes it. Both body readers finish with CheckAcquisitionSetupIndices, which can
 * only judge a set-up that is completely filled.
 */
#include "acquisition/acquisition_project.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "acquisition/acquisition_record_streams.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_archive.h"
#include "types/sha256.h"

namespace {

// One walk over the layout serves the four directions (types/project_archive.h). Writers run
// with the program's version, so every gate "from version x" passes and the "only in older
// files" items are skipped.
using TBinWriter = TProjectBinWriter;
using TBinReader = TProjectBinReader;
using TTextWriter = TProjectTextWriter;
using TTextReader = TProjectTextReader;

// Serves both elements of AnalogInputCapabilities. The gates at 2.97 appear in several places
// because the newer items lie between the older ones. Gathering them into one block would shift
// every item after them and break the layout.
template <class A>
void AnalogInputBlock(A& a, double V, TAnalogInputCapabilitiesRecord& r) {
  a.Bool(r.SupportsReferencedSingleEnded);
  if (V >= 2.97) a.Bool(r.SupportsNonReferencedSingleEnded);
  a.Bool(r.SupportsDifferential);
  if (V >= 2.97) a.Bool(r.SupportsPseudodifferential);
  a.Byte(r.Resolution);
  if (V >= 2.97) {
    a.Ansis(r.ChannelsReferencedSingleEnded);
    a.Ansis(r.ChannelsNonReferencedSingleEnded);
    a.Ansis(r.ChannelsDifferential);
    a.Ansis(r.ChannelsPseudodifferential);
  }
  a.Ints(r.NoChannelsReferencedSingleEnded);
  if (V >= 2.97) a.Ints(r.NoChannelsNonReferencedSingleEnded);
  a.Ints(r.NoChannelsDifferential);
  if (V >= 2.97) {
    a.Ints(r.NoChannelsPseudodifferential);
    a.Bool(r.SupportsUnipolar);
    a.Bool(r.SupportsBipolar);
  }
  a.Dbl(r.LowerRange);
  a.Dbl(r.UpperRange);
  a.Dbls(r.Gains);
  if (V >= 2.82) {
    a.Dbls(r.Filters);
    a.Bool(r.SupportsFilterPerChannel);
  } else if constexpr (A::Reading) {
    // Older files get a filter list with the single entry 0.0, the same value ChannelRecord gives
    // to the channel's Filter for these versions.
    r.Filters = {0.0};
  }
}

// The digital records: item 17 to 24 (inputs) or 52 to 59 (outputs) of the board record.
template <class A>
void DigitalBlock(A& a, double V, TDigitalCapabilitiesRecord& c, TDigitalSettingsRecord& st) {
  // Layouts before 2.62 hold no digital items at all, so nothing may be consumed here. The records
  // stay as the caller passed them, which after a read means freshly constructed.
  if (V < 2.62) return;
  a.Int(c.NumberOfSubSystems);
  a.Int(c.NumberOfDMAChannelsSupported);
  a.Bool(c.SupportsSingleShot);
  a.Bool(c.SupportsContinousMode);
  if constexpr (A::Reading) {
    // The count sizes the resolution vector: it must be small and fit in what is left.
    if (c.NumberOfSubSystems < 0 || c.NumberOfSubSystems > 4096)
      a.Fail("digital subsystem count " + std::to_string(c.NumberOfSubSystems));
    // The range test has to come first: a negative count would become a huge size in this cast.
    c.Resolution.assign(static_cast<std::size_t>(c.NumberOfSubSystems), 0);
    if (V >= 2.97) {
      for (auto& b : c.Resolution) a.Byte(b);
    } else {
      // Before 2.97 one byte holds for the whole board: with three subsystems and a stored 12,
      // Resolution becomes {12, 12, 12}.
      std::uint8_t one = 0;
      a.Byte(one);
      std::fill(c.Resolution.begin(), c.Resolution.end(), one);
    }
  } else {
    // The reader takes as many bytes as the count written above, so the vector is cut or padded
    // with zeros to match. A count of 4 with two resolutions present writes those two and then two
    // zeros. This changes the record, one reason why the writers work on a copy.
    c.Resolution.resize(static_cast<std::size_t>(std::max(0, c.NumberOfSubSystems)), 0);
    if (V >= 2.97) {
      for (auto& b : c.Resolution) a.Byte(b);
    } else {
      // The old layout has room for one resolution, so the first stands for all; differing values
      // of later subsystems are lost.
      std::uint8_t one = c.Resolution.empty() ? 0 : c.Resolution[0];
      a.Byte(one);
    }
  }
  a.Dbl(c.MaxThrougput);
  if (V >= 2.97) a.AnsiMatrix(c.Channels);
  a.Int(st.UseDMA);
}

// Demo, Data Translation and National Instruments boards share this layout. Body hands it
// default-constructed records when reading, so an item missing from an older file gets its default
// and not a value from a board that was open before.
template <class A>
void BoardRecord(A& a, double V, TBoardRecord& b) {
  a.Ansi(b.Name);
  a.Ansi(b.Driver);
  if (V >= 2.97) {
    a.Ansi(b.ProductType);
    a.Int(b.SerialNumber);
  }
  a.Bool(b.Enabled);
  auto& g = b.GeneralAnalogInputCapabilities;
  a.Int(g.NumberOfSubSystems);
  a.Int(g.NumberOfDMAChannelsSupported);
  a.Bool(g.SupportsSingleShot);
  a.Bool(g.SupportsContinousMode);
  AnalogInputBlock(a, V, b.AnalogInputCapabilities[0]);
  // Element 1 holds the inputs for channels whose MeasType is 1. Its connection type further down
  // has the same 3.72 gate, and the two gates must agree.
  if (V >= 3.72) AnalogInputBlock(a, V, b.AnalogInputCapabilities[1]);
  if (V >= 2.69) a.Bool(g.SupportsSimutanousStart);
  a.Bool(g.SupportDifferentRangesForEachChannel);
  a.Dbl(g.MaxThrougput);
  if (V >= 2.62) a.Bool(g.SupportSyncDigitalOutput);
  a.Int(b.AnalogInputSettings.ChannelType[0]);
  // Before 2.97 the layout knows only referenced single-ended and differential inputs, so a stored
  // 1 meant the second of two. Since then differential is number 2, its position in the list table
  // of ChannelsOfType, and without this step such a board would be checked against the
  // non-referenced list.
  if constexpr (A::Reading)
    if (V < 2.97 && b.AnalogInputSettings.ChannelType[0] == 1)
      b.AnalogInputSettings.ChannelType[0] = 2;
  if (V >= 3.72) a.Int(b.AnalogInputSettings.ChannelType[1]);
  a.Int(b.AnalogInputSettings.UseDMA);
  DigitalBlock(a, V, b.DigitalInputCapabilities, b.DigitalInputSettings);
  auto& o = b.AnalogOutputCapabilities;
  a.Int(o.NumberOfSubSystems);
  a.Int(o.NumberOfDMAChannelsSupported);
  a.Bool(o.SupportsSingleShot);
  a.Bool(o.SupportsContinousMode);
  a.Bool(o.SupportsReferencedSingleEnded);
  if (V >= 2.97) a.Bool(o.SupportsNonReferencedSingleEnded);
  a.Bool(o.SupportsDifferential);
  if (V >= 2.97) a.Bool(o.SupportsPseudodifferential);
  a.Byte(o.Resolution);
  if (V >= 2.97) {
    a.Ansis(o.ChannelsReferencedSingleEnded);
    a.Ansis(o.ChannelsNonReferencedSingleEnded);
    a.Ansis(o.ChannelsDifferential);
    a.Ansis(o.ChannelsPseudodifferential);
  }
  a.Ints(o.NoChannelsReferencedSingleEnded);
  if (V >= 2.97) a.Ints(o.NoChannelsNonReferencedSingleEnded);
  a.Ints(o.NoChannelsDifferential);
  if (V >= 2.97) {
    a.Ints(o.NoChannelsPseudodifferential);
    a.Bool(o.SupportsUnipolar);
    a.Bool(o.SupportsBipolar);
  }
  a.Dbl(o.LowerRange);
  a.Dbl(o.UpperRange);
  a.Dbls(o.Gains);
  if (V >= 2.69) a.Bool(o.SupportsSimutanousStart);
  a.Bool(o.SupportDifferentRangesForEachChannel);
  a.Dbl(o.MaxThrougput);
  a.Int(b.AnalogOutputSettings.ChannelType);
  a.Int(b.AnalogOutputSettings.UseDMA);
  DigitalBlock(a, V, b.DigitalOutputCapabilities, b.DigitalOutputSettings);
}

// SubSystemNo has no item in this record. Body sets it, together with a fallback for MeasType,
// before calling here.
template <class A>
void ChannelRecord(A& a, double V, TChannelsElement& c) {
  a.Ansi(c.Name);
  a.Ansi(c.BoardName);
  a.Int(c.BoardNo);
  a.Int(c.InterfacePoint);
  if (V >= 3.72) a.Int(c.MeasType);
  a.Int(c.DataFileNo);
  a.Dbl(c.Gain);
  if (V >= 2.82)
    a.Dbl(c.Filter);
  else if constexpr (A::Reading)
    c.Filter = 0.0;
  if (V >= 2.78) {
    a.Str(c.CalibFunction);
    a.Bool(c.RemoveOffset);
  } else {
    // The oldest layout holds a calibration factor; its writer stores the factor of "f*X".
    double f = 0.0;
    if constexpr (!A::Reading) f = StrToFloatPrefix(c.CalibFunction);
    a.Dbl(f);
    // A stored factor of 2.5 becomes the function "2.5*X". RemoveOffset has no item in this layout
    // and is switched on.
    if constexpr (A::Reading) {
      c.CalibFunction = FloatToStrGeneral(f) + "*X";
      c.RemoveOffset = true;
    }
  }
  a.Dbl(c.Offset);
  a.Dbl(c.XPos);
  a.Dbl(c.YPos);
  a.Color(c.Color);
  a.Bool(c.WaveGauge);
  // Files before 2.74 have no separate flag, so it follows WaveGauge, which must already have been
  // read at this point.
  if (V >= 2.74)
    a.Bool(c.MeasOffset);
  else if constexpr (A::Reading)
    c.MeasOffset = c.WaveGauge;
}

template <class A>
void RuleRecord(A& a, double V, TOutputRulePumpCtrlRecord& r) {
  a.Bool(r.Enabled);
  a.Str(r.RuleName);
  a.Int(r.BoardNo);
  a.Str(r.BoardName);
  a.Int(r.OutputCtrlMethod);
  // Zero is the subsystem given to rules that predate the item; the index check refuses negative
  // numbers here.
  if (V >= 3.655)
    a.Int(r.SubSystemNo);
  else if constexpr (A::Reading)
    r.SubSystemNo = 0;
  a.Int(r.ChanNo);
  a.Int(r.BitNo);
  a.Dbl(r.AnalogStartValue);
  a.Dbl(r.AnalogStopValue);
  a.Int(r.DigitalStartValue);
  a.Int(r.DigitalStopValue);
  a.Int(r.PumpStartCtrlMethod);
  a.Dbl(r.PumpStartTime);
  a.Int(r.PumpStartTimeMode);
  a.Int(r.PumpStartInpChannelNo);
  a.Int(r.PumpStartInpChannelMode);
  a.Dbl(r.PumpStartInpChannelValue);
  a.Int(r.PumpStartInpChannelValueUnit);
  // Rules from before 2.72 get a filter length of 1, here and for the stop condition below.
  if (V >= 2.72)
    a.Int(r.PumpStartFilterLength);
  else if constexpr (A::Reading)
    r.PumpStartFilterLength = 1;
  a.Int(r.PumpStopCtrlMethod);
  a.Dbl(r.PumpStopTime);
  a.Int(r.PumpStopTimeMode);
  a.Int(r.PumpStopInpChannelNo);
  a.Int(r.PumpStopInpChannelMode);
  a.Dbl(r.PumpStopInpChannelValue);
  a.Int(r.PumpStopInpChannelValueUnit);
  if (V >= 2.72)
    a.Int(r.PumpStopFilterLength);
  else if constexpr (A::Reading)
    r.PumpStopFilterLength = 1;
}

// Smallest size of one record in the binary form, for the count checks.
constexpr std::int64_t kMinBoardBytes = 60;
constexpr std::int64_t kMinChannelBytes = 40;
constexpr std::int64_t kMinRuleBytes = 60;

// Reading writes straight into the caller's set-up. An item skipped by its gate keeps its earlier
// value unless an else branch sets one, so each new gated item needs a decision between the two.
// It also needs the same place in the sequence for reading and writing, which holds as long as it
// is a single unconditional call on the archive.
template <class A>
void Body(A& a, double V, TAcquisitionSetup& s, TAcquisitionProjectExtras& x) {
  TAcquisitionOptions& o = s.Options;
  a.Int(s.DataFileFormat);
  a.Str(s.DataFile);
  a.Str(s.SampleFreq);
  a.Str(s.SampleDuration);
  a.Str(s.NumberOfChannels);
  if (V < 3.667) {
    // The old description lines go to the extras and not into the set-up; ApplyOldDescription
    // carries the first one over later.
    const std::int32_t n = a.Count(x.OldDescriptionLines.size(), 8);
    if constexpr (A::Reading)
      x.OldDescriptionLines.assign(static_cast<std::size_t>(n), std::string());
    for (auto& line : x.OldDescriptionLines) a.Str(line);
    x.HadOldDescription = true;
  }
  // An older file falls back to mode 0, while the pause and the batch list stay as the set-up had
  // them.
  if (V >= 3.009) {
    a.Str(s.AfterTestPause);
    a.Int(s.Mode);
    ArchiveBatch(a, s.BatchList);
  } else if constexpr (A::Reading) {
    s.Mode = 0;
  }
  a.Bool(o.EnableFileStoring);
  a.Bool(o.ShowWarningOnFileOverWrite);
  if (V >= 2.73)
    a.Bool(o.ZipCompressFiles);
  else if constexpr (A::Reading)
    o.ZipCompressFiles = false;
  if (V >= 2.97) a.Int(o.DAQManufacturer);
  // The delayed start arrived in two steps. A file from 3.002 up to, but not including, 3.005
  // stores only the switch, and the remaining fields keep the values of the set-up being read
  // over.
  if (V >= 3.002)
    a.Bool(s.DelayedStartConfig.Enabled);
  else if constexpr (A::Reading)
    s.DelayedStartConfig.Enabled = false;
  if (V >= 3.005) {
    auto& d = s.DelayedStartConfig;
    a.Bool(d.UseOnlyFirstTestBatchMode);
    a.Int(d.BoardNo);
    a.Int(d.TriggerType);
    a.Int(d.SubSystemNo);
    a.Int(d.InterfacePoint);
    a.Int(d.TriggerModeAnalog);
    a.Dbl(d.TriggerValueAnalog);
    a.Int(d.TriggerValueDigital);
  }
  a.Str(o.TriggerMode);
  a.Str(o.SoftwareTrigger);
  a.Int(o.HardwareTriggerNumberOfBuffers);
  a.Int(o.HardwareTriggerBuffersSizeUnit);
  a.Int(o.HardwareTriggerBuffersSizePoints);
  a.Dbl(o.HardwareTriggerBuffersSizeSeconds);
  a.Bool(o.SoftwareBufferAutomaticSize);
  a.Int(o.SoftwareBufferSize);
  a.Int(o.PlaySoundOnSuccesfullyFinish);
  a.Int(o.PlaySoundOnUnsuccesfullyFinish);
  a.Str(o.ASCIIDelimiter);
  a.Strings(s.ASCIIHeader);
  a.Bool(o.ASCIIStoreHeader);
  a.Bool(o.ASCIIStoreTimeAsFirstColumn);
  a.Int(o.ASCIINumberOfDecimalPlaces);
  if (V >= 2.71) a.Bool(o.ASCIIStoreIncludeCalibAndOffset);
  a.Strings(s.DataFileNames);
  a.Bool(o.ASCIIMultipleDataFilesEnabled);
  a.Bool(o.EnableTextOutputOnScreen);
  a.Bool(o.EnableTextOutputCurrentValue);
  a.Bool(o.EnableTextOutputMeanValue);
  a.Bool(o.EnableTextOutputVariance);
  a.Bool(o.EnablegraphicalTimeSeriesOutput);
  // Layouts before 2.78 number the update methods from 1. The writer raises the value first, so 0
  // is stored as 1, and the subtraction after the item brings it back to 0. A reader performs only
  // the subtraction, turning a stored 2 into 1.
  if constexpr (!A::Reading)
    if (V < 2.78) o.TimeSeriesUpdateMethod += 1;
  a.Int(o.TimeSeriesUpdateMethod);
  if (V < 2.78) o.TimeSeriesUpdateMethod -= 1;
  a.Dbl(o.TimeSeriesLengtOfXAxis);
  a.Bool(o.TimeSeriesYAxisAutomaticMinimum);
  a.Bool(o.TimeSeriesYAxisAutomaticMaximum);
  a.Dbl(o.TimeSeriesYAxisMinimum);
  a.Dbl(o.TimeSeriesYAxisMaximum);
  a.Dbl(o.TimeSeriesMaximumUpdateFreq);
  a.Bool(o.EnablegraphicalSpectraOutput);
  a.Dbl(o.SpectraLengthOfXAxis);
  a.Bool(o.SpectraDataNoInFFTBlockAutomatic);
  a.Int(o.SpectraDataNoInFFTBlock);
  a.Dbl(o.SpectraTaperWidth);
  a.Dbl(o.SpectraOverlap);
  a.Dbl(o.SpectraMaximumUpdateFreq);
  if (V >= 3.3) {
    a.Str(o.LogFileName);
    a.Bool(o.ContinousSendErrorEMail);
    a.Str(o.ContinousEMailAddress);
    a.Dbl(o.ContinousMinDurationBetweenMails);
  }
  // A file without this item must not inherit the switch from the set-up it is read over, or an
  // old project could ask to start by itself.
  if (V >= 3.8002)
    a.Bool(o.AutomaticallyStartInContiniousModeOnOpenProject);
  else if constexpr (A::Reading)
    o.AutomaticallyStartInContiniousModeOnOpenProject = false;

  // Boards.
  std::int32_t nDT = 0;
  if constexpr (A::Reading) {
    nDT = a.Count(0, kMinBoardBytes / 2);
    // Before 2.97 the count includes the demo board, whose record follows the others. A stored 3
    // therefore means two Data Translation boards and then the demo board, while a stored 0 gives
    // -1 and is refused.
    if (V < 2.97) nDT -= 1;
    if (nDT < 0) a.Fail("board count");
    s.DTBoards.assign(static_cast<std::size_t>(nDT), TBoardRecord{});
  } else {
    // Counterpart of the reader's subtraction: two boards are stored as 3 in a layout before 2.97
    // and as 2 from then on.
    nDT = a.Count(s.DTBoards.size() + (V < 2.97 ? 1 : 0), 0);
  }
  for (auto& b : s.DTBoards) BoardRecord(a, V, b);
  if constexpr (A::Reading) s.DemoBoards.assign(1, TBoardRecord{});
  // The demo record has no count of its own and is part of every layout, so a writer with an empty
  // list has to supply a default one to keep the sequence intact.
  if (s.DemoBoards.empty()) s.DemoBoards.assign(1, TBoardRecord{});
  BoardRecord(a, V, s.DemoBoards[0]);
  // Older files do not name the manufacturer, so it is derived from the boards and can only be set
  // once they are read. The index check uses it to choose the board list that channel numbers
  // refer to.
  if constexpr (A::Reading)
    if (V < 2.97) o.DAQManufacturer = s.DTBoards.empty() ? 0 : 1;
  if (V >= 2.97) {
    const std::int32_t m = a.Count(s.NIBoards.size(), kMinBoardBytes / 2);
    if constexpr (A::Reading) s.NIBoards.assign(static_cast<std::size_t>(m), TBoardRecord{});
    for (auto& b : s.NIBoards) BoardRecord(a, V, b);
  }

  // Channels: a channel keeps the subsystem of the window's channel of the same index.
  {
    const std::int32_t n = a.Count(s.Channels.size(), kMinChannelBytes / 2);
    if constexpr (A::Reading) {
      // The previous channels are moved aside because the new array replaces them. With two
      // channels before and three in the file, the third gets subsystem 0. The MeasType copied
      // here survives only for files before 3.72; later ones overwrite it in ChannelRecord.
      TChannelsArray old = std::move(s.Channels);
      s.Channels.assign(static_cast<std::size_t>(n), TChannelsElement{});
      for (std::size_t i = 0; i < s.Channels.size(); ++i) {
        s.Channels[i].SubSystemNo = i < old.size() ? old[i].SubSystemNo : 0;
        if (i < old.size()) s.Channels[i].MeasType = old[i].MeasType;
      }
    }
    for (auto& c : s.Channels) ChannelRecord(a, V, c);
  }
  if (V >= 2.62) {
    const std::int32_t n = a.Count(s.OutputRulesPumpControl.size(), kMinRuleBytes / 2);
    if constexpr (A::Reading)
      s.OutputRulesPumpControl.assign(static_cast<std::size_t>(n), TOutputRulePumpCtrlRecord{});
    for (auto& r : s.OutputRulesPumpControl) RuleRecord(a, V, r);
  }
  if (V >= 3.291 && V < 3.46) {
    // Old post-analysis steps: read over and dropped (the writer of such a layout writes none).
    {
      // Each step is read into a local that is thrown away, yet all its items must be consumed in
      // order, or LastActive below would start in the middle of a step. InputFileIndex joined the
      // step at 3.296, inside the range of this block.
      const std::int32_t n = a.Count(0, 20);
      for (std::int32_t i = 0; i < n; ++i) {
        TDataAcqPostAnalysisOptions p;
        a.Str(p.MGPFileName);
        a.Int(p.MGPType);
        if (V >= 3.296) a.Int(p.InputFileIndex);
        a.Bool(p.ExportFreqDomain1);
        a.Str(p.ExportFreqDomainFileName1);
        a.Bool(p.ExportTimeDomain1);
        a.Str(p.ExportTimeDomainFileName1);
        a.Bool(p.ExportReport);
        a.Int(p.ExportReportFormat);
        a.Str(p.ExportReportFileNameExtension);
      }
    }
  }
  if (V >= 3.46) a.Str(s.PostAnalysesProject);
  if (V >= 2.73) a.Bools(s.LastActive);
  // These layouts carry a second list of flags that no longer has a place in the set-up. It is
  // read to get past it, and a writer of such a version stores an empty list.
  if (V >= 2.73 && V < 3.593) {
    TDynamicVectorBoolean dropped;
    a.Bools(dropped);
  }
  if (V >= 3.667) {
    TAcquisitionTestDescription& d = s.Description;
    a.Bool(d.IncludeProjectTitle);
    a.Bool(d.IncludeTestDescription);
    a.Bool(d.IncludeSpectrum);
    a.Bool(d.IncludeGamma);
    // Unlike the other gates this one is strict, so a file of version 3.8 itself lacks both items.
    // The two values belonging to these flags have the same test further down, and both must
    // change together.
    if (V > 3.8) {
      a.Bool(d.IncludeSigmaSwell);
      a.Bool(d.IncludeTopHatBandwidth);
    }
    a.Bool(d.IncludeWaveHeight);
    a.Bool(d.IncludeWavePeriod);
    a.Bool(d.IncludeDirection);
    a.Bool(d.IncludeSpreading);
    a.Bool(d.IncludeWaterDepth);
    a.Bool(d.IncludeWaterDepthRef);
    a.Bool(d.IncludeWAF);
    a.Bool(d.IncludeModelScale);
    a.Str(d.ProjectTitle);
    a.Str(d.TestDescription);
    a.Int(d.Spectrum);
    a.Int(d.SpreadingDist);
    a.Dbl(d.Gamma);
    if (V > 3.8) {
      a.Dbl(d.SigmaSwell);
      a.Dbl(d.TopHatBandwidth);
    }
    a.Dbl(d.WaveHeight);
    a.Dbl(d.WavePeriod);
    a.Dbl(d.Direction);
    a.Dbl(d.Spreading);
    a.Dbl(d.WaterDepth);
    a.Dbl(d.WaterDepthRef);
    a.Dbl(d.WAF);
    a.Dbl(d.ModelScale);
  }
}

// Never returns, so code after a failed test may rely on the index being in range.
[[noreturn]] void IndexError(const std::string& what) {
  throw EFileFormatError("Error in file format: " + what + " out of range");
}

// Adds up the inputs of one connection type over all entries of its list: {16, 0, -1, 8} gives 24,
// as negative entries count as zero. The order of the table fixes the meaning of the types 0 to 3,
// and any other type yields 0. The sum runs in 64 bits and is capped at 16777216, so that the
// caller can add two results without overflowing 32 bits.
std::int32_t ChannelsOfType(const TAnalogInputCapabilitiesRecord& r, std::int32_t type) {
  const TDynamicVectorInteger* lists[] = {
      &r.NoChannelsReferencedSingleEnded, &r.NoChannelsNonReferencedSingleEnded,
      &r.NoChannelsDifferential, &r.NoChannelsPseudodifferential};
  if (type < 0 || type > 3) return 0;
  std::int64_t n = 0;
  for (std::int32_t v : *lists[type]) n += std::max(0, v);
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, 1 << 24));
}

// Applied to all three families, including those the chosen manufacturer does not use. An empty
// list passes.
void CheckBoards(const TBoardArray& boards, const char* family) {
  for (const TBoardRecord& b : boards) {
    for (std::int32_t t : b.AnalogInputSettings.ChannelType)
      if (t < 0 || t > 3) IndexError(std::string(family) + " board connection type");
    if (b.AnalogOutputSettings.ChannelType < 0 || b.AnalogOutputSettings.ChannelType > 3)
      IndexError(std::string(family) + " board output connection type");
  }
}

}  // namespace

// Stops at the first index that is out of range and changes nothing. The order of the tests
// matters: board number and measurement type are confirmed before they are used to index the
// boards and their two input elements.
void CheckAcquisitionSetupIndices(const TAcquisitionSetup& s) {
  const TAcquisitionOptions& o = s.Options;
  if (o.DAQManufacturer < 0 || o.DAQManufacturer > 2) IndexError("manufacturer");
  if (s.DataFileFormat < 0 || s.DataFileFormat > 2) IndexError("data file format");
  if (s.Mode < 0 || s.Mode > 2) IndexError("mode");
  if (o.TimeSeriesUpdateMethod < 0 || o.TimeSeriesUpdateMethod > 1)
    IndexError("time series update method");
  CheckBoards(s.DemoBoards, "demo");
  CheckBoards(s.DTBoards, "Data Translation");
  CheckBoards(s.NIBoards, "National Instruments");
  // Channel, rule and delayed start numbers all refer to the list of the chosen manufacturer. If
  // that list is empty, any channel fails, since even board 0 is out of range.
  const TBoardArray& boards = s.BoardsOf(o.DAQManufacturer);
  const auto nBoards = static_cast<std::int32_t>(boards.size());
  for (const TChannelsElement& c : s.Channels) {
    if (c.BoardNo < 0 || c.BoardNo >= nBoards) IndexError("channel board number");
    if (c.MeasType < 0 || c.MeasType > 1) IndexError("channel measurement type");
    const TBoardRecord& b = boards[static_cast<std::size_t>(c.BoardNo)];
    // A board reporting no subsystems still accepts subsystem 0, the number Body gives to channels
    // without a predecessor.
    if (c.SubSystemNo < 0 ||
        c.SubSystemNo >= std::max(1, b.GeneralAnalogInputCapabilities.NumberOfSubSystems))
      IndexError("channel subsystem");
    const std::int32_t available =
        ChannelsOfType(b.AnalogInputCapabilities[static_cast<std::size_t>(c.MeasType)],
                       b.AnalogInputSettings.ChannelType[static_cast<std::size_t>(c.MeasType)]);
    // The interface point counts within the board's inputs of all elements and both types.
    const std::int32_t all = std::max(
        available,
        ChannelsOfType(b.AnalogInputCapabilities[0], b.AnalogInputSettings.ChannelType[0]) +
            ChannelsOfType(b.AnalogInputCapabilities[1], b.AnalogInputSettings.ChannelType[1]));
    // With 16 inputs of the first type and 8 of the second, points 0 to 23 pass and 24 is refused.
    // When the board lists no inputs at all there is no upper limit to test, and only negative
    // points fail.
    if (c.InterfacePoint < 0 || (all > 0 && c.InterfacePoint >= all))
      IndexError("channel interface point");
  }
  for (const TOutputRulePumpCtrlRecord& r : s.OutputRulesPumpControl) {
    // Unlike a channel, a rule may exist without any boards, but then only with board number 0.
    if (r.BoardNo < 0 || (nBoards > 0 && r.BoardNo >= nBoards) || (nBoards == 0 && r.BoardNo != 0))
      IndexError("output rule board number");
    if (r.OutputCtrlMethod < 0 || r.OutputCtrlMethod > 1) IndexError("output rule method");
    // An analog rule drives a channel (its BitNo is -999), a digital rule a port: all its bits
    // (BitNo -1) or one bit (its ChanNo is -1).
    if (r.SubSystemNo < 0 || (r.OutputCtrlMethod == 0 && r.ChanNo < 0) ||
        (r.OutputCtrlMethod == 1 && (r.BitNo < -1 || r.BitNo > 31)))
      IndexError("output rule channel");
  }
  // A switched-off delayed start may hold "nothing chosen" (-1), as its page leaves it without a
  // board or channel to choose.
  const TDelayedStartConfig& d = s.DelayedStartConfig;
  // With the delayed start off, -1 passes for the three numbers and the board has no upper limit.
  // Switched on, two boards allow only 0 and 1. The trigger type below is checked in both cases.
  const std::int32_t least = d.Enabled ? 0 : -1;
  if (d.BoardNo < least || d.SubSystemNo < least || d.InterfacePoint < least ||
      (d.Enabled && d.BoardNo >= nBoards))
    IndexError("delayed start input");
  if (d.TriggerType < 0 || d.TriggerType > 1) IndexError("delayed start trigger type");
}

void WriteAcquisitionProjectBody(TMyFileStream& S, const TAcquisitionSetup& Setup, std::int32_t) {
  // Body alters what it walks even when writing, for example by resizing resolutions or adding a
  // demo board, and the caller's set-up must not show that.
  TAcquisitionSetup copy = Setup;
  TAcquisitionProjectExtras x;
  TBinWriter w{S};
  Body(w, MarelogVersion, copy, x);
}

// Builds the header itself because the version number and the encoding of the type name depend on
// Version. The same Version must reach the header, the archive and Body, or the gates would not
// match what the file claims to be.
std::string AcquisitionProjectBytesOfVersion(const TAcquisitionSetup& Setup, double Version,
                                             const TDynamicVectorString& OldLines) {
  TMyFileStream s;
  s.WriteAnsiString(kProjectHeaderText);
  s.WriteExtended80(DoubleToExtended80(Version));
  if (Version >= kDoubleAndUnicodeVersion)
    s.WriteString(kAcquisitionProjectType);
  else
    s.WriteAnsiString(kAcquisitionProjectType);
  s.WriteInteger(0);
  TAcquisitionSetup copy = Setup;
  TAcquisitionProjectExtras x;
  x.OldDescriptionLines = OldLines;
  TBinWriter w{s, Version};
  Body(w, Version, copy, x);
  return s.Bytes();
}

// The set-up is changed in place and checked last, so after an exception it may be partly or
// wholly overwritten. A caller that wants to keep the old one on failure has to read into a copy.
void ReadAcquisitionProjectBody(TMyFileStream& S, double Version, TAcquisitionSetup& Setup,
                                TAcquisitionProjectExtras& Extras) {
  TBinReader r{S, Version};
  Body(r, Version, Setup, Extras);
  CheckAcquisitionSetupIndices(Setup);
}

void WriteAcquisitionProjectBody(TTextFile& F, const TAcquisitionSetup& Setup) {
  TAcquisitionSetup copy = Setup;
  TAcquisitionProjectExtras x;
  TTextWriter w{F};
  Body(w, MarelogVersion, copy, x);
}

void ReadAcquisitionProjectBody(TTextFile& F, double Version, TAcquisitionSetup& Setup,
                                TAcquisitionProjectExtras& Extras) {
  TTextReader r{F, Version};
  Body(r, Version, Setup, Extras);
  CheckAcquisitionSetupIndices(Setup);
}

// The header goes into the stream ahead of the body, matching ReadAcquisitionProjectBytes, which
// takes it off first to learn the version.
std::string AcquisitionProjectBytes(const TAcquisitionSetup& Setup, std::int32_t Format) {
  if (Format == 0) {
    TMyFileStream s;
    WriteProjectHeader(s, kAcquisitionProjectType, 0, "");
    WriteAcquisitionProjectBody(s, Setup, 0);
    return s.Bytes();
  }
  TTextFile f;
  TextWriteProjectHeader(f, kAcquisitionProjectType);
  WriteAcquisitionProjectBody(f, Setup);
  return f.Bytes();
}

double ReadAcquisitionProjectBytes(const std::string& Bytes, std::int32_t Format,
                                   TAcquisitionSetup& Setup, TAcquisitionProjectExtras& Extras,
                                   bool& Newer) {
  double version = 0.0;
  if (Format == 0) {
    TMyFileStream s(Bytes);
    const TProjectHeader h = ReadProjectHeader(s);
    version = h.Version;
    // Set before the body is read, so the caller can still tell that the file came from a newer
    // program if reading the body raises. Such a file is not refused here: it is read with the
    // newest layout known.
    Newer = version > MarelogVersion;
    ReadAcquisitionProjectBody(s, version, Setup, Extras);
  } else {
    TTextFile f(Bytes);
    const TTextProjectHeader h = TextReadProjectHeader(f);
    version = h.Version;
    Newer = version > MarelogVersion;
    ReadAcquisitionProjectBody(f, version, Setup, Extras);
  }
  return version;
}

// Reading does not call this, so it is a separate step after a successful open. Only the first old
// line is carried over. An empty list or the untouched prompt text leaves the description as it
// was.
void ApplyOldDescription(const TAcquisitionProjectExtras& x, TAcquisitionSetup& s) {
  if (!x.HadOldDescription) return;
  if (!x.OldDescriptionLines.empty() && x.OldDescriptionLines[0] != "Enter Description Here...") {
    s.Description.IncludeTestDescription = true;
    s.Description.TestDescription = x.OldDescriptionLines[0];
  }
}

// Combines a fixed text, the resolved path and the hash of the content. Changing how any of them
// is formed changes every fingerprint, so answers remembered earlier would no longer match and
// each project would ask again.
std::string AutomaticStartFingerprint(const std::string& FileName, std::string_view Bytes) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(FileName, ec);
  // Following links needs an existing file. If that fails, the absolute path with its "." and ".."
  // parts folded is used, and a fingerprint still results.
  if (ec) real = std::filesystem::absolute(FileName, ec).lexically_normal();
  std::string content = "acquisition project started automatically";
  // Appended as a character, because a string literal "\0" would add nothing. A path cannot
  // contain this byte, so the three parts cannot run into each other.
  content += '\0';
  content += real.string();
  content += '\0';
  content += Sha256Hex(Bytes);
  return Sha256Hex(content);
}

std::string AutomaticStartQuestion(const std::string& FileName, const std::string& NotRemembered) {
  std::string text = "Start sampling in continuous mode now?\r\rThe project " + FileName +
                     " starts sampling when it is opened: it drives the outputs of its rules and "
                     "writes data files without asking anyone. ";
  // The two endings must stay in step with ConfirmAutomaticStart, which stores a Yes only when
  // this text is empty.
  if (NotRemembered.empty())
    return text +
           "Yes is remembered for this file with this content, so that it starts at once "
           "whenever it is opened again (for example after the computer restarts). If the file "
           "is changed, or a project comes from elsewhere, this question comes again.";
  return text + "Yes cannot be remembered: " + NotRemembered +
         ". This question comes again whenever the project is opened, also after the computer "
         "restarts, and sampling does not start before it is answered.";
}

std::string AutomaticStartNotRememberedText(const std::string& FileName, const std::string& Why) {
  return "Your Yes for the project " + FileName + " could not be remembered: " + Why +
         ".\r\rSampling starts now; the next time the project is opened (also after the computer "
         "restarts) the question comes again, and sampling does not start before it is answered.";
}

// A remembered approval returns before any prompt appears. Otherwise the reason why a Yes cannot
// be kept is fetched first, because it becomes part of the question. Any answer other than Yes,
// including a dialog closed in another way, returns false and stores nothing.
bool ConfirmAutomaticStart(const std::string& FileName, std::string_view Bytes, TUserPrompt& Prompt,
                           TAutomaticStartApprovals& Approvals) {
  const std::string fingerprint = AutomaticStartFingerprint(FileName, Bytes);
  if (Approvals.IsApproved(fingerprint)) return true;
  const std::string cannot = Approvals.WhyNotRemembered();
  if (Prompt.Ask(AutomaticStartQuestion(FileName, cannot), TPromptKind::Confirmation,
                 TPromptButtons::YesNo) != TPromptAnswer::Yes)
    return false;
  // A Yes the question said cannot be remembered is not kept for this run of the program either:
  // each open asks, as the question said.
  if (!cannot.empty()) return true;
  // Reached only if the question promised to remember the answer. A failure to store it produces a
  // warning but does not take back the Yes: sampling may start now, and the next open asks again.
  if (const std::string failed = Approvals.Approve(fingerprint); !failed.empty())
    Prompt.Tell(AutomaticStartNotRememberedText(FileName, failed), TPromptKind::Warning);
  return true;
}
