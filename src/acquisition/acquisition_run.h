#pragma once
// One acquisition run without a window: Start Sampling's checks, files and log, the start of
// the boards and the pacing, the sampling of scans into the rings with calibration and output
// rules, the delayed start on a trigger, and the end of a test with its report, sounds, log
// lines and the next test of a batch or continuous series.
//
// The run works on a snapshot of the configuration taken at Start. Its owner drives it from the
// event loop: Tick() every few milliseconds (the display timer's role) moves the run through its
// states; no routine waits in a loop of its own, so the stack stays flat over any number of
// tests. Questions and messages go through a TUserPrompt, or to the acquisition log while a
// series runs unattended. Reports raised on a pacing thread are queued and shown by Tick().
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/boards/demo_board.h"
#include "acquisition/boards/dispatcher.h"
#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/boards/open_layers_backend.h"
#include "acquisition/data_folder.h"
#include "acquisition/high_performance_counter.h"
#include "acquisition/output_rules.h"
#include "acquisition/run_state.h"
#include "acquisition/scan_calibration.h"
#include "acquisition/series_files.h"
#include "acquisition/storing_thread.h"
#include "acquisition/unique_file_name.h"
#include "analysis/shared/post_analysis_service.h"
#include "numeric/expression_parser.h"
#include "types/email_sender.h"
#include "types/mm_timer.h"
#include "types/user_prompt.h"

// Finish sounds: option 0 none, 1 the internal speaker's tones, 2 the program's wave files.
class TAcquisitionSounds {
 public:
  virtual ~TAcquisitionSounds() = default;
  virtual void PlayFinishSound(bool Success, std::int32_t Option) = 0;
};

// The sounds and the e-mail sender a run uses when its services name none: those installed at
// program start (none until then: no sound, no mail).
TAcquisitionSounds* DefaultAcquisitionSounds();
void SetDefaultAcquisitionSounds(TAcquisitionSounds* Sounds);
TEMailSender* DefaultEMailSender();
void SetDefaultEMailSender(TEMailSender* Sender);

// The options and inputs of the acquisition window that a run uses.
struct TAcquisitionRunConfig {
  std::int32_t DAQManufacturer = 0;      // 0 demo board, 1 Data Translation, 2 National Instruments
  std::string TriggerMode = "Software";  // or "Hardware"
  std::string SoftwareTrigger = "MMTimer";  // or "HPCounter", or "Manual": the owner calls Sample
  std::int32_t Mode = 0;                    // 0 normal, 1 batch, 2 continuous

  double SampleFreq = 100.0;     // Hz
  double SampleDuration = 10.0;  // s; 0 runs until stopped
  std::int32_t NumberOfChannels = 1;
  double AfterTestPause = 0.0;  // s, continuous mode
  TDynamicVectorString TestDescription;

  bool EnableFileStoring = true;
  std::int32_t DataFileFormat = 0;             // 0 ASCII one file, 1 ASCII multiple files, 2 KVX
  std::string DataFile;                        // the file; in continuous mode the folder
  TDynamicVectorString MultipleDataFileNames;  // format 1
  bool ShowWarningOnFileOverWrite = true;
  bool ZipCompressFiles = false;
  bool ASCIIStoreHeader = true;
  bool ASCIIStoreTimeAsFirstColumn = false;
  bool ASCIIStoreIncludeCalibAndOffset = false;
  std::int32_t ASCIINumberOfDecimalPlaces = 5;
  std::string ASCIIDelimiter = "\t";

  bool SoftwareBufferAutomaticSize = true;
  std::int32_t SoftwareBufferSize = 1024;

  // Hardware-clocked runs: driver buffers and their size (unit 0 points, 1 seconds).
  std::int32_t HardwareTriggerNumberOfBuffers = 100;
  std::int32_t HardwareTriggerBuffersSizeUnit = 1;
  std::int32_t HardwareTriggerBuffersSizePoints = 5;
  double HardwareTriggerBuffersSizeSeconds = 0.1;

  std::string LogFileName;
  bool ContinousSendErrorEMail = false;
  std::string ContinousEMailAddress;
  double ContinousMinDurationBetweenMails = 1.0;  // hours
  std::int32_t PlaySoundOnSuccesfullyFinish = 0;
  std::int32_t PlaySoundOnUnsuccesfullyFinish = 0;

