#pragma once
// The storing thread: writes the scans of one acquisition test to its data files while the
// test runs, following the sampling side through the run state's rings, and at the end
// completes the KVX header, closes the files and, when asked, packs them into one zip archive.
//
// Formats: ASCII text files (one, or several with the channels divided among them by their
// DataFileNo; output-rule columns go to the first), or a KVX set: a text header file and one
// file of 16-bit little-endian codes per stored column (the input channels, then the enabled
// output rules). The KVX header is written before the first scan (declaring none), with room
// kept on disk for its final form, and replaced every second and at the end with the scans
// stored (a new file, synced, renamed over it by the shared atomic writer, so that a reader
// never sees half of one; written in place, in the room kept, only when no new file can be
// made); an ASCII
// header's duration is written over in place, in a field of fixed length, in one call. The
// headers thus never declare more than the files hold, and at most a second's scans less,
// whatever ends the test: a full disk, a crash or a kill.
// A write that fails part way leaves every data file cut back to the scans all of them hold:
// for KVX every whole scan that every channel file holds, which the header then declares; for
// ASCII the passes that every file holds whole.
// Each data file is held with an advisory lock while it is open, and a file the thread made is
// marked as this program's (HoldSeriesFile): the next start of a series in the folder leaves a
// file that a live writer holds, and removes one without a scan whose writer was killed.
//
// The thread reads only scans below SampleNo (and, with rules stored, below
// LastUpdatedOutputRuleSamleNo), at most 1000 a pass, and while the test goes on it waits for
// 1000 scans, half the ring or 50 ms of sampling (the fewest) before a pass: it copies a pass's
// rows out of the ring, checks that the sampling side has not lapped them meanwhile (Error 3 and
// nothing of the pass is written otherwise), then formats the pass and writes it with one write per
// file. On a stop code (any but 3, 8 and 9) it stores every scan sampled until then before it
// closes the files; a stop by the user is the normal end of a test that runs until aborted.
//
// Failures are stop codes raised on the run state (the first one wins): 8 a data file could not
// be created (or the test's set-up cannot be stored; ErrorText says why), 9 a write failed, 3
// the sampling side overwrote unstored scans. A thread that fails before it stored a scan removes
// the files it created: no empty data file is left. A failure raised by another thread (the next
// file's) does not cut this one short: it stores every scan of its part that was taken. A failed
// zip keeps the data files, leaves no partial archive, raises 9 and sets ZipFailed. Nothing is
// deleted unless the archive is complete. The owner holds and joins the thread; StoreThreadFinished
// is set when it is done.
//
// A continuous series that splits its files without stopping the boards gives each file's thread
// a part of the series' scans (TFilePart): the thread stores the scans FirstScan .. FirstScan +
// Scans - 1 while the previous file's thread may still be closing its own; each thread then has
// flags of its own (Opened, Finished) and tells the channels that reached their range in its part.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/run_state.h"
#include "types/dynamic_arrays.h"

// A scan's time as a data file's header gives it: local time to the millisecond, with the offset
// of the local time from UTC then (a span between two headers holds across a change of the
// offset).
struct TScanTime {
  std::int64_t LocalMs = 0;  // ms since 1899-12-30 00:00 local time (a TDateTime's ms)
  std::int64_t UtcOffsetSeconds = 0;
  std::int64_t UnixMs() const;
  // The time Seconds later, to the millisecond.
  TScanTime After(double Seconds) const;
  // A moment of the system clock.
  static TScanTime Of(std::chrono::system_clock::time_point When);
};

