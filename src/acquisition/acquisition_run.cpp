#include "acquisition/acquisition_run.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include "acquisition/acquisition_log.h"
#include "acquisition/acquisition_setup.h"
#include "acquisition/online_display.h"
#include "acquisition/series_leftovers.h"
#include "acquisition/unique_file_name.h"
#include "numeric/calibration_expression.h"
#include "types/console_text.h"
#include "types/date_time.h"
#include "types/email_sender.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/termination_signals.h"
#include "types/worker_thread.h"

namespace fs = std::filesystem;
namespace ae = acquisition_error;

namespace {
std::string Num(double v) { return FloatToStrGeneral(v); }

std::string KindWord(TPromptKind kind) {
  switch (kind) {
    case TPromptKind::Error:
      return "Critical Error: ";
    case TPromptKind::Warning:
      return "Warning: ";
    default:
      return "Information: ";
  }
}

std::vector<std::string> DefaultASCIIHeader() {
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

// Makes the folder of a file when it is missing: "" when it is there, else why it is not
// ("<folder>: <the system's reason>").
std::string EnsureFolder(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  if (parent.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(parent, ec)) return {};
  fs::create_directories(parent, ec);
  if (ec) return parent.string() + ": " + ec.message();
  if (!fs::is_directory(parent, ec)) return parent.string() + ": not a folder";
  return {};
}

const std::string kSeriesLine = "-----------------------------------------------------------";

// A reason as a sentence of its own: its first letter a capital, a full stop at its end.
std::string Sentence(std::string Text) {
  if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 32);
  if (!Text.empty() && Text.back() != '.') Text += '.';
  return Text;
}

// Value with at least Width digits.
std::string Padded(std::int64_t Value, std::size_t Width) {
  std::string text = std::to_string(Value);
  if (text.size() < Width) text.insert(0, Width - text.size(), '0');
  return text;
}

// A scan's time as the log's lines give it, "21:30:17.460", or with its date
// ("2026-12-27 21:30:17.460").
std::string ClockText(const TScanTime& When, bool WithDate) {
  const TDateTimeParts p = DecodeDateTime(static_cast<double>(When.LocalMs) / 86400000.0);
  std::string text = Padded(p.Hour, 2) + ":" + Padded(p.Minute, 2) + ":" + Padded(p.Second, 2) +
                     "." + Padded(p.MilliSecond, 3);
  if (!WithDate) return text;
  return Padded(p.Year, 4) + "-" + Padded(p.Month, 2) + "-" + Padded(p.Day, 2) + " " + text;
}

std::int64_t LocalDay(const TScanTime& When) {
  constexpr std::int64_t kDayMs = 86400000;
  return When.LocalMs >= 0 ? When.LocalMs / kDayMs : (When.LocalMs - kDayMs + 1) / kDayMs;
}

// "27.990 s"; from a minute on also in hours, minutes and seconds: "3725.010 s (1 h 2 min 5 s)".
std::string GapText(std::int64_t Ms) {
  std::string text = FloatToStrFixed(static_cast<double>(Ms) / 1000.0, 3) + " s";
  const std::int64_t Seconds = Ms / 1000;
  if (Seconds < 60) return text;
  const std::int64_t h = Seconds / 3600, m = Seconds / 60 % 60, sec = Seconds % 60;
  return text + " (" + (h > 0 ? std::to_string(h) + " h " : std::string()) + std::to_string(m) +
         " min " + std::to_string(sec) + " s)";
}
// How long before its first scan the next file of a series split without a stop is opened.
constexpr double kOpenAheadSeconds = 1.0;
}  // namespace

struct TAcquisitionRun::TNesting {
  explicit TNesting(TAcquisitionRun& r) : run(r) {
    run.maxNesting_ = std::max(run.maxNesting_, ++run.nesting_);
  }
  ~TNesting() { --run.nesting_; }
  TAcquisitionRun& run;
};

namespace {

// The way to rates above the multimedia timer's 1000 Hz, and to a rate whose period is no
// whole number of milliseconds: the demo board has no hardware trigger, only the
// high-performance counter.
std::string AboveThousandAdvice(std::int32_t DAQManufacturer) {
  if (DAQManufacturer == 0) {
    return "The Marelog DEMO BOARD has no hardware trigger: go to \"Advanced "
           "Options->Operation\" and choose the high-performance counter as trigger type if you "
           "want to use sample frequencies above 1000 Hz";
  }
  return "Go to \"Advanced Options->Operation\" and choose hardware trigger if you want to use "
         "sample frequencies above 1000 Hz";
}

std::string ExactFrequencyAdvice(std::int32_t DAQManufacturer) {
  if (DAQManufacturer == 0) {
    return "You can use the specified sample frequency if you choose the high-performance "
           "counter as trigger type under \"Advanced Options->Operation\".";
  }
  return "You can use the specified sample frequency if you choose the high performance "
         "software trigger or hardware trigger under \"Advanced Options->Operation\".";
}

}  // namespace

std::string PostAnalysesStatusText(const TPostRunnerProgress& P) {
  auto files = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  if (P.Ended) return PostAnalysesEndText(P);
  if (P.Terminated) {
    // The file in work completes its step (or is stopped in it); the files waiting are the ones
    // left unanalysed.
    return "Post analyses stopping: " +
           (P.Current.empty()
                ? std::string()
                : fs::path(P.Current).filename().string() +
                      (P.StepStopped ? " is stopped in its step, " : " completes its step, ")) +
           files(P.Queued.size()) + " left unanalysed";
  }
  std::string text = "Post analyses: ";
  if (!P.Current.empty()) {
    text += fs::path(P.Current).filename().string() + " step " + std::to_string(P.Step) + "/" +
            std::to_string(P.Steps) + ", " + files(P.Queued.size()) + " waiting";
    if (P.Failed > 0)
      text += ", " + std::to_string(P.Failed) + " with failed steps so far (see the log)";
  } else {
    text += PostAnalysesCountText(P) + ", waiting for the next file";
  }
  return text;
}

std::string RecordingAgainText(const TScanTime& Again, const TScanTime& From, bool FromSeriesStart,
                               const TScanTime& Today) {
  const std::int64_t day = LocalDay(Again);
  const bool withDate = day != LocalDay(From) || day != LocalDay(Today);
  const std::int64_t gap = std::max<std::int64_t>(0, Again.UnixMs() - From.UnixMs());
  return "Recording again from " + ClockText(Again, withDate) + "; nothing recorded from " +
         ClockText(From, withDate) + (FromSeriesStart ? " (the series' start)" : "") + ", " +
         GapText(gap);
}

std::string StopCodeText(std::int32_t Code, bool HardwareTrigger) {
  switch (Code) {
    case 2:
      return HardwareTrigger ? "Sample frequency too high"
                             : "Sample frequency too high\r\rUse hardware trigger to archive high "
                               "sample frequencies";
    case 3:
      return "Not enough time to store data.";
    case 5:
      return "No high performance counter available";
    case 7:
      return "Error applying calibration function.";
    case 8:
      // The storing thread's reason follows: the file and what the system refused.
      return "Error opening data file(s) in write mode.";
    case 9:
      return "Error writing data to file(s).";
    default:
      return "";
  }
}

std::int64_t ComputeSoftwareBufferSize(bool Automatic, std::int64_t UserSize, double SampleFreq,
                                       std::int64_t NumberOfSamples, bool RunTillAborted,
                                       std::int32_t Width) {
  std::int64_t size = UserSize;
  if (Automatic) {
    size = std::max<std::int64_t>(1024, RoundToInt64Saturated(20.0 * SampleFreq));
    if (size > NumberOfSamples && !RunTillAborted) size = NumberOfSamples;
  }
  if (Width > 0 && static_cast<double>(Width) * static_cast<double>(size) > 20000000.0) {
    size = RoundToInt64Saturated(20000000.0 / Width);
  }
  return std::max<std::int64_t>(size, 0);
}

double MultimediaTimerFrequency(double F) {
  return 1000.0 / static_cast<double>(RoundToInt64Saturated(1000.0 / F));
}

std::uintmax_t EstimateNeededSpace(const std::string& DataFileType, std::int64_t Channels,
                                   std::int64_t Scans, std::int32_t DecimalPlaces,
                                   bool StoreHeader) {
  // In floating point: counts of any size (a huge duration, 2147483647 decimals) neither
  // overflow nor wrap; the result saturates at the largest size.
  const double channels = static_cast<double>(std::max<std::int64_t>(Channels, 0));
  const double scans = static_cast<double>(std::max<std::int64_t>(Scans, 0));
  double bytes = 0.0;
  if (DataFileType == "ASCII") {
    bytes = channels * scans * (static_cast<double>(std::max(DecimalPlaces, 0)) + 6.0) + scans +
            (StoreHeader ? 2000.0 : 0.0);
  } else if (DataFileType == "KVX") {
    bytes = channels * 2.0 * scans + 2000.0;
  } else {
    return 0;
  }
  constexpr double kLargest = 1.8e19;  // below 2^64
  return bytes >= kLargest ? std::numeric_limits<std::uintmax_t>::max()
                           : static_cast<std::uintmax_t>(bytes);
}

std::string FormatMegaBytes(std::uintmax_t Bytes) {
  return FloatToStrFixed(static_cast<double>(Bytes) / 1048576.0, 1);
}

std::int64_t NIBufferScans(std::int32_t Unit, std::int64_t Points, double Seconds,
                           double SampleFreq) {
  std::int64_t z = Unit == 0 ? Points : RoundToInt64Saturated(Seconds * SampleFreq);
  return z < 2 ? 1 : z;
}

namespace {
std::atomic<TAcquisitionSounds*> gDefaultSounds{nullptr};
std::atomic<TEMailSender*> gDefaultEMail{nullptr};
}  // namespace

TAcquisitionSounds* DefaultAcquisitionSounds() { return gDefaultSounds.load(); }
void SetDefaultAcquisitionSounds(TAcquisitionSounds* Sounds) { gDefaultSounds.store(Sounds); }
TEMailSender* DefaultEMailSender() { return gDefaultEMail.load(); }
void SetDefaultEMailSender(TEMailSender* Sender) { gDefaultEMail.store(Sender); }

namespace {
std::mutex gRunsMutex;
std::vector<TAcquisitionRun*>& Runs() {
  static std::vector<TAcquisitionRun*> runs;
  return runs;
}
}  // namespace

std::vector<TAcquisitionRun*> AcquisitionRuns() {
  std::lock_guard<std::mutex> lock(gRunsMutex);
  return Runs();
}

bool StopAcquisitionRunsForSignal(const std::string& Why) {
  bool busy = false;
  for (TAcquisitionRun* run : AcquisitionRuns()) {
    // A series whose closing box is open has ended already (its files and log are complete).
    if (run->Idle() || run->WaitsOnClosingBox()) continue;
    busy = true;
    run->StopUnattended(Why);
  }
  return busy;
}

bool AnyAcquisitionRunBusy() {
  for (const TAcquisitionRun* run : AcquisitionRuns()) {
    if (!run->Idle()) return true;
  }
  return false;
}

bool AnyAcquisitionRunWorking() {
  for (const TAcquisitionRun* run : AcquisitionRuns()) {
    if (!run->Idle() && !run->WaitsOnClosingBox()) return true;
  }
  return false;
}

TAcquisitionRun::TAcquisitionRun(TAcquisitionServices Services) : sv_(std::move(Services)) {
  if (!sv_.Sounds) sv_.Sounds = DefaultAcquisitionSounds();
  if (!sv_.EMail) sv_.EMail = DefaultEMailSender();
  if (sv_.Random) {
    random_ = sv_.Random;
  } else {
    auto gen = std::make_shared<std::mt19937>(std::random_device{}());
    random_ = [gen] { return std::uniform_real_distribution<double>(0.0, 1.0)(*gen); };
  }
  if (!sv_.KeepAwake)
    sv_.KeepAwake = [] { return std::shared_ptr<void>(std::make_shared<TKeepAwake>()); };
  paceClock_ = sv_.PacingClock ? sv_.PacingClock : std::make_shared<TSteadyPacingClock>();
  files_.SetOpen(sv_.OpenDataFile);
  TSeriesFiles::THooks hooks;
  hooks.Part = [this] { return FilePart(); };
  hooks.Folder = [this] { return cfg_.DataFile; };
  hooks.Ext = [this] { return std::string(cfg_.DataFileFormat == 2 ? ".KVX" : ".dat"); };
  hooks.Protect = [this](const TDynamicVectorString& Names) { ProtectStoredFiles(Names); };
  hooks.Split = [this](const TDynamicVectorString& Names, std::int64_t FirstScan, bool Running) {
    FileSplit(Names, FirstScan, Running);
  };
  hooks.Closed = [this](const TSeriesFileEnd& File, std::int32_t Error) {
    FileClosed(File, Error);
  };
  files_.SetHooks(std::move(hooks));
  std::lock_guard<std::mutex> lock(gRunsMutex);
  Runs().push_back(this);
}

std::chrono::system_clock::time_point TAcquisitionRun::Now() const {
  return sv_.Clock ? sv_.Clock() : std::chrono::system_clock::now();
}

TAcquisitionRun::~TAcquisitionRun() {
  {
    std::lock_guard<std::mutex> lock(gRunsMutex);
    std::erase(Runs(), this);
  }
  if (phase_ != TRunPhase::Idle) {
    s_.RaiseError(ae::WindowClosed);
    StopPacing();
    for (std::size_t b = 0; b < dtAD_.size(); ++b) {
      try {
        if (dtAD_[b] && cfg_.TriggerMode == "Hardware") dtAD_[b]->Stop();
      } catch (...) {
      }
    }
    StopNationalInstrumentsInputs();
    allBoardsStopped_ = true;
    rules_.ForceAllOff();
    files_.JoinAll();
  }
  CloseTrigger();
  FreeNationalInstrumentsBoards();
  FreeDataTranslationBoards();
  // The files handed over are still analysed; the runner then ends.
  if (postRunner_) postRunner_->EndSeries();
  for (const auto& series : postSeries_) series->EndSeries();
}