  TChannelsArray Channels;
  TOutputRulePumpCtrlArray OutputRulesPumpControl;
  TBoardArray DemoBoards{TBoardRecord{}};
  TBoardArray DTBoards;
  TBoardArray NIBoards;
  TDelayedStartConfig DelayedStartConfig;
  DataAcqBatchArray BatchList;
  // The post-analysis project run on every stored file of a series; empty for none.
  std::string PostAnalysesProject;
};

// What the run is given by its owner.
struct TAcquisitionServices {
  TUserPrompt* Prompt = nullptr;  // required
  TEMailSender* EMail = nullptr;
  TAcquisitionSounds* Sounds = nullptr;
  TOutputWriter* Outputs = nullptr;  // rule outputs; none: rules only fill their columns
  std::function<double()> Random;    // uniform [0, 1) of the demo trigger; default: mt19937
  std::function<std::uintmax_t(const std::string& Path)> FreeSpace;  // default: filesystem
  // Creates each data file (::open's arguments and result, errno set on failure); default
  // ::open. Tests give a fault to one file.
  std::function<int(const char* Name, int Flags, mode_t Mode)> OpenDataFile;
  std::function<void(const std::string&)> AddRecentFile;
  // Reads the post-analysis project and makes the series' runner; empty: the program's
  // (PostAnalysisServiceHook).
  TPostAnalysisService PostAnalyses;
  // Keeps the machine from sleeping while the returned object lives; held from the start of a
  // series to its end (tests, breaks, trigger waits). Default: a logind inhibitor (TKeepAwake).
  std::function<std::shared_ptr<void>()> KeepAwake;
  // Called when the user agrees to change the demo board's hardware trigger to the software
  // trigger, with the software trigger taken ("MMTimer", or "HPCounter" above 1000 Hz): the
  // owner keeps the choice in its options, so the question is not asked again.
  std::function<void(const std::string& SoftwareTrigger)> SoftwareTriggerChosen;
  // Called once the wait for the start trigger has ended, before the test goes on or ends and
  // before any message of its end: the owner closes its wait dialog here.
  std::function<void()> DelayedWaitEnded;
  // Called whenever the run's status text changes (also inside a tick, before a box of the
  // series' end waits): the owner shows it at once.
  std::function<void()> StatusChanged;
  std::chrono::milliseconds FailurePause{3000};  // pause after a failed test of a series
  std::uint32_t DemoSeed = 0;                    // 0: seeded from the clock
  // The wall clock of the series' schedule (breaks between tests), the log's time stamps and
  // the interval between e-mails; default: the system clock. Called on the main thread.
  std::function<std::chrono::system_clock::time_point()> Clock;
  // The counter of the software pacing and of the pace check of boards read at the moment of
  // the call (default: the steady clock). With pacing "Manual" the pace check runs only on a
  // counter given here.
  std::shared_ptr<TPacingClock> PacingClock;
  // Data Translation boards: the Open Layers backend and the dispatcher of their notifications
  // (defaults: the program's).
  TOpenLayersBackend* OpenLayers = nullptr;
  TNotificationDispatcher* Dispatcher = nullptr;
};

class TAcquisitionRun;
// Every run that exists (made and ended on the main thread).
std::vector<TAcquisitionRun*> AcquisitionRuns();
// A termination signal: every busy run stops as by Stop Sampling, unattended (StopUnattended).
// True when one was busy.
bool StopAcquisitionRunsForSignal(const std::string& Why);
bool AnyAcquisitionRunBusy();
// A run is busy with more than the closing box of its ended series (a box that nobody may be
// there to answer holds no data).
bool AnyAcquisitionRunWorking();

// The status of a series' post analyses: "Post analyses: t003.KVX step 36/61, 13 files waiting"
// (", 2 with failed steps so far (see the log)"), "Post analyses: 4 files analysed, waiting for
// the next file", "Post analyses finished: 18 files analysed, 2 with failed steps (see the
// log)", "Post analyses stopped: 7 files analysed, 13 left unanalysed".
std::string PostAnalysesStatusText(const TPostRunnerProgress& Progress);

