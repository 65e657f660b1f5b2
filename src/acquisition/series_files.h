#pragma once
// The data files of a run's tests, from their names to their hand-over: the file in work, the
// next file of a continuous series opened ahead of its first scan, the files whose scans are all
// taken and whose threads close (and zip) them, and what each one leaves once its thread has
// finished: handed to the series' post analyses, or named with the reason it is not.
//
// A file that holds every scan it was planned for is whole, whatever failed around it: a zip
// that cannot be written (a full disk, a read-only folder, no descriptor left) keeps its data
// files unzipped, and the file is handed over all the same. A file cut short by a failure of its
// own is not analysed; the log names it with its scans and the reason, and the series' count of
// files not analysed holds it. Every file of a series ends in exactly one count.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "acquisition/storing_thread.h"
#include "acquisition/unique_file_name.h"
#include "analysis/shared/post_analysis_service.h"
#include "types/dynamic_arrays.h"

// How a data file ended, taken from its storing thread once that has finished.
struct TSeriesFileEnd {
  TDynamicVectorString Names;  // the data files (the KVX header, or the ASCII files)
  std::int64_t FirstScan = 0;  // the run's number of its first scan
  std::int64_t Stored = 0;     // scans written
  std::string Error;           // the thread's own failure; "" when it had none
  std::string ZipError;        // the archive could not be written: the data files stay unzipped
  TDynamicVectorString Kept;   // data files beside a complete archive, deleted once analysed
  std::vector<std::uint8_t> Clipped;
  double CpuSeconds = 0.0;
  bool Zipped = false;
  std::optional<TScanTime> SampledOn;  // its first scan's time as its header gives it
};

// What the files of a series came to; each file counts once.
class TSeriesFileTally {
 public:
  // A file handed to the post analyses (or, without them, stored whole); Unzipped: its archive
  // could not be written.
  void Whole(bool Unzipped);
  // A file a stop ended before its planned end.
  void Stopped() { ++stopped_; }
  // A file cut short by a failure of its own: not analysed.
  void CutShort(const std::string& Name);
  std::size_t CutShortCount() const { return cut_.size(); }
  std::size_t Files() const { return whole_ + stopped_ + cut_.size(); }
  // "Files of the series: 14 stored: 12 whole (1 kept unzipped, its zip archive could not be
  // written), 1 stopped, 1 cut short by a failure and not analysed (t014.dat)"; "" when no file
  // was stored.
  std::string Text() const;
  void Clear() { *this = TSeriesFileTally{}; }

 private:
  std::size_t whole_ = 0;
  std::size_t unzipped_ = 0;
  std::size_t stopped_ = 0;
  std::vector<std::string> cut_;
};

class TSeriesFiles {
 public:
  // Creates a data file (::open's arguments and result, errno set on failure).
  using TOpen = std::function<int(const char* Name, int Flags, mode_t Mode)>;
  // What the run supplies to the life cycle of a series split without a stop.
  struct THooks {
    // The settings of a file of the series; its first scan, names and start are set here.
    std::function<TStoringFilePart()> Part;
    // Where the series' files go and their extension (".dat", ".KVX").
    std::function<std::string()> Folder;
    std::function<std::string()> Ext;
    // The names of a file about to be opened (the series' post analyses keep off them).
    std::function<void(const TDynamicVectorString& Names)> Protect;
    // The file in work (its names and first scan) has all its scans and the next file took its
    // place; Running: the series records on (false: the end of a test).
    std::function<void(const TDynamicVectorString& Names, std::int64_t FirstScan, bool Running)>
        Split;
    // A file split off has been closed by its thread: the run reports its end. Error: its code
    // (0 for a whole file).
    std::function<void(const TSeriesFileEnd& File, std::int32_t Error)> Closed;
  };
  // How a file ended for the series' summary, from its code (0: whole).
  enum class TOutcome { Whole, Stopped, CutShort, Nothing };
  // A file opened ahead, or the file in work of a series split without a stop.
  struct TFile {
    std::unique_ptr<TStoringThread> Thread;
    TDynamicVectorString Names;
    std::int64_t FirstScan = 0;
  };

  explicit TSeriesFiles(TAcquisitionRunState& State) : s_(State) {}
  // The threads are told to stop (storing what was sampled) and joined.
  ~TSeriesFiles();
  TSeriesFiles(const TSeriesFiles&) = delete;
  TSeriesFiles& operator=(const TSeriesFiles&) = delete;

  // The opening of every data file from now on (tests: a fault of one file); empty: ::open.
  void SetOpen(TOpen Open) { open_ = std::move(Open); }
  void SetHooks(THooks Hooks) { hooks_ = std::move(Hooks); }

  // A test starts: its file's first scan is the run's first.
  void StartTest() { fileFirstScan_ = 0; }
  // No next-file failure is pending (a new try of the series).
  void ClearNextFailure() {
    nextFailure_.clear();
    nextFailureCode_ = 0;
  }
  // The run's number of the first scan of the file in work (of the last one once it is taken).
  std::int64_t FileFirstScan() const { return fileFirstScan_; }
  // The next file could not be made: its text ("" while none failed) and the test's code.
  const std::string& NextFailure() const { return nextFailure_; }
  std::int32_t NextFailureCode() const { return nextFailureCode_; }