std::int64_t TAcquisitionRun::StoredScans() const {
  // In the run's numbering of scans.
  const std::int64_t oldest = files_.OldestUnstored(files_.FileFirstScan());
  if (oldest >= 0) return oldest;
  return storedScans_ >= 0 ? storedScans_ : s_.ReadSampleNo();
}

bool TAcquisitionRun::SetUpInteractive() const {
  return batchFileNo_ == -2 || batchFileNo_ == -1 || batchFileNo_ == 0;
}

bool TAcquisitionRun::RunTimeInteractive() const {
  if (batchFileNo_ == -1) return true;
  if ((batchFileNo_ == 0 || batchFileNo_ == -2) && s_.SampleFreq > 0 &&
      s_.ReadSampleNo() / s_.SampleFreq <= 10.0) {
    return true;
  }
  return cfg_.Mode == 1 && batchFileNo_ == static_cast<std::int32_t>(user_.BatchList.size()) - 1;
}

TPromptAnswer TAcquisitionRun::ShowOrLogMessage(bool Interactive, const std::string& Text,
                                                TPromptKind Kind, TPromptButtons Buttons) {
  if (Interactive && !unattended_) return sv_.Prompt->Ask(Text, Kind, Buttons);
  const std::string line = acquisition_log::MessageLine(Now(), KindWord(Kind), Text);
  std::uint64_t ticket = 0;
  if (!acquisition_log::AppendLines(cfg_.LogFileName, {line}, acquisition_log::TOnFailure::Keep,
                                    nullptr, &ticket)) {
    std::string text = Text;
    std::replace(text.begin(), text.end(), '\r', ' ');
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    // Those that a later write put in the log are no longer told.
    std::erase_if(unlogged_, [this](const TUnlogged& u) {
      return !acquisition_log::LeftOut(cfg_.LogFileName, u.Ticket);
    });
    unlogged_.push_back(
        {first == std::string::npos ? text : text.substr(first, last - first + 1), ticket});
    if (unlogged_.size() > kUnloggedKept) {
      unlogged_.erase(unlogged_.begin());
      ++unloggedMore_;
    }
  }
  ++noCriticalErrors_;
  if (cfg_.ContinousSendErrorEMail) {
    mailLines_.push_back(line);
    // While mails cannot be sent the lines wait; a run without end keeps the latest of them
    // (the log holds every one).
    if (mailLines_.size() > kMailLinesKept) {
      mailLines_.erase(
          mailLines_.begin(),
          mailLines_.begin() + static_cast<std::ptrdiff_t>(mailLines_.size() - kMailLinesKept));
    }
    SendCriticalErrorEMail();
  }
  return TPromptAnswer::Yes;
}

void TAcquisitionRun::Tell(const std::string& Text, TPromptKind Kind) {
  if (!unattended_) {
    AskClosingBox(Text, Kind);
    return;
  }
  // Nobody is there to answer (a termination signal): the box's text goes to the log.
  acquisition_log::AppendLines(cfg_.LogFileName,
                               {acquisition_log::MessageLine(Now(), KindWord(Kind), Text)});
}

void TAcquisitionRun::AskClosingBox(const std::string& Text, TPromptKind Kind) {
  // The series has ended (its files, log and runner's last mark are done): only the box waits.
  closingBox_ = true;
  struct TOpen {
    bool& Flag;
    ~TOpen() { Flag = false; }
  } open{closingBox_};
  // The first box of the series' end also tells what the log lacks.
  const bool lacks = !logLacks_.empty() && !logLacksTold_;
  logLacksTold_ = logLacksTold_ || lacks;
  sv_.Prompt->Ask(lacks ? Text + "\r\r" + Sentence(logLacks_) : Text, Kind, TPromptButtons::OK);
}

std::string TAcquisitionRun::PostAnalysesBoxLine() const {
  if (!HasPostAnalyses()) return {};
  const TPostRunnerProgress p = PostProgress();
  if (p.Failed == 0 && p.Unanalysed == 0) return {};
  std::string line = "Post analyses so far: " + PostAnalysesCountText(p);
  if (p.Unanalysed > 0) line += ", " + std::to_string(p.Unanalysed) + " left unanalysed";
  if (p.Pending() > 0) {
    // Without a box (a signal's stop goes to the log) the post analyses are stopped too.
    line +=
        "; " + std::to_string(p.Pending()) + (p.Pending() == 1 ? " file is" : " files are") +
        (unattended_ ? " still to analyse (the post analyses stop too; the log names every file "
                       "they leave unanalysed)"
                     : " still to analyse (they go on while this box is open)");
  }
  return line + ".";
}

void TAcquisitionRun::TellUserStop(bool Warn, const std::string& Detail) {
  // A stop by a termination signal was no user's: the log says what stopped the series.
  const std::string notStarted = !notStarted_.empty() && notStarted_.back() == '.'
                                     ? notStarted_.substr(0, notStarted_.size() - 1)
                                     : notStarted_;
  const std::string head = unattended_ ? "Sampling stopped (" + unattendedWhy_ + ")"
                           : !stopRequested_ && !notStarted.empty()
                               ? "Sampling ended (" + notStarted + ")"
                               : std::string("Sampling aborted by user");
  const std::string post = PostAnalysesBoxLine();
  if (Warn) {
    Tell(head + ".\r" + Detail + (post.empty() ? std::string() : "\r" + post),
         TPromptKind::Warning);
  } else if (!post.empty()) {
    // Sampling had no errors, but the post analyses of its files had.
    Tell(head + ".\r" + post, TPromptKind::Warning);
  } else {
    Tell(head + " with no errors", TPromptKind::Information);
  }
}

void TAcquisitionRun::StopUnattended(const std::string& Why) {
  if (phase_ == TRunPhase::Idle) return;
  unattended_ = true;
  unattendedWhy_ = Why;
  acquisition_log::AppendLines(
      cfg_.LogFileName, {acquisition_log::MessageLine(Now(), KindWord(TPromptKind::Information),
                                                      "Sampling stopped: " + Why)});
  Stop();
}

void TAcquisitionRun::EndSeries(std::int32_t Error, const std::string& Why) {
  std::string outcome;
  if (Error == ae::Idle) {
    outcome = cfg_.Mode == 1 ? "Sampling finished: " + std::to_string(cfg_.BatchList.size()) +
                                   (cfg_.BatchList.size() == 1 ? " test" : " tests")
                             : std::string("Sampling finished");
  } else if (Error == ae::UserStop && !stopRequested_ && !notStarted_.empty()) {
    outcome = "Sampling ended. " + notStarted_;
  } else if (Error == ae::UserStop) {
    outcome = unattended_ ? "Sampling stopped: " + unattendedWhy_ : "Sampling aborted by user";
  } else if (Error == ae::WindowClosed) {
    outcome = "Sampling aborted: the window was closed";
  } else {
    outcome = "Sampling ended with an error" +
              (Why.empty() ? std::string() : ": " + MessageOnOneLine(Why));
  }
  // However the series ended, its runner analyses what it was given and then ends; the run
  // keeps it to show the analyses still to come.
  if (postRunner_) {
    postRunner_->EndSeries();
    postSeries_.push_back(postRunner_);
    postRunner_.reset();
  }
  if (batchFileNo_ != -1) {
    const std::string files = files_.Tally().Text();
    if (!files.empty()) {
      acquisition_log::AppendLines(cfg_.LogFileName, {acquisition_log::MessageLine(
                                                         Now(),
                                                         KindWord(files_.Tally().CutShortCount() > 0
                                                                      ? TPromptKind::Warning
                                                                      : TPromptKind::Information),
                                                         files)});
    }
    acquisition_log::AppendLines(
        cfg_.LogFileName,
        {kSeriesLine, "------- ACQUISITION CONTINOUS OR BATCH MODE STOPPED -------", kSeriesLine,
         ""});
    headerWritten_ = false;
  }
  // The status says what the log lacks after its last write: the latest messages it lacks, and
  // how many lines and why.
  logLacks_ = LogLacksText();
  logLacksTold_ = false;
  endOutcome_ = outcome;
  SetEndStatus(EndStatusParts());
}

std::pair<std::string, std::string> TAcquisitionRun::LogLacks() const {
  // Lines that another thread's append is still writing are not missing.
  const std::size_t kept = acquisition_log::LinesLeftBehind(cfg_.LogFileName);
  if (kept == 0) return {};
  return {std::to_string(kept) + (kept == 1 ? " line is" : " lines are") + " not in the log file",
          " " + cfg_.LogFileName + ": " + acquisition_log::KeptLinesReason(cfg_.LogFileName) +
              " (they are written as soon as the log can be written again)"};
}

std::string TAcquisitionRun::LogLacksText() const {
  const auto [count, why] = LogLacks();
  return count + why;
}

std::vector<TStatusPart> TAcquisitionRun::EndStatusParts() const {
  // How many lines the log lacks stays in sight with the outcome; which log and why, and which
  // messages, go first where the room is short (the tooltip has them).
  std::vector<TStatusPart> parts{{endOutcome_, TStatusPriority::Subject}};
  const auto [count, why] = LogLacks();
  if (!count.empty()) {
    parts.push_back({". " + count, TStatusPriority::Subject});
    parts.push_back({why + ".", TStatusPriority::LogNote});
  }
  return WithCounts(std::move(parts), TStatusPriority::EndCount);
}

void TAcquisitionRun::SetEndStatus(std::vector<TStatusPart> Parts) {
  ShowStatus(std::move(Parts));
  endStatus_ = true;
}

bool TAcquisitionRun::TryLogAgain() {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLogTry_) return false;
  nextLogTry_ = now + kLogRetry;
  // A write asked for now ends on the log's own thread: the next try sees what it did. (Nothing
  // is asked while no line is left behind.)
  acquisition_log::WriteLeftBehind(cfg_.LogFileName);
  if (!endStatus_) return false;
  std::vector<TStatusPart> parts = EndStatusParts();
  std::string text;
  for (const TStatusPart& part : parts) text += part.Text;
  if (text == status_) return false;
  logLacks_ = LogLacksText();
  SetEndStatus(std::move(parts));
  return true;
}

TPostRunnerProgress TAcquisitionRun::PostProgress() const {
  TPostRunnerProgress all;
  all.Ended = true;
  auto add = [&all](const TPostAnalysisSeries& series) {
    const TPostRunnerProgress p = series.Progress();
    if (all.Current.empty() && !p.Current.empty()) {
      all.Current = p.Current;
      all.Step = p.Step;
      all.Steps = p.Steps;
    }
    if (all.Steps == 0) all.Steps = p.Steps;
    all.Queued.insert(all.Queued.end(), p.Queued.begin(), p.Queued.end());
    all.Done += p.Done;
    all.Unanalysed += p.Unanalysed;
    all.PartlyAnalysed += p.PartlyAnalysed;
    all.Failed += p.Failed;
    all.Ended = all.Ended && p.Ended;
    all.Terminated = all.Terminated || p.Terminated;
    all.StepStopped = all.StepStopped || p.StepStopped;
  };
  for (const auto& series : postSeries_) add(*series);
  if (postRunner_) {
    add(*postRunner_);
    all.Ended = false;  // the series goes on: more files may come
  }
  // The files the series' failures cut short were not handed over; they count here.
  all.NotHanded = files_.Tally().CutShortCount();
  return all;
}

bool TAcquisitionRun::HasPostAnalyses() const { return postRunner_ || !postSeries_.empty(); }

void TAcquisitionRun::StopPostAnalyses() {
  if (postRunner_) {
    postRunner_->EndSeries();
    postRunner_->StopNow();
  }
  for (const auto& series : postSeries_) series->StopNow();
}

void TAcquisitionRun::SendCriticalErrorEMail() {
  if (!cfg_.ContinousSendErrorEMail || !sv_.EMail) return;
  const auto now = Now();
  if (now - lastMail_ <=
      std::chrono::duration<double, std::ratio<3600>>(cfg_.ContinousMinDurationBetweenMails)) {
    return;
  }
  const std::string why =
      sv_.EMail->SendEMailTellingWhy(cfg_.ContinousEMailAddress,
                                     "Marelog Acquisition Critical Error Notification (" +
                                         std::to_string(mailLines_.size()) + " new errors)",
                                     mailLines_);
  if (why.empty()) {
    mailLines_.clear();
    lastMail_ = now;
    mailFailure_.clear();
    return;
  }
  // The log tells a failed notice once, and again when its reason changes: mails that keep
  // failing do not add a line to every critical error. The lines wait for the next mail.
  if (why == mailFailure_) return;
  mailFailure_ = why;
  acquisition_log::AppendLines(
      cfg_.LogFileName,
      {acquisition_log::MessageLine(
          Now(), KindWord(TPromptKind::Warning),
          "Error sending e-mail to " + cfg_.ContinousEMailAddress + ": " + MessageOnOneLine(why) +
              "; the critical errors since the last e-mail sent wait for the next one")});
}

void TAcquisitionRun::ForgetUnlogged() {
  unlogged_.clear();
  unloggedMore_ = 0;
}

std::string TAcquisitionRun::UnloggedText(const std::string& Separator) const {
  // Only the messages the log lacks now: a later write may have put some in, and a write that
  // failed after it does not take them out again.
  std::vector<const std::string*> lacking;
  for (const TUnlogged& u : unlogged_) {
    if (acquisition_log::LeftOut(cfg_.LogFileName, u.Ticket)) lacking.push_back(&u.Text);
  }
  if (lacking.empty()) return {};
  const std::size_t shown = std::min(lacking.size(), kUnloggedShown);
  // The oldest, whose tickets went, count while the log keeps lines.
  const std::size_t older = acquisition_log::KeptLines(cfg_.LogFileName) > 0
                                ? static_cast<std::size_t>(unloggedMore_)
                                : 0;
  const std::size_t earlier = lacking.size() - shown + older;
  std::string text = "the log file could not be written; not in it: ";
  for (std::size_t i = lacking.size() - shown; i < lacking.size(); ++i)
    text += (i + shown > lacking.size() ? Separator : "") + *lacking[i];
  if (earlier > 0) text += Separator + "and " + std::to_string(earlier) + " earlier";
  return text;
}