// The line of a series that records again after a time of not recording: "Recording again from
// 21:30:15.460; nothing recorded from 21:29:47.450, 27.990 s". Again is the first scan recorded
// again and From the last scan stored before (FromSeriesStart: the series' start, when nothing
// was stored), both as the data files' headers give them, to the millisecond, with their date
// when the gap passed midnight or their day is not Today's; the gap, to the millisecond, from a
// minute on also in hours, minutes and seconds ("3725.010 s (1 h 2 min 5 s)").
std::string RecordingAgainText(const TScanTime& Again, const TScanTime& From, bool FromSeriesStart,
                               const TScanTime& Today);

// The message texts of the stop codes, without the "\r" line breaks' conversion.
std::string StopCodeText(std::int32_t Code, bool HardwareTrigger);

// Ring rows by the automatic rule (or the user's size), capped at 20,000,000 values per ring.
// Width is channels plus enabled rules. 0 when the test has no scans to hold.
std::int64_t ComputeSoftwareBufferSize(bool Automatic, std::int64_t UserSize, double SampleFreq,
                                       std::int64_t NumberOfSamples, bool RunTillAborted,
                                       std::int32_t Width);
// The frequency nearest to F whose period is a whole number of milliseconds.
double MultimediaTimerFrequency(double F);
// Bytes a test needs on disk by its data file type ("ASCII" or "KVX").
std::uintmax_t EstimateNeededSpace(const std::string& DataFileType, std::int64_t Channels,
                                   std::int64_t Scans, std::int32_t DecimalPlaces,
                                   bool StoreHeader);
// Bytes in MB with one decimal.
std::string FormatMegaBytes(std::uintmax_t Bytes);
// Scans per National Instruments buffer (Z) by the size unit (0 points, 1 seconds).
std::int64_t NIBufferScans(std::int32_t Unit, std::int64_t Points, double Seconds,
                           double SampleFreq);

// A part of the run's status as the window shows it. Where the status is wider than its room,
// the error count goes first, then the note of what the log lacks, then the next try; what is
// wrong and its reason stay longest (their file names are shortened in their middle first). The
// status of a series' end keeps its counts (EndCount: the critical errors) until only what is
// wrong is left; the reason of the log's lack and its advice go first (LogNote).
enum class TStatusPriority { Subject = 0, NextTry = 1, EndCount = 1, LogNote = 2, ErrorCount = 3 };
struct TStatusPart {
  std::string Text;
  TStatusPriority Priority = TStatusPriority::Subject;
};

enum class TRunPhase {
  Idle,
  ScheduleWait,  // the pause before a later test of a series
  DelayedWait,   // waiting for the external start trigger
  Running,
  FinishOutputs,  // the inputs are stopped; outputs are being switched off
  FinishStore,    // waiting for the storing thread
  PauseBeforeNext,
};

class TAcquisitionRun {
 public:
  explicit TAcquisitionRun(TAcquisitionServices Services);
  // Ends a running test (code 6), outputs off, threads joined.
  ~TAcquisitionRun();
  TAcquisitionRun(const TAcquisitionRun&) = delete;
  TAcquisitionRun& operator=(const TAcquisitionRun&) = delete;

  // Start Sampling: takes the snapshot and starts a series. False when a check refused it
  // (Error 1, nothing touched) or the start failed (it then ends through the end of a test).
  bool Start(const TAcquisitionRunConfig& Config);
  // Stop Sampling: the series ends with this test, whatever failure the test ended with or is
  // ending with; no file is made after it.
  void Stop();
  // Stop Sampling with nobody to answer (a termination signal): the files and the log are
  // finished as by Stop Sampling, and every box of the end goes to the log instead. Why is the
  // reason the log and the status give.
  void StopUnattended(const std::string& Why);
  // The window is being closed: a running series ends with code 6. True when the window may go
  // at once; otherwise it goes once Idle() is true again.
  bool RequestClose();
  // Advances the run; call it from the event loop (every 10 to 100 ms). A call made while a
  // message box of an earlier call is open (its event loop runs the owner's timers) returns at
  // once, so that no step runs twice and no box stacks on another.
  void Tick();
  // One software-paced scan (pacing "Manual": the owner calls it; otherwise the pacing does).
  void Sample();
  // Dialog answers of the delayed start: Start Now (1), Cancel Sampling (2).
  void DelayedStartAnswer(std::int32_t Wait);
  // The pacing timer's call: a software-paced scan, or in hardware mode the read of everything
  // the National Instruments tasks have buffered. With pacing "Manual" the owner calls it.
  void TimerSampleTimer();

