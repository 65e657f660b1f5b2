#include "acquisition/acquisition_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "acquisition/data_folder.h"
#include "types/console_text.h"
#include "types/text_codec.h"

namespace acquisition_log {
namespace {

// How long a writer with nothing to do waits for more lines before its thread ends.
constexpr std::chrono::milliseconds kWriterLinger{200};

// What became of an append's lines, for the caller that waits for them.
enum class TOutcome { Pending, Written, Lost };

// One append's lines in a log's queue, or the warning of the log's own where lines were dropped
// (no bytes until a write makes its text there).
struct TBatch {
  std::uint64_t Id = 0;         // a warning: the Id of the append before it (0 for none)
  std::size_t End = 0;          // offset in the queue after its last byte
  std::size_t Warned = 0;       // a warning: the dropped lines it tells of
  TOutcome* Outcome = nullptr;  // the waiting caller's, while it waits
};

// One log: what is not in its file yet, and the state of its writer thread.
struct TLog {
  std::string Name;
  std::string Queue;           // whole lines not (wholly) in the file yet, oldest first
  std::deque<TBatch> Batches;  // the parts of Queue, oldest first (ordered by Id)
  std::size_t Lines = 0;       // the callers' lines in Queue
  std::size_t Warned = 0;      // the dropped lines that the warnings in Queue tell of
  // A write cut short: the file ends within a line of ours, of which FrontDone bytes (of Queue's
  // first line) are in it; the file as that write left it, to see whether anything came after.
  bool MidLine = false;
  std::size_t FrontDone = 0;
  bool CutKnown = false;
  dev_t CutDev = 0;
  ino_t CutIno = 0;
  off_t CutSize = 0;
  // Appends are numbered (across all logs, so that a number names one append for good); each
  // waits until a write that covers it has ended.
  std::uint64_t Requested = 0;  // the latest append to be written
  std::uint64_t Attempted = 0;  // the latest append covered by a write that has ended
  // The lines left behind are to be written once more, though no append asks (the folder may be
  // back); such a write makes no folder.
  bool Retry = false;
  std::uint64_t WritesEnded = 0;  // the writes of the log that have ended
  bool WriterRunning = false;
  bool Writing = false;     // the writer is in an open or a write of the file
  std::size_t InWrite = 0;  // the bytes at Queue's start that the write in work covers
  std::chrono::steady_clock::time_point WriteSince;
  std::size_t Waiters = 0;
  std::condition_variable Work;  // more to write, for a lingering writer
  std::string Buffer;            // the bytes of the write in work (the writer's, reused)
  std::string Failure;           // why the latest write that has ended did not write it all
};

// Never destroyed: a writer thread hung in a write may outlive every static object.
std::mutex& LogMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::condition_variable& Settled() {
  static auto* c = new std::condition_variable;
  return *c;
}
std::map<std::string, std::shared_ptr<TLog>>& Logs() {
  static auto* logs = new std::map<std::string, std::shared_ptr<TLog>>;
  return *logs;
}
// The folder of each log as its first write of the series found or made it (a log entry is
// forgotten while idle, its folder is not): a folder that is gone later, or one of another file
// system at its path (the mount point of a disk that was unmounted), is not made or written
// again until the next series.
std::map<std::string, TDataFolder>& Folders() {
  static auto* folders = new std::map<std::string, TDataFolder>;
  return *folders;
}
// The number of the next append, of any log.
std::uint64_t NextAppendId() {
  static std::uint64_t next = 1;
  return next++;
}
// Per log, the appends dropped since its series started (ranges of their numbers, oldest first;
// kept after the log's entry is forgotten): their lines are in no file.
constexpr std::size_t kDroppedRanges = 64;
std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>>& DroppedAppends() {
  static auto* dropped =
      new std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>>;
  return *dropped;
}
void NoteDropped(const std::string& Name, std::uint64_t First, std::uint64_t Last) {
  if (First == 0) return;
  auto& ranges = DroppedAppends()[Name];
  if (!ranges.empty() && First <= ranges.back().second + 1) {
    ranges.back().second = std::max(ranges.back().second, Last);
    return;
  }
  ranges.emplace_back(First, Last);
  // A long failure that keeps dropping: the oldest ranges join (what lies between them counts
  // as dropped too).
  if (ranges.size() > kDroppedRanges) {
    ranges[1].first = ranges[0].first;
    ranges.erase(ranges.begin());
  }
}

// Removes the bytes [From, To) of the queue (whole lines); the callers' lines removed, and those
// that the removed warning lines told of. Appends removed whole (an append of no line at From
// too) are written, or lost when Dropping; an append that loses some of its lines is lost.
struct TRemoved {
  std::size_t Lines = 0;
  std::size_t Warned = 0;
  // The appends lost (Dropping), by their numbers; 0 when none.
  std::uint64_t LostFirst = 0;
  std::uint64_t LostLast = 0;
};
TRemoved Remove(TLog& L, std::size_t From, std::size_t To, bool Dropping) {
  TRemoved r;
  if (To < From) return r;
  std::size_t warnings = 0;
  std::size_t start = 0;
  const auto lost = [&r](std::uint64_t Id) {
    if (r.LostFirst == 0) r.LostFirst = Id;
    r.LostLast = Id;
  };
  for (auto b = L.Batches.begin(); b != L.Batches.end();) {
    const std::size_t first = start;
    start = b->End;
    // A warning whose text is not made yet was written by no write.
    const bool unmade = b->Warned > 0 && first == b->End;
    if (b->End < From || (b->End == From && first < b->End)) {
      ++b;
      continue;
    }
    if (first >= From && b->End <= To && (Dropping || !unmade)) {
      if (b->Warned > 0) {
        if (!unmade) ++warnings;
        r.Warned += b->Warned;
      } else {
        if (b->Outcome) *b->Outcome = Dropping ? TOutcome::Lost : TOutcome::Written;
        if (Dropping) lost(b->Id);
      }
      b = L.Batches.erase(b);
      continue;
    }
    if (first < To && Dropping && b->Warned == 0) {
      lost(b->Id);
      if (b->Outcome) {
        *b->Outcome = TOutcome::Lost;
        b->Outcome = nullptr;
      }
    }
    b->End -= std::min(b->End, To) - From;
    ++b;
  }
  r.Lines = static_cast<std::size_t>(std::count(L.Queue.begin() + static_cast<std::ptrdiff_t>(From),
                                                L.Queue.begin() + static_cast<std::ptrdiff_t>(To),
                                                '\n')) -
            warnings;
  L.Lines -= std::min(L.Lines, r.Lines);
  L.Warned -= std::min(L.Warned, r.Warned);
  L.Queue.erase(From, To - From);
  return r;
}

// Count lines were dropped at offset At of the queue: the warning there tells of them.
void AddDropped(TLog& L, std::size_t At, std::size_t Count) {
  if (Count == 0) return;
  auto b = L.Batches.begin();
  while (b != L.Batches.end() && b->End <= At) ++b;
  const std::uint64_t before = b == L.Batches.begin() ? 0 : std::prev(b)->Id;
  L.Batches.insert(b, TBatch{before, At, Count, nullptr});
  L.Warned += Count;
}

// The oldest whole lines go once the queue is a quarter above its bound: trimmed now and then,
// in one step with the count of what went. Lines of a write in work stay until it has ended.
void Trim(TLog& L) {
  if (L.Queue.size() <= kKeptBytes + kKeptBytes / 4) return;
  const std::size_t from = L.Writing ? L.InWrite : 0;
  const std::size_t keepFrom = L.Queue.size() - kKeptBytes;
  if (keepFrom <= from) return;
  const std::size_t cut = L.Queue.find('\n', keepFrom - 1) + 1;
  // The line cut short in the file goes too: the file's fragment is ended, not completed.
  if (from == 0) L.FrontDone = 0;
  // The warnings within (or next to) what goes are told in the one that takes its place.
  const TRemoved r = Remove(L, from, cut, true);
  AddDropped(L, from, r.Lines + r.Warned);
  NoteDropped(L.Name, r.LostFirst, r.LostLast);
}

// Settles a write of the queue's bytes from its start: Done bytes of it are in the file (the
// FrontDone bytes before included). Whole lines leave the queue; a line cut short stays first.
void SettleWritten(TLog& L, std::size_t Done, int Fd) {
  const std::size_t lineEnd = Done == 0 ? std::string::npos : L.Queue.rfind('\n', Done - 1);
  const std::size_t whole = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  Remove(L, 0, whole, false);
  L.FrontDone = Done - whole;
  L.MidLine = L.FrontDone > 0;
  struct stat st {};
  L.CutKnown = L.MidLine && ::fstat(Fd, &st) == 0;
  if (L.CutKnown) {
    L.CutDev = st.st_dev;
    L.CutIno = st.st_ino;
    L.CutSize = st.st_size;
  }
}

// The file's byte before Size is a line break.
bool EndsWithLineBreak(const std::string& Name, off_t Size) {
  if (Size <= 0) return true;
  const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char last = 0;
  const bool read = ::pread(fd, &last, 1, Size - 1) == 1;
  ::close(fd);
  return read && last == '\n';
}

std::string DroppedWarning(std::size_t Dropped) {
  return Utf8ToCp1252(MessageLine(std::chrono::system_clock::now(), "Warning: ",
                                  std::to_string(Dropped) +
                                      " older lines of this log could not be written and were "
                                      "dropped")) +
         "\r\n";
}

// Writes Count bytes (the lock released meanwhile); the count written. Short of Count, Failure
// gets the system's error.
std::size_t WriteBytes(std::unique_lock<std::mutex>& Lock, int Fd, const char* Bytes,
                       std::size_t Count, const TWriteFunction* Write, const std::string& Name,
                       std::string& Failure) {
  Lock.unlock();
  std::size_t done = 0;
  int error = 0;
  while (done < Count) {
    errno = 0;
    const ssize_t n =
        Write ? (*Write)(Fd, Bytes + done, Count - done) : ::write(Fd, Bytes + done, Count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  Lock.lock();
  if (done < Count) {
    Failure = "the log file " + Name + " cannot be written: " +
              (error != 0 ? std::string(std::strerror(error)) : std::string("nothing was written"));
  }
  return done;
}

// Why a series' log folder that is not as the series found it takes no lines.
std::string LostFolderText(const std::filesystem::path& Folder) {
  struct stat st {};
  const bool stands = ::stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return "the log's folder " + Folder.string() +
         (stands ? " is now on another disk" : " no longer exists");
}

// One open and write of everything queued for the log (the lock held on entry and on return).
void WriteQueued(std::unique_lock<std::mutex>& Lock, TLog& L) {
  const std::uint64_t upTo = L.Requested;
  // Only a write that an append asks for makes the log's folder.
  const bool asked = L.Requested > L.Attempted;
  L.Retry = false;
  const TWriteHook::TTaken write = WriteFunction().Get();
  L.Writing = true;
  L.InWrite = L.Queue.size();
  L.WriteSince = std::chrono::steady_clock::now();
  const auto knownAt = Folders().find(L.Name);
  const std::optional<TDataFolder> known =
      knownAt == Folders().end() ? std::nullopt : std::optional<TDataFolder>(knownAt->second);
  Lock.unlock();
  const std::filesystem::path folder = std::filesystem::path(L.Name).parent_path();
  int fd = -1;
  std::string failure;
  if (!known || DataFolderLost(*known).empty()) {
    fd = ::open(L.Name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    int error = errno;
    if (fd < 0 && error == ENOENT && !known && asked) {
      // The log's folder (by default under the user's data folder) is made on the series' first
      // use only.
      std::error_code ec;
      if (!folder.empty() && std::filesystem::create_directories(folder, ec)) {
        fd = ::open(L.Name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        error = errno;
      } else if (ec) {
        error = ec.value();
      }
    }
    if (fd < 0) failure = "the log file " + L.Name + " cannot be opened: " + std::strerror(error);
  } else {
    failure = LostFolderText(folder.empty() ? std::filesystem::path(".") : folder);
  }
  std::optional<TDataFolder> found;
  if (fd >= 0 && !known) found = FindDataFolder(folder.string());
  struct stat st {};
  const bool stated = fd >= 0 && ::fstat(fd, &st) == 0;
  // After a write cut short (the writer's own state, read without the lock): the file as it is
  // now against the file as that write left it.
  const bool sameFile =
      L.MidLine && L.CutKnown && stated && st.st_dev == L.CutDev && st.st_ino == L.CutIno;
  const bool untouched = sameFile && st.st_size == L.CutSize;
  const bool grownEnded = sameFile && !untouched && EndsWithLineBreak(L.Name, st.st_size);
  Lock.lock();
  if (found) Folders().emplace(L.Name, *found);
  bool whole = fd >= 0;
  if (whole && L.MidLine) {
    if (untouched && L.FrontDone > 0) {
      // The file still ends with the line cut short: it is completed.
      const std::size_t end = L.Queue.find('\n', L.FrontDone) + 1;
      L.InWrite = end;
      L.Buffer.assign(L.Queue, L.FrontDone, end - L.FrontDone);
      const std::size_t n =
          WriteBytes(Lock, fd, L.Buffer.data(), L.Buffer.size(), write.get(), L.Name, failure);
      SettleWritten(L, L.FrontDone + n, fd);
      whole = n == L.Buffer.size();
    } else {
      // Something came after the fragment, or its line was dropped: the file's last line is
      // ended (unless it is, or the file was replaced and holds no fragment of ours), and the
      // line is written again whole.
      L.InWrite = 0;
      L.FrontDone = 0;
      const bool end = !L.CutKnown || !stated || untouched || (sameFile && !grownEnded);
      whole = !end || WriteBytes(Lock, fd, "\r\n", 2, write.get(), L.Name, failure) == 2;
      if (whole) L.MidLine = false;
      L.CutKnown = false;
    }
  }
  if (whole) {
    // Each count of dropped lines gets its text where the lines were, before those kept after
    // them.
    std::size_t first = 0;
    for (auto b = L.Batches.begin(); b != L.Batches.end(); first = b->End, ++b) {
      if (b->Warned == 0 || first != b->End) continue;
      const std::string warning = DroppedWarning(b->Warned);
      L.Queue.insert(first, warning);
      for (auto a = b; a != L.Batches.end(); ++a) a->End += warning.size();
    }
    L.InWrite = L.Queue.size();
    L.Buffer.assign(L.Queue);
    const std::size_t n =
        WriteBytes(Lock, fd, L.Buffer.data(), L.Buffer.size(), write.get(), L.Name, failure);
    SettleWritten(L, n, fd);
  }
  L.Failure = failure;
  if (fd >= 0) ::close(fd);
  L.Writing = false;
  L.InWrite = 0;
  L.Attempted = upTo;
  ++L.WritesEnded;
  Trim(L);
  // The bytes of a long failure are not held once written.
  if (L.Buffer.capacity() > 4096) std::string().swap(L.Buffer);
  Settled().notify_all();
}

// A log with nothing kept, nobody waiting and no writer is forgotten.
void ForgetIfIdle(const std::shared_ptr<TLog>& L) {
  if (L->WriterRunning || L->Waiters > 0 || !L->Batches.empty() || L->MidLine) return;
  const auto found = Logs().find(L->Name);
  if (found != Logs().end() && found->second == L) Logs().erase(found);
}

void RunWriter(const std::shared_ptr<TLog>& L) {
  std::unique_lock<std::mutex> lock(LogMutex());
  const auto due = [&] { return L->Requested > L->Attempted || L->Retry; };
  for (;;) {
    if (due()) {
      WriteQueued(lock, *L);
    } else if (!L->Work.wait_for(lock, kWriterLinger, due)) {
      break;
    }
  }
  L->WriterRunning = false;
  ForgetIfIdle(L);
}

// The append Id in the queue, or none.
std::deque<TBatch>::iterator FindBatch(TLog& L, std::uint64_t Id) {
  const auto b = std::lower_bound(L.Batches.begin(), L.Batches.end(), Id,
                                  [](const TBatch& a, std::uint64_t id) { return a.Id < id; });
  return b != L.Batches.end() && b->Id == Id && b->Warned == 0 ? b : L.Batches.end();
}

// Removes the lines of append Id that no write has reached (a header refused).
void Withdraw(TLog& L, std::uint64_t Id) {
  const auto b = FindBatch(L, Id);
  if (b == L.Batches.end()) return;
  const std::size_t first = b == L.Batches.begin() ? 0 : std::prev(b)->End;
  if ((L.Writing && first < L.InWrite) || (first == 0 && L.FrontDone > 0)) return;
  // The lines refused are not counted as dropped; the counts of warnings next to them stay.
  AddDropped(L, first, Remove(L, first, b->End, true).Warned);
}

// Why the lines of append Id are not (all) in the file, once a write that covers them has ended
// or while one is in work.
std::string FailureOf(const TLog& L, std::uint64_t Id) {
  if (L.Attempted >= Id && !L.Failure.empty()) return L.Failure;
  if (L.Writing)
    return "the log file " + L.Name + " has not been written within " +
           std::to_string(kWriteWait.count()) + " ms (its write has not ended)";
  return L.Failure.empty() ? "the log file " + L.Name + " has not been written yet" : L.Failure;
}

// The lines of the log that no append waits for any more (those of appends whose wait ended, and
// the dropped ones not yet told).
std::size_t LeftBehind(const TLog& L) {
  std::size_t lines = L.Warned;
  std::size_t first = 0;
  for (const TBatch& b : L.Batches) {
    if (b.Warned == 0 && !b.Outcome)
      lines += static_cast<std::size_t>(
          std::count(L.Queue.begin() + static_cast<std::ptrdiff_t>(first),
                     L.Queue.begin() + static_cast<std::ptrdiff_t>(b.End), '\n'));
    first = b.End;
  }
  return lines;
}

// Asks the log's writer for one more write of what is queued (the lock held), starting it where
// none runs; without a thread to be had the next ask tries again.
void AskRetry(const std::shared_ptr<TLog>& L) {
  L->Retry = true;
  if (L->WriterRunning) {
    L->Work.notify_one();
    return;
  }
  L->WriterRunning = true;
  try {
    std::thread([L] { RunWriter(L); }).detach();
  } catch (const std::system_error&) {
    L->WriterRunning = false;
    L->Retry = false;
  }
}

}  // namespace

bool AppendLines(const std::string& FileName, const std::vector<std::string>& Lines,
                 TOnFailure OnFailure, std::string* Why, std::uint64_t* Ticket) {
  if (Ticket) *Ticket = 0;
  if (FileName.empty()) {
    if (Why) *Why = "no log file is named";
    return false;
  }
  std::string bytes;
  for (const std::string& line : Lines) bytes += Utf8ToCp1252(line) + "\r\n";
  TOutcome outcome = TOutcome::Pending;
  std::unique_lock<std::mutex> lock(LogMutex());
  std::shared_ptr<TLog>& entry = Logs()[FileName];
  if (!entry) {
    entry = std::make_shared<TLog>();
    entry->Name = FileName;
  }
  const std::shared_ptr<TLog> log = entry;
  const std::uint64_t id = NextAppendId();
  if (Ticket) *Ticket = id;
  log->Queue += bytes;
  log->Batches.push_back(TBatch{id, log->Queue.size(), 0, &outcome});
  log->Lines += Lines.size();
  log->Requested = id;
  Trim(*log);
  // A write hung for longer than the wait holds up nobody else: the lines wait in the queue.
  const auto now = std::chrono::steady_clock::now();
  const bool hung = log->Writing && now - log->WriteSince >= kWriteWait;
  ++log->Waiters;
  if (!log->WriterRunning) {
    log->WriterRunning = true;
    try {
      std::thread([log] { RunWriter(log); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had (a thread limit): this one writes.
      lock.unlock();
      RunWriter(log);
      lock.lock();
    }
  } else {
    log->Work.notify_one();
  }
  if (!hung) {
    Settled().wait_until(lock, now + kWriteWait,
                         [&] { return outcome != TOutcome::Pending || log->Attempted >= id; });
  }
  --log->Waiters;
  if (outcome != TOutcome::Written && Why) *Why = FailureOf(*log, id);
  if (outcome == TOutcome::Pending) {
    // Not in the file (yet): the lines stay queued without their caller, or are withdrawn.
    if (const auto b = FindBatch(*log, id); b != log->Batches.end()) b->Outcome = nullptr;
    if (OnFailure == TOnFailure::Drop) Withdraw(*log, id);
  }
  ForgetIfIdle(log);
  return outcome == TOutcome::Written;
}

std::size_t KeptLines(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const auto found = Logs().find(FileName);
  if (found == Logs().end()) return 0;
  return found->second->Lines + found->second->Warned;
}

std::size_t LinesLeftBehind(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const auto found = Logs().find(FileName);
  return found == Logs().end() ? 0 : LeftBehind(*found->second);
}

bool LeftOut(const std::string& FileName, std::uint64_t Ticket) {
  if (Ticket == 0) return false;
  std::lock_guard<std::mutex> lock(LogMutex());
  if (const auto found = Logs().find(FileName); found != Logs().end()) {
    TLog& L = *found->second;
    if (FindBatch(L, Ticket) != L.Batches.end()) return true;
  }
  const auto dropped = DroppedAppends().find(FileName);
  if (dropped == DroppedAppends().end()) return false;
  return std::any_of(dropped->second.begin(), dropped->second.end(),
                     [Ticket](const auto& r) { return Ticket >= r.first && Ticket <= r.second; });
}

void WriteLeftBehind(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const auto found = Logs().find(FileName);
  if (found != Logs().end() && LeftBehind(*found->second) > 0) AskRetry(found->second);
}

std::vector<TLeftBehindLog> WriteLeftBehindBeforeExit(std::chrono::milliseconds Wait) {
  const auto deadline = std::chrono::steady_clock::now() + Wait;
  std::unique_lock<std::mutex> lock(LogMutex());
  // Each log left behind, and the count of its writes ended when it was asked again.
  std::vector<std::pair<std::shared_ptr<TLog>, std::uint64_t>> asked;
  for (const auto& [name, log] : Logs()) {
    if (LeftBehind(*log) == 0) continue;
    asked.emplace_back(log, log->WritesEnded);
    AskRetry(log);
  }
  // A write that has hung longer than an append's wait is not waited for: its lines stay.
  const auto settled = [&] {
    const auto now = std::chrono::steady_clock::now();
    return std::all_of(asked.begin(), asked.end(), [now](const auto& a) {
      const TLog& L = *a.first;
      return L.WritesEnded > a.second || LeftBehind(L) == 0 ||
             (L.Writing && now - L.WriteSince >= kWriteWait);
    });
  };
  // (A hung write tells nothing: the wait looks again at least every kWriteWait.)
  while (!settled() && std::chrono::steady_clock::now() < deadline)
    Settled().wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kWriteWait));
  std::vector<TLeftBehindLog> left;
  for (const auto& a : asked) {
    const TLog& L = *a.first;
    if (const std::size_t lines = LeftBehind(L); lines > 0)
      left.push_back({L.Name, lines, FailureOf(L, L.Requested)});
  }
  return left;
}

std::string KeptLinesReason(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const auto found = Logs().find(FileName);
  if (found == Logs().end() || found->second->Lines + found->second->Warned == 0) return {};
  return FailureOf(*found->second, found->second->Requested);
}

void NewSeries(const std::string& FileName) {
  const std::optional<TDataFolder> folder =
      FileName.empty() ? std::nullopt
                       : FindDataFolder(std::filesystem::path(FileName).parent_path().string());
  const std::lock_guard<std::mutex> lock(LogMutex());
  Folders().erase(FileName);
  if (folder) Folders().emplace(FileName, *folder);
  // The appends of earlier series are asked about no more.
  DroppedAppends().erase(FileName);
}

TWriteHook& WriteFunction() {
  static auto* write = new TWriteHook;
  return *write;
}

std::string DateTimeText(std::chrono::system_clock::time_point When) {
  const std::time_t t = std::chrono::system_clock::to_time_t(When);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0) {
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  } else {
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  }
  return buffer;
}

std::string MessageLine(std::chrono::system_clock::time_point When, const std::string& KindWord,
                        const std::string& Text) {
  std::string text = Text;
  for (char& ch : text) {
    if (ch == '\r') ch = ' ';
  }
  return DateTimeText(When) + ": " + KindWord + ControlCharactersEscaped(text);
}

}  // namespace acquisition_log
