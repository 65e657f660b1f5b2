#pragma once
// The set-up of the Data Acquisition window as a value: the lasting options (kept in the
// settings group "DataAcquisition"), the test description, the input edits and the mode, the
// boards, channels, output rules, delayed start and batch list. The project file reads and writes
// this struct; the window shows it and builds a run configuration from it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/acquisition_run.h"
#include "types/dynamic_arrays.h"
#include "types/user_prompt.h"

// The lasting options of the window, with their defaults.
struct TAcquisitionOptions {
  std::int32_t DAQManufacturer = 0;  // 0 demo board, 1 Data Translation, 2 National Instruments
  std::string TriggerMode = "Hardware";
  std::string SoftwareTrigger = "MMTimer";
  std::int32_t HardwareTriggerNumberOfBuffers = 100;
  std::int32_t HardwareTriggerBuffersSizeUnit = 1;  // 0 points, 1 seconds
  std::int32_t HardwareTriggerBuffersSizePoints = 5;
  double HardwareTriggerBuffersSizeSeconds = 0.1;
  bool SoftwareBufferAutomaticSize = true;
  std::int32_t SoftwareBufferSize = 1024;
  std::int32_t PlaySoundOnSuccesfullyFinish = 1;
  std::int32_t PlaySoundOnUnsuccesfullyFinish = 1;
  bool EnableFileStoring = true;
  bool ShowWarningOnFileOverWrite = true;
  bool ZipCompressFiles = false;
  bool ASCIIStoreTimeAsFirstColumn = false;
  bool ASCIIStoreHeader = true;
  std::string ASCIIDelimiter = "\t";
  std::int32_t ASCIINumberOfDecimalPlaces = 5;
  bool ASCIIStoreIncludeCalibAndOffset = false;
  bool ASCIIMultipleDataFilesEnabled = false;
  bool EnableTextOutputOnScreen = true;
  bool EnableTextOutputCurrentValue = true;
  bool EnableTextOutputMeanValue = true;
  bool EnableTextOutputVariance = true;
  bool EnablegraphicalTimeSeriesOutput = true;
  std::int32_t TimeSeriesUpdateMethod = 1;  // 0 floating window, 1 not floating
  double TimeSeriesLengtOfXAxis = 10.0;
  bool TimeSeriesYAxisAutomaticMinimum = true;
  bool TimeSeriesYAxisAutomaticMaximum = true;
  double TimeSeriesYAxisMinimum = -5.0;
  double TimeSeriesYAxisMaximum = 5.0;
  double TimeSeriesMaximumUpdateFreq = 50.0;
  bool EnablegraphicalSpectraOutput = true;
  double SpectraLengthOfXAxis = 3.0;
  bool SpectraDataNoInFFTBlockAutomatic = true;
  std::int32_t SpectraDataNoInFFTBlock = 512;
  double SpectraTaperWidth = 0.2;  // fraction of a block
  double SpectraOverlap = 0.2;     // fraction of a block
  double SpectraMaximumUpdateFreq = 100.0;
  std::string LogFileName;
  bool ContinousSendErrorEMail = false;
  std::string ContinousEMailAddress;
  double ContinousMinDurationBetweenMails = 3.0;  // hours
  bool AutomaticallyStartInContiniousModeOnOpenProject = false;
};

// The test description written into the data files' headers. Heights, periods and depths are
// model values; a negative WAF means a wave amplification file is used in addition.
struct TAcquisitionTestDescription {
  bool IncludeProjectTitle = false, IncludeTestDescription = false, IncludeSpectrum = false,
       IncludeGamma = false, IncludeSigmaSwell = false, IncludeTopHatBandwidth = false,
       IncludeWaveHeight = false, IncludeWavePeriod = false, IncludeDirection = false,
       IncludeSpreading = false, IncludeWaterDepth = false, IncludeWaterDepthRef = false,
       IncludeWAF = false, IncludeModelScale = false;
  std::string ProjectTitle, TestDescription;
  std::int32_t Spectrum = 0, SpreadingDist = 0;
  double Gamma = 0.0, SigmaSwell = 0.0, TopHatBandwidth = 0.0, WaveHeight = 0.0, WavePeriod = 0.0,
         Direction = 0.0, Spreading = 0.0, WaterDepth = 0.0, WaterDepthRef = 0.0, WAF = 1.0,
         ModelScale = 1.0;
};