  bool Idle() const { return phase_ == TRunPhase::Idle; }
  // The series has ended and only its closing box waits for a click.
  bool WaitsOnClosingBox() const { return closingBox_; }
  TRunPhase Phase() const { return phase_; }
  std::int32_t Error() const { return s_.CurrentError(); }
  std::int32_t BatchFileNo() const { return batchFileNo_; }
  std::int32_t NoCriticalErrors() const { return noCriticalErrors_; }
  bool ControlsLocked() const { return locked_; }
  const std::string& StatusText() const { return status_; }
  // StatusText in its parts, in their order.
  const std::vector<TStatusPart>& StatusParts() const { return statusParts_; }
  // The message of the last refused start ("" when the last start was not refused by a message).
  const std::string& RefusalText() const { return refusal_; }
  const TAcquisitionRunState& State() const { return s_; }
  TAcquisitionRunState& MutableState() { return s_; }
  const TOutputRuleEngine& Rules() const { return rules_; }
  const TAcquisitionRunConfig& Snapshot() const { return cfg_; }
  // Tests of the series whose sampling has ended (in a continuous series split without a stop,
  // the files whose last scan has been taken).
  std::int32_t TestsFinished() const { return testsFinished_; }
  // Tests started with their boards; the display is built anew for each (a continuous series
  // that splits its files without a stop starts its boards once).
  std::int32_t BoardStarts() const { return boardStarts_; }
  // A continuous series without a break, output rules or a trigger wait before each file splits
  // its files while the boards run: each file takes the scans that follow the previous file's
  // last one, and none is lost between two files. FileFirstScan is the run's number of the
  // running file's first scan (0 in any other test); the state's NumberOfSamples is the scans of
  // each file, and its RunTillAbortedByUser is set, as the sampling goes on until stopped.
  bool SplitsWithoutStop() const { return handover_; }
  std::int64_t FileFirstScan() const { return files_.FileFirstScan(); }
  // The next file of a series split without a stop could not be made (its text names the file
  // and the reason; empty when it could, or none was tried in this test). The running file
  // records on to its planned end and is stored, zipped and analysed whole; the test then ends
  // with the failure's code and text. No other file is tried in that test: the failed test of a
  // continuous series is followed, after the failure pause, by a new test with a new file.
  const std::string& NextFileFailure() const { return files_.NextFailure(); }
  // A series that goes on after a failed test records nothing until it tries again (the pause
  // after the failure, and the next try until its boards run): why, empty while it records or
  // when no failure holds it. The status then says so, and when the next try comes.
  const std::string& NotRecording() const { return notRecording_; }
  std::int32_t DelayedRounds() const { return delayedRounds_; }
  // The runner of the series' post analyses (null when the series has none, or has ended).
  const std::shared_ptr<TPostAnalysisSeries>& PostRunner() const { return postRunner_; }
  // The post analyses of this run's series, the running one and those that ended with files
  // still to analyse: the file in work, those waiting, the files done; Ended when none is left.
  TPostRunnerProgress PostProgress() const;
  bool HasPostAnalyses() const;
  // Leaves every file not yet analysed so (the step in work completes); the acquisition log
  // names each of them.
  void StopPostAnalyses();
  const TDynamicVectorDataAcqPostAnalysisOptions& PostAnalysesOptions() const { return postSteps_; }
  bool KeepingAwake() const { return static_cast<bool>(keepAwake_); }
  // Deepest nesting of the start and end routines seen so far (1 when they never nest).
  std::int32_t MaxNesting() const { return maxNesting_; }
  double SampleFreq() const { return s_.SampleFreq; }
  // The boards of the running test start together (one National Instruments task for all
  // devices, or the Data Translation simultaneous-start list).
  bool UseSyncStart() const { return useSyncStart_; }
  // The most scans that were due but not yet taken at one time by the software pacing of the
  // running (or last) test. The acquisition log gets the largest of each file: at the end of
  // every software-paced test for its last file, and in a series split without a stop for an
  // earlier file when it passed half the ring (a warning), each line naming its file. The demo
  // board's values are computed for their scan number, so its late scans are
  // taken in a burst and stored as if on time. A board read at the moment of the call would
  // give a mistimed sample instead: for those boards a scan that starts after the next one
  // fell due ends the test with code 2, and so does one taken more than a period (and 0.5 %)
  // late against the first scan's counter, or (after the first second) two periods early.
  std::int64_t LargestPacingBacklog() const;
  // A raw value of the channel reached its input range in the running (or last) test: at least
  // UpperRange x 0.9999 / gain or at most LowerRange x 0.9999 / gain of its board's inputs. Set
  // by every sampling path, whether a display reads the scans or not; read on any thread.
  bool ChannelOutOfRange(std::int32_t Channel) const;
  // Interval of the pacing timer in ms (software pacing and National Instruments polling).
  std::int32_t PacingInterval() const { return pacingInterval_; }
  // The analog input subsystem of a Data Translation board of the running test (0 when none).
  TOLHandle DTInputHandle(std::size_t Board) const;
  // Per board (or common task), the channels in the order of its scans.
  const std::vector<std::vector<std::int32_t>>& ChannelNo() const { return channelNo_; }
  // Scans the storing thread has written (all taken scans when nothing is stored), counted as
  // the run counts its scans: in a continuous series split without a stop, the scans before the
  // oldest one not yet stored.
  std::int64_t StoredScans() const;
  // Processor time of the storing thread of the running (or last) test, s.
  double StoringCpuSeconds() const {
    return files_.InWork() ? files_.InWork()->CpuSeconds() : storingCpu_;
  }
  // What the files of the running (or last) series came to.
  const TSeriesFileTally& SeriesFileTally() const { return files_.Tally(); }
  // The data files of the running test (main thread).
  const TSeriesFiles& SeriesFiles() const { return files_; }