void TAcquisitionRun::NotRecordingStatus() {
  const auto now = Now();
  auto tryAt = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::max<std::chrono::steady_clock::duration>(
                             waitUntil_ - std::chrono::steady_clock::now(),
                             std::chrono::steady_clock::duration::zero()));
  // The next try keeps the series' schedule: not before the break after the failed test is over
  // (the pause after a failure runs inside it).
  if (phase_ == TRunPhase::ScheduleWait) {
    tryAt = std::max(tryAt, timeToStartNextTest_);
  } else if (cfg_.AfterTestPause > 0) {
    tryAt = std::max(
        tryAt, timeStartLastTest_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                        std::chrono::duration<double>(std::min(
                                            cfg_.SampleDuration + cfg_.AfterTestPause, 1e9))));
  }
  const auto left = std::max(tryAt - now, std::chrono::system_clock::duration::zero());
  const std::time_t at = std::chrono::system_clock::to_time_t(now + left);
  std::tm tm{};
  localtime_r(&at, &tm);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  const std::string what = "Not recording: " + MessageOnOneLine(notRecording_);
  const std::string next = ". Next try at " + std::string(clock) + " (in " +
                           std::to_string(std::chrono::ceil<std::chrono::seconds>(left).count()) +
                           " s)";
  const std::string text = what + next;
  if (text != notRecordingShown_ || status_.rfind(text, 0) != 0) {
    notRecordingShown_ = text;
    SetStatus({{what, TStatusPriority::Subject}, {next, TStatusPriority::NextTry}});
  }
}

void TAcquisitionRun::SetStatus(const std::string& Text) {
  SetStatus(std::vector<TStatusPart>{{Text, TStatusPriority::Subject}});
}

std::vector<TStatusPart> TAcquisitionRun::WithCounts(std::vector<TStatusPart> Parts,
                                                     TStatusPriority CountPriority) const {
  if (noCriticalErrors_ > 0) {
    Parts.push_back(
        {" (" + std::to_string(noCriticalErrors_) + " critical errors since script start)",
         CountPriority});
    const std::string unlogged = UnloggedText("; ");
    if (!unlogged.empty()) Parts.push_back({" (" + unlogged + ")", TStatusPriority::LogNote});
  }
  return Parts;
}

void TAcquisitionRun::SetStatus(std::vector<TStatusPart> Parts) {
  ShowStatus(WithCounts(std::move(Parts), TStatusPriority::ErrorCount));
}

void TAcquisitionRun::ShowStatus(std::vector<TStatusPart> Parts) {
  endStatus_ = false;
  status_.clear();
  for (const TStatusPart& part : Parts) status_ += part.Text;
  statusParts_ = std::move(Parts);
  if (sv_.StatusChanged) sv_.StatusChanged();
}

bool TAcquisitionRun::Refuse(const std::string& Text, TPromptKind Kind, const std::string& Question,
                             std::vector<TStatusPart> Status) {
  refusal_ = Text;
  // The reason is on record before any box waits: an unattended PC has it in the log and the
  // status whether or not anyone closes the box.
  const std::string first = Question.substr(0, Question.find('\r'));
  const std::string why = !Text.empty()   ? Text
                          : first.empty() ? std::string()
                                          : "the question \"" + first + "\" was not answered Yes";
  if (startingFresh_) {
    NoteRefusal(why, Kind, true, std::move(Status));
    if (!Text.empty()) sv_.Prompt->Ask(Text, Kind, TPromptButtons::OK);
  } else {
    // A later test of a series that cannot start ends the series before its planned end: the
    // log's line counts among the series' errors, and the box of the series' end tells it.
    NoteRefusal(why, Kind, false);
    if (!why.empty())
      ShowOrLogMessage(false, "Next test not started: " + why, Kind, TPromptButtons::OK);
  }
  s_.Error.store(ae::UserStop);
  return false;
}

void TAcquisitionRun::NoteRefusal(const std::string& Why, TPromptKind Kind, bool Log,
                                  std::vector<TStatusPart> Status) {
  if (Why.empty()) return;
  const bool later = !startingFresh_;
  notStarted_ =
      (later ? "Next test not started: " : "Sampling not started: ") + MessageOnOneLine(Why);
  notStartedParts_ = Status.empty() || later
                         ? std::vector<TStatusPart>{{notStarted_, TStatusPriority::Subject}}
                         : std::move(Status);
  SetStatus(notStartedParts_);
  // A series' log tells it: after the series' header (which the series' end closes; a fresh start
  // refused after its header closes it here), or in place of a start that did not happen.
  if (!Log || cfg_.Mode == 0 || headerRefused_) return;
  std::vector<std::string> lines{acquisition_log::MessageLine(
      Now(), KindWord(Kind), (later ? "Next test not started: " : "Sampling not started: ") + Why)};
  if (headerWritten_ && !later) {
    lines.insert(lines.end(),
                 {kSeriesLine, "------- ACQUISITION CONTINOUS OR BATCH MODE STOPPED -------",
                  kSeriesLine, ""});
    headerWritten_ = false;
  }
  acquisition_log::AppendLines(cfg_.LogFileName, lines);
}

bool TAcquisitionRun::Start(const TAcquisitionRunConfig& Config) {
  // A program that ends on a termination signal starts no series.
  if (phase_ != TRunPhase::Idle || locked_ || termination_signals::Ending() != 0) return false;
  user_ = Config;
  cfg_ = Config;
  refusal_.clear();
  notStarted_.clear();
  logLacks_.clear();
  headerWritten_ = false;
  headerRefused_ = false;
  stopRequested_ = false;
  files_.Tally().Clear();
  const bool started = GuardedStartTest(true);
  if (!started && phase_ == TRunPhase::Idle) {
    // Refused before anything ran: the status no longer tells how the previous series ended,
    // nor its count of critical errors.
    noCriticalErrors_ = 0;
    ForgetUnlogged();
    SetStatus(notStarted_.empty()
                  ? std::vector<TStatusPart>{{"Sampling not started", TStatusPriority::Subject}}
                  : notStartedParts_);
  }
  UpdateKeepAwake();
  return started;
}

void TAcquisitionRun::UpdateKeepAwake() {
  if (phase_ == TRunPhase::Idle) {
    keepAwake_.reset();
  } else if (!keepAwake_) {
    keepAwake_ = sv_.KeepAwake();
  }
}

bool TAcquisitionRun::ReadPostAnalysesProject() {
  postSteps_.clear();
  if (cfg_.PostAnalysesProject.empty()) return true;
  std::error_code ec;
  if (!fs::is_regular_file(cfg_.PostAnalysesProject, ec)) {
    return Refuse("Post analysis project file does not exists", TPromptKind::Information);
  }
  const TPostAnalysisService& service =
      sv_.PostAnalyses ? sv_.PostAnalyses : PostAnalysisServiceHook();
  if (!service) {
    return Refuse(
        "Post analyses are not available in this version: the post analysis project "
        "cannot be run",
        TPromptKind::Information);
  }
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  if (!service.ReadProject(cfg_.PostAnalysesProject, steps)) {
    return Refuse("Not a valid post analysis project file", TPromptKind::Information);
  }
  postSteps_ = std::move(steps);
  return true;
}

namespace {

// The layout of the data file a test stores (of "ASCII (Multiple Files)" the first file), as the
// data file readers see it: a KVX set of the program, or an ASCII file whose columns are the time
// (when stored), the channels and the output rules. Whether column 1 is the time is told only by
// a stored header.
TPostDataFileLayout TestDataFileLayout(const TAcquisitionRunConfig& cfg, std::int32_t format,
                                       std::int32_t channels, double freq) {
  TPostDataFileLayout l;
  std::int32_t rules = 0;
  for (const auto& r : cfg.OutputRulesPumpControl) rules += r.Enabled ? 1 : 0;
  l.SampleFreq = freq;
  if (format == 2) {
    l.Format = "BinaerGWK16BitMarelog";
    l.Channels = channels + rules;
    l.TimeColumn = false;
    return l;
  }
  l.Format = "ASCII";
  std::int32_t inFile = 0;
  for (std::int32_t c = 0; c < channels && c < static_cast<std::int32_t>(cfg.Channels.size()); ++c)
    inFile += format == 0 || cfg.Channels[c].DataFileNo == 0 ? 1 : 0;
  l.Channels = inFile + rules + (cfg.ASCIIStoreTimeAsFirstColumn ? 1 : 0);
  if (cfg.ASCIIStoreHeader) l.TimeColumn = cfg.ASCIIStoreTimeAsFirstColumn;
  return l;
}

}  // namespace

bool TAcquisitionRun::CheckPostStepsFitTests() {
  if (postSteps_.empty() || !cfg_.EnableFileStoring) return true;
  const TPostAnalysisService& service =
      sv_.PostAnalyses ? sv_.PostAnalyses : PostAnalysisServiceHook();
  // A step project without a usable run would fail on every stored file.
  if (service.CheckStepRuns) {
    const auto texts = service.CheckStepRuns(postSteps_);
    if (!texts.empty()) {
      std::string text = "The post analysis project " + cfg_.PostAnalysesProject +
                         " cannot analyse the files of this series:\r";
      for (const auto& t : texts) text += "\r" + t + ".";
      text += "\r\rNothing was sampled.";
      return Refuse(text, TPromptKind::Error);
    }
  }
  if (!service.CheckSteps) return true;
  const auto refuse = [&](const std::vector<std::string>& texts, const std::string& test) {
    std::string text = "The post analysis project does not fit " + test + ":\r";
    for (const auto& t : texts) text += "\r" + t;
    text +=
        "\r\rMake the step projects on a data file of this test (same format, channels, sample "
        "frequency and time column), or change the test.";
    return Refuse(text, TPromptKind::Error);
  };
  if (cfg_.Mode == 1) {
    const auto n = cfg_.BatchList.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto& job = cfg_.BatchList[i];
      const double freq =
          static_cast<std::int32_t>(i) == batchFileNo_ ? s_.SampleFreq : job.SampleFrequency;
      const auto texts = service.CheckSteps(
          postSteps_, TestDataFileLayout(cfg_, job.DataFileFormat, job.NumberOfChannels, freq));
      if (!texts.empty())
        return refuse(texts, "test number " + std::to_string(i + 1) + "/" + std::to_string(n));
    }
    return true;
  }
  const auto texts = service.CheckSteps(
      postSteps_,
      TestDataFileLayout(cfg_, cfg_.DataFileFormat, s_.NumberOfChannels, s_.SampleFreq));
  return texts.empty() || refuse(texts, "this test");
}

void TAcquisitionRun::ScheduleStatus() {
  const double left = std::chrono::duration<double>(timeToStartNextTest_ - Now()).count();
  const auto seconds =
      left < 1.0 ? 0 : static_cast<long long>(std::nearbyint(std::min(left, 1e15)));
  std::string text = "Waiting another " + std::to_string(seconds) + " s before starting";
  if (cfg_.Mode == 1) text += " test no. " + std::to_string(batchFileNo_ + 1);
  SetStatus(text);
}

bool TAcquisitionRun::GuardedStartTest(bool Fresh) {
  std::string text;
  try {
    return StartTest(Fresh);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unknown error while starting the test";
  }
  // A driver or system failure during the start: once boards were touched the test ends through
  // the end of a test (outputs off, boards released); before that nothing needs undoing, and the
  // start is refused with its reason in the status and the log (a message logged instead of shown
  // is in the log already).
  if (!locked_)
    NoteRefusal("Error starting the test: " + text, TPromptKind::Error, SetUpInteractive());
  ShowOrLogMessage(SetUpInteractive(), "Error starting the test: " + text, TPromptKind::Error,
                   TPromptButtons::OK);
  if (locked_ && phase_ != TRunPhase::FinishOutputs && phase_ != TRunPhase::FinishStore) {
    try {
      EndWith(ae::HardwareError);
    } catch (...) {
      s_.RaiseError(ae::HardwareError);
    }
  } else if (!locked_) {
    s_.Error.store(ae::UserStop);
  }
  return false;
}

void TAcquisitionRun::Stop() {
  if (phase_ == TRunPhase::Idle) return;
  // A failure's code raised before (a test ending through it, a next file that could not be
  // made) is not replaced: the flag ends the series all the same.
  stopRequested_ = true;
  // During the pause after a failed test the failure's code is still set; the stop replaces it.
  if (phase_ == TRunPhase::PauseBeforeNext) {
    s_.Error.store(ae::UserStop);
  } else {
    s_.RaiseError(ae::UserStop);
  }
}

bool TAcquisitionRun::RequestClose() {
  if (phase_ == TRunPhase::Idle && !locked_) return true;
  closeRequested_ = true;
  if (phase_ == TRunPhase::PauseBeforeNext) {
    s_.Error.store(ae::WindowClosed);
  } else {
    s_.RaiseError(ae::WindowClosed);
  }
  return false;
}

void TAcquisitionRun::DelayedStartAnswer(std::int32_t Wait) {
  if (phase_ == TRunPhase::DelayedWait) delayedWait_ = Wait;
}

