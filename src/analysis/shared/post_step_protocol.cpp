#include "analysis/shared/post_step_protocol.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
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
    from = at + key.size();
  }
  result.append(Template.substr(from));
  return result;
}

std::string PostExportPath(std::string_view Template, std::string_view Name,
                           const std::string& DataFileName) {
  const fs::path p(ReplaceFileNamePlaceholder(Template, Name));
  if (p.is_absolute()) return p.string();
  return (fs::path(DataFileName).parent_path() / p).string();
}

bool PostExportStaysWithDataFile(const std::string& Path, const std::string& DataFileName) {
  std::error_code ec;
  const auto canonical = [&](const fs::path& p) {
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    fs::path c = fs::weakly_canonical(a, ec);
    return (ec ? a : c).lexically_normal();
  };
  const fs::path folder = canonical(fs::path(DataFileName).parent_path());
  const fs::path file = canonical(Path);
  // The file must have a name of its own below the folder.
  const fs::path rel = file.lexically_relative(folder);
  if (rel.empty() || rel == ".") return false;
  return *rel.begin() != "..";
}

std::string PostExportOutsideText(const std::string& Caption, const std::string& Path) {
  return Caption + ": the export " + Path +
         " lies outside the folder of the data file and was not confirmed for this "
         "post-analysis project; nothing was written there";
}

std::int32_t PostDownSamplingStep(bool Enable, double SampleFreq, double Target) {
  if (!Enable) return 1;
  const double r = SampleFreq / Target;
  if (!std::isfinite(r) || !(r > 0.0) || r > 1e9) return 1;
  const double whole = std::floor(r);
  const std::int32_t s = static_cast<std::int32_t>(r == whole ? whole : whole + 1.0);
  return s < 1 ? 1 : s;
}

bool PostLineSpectrum(const TDynamicVector& Amplitudes, double WavePeriod, double SampleFreq,
                      double LengthScale, std::size_t Bins, TDynamicMatrix& Rows) {
  Rows.clear();
  if (Bins == 0 || !(LengthScale > 0.0)) return false;
  const double f0 = 1.0 / WavePeriod;
  const double df0 = (SampleFreq / std::sqrt(LengthScale) / 2.0) / static_cast<double>(Bins);
  const double q = f0 / df0;
  if (!std::isfinite(q) || q > 1e7) return false;
  const double nr = std::nearbyint(q);
  if (!(nr >= 1.0)) return false;
  const auto n = static_cast<std::int64_t>(nr);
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
  if (Text.empty() || All.find(Text) != std::string::npos) return;
  if (!All.empty()) All += ' ';
  All += Text;
}

std::string TPostStepRun::ProcessedName(const std::string& ProjectOut, const std::string& Suffix,
                                        bool Extension) const {
  std::string folder = fs::path(ProjectOut).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  const fs::path data(DataFileName);
  return folder + data.filename().string() + Suffix +
         (Extension ? data.extension().string() : std::string());
}

TStepProjectCheck OneStepProjectRecord(std::size_t Count, std::optional<std::int32_t> Type) {
  TStepProjectCheck c;
  c.Records = static_cast<std::int64_t>(Count);
  c.Valid = Count == 1;
  c.MGPType = Type;
  return c;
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
  k.DataTypeFits = [fits = std::move(Fits)](std::int32_t t) {
    return std::find(fits.begin(), fits.end(), t) != fits.end();
  };
  return k;
}

namespace {
thread_local const std::atomic<bool>* tPostRunStop = nullptr;
}  // namespace

const std::atomic<bool>* PostRunStopFlag() { return tPostRunStop; }

TPostRunStopScope::TPostRunStopScope(const std::atomic<bool>* Stop) : previous_(tPostRunStop) {
  tPostRunStop = Stop;
}

TPostRunStopScope::~TPostRunStopScope() { tPostRunStop = previous_; }