  // The message box or log line rule: Interactive shows, else logs. Main thread.
  TPromptAnswer ShowOrLogMessage(bool Interactive, const std::string& Text, TPromptKind Kind,
                                 TPromptButtons Buttons);
  bool RunTimeInteractive() const;
  bool SetUpInteractive() const;
  void SendCriticalErrorEMail();
  // At most every kLogRetry: the lines the series' log lacks are tried again (its folder may be
  // back); once the log has them, the status of the series' end no longer tells them. True when
  // the status changed. Called by Tick and by the window's own timer (also while a box is open).
  bool TryLogAgain();
  static constexpr std::chrono::milliseconds kLogRetry{1000};

 private:
  std::chrono::system_clock::time_point Now() const;
  struct TNesting;
  bool StartTest(bool Fresh);
  bool GuardedStartTest(bool Fresh);
  // Refuses the start with the box Text, or after the Question that was not answered Yes (Text
  // empty); the reason goes to the status and a series' log first.
  // Status, when given, is the status of a refused first start in parts (the reason kept in
  // sight); else the status is the reason.
  bool Refuse(const std::string& Text, TPromptKind Kind, const std::string& Question = {},
              std::vector<TStatusPart> Status = {});
  // The status and, with Log, a series' log say why a start was refused.
  void NoteRefusal(const std::string& Why, TPromptKind Kind, bool Log,
                   std::vector<TStatusPart> Status = {});
  bool BatchChecks();
  bool PrepareFiles();
  bool ContinueStart();  // after the delayed start
  bool StartPacing();
  void EndWith(std::int32_t Code);
  void BeginFinish();
  void FinishOutputsStep();
  void ReleaseTestObjects();
  void FinishStoreStep();
  void CompleteFinish();
  void QueueReport(const std::string& Text);
  void DrainReports();
  void DelayedStartRound();
  void CheckNormalEnd();
  // The pace check of a scan read at the moment of the call; false when it ended the test.
  bool PaceCheck(std::int64_t SampleNo);
  void StopPacing();
  // The multimedia timer's tick: every scan that fell due since the first tick.
  void SampleDueScans();
  double Calibrate(std::int32_t Channel, double Raw);
  // Channel values of Scans ring rows from FirstRow on calibrated at once, for every channel of
  // the list; Error 7 when one fails.
  void CalibrateScans(std::int64_t FirstRow, std::int64_t Scans,
                      const std::vector<std::int32_t>& ChannelList);
  void SetStatus(const std::string& Text);
  // The status of these parts, the error count and the note of what the log lacks after them.
  void SetStatus(std::vector<TStatusPart> Parts);
  // Parts, the error count (of CountPriority) and the messages the log lacks after them.
  std::vector<TStatusPart> WithCounts(std::vector<TStatusPart> Parts,
                                      TStatusPriority CountPriority) const;
  void ShowStatus(std::vector<TStatusPart> Parts);
  // The status of the series' end: its outcome, what its log lacks and its counts.
  std::vector<TStatusPart> EndStatusParts() const;
  void SetEndStatus(std::vector<TStatusPart> Parts);
  // A box of the series' end (OK only); logged instead when the stop is unattended.
  void Tell(const std::string& Text, TPromptKind Kind);
  void AskClosingBox(const std::string& Text, TPromptKind Kind);
  // The closing box's line on the post analyses when a file's steps failed or a file was left
  // unanalysed so far; "" otherwise.
  std::string PostAnalysesBoxLine() const;
  // The box of a series ended by Stop Sampling (Warn: with the summary Detail), or the log line
  // of a series stopped by a termination signal.
  void TellUserStop(bool Warn, const std::string& Detail);
  // The series' end: its status (an error's with Why, the text of its box), its runner's
  // last-file mark, its closing lines in the log.
  void EndSeries(std::int32_t Error, const std::string& Why = {});
  bool InitDataTranslationBoards();
  void FreeDataTranslationBoards();
  std::unique_ptr<TDXDataTranslation> NewDTObject();
  TOpenLayersBackend& OpenLayers();
  bool StartDataTranslationHardware();
  void BufferDone(TDXDescArraySingle& Data, std::int32_t Board);
  void DTErrorEvent(const std::string& Text);
  bool CheckNIFrequencyLimits();
  bool StartNationalInstruments();
  bool InitNationalInstrumentsBoards(bool SyncStart);
  bool SynchroniseNationalInstruments();
  bool CreateNIOutputTasks();
  void FreeNationalInstrumentsBoards();
  void StopNationalInstrumentsInputs();
  bool StartNationalInstrumentsHardware();
  void GetNI_DataFromBuffer();
  bool NIPhysicalChannel(const TBoardRecord& Board, std::int32_t MeasType,
                         std::int32_t InterfacePoint, std::string& Name,
                         std::int32_t& Terminal) const;
  bool LiveValue(std::int32_t Channel, bool Calibrated, double& Value);
  // A pacing thread's backlog before it takes Scan: the test's largest, and the largest of the
  // file Scan belongs to.
  void NotePacingBacklog(std::int64_t Scan, std::int64_t Backlog);
  // The largest backlog of the file whose first scan is FirstScan, taken once its scans are all
  // taken; its slot is free again after.
  std::int64_t TakeFileBacklog(std::int64_t FirstScan);
  // The log line of a file's largest pacing backlog: always for the file that ends a test, for an
  // earlier file of a series split without a stop only when it passed half the ring.
  void LogFileBacklog(const TDynamicVectorString& Names, std::int64_t Backlog, bool EndsTest);
  void ReportWriteError();
  bool OpenTrigger();
  bool TriggerFired(bool& Fired);
  void CloseTrigger();
  void AbandonDelayedStart(const std::string& Text);
  void DelayedWaitOver();
  bool EnterDelayedWait();
  bool ReadPostAnalysesProject();
  // The post-analysis steps against the files the series will store; false when refused.
  bool CheckPostStepsFitTests();
  void ScheduleStatus();
  void UpdateKeepAwake();
  class TDTOutputs;
  class TNIOutputs;

