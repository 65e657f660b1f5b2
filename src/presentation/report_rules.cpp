#include "presentation/report_rules.h"

namespace {

// Folder separators: '\\' of Windows-style paths and zip members, '/' of all others.
constexpr const char* kSeparators = "\\/";
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string ShortenPathStep(const std::string& S) {
  std::string s = S;
  const std::size_t dots = s.find("...");
  if (dots == std::string::npos) {
    const std::size_t b = s.find_first_of(kSeparators);
    if (b == std::string::npos) return s;
    std::size_t a = b + 1;
    if (a < s.size() && IsSeparator(s[a])) {
      const std::size_t next = s.find_first_of(kSeparators, a + 1);
      a = next == std::string::npos ? s.size() : next + 1;
    }
    if (a < s.size() && s.find_first_of(kSeparators, a) == std::string::npos) {
      // The file lies directly below the root (or server): nothing to replace but the folders
      // before it, so the name alone is shown.
      return "..." + s.substr(a);
    }
    while (a < s.size() && a + 1 < s.size() && !IsSeparator(s[a])) s.erase(a, 1);
    s.insert(std::min(a, s.size()), "...");
    return s;
  }
  const std::size_t a = dots + 3;
  if (a < s.size()) s.erase(a, 1);
  if (a < s.size() && s.find_first_of(kSeparators, a) != std::string::npos) {
    while (a + 1 < s.size() && !IsSeparator(s[a])) s.erase(a, 1);
    return s;
  }
  // Only the file name follows "...": drop what stands before "...".
  return s.substr(dots);
}

std::string FitPathCaption(const std::string& Path, int MaxWidth,
                           const std::function<int(const std::string&)>& width) {
  std::string caption = Path;
  // Every step removes at least one character or the last separator.
  for (std::size_t guard = 0; guard <= Path.size() + 1; ++guard) {
    if (width(caption) <= MaxWidth || caption.find_first_of(kSeparators) == std::string::npos) {
      break;
    }
    const std::string next = ShortenPathStep(caption);
    if (next == caption) break;
    caption = next;
  }
  return caption;
}

std::filesystem::path ReportLogoFile(std::int32_t ReportLogoNo,
                                     const std::filesystem::path& ProgramDir,
                                     const std::filesystem::path& AppDataDir) {
  if (ReportLogoNo != 0) return AppDataDir / "UserLogo.str";
  return ProgramDir / "DefLogo.str";
}

TReportLogoSettings& ReportLogoSettings() {
  static TReportLogoSettings settings;
  return settings;
}