// A part of a run's scans given to one file. Scans 0 takes the test's count (or none, until
// stopped, when the test runs till aborted); RangeUpper/RangeLower, when given, are the raw
// range marks of the stored channels (see ClippedChannels). Names, when given, are the file's
// names in place of the run state's DataFileNames.
// A file opened ahead of its first scan (the next file of a series split without a stop) has
// OpenedAhead set: when the series stops before that scan is stored the file holds nothing, and
// its thread removes what it created (Dropped), unless a failure of its own is to be reported or
// the run made it the running file (KeepWhenEmpty).
// A failure to make such a file (its files cannot be created, or their first text cannot be
// written) is its own until the run keeps it: it raises no stop code, so that the file in work
// records on; the thread removes what it created and ends with FailedAhead set.
// StartsIn is the time until its first scan, in seconds, the time the ASCII header gives.
// Exclusive: the files are new (a continuous series' names): each is created with O_EXCL, and a
// file of the set that exists meanwhile (another series started into the folder in the same
// second) is never overwritten: what was made of the set goes, and the set takes the next free
// name ("<stem>_2", ...; at most kNameTries names), which Names() then gives.
// The room of a file of planned length (its scans known) is reserved on disk when it is made
// (fallocate, the file's size unchanged, so that a reader sees only what was written): a KVX
// channel file's exactly, an ASCII file's by an upper bound of its rows (values below 10^6 in
// magnitude); the reserve beyond the file's end is given back when the file is closed. A file
// system that reserves nothing goes on without. RoomOrFail: a disk without that room is a failure
// to make the file (Error 8, nothing left on disk) instead of a file cut short later; without it
// the file records as far as the disk allows.
// Open, when given, creates the data files in place of ::open (same arguments and result, errno
// set on failure). ZipFailureIsOwners: a zip that cannot be written raises no stop code (the
// file is whole; ZipErrorText says why the archive is missing and the owner reports it).
struct TStoringFilePart {
  std::int64_t FirstScan = 0;
  std::int64_t Scans = 0;
  std::vector<double> RangeUpper, RangeLower;
  TDynamicVectorString Names;
  bool OpenedAhead = false;
  double StartsIn = 0.0;
  bool Exclusive = false;
  std::function<int(const char* Name, int Flags, mode_t Mode)> Open;
  bool ZipFailureIsOwners = false;
  bool RoomOrFail = false;
  // When given, asked before the files are made: a text (the series' data folder is gone) is the
  // failure to make them (Error 8, with that text), and nothing is made.
  std::function<std::string()> FolderLost;
};

class TStoringThread {
 public:
  static constexpr std::int32_t kScansPerPass = 1000;
  static constexpr std::int32_t kNameTries = 100;

  using TFilePart = TStoringFilePart;

  // Clears FilesOpenedSuccesfully and StoreThreadFinished, copies the test's set-up from the
  // run state and starts the thread.
  explicit TStoringThread(TAcquisitionRunState& FormDataAcquisition, TFilePart Part = {});
  // Stops (storing what was sampled) and joins.
  ~TStoringThread();
  TStoringThread(const TStoringThread&) = delete;
  TStoringThread& operator=(const TStoringThread&) = delete;