bool TAcquisitionRun::BatchChecks() {
  auto& jobs = cfg_.BatchList;
  const std::size_t n = jobs.size();
  const std::string of = "/" + std::to_string(n);
  if (n == 0) {
    return Refuse(
        "Batch list is empty. To add test to the batch list click the \"Add to Batch\" "
        "button",
        TPromptKind::Error);
  }
  if (cfg_.TriggerMode == "Software" && cfg_.SoftwareTrigger == "MMTimer") {
    for (std::size_t i = 0; i < n; ++i) {
      const double f = jobs[i].SampleFrequency;
      const std::string head = "Sample frequency chosen for test number " + std::to_string(i + 1) +
                               of + "is " + Num(f) + " Hz. ";
      if (f > 1000.0) {
        return Refuse(head +
                          "The highest sample frequency supported by software trigger is "
                          "1000 Hz.\r\r" +
                          AboveThousandAdvice(cfg_.DAQManufacturer),
                      TPromptKind::Warning);
      }
      const double fp = MultimediaTimerFrequency(f);
      if (std::fabs(fp - f) / f >= 0.00001) {
        const std::string q =
            head +
            "Multimedia timer does not support this sample frequency, as only sample "
            "frequencies where the interval in milliseconds between two measurements is an "
            "integer is supported. The closest valid sample frequency is " +
            Num(fp) + " Hz\r\r" + ExactFrequencyAdvice(cfg_.DAQManufacturer) +
            "\r\rDo you want to continue with a sample frequency of " + Num(fp) + " Hz?";
        if (sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNo) != TPromptAnswer::Yes) {
          return Refuse("", TPromptKind::Warning, q);
        }
      }
      jobs[i].SampleFrequency = fp;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (jobs[i].NumberOfChannels > static_cast<std::int32_t>(cfg_.Channels.size())) {
      return Refuse("The number of channels to sample chosen for test number " +
                        std::to_string(i + 1) + of + "is " +
                        std::to_string(jobs[i].NumberOfChannels) +
                        " which is larger than the total number of available channels on the "
                        "enabled boards.\r\r" +
                        std::to_string(cfg_.Channels.size()) +
                        " channels is available on the currently active boards. Go to advanced "
                        "option if you want to view or change details about boards",
                    TPromptKind::Error);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t r = 0; r < cfg_.OutputRulesPumpControl.size(); ++r) {
      const auto& rule = cfg_.OutputRulesPumpControl[r];
      if (!rule.Enabled) continue;
      for (int which = 0; which < 2; ++which) {
        const bool byInput =
            which == 0 ? rule.PumpStartCtrlMethod == 1 : rule.PumpStopCtrlMethod == 1;
        const std::int32_t ch = which == 0 ? rule.PumpStartInpChannelNo : rule.PumpStopInpChannelNo;
        if (byInput && ch > jobs[i].NumberOfChannels) {
          return Refuse("Output Rule No. " + std::to_string(r + 1) +
                            (which == 0 ? ": Input channel to start equipment ("
                                        : ": Input channel to stop equipment (") +
                            std::to_string(ch) +
                            ") is not sampled as the number of channels to sample is only " +
                            std::to_string(jobs[i].NumberOfChannels) + " for test number " +
                            std::to_string(i + 1) + of +
                            ".\r\rYou have to change the rule or chose to sample this channel.",
                        TPromptKind::Error);
        }
      }
    }
  }
  if (cfg_.EnableFileStoring) {
    // The batch editor only moves and removes jobs: the refusal names the jobs to remove and
    // add again under new names.
    const std::string repeated = RepeatedBatchFileNamesText(jobs);
    if (!repeated.empty()) return Refuse(repeated, TPromptKind::Error);
    seriesFolders_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string why = EnsureFolder(jobs[i].DataFileName);
      if (!why.empty()) {
        return Refuse(
            "Error creating directory for test number " + std::to_string(i + 1) + of + "\r\r" + why,
            TPromptKind::Error);
      }
      NoteSeriesFolder(jobs[i].DataFileName);
    }
    if (cfg_.ShowWarningOnFileOverWrite) {
      for (std::size_t i = 0; i < n; ++i) {
        std::error_code ec;
        if (fs::exists(jobs[i].DataFileName, ec)) {
          const std::string q = "The file " + jobs[i].DataFileName + " (test number " +
                                std::to_string(i + 1) + of +
                                ") already exists! Do you want to overwrite it?";
          const auto a = sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNoCancel);
          if (a != TPromptAnswer::Yes) return Refuse("", TPromptKind::Warning, q);
        }
      }
    }
    // Each job's own format decides its estimate.
    std::uintmax_t needed = 0;
    for (const auto& job : jobs) {
      const std::int64_t scans =
          job.SampleDuration == 0 ? 0
                                  : RoundToInt64Saturated(job.SampleDuration * job.SampleFrequency);
      const std::uintmax_t more =
          EstimateNeededSpace(job.DataFileFormat == 2 ? "KVX" : "ASCII", job.NumberOfChannels,
                              scans, cfg_.ASCIINumberOfDecimalPlaces, cfg_.ASCIIStoreHeader);
      needed = more > std::numeric_limits<std::uintmax_t>::max() - needed
                   ? std::numeric_limits<std::uintmax_t>::max()
                   : needed + more;
    }
    fs::path first = fs::path(jobs[0].DataFileName).parent_path();
    if (first.empty()) first = ".";
    std::error_code ec;
    const std::uintmax_t free =
        sv_.FreeSpace ? sv_.FreeSpace(first.string()) : fs::space(first, ec).available;
    if (needed > free) {
      const std::string q =
          "Not enough free space on disk to files\r\rFree space: " + FormatMegaBytes(free) +
          " MB\rNeeded space: " + FormatMegaBytes(needed) + " MB\r\rContinue anyway?";
      const auto a = sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNoCancel);
      if (a != TPromptAnswer::Yes) return Refuse("", TPromptKind::Warning, q);
    }
  }
  return true;
}

bool TAcquisitionRun::StartTest(bool Fresh) {
  TNesting nest(*this);
  startingFresh_ = Fresh;
  s_.StoreThreadFinished = false;
  s_.FilesOpenedSuccesfully = false;
  allBoardsStopped_ = false;
  released_ = false;
  s_.SampleNo.store(0);
  storedScans_ = -1;
  s_.Error.store(ae::Running);
  channelsOutOfRange_.clear();
  firstScanAt_.reset();
  testFirstScanAt_.reset();
  files_.ClearNextFailure();
  if (Fresh) {
    lastStoredAt_.reset();
    seriesStartAt_ = Now();
    recordingAgain_ = false;
    unattended_ = false;
    // Series whose analyses have all ended are let go.
    std::erase_if(postSeries_, [](const auto& series) { return series->Progress().Ended; });
    previousLastScanAt_.reset();
    showOutOfRange_ = false;
    useSyncStartErrorAlreadyShown_ = false;
    // The critical errors that an earlier series could not mail wait for the next notice sent;
    // this series tells its own failures to send.
    mailFailure_.clear();
    lastMail_ = std::chrono::system_clock::time_point{};
    noCriticalErrors_ = 0;
    ForgetUnlogged();
    if (cfg_.Mode == 0) {
      batchFileNo_ = -1;
    } else if (cfg_.Mode == 2) {
      batchFileNo_ = -2;
    } else {
      if (!BatchChecks()) return false;
      batchFileNo_ = 0;
    }
  } else {
    batchFileNo_ = batchFileNo_ < -1 ? -3 : batchFileNo_ + 1;
  }
  if (batchFileNo_ >= 0) {
    const auto& job = cfg_.BatchList[batchFileNo_];
    cfg_.DataFileFormat = job.DataFileFormat;
    cfg_.DataFile = job.DataFileName;
    cfg_.SampleFreq = job.SampleFrequency;
    cfg_.SampleDuration = job.SampleDuration;
    cfg_.NumberOfChannels = job.NumberOfChannels;
    cfg_.TestDescription = job.TestDescription;
    cfg_.AfterTestPause = job.AfterTestBreak;
  }
  // Each series takes the log's folder as it is at its start (a disk may have been mounted on it
  // or unmounted from it since the last series).
  if (Fresh) acquisition_log::NewSeries(cfg_.LogFileName);
  if (batchFileNo_ == 0 || batchFileNo_ == -2) {
    const std::string stamp = acquisition_log::DateTimeText(Now());
    // Lines an earlier series could not write are written before this series' header.
    const std::size_t earlier = acquisition_log::KeptLines(cfg_.LogFileName);
    const std::string earlierWhy = acquisition_log::KeptLinesReason(cfg_.LogFileName);
    std::string why;
    if (!acquisition_log::AppendLines(
            cfg_.LogFileName,
            {kSeriesLine, "------ ACQUISITION CONTINOUS OR BATCH MODE STARTED ON -----",
             "------------------- " + stamp + " -------------------", kSeriesLine},
            acquisition_log::TOnFailure::Drop, &why)) {
      headerRefused_ = true;
      // The status keeps the log's reason in sight; the advice goes first where room is short.
      return Refuse(
          "Invalid log file. Change file name in Advanced Options->Continuous & Batch "
          "Mode->Log File Name\r\r" +
              Sentence(why),
          TPromptKind::Information, {},
          {{"Sampling not started: Invalid log file", TStatusPriority::Subject},
           {". Change file name in Advanced Options->Continuous & Batch Mode->Log File Name",
            TStatusPriority::LogNote},
           {". " + Sentence(MessageOnOneLine(why)), TStatusPriority::Subject}});
    }
    headerWritten_ = true;
    if (earlier > 0) {
      acquisition_log::AppendLines(
          cfg_.LogFileName,
          {acquisition_log::MessageLine(
              Now(), KindWord(TPromptKind::Warning),
              "The " + std::to_string(earlier) +
                  " lines before this series' start are of an earlier series, which could not "
                  "write them when they were given (" +
                  earlierWhy + ")")});
    }
  }
  // The post-analysis steps are read once per series; later tests keep them.
  if (SetUpInteractive() && !ReadPostAnalysesProject()) return false;
  // A test longer than 1e15 scans (decades at any rate) or a duration that is no number is no
  // valid input.
  if ((cfg_.EnableFileStoring && cfg_.DataFile.empty() && cfg_.DataFileFormat != 1) ||
      !(cfg_.SampleFreq > 0) || !std::isfinite(cfg_.SampleFreq) || !(cfg_.SampleDuration >= 0) ||
      !std::isfinite(cfg_.SampleDuration) || !(cfg_.SampleDuration * cfg_.SampleFreq <= 1e15) ||
      cfg_.NumberOfChannels < 1) {
    return Refuse("One or more of the inputs are not valid", TPromptKind::Information);
  }
  s_.SampleFreq = cfg_.SampleFreq;
  if (cfg_.DAQManufacturer == 0 && cfg_.TriggerMode == "Hardware") {
    // The multimedia timer paces at most 1000 Hz: above it (in any test of a batch) the
    // high-performance counter runs the test instead of refusing it, and the question says so.
    double fastest = s_.SampleFreq;
    if (cfg_.Mode == 1)
      for (const auto& job : cfg_.BatchList) fastest = std::max(fastest, job.SampleFrequency);
    const bool counter = cfg_.SoftwareTrigger == "MMTimer" && fastest > 1000.0;
    const std::string q =
        "Hardware trigger not supported when using the Marelog DEMO BOARD\r\rDo you want to "
        "change to software trigger mode?" +
        std::string(counter ? "\r\rAbove 1000 Hz the test is then paced by the "
                              "high-performance counter (\"Advanced "
                              "Options->Operation\", Trigger Type)."
                            : "");
    if (sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNoCancel) !=
        TPromptAnswer::Yes) {
      return Refuse("", TPromptKind::Warning, q);
    }
    cfg_.TriggerMode = "Software";
    user_.TriggerMode = "Software";
    if (counter) {
      cfg_.SoftwareTrigger = "HPCounter";
      user_.SoftwareTrigger = "HPCounter";
    }
    if (sv_.SoftwareTriggerChosen) sv_.SoftwareTriggerChosen(cfg_.SoftwareTrigger);
  }
  if (cfg_.TriggerMode == "Software" && cfg_.SoftwareTrigger == "MMTimer") {
    if (s_.SampleFreq > 1000.0) {
      return Refuse("The highest sample frequency supported by software trigger is 1000 Hz.\r\r" +
                        AboveThousandAdvice(cfg_.DAQManufacturer),
                    TPromptKind::Warning);
    }
    const double fp = MultimediaTimerFrequency(s_.SampleFreq);
    if (std::fabs(fp - s_.SampleFreq) / s_.SampleFreq >= 0.00001) {
      const std::string q =
          "Multimedia timer does not support this sample frequency, as only sample frequencies "
          "where the interval in milliseconds between two measurements is an integer is "
          "supported. The closest valid sample frequency is " +
          Num(fp) + " Hz\r\r" + ExactFrequencyAdvice(cfg_.DAQManufacturer) +
          "\r\rDo you want to continue with a sample frequency of " + Num(fp) + " Hz?";
      if (sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNo) != TPromptAnswer::Yes) {
        return Refuse("", TPromptKind::Warning, q);
      }
    }
    s_.SampleFreq = fp;
    cfg_.SampleFreq = fp;
  }
  s_.RunTillAbortedByUser = false;
  if (cfg_.SampleDuration != 0) {
    s_.NumberOfSamples = RoundToInt64Saturated(cfg_.SampleDuration * s_.SampleFreq);
    if (s_.NumberOfSamples < 1) {
      return Refuse(
          "The sample duration is shorter than one sample period. Choose a longer "
          "sample duration, or 0 to run till aborted by user.",
          TPromptKind::Error);
    }
  } else {
    s_.RunTillAbortedByUser = true;
    s_.NumberOfSamples = 0;
  }
  if (cfg_.NumberOfChannels > static_cast<std::int32_t>(cfg_.Channels.size())) {
    return Refuse(
        "The number of channels to sample is greater than the total available channels "
        "on the enabled boards.\r\r" +
            std::to_string(cfg_.Channels.size()) +
            " channels is available on the currently active boards. Go to advanced "
            "option if you want to view or change details about boards",
        TPromptKind::Error);
  }
  s_.NumberOfChannels = cfg_.NumberOfChannels;
  const auto& rules = cfg_.OutputRulesPumpControl;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    if (!rules[r].Enabled) continue;
    for (int which = 0; which < 2; ++which) {
      const bool byInput =
          which == 0 ? rules[r].PumpStartCtrlMethod == 1 : rules[r].PumpStopCtrlMethod == 1;
      const std::int32_t ch =
          which == 0 ? rules[r].PumpStartInpChannelNo : rules[r].PumpStopInpChannelNo;
      if (byInput && (ch > s_.NumberOfChannels || ch < 1)) {
        return Refuse("Output Rule No. " + std::to_string(r + 1) +
                          (which == 0 ? ": Input channel to start equipment ("
                                      : ": Input channel to stop equipment (") +
                          std::to_string(ch) +
                          ") is not sampled as the number of channels to sample is only " +
                          std::to_string(s_.NumberOfChannels) +
                          ".\r\rYou have to change the rule or chose to sample this channel.",
                      TPromptKind::Error);
      }
    }
  }
  if (s_.RunTillAbortedByUser) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
      if (!rules[r].Enabled) continue;
      if (rules[r].PumpStartCtrlMethod == 0 && rules[r].PumpStartTimeMode == 1) {
        return Refuse("Output Rule No. " + std::to_string(r + 1) +
                          ": Start equipment XX seconds before end of sampling is invalid when run "
                          "till aborted by user is selected.\r\rDisable this rule or select a "
                          "finite sample duration",
                      TPromptKind::Error);
      }
      if (rules[r].PumpStopCtrlMethod == 0 && rules[r].PumpStopTimeMode == 1) {
        return Refuse("Output Rule No. " + std::to_string(r + 1) +
                          ": Stop equipment XX seconds before end of sampling is invalid when run "
                          "till aborted by user is selected.\r\rDisable this rule or select a "
                          "finite sample duration",
                      TPromptKind::Error);
      }
    }
  }
  // A continuous series whose files follow each other at once splits them while the boards run.
  // A break, output rules (switched off at each file's end) or a trigger wait before each file
  // stop the boards between files.
  {
    bool anyRule = false;
    for (const auto& r : rules) anyRule = anyRule || r.Enabled;
    const auto& ds = cfg_.DelayedStartConfig;
    handover_ = cfg_.Mode == 2 && cfg_.EnableFileStoring && cfg_.DataFileFormat != 1 &&
                !s_.RunTillAbortedByUser && !(cfg_.AfterTestPause > 0) && !anyRule &&
                !(ds.Enabled && !ds.UseOnlyFirstTestBatchMode);
    files_.StartTest();
    if (handover_) s_.RunTillAbortedByUser = true;
  }
  // A step project made for another file would analyse every stored file with wrong settings.
  if (SetUpInteractive() && !CheckPostStepsFitTests()) return false;
  if (cfg_.EnableFileStoring && !PrepareFiles()) return false;

  // Rings.
  std::int32_t enabled = 0;
  for (const auto& r : rules) enabled += r.Enabled ? 1 : 0;
  s_.SoftwareBufferSize = ClampToInt32(ComputeSoftwareBufferSize(
      cfg_.SoftwareBufferAutomaticSize, cfg_.SoftwareBufferSize, s_.SampleFreq, s_.NumberOfSamples,
      s_.RunTillAbortedByUser, s_.NumberOfChannels + enabled));
  if (s_.SoftwareBufferSize < 1) {
    return Refuse("The sample buffer size must be at least 1.", TPromptKind::Error);
  }
  s_.NumberOfOutputRulesToStore = enabled;
  s_.Channels = cfg_.Channels;
  s_.OutputRulesPumpControl = rules;
  s_.DAQManufacturer = cfg_.DAQManufacturer;
  s_.DemoBoards = cfg_.DemoBoards;
  s_.DTBoards = cfg_.DTBoards;
  s_.NIBoards = cfg_.NIBoards;
  s_.AllocateRings();

  // Boards in use; only enabled rules count.
  const TBoardArray& boards = cfg_.DAQManufacturer == 0   ? cfg_.DemoBoards
                              : cfg_.DAQManufacturer == 1 ? cfg_.DTBoards
                                                          : cfg_.NIBoards;
  // The range marks every sampling path checks its raw values against.
  ChannelRangeMarks(s_.Channels, boards, rangeUpper_, rangeLower_);
  rangeUpper_.resize(static_cast<std::size_t>(s_.NumberOfChannels), HUGE_VAL);
  rangeLower_.resize(static_cast<std::size_t>(s_.NumberOfChannels), -HUGE_VAL);
  channelsOutOfRange_.assign(static_cast<std::size_t>(s_.NumberOfChannels), 0);
  const std::size_t B = std::max<std::size_t>(boards.size(), 1);
  sampleBufferPlace_.assign(B, 0);
  sampleNoBoards_.assign(B, 0);
  boardAD_.assign(B, false);
  boardsInUse_ = 0;
  for (std::int32_t c = 0; c < s_.NumberOfChannels; ++c) {
    const std::int32_t b = cfg_.Channels[c].BoardNo;
    if (b < 0 || static_cast<std::size_t>(b) >= boards.size()) {
      return Refuse("Channel " + std::to_string(c + 1) + " lies on a board that is not available.",
                    TPromptKind::Error);
    }
    if (!boardAD_[b]) ++boardsInUse_;
    boardAD_[b] = true;
  }
  for (const auto& r : rules) {
    if (!r.Enabled) continue;
    if (r.PumpStartCtrlMethod == 1)
      boardAD_[cfg_.Channels[r.PumpStartInpChannelNo - 1].BoardNo] = true;
    if (r.PumpStopCtrlMethod == 1)
      boardAD_[cfg_.Channels[r.PumpStopInpChannelNo - 1].BoardNo] = true;
  }
  useRulesOnBoard_.assign(B, false);
  if (enabled > 0) {
    for (std::size_t b = 0; b < B; ++b) {
      if (boardAD_[b]) {
        useRulesOnBoard_[b] = true;
        break;
      }
    }
  }

  channelNo_.assign(B, {});
  // Set from this test's boards at every start.
  useSyncStart_ = false;
  pacingInterval_ = 0;
  if (cfg_.DAQManufacturer == 2) {
    useSyncStart_ = cfg_.TriggerMode == "Hardware" && boardsInUse_ > 1;
    if (cfg_.TriggerMode == "Hardware" && !CheckNIFrequencyLimits()) return false;
  }

  // From here on every end goes through the end of a test.
  locked_ = true;
  ++boardStarts_;
  if (cfg_.DAQManufacturer == 0) {
    demo_ =
        sv_.DemoSeed ? std::make_unique<TDemoBoard>(sv_.DemoSeed) : std::make_unique<TDemoBoard>();
    demo_->InstallBoard(s_.SampleFreq);
  } else if (cfg_.DAQManufacturer == 1) {
    if (!InitDataTranslationBoards()) {
      EndWith(ae::HardwareError);
      return false;
    }
  } else if (!StartNationalInstruments()) {
    return false;
  }

  // Schedule of a later test of a series.
  timeToStartNextTest_ = Now();
  if (batchFileNo_ > 0 || batchFileNo_ == -3) {
    double pause = 0, duration = 0;
    if (batchFileNo_ == -3) {
      pause = cfg_.AfterTestPause;
      duration = cfg_.SampleDuration;
    } else {
      pause = cfg_.BatchList[batchFileNo_ - 1].AfterTestBreak;
      duration = cfg_.BatchList[batchFileNo_ - 1].SampleDuration;
    }
    timeToStartNextTest_ =
        timeStartLastTest_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double>(duration + pause));
    if (pause > 0 && Now() < timeToStartNextTest_) {
      phase_ = TRunPhase::ScheduleWait;
      if (notRecording_.empty()) {
        ScheduleStatus();
      } else {
        NotRecordingStatus();
      }
      return true;
    }
  }
  timeStartLastTest_ = timeToStartNextTest_;
  // The first test of a series makes the runner that every stored file of the series feeds.
  if (SetUpInteractive()) {
    if (postRunner_) {
      postRunner_->EndSeries();
      postSeries_.push_back(postRunner_);
    }
    postRunner_.reset();
    if (!postSteps_.empty()) {
      const TPostAnalysisService& service =
          sv_.PostAnalyses ? sv_.PostAnalyses : PostAnalysisServiceHook();
      // The runner's lines go to the acquisition log, beside the series' own.
      const std::string log = cfg_.LogFileName;
      postRunner_ = service.CreateRunner(postSteps_, [log](const std::string& line) {
        acquisition_log::AppendLines(log,
                                     {acquisition_log::MessageLine(std::chrono::system_clock::now(),
                                                                   "Post Analysis: ", line)});
      });
      if (postRunner_) postRunner_->ProtectProject(cfg_.PostAnalysesProject);
      if (postRunner_) postRunner_->ProtectLog(cfg_.LogFileName);
    }
  }
  const auto& ds = cfg_.DelayedStartConfig;
  if (ds.Enabled && (SetUpInteractive() || !ds.UseOnlyFirstTestBatchMode)) {
    return EnterDelayedWait();
  }
  return ContinueStart();
}

