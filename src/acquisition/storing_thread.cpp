#include "acquisition/storing_thread.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "acquisition/series_leftovers.h"
#include "acquisition/unique_file_name.h"
#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "datafiles/zip_archive_writer.h"
#include "types/atomic_file.h"
#include "types/data_file_records.h"
#include "types/date_time.h"
#include "types/errors.h"
#include "types/file_mark.h"
#include "types/number_chars.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/rounding.h"
#include "types/text_codec.h"
#include "types/vector_state.h"

static_assert(std::endian::native == std::endian::little,
              "KVX channel files are little-endian and written from memory");

namespace {

constexpr auto kFirstScanPoll = std::chrono::milliseconds(5);
constexpr auto kPassPause = std::chrono::duration<double>(0.001);
constexpr auto kLongestPause = std::chrono::duration<double>(0.020);
constexpr int kMaxDecimals = 20;

// Now in local time, from one reading of the clock, and the local time's offset from UTC then.
TDateTime LocalNow(std::int64_t& UtcOffsetSeconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  UtcOffsetSeconds = local.tm_gmtoff;
  return UnixSecondsToDateTime(std::chrono::duration<double>(now.time_since_epoch()).count() +
                               static_cast<double>(UtcOffsetSeconds));
}

const char* EnglishDayName(TDateTime t) {
  static const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
  // Day 0 (1899-12-30) was a Saturday.
  const auto day = static_cast<std::int64_t>(std::floor(t));
  return kDays[((day + 5) % 7 + 7) % 7];
}

std::string Digits(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// The lines of a text in which each CR ends a line.
TDynamicVectorString SplitAtCR(const std::string& text) {
  TDynamicVectorString lines(1);
  for (char c : text) {
    if (c == '\r') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Appends Text right-aligned in Width characters (never cut).
inline void AppendPadded(std::string& out, const char* text, std::size_t length,
                         std::size_t width) {
  if (length < width) out.append(width - length, ' ');
  out.append(text, length);
}

// Fixed notation with Decimals decimals, correctly rounded (as FloatToStrFixed).
inline std::size_t FixedText(char* buffer, std::size_t size, double value, int decimals) {
  char* end = FloatToCharsFixed(buffer, buffer + size, value, decimals);
  return end == nullptr ? 0 : static_cast<std::size_t>(end - buffer);
}

std::string ChannelLine(std::int32_t block) {
  return std::string("Channel   ") + (block < 100 ? " " : "") + (block < 10 ? " " : "") +
         IntToStr(block) + "   ";
}

// A whole number of any size as text (round half to even); no integer conversion can fail.
std::string WholeText(double value) {
  char buf[400];
  const std::size_t n = FixedText(buf, sizeof buf, RoundHalfEven(value) + 0.0, 0);
  return std::string(buf, n);
}

// Stands for the duration in a header line until the line is encoded; no header text holds it.
constexpr const char* kDurationMark = "\x01\x02DURATION\x02\x01";
constexpr std::size_t kDurationWidth = 24;

}  // namespace

std::string TStoringThread::DurationField(std::int64_t Scans) const {
  std::string text = FloatToStrGeneral(static_cast<double>(Scans) / SampleFreq) + " s";
  if (text.size() < kDurationWidth) text.append(kDurationWidth - text.size(), ' ');
  return text;
}

TStoringThread::TStoringThread(TAcquisitionRunState& State, TFilePart Part)
    : FormDataAcquisition(State) {
  State.FilesOpenedSuccesfully.store(false, std::memory_order_release);
  State.StoreThreadFinished.store(false, std::memory_order_release);
  SampleFreq = State.SampleFreq;
  NumberOfSamples = Part.Scans > 0 ? Part.Scans : State.NumberOfSamples;
  first_ = std::max<std::int64_t>(Part.FirstScan, 0);
  NumberOfChannels = State.NumberOfChannels;
  DataFileType = State.DataFileType;
  DataFileNames = Part.Names.empty() ? State.DataFileNames : Part.Names;
  ahead_.store(Part.OpenedAhead ? kAhead : kKept, std::memory_order_relaxed);
  exclusive_ = Part.Exclusive;
  roomOrFail_ = Part.RoomOrFail;
  folderLost_ = std::move(Part.FolderLost);
  open_ = std::move(Part.Open);
  zipFailureIsOwners_ = Part.ZipFailureIsOwners;
  startsIn_ = std::isfinite(Part.StartsIn) ? std::max(Part.StartsIn, 0.0) : 0.0;
  if (DataFileType == "ASCII") {
    NumberOfASCIIFiles = static_cast<std::int32_t>(DataFileNames.size());
    Delimeter = State.ASCIIDelimiter;
    Header = State.ASCIIHeader;
    StoreTimeAsFirstColumn = State.ASCIIStoreTimeAsFirstColumn;
    NumberOfDecimalPlaces = State.ASCIINumberOfDecimalPlaces;
  }
  storeHeader_ = State.ASCIIStoreHeader;
  includeCalib_ = State.ASCIIStoreIncludeCalibAndOffset;
  runTillAborted_ = Part.Scans > 0 ? false : State.RunTillAbortedByUser;
  zip_ = State.ZipCompressFiles;
  zipKeeps_ = State.ZipKeepsDataFiles;
  if (State.HeaderRewriteSeconds > 0.0 && std::isfinite(State.HeaderRewriteSeconds)) {
    headerInterval_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(State.HeaderRewriteSeconds));
  }
  testDescription_ = State.TestDescription;
  ringRows_ = State.DataBuffer.Rows();
  rules_ = State.NumberOfOutputRulesToStore;
  columns_ = NumberOfChannels + rules_;
  channels_ = State.Channels;
  for (const auto& rule : State.OutputRulesPumpControl) {
    if (rule.Enabled) ruleNames_.push_back(rule.RuleName);
  }
  if (NumberOfChannels > 0 &&
      Part.RangeUpper.size() >= static_cast<std::size_t>(NumberOfChannels) &&
      Part.RangeLower.size() >= static_cast<std::size_t>(NumberOfChannels)) {
    rangeUpper_.assign(Part.RangeUpper.begin(), Part.RangeUpper.begin() + NumberOfChannels);
    rangeLower_.assign(Part.RangeLower.begin(), Part.RangeLower.begin() + NumberOfChannels);
    clipped_.assign(static_cast<std::size_t>(NumberOfChannels), 0);
  }
  // The set-up is checked on the thread, which reports what cannot be stored as Error 8.
  if (columns_ > 0 && NumberOfChannels >= 0 && rules_ >= 0 &&
      static_cast<std::size_t>(NumberOfChannels) <= channels_.size()) {
    fullScale_.assign(static_cast<std::size_t>(columns_), 10.0);
    for (std::int32_t c = 0; c < NumberOfChannels && DataFileType == "KVX"; ++c) {
      fullScale_[c] = GetChannelFullScale(State, c);
    }
  }
  thread_ = std::thread([this] {
    ClearUpperVectorState();  // not the drawing state of the thread that starts it
    Execute();
  });
}

TStoringThread::~TStoringThread() {
  terminated_.store(true, std::memory_order_release);
  Join();
}

void TStoringThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::string TStoringThread::ErrorText() const {
  std::lock_guard lock(textMutex_);
  return errorText_;
}

std::string TStoringThread::ZipErrorText() const {
  std::lock_guard lock(textMutex_);
  return zipError_;
}

std::int64_t TScanTime::UnixMs() const {
  constexpr std::int64_t kEpochMs = 25569LL * 86400000LL;  // 1970-01-01 as a TDateTime's ms
  return LocalMs - kEpochMs - UtcOffsetSeconds * 1000;
}

TScanTime TScanTime::After(double Seconds) const {
  TScanTime t = *this;
  if (std::isfinite(Seconds)) t.LocalMs += RoundToInt64Saturated(Seconds * 1000.0);
  return t;
}

TScanTime TScanTime::Of(std::chrono::system_clock::time_point When) {
  const std::int64_t unixMs =
      std::chrono::round<std::chrono::milliseconds>(When.time_since_epoch()).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(When);
  std::tm local{};
  localtime_r(&t, &local);
  TScanTime s;
  s.UtcOffsetSeconds = local.tm_gmtoff;
  s.LocalMs = unixMs + 25569LL * 86400000LL + s.UtcOffsetSeconds * 1000;
  return s;
}

std::optional<TScanTime> TStoringThread::SampledOn() const {
  std::lock_guard lock(textMutex_);
  return sampledOn_;
}

void TStoringThread::PublishSampledOn() {
  // The header writes the time rounded to the millisecond (DecodeDateTime).
  TScanTime t;
  t.LocalMs = static_cast<std::int64_t>(std::nearbyint(startTime_ * 86400000.0));
  t.UtcOffsetSeconds = startOffset_;
  std::lock_guard lock(textMutex_);
  sampledOn_ = t;
}

void TStoringThread::Fail(std::int32_t Code, const std::string& Text) {
  std::int32_t none = 0;
  failureCode_.compare_exchange_strong(none, Code, std::memory_order_acq_rel);
  {
    std::lock_guard lock(textMutex_);
    if (errorText_.empty()) errorText_ = Text;
  }
  // A file opened ahead that cannot be made, before the run kept it, fails on its own: the file
  // in work records on, and the run learns of it from FailedAhead.
  std::int32_t ahead = kAhead;
  if (!opened_.load(std::memory_order_relaxed) &&
      (ahead_.compare_exchange_strong(ahead, kFailed, std::memory_order_acq_rel) ||
       ahead == kFailed)) {
    return;
  }
  FormDataAcquisition.RaiseError(Code);
}

void TStoringThread::FinishAfterException() {
  if (stored_.load(std::memory_order_relaxed) == 0) {
    DropFiles();
  } else {
    CloseDataFiles();
  }
}

void TStoringThread::RemoveMadeFiles() {
  CloseDataFiles();
  // Only what the thread made: a file that was there before (a device such as /dev/full, or the
  // user's file it was to replace) stays.
  for (const std::string& file : madeFiles_) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
      std::filesystem::remove(file, ec);
  }
  madeFiles_.clear();
  createdFiles_.clear();
}

void TStoringThread::DropFiles() {
  RemoveMadeFiles();
  if (ahead_.load(std::memory_order_acquire) != kKept)
    dropped_.store(true, std::memory_order_release);
}

bool TStoringThread::StopRequested() const {
  return terminated_.load(std::memory_order_acquire) || FormDataAcquisition.Stopped();
}

double TStoringThread::GetChannelFullScale(const TAcquisitionRunState& State, std::int32_t Column) {
  if (Column >= State.NumberOfChannels) return 10.0;
  if (Column < 0 || static_cast<std::size_t>(Column) >= State.Channels.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const TChannelsElement& channel = State.Channels[Column];
  const TBoardArray* boards = State.DAQManufacturer == 0   ? &State.DemoBoards
                              : State.DAQManufacturer == 1 ? &State.DTBoards
                              : State.DAQManufacturer == 2 ? &State.NIBoards
                                                           : nullptr;
  if (boards == nullptr || channel.BoardNo < 0 ||
      static_cast<std::size_t>(channel.BoardNo) >= boards->size() || channel.MeasType < 0 ||
      channel.MeasType > 1) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return (*boards)[channel.BoardNo].AnalogInputCapabilities[channel.MeasType].UpperRange /
         channel.Gain;
}

void TStoringThread::Execute() {
  // One step above normal priority where the system allows it; without it storing goes on.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -1);
  try {
    StoreData();
  } catch (const std::exception& e) {
    Fail(acquisition_error::WriteError, e.what());
    FinishAfterException();
  } catch (...) {
    Fail(acquisition_error::WriteError, "Error writing data to file(s).");
    FinishAfterException();
  }
  timespec cpu{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0) {
    cpuSeconds_.store(static_cast<double>(cpu.tv_sec) + cpu.tv_nsec * 1e-9,
                      std::memory_order_release);
  }
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) == 0) {
    userCpuSeconds_.store(
        static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6,
        std::memory_order_release);
  }
  finished_.store(true, std::memory_order_release);
  FormDataAcquisition.StoreThreadFinished.store(true, std::memory_order_release);
}