// The header lines of the description: the fixed-width form for KVX files (Aligned), else the
// label-colon-value form.
TDynamicVectorString TestDescriptionLines(const TAcquisitionTestDescription& D, bool Aligned);

// Everything the window keeps and its project file stores.
struct TAcquisitionSetup {
  TAcquisitionOptions Options;
  TDynamicVectorString ASCIIHeader;
  TAcquisitionTestDescription Description;

  // The input edits as text, and the mode page.
  std::int32_t DataFileFormat = 0;  // 0 ASCII one file, 1 ASCII multiple files, 2 KVX
  std::string DataFile = "c:\\test.dat";
  std::string SampleFreq = "100";
  std::string SampleDuration = "10";
  std::string NumberOfChannels = "1";
  std::string AfterTestPause = "0";
  std::int32_t Mode = 0;  // 0 normal, 1 batch, 2 continuous
  std::string PostAnalysesProject;

  TDynamicVectorString DataFileNames;  // the files of "ASCII (Multiple Files)"
  TBoardArray DemoBoards{TBoardRecord{}};
  TBoardArray DTBoards;
  TBoardArray NIBoards;
  TChannelsArray Channels;
  TOutputRulePumpCtrlArray OutputRulesPumpControl;
  TDelayedStartConfig DelayedStartConfig;
  DataAcqBatchArray BatchList;
  TDynamicVectorBoolean LastActive;  // per channel: shown in the online display

  const TBoardArray& BoardsOf(std::int32_t Manufacturer) const;
  TBoardArray& BoardsOf(std::int32_t Manufacturer);
};

// The ten lines of the ASCII header template.
TDynamicVectorString AcquisitionASCIIHeaderTemplate();

// The names of the 44 settings values in their order, as stored (two differ from the fields:
// "TimeSeriesMaximumUpdateFrequency" and "SpectraMaximumUpdateFrequency").
const std::vector<std::string>& AcquisitionSettingNames();

// A store of settings values as text, under keys with "/" between groups
// ("DataAcquisition/DAQManufacturer",
// "DataAcquisition/DTBoards/<name>/AnalogInputSettings/UseDMA").
class TAcquisitionSettingsStore {
 public:
  virtual ~TAcquisitionSettingsStore() = default;
  virtual std::optional<std::string> Read(const std::string& Key) = 0;
  virtual void Write(const std::string& Key, const std::string& Text) = 0;
};

// A store held in memory: the window's store when no settings file can be opened, and the tests'.
class TMemoryAcquisitionSettings : public TAcquisitionSettingsStore {
 public:
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& Key) override {
    auto it = Values.find(Key);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& Key, const std::string& Text) override { Values[Key] = Text; }
};

inline constexpr const char* kAcquisitionSettingsGroup = "DataAcquisition";

// The settings readers: a missing value is written with the default; a value that is not of the
// kind the field holds (an integer that is no integer, a Boolean other than 0/1/true/false) takes
// the default and leaves the stored text alone. Integers and Booleans are decimal text
// (Booleans 0 or 1), reals the shortest text that reads back exactly.
std::int32_t ReadOrWriteInteger(TAcquisitionSettingsStore& S, const std::string& Key,
                                std::int32_t Default);
bool ReadOrWriteBoolean(TAcquisitionSettingsStore& S, const std::string& Key, bool Default);
double ReadOrWriteDouble(TAcquisitionSettingsStore& S, const std::string& Key, double Default);
std::string ReadOrWriteString(TAcquisitionSettingsStore& S, const std::string& Key,
                              const std::string& Default);
// Reads without writing: nullopt when missing or of the wrong kind.
std::optional<std::int32_t> ReadStoredInteger(TAcquisitionSettingsStore& S, const std::string& Key);
std::string RealSettingText(double v);