bool TAcquisitionRun::EnterDelayedWait() {
  const auto& ds = cfg_.DelayedStartConfig;
  phase_ = TRunPhase::DelayedWait;
  delayedWait_ = 0;
  delayedRounds_ = 0;
  SetStatus(batchFileNo_ < 0 ? "Waiting for trigger signal before starting test"
                             : "Waiting for trigger signal before starting test no. " +
                                   std::to_string(batchFileNo_ + 1));
  if (ds.TriggerType != 0 && ds.TriggerType != 1) {
    ShowOrLogMessage(SetUpInteractive(), "Error in delayed start configuration", TPromptKind::Error,
                     TPromptButtons::OK);
    EndWith(ae::HardwareError);
    return false;
  }
  return OpenTrigger();
}

bool TAcquisitionRun::PrepareFiles() {
  const bool continuous = cfg_.Mode == 2;
  if (cfg_.DataFileFormat == 1) {
    s_.DataFileType = "ASCII";
    s_.DataFileNames = cfg_.MultipleDataFileNames;
    if (s_.DataFileNames.empty())
      return Refuse("One or more of the inputs are not valid", TPromptKind::Information);
  } else {
    s_.DataFileType = cfg_.DataFileFormat == 2 ? "KVX" : "ASCII";
    const std::string ext = cfg_.DataFileFormat == 2 ? ".KVX" : ".dat";
    // A continuous file's name is made again when its recording begins (ContinueStart).
    s_.DataFileNames = {continuous ? files_.PeekName(cfg_.DataFile, ext) : cfg_.DataFile};
    for (auto& ch : cfg_.Channels) ch.DataFileNo = 0;
  }
  // Only a series' first test makes a missing folder (a batch's are made before its first);
  // later tests record only into the folders it found.
  if (batchFileNo_ == -1 || batchFileNo_ == -2) seriesFolders_.clear();
  if (batchFileNo_ == -1 || batchFileNo_ == -2 || batchFileNo_ == 0) {
    for (const auto& name : s_.DataFileNames) {
      const std::string why = EnsureFolder(name);
      if (!why.empty()) return Refuse("Error creating directory\r\r" + why, TPromptKind::Error);
      if (batchFileNo_ == -2) NoteSeriesFolder(name);
    }
  }
  if (batchFileNo_ == -1 && cfg_.ShowWarningOnFileOverWrite) {
    for (std::size_t i = 0; i < s_.DataFileNames.size(); ++i) {
      std::vector<std::string> names;
      if (i == 0 && cfg_.ZipCompressFiles) {
        names.push_back(fs::path(s_.DataFileNames[0]).replace_extension(".zip").string());
      }
      names.push_back(s_.DataFileNames[i]);
      for (const auto& n : names) {
        std::error_code ec;
        const std::string q = "The file " + n + " already exists! Do you want to overwrite it?";
        if (fs::exists(n, ec) &&
            sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNoCancel) !=
                TPromptAnswer::Yes) {
          return Refuse("", TPromptKind::Warning, q);
        }
      }
    }
  }
  std::string description;
  for (std::size_t i = 0; i < cfg_.TestDescription.size(); ++i) {
    if (i) description += "\r";
    description += cfg_.TestDescription[i];
  }
  s_.TestDescription = description;
  if (batchFileNo_ == -1) {
    const std::uintmax_t needed =
        EstimateNeededSpace(s_.DataFileType, s_.NumberOfChannels, s_.NumberOfSamples,
                            cfg_.ASCIINumberOfDecimalPlaces, cfg_.ASCIIStoreHeader);
    fs::path folder = fs::path(s_.DataFileNames[0]).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const std::uintmax_t free =
        sv_.FreeSpace ? sv_.FreeSpace(folder.string()) : fs::space(folder, ec).available;
    const std::string q =
        "Not enough free space on disk to store file\r\rFree space: " + FormatMegaBytes(free) +
        " MB\rNeeded space: " + FormatMegaBytes(needed) + " MB\r\rContinue anyway?";
    if (needed > free && sv_.Prompt->Ask(q, TPromptKind::Warning, TPromptButtons::YesNoCancel) !=
                             TPromptAnswer::Yes) {
      return Refuse("", TPromptKind::Warning, q);
    }
  }
  // Once the start's questions are answered, what an earlier series left in the folder that is
  // proven this program's and its writer gone is removed; the rest is named in the log.
  if (SetUpInteractive() && (cfg_.DataFileFormat == 2 || continuous)) {
    fs::path folder = fs::path(s_.DataFileNames[0]).parent_path();
    if (folder.empty()) folder = ".";
    const TSeriesLeftovers left = ClearSeriesLeftovers(folder.string(), cfg_.DataFileFormat == 2,
                                                       continuous, cfg_.ZipCompressFiles);
    if (!left.Lines.empty() && !cfg_.LogFileName.empty()) {
      std::vector<std::string> lines;
      for (const std::string& line : left.Lines)
        lines.push_back(
            acquisition_log::MessageLine(Now(), KindWord(TPromptKind::Information), line));
      acquisition_log::AppendLines(cfg_.LogFileName, lines);
    }
  }
  s_.ASCIIDelimiter = cfg_.ASCIIDelimiter;
  s_.ASCIIHeader = DefaultASCIIHeader();
  s_.ASCIIStoreHeader = cfg_.ASCIIStoreHeader;
  s_.ASCIIStoreTimeAsFirstColumn = cfg_.ASCIIStoreTimeAsFirstColumn;
  s_.ASCIIStoreIncludeCalibAndOffset = cfg_.ASCIIStoreIncludeCalibAndOffset;
  s_.ASCIINumberOfDecimalPlaces = cfg_.ASCIINumberOfDecimalPlaces;
  s_.ZipCompressFiles = cfg_.ZipCompressFiles;
  return true;
}

std::string TAcquisitionRun::RunningTestText() const {
  return batchFileNo_ < 0 ? "Running Test"
                          : "Running Test No. " + std::to_string(batchFileNo_ + 1) + "/" +
                                std::to_string(cfg_.BatchList.size());
}