  void Join();
  // The files are open and the thread waits for (or stores) its scans; or it has finished.
  bool Opened() const { return opened_.load(std::memory_order_acquire); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // A file opened ahead that stored no scan: its files are removed. Read once Finished.
  bool Dropped() const { return dropped_.load(std::memory_order_acquire); }
  // The file opened ahead has become the running file: it stays, also without a scan, and a
  // failure of its own from now on stops the test. False when it was dropped already or failed
  // to be made (FailedAhead).
  bool KeepWhenEmpty() {
    std::int32_t ahead = kAhead;
    return ahead_.compare_exchange_strong(ahead, kKept) || ahead == kKept;
  }
  // A file opened ahead that could not be made (ErrorText and FailureCode tell why): it raised
  // no stop code and left nothing on disk. Final once Finished.
  bool FailedAhead() const { return ahead_.load(std::memory_order_acquire) == kFailed; }
  // The stop code of the thread's own failure (8, 9 or 3), 0 when it had none.
  std::int32_t FailureCode() const { return failureCode_.load(std::memory_order_acquire); }
  // Per stored input channel, whether a raw value of this file's scans reached the range marks
  // of the part (at least the upper, at most the lower); empty without marks. Read once Finished.
  const std::vector<std::uint8_t>& ClippedChannels() const { return clipped_; }
  // Scans written to the data files so far.
  std::int64_t StoredScans() const { return stored_.load(std::memory_order_acquire); }
  // Why the thread failed or lost data, empty when it did not; read after StoreThreadFinished.
  std::string ErrorText() const;
  bool ZipFailed() const { return zipFailed_.load(std::memory_order_acquire); }
  // Why the archive could not be written (read once Finished; empty when it was, or none was
  // asked for).
  std::string ZipErrorText() const;
  // The archive of the files is complete (read once Finished).
  bool Zipped() const { return zipped_.load(std::memory_order_acquire); }
  // The archive is complete and its data files were left for the owner to delete.
  bool ZipKeptDataFiles() const { return zipKeeps_ && Zipped(); }
  // The time the file's header gives its first scan; none until it is final (an ASCII header's
  // once it is written, a KVX header's once the first scan is taken or the test stopped before
  // it), nor for a file without a header.
  std::optional<TScanTime> SampledOn() const;
  // Processor time the thread used, in seconds; final once StoreThreadFinished is set.
  double CpuSeconds() const { return cpuSeconds_.load(std::memory_order_acquire); }
  // The part of it spent outside the kernel (formatting and copying, without the writes).
  double UserCpuSeconds() const { return userCpuSeconds_.load(std::memory_order_acquire); }
  // How often the headers were rewritten with the scans stored (while running and at the end).
  std::int64_t HeaderRewrites() const { return headerRewrites_.load(std::memory_order_relaxed); }
  // The data files' names (the KVX header, or the ASCII files): the part's or the run state's,
  // or the next free ones that an exclusive set took. Final once Opened or Finished.
  const TDynamicVectorString& Names() const { return DataFileNames; }
  // The files the thread created (data files, and for KVX the header last).
  const TDynamicVectorString& CreatedFiles() const { return createdFiles_; }

  // The full scale of a stored column: for input channels the upper range of the channel's
  // board (by the channel's measurement type) over its gain, for rule columns 10.
  static double GetChannelFullScale(const TAcquisitionRunState& State, std::int32_t Column);
  // The 16-bit code of a value in a column of full scale FullScale: Value * 32768 / FullScale
  // rounded half to even and clipped to -32768 .. 32767; a value that is not finite gives 0.
  static std::int16_t KVXCode(double Value, double FullScale) {
    const double code = Value * 32768.0 / FullScale;
    if (!std::isfinite(Value) || std::isnan(code)) return 0;
    if (code >= 32767.0) return 32767;
    if (code <= -32768.0) return -32768;
    // Round half to even: adding and taking away 1.5 * 2^52 leaves the nearest integer (ties
    // to even in the default rounding mode) for |code| below 2^51; the compiler keeps both
    // steps, as they change the value.
    constexpr double kRound = 6755399441055744.0;
    return static_cast<std::int16_t>((code + kRound) - kRound);
  }

 private:
  struct TOutFile {
    int fd = -1;
    std::string name;
    off_t reserved = 0;  // the end of the room reserved for it
  };

  void Execute();
  void StoreData();
  bool CheckSetUp();
  void OpenDataFiles();
  // Creates the files under the names of DataFileNames; false (nothing failed, what was made of
  // the set removed) when an exclusive set finds a file of its name there and is to try another.
  bool CreateDataFiles(bool Retry);
  // Reserves the room of the files' planned scans beyond what each one holds now; false when
  // RoomOrFail and the disk has not got it (the failure is raised).
  bool ReserveRoom();
  // Gives back what the reserve holds beyond the end of each file.
  void ReleaseRoom();
  void WriteASCIIHeaders();
  // Copies, checks and writes the scans stored .. stored + n - 1; false when storing must end.
  bool StorePass(std::int64_t n);
  void WriteASCIIRows(std::int64_t n);
  // Marks the channels of a raw row that reached the part's range marks.
  void MarkClipped(const double* Row) {
    for (std::size_t c = 0; c < clipped_.size(); ++c) {
      if (Row[c] >= rangeUpper_[c] || Row[c] <= rangeLower_[c]) clipped_[c] = 1;
    }
  }
  void ConvertScanToKVXCodes(const double* Row, std::int64_t Position);
  // The KVX statistics of the first Count rows of the pass (raw_).
  void PassStatistics(std::int64_t Count);
  // The whole scans that every KVX channel file holds.
  std::int64_t WholeScansInChannelFiles() const;
  void WriteKVXBlock(std::int64_t Count);
  // Writes the KVX header declaring n scans per column.
  void WriteKVXHeader(std::int64_t n);
  // Puts the header text in the place of the one before (ReplaceKVXHeader, else in place); each
  // header file keeps room for the last one.
  void WriteKVXHeaderText(const std::string& Text);
  // Writes the text into a new file renamed over the header; false (nothing changed) when that
  // cannot be done.
  bool ReplaceKVXHeader(const std::string& Text);
  // Cuts every data file back to the scans stored whole (Stored).
  void TrimToStoredScans(std::int64_t Stored);
  // Writes the count (KVX) or the duration (ASCII of a known duration) of Scans over the one in
  // the headers.
  void RewriteHeadersInPlace(std::int64_t Scans);
  // Writes the duration of Scans over the one before in each ASCII header.
  void RewriteASCIIDuration(std::int64_t Scans);
  std::string DurationField(std::int64_t Scans) const;
  void CloseDataFiles();
  void ZipDataFiles();
  std::int64_t AvailableScans() const;
  bool WriteAll(TOutFile& File, const char* Data, std::size_t Size);
  void Fail(std::int32_t Code, const std::string& Text);
  // Closes the files and removes those the thread made (a file that got no scan).
  void DropFiles();
  // The same, without telling the owner of a drop (a set that takes another name).
  void RemoveMadeFiles();
  // After an exception: the files are dropped when they hold no scan, else closed.
  void FinishAfterException();
  bool StopRequested() const;

  TAcquisitionRunState& FormDataAcquisition;

  // The test's set-up, copied at creation.
  double SampleFreq = 0.0;
  std::int64_t NumberOfSamples = 0;
  std::int32_t NumberOfChannels = 0;
  std::int32_t NumberOfASCIIFiles = 0;
  std::string DataFileType;
  std::string Delimeter;
  TDynamicVectorString Header;
  bool StoreTimeAsFirstColumn = false;
  std::int32_t NumberOfDecimalPlaces = 5;
  std::int32_t NumberOfDecimalPlacesTime = 0;
  TDynamicVectorString DataFileNames;
  bool storeHeader_ = true;
  bool includeCalib_ = false;
  bool runTillAborted_ = false;
  bool zip_ = false;
  bool zipKeeps_ = false;  // the archive leaves the data files in place
  std::chrono::steady_clock::duration headerInterval_ = std::chrono::seconds(1);
  std::string testDescription_;
  std::int64_t ringRows_ = 0;
  std::int64_t batch_ = 1;    // scans a pass waits for while the test goes on
  std::int32_t columns_ = 0;  // stored columns: channels, then rules
  std::int32_t rules_ = 0;
  TChannelsArray channels_;
  std::vector<std::string> ruleNames_;
  std::vector<std::int32_t> columnFile_;  // ASCII file of each stored column
  std::vector<double> fullScale_;         // per stored column (KVX)
  std::vector<double> codeScale_;         // 32768 / full scale
  std::string setUpError_;
  TDateTime startTime_ = 0.0;     // "sampled on": the first scan
  std::int64_t startOffset_ = 0;  // its local time's offset from UTC, s
  // Publishes startTime_ as the header gives it (SampledOn).
  void PublishSampledOn();
  std::vector<std::int64_t> durationOffset_;  // per ASCII file, where the duration stands

  // Files and buffers, sized once.
  std::vector<TOutFile> ASCIIDataFiles;
  std::vector<TOutFile> KVXDataFiles;
  std::string kvxHeaderName_;
  TOutFile kvxHeader_;
  std::int64_t headerRoom_ = 0;          // bytes kept for the header
  std::vector<std::int64_t> committed_;  // per ASCII file, the bytes of the passes stored whole
  TDynamicVectorString createdFiles_;
  TDynamicVectorString madeFiles_;            // of them, those that were not there before
  std::vector<std::int16_t> KvXOutputBuffer;  // [column][position], kScansPerPass per column
  TDynamicVector MinValue, MaxValue, MeanValue;
  std::vector<double> raw_;                          // the pass's rows copied out of DataBuffer
  std::vector<double> passMin_, passMax_, passSum_;  // KVX statistics of the current pass
  std::vector<double> calibrated_;                   // and out of DataBufferIncludingCalibFunction
  std::vector<std::string> text_;                    // the pass's text per ASCII file

  bool openFailed_ = false;  // thread-only: a data file could not be created
  bool exclusive_ = false;   // the files are created with O_EXCL
  bool roomOrFail_ = false;  // no room for the planned scans: the file is not made
  bool reserved_ = false;    // room beyond the files' ends was reserved
  std::function<std::string()> folderLost_;
  std::function<int(const char*, int, mode_t)> open_;
  bool zipFailureIsOwners_ = false;
  std::string zipError_;  // under textMutex_
  std::atomic<std::int32_t> failureCode_{0};
  bool writeFailed_ = false;  // thread-only: a write failed; nothing more is written
  std::atomic<std::int64_t> stored_{0};
  std::atomic<std::int64_t> headerRewrites_{0};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> opened_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> dropped_{false};
  // A file opened ahead: kAhead until the run keeps it (kKept) or the thread drops it (kDropping).
  // kFailed: it failed before the run kept it.
  static constexpr std::int32_t kKept = 0, kAhead = 1, kDropping = 2, kFailed = 3;
  std::atomic<std::int32_t> ahead_{kKept};
  double startsIn_ = 0.0;   // s until the first scan
  std::int64_t first_ = 0;  // the run's number of this file's first scan
  std::vector<double> rangeUpper_, rangeLower_;
  std::vector<std::uint8_t> clipped_;
  std::atomic<bool> zipFailed_{false};
  std::atomic<bool> zipped_{false};
  std::atomic<double> cpuSeconds_{0.0};
  std::atomic<double> userCpuSeconds_{0.0};
  mutable std::mutex textMutex_;
  std::string errorText_;
  std::optional<TScanTime> sampledOn_;  // under textMutex_
  std::thread thread_;
};