// Reads the 44 options over the given ones (their values are the defaults written for missing
// values). A stored TimeSeriesUpdateMethod of 2 reads as 1.
void ReadAcquisitionOptions(TAcquisitionSettingsStore& S, TAcquisitionOptions& O);
// Writes the options as the options dialog's Save does: the conditional values
// (HardwareTriggerBuffersSizePoints or ...Seconds, SoftwareBufferSize, SpectraDataNoInFFTBlock)
// only where their mode uses them; ASCIIMultipleDataFilesEnabled is not written.
void WriteAcquisitionOptions(TAcquisitionSettingsStore& S, const TAcquisitionOptions& O);

// The options' defaults; the manufacturer by the boards found (1 with Data Translation boards,
// else 2 with NI devices, else 0). LogFolder is the user's local application-data folder.
TAcquisitionOptions DefaultAcquisitionOptions(std::size_t DTBoardCount, std::size_t NIBoardCount,
                                              const std::string& LogFolder);

// The manufacturer chosen at window creation from the boards found and the stored choice, with
// the status text and the information box to show (empty: none).
struct TManufacturerChoice {
  std::int32_t DAQManufacturer = 0;
  std::string Status;
  std::string Message;
  bool StatusVisible = false;
};
TManufacturerChoice ChooseManufacturer(const TBoardArray& DTBoards, const TBoardArray& NIBoards,
                                       std::int32_t Stored, bool NIDAQmxLoaded);
// The status line of the boards in use: the demo board's name for manufacturer 0, the one board's
// name, or the count of boards found ("3 Data Translation boards found.").
std::string ManufacturerStatus(std::int32_t DAQManufacturer, const TBoardArray& DemoBoards,
                               const TBoardArray& DTBoards, const TBoardArray& NIBoards);

// Appends one job to the batch list (its description is a copy of the lines).
void AddBatchJob(DataAcqBatchArray& BatchList, std::int32_t DataFileFormat,
                 const std::string& DataFileName, double SampleFrequency, double SampleDuration,
                 std::int32_t NumberOfChannels, const TDynamicVectorString& TestDescription,
                 double AfterTestBreak);

// The settings values that may be applied while a test runs take effect at once (display, sounds,
// the automatic-start flag); all others are held back until the test has ended.
TAcquisitionOptions OptionsApplicableDuringTest(const TAcquisitionOptions& Current,
                                                const TAcquisitionOptions& Wanted);

// The run configuration of a test from the set-up and the parsed input edits.
TAcquisitionRunConfig MakeRunConfig(const TAcquisitionSetup& S, double SampleFreq,
                                    double SampleDuration, std::int32_t NumberOfChannels,
                                    double AfterTestPause, const TDynamicVectorString& Header);

// Moves a batch job: the move and remove commands of the batch editor. Rows outside the list
// change nothing and return false.
bool MoveBatchJob(DataAcqBatchArray& List, std::int32_t From, std::int32_t To);
bool SwapBatchJobs(DataAcqBatchArray& List, std::int32_t A, std::int32_t B);
bool RemoveBatchJob(DataAcqBatchArray& List, std::int32_t Row);
// The batch editor's commands on the selected rows (Selected: one flag per job, missing flags
// unselected; it is resized to the list and follows the moved jobs). Up: every selected block
// moves one row up unless it touches the top already; Down likewise. True when a job moved.
bool MoveSelectedBatchJobsUp(DataAcqBatchArray& List, std::vector<bool>& Selected);
bool MoveSelectedBatchJobsDown(DataAcqBatchArray& List, std::vector<bool>& Selected);
// Removes the selected jobs; the others keep their order. Returns how many went.
std::size_t RemoveSelectedBatchJobs(DataAcqBatchArray& List, std::vector<bool>& Selected);
// The jobs (0-based, ascending) whose data file name equals that of an earlier job, ignoring
// case: a batch that stores its files refuses them.
std::vector<std::int32_t> RepeatedBatchFileNames(const DataAcqBatchArray& List);
// The refusal of a batch with repeated data file names: the first pair, then which jobs to
// remove in the batch editor and add again under new names.
std::string RepeatedBatchFileNamesText(const DataAcqBatchArray& List);