bool TAcquisitionRun::ContinueStart() {
  SetStatus(RunningTestText());
  // Rule state and the all-off outputs.
  TOutputRuleContext ctx;
  ctx.State = &s_;
  ctx.Rules = &s_.OutputRulesPumpControl;
  ctx.Boards = cfg_.DAQManufacturer == 0   ? &s_.DemoBoards
               : cfg_.DAQManufacturer == 1 ? &s_.DTBoards
                                           : &s_.NIBoards;
  ctx.SampleNoBoards = &sampleNoBoards_;
  ctx.SampleBufferPlace = &sampleBufferPlace_;
  ctx.BoardADSystemNeedsToBeUsed = &boardAD_;
  ctx.AllBoardsStopped = &allBoardsStopped_;
  ctx.Writer = sv_.Outputs ? sv_.Outputs : boardOutputs_.get();
  if (cfg_.DAQManufacturer != 0) {
    ctx.LiveValue = [this](std::int32_t Channel, bool Calibrated, double& Value) {
      return LiveValue(Channel, Calibrated, Value);
    };
  }
  rules_.Reset(ctx);
  if (!s_.OutputRulesPumpControl.empty() && !rules_.WriteInitialOff()) {
    ShowOrLogMessage(SetUpInteractive(),
                     "Error writing the initial output values: " + rules_.TakeWriteError(),
                     TPromptKind::Error, TPromptButtons::OK);
    EndWith(ae::HardwareError);
    return false;
  }
  // Calibration functions, compiled once for the test.
  calibration_.Setup(s_.Channels, static_cast<std::size_t>(std::max(s_.NumberOfChannels, 0)));
  if (cfg_.EnableFileStoring) {
    if (cfg_.Mode == 2 && cfg_.DataFileFormat != 1) {
      s_.DataFileNames[0] =
          files_.TakeName(cfg_.DataFile, cfg_.DataFileFormat == 2 ? ".KVX" : ".dat");
    }
    // With post analyses the data files of an archive stay until their analyses have ended.
    s_.ZipKeepsDataFiles = s_.ZipCompressFiles && postRunner_ != nullptr;
    ProtectStoredFiles(s_.DataFileNames);
    const TDynamicVectorString named = s_.DataFileNames;
    files_.Open(FilePart());
    // Another series took the name meanwhile: the file went to the next free one.
    if (s_.DataFileNames != named) ProtectStoredFiles(s_.DataFileNames);
  }
  if (s_.CurrentError() >= 1) {
    EndWith(s_.CurrentError());
    return false;
  }
  phase_ = TRunPhase::Running;
  // After a time of not recording, the log and the status tell when recording began again.
  recordingAgain_ = !notRecording_.empty();
  notRecording_.clear();
  return StartPacing();
}

bool TAcquisitionRun::StartPacing() {
  largestBacklog_.store(0, std::memory_order_relaxed);
  for (auto& slot : fileBacklog_) slot.store(0, std::memory_order_relaxed);
  pacedTest_ = false;
  counterFreq_ = 0;
  if (cfg_.TriggerMode != "Hardware" &&
      (cfg_.SoftwareTrigger != "Manual" || sv_.PacingClock != nullptr)) {
    counterFreq_ = std::max<std::int64_t>(paceClock_->Frequency(), 0);
  }
  if (cfg_.TriggerMode == "Hardware") {
    return cfg_.DAQManufacturer == 1 ? StartDataTranslationHardware()
                                     : StartNationalInstrumentsHardware();
  }
  if (cfg_.SoftwareTrigger == "MMTimer") {
    pacingInterval_ = ClampToInt32(RoundToInt64Saturated(1000.0 / s_.SampleFreq));
    paceStartCount_ = -1;
    pacedScans_ = 0;
    timer_ = std::make_unique<TMMTimer>();
    timer_->OnTimer = [this](TMMTimer*) { SampleDueScans(); };
    timer_->SetInterval(pacingInterval_);
    try {
      timer_->SetEnabled(true);
    } catch (const std::exception& e) {
      ShowOrLogMessage(SetUpInteractive(), e.what(), TPromptKind::Error, TPromptButtons::OK);
      EndWith(ae::HardwareError);
      return false;
    }
  } else if (cfg_.SoftwareTrigger == "HPCounter") {
    // The demo board's late scans are caught up; a board read at the call must be on time.
    counter_ = std::make_unique<THighPerformanceCounterThread>(
        s_, [this] { Sample(); }, paceClock_, cfg_.DAQManufacturer == 0,
        [this](std::int64_t Scan, std::int64_t Backlog) { NotePacingBacklog(Scan, Backlog); });
  }
  // "Manual": the owner paces.
  pacedTest_ = timer_ != nullptr || counter_ != nullptr;
  return true;
}

void TAcquisitionRun::SampleDueScans() {
  if (s_.CurrentError() != 0) return;
  const std::int64_t now = paceClock_->Counter();
  if (paceStartCount_ < 0) paceStartCount_ = now;  // the first tick takes scan 0
  const std::int64_t period = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(pacingInterval_) * paceClock_->Frequency() / 1000);
  if (cfg_.DAQManufacturer != 0) {
    // A board read at the moment of the call: one scan a tick, on time. The schedule starts at
    // the first tick; a later tick that comes early by up to half a period (the first one was
    // late) leaves the scan to the next tick, and a scan more than a period late would be a
    // mistimed sample: the rate is too high.
    if (!s_.RunTillAbortedByUser && pacedScans_ >= s_.NumberOfSamples) return;
    std::int64_t dueAt = 0;
    if (__builtin_mul_overflow(pacedScans_, period, &dueAt) ||
        __builtin_add_overflow(dueAt, paceStartCount_, &dueAt)) {
      s_.RaiseError(ae::PaceError);
      return;
    }
    if (now < dueAt - period / 2) return;
    const std::int64_t late = now - dueAt;
    NotePacingBacklog(pacedScans_, std::max<std::int64_t>(0, late / period));
    if (late > period) {
      s_.RaiseError(ae::PaceError);
      return;
    }
    Sample();
    ++pacedScans_;
    return;
  }
  std::int64_t due = ScansDueAt(paceStartCount_, period, now);
  if (!s_.RunTillAbortedByUser) due = std::min(due, s_.NumberOfSamples);
  // The demo board's values belong to their scan number: ticks the timer thread missed (a busy
  // machine) leave scans due, and they are taken now, in order. Only a backlog the ring cannot
  // hold loses data: then the rate is too high.
  const std::int64_t backlog = due - pacedScans_ - 1;
  NotePacingBacklog(pacedScans_, backlog);
  if (backlog >= std::max<std::int64_t>(1, s_.SoftwareBufferSize)) {
    s_.RaiseError(ae::PaceError);
    return;
  }
  while (pacedScans_ < due && s_.CurrentError() == 0) {
    Sample();
    ++pacedScans_;
  }
}

bool TAcquisitionRun::ChannelOutOfRange(std::int32_t Channel) const {
  if (Channel < 0 || static_cast<std::size_t>(Channel) >= channelsOutOfRange_.size()) return false;
  return std::atomic_ref<std::uint8_t>(
             const_cast<std::uint8_t&>(channelsOutOfRange_[static_cast<std::size_t>(Channel)]))
             .load(std::memory_order_relaxed) != 0;
}

void TAcquisitionRun::NotePacingBacklog(std::int64_t Scan, std::int64_t Backlog) {
  if (Backlog > largestBacklog_.load(std::memory_order_relaxed))
    largestBacklog_.store(Backlog, std::memory_order_relaxed);
  // Files split without a stop are the run's scans in parts of NumberOfSamples.
  const std::int64_t file = handover_ && s_.NumberOfSamples > 0
                                ? std::max<std::int64_t>(Scan, 0) / s_.NumberOfSamples
                                : 0;
  std::atomic<std::int64_t>& slot = fileBacklog_[static_cast<std::size_t>(file) % kBacklogSlots];
  std::int64_t seen = slot.load(std::memory_order_relaxed);
  while (Backlog > seen && !slot.compare_exchange_weak(seen, Backlog, std::memory_order_relaxed)) {
  }
}

std::int64_t TAcquisitionRun::TakeFileBacklog(std::int64_t FirstScan) {
  const std::int64_t file = handover_ && s_.NumberOfSamples > 0
                                ? std::max<std::int64_t>(FirstScan, 0) / s_.NumberOfSamples
                                : 0;
  return fileBacklog_[static_cast<std::size_t>(file) % kBacklogSlots].exchange(
      0, std::memory_order_relaxed);
}

std::int64_t TAcquisitionRun::LargestPacingBacklog() const {
  if (counter_) return counter_->LargestBacklog();
  return largestBacklog_.load(std::memory_order_relaxed);
}

double TAcquisitionRun::Calibrate(std::int32_t c, double raw) {
  double v = raw;
  if (static_cast<std::size_t>(c) >= calibration_.Count() || !calibration_.Value(c, raw, v))
    s_.RaiseError(ae::CalibrationError);
  return v;
}

void TAcquisitionRun::CalibrateScans(std::int64_t FirstRow, std::int64_t Scans,
                                     const std::vector<std::int32_t>& ChannelList) {
  for (const std::int32_t c : ChannelList) {
    if (c < 0 || static_cast<std::size_t>(c) >= calibration_.Count()) {
      s_.RaiseError(ae::CalibrationError);
      return;
    }
  }
  if (!calibration_.CalibrateRows(s_.DataBuffer, s_.DataBufferIncludingCalibFunction, FirstRow,
                                  Scans, ChannelList))
    s_.RaiseError(ae::CalibrationError);
}

bool TAcquisitionRun::PaceCheck(std::int64_t SampleNo) {
  if (counterFreq_ <= 0) return true;
  const std::int64_t now = paceClock_->Counter();
  if (SampleNo == 0) {
    startInteruptCounterValue_ = now;
    return true;
  }
  // Counts per sample period, and the scans' time against the counter's: 0.5 % either way, with
  // a margin of one period late and two early. A late scan is a mistimed sample from the second
  // scan on; early ones are judged after the first second of scans.
  const double T = std::nearbyint(1.0 / s_.SampleFreq * static_cast<double>(counterFreq_));
  const double start = static_cast<double>(startInteruptCounterValue_);
  const double at = static_cast<double>(now);
  const bool judgeEarly = static_cast<double>(SampleNo) > s_.SampleFreq;
  if (at > start + static_cast<double>(SampleNo + 1) * 1.005 * T ||
      (judgeEarly && start + static_cast<double>(SampleNo - 2) * 0.9950248756218907 * T > at)) {
    s_.RaiseError(ae::PaceError);
    return false;
  }
  return true;
}

void TAcquisitionRun::Sample() {
  try {
    const std::int64_t sampleNo = s_.ReadSampleNo();
    // The demo board's values belong to their scan number, whenever they are read; any other
    // board is read now, so a scan read late would be a mistimed sample.
    if (cfg_.DAQManufacturer != 0 && !PaceCheck(sampleNo)) return;
    if (cfg_.DAQManufacturer == 2) {
      if (s_.CurrentError() == 0) GetNI_DataFromBuffer();
      return;
    }
    const std::int32_t n = s_.NumberOfChannels;
    for (std::int32_t c = 0; c < n && s_.CurrentError() == 0; ++c) {
      const auto& ch = s_.Channels[c];
      double raw = 0.0;
      if (demo_) {
        raw = demo_->GetSingleValue(ch.InterfacePoint, 1.0, sampleNo);
      } else {
        TDXDataTranslation& dt = *dtAD_[ch.BoardNo];
        dt.SetSubSystemElement(static_cast<std::uint32_t>(ch.SubSystemNo));
        raw = dt.GetSingleValue(ch.InterfacePoint, ch.Gain);
      }
      s_.DataBuffer.Store(sampleBufferPlace_[ch.BoardNo], c, raw);
      MarkRange(c, raw);
    }
    if (s_.CurrentError() != 0) return;
    for (std::int32_t c = 0; c < n; ++c) {
      const auto row = sampleBufferPlace_[s_.Channels[c].BoardNo];
      s_.DataBufferIncludingCalibFunction.Store(row, c, Calibrate(c, s_.DataBuffer.Load(row, c)));
    }
    if (s_.CurrentError() != 0) return;
    for (std::size_t b = 0; b < sampleNoBoards_.size(); ++b) {
      sampleNoBoards_[b] = sampleNo + 1;
      TAcquisitionRunState::BitCycle(sampleBufferPlace_[b], s_.SoftwareBufferSize);
    }
    s_.PublishSampleNo(sampleNo + 1);
    if (!s_.OutputRulesPumpControl.empty()) {
      rules_.ApplyOutputRules();
      ReportWriteError();
    }
  } catch (const std::exception& e) {
    s_.RaiseError(ae::HardwareError);
    QueueReport(e.what());
  } catch (...) {
    s_.RaiseError(ae::HardwareError);
    QueueReport("Unknown error while sampling");
  }
}

void TAcquisitionRun::QueueReport(const std::string& Text) {
  std::lock_guard<std::mutex> lock(reportMutex_);
  reports_.push_back(Text);
}

void TAcquisitionRun::DrainReports() {
  std::vector<std::string> reports;
  {
    std::lock_guard<std::mutex> lock(reportMutex_);
    reports.swap(reports_);
  }
  for (const auto& r : reports) {
    ShowOrLogMessage(RunTimeInteractive(), r, TPromptKind::Error, TPromptButtons::OK);
  }
}

void TAcquisitionRun::CheckNormalEnd() {
  if (!s_.RunTillAbortedByUser && s_.ReadSampleNo() >= s_.NumberOfSamples) {
    std::int32_t expected = ae::Running;
    s_.Error.compare_exchange_strong(expected, ae::Idle);
  }
}