bool TStoringThread::CheckSetUp() {
  auto refuse = [this](const std::string& text) {
    Fail(acquisition_error::DataFileNotCreated, text);
    return false;
  };
  if (DataFileType != "ASCII" && DataFileType != "KVX") {
    return refuse("The data file type must be ASCII or KVX");
  }
  if (DataFileNames.empty() || (DataFileType == "KVX" && DataFileNames.size() != 1)) {
    return refuse("No data file name is given");
  }
  if (!std::isfinite(SampleFreq) || !(SampleFreq > 0.0)) {
    return refuse("The sample frequency must be greater than 0");
  }
  if (NumberOfSamples < 0 || (!runTillAborted_ && NumberOfSamples == 0)) {
    return refuse("The test has no samples");
  }
  if (NumberOfChannels < 0 || rules_ < 0 || columns_ < 1 ||
      static_cast<std::size_t>(NumberOfChannels) > channels_.size()) {
    return refuse("The test has no channels to store");
  }
  if (static_cast<std::int32_t>(ruleNames_.size()) != rules_) {
    return refuse("The stored output rules do not match the enabled output rules");
  }
  if (ringRows_ < 1 || FormDataAcquisition.DataBuffer.Columns() < columns_ ||
      FormDataAcquisition.DataBufferIncludingCalibFunction.Columns() < columns_ ||
      FormDataAcquisition.DataBufferIncludingCalibFunction.Rows() != ringRows_) {
    return refuse("The sample buffers do not hold the stored columns");
  }
  if (DataFileType == "ASCII") {
    if (NumberOfDecimalPlaces < 0 || NumberOfDecimalPlaces > kMaxDecimals) {
      return refuse("The number of decimal places must be between 0 and 20");
    }
    columnFile_.assign(static_cast<std::size_t>(columns_), 0);
    for (std::int32_t c = 0; c < NumberOfChannels; ++c) {
      const std::int32_t f = channels_[c].DataFileNo;
      if (f < 0 || f >= NumberOfASCIIFiles) {
        return refuse("Channel " + IntToStr(c + 1) + " has no data file");
      }
      columnFile_[c] = f;
    }
  } else {
    for (std::int32_t c = 0; c < NumberOfChannels; ++c) {
      if (!std::isfinite(fullScale_[c]) || !(fullScale_[c] > 0.0)) {
        return refuse("The range of channel " + IntToStr(c + 1) + " is not known");
      }
    }
  }
  return true;
}

