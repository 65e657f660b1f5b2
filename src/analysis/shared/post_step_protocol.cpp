/*
 * Holds what the post-analysis steps share: making export paths from templates, judging where they
 * lead, wording refusals, computing sampling and spectrum grids, and keeping a stop flag per
 * thread. The checks on location and identity rest on ResolvedPostPath, whose empty result means
 * that no name could be found and must not count as a match. The path checks only answer, with a
 * bool or a text; acting on the answer is left to the caller.
 */
#include "analysis/shared/post_step_protocol.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>

namespace fs = std::filesystem;

std::string ReplaceFileNamePlaceholder(std::string_view Template, std::string_view Name) {
  const std::string_view key = kFileNamePlaceholder;
  std::string result;
  result.reserve(Template.size() + Name.size());
  std::size_t from = 0;
  for (std::size_t at; (at = Template.find(key, from)) != std::string_view::npos;) {
    result.append(Template.substr(from, at - from));
    result.append(Name);
    // The search goes on behind the key in Template and does not look at result, so a Name that
    // itself holds the placeholder is not expanded again.
    from = at + key.size();
  }
  result.append(Template.substr(from));
  return result;
}

std::string PostExportPath(std::string_view Template, std::string_view Name,
                           const std::string& DataFileName) {
  const fs::path p(ReplaceFileNamePlaceholder(Template, Name));
  // Tested after the replacement, since Name is part of the path too. "out/[FILENAME].txt" with
  // the name "run.dat" and the data file /d/run.dat gives /d/out/run.dat.txt.
  if (p.is_absolute()) return p.string();
  return (fs::path(DataFileName).parent_path() / p).string();
}

// Works through a queue of parts: resolved is the prefix already followed, rest is what is still
// to be read. A link puts the parts of its target back into the queue, so links inside a target
// are followed as well.
std::string ResolvedPostPath(const std::string& Path) {
  constexpr int kMaxLinks = 40;
  std::error_code ec;
  fs::path start = fs::absolute(fs::path(Path), ec);
  if (ec) start = fs::path(Path);
  std::deque<std::string> rest;
  for (const auto& part : start.relative_path()) rest.push_back(part.string());
  fs::path resolved = start.root_path();
  bool missing = false;  // a part did not exist: the rest is taken as written
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Must come after the links before it were followed: with /a/l pointing to /x/y, "/a/l/.."
      // is /x, while shortening the text first would give /a.
      resolved = resolved.parent_path();
      continue;
    }
    const fs::path next = resolved / part;
    if (missing) {
      resolved = next;
      continue;
    }
    struct stat st {};
    // lstat looks at the link itself, so a link whose target does not exist is still found and
    // followed.
    if (::lstat(next.c_str(), &st) != 0) {
      missing = true;
      resolved = next;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = next;
      continue;
    }
    // Two links that point to each other would refill the queue forever; the count ends this with
    // an empty result.
    if (++links > kMaxLinks) return {};
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) return {};
    std::deque<std::string> parts;
    for (const auto& p : target.relative_path()) parts.push_back(p.string());
    // The target's parts go in front, to be read before the parts that stood behind the link.
    rest.insert(rest.begin(), parts.begin(), parts.end());
    // A relative target goes on from resolved, which is still the link's folder because next was
    // not taken over: /d/l pointing to ../x/f gives /x/f.
    if (target.is_absolute()) resolved = target.root_path();
  }
  return resolved.lexically_normal().string();
}

bool PostExportStaysWithDataFile(const std::string& Path, const std::string& DataFileName) {
  // The file's own name is not followed: a writer of a step refuses a link there.
  const fs::path path(Path);
  const std::string folder = ResolvedPostPath(fs::path(DataFileName).parent_path().string());
  const std::string parent = ResolvedPostPath(path.parent_path().string());
  // A folder that cannot be resolved counts as outside.
  if (folder.empty() || parent.empty()) return false;
  const std::string file = (fs::path(parent) / path.filename()).lexically_normal().string();
  // The file must have a name of its own below the folder.
  const fs::path rel = fs::path(file).lexically_relative(folder);
  if (rel.empty() || rel == ".") return false;
  // Compared part by part, not as text: below /d, /d/sub/a.txt gives "sub/a.txt" and stays, while
  // /d2/a.txt gives "../d2/a.txt" and does not.
  return *rel.begin() != "..";
}