void TAcquisitionRun::Tick() {
  // A box of this tick is open and its event loop ticks again: the step under way finishes
  // first.
  if (ticking_) return;
  ticking_ = true;
  struct TTickDone {
    bool& Flag;
    ~TTickDone() { Flag = false; }
  } tickDone{ticking_};
  // The machine stays awake from the start of a series to its end, whichever phase ends it.
  struct TKeepAwakeAfterTick {
    TAcquisitionRun& Run;
    ~TKeepAwakeAfterTick() { Run.UpdateKeepAwake(); }
  } keepAwakeAfterTick{*this};
  DrainReports();
  TryLogAgain();
  switch (phase_) {
    case TRunPhase::Idle:
      return;
    case TRunPhase::ScheduleWait:
      if (s_.CurrentError() != 0) {
        BeginFinish();
      } else if (Now() < timeToStartNextTest_) {
        // After a failed test the status keeps telling why nothing is recorded until the try.
        if (notRecording_.empty()) {
          ScheduleStatus();
        } else {
          NotRecordingStatus();
        }
      } else {
        timeStartLastTest_ = timeToStartNextTest_;
        const auto& ds = cfg_.DelayedStartConfig;
        if (ds.Enabled && !ds.UseOnlyFirstTestBatchMode) {
          EnterDelayedWait();
        } else {
          ContinueStart();
        }
      }
      return;
    case TRunPhase::DelayedWait:
      DelayedStartRound();
      return;
    case TRunPhase::Running:
      NoteContinuousGap();
      NoteRecordingAgain();
      if (handover_) files_.Advance(kOpenAheadSeconds);
      if (s_.CurrentError() == 0) CheckNormalEnd();
      if (s_.CurrentError() != 0) BeginFinish();
      return;
    case TRunPhase::FinishOutputs:
      FinishOutputsStep();
      return;
    case TRunPhase::FinishStore:
      FinishStoreStep();
      return;
    case TRunPhase::PauseBeforeNext:
      if (s_.CurrentError() == ae::UserStop || s_.CurrentError() == ae::WindowClosed ||
          stopRequested_ || closeRequested_) {
        // A stop during the pause ends the series as a user abort; nothing is released twice.
        CompleteFinish();
      } else if (std::chrono::steady_clock::now() < waitUntil_) {
        if (!notRecording_.empty()) NotRecordingStatus();
      } else {
        s_.Error.store(ae::Running);
        phase_ = TRunPhase::Idle;
        // A start that failed once its boards were touched has ended its test (and, as the last
        // of a batch, the series) through the end of a test already.
        const std::int32_t finished = testsFinished_;
        if (!GuardedStartTest(false) && phase_ == TRunPhase::Idle && testsFinished_ == finished) {
          // Refused before any board was touched: the series ends like a user abort.
          s_.Error.store(ae::UserStop);
          released_ = true;
          phase_ = TRunPhase::FinishStore;
          CompleteFinish();
        }
      }
      return;
  }
}

void TAcquisitionRun::NoteRecordingAgain(const std::optional<TScanTime>& Known) {
  const std::int64_t taken = s_.ReadSampleNo();
  if (!testFirstScanAt_ && taken > 0 && s_.SampleFreq > 0) {
    testFirstScanAt_ =
        Now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(taken - 1) / s_.SampleFreq));
  }
  if (!recordingAgain_ || !testFirstScanAt_) return;
  // The first scan's time as the test's file gives it in its header; a test that stores no file
  // with a header has the clock's estimate.
  std::optional<TScanTime> again = Known;
  if (!again && cfg_.EnableFileStoring && files_.InWork() && files_.FileFirstScan() == 0)
    again = files_.InWork()->SampledOn();
  const bool header = cfg_.EnableFileStoring && (cfg_.DataFileFormat == 2 || cfg_.ASCIIStoreHeader);
  // Its thread gives the time once its header has it; the test's end gives it in any case.
  if (!again && header && phase_ == TRunPhase::Running) return;
  if (!again) again = TScanTime::Of(*testFirstScanAt_);
  recordingAgain_ = false;
  const std::string text =
      RecordingAgainText(*again, lastStoredAt_ ? *lastStoredAt_ : TScanTime::Of(seriesStartAt_),
                         !lastStoredAt_, TScanTime::Of(Now()));
  acquisition_log::AppendLines(
      cfg_.LogFileName,
      {acquisition_log::MessageLine(Now(), KindWord(TPromptKind::Information), text)});
  // The status says it until the next file.
  SetStatus(RunningTestText() + ". " + text);
}

void TAcquisitionRun::NoteLastStored(const TSeriesFileEnd& File) {
  if (File.Stored <= 0 || !File.SampledOn || !(s_.SampleFreq > 0)) return;
  const TScanTime last =
      File.SampledOn->After(static_cast<double>(File.Stored - 1) / s_.SampleFreq);
  if (!lastStoredAt_ || last.UnixMs() > lastStoredAt_->UnixMs()) lastStoredAt_ = last;
}

void TAcquisitionRun::NoteContinuousGap() {
  if (cfg_.Mode != 2 || firstScanAt_) return;
  const std::int64_t taken = s_.ReadSampleNo();
  if (taken <= 0 || !(s_.SampleFreq > 0)) return;
  firstScanAt_ = std::chrono::steady_clock::now() -
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(static_cast<double>(taken - 1) / s_.SampleFreq));
  if (!previousLastScanAt_) return;
  // Each file of a continuous series is a test of its own: its boards and pacing start anew
  // after the previous file is closed, so no scans are taken in between. The log says how long.
  const double gap = std::chrono::duration<double>(*firstScanAt_ - *previousLastScanAt_).count();
  const std::string name =
      s_.DataFileNames.empty() ? std::string() : fs::path(s_.DataFileNames[0]).filename().string();
  acquisition_log::AppendLines(
      cfg_.LogFileName, {acquisition_log::MessageLine(
                            Now(), KindWord(TPromptKind::Information),
                            "No scans are taken between two files of a continuous series: " +
                                (name.empty() ? std::string("this file") : name) + " starts " +
                                FloatToStrFixed(std::max(gap, 0.0), 2) +
                                " s after the last scan of the previous file.")});
}

void TAcquisitionRun::DelayedStartRound() {
  const auto& ds = cfg_.DelayedStartConfig;
  (void)ds;
  ++delayedRounds_;
  if (delayedWait_ == 0 && s_.CurrentError() <= 0) {
    bool fired = false;
    if (!TriggerFired(fired)) return;  // abandoned
    if (fired) delayedWait_ = 1;
  }
  if (delayedWait_ == 0 && s_.CurrentError() <= 0) return;
  CloseTrigger();
  DelayedWaitOver();
  if (triggerFreedBoards_) {
    // The inputs released for an analog trigger are initialised again.
    triggerFreedBoards_ = false;
    if (s_.CurrentError() <= 0 && delayedWait_ != 2 && !InitDataTranslationBoards()) {
      EndWith(ae::HardwareError);
      return;
    }
  }
  if (delayedWait_ == 2) s_.RaiseError(ae::UserStop);
  if (s_.CurrentError() > 0) {
    BeginFinish();
    return;
  }
  timeStartLastTest_ = timeToStartNextTest_;
  ContinueStart();
}

void TAcquisitionRun::EndWith(std::int32_t Code) {
  if (Code > 0) s_.RaiseError(Code);
  BeginFinish();
}

void TAcquisitionRun::StopPacing() {
  const bool paced = timer_ != nullptr || counter_ != nullptr;
  if (timer_) timer_->SetEnabled(false);
  if (counter_) {
    counter_->Join();
    largestBacklog_.store(counter_->LargestBacklog(), std::memory_order_relaxed);
  }
  timer_.reset();
  counter_.reset();
  // The line of the test's last file is logged once that file is known (a file opened ahead may
  // have become it).
  if (!paced || cfg_.TriggerMode == "Hardware") pacedTest_ = false;
}

void TAcquisitionRun::LogFileBacklog(const TDynamicVectorString& Names, std::int64_t Backlog,
                                     bool EndsTest) {
  if (cfg_.LogFileName.empty() || !pacedTest_) return;
  const std::int64_t ring = s_.SoftwareBufferSize;
  const bool pastHalf = Backlog > 0 && 2 * Backlog > ring;
  if (!EndsTest && !pastHalf) return;
  const double ms = s_.SampleFreq > 0 ? 1000.0 * static_cast<double>(Backlog) / s_.SampleFreq : 0;
  const std::string name = cfg_.EnableFileStoring && !Names.empty()
                               ? fs::path(Names[0]).filename().string() + ": "
                               : std::string();
  acquisition_log::AppendLines(
      cfg_.LogFileName,
      {acquisition_log::MessageLine(
          Now(), KindWord(pastHalf ? TPromptKind::Warning : TPromptKind::Information),
          name + "Largest backlog of the software pacing: " + std::to_string(Backlog) +
              " scans due but not yet taken (" + FloatToStrFixed(ms, 0) + " ms at " +
              Num(s_.SampleFreq) + " Hz)" +
              (pastHalf ? ", more than half the ring of " + std::to_string(ring) + " scans"
                        : std::string()))});
}

void TAcquisitionRun::BeginFinish() {
  TNesting nest(*this);
  StopPacing();
  if (phase_ == TRunPhase::Running) NoteRecordingAgain();
  if (cfg_.Mode == 2) {
    NoteContinuousGap();
    // The last scan of this file, from its first one and the scans taken.
    previousLastScanAt_.reset();
    if (firstScanAt_ && s_.SampleFreq > 0 && s_.ReadSampleNo() > 0) {
      previousLastScanAt_ =
          *firstScanAt_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(
                                  static_cast<double>(s_.ReadSampleNo() - 1) / s_.SampleFreq));
    }
    firstScanAt_.reset();
  }
  SetStatus("Stopping Acquisition Hardware");
  if (cfg_.TriggerMode == "Hardware") {
    for (std::size_t b = 0; b < dtAD_.size(); ++b) {
      if (!dtAD_[b] || b >= boardAD_.size() || !boardAD_[b]) continue;
      try {
        dtAD_[b]->Stop();
      } catch (...) {
        // The remaining boards are still stopped.
      }
    }
  }
  StopNationalInstrumentsInputs();
  CloseTrigger();
  allBoardsStopped_ = true;
  DrainReports();
  phase_ = TRunPhase::FinishOutputs;
  FinishOutputsStep();
}

void TAcquisitionRun::FinishOutputsStep() {
  if (!s_.OutputRulesPumpControl.empty() && !rules_.OldPumpStatus().empty()) {
    SetStatus("Waiting for output rules to turn off external equipment");
    rules_.ApplyOutputRules();
    const std::string werr = rules_.TakeWriteError();
    if (!werr.empty()) {
      ShowOrLogMessage(SetUpInteractive() || batchFileNo_ == -1, "Error writing output: " + werr,
                       TPromptKind::Error, TPromptButtons::OK);
      // Outputs that could not be written are tried again at the next tick, a bounded number
      // of times.
      if (rules_.WriteFailures() < 50) return;
    } else if (rules_.AnyOutputOn()) {
      return;  // a rule started after the end runs until its own stop
    }
  }
  ReleaseTestObjects();
  phase_ = TRunPhase::FinishStore;
  FinishStoreStep();
}

void TAcquisitionRun::ReleaseTestObjects() {
  if (released_) return;
  released_ = true;
  SetStatus("Releasing Acquisition Hardware");
  demo_.reset();
  FreeDataTranslationBoards();
  FreeNationalInstrumentsBoards();
  SetStatus("Releasing Compiled Calibration Functions");
  calibration_.Clear();
}

void TAcquisitionRun::FinishStoreStep() {
  status_ = "Waiting for store data to complete";
  statusParts_ = {{status_, TStatusPriority::Subject}};
  if (!files_.AllFinished()) return;
  CompleteFinish();
}

void TAcquisitionRun::NoteSeriesFolder(const std::string& FileName) {
  const std::string path = fs::path(FileName).parent_path().string();
  for (const TDataFolder& f : seriesFolders_)
    if (f.Path == path) return;
  if (std::optional<TDataFolder> folder = FindDataFolder(path)) seriesFolders_.push_back(*folder);
}

TStoringThread::TFilePart TAcquisitionRun::FilePart() const {
  TStoringThread::TFilePart part;
  // The folders of this test's files, as the series' first test found them.
  std::vector<TDataFolder> folders;
  for (const std::string& name : s_.DataFileNames) {
    const std::string path = fs::path(name).parent_path().string();
    for (const TDataFolder& f : seriesFolders_)
      if (f.Path == path) folders.push_back(f);
  }
  if (!folders.empty()) {
    part.FolderLost = [folders] {
      for (const TDataFolder& f : folders) {
        std::string lost = DataFolderLost(f);
        if (!lost.empty()) return lost;
      }
      return std::string();
    };
  }
  part.FirstScan = files_.FileFirstScan();
  part.Scans = handover_ ? s_.NumberOfSamples : 0;
  part.RangeUpper = rangeUpper_;
  part.RangeLower = rangeLower_;
  part.Exclusive = cfg_.Mode == 2 && cfg_.DataFileFormat != 1;
  // A continuous series survives a file that cannot be made (it tries again), not one cut short:
  // a file without room on disk is not made.
  part.RoomOrFail = cfg_.Mode == 2;
  // A file of a continuous series is whole without its archive: the run reports a zip that
  // cannot be written and hands the file over unzipped.
  part.ZipFailureIsOwners = cfg_.Mode == 2;
  return part;
}

void TAcquisitionRun::ProtectStoredFiles(const TDynamicVectorString& Names) {
  if (!postRunner_ || Names.empty()) return;
  // The files a test stores (and the archive that replaces them) are out of reach of the
  // series' post analyses while the runner works on the files before.
  TDynamicVectorString files = Names;
  if (s_.ZipCompressFiles) files.push_back(fs::path(Names[0]).replace_extension(".zip").string());
  postRunner_->ProtectDataFiles(files);
}

void TAcquisitionRun::FileSplit(const TDynamicVectorString& Names, std::int64_t FirstScan,
                                bool Running) {
  LogFileBacklog(Names, TakeFileBacklog(FirstScan), false);
  ++testsFinished_;  // its scans are all taken; its thread closes it
  if (!Running) return;
  // The rows' colours tell the running file.
  for (auto& flag : channelsOutOfRange_)
    std::atomic_ref<std::uint8_t>(flag).store(0, std::memory_order_relaxed);
  batchFileNo_ = -3;
  timeStartLastTest_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(cfg_.SampleDuration));
  SetStatus("Running Test");
}

