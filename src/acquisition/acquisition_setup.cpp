/*
 * Turns the set-up of a data acquisition window into stored text, batch lists and run
 * configurations. Options travel between TAcquisitionOptions and a settings store under one group
 * prefix: a read fills in missing values with the defaults it is given, and a write replaces
 * stored text. Board arrays found elsewhere decide the manufacturer number, which then selects the
 * array, the status line and the message. The batch functions edit a list passed in by the caller,
 * together with its selection flags. The functions keep no changing state of their own, so results
 * depend on the arguments and the store.
 */
#include "acquisition/acquisition_setup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>

#include "datafiles/test_description.h"

// The include flags only travel along with the values; leaving lines out is up to
// MakeTestDescriptionLines, which fills the list.
TDynamicVectorString TestDescriptionLines(const TAcquisitionTestDescription& D, bool Aligned) {
  TDynamicVectorString lines;
  // The arguments are matched by position, with long runs of bool and of double, so two swapped
  // neighbours would still compile and put a value under the wrong label. Spectrum is clamped
  // before it is narrowed to a byte: 300 becomes 255, whereas a bare cast would wrap it to 44.
  MakeTestDescriptionLines(
      lines, Aligned, D.IncludeProjectTitle, D.IncludeTestDescription, D.IncludeSpectrum,
      D.IncludeGamma, D.IncludeSigmaSwell, D.IncludeTopHatBandwidth, D.IncludeWaveHeight,
      D.IncludeWavePeriod, D.IncludeDirection, D.IncludeSpreading, D.IncludeWaterDepth,
      D.IncludeWaterDepthRef, D.IncludeWAF, D.IncludeModelScale, D.ProjectTitle, D.TestDescription,
      static_cast<std::uint8_t>(std::clamp(D.Spectrum, 0, 255)), D.SpreadingDist, D.Gamma,
      D.SigmaSwell, D.TopHatBandwidth, D.WaveHeight, D.WavePeriod, D.Direction, D.Spreading,
      D.WaterDepth, D.WaterDepthRef, D.WAF, D.ModelScale);
  return lines;
}

// Any number other than 1 or 2, negative ones included, selects DemoBoards, so there is always an
// array to return. The reference points into this set-up and must not outlive it.
const TBoardArray& TAcquisitionSetup::BoardsOf(std::int32_t Manufacturer) const {
  return Manufacturer == 1 ? DTBoards : Manufacturer == 2 ? NIBoards : DemoBoards;
}
// Edits through this reference change the set-up itself. The mapping must stay equal to that of
// the const overload, or reads and writes would reach different arrays.
TBoardArray& TAcquisitionSetup::BoardsOf(std::int32_t Manufacturer) {
  return Manufacturer == 1 ? DTBoards : Manufacturer == 2 ? NIBoards : DemoBoards;
}

TDynamicVectorString AcquisitionASCIIHeaderTemplate() {
  // Field names stand between two tab characters, which set them apart from the fixed wording
  // around them; keep both tabs when editing a line.
  return {"\tAPPLICATIONTITLE\t",
          "The data is sampled on \tDAYOFWEEK\t the \tDATE\t at \tTIME\t",
          "Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)",
          "",
          "\tTEST DESCRIPTION\t",
          "Sample frequency: \tSAMPLEFREQ\t",
          "Sample duration: \tSAMPLEDURATION\t",
          "",
          "\tCHANNEL DESCRIPTION\t",
          "\tSPLITLINE\t"};
}