void TStoringThread::OpenDataFiles() {
  // A series never makes its folder again, nor records into what stands at its path in its
  // place.
  if (folderLost_) {
    const std::string lost = folderLost_();
    if (!lost.empty()) {
      openFailed_ = true;
      Fail(acquisition_error::DataFileNotCreated, lost);
      return;
    }
  }
  // A set of a continuous series whose name another series took meanwhile takes the next free
  // one; a bounded number of times, then the name's failure is the file's.
  for (std::int32_t tries = 1; !CreateDataFiles(tries < kNameTries); ++tries)
    DataFileNames[0] = NextDataSetName(DataFileNames[0]);
}

bool TStoringThread::CreateDataFiles(bool Retry) {
  // A continuous series' file is new: a name that another program took meanwhile is not
  // overwritten. Any other file may replace one that is there (the user agreed to it); only a
  // file that this thread made is one it may remove again.
  bool taken = false;
  auto create = [this, Retry, &taken](const std::string& name, TOutFile& file) {
    file.name = name;
    const auto open = [this](const char* path, int flags) {
      return open_ ? open_(path, flags, 0666) : ::open(path, flags, 0666);
    };
    file.fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    const bool made = file.fd >= 0;
    if (!made && errno == EEXIST && !exclusive_)
      file.fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    if (file.fd < 0) {
      if (errno == EEXIST && exclusive_ && Retry) {
        taken = true;
        return false;
      }
      openFailed_ = true;
      Fail(acquisition_error::DataFileNotCreated,
           "Cannot create file " + name + ": " + std::strerror(errno));
      return false;
    }
    // Held while open, so that a later series start leaves it; marked when made, so that one
    // may remove it as this program's once its writer is gone without a scan.
    (void)HoldSeriesFile(file.fd, made);
    createdFiles_.push_back(name);
    if (made) madeFiles_.push_back(name);
    return true;
  };
  // What was made of a set whose name is taken goes before the next name is tried.
  auto another = [this] {
    RemoveMadeFiles();
    ASCIIDataFiles.clear();
    KVXDataFiles.clear();
    kvxHeader_ = TOutFile{};
    return false;
  };
  if (DataFileType == "ASCII") {
    ASCIIDataFiles.resize(DataFileNames.size());
    for (std::size_t f = 0; f < DataFileNames.size(); ++f) {
      if (!create(DataFileNames[f], ASCIIDataFiles[f])) return taken ? another() : true;
    }
    return true;
  }
  // Creating the header now tells at once whether it can be; its first text follows once the
  // channel files are open.
  kvxHeaderName_ = DataFileNames[0];
  if (!create(kvxHeaderName_, kvxHeader_)) return taken ? another() : true;
  KVXDataFiles.resize(static_cast<std::size_t>(columns_));
  for (std::int32_t k = 0; k < columns_; ++k) {
    if (!create(KVXChannelFileNameWritten(kvxHeaderName_, k + 1), KVXDataFiles[k]))
      return taken ? another() : true;
  }
  // The header is listed after the channel files.
  std::rotate(createdFiles_.begin(), createdFiles_.begin() + 1, createdFiles_.end());
  return true;
}