  TAcquisitionServices sv_;
  TAcquisitionRunConfig user_;  // the snapshot of Start
  TAcquisitionRunConfig cfg_;   // the running test's inputs (a batch job fills them)
  TAcquisitionRunState s_;
  TOutputRuleEngine rules_;
  TRunPhase phase_ = TRunPhase::Idle;
  std::int32_t batchFileNo_ = -1;
  std::int32_t noCriticalErrors_ = 0;
  // The logged messages whose line could not be written to the log (kept there for a later
  // write, known by their append's ticket), and how many more, older; the status and the summary
  // show the latest of those that the log still lacks.
  struct TUnlogged {
    std::string Text;
    std::uint64_t Ticket = 0;
  };
  std::vector<TUnlogged> unlogged_;
  std::int32_t unloggedMore_ = 0;
  void ForgetUnlogged();
  std::string UnloggedText(const std::string& Separator) const;
  bool locked_ = false;
  bool closeRequested_ = false;
  bool closingBox_ = false;
  bool ticking_ = false;
  bool allBoardsStopped_ = false;
  bool released_ = false;
  bool showOutOfRange_ = false;
  std::string status_;
  std::vector<TStatusPart> statusParts_;
  std::string refusal_;
  // How many lines the series' log lacks at its end and why ("" when none).
  std::string logLacks_;
  std::string endOutcome_;  // the outcome of the status of the series' end
  bool endStatus_ = false;  // the status is that of the series' end
  std::chrono::steady_clock::time_point nextLogTry_{};
  bool logLacksTold_ = false;
  std::string LogLacksText() const;
  // How many lines the log lacks, and which log and why; both "" when it lacks none.
  std::pair<std::string, std::string> LogLacks() const;
  std::string notStarted_;                    // the status of the last refused start ("" when none)
  std::vector<TStatusPart> notStartedParts_;  // the same in the parts of the status
  bool startingFresh_ = true;   // the start under way is the user's (not a later test's)
  bool headerWritten_ = false;  // the running series' header is in its log and not yet closed
  bool headerRefused_ = false;  // the series' start was refused as its log took no header
  std::string outOfRange_;      // the channel text of the summary box (the latest test's)
  // The second line of a summary box: the count of logged errors, else the channel text.
  std::string SummaryDetail() const;
  std::int32_t testsFinished_ = 0;
  std::int32_t nesting_ = 0;
  std::int32_t maxNesting_ = 0;