namespace {

// Builds the full store key, for example "DataAcquisition/TriggerMode". The ReadOrWrite functions
// expect a key that is already complete, so the prefix is added here once and not again there.
std::string Key(const std::string& name) {
  return std::string(kAcquisitionSettingsGroup) + "/" + name;
}

// Accepts the text only if the number uses it up to the last character: "12" gives 12, while "12
// ", "1.5" and "+12" give nothing. A number outside 32 bits, such as 3000000000, is reported
// through ec and is rejected too, as is empty text.
std::optional<std::int32_t> ParseInteger(const std::string& t) {
  std::int32_t v = 0;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  if (ec != std::errc() || p != end || t.empty()) return std::nullopt;
  return v;
}

// Only these exact spellings count, so "tRUE" or "yes" gives nothing and the caller decides what
// happens next.
std::optional<bool> ParseBoolean(const std::string& t) {
  if (t == "1" || t == "true" || t == "TRUE" || t == "True") return true;
  if (t == "0" || t == "false" || t == "FALSE" || t == "False") return false;
  return std::nullopt;
}

// from_chars ignores the locale, so the decimal sign is a point on any machine: "0.5" is read, but
// "0,5" stops at the comma and is rejected because p has not reached the end.
std::optional<double> ParseReal(const std::string& t) {
  double v = 0.0;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  if (ec != std::errc() || p != end || t.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::string RealSettingText(double v) {
  char buffer[64];
  auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, p) : std::string("0");
}

// Leaves the store untouched, so a caller can tell a missing or unusable value from a real one
// without creating the key.
std::optional<std::int32_t> ReadStoredInteger(TAcquisitionSettingsStore& S, const std::string& K) {
  const std::optional<std::string> t = S.Read(K);
  if (!t) return std::nullopt;
  // Numbers are tried first, so "7" stays 7; only text that is no integer goes on to the Boolean
  // spellings.
  if (auto v = ParseInteger(*t)) return v;
  // Booleans stored as text ("true") are integers 0/1 of the same value.
  if (auto b = ParseBoolean(*t)) return *b ? 1 : 0;
  return std::nullopt;
}

// Unlike ReadStoredInteger, this does not convert Boolean words: a stored "true" yields Default,
// not 1.
std::int32_t ReadOrWriteInteger(TAcquisitionSettingsStore& S, const std::string& K,
                                std::int32_t Default) {
  const std::optional<std::string> t = S.Read(K);
  if (!t) {
    // Writing the default makes the key exist after the first read, so later reads find this value
    // even if the caller then passes another default.
    S.Write(K, std::to_string(Default));
    return Default;
  }
  if (auto v = ParseInteger(*t)) return *v;
  return Default;
}

// Tries the Boolean spellings before the integer, so "0" and "1" are settled at once, "2" or "-1"
// falls through to the integer test and gives true, and "yes" fails both and gives Default.
bool ReadOrWriteBoolean(TAcquisitionSettingsStore& S, const std::string& K, bool Default) {
  const std::optional<std::string> t = S.Read(K);
  if (!t) {
    S.Write(K, Default ? "1" : "0");
    return Default;
  }
  if (auto b = ParseBoolean(*t)) return *b;
  // A DWORD other than 0 or 1 is still a Boolean: non-zero is true.
  if (auto v = ParseInteger(*t)) return *v != 0;
  return Default;
}

// Whole numbers are valid reals here, so a stored "10" reads as 10.0. Text that cannot be parsed
// stays in the store and is met again at the next read.
double ReadOrWriteDouble(TAcquisitionSettingsStore& S, const std::string& K, double Default) {
  const std::optional<std::string> t = S.Read(K);
  if (!t) {
    S.Write(K, RealSettingText(Default));
    return Default;
  }
  if (auto v = ParseReal(*t)) return *v;
  return Default;
}

// Empty text counts as a stored value and is returned as it is; Default is used only for a missing
// key or a marked value. A user can therefore clear a text option and have it stay cleared.
std::string ReadOrWriteString(TAcquisitionSettingsStore& S, const std::string& K,
                              const std::string& Default) {
  const std::optional<std::string> t = S.Read(K);
  if (!t) {
    S.Write(K, Default);
    return Default;
  }
  // A value of another kind (the store marks it with a leading \x01) takes the default.
  if (!t->empty() && (*t)[0] == '\x01') return Default;
  return *t;
}

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the order in which ReadAcquisitionOptions reads. The odd spellings,
// such as "TimeSeriesLengtOfXAxis", are part of the stored keys: correcting one here or in the
// reader would lose touch with values already saved.
const std::vector<std::string>& AcquisitionSettingNames() {
  static const std::vector<std::string> names = {"DAQManufacturer",
                                                 "TriggerMode",
                                                 "SoftwareTrigger",
                                                 "HardwareTriggerNumberOfBuffers",
                                                 "HardwareTriggerBuffersSizeUnit",
                                                 "HardwareTriggerBuffersSizePoints",
                                                 "HardwareTriggerBuffersSizeSeconds",
                                                 "SoftwareBufferAutomaticSize",
                                                 "SoftwareBufferSize",
                                                 "PlaySoundOnSuccesfullyFinish",
                                                 "PlaySoundOnUnsuccesfullyFinish",
                                                 "EnableFileStoring",
                                                 "ShowWarningOnFileOverWrite",
                                                 "ZipCompressFiles",
                                                 "ASCIIStoreTimeAsFirstColumn",
                                                 "ASCIIStoreHeader",
                                                 "ASCIIDelimiter",
                                                 "ASCIINumberOfDecimalPlaces",
                                                 "ASCIIStoreIncludeCalibAndOffset",
                                                 "ASCIIMultipleDataFilesEnabled",
                                                 "EnableTextOutputOnScreen",
                                                 "EnableTextOutputCurrentValue",
                                                 "EnableTextOutputMeanValue",
                                                 "EnableTextOutputVariance",
                                                 "EnablegraphicalTimeSeriesOutput",
                                                 "TimeSeriesUpdateMethod",
                                                 "TimeSeriesLengtOfXAxis",
                                                 "TimeSeriesYAxisAutomaticMinimum",
                                                 "TimeSeriesYAxisAutomaticMaximum",
                                                 "TimeSeriesYAxisMinimum",
                                                 "TimeSeriesYAxisMaximum",
                                                 "TimeSeriesMaximumUpdateFrequency",
                                                 "EnablegraphicalSpectraOutput",
                                                 "SpectraLengthOfXAxis",
                                                 "SpectraDataNoInFFTBlockAutomatic",
                                                 "SpectraDataNoInFFTBlock",
                                                 "SpectraTaperWidth",
                                                 "SpectraOverlap",
                                                 "SpectraMaximumUpdateFrequency",
                                                 "LogFileName",
                                                 "ContinousSendErrorEMail",
                                                 "ContinousEMailAddress",
                                                 "ContinousMinDurationBetweenMails",
                                                 "AutomaticallyStartInContiniousModeOnOpenProject"};
  return names;
}

// The caller should fill O first, for example with DefaultAcquisitionOptions, because what O holds
// on entry is what a missing key receives. After one run on an empty store, the store holds a text
// for each option read here.
void ReadAcquisitionOptions(TAcquisitionSettingsStore& S, TAcquisitionOptions& O) {
  // Each helper passes the field's present value as the default and assigns the result back to the
  // same field. The helper must match the field's type, and the reader it calls decides how bad
  // text is handled.
  auto I = [&S](const char* n, std::int32_t& f) { f = ReadOrWriteInteger(S, Key(n), f); };
  auto B = [&S](const char* n, bool& f) { f = ReadOrWriteBoolean(S, Key(n), f); };
  auto D = [&S](const char* n, double& f) { f = ReadOrWriteDouble(S, Key(n), f); };
  auto T = [&S](const char* n, std::string& f) { f = ReadOrWriteString(S, Key(n), f); };
  I("DAQManufacturer", O.DAQManufacturer);
  T("TriggerMode", O.TriggerMode);
  T("SoftwareTrigger", O.SoftwareTrigger);
  I("HardwareTriggerNumberOfBuffers", O.HardwareTriggerNumberOfBuffers);
  I("HardwareTriggerBuffersSizeUnit", O.HardwareTriggerBuffersSizeUnit);
  I("HardwareTriggerBuffersSizePoints", O.HardwareTriggerBuffersSizePoints);
  D("HardwareTriggerBuffersSizeSeconds", O.HardwareTriggerBuffersSizeSeconds);
  B("SoftwareBufferAutomaticSize", O.SoftwareBufferAutomaticSize);
  I("SoftwareBufferSize", O.SoftwareBufferSize);
  I("PlaySoundOnSuccesfullyFinish", O.PlaySoundOnSuccesfullyFinish);
  I("PlaySoundOnUnsuccesfullyFinish", O.PlaySoundOnUnsuccesfullyFinish);
  B("EnableFileStoring", O.EnableFileStoring);
  B("ShowWarningOnFileOverWrite", O.ShowWarningOnFileOverWrite);
  B("ZipCompressFiles", O.ZipCompressFiles);
  B("ASCIIStoreTimeAsFirstColumn", O.ASCIIStoreTimeAsFirstColumn);
  B("ASCIIStoreHeader", O.ASCIIStoreHeader);
  T("ASCIIDelimiter", O.ASCIIDelimiter);
  I("ASCIINumberOfDecimalPlaces", O.ASCIINumberOfDecimalPlaces);
  B("ASCIIStoreIncludeCalibAndOffset", O.ASCIIStoreIncludeCalibAndOffset);
  B("ASCIIMultipleDataFilesEnabled", O.ASCIIMultipleDataFilesEnabled);
  B("EnableTextOutputOnScreen", O.EnableTextOutputOnScreen);
  B("EnableTextOutputCurrentValue", O.EnableTextOutputCurrentValue);
  B("EnableTextOutputMeanValue", O.EnableTextOutputMeanValue);
  B("EnableTextOutputVariance", O.EnableTextOutputVariance);
  B("EnablegraphicalTimeSeriesOutput", O.EnablegraphicalTimeSeriesOutput);
  I("TimeSeriesUpdateMethod", O.TimeSeriesUpdateMethod);
  // The change is made in memory only: the store keeps "2" until WriteAcquisitionOptions saves the
  // 1. Other numbers pass through unchanged.
  if (O.TimeSeriesUpdateMethod == 2) O.TimeSeriesUpdateMethod = 1;
  D("TimeSeriesLengtOfXAxis", O.TimeSeriesLengtOfXAxis);
  B("TimeSeriesYAxisAutomaticMinimum", O.TimeSeriesYAxisAutomaticMinimum);
  B("TimeSeriesYAxisAutomaticMaximum", O.TimeSeriesYAxisAutomaticMaximum);
  D("TimeSeriesYAxisMinimum", O.TimeSeriesYAxisMinimum);
  D("TimeSeriesYAxisMaximum", O.TimeSeriesYAxisMaximum);
  D("TimeSeriesMaximumUpdateFrequency", O.TimeSeriesMaximumUpdateFreq);
  B("EnablegraphicalSpectraOutput", O.EnablegraphicalSpectraOutput);
  D("SpectraLengthOfXAxis", O.SpectraLengthOfXAxis);
  B("SpectraDataNoInFFTBlockAutomatic", O.SpectraDataNoInFFTBlockAutomatic);
  I("SpectraDataNoInFFTBlock", O.SpectraDataNoInFFTBlock);
  D("SpectraTaperWidth", O.SpectraTaperWidth);
  D("SpectraOverlap", O.SpectraOverlap);
  D("SpectraMaximumUpdateFrequency", O.SpectraMaximumUpdateFreq);
  T("LogFileName", O.LogFileName);
  B("ContinousSendErrorEMail", O.ContinousSendErrorEMail);
  T("ContinousEMailAddress", O.ContinousEMailAddress);
  D("ContinousMinDurationBetweenMails", O.ContinousMinDurationBetweenMails);
  B("AutomaticallyStartInContiniousModeOnOpenProject",
    O.AutomaticallyStartInContiniousModeOnOpenProject);
}

// Replaces stored text without reading it first. Keys that are skipped below keep whatever they
// held, so the store can differ from O after a save. Names must match those in
// ReadAcquisitionOptions letter for letter, or a saved value would not be read back.
void WriteAcquisitionOptions(TAcquisitionSettingsStore& S, const TAcquisitionOptions& O) {
  auto I = [&S](const char* n, std::int32_t v) { S.Write(Key(n), std::to_string(v)); };
  auto B = [&S](const char* n, bool v) { S.Write(Key(n), v ? "1" : "0"); };
  auto D = [&S](const char* n, double v) { S.Write(Key(n), RealSettingText(v)); };
  auto T = [&S](const char* n, const std::string& v) { S.Write(Key(n), v); };
  I("DAQManufacturer", O.DAQManufacturer);
  B("SoftwareBufferAutomaticSize", O.SoftwareBufferAutomaticSize);
  // With automatic sizing the key is left alone, so a size saved earlier, say 4096, survives and
  // is read again when the options are next loaded.
  if (!O.SoftwareBufferAutomaticSize) I("SoftwareBufferSize", O.SoftwareBufferSize);
  I("PlaySoundOnSuccesfullyFinish", O.PlaySoundOnSuccesfullyFinish);
  I("PlaySoundOnUnsuccesfullyFinish", O.PlaySoundOnUnsuccesfullyFinish);
  T("TriggerMode", O.TriggerMode);
  T("SoftwareTrigger", O.SoftwareTrigger);
  I("HardwareTriggerBuffersSizeUnit", O.HardwareTriggerBuffersSizeUnit);
  // Only unit 0 writes the points; any other unit writes the seconds. With the default options the
  // unit is 1, so 0.1 seconds is stored and the 5 points are not.
  if (O.HardwareTriggerBuffersSizeUnit == 0)
    I("HardwareTriggerBuffersSizePoints", O.HardwareTriggerBuffersSizePoints);
  else
    D("HardwareTriggerBuffersSizeSeconds", O.HardwareTriggerBuffersSizeSeconds);
  I("HardwareTriggerNumberOfBuffers", O.HardwareTriggerNumberOfBuffers);
  B("EnableFileStoring", O.EnableFileStoring);
  B("ShowWarningOnFileOverWrite", O.ShowWarningOnFileOverWrite);
  B("ASCIIStoreHeader", O.ASCIIStoreHeader);
  B("ASCIIStoreTimeAsFirstColumn", O.ASCIIStoreTimeAsFirstColumn);
  T("ASCIIDelimiter", O.ASCIIDelimiter);
  I("ASCIINumberOfDecimalPlaces", O.ASCIINumberOfDecimalPlaces);
  B("ASCIIStoreIncludeCalibAndOffset", O.ASCIIStoreIncludeCalibAndOffset);
  B("ZipCompressFiles", O.ZipCompressFiles);
  B("EnableTextOutputOnScreen", O.EnableTextOutputOnScreen);
  B("EnableTextOutputCurrentValue", O.EnableTextOutputCurrentValue);
  B("EnableTextOutputMeanValue", O.EnableTextOutputMeanValue);
  B("EnableTextOutputVariance", O.EnableTextOutputVariance);
  B("EnablegraphicalTimeSeriesOutput", O.EnablegraphicalTimeSeriesOutput);
  D("TimeSeriesLengtOfXAxis", O.TimeSeriesLengtOfXAxis);
  I("TimeSeriesUpdateMethod", O.TimeSeriesUpdateMethod);
  B("TimeSeriesYAxisAutomaticMinimum", O.TimeSeriesYAxisAutomaticMinimum);
  D("TimeSeriesYAxisMinimum", O.TimeSeriesYAxisMinimum);
  B("TimeSeriesYAxisAutomaticMaximum", O.TimeSeriesYAxisAutomaticMaximum);
  D("TimeSeriesYAxisMaximum", O.TimeSeriesYAxisMaximum);
  D("TimeSeriesMaximumUpdateFrequency", O.TimeSeriesMaximumUpdateFreq);
  B("EnablegraphicalSpectraOutput", O.EnablegraphicalSpectraOutput);
  D("SpectraLengthOfXAxis", O.SpectraLengthOfXAxis);
  B("SpectraDataNoInFFTBlockAutomatic", O.SpectraDataNoInFFTBlockAutomatic);
  // As with the software buffer, the block length is saved only when it was set by hand; the
  // automatic setting leaves the earlier stored number in place.
  if (!O.SpectraDataNoInFFTBlockAutomatic) I("SpectraDataNoInFFTBlock", O.SpectraDataNoInFFTBlock);
  D("SpectraTaperWidth", O.SpectraTaperWidth);
  D("SpectraOverlap", O.SpectraOverlap);
  D("SpectraMaximumUpdateFrequency", O.SpectraMaximumUpdateFreq);
  T("LogFileName", O.LogFileName);
  B("ContinousSendErrorEMail", O.ContinousSendErrorEMail);
  T("ContinousEMailAddress", O.ContinousEMailAddress);
  D("ContinousMinDurationBetweenMails", O.ContinousMinDurationBetweenMails);
  B("AutomaticallyStartInContiniousModeOnOpenProject",
    O.AutomaticallyStartInContiniousModeOnOpenProject);
}

// Starts from the field defaults in the struct and replaces just two of them, the manufacturer and
// the log file name.
TAcquisitionOptions DefaultAcquisitionOptions(std::size_t DTBoardCount, std::size_t NIBoardCount,
                                              const std::string& LogFolder) {
  TAcquisitionOptions o;
  // DT boards take precedence: with 2 DT boards and 3 NI boards the result is 1.
  o.DAQManufacturer = DTBoardCount > 0 ? 1 : NIBoardCount > 0 ? 2 : 0;
  std::string folder = LogFolder;
  // The empty test must come first, since back() may not be called on an empty string. Either kind
  // of slash at the end is accepted, so "C:/Data" and "C:/Data/" both lead to
  // "C:/Data/Marelog3/Marelog3DataAcq.Log". An empty folder leaves a relative path.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  o.LogFileName = folder + "Marelog3/Marelog3DataAcq.Log";
  return o;
}

namespace {
// This text is placed after the word "from" in the message of ChooseManufacturer, so it has to
// read as part of that sentence.
constexpr const char* kNIDriverDownload = "the driver vendor's download pages";
}

// Looks only at the array of the given manufacturer; boards of another family do not show in the
// result.
std::string ManufacturerStatus(std::int32_t DAQManufacturer, const TBoardArray& DemoBoards,
                               const TBoardArray& DTBoards, const TBoardArray& NIBoards) {
  // No boards give an empty text, one board gives its name, and more give the count joined to
  // family, which therefore has to start with a space.
  const auto of = [](const TBoardArray& boards, const char* family) {
    if (boards.empty()) return std::string();
    return boards.size() == 1 ? boards[0].Name : std::to_string(boards.size()) + family;
  };
  switch (DAQManufacturer) {
    case 1:
      return of(DTBoards, " Data Translation boards found.");
    case 2:
      return of(NIBoards, " National Instruments boards found.");
    // Catches 0 and any unknown number. The fixed name is used when there is no demo board or when
    // the first one has an empty name.
    default:
      return DemoBoards.empty() || DemoBoards[0].Name.empty() ? std::string("Marelog DEMO BOARD")
                                                              : DemoBoards[0].Name;
  }
}

// Settles three cases in order: no boards at all, boards of both families with a stored choice,
// and the rest. The stored number M survives only in the second case; otherwise the boards found
// decide.
TManufacturerChoice ChooseManufacturer(const TBoardArray& DT, const TBoardArray& NI, std::int32_t M,
                                       bool NIDAQmxLoaded) {
  TManufacturerChoice c;
  c.DAQManufacturer = M;
  const std::size_t nDT = DT.size(), nNI = NI.size();
  // Fills both the status and the message. A single board sets the status alone, so its empty
  // Message means that no box is shown.
  const auto many = [&c](std::size_t n, const char* family) {
    c.Status = std::to_string(n) + family;
    c.Message = c.Status +
                "\r\rGo to \"Configure Boards & Channels->Boards\" to choose between the different "
                "boards. Sampling on all boards at the same time is supported.";
  };
  // A stored 1 or 2 is replaced by 0 here, since none of its boards are present. StatusVisible
  // keeps its default of false although Status is filled.
  if (nDT == 0 && nNI == 0) {
    // The status names the board the tests use.
    c.Status = ManufacturerStatus(0, {}, DT, NI);
    c.DAQManufacturer = 0;
    c.Message =
        std::string("No supported boards found.\r\rStatus of National Instruments driver: ") +
        (NIDAQmxLoaded ? "NIDAQMX INSTALLED (remember to identify your board in MAX)"
                       : std::string("NIDAQMX NOT INSTALLED OR VERSION IS UNSUPPORTED "
                                     "(download nidaqmx 8.6 from ") +
                             kNIDriverDownload + ")") +
        "\r\rThe Marelog DEMO BOARD is used instead.";
    return c;
  }
  c.StatusVisible = true;
  // With both families present the stored choice is kept, and only that family is counted: 1 DT
  // board, 3 NI boards and M equal to 2 give the status "3 National Instruments boards found.". A
  // stored 0 does not enter here and goes on to the choice below.
  if (nDT >= 1 && nNI >= 1 && M != 0) {
    if (M == 1) {
      if (nDT == 1)
        c.Status = DT[0].Name;
      else
        many(nDT, " Data Translation boards found.");
    } else if (M == 2) {
      if (nNI == 1)
        c.Status = NI[0].Name;
      else
        many(nNI, " National Instruments boards found.");
    }
    return c;
  }
  // Reached when only one family is present or when M is 0. A stored choice without boards is
  // corrected: M equal to 1 with no DT board and one NI board gives 2. A stored 0 is replaced by a
  // real family, with DT tested first. The last branch can only mean two or more NI boards,
  // because the case without boards has already returned.
  if (nDT == 1) {
    c.Status = DT[0].Name;
    c.DAQManufacturer = 1;
  } else if (nDT > 1) {
    many(nDT, " Data Translation boards found.");
    c.DAQManufacturer = 1;
  } else if (nNI == 1) {
    c.Status = NI[0].Name;
    c.DAQManufacturer = 2;
  } else {
    many(nNI, " National Instruments boards found.");
    c.DAQManufacturer = 2;
  }
  return c;
}

// The job goes to the end of the list without a check of its file name; repeated names are found
// later by RepeatedBatchFileNames.
void AddBatchJob(DataAcqBatchArray& BatchList, std::int32_t DataFileFormat,
                 const std::string& DataFileName, double SampleFrequency, double SampleDuration,
                 std::int32_t NumberOfChannels, const TDynamicVectorString& TestDescription,
                 double AfterTestBreak) {
  DataAcqBatchRecord r;
  r.DataFileFormat = DataFileFormat;
  r.DataFileName = DataFileName;
  r.SampleFrequency = SampleFrequency;
  r.SampleDuration = SampleDuration;
  r.NumberOfChannels = NumberOfChannels;
  r.TestDescription = TestDescription;
  r.AfterTestBreak = AfterTestBreak;
  // r is not used after this, so its strings and description lines can be moved into the list.
  BatchList.push_back(std::move(r));
}

// Starts from Current and takes over only the fields named below, so an option added to the struct
// later is held back during a test until it is listed here. A new log file name in W, for
// instance, has no effect on the result.
TAcquisitionOptions OptionsApplicableDuringTest(const TAcquisitionOptions& Current,
                                                const TAcquisitionOptions& W) {
  TAcquisitionOptions o = Current;
  o.PlaySoundOnSuccesfullyFinish = W.PlaySoundOnSuccesfullyFinish;
  o.PlaySoundOnUnsuccesfullyFinish = W.PlaySoundOnUnsuccesfullyFinish;
  o.TimeSeriesLengtOfXAxis = W.TimeSeriesLengtOfXAxis;
  o.TimeSeriesUpdateMethod = W.TimeSeriesUpdateMethod;
  o.TimeSeriesYAxisAutomaticMinimum = W.TimeSeriesYAxisAutomaticMinimum;
  o.TimeSeriesYAxisAutomaticMaximum = W.TimeSeriesYAxisAutomaticMaximum;
  o.TimeSeriesYAxisMinimum = W.TimeSeriesYAxisMinimum;
  o.TimeSeriesYAxisMaximum = W.TimeSeriesYAxisMaximum;
  o.SpectraLengthOfXAxis = W.SpectraLengthOfXAxis;
  o.AutomaticallyStartInContiniousModeOnOpenProject =
      W.AutomaticallyStartInContiniousModeOnOpenProject;
  return o;
}

// The numbers come as parameters because the set-up holds these edits as text; they are passed on
// without a range check.
TAcquisitionRunConfig MakeRunConfig(const TAcquisitionSetup& S, double SampleFreq,
                                    double SampleDuration, std::int32_t NumberOfChannels,
                                    double AfterTestPause, const TDynamicVectorString& Header) {
  const TAcquisitionOptions& o = S.Options;
  TAcquisitionRunConfig c;
  c.DAQManufacturer = o.DAQManufacturer;
  c.TriggerMode = o.TriggerMode;
  c.SoftwareTrigger = o.SoftwareTrigger;
  c.Mode = S.Mode;
  c.SampleFreq = SampleFreq;
  c.SampleDuration = SampleDuration;
  c.NumberOfChannels = NumberOfChannels;
  c.AfterTestPause = AfterTestPause;
  // The lines come from the caller's Header; S.Description and S.ASCIIHeader are not consulted
  // here, so the caller must build the header first.
  c.TestDescription = Header;
  c.EnableFileStoring = o.EnableFileStoring;
  c.DataFileFormat = S.DataFileFormat;
  // Both the single file name and the list of names are handed over whatever DataFileFormat says;
  // nothing is selected at this point.
  c.DataFile = S.DataFile;
  c.MultipleDataFileNames = S.DataFileNames;
  c.ShowWarningOnFileOverWrite = o.ShowWarningOnFileOverWrite;
  c.ZipCompressFiles = o.ZipCompressFiles;
  c.ASCIIStoreHeader = o.ASCIIStoreHeader;
  c.ASCIIStoreTimeAsFirstColumn = o.ASCIIStoreTimeAsFirstColumn;
  c.ASCIIStoreIncludeCalibAndOffset = o.ASCIIStoreIncludeCalibAndOffset;
  c.ASCIINumberOfDecimalPlaces = o.ASCIINumberOfDecimalPlaces;
  c.ASCIIDelimiter = o.ASCIIDelimiter;
  c.SoftwareBufferAutomaticSize = o.SoftwareBufferAutomaticSize;
  c.SoftwareBufferSize = o.SoftwareBufferSize;
  c.LogFileName = o.LogFileName;
  c.ContinousSendErrorEMail = o.ContinousSendErrorEMail;
  c.ContinousEMailAddress = o.ContinousEMailAddress;
  c.ContinousMinDurationBetweenMails = o.ContinousMinDurationBetweenMails;
  c.PlaySoundOnSuccesfullyFinish = o.PlaySoundOnSuccesfullyFinish;
  c.PlaySoundOnUnsuccesfullyFinish = o.PlaySoundOnUnsuccesfullyFinish;
  c.Channels = S.Channels;
  c.OutputRulesPumpControl = S.OutputRulesPumpControl;
  c.DemoBoards = S.DemoBoards;
  c.DTBoards = S.DTBoards;
  c.NIBoards = S.NIBoards;
  c.DelayedStartConfig = S.DelayedStartConfig;
  c.BatchList = S.BatchList;
  c.PostAnalysesProject = S.PostAnalysesProject;
  return c;
}

// To is the row the job has after the move, not a gap between rows. In A, B, C, D, moving row 0 to
// row 2 first leaves B, C, D and then gives B, C, A, D.
bool MoveBatchJob(DataAcqBatchArray& L, std::int32_t From, std::int32_t To) {
  const auto n = static_cast<std::int32_t>(L.size());
  if (From < 0 || From >= n || To < 0 || To >= n) return false;
  // A move onto itself counts as success although the list stays as it was.
  if (From == To) return true;
  // The job has to be taken out before erase, which closes the gap and overwrites its row. After
  // the erase the list is one shorter, so To equal to n - 1 inserts at the end.
  DataAcqBatchRecord r = std::move(L[static_cast<std::size_t>(From)]);
  L.erase(L.begin() + From);
  L.insert(L.begin() + To, std::move(r));
  return true;
}

// Only the two named rows change places, while MoveBatchJob also shifts the rows between them.
// Equal valid rows return true and keep the order.
bool SwapBatchJobs(DataAcqBatchArray& L, std::int32_t A, std::int32_t B) {
  const auto n = static_cast<std::int32_t>(L.size());
  if (A < 0 || A >= n || B < 0 || B >= n) return false;
  std::swap(L[static_cast<std::size_t>(A)], L[static_cast<std::size_t>(B)]);
  return true;
}

// Later jobs slide up one row, so row numbers noted before the call are out of date afterwards.
// RemoveSelectedBatchJobs takes out several rows without that problem.
bool RemoveBatchJob(DataAcqBatchArray& L, std::int32_t Row) {
  if (Row < 0 || Row >= static_cast<std::int32_t>(L.size())) return false;
  L.erase(L.begin() + Row);
  return true;
}

// Walking from the top down lets a block move as a whole. With B and C selected in A, B, C, row 1
// swaps first and gives B, A, C; row 1 is then unselected, so C follows and the result is B, C, A.
bool MoveSelectedBatchJobsUp(DataAcqBatchArray& L, std::vector<bool>& Selected) {
  Selected.resize(L.size(), false);
  bool moved = false;
  for (std::size_t i = 1; i < L.size(); ++i) {
    // A selected row directly above blocks the move. That keeps a block at the top in place and
    // keeps selected jobs in their order instead of swapping with each other.
    if (!Selected[i] || Selected[i - 1]) continue;
    std::swap(L[i - 1], L[i]);
    // The flag moves with its job, so the same jobs stay selected and the next pass of the loop
    // sees the freed row.
    Selected[i - 1] = true;
    Selected[i] = false;
    moved = true;
  }
  return moved;
}

// Mirrors the upward move and has to run from the bottom, so that the lowest job of a block makes
// room for the one above it.
bool MoveSelectedBatchJobsDown(DataAcqBatchArray& L, std::vector<bool>& Selected) {
  Selected.resize(L.size(), false);
  bool moved = false;
  // The test uses i before it is decreased: with 4 jobs the body sees 3, 2 and 1, so i - 1 never
  // drops below 0. A list of none or one does not enter the loop.
  for (std::size_t i = L.size(); i-- > 1;) {
    // Row i - 1 moves down past row i.
    if (!Selected[i - 1] || Selected[i]) continue;
    std::swap(L[i - 1], L[i]);
    Selected[i] = true;
    Selected[i - 1] = false;
    moved = true;
  }
  return moved;
}

// Packs the jobs that stay towards the front in one pass, with kept as the next free row. In A, B,
// C, D with B selected, C goes to row 1, D to row 2, and kept ends at 3, so 1 is returned.
std::size_t RemoveSelectedBatchJobs(DataAcqBatchArray& L, std::vector<bool>& Selected) {
  Selected.resize(L.size(), false);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < L.size(); ++i) {
    if (Selected[i]) continue;
    // Until the first removal kept equals i, and the test avoids moving a job onto itself.
    if (kept != i) L[kept] = std::move(L[i]);
    ++kept;
  }
  const std::size_t removed = L.size() - kept;
  // Cuts off the tail, whose rows were either removed or already moved forward.
  L.resize(kept);
  // The old flags belong to rows that have shifted, so the selection restarts empty at the new
  // length.
  Selected.assign(kept, false);
  return removed;
}

namespace {
// Works byte by byte under the current C locale. The unsigned char parameter is needed because
// tolower is undefined for negative values, which a plain char may hold.
std::string LowerCase(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}
}  // namespace

// Compares names as text after lowering their case, so two spellings of one path, such as with "/"
// and with "\", count as different. For a.dat, b.dat, A.DAT, a.dat the result is 2 and 3; the
// first holder of a name is not listed.
std::vector<std::int32_t> RepeatedBatchFileNames(const DataAcqBatchArray& L) {
  std::vector<std::int32_t> repeated;
  std::vector<std::string> names;
  names.reserve(L.size());
  for (const DataAcqBatchRecord& job : L) names.push_back(LowerCase(job.DataFileName));
  for (std::size_t j = 1; j < names.size(); ++j) {
    // Searches only the names before j, so a job is reported once however many earlier jobs share
    // its name. The end of that range, not names.end(), means not found.
    if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(j), names[j]) !=
        names.begin() + static_cast<std::ptrdiff_t>(j))
      repeated.push_back(static_cast<std::int32_t>(j));
  }
  return repeated;
}