  // A tick of a series split without a stop: ends the files split off whose threads have
  // finished; opens the next file OpenAheadSeconds before its first scan (at once when the files
  // are shorter); takes a next file's failure (the file in work records on); and splits every
  // file whose last scan has been taken. A failure found once the file in work has all its scans
  // raises its code: the test ends there with that file whole.
  void Advance(double OpenAheadSeconds);
  // Opens the next file of the series, named by the time its first scan will be taken.
  void OpenNext();
  // The file in work has all its scans: the next file (opened now if it is not yet) takes its
  // place and the file in work is closed by its thread. Running false: the end of a test.
  void SplitInWork(bool Running = true);
  // Ends every file split off whose thread has finished (all of them: Join), oldest first.
  void EndClosed(bool Join);
  // The end of a test: a file opened ahead whose first scan was taken is the file in work, one
  // that holds nothing has removed itself, one that failed gives its failure; the files split
  // off end first.
  void SettleAtEnd();
  // The file in work ended because the next file could not be made and holds every scan: it
  // is whole, whatever the test's code.
  bool WholeBeforeFailure(const TSeriesFileEnd& File) const {
    return !nextFailure_.empty() && File.Error.empty() && File.Stored >= s_.NumberOfSamples;
  }
  // Counts a file of a series once, from its code; a file cut short with scans stored returns
  // the log's line that names it ("" otherwise). Why: the failure that cut it, on one line.
  std::string Count(const TSeriesFileEnd& File, std::int32_t Error, const std::string& Why);
  static TOutcome OutcomeOf(const TSeriesFileEnd& File, std::int32_t Error);
  // The text of a file split off whose thread failed, naming the file.
  static std::string FailureText(const TSeriesFileEnd& File);
  // The file goes to the post analyses when it is whole and a runner takes it; otherwise the data
  // files beside its archive are deleted. Returns the deletions that failed ("" when none).
  static std::string Finish(const TSeriesFileEnd& File, bool Whole, TPostAnalysisSeries* Runner,
                            bool Last);

  // The name of a continuous file in Folder whose first scan is taken SecondsAgo before now
  // (below 0: a time ahead), "yymmdd-hhmmss<Ext>", made unique in the series; Peek takes none.
  std::string PeekName(const std::string& Folder, const std::string& Ext) const;
  std::string TakeName(const std::string& Folder, const std::string& Ext, double SecondsAgo = 0.0);

  // The file in work: its thread starts on the run state's names (or the part's) and opens its
  // files; Open returns once they are open or the thread has finished.
  TStoringThread& Open(TStoringFilePart Part);
  TStoringThread* InWork() const { return inWork_.Thread.get(); }
  std::int64_t InWorkFirstScan() const { return inWork_.FirstScan; }
  // The next file, opened ahead of its first scan.
  void OpenAhead(TStoringFilePart Part);
  const TFile& Next() const { return next_; }
  bool HasNext() const { return next_.Thread != nullptr; }
  // The next file could not be made (found once its thread finished): its failure, taken once.
  bool NextFailed() const {
    return next_.Thread && next_.Thread->Finished() && next_.Thread->FailedAhead();
  }
  // Takes the next file's failure: its code (8 when it names none) and text; the thread is let
  // go (it removed what it created).
  std::int32_t TakeNextFailure(std::string& Text);
  // The next file becomes the file in work (false when it failed or was dropped meanwhile).
  bool KeepNext() { return next_.Thread && next_.Thread->KeepWhenEmpty(); }
  // The next file held nothing and was dropped; it is let go.
  bool DropNextIfDropped();
  // The file in work's scans are all taken: it goes to the closing files, and the next file
  // (which must exist) is the file in work from now on. Its names are returned.
  void Split(const TDynamicVectorString& InWorkNames);
  // Files whose scans are all taken and whose threads close them, oldest first.
  bool ClosingDone() const;
  bool HasClosing() const { return !closing_.empty(); }
  bool OldestClosed() const { return !closing_.empty() && closing_.front().Thread->Finished(); }
  // The oldest closing file, once its thread has finished (joined).
  TSeriesFileEnd TakeOldestClosed();
  // The file in work, once its thread has finished (joined); null thread after.
  TSeriesFileEnd TakeInWork(const TDynamicVectorString& Names, std::int64_t FirstScan);
  // Every thread has finished.
  bool AllFinished() const;
  // The scans stored, in the run's numbering: the oldest scan not yet stored of a series split
  // without a stop (the closing files first), else of the file in work; -1 without any thread.
  std::int64_t OldestUnstored(std::int64_t FileFirstScan) const;
  // Tells every thread to stop and joins them (the run's end without a tick: window closed).
  void JoinAll();

  TSeriesFileTally& Tally() { return tally_; }
  const TSeriesFileTally& Tally() const { return tally_; }

  static TSeriesFileEnd EndOf(TStoringThread& Thread, TDynamicVectorString Names,
                              std::int64_t FirstScan);
  // Hands a file to the series' post analyses (Last: the series ends with it). Zipped, its data
  // files wait beside the archive until its analyses have ended, and are deleted then.
  static void HandOver(const TSeriesFileEnd& File, TPostAnalysisSeries& Runner, bool Last);
  // The data files beside a complete archive of a file not handed over go now; the text names
  // those that could not be deleted ("" when all went).
  static std::string DeleteKept(const TSeriesFileEnd& File);

 private:
  TAcquisitionRunState& s_;
  TOpen open_;
  THooks hooks_;
  std::int64_t fileFirstScan_ = 0;
  std::string nextFailure_;
  std::int32_t nextFailureCode_ = 0;
  void TakeNextFileFailure() { nextFailureCode_ = TakeNextFailure(nextFailure_); }
  TFile inWork_;
  TFile next_;
  std::deque<TFile> closing_;
  TSeriesFileNames names_;
  TSeriesFileTally tally_;
};