bool TStoringThread::ReserveRoom() {
  if (runTillAborted_ || NumberOfSamples <= 0) return true;  // no planned length
  const double scans = static_cast<double>(NumberOfSamples);
  // Each file with the bytes its scans take.
  std::vector<std::pair<TOutFile*, double>> room;
  if (DataFileType == "KVX") {
    for (TOutFile& file : KVXDataFiles) room.emplace_back(&file, scans * 2.0);
  } else {
    // A row's upper bound: each value's field, wider by up to 6 digits (values below 10^6 in the
    // field's notation), a rule's whole number in 12, the time in its field, the delimiters and
    // CR LF.
    const double delimiter = static_cast<double>(Delimeter.size());
    std::vector<double> row(static_cast<std::size_t>(NumberOfASCIIFiles), 2.0);
    if (StoreTimeAsFirstColumn) {
      const double timeDigits =
          std::max(10.0, std::floor(std::log10(std::max(scans / SampleFreq, 1.0))) + 2.0 +
                             NumberOfDecimalPlacesTime);
      for (double& r : row) r += timeDigits + delimiter;
    }
    const double value = static_cast<double>(NumberOfDecimalPlaces + (includeCalib_ ? 5 : 3)) + 6.0;
    for (std::int32_t c = 0; c < columns_; ++c)
      row[static_cast<std::size_t>(columnFile_[c])] +=
          (c < NumberOfChannels ? value : 12.0) + delimiter;
    for (std::int32_t f = 0; f < NumberOfASCIIFiles; ++f)
      room.emplace_back(&ASCIIDataFiles[f], scans * row[f]);
  }
  double needed = 0.0;
  for (const auto& [file, bytes] : room) needed += bytes;
  if (!(needed < 9e18) || room.empty() || room.front().first->fd < 0) return true;
  auto refuse = [this](const TOutFile& file, int error, double bytes) {
    openFailed_ = true;
    Fail(acquisition_error::DataFileNotCreated,
         "Cannot create file " + file.name + ": " + std::strerror(error) + " (room for " +
             FloatToStrFixed(bytes / 1048576.0, 1) + " MB of its scans)");
    return false;
  };
  // A disk that has not got the room is not asked for it: a reserve that fails part way keeps
  // what it got for a while (ext4 frees blocks only once its journal has them), which a file
  // that records without its reserve would then miss. A file system that tells no size (ramfs)
  // is asked.
  struct statvfs disk {};
  if (::fstatvfs(room.front().first->fd, &disk) == 0 && disk.f_frsize > 0 && disk.f_blocks > 0 &&
      static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < needed)
    return roomOrFail_ ? refuse(*room.front().first, ENOSPC, needed) : true;
  for (const auto& [file, bytes] : room) {
    struct stat st {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0) continue;
    // The size stays: a reader (and a count of whole scans) sees only what is written.
    reserved_ = true;
    file->reserved = st.st_size + static_cast<off_t>(bytes);
    if (::fallocate(file->fd, FALLOC_FL_KEEP_SIZE, 0, file->reserved) == 0) continue;
    const int error = errno;
    // A set that has not got its room records without any: what was reserved is given back.
    ReleaseRoom();
    if (error == EOPNOTSUPP || error == ENOSYS || !roomOrFail_) return true;
    return refuse(*file, error, needed);
  }
  return true;
}

void TStoringThread::ReleaseRoom() {
  if (!reserved_) return;
  auto release = [](TOutFile& file) {
    struct stat st {};
    if (file.fd >= 0 && file.reserved > 0 && ::fstat(file.fd, &st) == 0 &&
        st.st_size < file.reserved) {
      // Only the reserve's unused part goes.
      (void)GiveBackRoomBeyondEnd(file.fd, file.reserved);
    }
    file.reserved = 0;
  };
  for (TOutFile& file : ASCIIDataFiles) release(file);
  for (TOutFile& file : KVXDataFiles) release(file);
  reserved_ = false;
}

