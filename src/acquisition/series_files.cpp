#include "acquisition/series_files.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

void TSeriesFileTally::Whole(bool Unzipped) {
  ++whole_;
  if (Unzipped) ++unzipped_;
}

void TSeriesFileTally::CutShort(const std::string& Name) { cut_.push_back(Name); }

std::string TSeriesFileTally::Text() const {
  const std::size_t files = Files();
  if (files == 0) return {};
  std::string text = "Files of the series: " + std::to_string(files) +
                     " stored: " + std::to_string(whole_) + " whole";
  if (unzipped_ > 0) {
    text +=
        " (" + std::to_string(unzipped_) + " kept unzipped, the zip archive could not be written)";
  }
  if (stopped_ > 0) text += ", " + std::to_string(stopped_) + " stopped";
  if (!cut_.empty()) {
    text += ", " + std::to_string(cut_.size()) + " cut short by a failure and not analysed (";
    // A series without end names the latest of them; the log has a line for each.
    constexpr std::size_t kNamed = 20;
    const std::size_t from = cut_.size() > kNamed ? cut_.size() - kNamed : 0;
    if (from > 0) text += "... ";
    for (std::size_t i = from; i < cut_.size(); ++i) text += (i > from ? ", " : "") + cut_[i];
    text += ")";
  }
  return text;
}

TSeriesFiles::~TSeriesFiles() { JoinAll(); }

void TSeriesFiles::JoinAll() {
  // Each thread stores what was sampled before it ends (the run has raised its stop code).
  for (auto& f : closing_) f.Thread->Join();
  if (inWork_.Thread) inWork_.Thread->Join();
  if (next_.Thread) next_.Thread->Join();
}

namespace {
std::string TimeStampName(const std::string& folder, const std::string& ext, double SecondsAgo) {
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::system_clock::now() -
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<double>(std::isfinite(SecondsAgo) ? SecondsAgo : 0.0)));
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%y%m%d-%H%M%S", &tm);
  return (fs::path(folder) / (std::string(buffer) + ext)).string();
}
}  // namespace

std::string TSeriesFiles::PeekName(const std::string& Folder, const std::string& Ext) const {
  return names_.Peek(TimeStampName(Folder, Ext, 0.0));
}

std::string TSeriesFiles::TakeName(const std::string& Folder, const std::string& Ext,
                                   double SecondsAgo) {
  // A name taken before (splits under 1 s, the autumn clock change) gets "_2", "_3" ...
  return names_.Take(TimeStampName(Folder, Ext, SecondsAgo));
}