  std::unique_ptr<TDemoBoard> demo_;
  std::vector<std::unique_ptr<TDXDataTranslation>> dtAD_, dtDA_, dtDOUT_;
  std::unique_ptr<TOutputWriter> boardOutputs_;
  TScanCalibration calibration_;
  std::vector<std::int64_t> sampleNoBoards_;
  std::vector<std::int64_t> sampleBufferPlace_;
  std::vector<bool> boardAD_;
  std::vector<bool> useRulesOnBoard_;
  // Per channel 1 once a raw value reached the range marks below (bytes written with
  // atomic_ref by the sampling side, read by the main thread).
  std::vector<std::uint8_t> channelsOutOfRange_;
  std::vector<double> rangeUpper_, rangeLower_;
  void MarkRange(std::int32_t Channel, double Raw) {
    const auto c = static_cast<std::size_t>(Channel);
    if (Raw >= rangeUpper_[c] || Raw <= rangeLower_[c])
      std::atomic_ref<std::uint8_t>(channelsOutOfRange_[c]).store(1, std::memory_order_relaxed);
  }
  std::int32_t boardsInUse_ = 0;
  std::vector<std::vector<std::int32_t>> channelNo_;
  bool useSyncStart_ = false;
  bool useSyncStartErrorAlreadyShown_ = false;
  TOLHandle cardList_ = 0;
  bool cardListTaken_ = false;
  std::vector<TNITaskHandle> niAD_;
  std::vector<std::vector<TNITaskHandle>> niDA_, niDO_;
  bool niAlternative_ = false;
  std::vector<double> niBuffer_;
  std::vector<std::uint8_t> niLines_;
  std::unique_ptr<TDXDataTranslation> dtTrigger_;
  TNITaskHandle niTrigger_ = nullptr;
  bool triggerFreedBoards_ = false;
  std::int32_t pacingInterval_ = 0;
  double storingCpu_ = 0.0;
  std::int64_t storedScans_ = -1;  // what the last storing thread wrote; -1 none yet
  std::vector<std::int32_t> rankScratch_;