bool TStoringThread::WriteAll(TOutFile& File, const char* Data, std::size_t Size) {
  while (Size > 0) {
    const ssize_t n = ::write(File.fd, Data, Size);
    if (n < 0) {
      if (errno == EINTR) continue;
      writeFailed_ = true;
      Fail(acquisition_error::WriteError,
           "Error writing file " + File.name + ": " + std::strerror(errno));
      return false;
    }
    if (n == 0) {
      writeFailed_ = true;
      Fail(acquisition_error::WriteError, "Error writing file " + File.name);
      return false;
    }
    Data += n;
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

void TStoringThread::WriteASCIIHeaders() {
  // A file opened ahead gives the time of its first scan.
  const TDateTime now = LocalNow(startOffset_) + startsIn_ / 86400.0;
  const TDateTimeParts t = DecodeDateTime(now);
  const std::string date = Digits(t.Day, 2) + "." + Digits(t.Month, 2) + "." + IntToStr(t.Year);
  const std::string time = Digits(t.Hour, 2) + ":" + Digits(t.Minute, 2) + ":" +
                           Digits(t.Second, 2) + "." + Digits(t.MilliSecond, 3);
  startTime_ = now;
  // The duration stored so far (none yet), padded so that it can be written over in place while
  // the test runs and at its end: a program that is killed leaves the duration of its data.
  const std::string duration =
      runTillAborted_ ? std::string("Run till aborted by user") : DurationField(0);
  durationOffset_.assign(static_cast<std::size_t>(NumberOfASCIIFiles), -1);
  auto block = [](std::string& text, std::int32_t column, const std::string& name,
                  const std::string& calib, const std::string& offset, double x, double y) {
    text += "\rCOLUMN " + IntToStr(column) + ":\r" + std::string(27, '-') + "\r" +
            "Channel Description: " + name + "\r" + "Calibration Function: " + calib + "\r" +
            "Offset: " + offset + " V\r" + "Position (X-Coord.): " + FloatToStrGeneral(x) + " m\r" +
            "Position (Y-Coord.): " + FloatToStrGeneral(y) + " m\r";
  };
  for (std::int32_t f = 0; f < NumberOfASCIIFiles; ++f) {
    std::string description;
    std::int32_t count = 0;
    if (StoreTimeAsFirstColumn) {
      description += "\rCOLUMN 1 IS TIME\r";
      count = 1;
    }
    for (std::int32_t c = 0; c < NumberOfChannels; ++c) {
      const TChannelsElement& ch = channels_[c];
      if (ch.DataFileNo != f) continue;
      block(description, ++count, ch.Name, ch.CalibFunction, FloatToStrGeneral(ch.Offset), ch.XPos,
            ch.YPos);
    }
    if (f == 0) {
      for (const std::string& rule : ruleNames_)
        block(description, ++count, rule, "1.0*X", "0", 0, 0);
    }
    std::string out;
    for (std::string line : Header) {
      if (includeCalib_) {
        ReplaceAll(line,
                   "Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)",
                   "Measures includes calibration coefficient and offset");
      }
      ReplaceAll(line, "\tAPPLICATIONTITLE\t", "Marelog " + FloatToStrGeneral(MarelogVersion));
      ReplaceAll(line, "\tDAYOFWEEK\t", EnglishDayName(now));
      ReplaceAll(line, "\tDATE\t", date);
      ReplaceAll(line, "\tTIME\t", time);
      ReplaceAll(line, "\tTEST DESCRIPTION\t", testDescription_);
      ReplaceAll(line, "\tSAMPLEFREQ\t", FloatToStrGeneral(SampleFreq) + " Hz");
      const bool hasDuration = line.find("\tSAMPLEDURATION\t") != std::string::npos;
      ReplaceAll(line, "\tSAMPLEDURATION\t", kDurationMark);
      ReplaceAll(line, "\tSPLITLINE\t", kMarelogAsciiClosingLine);
      ReplaceAll(line, "\tCHANNEL DESCRIPTION\t", description);
      if (line.empty()) continue;  // an empty line writes nothing
      for (const std::string& part : SplitAtCR(line)) out += Utf8ToCp1252(part) + "\r\n";
      if (hasDuration) {
        const std::size_t at = out.find(kDurationMark);
        if (at != std::string::npos) {
          out.replace(at, std::strlen(kDurationMark), duration);
          if (!runTillAborted_ && durationOffset_[f] < 0) {
            durationOffset_[f] = static_cast<std::int64_t>(at);
          }
        }
      }
    }
    if (!WriteAll(ASCIIDataFiles[f], out.data(), out.size())) return;
    committed_[f] = static_cast<std::int64_t>(out.size());
  }
  PublishSampledOn();
}

std::int64_t TStoringThread::AvailableScans() const {
  std::int64_t available = FormDataAcquisition.ReadSampleNo();
  if (rules_ > 0) available = std::min(available, FormDataAcquisition.ReadOutputRuleSampleNo());
  available = std::max<std::int64_t>(available - first_, 0);
  if (!runTillAborted_) available = std::min(available, NumberOfSamples);
  return available;
}

void TStoringThread::StoreData() {
  if (!CheckSetUp()) return;
  // A file that fails before its first scan holds nothing: what was created of it goes.
  OpenDataFiles();
  if (openFailed_) {
    DropFiles();
    return;
  }
  if (DataFileType == "ASCII") {
    committed_.assign(ASCIIDataFiles.size(), 0);
    if (storeHeader_) WriteASCIIHeaders();
    if (writeFailed_) {
      DropFiles();
      return;
    }
    NumberOfDecimalPlacesTime = AsciiTimeDecimals(SampleFreq);
    if (!ReserveRoom()) {
      DropFiles();
      return;
    }
    text_.assign(static_cast<std::size_t>(NumberOfASCIIFiles), std::string());
    for (auto& t : text_) t.reserve(1 << 16);
  } else {
    KvXOutputBuffer.assign(static_cast<std::size_t>(columns_) * kScansPerPass, 0);
    passMin_.resize(static_cast<std::size_t>(columns_));
    passMax_.resize(static_cast<std::size_t>(columns_));
    passSum_.resize(static_cast<std::size_t>(columns_));
    codeScale_.resize(static_cast<std::size_t>(columns_));
    for (std::int32_t k = 0; k < columns_; ++k) codeScale_[k] = 32768.0 / fullScale_[k];
    MinValue.assign(static_cast<std::size_t>(columns_), std::numeric_limits<double>::infinity());
    MaxValue.assign(static_cast<std::size_t>(columns_), -std::numeric_limits<double>::infinity());
    MeanValue.assign(static_cast<std::size_t>(columns_), 0.0);
    // A valid header before the first scan, declaring the scans stored (none yet): whatever
    // happens later (a full disk, a crash, a kill), the channel files on disk can be read and
    // hold at least what the header declares. It is rewritten while the test runs and at its end.
    startTime_ = LocalNow(startOffset_);
    WriteKVXHeader(0);
    if (writeFailed_ || !ReserveRoom()) {
      DropFiles();
      return;
    }
  }
  raw_.assign(static_cast<std::size_t>(columns_) * kScansPerPass, 0.0);
  if (includeCalib_ && DataFileType == "ASCII") calibrated_ = raw_;
  // 1000 scans, half the ring or 50 ms of sampling, whichever is fewest: few writes at high
  // rates, data in the files within a fraction of a second at low ones.
  batch_ = std::max<std::int64_t>(
      1, std::min<std::int64_t>({kScansPerPass, ringRows_ / 2,
                                 static_cast<std::int64_t>(std::min(SampleFreq * 0.05, 1000.0))}));
  opened_.store(true, std::memory_order_release);
  FormDataAcquisition.FilesOpenedSuccesfully.store(true, std::memory_order_release);

  // Wait for the first scan; a stop ends the wait. The data is "sampled on" the time of the
  // first scan, dated back from now by the scans taken since: a file that follows another
  // without a stop finds its first scans already taken, and a wait that ends late (a thread
  // woken late under load) finds several.
  while (FormDataAcquisition.ReadSampleNo() <= first_ && !StopRequested())
    std::this_thread::sleep_for(kFirstScanPoll);
  const std::int64_t early = FormDataAcquisition.ReadSampleNo() - first_;
  if (DataFileType == "KVX") {
    if (early > 0)
      startTime_ = LocalNow(startOffset_) - static_cast<double>(early - 1) / SampleFreq / 86400.0;
    PublishSampledOn();
  }

  auto nextHeaderRewrite = std::chrono::steady_clock::now() + headerInterval_;
  std::int64_t headerScans = 0;  // the scans the headers declare
  for (;;) {
    if (StopRequested()) {
      // A failure of this thread's own ends it at once. Any other stop code, also another
      // thread's failure (the next file of a series could not be made), leaves every scan of this
      // file that was taken to be stored.
      if (failureCode_.load(std::memory_order_acquire) != 0) break;
      // Everything sampled until the stop is stored.
      const std::int64_t last = AvailableScans();
      while (stored_.load(std::memory_order_relaxed) < last) {
        const std::int64_t n =
            std::min<std::int64_t>(last - stored_.load(std::memory_order_relaxed), kScansPerPass);
        if (!StorePass(n)) break;
      }
      break;
    }
    const std::int64_t stored = stored_.load(std::memory_order_relaxed);
    const std::int64_t available = AvailableScans();
    std::int64_t n = 0;
    // A pass waits for a batch worth a write per file, unless these are the test's last scans.
    const bool last = !runTillAborted_ && available >= NumberOfSamples;
    if (stored < available && (available - stored >= batch_ || last)) {
      n = std::min<std::int64_t>(available - stored, kScansPerPass);
      if (!StorePass(n)) break;
    }
    if (!runTillAborted_ && stored_.load(std::memory_order_relaxed) >= NumberOfSamples) break;
    if (std::chrono::steady_clock::now() >= nextHeaderRewrite) {
      const std::int64_t now = stored_.load(std::memory_order_relaxed);
      if (now != headerScans) {
        RewriteHeadersInPlace(now);
        if (writeFailed_) break;
        headerScans = now;
      }
      nextHeaderRewrite = std::chrono::steady_clock::now() + headerInterval_;
    }
    if (n < kScansPerPass) {
      // Sleep until about a batch is waiting (at least 1 ms, at most 20 ms so that a stop is
      // seen soon): at high rates this wakes the thread per batch, not per millisecond.
      const std::int64_t waiting = AvailableScans() - stored_.load(std::memory_order_relaxed);
      const double missing = static_cast<double>(std::max<std::int64_t>(0, batch_ - waiting));
      const auto pause = std::chrono::duration<double>(missing / SampleFreq);
      std::this_thread::sleep_for(
          std::clamp<std::chrono::duration<double>>(pause, kPassPause, kLongestPause));
    }
  }

  // The headers tell the scans actually stored: a stopped, aborted or failed test holds fewer
  // than planned. A pass that failed part way (a full disk) may have put its scans into some
  // files and not others: every file is cut back to the scans all of them hold.
  const std::int64_t stored = stored_.load(std::memory_order_relaxed);
  if (stored == 0 && failureCode_.load(std::memory_order_acquire) != 0) {
    // Failed before a scan was stored: no empty data file is left.
    DropFiles();
    return;
  }
  std::int32_t ahead = kAhead;
  if (stored == 0 && ErrorText().empty() && ahead_.compare_exchange_strong(ahead, kDropping)) {
    // The series stopped before this file's first scan was stored (and not by a failure of this
    // file, which is reported with it): nothing of it is kept.
    DropFiles();
    return;
  }
  TrimToStoredScans(stored);
  RewriteHeadersInPlace(stored);
  CloseDataFiles();
  if (zip_) ZipDataFiles();
}

bool TStoringThread::StorePass(std::int64_t n) {
  const std::int64_t stored = stored_.load(std::memory_order_relaxed);
  const std::int64_t scan = first_ + stored;  // the run's number of the pass's first scan
  const std::int64_t published = FormDataAcquisition.ReadSampleNo();
  if (published - scan > ringRows_) {
    Fail(acquisition_error::StoringTooSlow,
         "Scans of " + DataFileNames[0] + " were overwritten in the ring before they were stored");
    return false;
  }
  const TScanRing& raw = FormDataAcquisition.DataBuffer;
  const TScanRing& calibrated = FormDataAcquisition.DataBufferIncludingCalibFunction;
  // The row of scan s is s mod ring rows.
  std::int64_t index = scan % ringRows_ - 1;
  if (DataFileType == "KVX") {
    // Codes and the pass's statistics straight from the ring; they are kept only when the
    // sampling side has not begun to overwrite the pass's rows meanwhile.
    for (std::int64_t i = 0; i < n; ++i) {
      TAcquisitionRunState::BitCycle(index, ringRows_);
      double* row = raw_.data() + i * columns_;
      raw.LoadRow(index, columns_, row);
      MarkClipped(row);
      ConvertScanToKVXCodes(row, i);
    }
    PassStatistics(n);
  } else {
    // The pass's rows copied out of the ring.
    for (std::int64_t i = 0; i < n; ++i) {
      TAcquisitionRunState::BitCycle(index, ringRows_);
      raw.LoadRow(index, columns_, raw_.data() + i * columns_);
      MarkClipped(raw_.data() + i * columns_);
      if (!calibrated_.empty()) {
        calibrated.LoadRow(index, NumberOfChannels, calibrated_.data() + i * columns_);
      }
    }
  }
  // Rows the sampling side began to overwrite during the copy would reach the file unnoticed.
  if (FormDataAcquisition.ScansOverwritten(scan)) {
    Fail(acquisition_error::StoringTooSlow,
         "Scans of " + DataFileNames[0] + " were overwritten in the ring while they were stored");
    return false;
  }
  if (DataFileType == "ASCII") {
    WriteASCIIRows(n);
    if (writeFailed_) return false;
  } else {
    WriteKVXBlock(n);
    // A write that failed part way (a full disk) put the whole pass into the channel files
    // before the failing one, a part into that one and none into the rest: the scans that every
    // channel file holds are kept, and the statistics are theirs.
    const std::int64_t kept =
        writeFailed_ ? std::clamp<std::int64_t>(WholeScansInChannelFiles() - stored, 0, n) : n;
    if (kept < n) PassStatistics(kept);
    if (kept > 0) {
      const double before = static_cast<double>(stored);
      const double after = static_cast<double>(stored + kept);
      for (std::int32_t k = 0; k < columns_; ++k) {
        MinValue[k] = std::min(MinValue[k], passMin_[k]);
        MaxValue[k] = std::max(MaxValue[k], passMax_[k]);
        MeanValue[k] = (MeanValue[k] * before + passSum_[k]) / after;
      }
    }
    if (writeFailed_) {
      stored_.store(stored + kept, std::memory_order_release);
      return false;
    }
  }
  stored_.store(stored + n, std::memory_order_release);
  return true;
}

void TStoringThread::PassStatistics(std::int64_t Count) {
  std::fill(passMin_.begin(), passMin_.end(), std::numeric_limits<double>::infinity());
  std::fill(passMax_.begin(), passMax_.end(), -std::numeric_limits<double>::infinity());
  std::fill(passSum_.begin(), passSum_.end(), 0.0);
  for (std::int64_t i = 0; i < Count; ++i) {
    const double* row = raw_.data() + i * columns_;
    for (std::int32_t k = 0; k < columns_; ++k) {
      const double x = std::isfinite(row[k]) ? row[k] : 0.0;
      passMin_[k] = std::min(passMin_[k], x);
      passMax_[k] = std::max(passMax_[k], x);
      passSum_[k] += x;
    }
  }
}

std::int64_t TStoringThread::WholeScansInChannelFiles() const {
  std::int64_t whole = std::numeric_limits<std::int64_t>::max();
  for (const TOutFile& file : KVXDataFiles) {
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return 0;
    whole = std::min<std::int64_t>(whole, st.st_size / 2);
  }
  return KVXDataFiles.empty() ? 0 : whole;
}

void TStoringThread::WriteASCIIRows(std::int64_t n) {
  const std::int64_t stored = stored_.load(std::memory_order_relaxed);
  const std::size_t valueWidth =
      static_cast<std::size_t>(NumberOfDecimalPlaces + (includeCalib_ ? 5 : 3));
  for (auto& t : text_) t.clear();
  char buf[400];
  for (std::int64_t i = 0; i < n; ++i) {
    if (StoreTimeAsFirstColumn) {
      const double time = static_cast<double>(stored + i + 1) / SampleFreq;
      const std::size_t len = FixedText(buf, sizeof buf, time, NumberOfDecimalPlacesTime);
      for (auto& t : text_) {
        AppendPadded(t, buf, len, 10);
        t += Delimeter;
      }
    }
    const double* row = raw_.data() + i * columns_;
    const double* cal = calibrated_.empty() ? nullptr : calibrated_.data() + i * columns_;
    for (std::int32_t j = 0; j < columns_; ++j) {
      std::string& t = text_[static_cast<std::size_t>(columnFile_[j])];
      if (j < NumberOfChannels) {
        double v = cal != nullptr ? cal[j] : row[j];
        if (!std::isfinite(v)) v = 0.0;
        AppendPadded(t, buf, FixedText(buf, sizeof buf, v, NumberOfDecimalPlaces), valueWidth);
      } else {
        const double v = std::isfinite(row[j]) ? RoundHalfEven(row[j]) + 0.0 : 0.0;
        t.append(buf, FixedText(buf, sizeof buf, v, 0));
      }
      if (j + 1 < columns_) t += Delimeter;
    }
    for (auto& t : text_) t += "\r\n";
  }
  for (std::int32_t f = 0; f < NumberOfASCIIFiles; ++f) {
    if (!WriteAll(ASCIIDataFiles[f], text_[f].data(), text_[f].size())) return;
  }
  for (std::int32_t f = 0; f < NumberOfASCIIFiles; ++f)
    committed_[f] += static_cast<std::int64_t>(text_[f].size());
}

void TStoringThread::ConvertScanToKVXCodes(const double* Row, std::int64_t Position) {
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds half to even
  for (std::int32_t k = 0; k < columns_; ++k) {
    // The product with 32768 / full scale is within 1e-10 codes of the quotient; only a value
    // that close to a half code takes the quotient, so the code is the quotient's.
    const double v = Row[k];
    const double code = v * codeScale_[k];
    std::int16_t result;
    if (std::fabs(code) < 32768.0) {
      const double r = (code + kRound) - kRound;
      result = std::fabs(std::fabs(code - r) - 0.5) > 1e-7
                   ? static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0))
                   : KVXCode(v, fullScale_[k]);
    } else {
      result = KVXCode(v, fullScale_[k]);
    }
    KvXOutputBuffer[static_cast<std::size_t>(k) * kScansPerPass + Position] = result;
  }
}