// Returns an empty text when no name is repeated, so the pair search below runs only when it is
// sure to find one.
std::string RepeatedBatchFileNamesText(const DataAcqBatchArray& L) {
  const std::vector<std::int32_t> repeated = RepeatedBatchFileNames(L);
  if (repeated.empty()) return {};
  // The first pair: the earliest job i that a later job j repeats, j ascending.
  std::size_t i = 0, j = 0;
  // j also tells whether a pair was found: b is at least 1, so j stays 0 only until then. The
  // inner break leaves one loop, and this test ends the other. For names x, y, y, x the pair is
  // rows 0 and 3, shown as tests 1 and 4, while the tests to remove are 3 and 4.
  for (std::size_t a = 0; a < L.size() && j == 0; ++a) {
    for (std::size_t b = a + 1; b < L.size(); ++b) {
      if (LowerCase(L[a].DataFileName) == LowerCase(L[b].DataFileName)) {
        i = a;
        j = b;
        break;
      }
    }
  }
  std::string tests;
  for (std::size_t k = 0; k < repeated.size(); ++k) {
    // Joins the numbers as a sentence would: rows 1, 2 and 4 become "2, 3 and 5", since 1 is added
    // to count tests from one.
    if (k > 0) tests += k + 1 == repeated.size() ? " and " : ", ";
    tests += std::to_string(repeated[k] + 1);
  }
  const bool one = repeated.size() == 1;
  return "The filenames for test " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
         " are identical.\r\rEdit the batch list so filenames are not identical: in \"Edit "
         "Batch\" select test" +
         (one ? " " : "s ") + tests + " (the repeated file name" + (one ? "" : "s") + "), remove " +
         (one ? "it" : "them") + " with \"Remove\" > \"Selected\", then add " +
         (one ? "it" : "them") + " again with \"Add to Batch\" under a new data file name.";
}