  std::unique_ptr<TMMTimer> timer_;
  std::unique_ptr<THighPerformanceCounterThread> counter_;
  std::shared_ptr<TPacingClock> paceClock_;
  std::int64_t counterFreq_ = 0;                // counts per second of the pace check; 0: no check
  std::int64_t startInteruptCounterValue_ = 0;  // the counter at the test's first scan
  std::int64_t paceStartCount_ = -1;  // the pacing counter at the timer's first tick; -1 before it
  std::int64_t pacedScans_ = 0;       // scans the timer's ticks have taken
  std::atomic<std::int64_t> largestBacklog_{0};
  // Per file, by the file's number in the series modulo the slots: its largest backlog. A file's
  // slot is read and cleared once its scans are all taken; the pacing is then in a later file.
  static constexpr std::size_t kBacklogSlots = 8;
  std::array<std::atomic<std::int64_t>, kBacklogSlots> fileBacklog_{};
  bool pacedTest_ = false;  // the running (or last) test was software-paced
  // Stop Sampling was given in this series (the stop code may be a failure's raised before).
  bool stopRequested_ = false;
  std::string notRecording_;
  std::string notRecordingShown_;  // the status text last shown for it
  void NotRecordingStatus();
  // Continuous mode: when the running test's first scan was taken (estimated from the scans
  // counted at the first tick that sees them) and when the previous test's last one was.
  std::optional<std::chrono::steady_clock::time_point> firstScanAt_;
  std::optional<std::chrono::steady_clock::time_point> previousLastScanAt_;
  void NoteContinuousGap();
  // The wall-clock time of the running test's first scan (estimated as firstScanAt_), of the
  // series' last scan stored (as its file's header gives it, else estimated), and of the
  // series' start.
  std::optional<std::chrono::system_clock::time_point> testFirstScanAt_;
  std::optional<TScanTime> lastStoredAt_;
  std::chrono::system_clock::time_point seriesStartAt_{};
  // The running test follows a time of not recording: its first scan is told, at the time its
  // file's header gives it (Known: that of the test's file once its thread has ended).
  bool recordingAgain_ = false;
  void NoteRecordingAgain(const std::optional<TScanTime>& Known = std::nullopt);
  // The last scan of a file that stored scans, for the time of not recording after it.
  void NoteLastStored(const TSeriesFileEnd& File);
  std::string RunningTestText() const;
  // Continuous series split without a stop: each file holds its part of the scans.
  bool handover_ = false;
  // The data files and their life cycle: the file in work, the next one opened ahead, the split,
  // those being closed, a next file that could not be made, their names and what each came to.
  // The run supplies the file settings and reports each split and each end (its hooks).
  TSeriesFiles files_{s_};
  // The data folders of a series as its first test found or made them; later tests make none
  // and record only into them (see TDataFolder).
  std::vector<TDataFolder> seriesFolders_;
  void NoteSeriesFolder(const std::string& FileName);
  std::int32_t boardStarts_ = 0;
  TStoringThread::TFilePart FilePart() const;
  // Hands the names of the files a test is about to store to the series' runner.
  void ProtectStoredFiles(const TDynamicVectorString& Names);
  // The series' file life cycle tells the run of a split (the backlog line, the count of
  // tests, the rows' colours and the status) and of a file split off that its thread closed.
  void FileSplit(const TDynamicVectorString& Names, std::int64_t FirstScan, bool Running);
  void FileClosed(const TSeriesFileEnd& File, std::int32_t Error);
  // The end of one data file of a test: the recent-file list, the out-of-range line of a
  // series, the summary's channel text and the post-analysis queue. Kept: the data files that a
  // complete archive holds and that wait for the file's post analyses before they are deleted.
  // Why: the failure that ended a file that is not whole.
  void EndOfFile(const TSeriesFileEnd& File, const std::vector<std::uint8_t>& Clipped,
                 std::int32_t Error, bool SeriesEnds, const std::string& Why);

  std::chrono::steady_clock::time_point waitUntil_{};
  std::chrono::system_clock::time_point timeStartLastTest_{};
  std::chrono::system_clock::time_point timeToStartNextTest_{};
  std::int32_t delayedWait_ = 0;
  std::int32_t delayedRounds_ = 0;
  std::function<double()> random_;
  TDynamicVectorDataAcqPostAnalysisOptions postSteps_;
  std::shared_ptr<TPostAnalysisSeries> postRunner_;
  // Runners of ended series, kept while their files are analysed (let go at the next start).
  std::vector<std::shared_ptr<TPostAnalysisSeries>> postSeries_;
  bool unattended_ = false;
  std::string unattendedWhy_;
  static constexpr std::size_t kMailLinesKept = 1000;
  static constexpr std::size_t kUnloggedShown = 5;
  static constexpr std::size_t kUnloggedKept = 1000;
  std::shared_ptr<void> keepAwake_;

  std::mutex reportMutex_;
  std::vector<std::string> reports_;  // texts raised on pacing threads, shown by Tick
  std::vector<std::string> mailLines_;
  std::chrono::system_clock::time_point lastMail_{};
  std::string mailFailure_;  // why the last notice failed, as the log told it; empty once sent
};