void TStoringThread::WriteKVXBlock(std::int64_t Count) {
  for (std::int32_t k = 0; k < columns_; ++k) {
    const auto* data = reinterpret_cast<const char*>(KvXOutputBuffer.data() +
                                                     static_cast<std::size_t>(k) * kScansPerPass);
    if (!WriteAll(KVXDataFiles[k], data, static_cast<std::size_t>(Count) * 2)) return;
  }
}

void TStoringThread::RewriteHeadersInPlace(std::int64_t Scans) {
  headerRewrites_.fetch_add(1, std::memory_order_relaxed);
  if (DataFileType == "KVX") {
    WriteKVXHeader(Scans);
  } else if (!runTillAborted_) {
    RewriteASCIIDuration(Scans);
  }
}

void TStoringThread::RewriteASCIIDuration(std::int64_t Scans) {
  const std::string text = DurationField(Scans);
  for (std::size_t f = 0; f < ASCIIDataFiles.size() && f < durationOffset_.size(); ++f) {
    TOutFile& file = ASCIIDataFiles[f];
    if (file.fd < 0 || durationOffset_[f] < 0) continue;
    // Written over the padded planned duration: the same length, no new blocks on disk.
    if (::pwrite(file.fd, text.data(), text.size(), static_cast<off_t>(durationOffset_[f])) !=
        static_cast<ssize_t>(text.size())) {
      Fail(acquisition_error::WriteError,
           "Error writing file " + file.name + ": " + std::strerror(errno));
    }
  }
}