void TAcquisitionRun::FileClosed(const TSeriesFileEnd& File, std::int32_t Error) {
  // Its code has stopped the series' running file too; the log names the file that failed.
  if (!File.Error.empty()) {
    ShowOrLogMessage(false, TSeriesFiles::FailureText(File), TPromptKind::Error,
                     TPromptButtons::OK);
  }
  // The first file of a test that records again is told by its header's time.
  if (recordingAgain_ && File.FirstScan == 0) NoteRecordingAgain(File.SampledOn);
  NoteLastStored(File);
  EndOfFile(File, File.Clipped, Error, false, File.Error);
  SendCriticalErrorEMail();
}

void TAcquisitionRun::EndOfFile(const TSeriesFileEnd& File,
                                const std::vector<std::uint8_t>& Clipped, std::int32_t Error,
                                bool SeriesEnds, const std::string& Why) {
  const TDynamicVectorString& Names = File.Names;
  const bool stored = cfg_.EnableFileStoring && !Names.empty();
  const std::string fileName = stored ? fs::path(Names[0]).filename().string() : std::string();
  // A whole file whose archive could not be written keeps its data files unzipped; it is
  // handed over as such.
  const bool unzipped = !File.ZipError.empty();
  if (stored && unzipped) {
    ShowOrLogMessage(false,
                     fileName + ": " + File.ZipError +
                         (Error == ae::Idle && postRunner_
                              ? "; the file is whole and goes to the post analyses unzipped"
                              : std::string()),
                     TPromptKind::Error, TPromptButtons::OK);
  }
  if (stored && sv_.AddRecentFile) {
    const fs::path main = Names[0];
    sv_.AddRecentFile(cfg_.ZipCompressFiles && !unzipped
                          ? fs::path(main).replace_extension(".zip").string() + "\\" +
                                main.filename().string()
                          : main.string());
  }
  // Every file of a series counts once: whole (handed over), stopped, or cut short by a failure
  // of its own (kept, named, not analysed). One that failed before its first scan left nothing.
  if (stored && batchFileNo_ != -1) {
    const std::string cut = files_.Count(File, Error, MessageOnOneLine(Why));
    // The failure itself is reported (and counted) already; this line tells what it left.
    if (!cut.empty()) {
      acquisition_log::AppendLines(
          cfg_.LogFileName,
          {acquisition_log::MessageLine(Now(), KindWord(TPromptKind::Warning), cut)});
    }
  }
  // Out-of-range channels of this file: one warning line in the log per affected test, which
  // names the test's file.
  const std::string file = cfg_.EnableFileStoring && !Names.empty()
                               ? fs::path(Names[0]).filename().string()
                               : std::string();
  std::string T, channels;
  for (std::size_t c = 0; c < Clipped.size(); ++c) {
    if (Clipped[c] == 0) continue;
    showOutOfRange_ = true;
    if (!T.empty()) {
      T += "," + std::to_string(c + 1);
      channels += "," + std::to_string(c + 1);
      continue;
    }
    channels = std::to_string(c + 1);
    if (batchFileNo_ == -1) {
      T = channels;
    } else if (cfg_.Mode == 2) {
      T = "\rTest " + file + ": ch:" + channels;
    } else {
      T = "\rTest No. " + std::to_string(batchFileNo_ + 1) +
          (file.empty() ? std::string() : " (" + file + ")") + ": ch:" + channels;
    }
  }
  if (batchFileNo_ != -1 && showOutOfRange_ && !T.empty()) {
    ShowOrLogMessage(false, T + " has been out of range during this file", TPromptKind::Warning,
                     TPromptButtons::OK);
  } else if (batchFileNo_ == -1 && !T.empty() && !cfg_.LogFileName.empty()) {
    // A single test reports in its closing box; the log keeps the record too (not counted
    // among the series' logged errors, which a single test does not have).
    acquisition_log::AppendLines(
        cfg_.LogFileName, {acquisition_log::MessageLine(
                              Now(), KindWord(TPromptKind::Warning),
                              "Test" + (file.empty() ? std::string() : " " + file) +
                                  ": ch:" + channels + " has been out of range during this file")});
  }
  // Only this file's text is kept: in a series each clipped file logs its line and counts among
  // the logged errors, so the closing box names that count and the log, and a series without end
  // keeps no text of every file.
  outOfRange_ = T;
  // The channel list of a series ends its own line before " has been out of range".
  if ((showOutOfRange_ && cfg_.Mode == 1 &&
       batchFileNo_ == static_cast<std::int32_t>(cfg_.BatchList.size()) - 1) ||
      (batchFileNo_ != -1 && Error > 0))
    outOfRange_ += "\r";
  // A completed file goes to the series' runner (a failed one does not) before any closing box:
  // an unattended series has its last file analysed without a click.
  const std::string failed = TSeriesFiles::Finish(
      File, Error == ae::Idle, cfg_.EnableFileStoring ? postRunner_.get() : nullptr, SeriesEnds);
  if (!failed.empty()) ShowOrLogMessage(false, failed, TPromptKind::Error, TPromptButtons::OK);
}

std::string TAcquisitionRun::SummaryDetail() const {
  if (noCriticalErrors_ > 0) {
    const std::string unlogged = UnloggedText("\r");
    return std::to_string(noCriticalErrors_) +
           " critical errors occurred during script see log file for detail (" + cfg_.LogFileName +
           ")." + (unlogged.empty() ? std::string() : "\rBut " + unlogged);
  }
  return "Channel: " + outOfRange_ + " has been out of range during the sampling process";
}

void TAcquisitionRun::CompleteFinish() {
  TNesting nest(*this);
  // A file opened ahead whose first scan was taken before the stop is the running file; one
  // that holds nothing has removed itself. The files before, still being closed, end first.
  files_.SettleAtEnd();
  const std::int64_t fileFirstScan = files_.FileFirstScan();
  const std::string& nextFailure = files_.NextFailure();
  // The test's last file, now known, and its largest pacing backlog (once: a stop during the
  // pause after the test ends it again).
  if (phase_ != TRunPhase::PauseBeforeNext)
    LogFileBacklog(s_.DataFileNames, TakeFileBacklog(fileFirstScan), true);
  // A test whose start ended before its file was made stored nothing: its end names no file
  // (neither counted nor a recent file).
  TSeriesFileEnd file;
  if (files_.InWork()) {
    file = files_.TakeInWork(s_.DataFileNames, fileFirstScan);
    storingCpu_ = file.CpuSeconds;
    storedScans_ = fileFirstScan + file.Stored;
  }
  const std::string& storingError = file.Error;
  std::vector<std::uint8_t>& storingClipped = file.Clipped;
  const std::int64_t fileStored = file.Stored;
  const std::int32_t error = s_.CurrentError();
  if (phase_ != TRunPhase::PauseBeforeNext) {
    // Recording again, not yet told while the file's header lacked its time, is told now.
    if (recordingAgain_) NoteRecordingAgain(fileFirstScan == 0 ? file.SampledOn : std::nullopt);
    // The time of the series' last scan stored, from which a time of not recording is counted:
    // as the file's header gives it, else estimated from the clock.
    if (file.SampledOn) {
      NoteLastStored(file);
    } else if (testFirstScanAt_ && s_.SampleFreq > 0) {
      const std::int64_t stored =
          !cfg_.EnableFileStoring ? s_.ReadSampleNo() : std::max<std::int64_t>(storedScans_, 0);
      if (stored > 0) {
        lastStoredAt_ = TScanTime::Of(
            *testFirstScanAt_ +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(static_cast<double>(stored - 1) / s_.SampleFreq)));
      }
    }
  }
  // Stop Sampling ends the series also when a failure's code was raised before it.
  const bool seriesEnds =
      (cfg_.Mode == 1 && batchFileNo_ == static_cast<std::int32_t>(cfg_.BatchList.size()) - 1) ||
      error == ae::UserStop || batchFileNo_ == -1 || error == ae::WindowClosed || closeRequested_ ||
      stopRequested_;
  // The running file of a test ended because the next file could not be made holds all its
  // scans: it is a complete file (analysed), whatever the test's code.
  const bool wholeBeforeFailure = handover_ && files_.WholeBeforeFailure(file);
  ++testsFinished_;
  if (phase_ != TRunPhase::PauseBeforeNext) {
    s_.RunTillAbortedByUser = false;
    if (SetUpInteractive()) showOutOfRange_ = false;
    // A file split without a stop has the clipped channels of its own scans; any other test
    // those of the test.
    std::vector<std::uint8_t> clipped;
    if (handover_) {
      clipped = std::move(storingClipped);
    } else {
      clipped.assign(channelsOutOfRange_.size(), 0);
      for (std::size_t c = 0; c < clipped.size(); ++c)
        clipped[c] = ChannelOutOfRange(static_cast<std::int32_t>(c)) ? 1 : 0;
    }
    std::string text = StopCodeText(error, cfg_.TriggerMode == "Hardware");
    // The storing thread's own reason names the file and the cause (a full disk, a missing
    // folder, scans overwritten).
    const bool storingCode =
        error == ae::StoringTooSlow || error == ae::DataFileNotCreated || error == ae::WriteError;
    if (!text.empty() && storingCode && !storingError.empty()) {
      text += "\r\r" + storingError;
      if (fileStored > 0 && error != ae::DataFileNotCreated) {
        text += "\r\r" + std::to_string(fileStored) + " scans were stored and can be read.";
      }
    }
    EndOfFile(file, clipped, wholeBeforeFailure ? ae::Idle : error, seriesEnds,
              storingError.empty() ? text.substr(0, text.find('\r')) : storingError);
    // A series that goes on after a failed test records nothing until its next try: the status
    // says why meanwhile.
    if (!seriesEnds && error > 0 && !stopRequested_) {
      notRecording_ = !nextFailure.empty()    ? nextFailure
                      : !storingError.empty() ? storingError
                                              : text.substr(0, text.find('\r'));
      if (notRecording_.empty())
        notRecording_ = "the test ended with error " + std::to_string(error);
    }
    if (!nextFailure.empty()) {
      // The next file of the series could not be made; the running one was recorded to its end.
      const std::string running = s_.DataFileNames.empty()
                                      ? std::string()
                                      : fs::path(s_.DataFileNames[0]).filename().string();
      const std::string failure = "The next file of the series could not be made: " + nextFailure;
      const std::string whole = handover_ && fileStored >= s_.NumberOfSamples
                                    ? "\r\r" + running + " was recorded to its end (" +
                                          std::to_string(fileStored) + " scans)."
                                    : std::string();
      if (!text.empty() && storingCode) {
        text += "\r\r" + failure + whole;
      } else {
        // A stop came first: the failure is on record all the same.
        ShowOrLogMessage(false, failure + whole, TPromptKind::Error, TPromptButtons::OK);
      }
    }
    // A stop given while a failure was ending the test: the failure is logged, and the series
    // ends as stopped by the user.
    std::int32_t endCode = error;
    if (stopRequested_ && error > 0 && error != ae::UserStop && error != ae::WindowClosed &&
        batchFileNo_ != -1) {
      if (!text.empty()) ShowOrLogMessage(false, text, TPromptKind::Error, TPromptButtons::OK);
      text.clear();
      endCode = ae::UserStop;
    }
    const std::string detail = SummaryDetail();
    if (!text.empty() && !seriesEnds) {
      ShowOrLogMessage(false, text, TPromptKind::Error, TPromptButtons::OK);
    }
    if (seriesEnds) {
      // The series' end is on record and in the status before any box waits for a click: an
      // unattended end leaves a closed log and a true status whether or not anyone answers.
      if (!text.empty() && !cfg_.LogFileName.empty()) {
        acquisition_log::AppendLines(
            cfg_.LogFileName,
            {acquisition_log::MessageLine(Now(), KindWord(TPromptKind::Error), text)});
      }
      EndSeries(endCode, text);
      if (endCode == ae::Idle) {
        if (sv_.Sounds) sv_.Sounds->PlayFinishSound(true, cfg_.PlaySoundOnSuccesfullyFinish);
        const std::string post = PostAnalysesBoxLine();
        if (showOutOfRange_ || noCriticalErrors_ != 0) {
          Tell("Sampling finished\r" + detail + (post.empty() ? std::string() : "\r" + post),
               TPromptKind::Warning);
        } else if (!post.empty()) {
          Tell("Sampling finished\r" + post, TPromptKind::Warning);
        } else {
          Tell("Sampling finished successfully", TPromptKind::Information);
        }
      }
      if (endCode > 0 && sv_.Sounds) {
        sv_.Sounds->PlayFinishSound(false, cfg_.PlaySoundOnUnsuccesfullyFinish);
      }
      if (endCode == ae::UserStop) TellUserStop(showOutOfRange_ || noCriticalErrors_ != 0, detail);
      if (!text.empty() && !unattended_) AskClosingBox(text, TPromptKind::Error);
    }
  }
  if (!seriesEnds) {
    if (phase_ != TRunPhase::PauseBeforeNext) {
      SendCriticalErrorEMail();
      waitUntil_ = std::chrono::steady_clock::now() +
                   (error > 0 ? sv_.FailurePause : std::chrono::milliseconds(0));
      phase_ = TRunPhase::PauseBeforeNext;
      if (!notRecording_.empty()) NotRecordingStatus();
      return;
    }
  }
  if (phase_ == TRunPhase::PauseBeforeNext && error == ae::UserStop) {
    // A stop during the pause: the user abort report of the series' end.
    EndSeries(error);
    if (sv_.Sounds) sv_.Sounds->PlayFinishSound(false, cfg_.PlaySoundOnUnsuccesfullyFinish);
    const bool warn = showOutOfRange_ || noCriticalErrors_ != 0;
    if (warn && !outOfRange_.empty() && outOfRange_.back() != '\r') outOfRange_ += "\r";
    TellUserStop(warn, SummaryDetail());
  } else if (phase_ == TRunPhase::PauseBeforeNext) {
    EndSeries(error);
  }
  locked_ = false;
  phase_ = TRunPhase::Idle;
  notRecording_.clear();
  unattended_ = false;
  SendCriticalErrorEMail();
}