bool PostTemplateNamesHidden(std::string_view Template) {
  // The name put in has no leading dot, so only the template's own parts count. Normalising first
  // drops a part that a following ".." cancels.
  const fs::path p = fs::path(ReplaceFileNamePlaceholder(Template, "data")).lexically_normal();
  for (const auto& part : p.relative_path()) {
    const std::string s = part.string();
    if (s.size() > 1 && s[0] == '.' && s != "..") return true;
  }
  return false;
}

std::string PostExportOutsideText(const std::string& Caption, const std::string& Path) {
  return Caption + ": the export " + Path +
         " lies outside the folder of the data file and was not confirmed for this "
         "post-analysis project; nothing was written there";
}

std::string PostExportHiddenText(const std::string& Caption, const std::string& Path) {
  return Caption + ": the export " + Path +
         " names a hidden file or folder and was not confirmed for this post-analysis project; "
         "nothing was written there";
}

bool PostSameFile(const std::string& Path, const std::string& File) {
  if (Path.empty() || File.empty()) return false;
  const std::string a = ResolvedPostPath(Path);
  // Without the test for empty, two names that both fail to resolve would pass as the same file.
  if (!a.empty() && a == ResolvedPostPath(File)) return true;
  struct stat sa {};
  struct stat sb {};
  return ::stat(Path.c_str(), &sa) == 0 && ::stat(File.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string PostReplacedFile(const std::string& Path, const std::string& File,
                             const std::string& What) {
  return PostSameFile(Path, File) ? What + " " + File : std::string();
}

std::string PostProtectedFileText(const std::string& Prefix, const std::string& Path,
                                  const std::string& Replaced) {
  return Prefix + " " + Path + " would replace " + Replaced +
         ", which no export, report or output of the post analyses may replace; nothing was "
         "written there";
}

std::string PostUnconfirmedReplaceText(const std::string& Prefix, const std::string& Path) {
  return Prefix + " " + Path +
         " would replace a file that the post analyses did not write; only a confirmed "
         "post-analysis project may replace it; nothing was written there. To have it "
         "replaced, move the file away, start the console mode with the option "
         "--allow-programs, or open the project in the Post Analyses window and save it there "
         "(a project with programs or exports outside the data file's folder: allow them when "
         "the window asks)";
}

std::string PostTargetProblem(const std::string& Path) {
  struct stat st {};
  // A name that is not there yet is no problem, as the step may create it.
  if (::lstat(Path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return Path + " is a symbolic link; nothing is written through it";
  if (!S_ISREG(st.st_mode)) return Path + " is not a regular file; it was left as it is";
  return {};
}

std::string PostOutputFolder(const std::string& ProjectOut) {
  std::string folder = fs::path(ProjectOut).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::int32_t PostDownSamplingStep(bool Enable, double SampleFreq, double Target) {
  if (!Enable) return 1;
  const double r = SampleFreq / Target;
  // A Target of 0 gives infinity or NaN and ends here. The upper limit keeps the cast below within
  // the range of int32.
  if (!std::isfinite(r) || !(r > 0.0) || r > 1e9) return 1;
  const double whole = std::floor(r);
  // 1000 Hz to 250 Hz gives 4 exactly; 1000 Hz to 300 Hz gives 3.33 and is rounded up to 4, so the
  // resulting rate does not exceed the target.
  const std::int32_t s = static_cast<std::int32_t>(r == whole ? whole : whole + 1.0);
  return s < 1 ? 1 : s;
}

// Example: 100 Hz, length scale 25 and 100 bins give df0 = 100 / 5 / 2 / 100 = 0.1. A period of 2
// s gives f0 = 0.5, n = 5 and df = 0.1, so an amplitude of 0.2 at the first harmonic puts 0.04 / 2
// / 0.1 = 0.2 into the fifth row.
bool PostLineSpectrum(const TDynamicVector& Amplitudes, double WavePeriod, double SampleFreq,
                      double LengthScale, std::size_t Bins, TDynamicMatrix& Rows) {
  Rows.clear();
  if (Bins == 0 || !(LengthScale > 0.0)) return false;
  const double f0 = 1.0 / WavePeriod;
  const double df0 = (SampleFreq / std::sqrt(LengthScale) / 2.0) / static_cast<double>(Bins);
  const double q = f0 / df0;
  // Also catches a WavePeriod of 0. The limit bounds n, and with it the rows reserved per
  // harmonic.
  if (!std::isfinite(q) || q > 1e7) return false;
  const double nr = std::nearbyint(q);
  if (!(nr >= 1.0)) return false;
  const auto n = static_cast<std::int64_t>(nr);
  // df0 is adjusted to a whole fraction of f0, so that harmonic h falls exactly on row h * n.
  const double df = f0 / static_cast<double>(n);
  if (!std::isfinite(df) || !(df > 0.0)) return false;
  const auto N = static_cast<std::int64_t>(Amplitudes.size());
  Rows.reserve(static_cast<std::size_t>(N * n));
  for (std::int64_t h = 1; h <= N; ++h) {
    for (std::int64_t k = 1; k <= n - 1; ++k)
      Rows.push_back({static_cast<double>((h - 1) * n + k) * df, 0.0});
    const double a = Amplitudes[static_cast<std::size_t>(h - 1)];
    Rows.push_back({static_cast<double>(h * n) * df, a * a / 2.0 / df});
  }
  return true;
}

void AddPostStepText(std::string& All, const std::string& Text) {
  // Matches any part of All, so a text contained in a longer one already there is left out too.
  if (Text.empty() || All.find(Text) != std::string::npos) return;
  if (!All.empty()) All += ' ';
  All += Text;
}

std::string TPostStepRun::ProcessedName(const std::string& ProjectOut, const std::string& Suffix,
                                        bool Extension) const {
  const fs::path data(DataFileName);
  // The data file's full name stays in front of the suffix: run.dat with "_f" and Extension set
  // becomes run.dat_f.dat in the project's output folder.
  return PostOutputFolder(ProjectOut) + data.filename().string() + Suffix +
         (Extension ? data.extension().string() : std::string());
}

TStepProjectCheck OneStepProjectRecord(std::size_t Count, std::optional<std::int32_t> Type) {
  TStepProjectCheck c;
  c.Records = static_cast<std::int64_t>(Count);
  c.Valid = Count == 1;
  c.MGPType = Type;
  return c;
}

std::string PostStepRecordsText(const std::string& Title, const std::string& Project,
                                std::int64_t Records) {
  if (Records == 0)
    return Title + ": the step project " + Project +
           " holds no result of its analysis: it was saved before the analysis was run, or "
           "changed after its last run. Open it, run the analysis once and save the project";
  return Title + ": the step project " + Project + " holds the analyses of " +
         std::to_string(Records) +
         " data files; a step project must hold the analysis of exactly one. Keep one data file "
         "in it, run the analysis once and save the project";
}

std::string PostStepStoresNoDataText(const std::string& Title, const std::string& Project,
                                     std::int32_t MGPType, std::int32_t Taker) {
  const char* caption = MGPType == post_step::kPressureToElevation
                            ? "Enable Storing of Converted Data"
                            : "Enable Storing of Filtered Data";
  std::string text = Title + ": \"" + caption + "\" is off in the step project " + Project +
                     ", so the step writes no data file";
  if (Taker > 0) text += " for step " + std::to_string(Taker) + ", which takes its output";
  return text + ". Switch it on, run the analysis once and save the project";
}

TPostStepKind PostStepKind(std::vector<std::int32_t> Types, const char* Name,
                           const char* ProjectType) {
  TPostStepKind k;
  k.Types = std::move(Types);
  k.Name = Name;
  k.ProjectType = ProjectType;
  return k;
}

TPostStepKind TimeSeriesPostStepKind(std::vector<std::int32_t> Types, const char* Name,
                                     std::vector<std::int32_t> Fits) {
  TPostStepKind k = PostStepKind(std::move(Types), Name, kTimeSeriesStepProjectType);
  // The lambda owns the list, because the kind is used after this call has returned. An empty list
  // fits no data type.
  k.DataTypeFits = [fits = std::move(Fits)](std::int32_t t) {
    return std::find(fits.begin(), fits.end(), t) != fits.end();
  };
  return k;
}

namespace {
// Set per thread, so runs on different threads do not see each other's flag; a thread started
// during a run begins with null.
thread_local const std::atomic<bool>* tPostRunStop = nullptr;
}  // namespace

const std::atomic<bool>* PostRunStopFlag() { return tPostRunStop; }

// Only the pointer is kept, so the flag must outlive the scope. The earlier pointer is saved to
// let scopes nest.
TPostRunStopScope::TPostRunStopScope(const std::atomic<bool>* Stop) : previous_(tPostRunStop) {
  tPostRunStop = Stop;
}

// Must run on the thread that made the scope, and inner scopes must end before outer ones, or a
// wrong pointer is put back.
TPostRunStopScope::~TPostRunStopScope() { tPostRunStop = previous_; }