void TStoringThread::TrimToStoredScans(std::int64_t Stored) {
  auto trim = [this](TOutFile& file, std::int64_t length) {
    if (file.fd < 0 || length < 0) return;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || st.st_size <= length) return;
    // Shortening a file needs no space, also on a full disk.
    if (::ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
      Fail(acquisition_error::WriteError,
           "Error writing file " + file.name + ": " + std::strerror(errno));
    }
  };
  if (DataFileType == "KVX") {
    for (TOutFile& file : KVXDataFiles) trim(file, Stored * 2);
    return;
  }
  for (std::size_t f = 0; f < ASCIIDataFiles.size() && f < committed_.size(); ++f) {
    trim(ASCIIDataFiles[f], committed_[f]);
  }
}

void TStoringThread::WriteKVXHeader(std::int64_t n) {
  const std::int64_t stored = stored_.load(std::memory_order_relaxed);
  // Without a stored scan the statistics are 0 instead of the starting infinities.
  auto value = [stored](double v) { return stored > 0 ? v : 0.0; };
  ChannelArray channels(static_cast<std::size_t>(NumberOfChannels));
  TDynamicVector minValues, maxValues, meanValues;
  for (std::int32_t k = 0; k < NumberOfChannels; ++k) {
    ChannelRecord& c = channels[k];
    const TChannelsElement& ch = channels_[k];
    c.ChannelNo = k + 1;
    c.ChannelName = ch.Name;
    c.RangeVolt = fullScale_[k];
    c.CalibFunction = ch.CalibFunction;
    c.ZeroVolt = ch.Offset;
    c.XCoord = ch.XPos;
    c.YCoord = ch.YPos;
    minValues.push_back(value(MinValue[k]));
    maxValues.push_back(value(MaxValue[k]));
    meanValues.push_back(value(MeanValue[k]));
  }
  try {
    std::string text =
        MakeKVXHeaderText("sampled", SplitAtCR(testDescription_), n, minValues, maxValues,
                          meanValues, channels, SampleFreq, true, startTime_, true);
    for (std::int32_t r = 0; r < rules_; ++r) {
      const std::int32_t k = NumberOfChannels + r;
      text += ChannelLine(k + 1) + "\r\n";
      text += "  Range  32768 N/Min/Max/Mean/Zero    " + IntToStr(n) + " " +
              WholeText(3276.8 * value(MinValue[k])) + " " +
              WholeText(3276.8 * value(MaxValue[k])) + " " +
              WholeText(3276.8 * value(MeanValue[k])) + " 0\r\n";
      text += "  " + Utf8ToCp1252(ruleNames_[r]) + "\r\n";
      text += "  X-POS/Y-POS/CAL/DIM    0   0   1\r\n";
    }
    WriteKVXHeaderText(text);
  } catch (const std::exception& e) {
    writeFailed_ = true;
    Fail(acquisition_error::WriteError, e.what());
  }
}