TStoringThread& TSeriesFiles::Open(TStoringFilePart Part) {
  Part.Open = open_;
  fileFirstScan_ = Part.FirstScan;
  inWork_.FirstScan = Part.FirstScan;
  inWork_.Names = Part.Names;
  inWork_.Thread = std::make_unique<TStoringThread>(s_, std::move(Part));
  // The thread opens its files at once and sets one of the two flags in any case.
  while (!s_.FilesOpenedSuccesfully && !s_.StoreThreadFinished && s_.CurrentError() < 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A set whose name another series took meanwhile went to the next free name.
  if (inWork_.Thread->Opened()) {
    if (inWork_.Names.empty()) {
      s_.DataFileNames = inWork_.Thread->Names();
    } else {
      inWork_.Names = inWork_.Thread->Names();
    }
  }
  return *inWork_.Thread;
}

void TSeriesFiles::OpenAhead(TStoringFilePart Part) {
  Part.Open = open_;
  Part.OpenedAhead = true;
  next_.Names = Part.Names;
  next_.FirstScan = Part.FirstScan;
  next_.Thread = std::make_unique<TStoringThread>(s_, std::move(Part));
}

std::int32_t TSeriesFiles::TakeNextFailure(std::string& Text) {
  next_.Thread->Join();
  const std::int32_t code = next_.Thread->FailureCode();
  Text = next_.Thread->ErrorText();
  if (Text.empty() && !next_.Names.empty()) Text = "Cannot create file " + next_.Names[0];
  next_ = TFile{};
  return code > 0 ? code : acquisition_error::DataFileNotCreated;
}

bool TSeriesFiles::DropNextIfDropped() {
  if (!next_.Thread || !next_.Thread->Dropped()) return false;
  next_ = TFile{};
  return true;
}

void TSeriesFiles::Split(const TDynamicVectorString& InWorkNames) {
  inWork_.Names = InWorkNames;
  closing_.push_back(std::move(inWork_));
  inWork_ = std::move(next_);
  // A test stopped before its first scan keeps its file, as one that is not split.
  inWork_.Thread->KeepWhenEmpty();
  next_ = TFile{};
}

bool TSeriesFiles::ClosingDone() const {
  for (const auto& f : closing_)
    if (!f.Thread->Finished()) return false;
  return true;
}

bool TSeriesFiles::AllFinished() const {
  return ClosingDone() && (!inWork_.Thread || inWork_.Thread->Finished()) &&
         (!next_.Thread || next_.Thread->Finished());
}

TSeriesFileEnd TSeriesFiles::EndOf(TStoringThread& Thread, TDynamicVectorString Names,
                                   std::int64_t FirstScan) {
  Thread.Join();
  TSeriesFileEnd end;
  end.Names = std::move(Names);
  end.FirstScan = FirstScan;
  end.Stored = Thread.StoredScans();
  end.Error = Thread.ErrorText();
  end.ZipError = Thread.ZipFailed() ? Thread.ZipErrorText() : std::string();
  end.Zipped = Thread.Zipped();
  if (Thread.ZipKeptDataFiles()) end.Kept = Thread.CreatedFiles();
  end.Clipped = Thread.ClippedChannels();
  end.CpuSeconds = Thread.CpuSeconds();
  end.SampledOn = Thread.SampledOn();
  return end;
}

TSeriesFileEnd TSeriesFiles::TakeOldestClosed() {
  TFile file = std::move(closing_.front());
  closing_.pop_front();
  return EndOf(*file.Thread, std::move(file.Names), file.FirstScan);
}

TSeriesFileEnd TSeriesFiles::TakeInWork(const TDynamicVectorString& Names, std::int64_t FirstScan) {
  TSeriesFileEnd end = EndOf(*inWork_.Thread, Names, FirstScan);
  inWork_ = TFile{};
  return end;
}

std::int64_t TSeriesFiles::OldestUnstored(std::int64_t FileFirstScan) const {
  // A file split without a stop holds the scans from its first on, and the file before, while it
  // closes, holds the oldest scans not yet stored. A file whose scans are all stored, closing or
  // not, holds none of the oldest not stored.
  for (const auto& f : closing_) {
    const std::int64_t stored = f.Thread->StoredScans();
    if (!f.Thread->Finished() && stored < s_.NumberOfSamples) return f.FirstScan + stored;
  }
  if (inWork_.Thread && next_.Thread && inWork_.Thread->StoredScans() >= s_.NumberOfSamples)
    return next_.FirstScan + next_.Thread->StoredScans();
  if (inWork_.Thread) return FileFirstScan + inWork_.Thread->StoredScans();
  return -1;
}

std::string TSeriesFiles::DeleteKept(const TSeriesFileEnd& File) {
  std::string failed;
  for (const std::string& file : File.Kept) {
    std::error_code ec;
    if (!fs::remove(file, ec) && ec) failed += (failed.empty() ? "" : ", ") + file;
  }
  return failed.empty() ? std::string() : "Cannot delete the archived data file(s) " + failed;
}

void TSeriesFiles::HandOver(const TSeriesFileEnd& File, TPostAnalysisSeries& Runner, bool Last) {
  if (File.Names.empty()) return;
  if (File.Kept.empty()) {
    Runner.AddFile(File.Names[0], Last);
    return;
  }
  Runner.AddArchivedFile(File.Names[0], Last,
                         fs::path(File.Names[0]).replace_extension(".zip").string(),
                         [File] { return DeleteKept(File); });
}

void TSeriesFiles::Advance(double OpenAheadSeconds) {
  EndClosed(false);
  if (s_.CurrentError() != 0 || !inWork_.Thread) return;
  // The next file's thread waits for its first scan and stores from it on, whenever the
  // display's tick comes. A tick late by more than a file splits every file whose last scan has
  // been taken.
  const auto ahead = static_cast<std::int64_t>(std::ceil(s_.SampleFreq * OpenAheadSeconds));
  for (;;) {
    const std::int64_t taken = s_.ReadSampleNo();
    const std::int64_t end = fileFirstScan_ + s_.NumberOfSamples;
    if (!HasNext() && nextFailure_.empty() && taken >= end - ahead) OpenNext();
    // A next file that could not be made leaves the file in work as it is.
    if (NextFailed()) TakeNextFileFailure();
    if (taken < end || s_.CurrentError() != 0) return;
    // The file in work's scans are all taken. The next file is kept as the file in work from now
    // on, unless it could not be made (also found only now).
    if (HasNext() && !KeepNext()) TakeNextFileFailure();
    if (!nextFailure_.empty()) {
      // The test ends here; the file in work's thread stores its scans, all taken, and closes
      // (and zips) it whole. The failure is the test's report.
      s_.RaiseError(nextFailureCode_);
      return;
    }
    SplitInWork();
  }
}

void TSeriesFiles::OpenNext() {
  TStoringFilePart part = hooks_.Part ? hooks_.Part() : TStoringFilePart{};
  part.FirstScan = fileFirstScan_ + s_.NumberOfSamples;
  // Named by the time its first scan will be taken.
  const double ahead =
      static_cast<double>(part.FirstScan - (s_.ReadSampleNo() - 1)) / s_.SampleFreq;
  part.Names = s_.DataFileNames;
  if (!part.Names.empty()) {
    part.Names[0] = TakeName(hooks_.Folder ? hooks_.Folder() : std::string(),
                             hooks_.Ext ? hooks_.Ext() : std::string(".dat"), -ahead);
  }
  part.StartsIn = ahead;
  if (hooks_.Protect) hooks_.Protect(part.Names);
  OpenAhead(std::move(part));
}

void TSeriesFiles::SplitInWork(bool Running) {
  // The file in work's thread stores the last of its scans and closes (and zips) the file on its
  // own, while the next file's thread already stores the scans after them. Nothing here waits
  // for either.
  if (!HasNext()) OpenNext();
  // Only the next file's names are waited for: they are final once its files are open (a name
  // another series took meanwhile gives way to the next free one), which its thread, opened a
  // second ahead, has as a rule long done (or it has finished).
  while (!next_.Thread->Opened() && !next_.Thread->Finished())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (next_.Thread->Opened() && next_.Thread->Names() != next_.Names) {
    next_.Names = next_.Thread->Names();
    if (hooks_.Protect) hooks_.Protect(next_.Names);
  }
  const TDynamicVectorString names = s_.DataFileNames;
  const std::int64_t firstScan = fileFirstScan_;
  TDynamicVectorString nextNames = next_.Names;
  fileFirstScan_ = next_.FirstScan;
  Split(names);
  s_.DataFileNames = std::move(nextNames);
  if (hooks_.Split) hooks_.Split(names, firstScan, Running);
}

void TSeriesFiles::EndClosed(bool Join) {
  while (Join ? HasClosing() : OldestClosed()) {
    const TSeriesFileEnd file = TakeOldestClosed();
    if (hooks_.Closed)
      hooks_.Closed(file,
                    file.Error.empty() ? acquisition_error::Idle : acquisition_error::WriteError);
  }
}

void TSeriesFiles::SettleAtEnd() {
  if (HasNext()) {
    JoinAll();
    if (NextFailed()) {
      TakeNextFileFailure();
    } else if (!DropNextIfDropped()) {
      SplitInWork(false);
    }
  }
  EndClosed(true);
}

TSeriesFiles::TOutcome TSeriesFiles::OutcomeOf(const TSeriesFileEnd& File, std::int32_t Error) {
  if (Error == acquisition_error::Idle) return TOutcome::Whole;
  if (Error == acquisition_error::UserStop || Error == acquisition_error::WindowClosed)
    return TOutcome::Stopped;
  // One that failed before its first scan left nothing.
  return File.Stored > 0 ? TOutcome::CutShort : TOutcome::Nothing;
}

std::string TSeriesFiles::Count(const TSeriesFileEnd& File, std::int32_t Error,
                                const std::string& Why) {
  const std::string name =
      File.Names.empty() ? std::string() : fs::path(File.Names[0]).filename().string();
  switch (OutcomeOf(File, Error)) {
    case TOutcome::Whole:
      tally_.Whole(!File.ZipError.empty());
      return {};
    case TOutcome::Stopped:
      tally_.Stopped();
      return {};
    case TOutcome::CutShort:
      tally_.CutShort(name);
      return name + " was cut short by a failure after " + std::to_string(File.Stored) + " scans" +
             (Why.empty() ? std::string() : " (" + Why + ")") + "; it is kept and not analysed";
    case TOutcome::Nothing:
      break;
  }
  return {};
}

std::string TSeriesFiles::FailureText(const TSeriesFileEnd& File) {
  // Its text names the file already when it gives its path.
  const std::string name =
      File.Names.empty() ? std::string() : fs::path(File.Names[0]).filename().string();
  const bool named = !File.Names.empty() && File.Error.find(File.Names[0]) != std::string::npos;
  return named ? File.Error : name + ": " + File.Error;
}

std::string TSeriesFiles::Finish(const TSeriesFileEnd& File, bool Whole,
                                 TPostAnalysisSeries* Runner, bool Last) {
  if (Runner && Whole && !File.Names.empty()) {
    HandOver(File, *Runner, Last);
    return {};
  }
  return File.Kept.empty() ? std::string() : DeleteKept(File);
}