void TStoringThread::WriteKVXHeaderText(const std::string& Text) {
  if (kvxHeaderName_.empty()) return;
  const bool first = headerRoom_ == 0;
  if (first) {
    // Room for the final header, taken now while the disk has it: the final one differs only in
    // its numbers (scans stored, minimum, maximum, mean), each at most 20 characters a column
    // longer than now. Each header file keeps that room, so the last one fits on a full disk.
    headerRoom_ = static_cast<std::int64_t>(Text.size()) + 80 * std::int64_t{columns_} + 64;
  }
  if (ReplaceKVXHeader(Text)) return;
  // No new file could be made (a full disk): the text is written in place, in the room the
  // header file keeps; a reader may then catch it half written.
  auto fail = [this](int error) {
    writeFailed_ = true;
    Fail(acquisition_error::WriteError,
         "Error writing file " + kvxHeaderName_ + ": " + std::strerror(error));
  };
  if (kvxHeader_.fd < 0) {
    kvxHeader_.fd = ::open(kvxHeaderName_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (kvxHeader_.fd < 0) return fail(errno);
    (void)HoldSeriesFile(kvxHeader_.fd, false);
  }
  if (first) {
    const int e =
        ::fallocate(kvxHeader_.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(headerRoom_));
    if (e != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return fail(errno);
    // Without reservation (a file system that has none) the rewrite still stays in the header's
    // last block as long as it grows by less than that block's free part.
  } else if (static_cast<std::int64_t>(Text.size()) > headerRoom_ &&
             ::fallocate(kvxHeader_.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(Text.size())) !=
                 0 &&
             errno == ENOSPC) {
    // Beyond the room and no space for more: the header written before stays whole rather than
    // half overwritten.
    return fail(ENOSPC);
  }
  std::size_t done = 0;
  while (done < Text.size()) {
    const ssize_t w =
        ::pwrite(kvxHeader_.fd, Text.data() + done, Text.size() - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return fail(w < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(w);
  }
  // A shorter header than the one before it (fewer scans than planned) ends where it ends. Only
  // then: a truncation, even to the size the file has, gives back the room kept beyond its end
  // (ext4 does), and the final header would find none on a full disk.
  struct stat st {};
  if (::fstat(kvxHeader_.fd, &st) != 0) return fail(errno);
  if (st.st_size > static_cast<off_t>(Text.size()) &&
      ::ftruncate(kvxHeader_.fd, static_cast<off_t>(Text.size())) != 0) {
    fail(errno);
  }
}

bool TStoringThread::ReplaceKVXHeader(const std::string& Text) {
  // The whole text goes into a new file beside the header (synced before it replaces the
  // header), renamed over it: a reader that opens the header (another tool showing the file
  // being recorded) gets the old text or the new one, never a mix, whatever the numbers'
  // lengths. A temporary file that a kill leaves is removed at the next start of a series in
  // that folder.
  // The header's name must still stand for the header held: where it does not (its folder gone
  // or another in its place, a disk unmounted beneath it), a new file there would be no part of
  // the set, and the text is written in place instead.
  if (kvxHeader_.fd >= 0 && !NameStandsFor(kvxHeader_.fd, kvxHeaderName_.c_str())) return false;
  try {
    TAtomicFileWriter writer(kvxHeaderName_);
    writer.Write(Text);
    writer.Commit();
  } catch (const std::exception&) {
    return false;
  }
  // The header in place is held open, with room for the last text, for a rewrite in place when
  // no new file can be made; when it cannot be opened now it is opened at that time.
  if (kvxHeader_.fd >= 0) ::close(kvxHeader_.fd);
  kvxHeader_.fd = ::open(kvxHeaderName_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (kvxHeader_.fd >= 0) {
    (void)HoldSeriesFile(kvxHeader_.fd, false);  // the new file is held as the old one was
    (void)::fallocate(kvxHeader_.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(headerRoom_));
  }
  return true;
}

void TStoringThread::CloseDataFiles() {
  ReleaseRoom();
  auto closeAll = [this](std::vector<TOutFile>& files) {
    for (TOutFile& f : files) {
      ReleaseSeriesFile(f.fd);  // closed by its writer: no killed writer's file
      if (f.fd >= 0 && ::close(f.fd) != 0 && errno != EINTR) {
        Fail(acquisition_error::WriteError,
             "Error writing file " + f.name + ": " + std::strerror(errno));
      }
      f.fd = -1;
    }
  };
  closeAll(ASCIIDataFiles);
  closeAll(KVXDataFiles);
  if (kvxHeader_.fd >= 0 && ::close(kvxHeader_.fd) != 0 && errno != EINTR) {
    Fail(acquisition_error::WriteError,
         "Error writing file " + kvxHeader_.name + ": " + std::strerror(errno));
  }
  kvxHeader_.fd = -1;
}

void TStoringThread::ZipDataFiles() {
  std::string archive = DataFileNames[0];
  const std::size_t dot = archive.find_last_of('.');
  const std::size_t slash = archive.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    archive.erase(dot);
  }
  archive += ".zip";
  try {
    // An archive goes only where its data files are: not beside the path of a folder that is
    // gone or has another in its place (a disk unmounted meanwhile).
    const std::string lost = folderLost_ ? folderLost_() : std::string();
    if (!lost.empty()) throw EFileIOError("Cannot create file " + archive + ": " + lost);
    // The archive replaces an older one of that name only when it is complete.
    WriteZipArchive(archive, createdFiles_);
  } catch (const std::exception& e) {
    const std::string text = std::string(e.what()) + "; the data files are kept unpacked";
    {
      std::lock_guard lock(textMutex_);
      zipError_ = text;
    }
    zipFailed_.store(true, std::memory_order_release);
    if (!zipFailureIsOwners_) Fail(acquisition_error::WriteError, text);
    return;
  }
  zipped_.store(true, std::memory_order_release);
  if (zipKeeps_) return;  // deleted once the file's post analyses have ended
  for (const std::string& file : createdFiles_) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}
