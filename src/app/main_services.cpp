/*
 * Scales pixel sizes, names temporary and data files, compares and re-bases paths, picks series
 * colours and works out the side bar's layout and hover state. No function keeps state between
 * calls; the colour table is constant. ScaleToPPI underlies the side bar's sizes, hover zones and
 * hint room, so they all round alike. Path re-basing and the hint's font size take callbacks for
 * the file test and the text measurement, so both run without real files or a window.
 */
#include "app/main_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "types/main_settings.h"
#include "types/rounding.h"

std::int32_t ScaleToPPI(std::int32_t Size, std::int32_t PPI) {
  // Formed in 64 bits because two large 32-bit factors would overflow; the result is clamped to
  // the 32-bit range at the end.
  const std::int64_t product = static_cast<std::int64_t>(Size) * PPI;
  const std::int64_t half = 48;
  // Division truncates toward zero, so the half is added to the magnitude and the sign put back:
  // -13 at 144 gives -1872, and (1872 + 48) / 96 = 20, hence -20.
  std::int64_t q = product >= 0 ? (product + half) / 96 : -((-product + half) / 96);
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(q);
}

std::string GetTmpFileName() {
  std::string pattern = GetTempDir() + "uisXXXXXX";
  // mkstemp replaces the six X in place and creates the file, so the name is already taken when it
  // is returned. The caller has to delete the file.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

std::string GetMarelogAppDataDir() {
  std::string base;
  // A relative XDG_DATA_HOME is passed over, since it would depend on the current folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = GetTempDir();
  }
  if (base.back() != '/') base += '/';
  return base + "Marelog3/";
}

namespace {
std::filesystem::path ComparableForm(const std::string& name) {
  std::error_code ec;
  // Resolves links in the part of the path that exists and normalises the rest, so a file not yet
  // created still gets a comparable name.
  std::filesystem::path p = std::filesystem::weakly_canonical(name, ec);
  if (!ec) return p;
  p = std::filesystem::absolute(name, ec);
  return (ec ? std::filesystem::path(name) : p).lexically_normal();
}
}  // namespace

bool SameFilePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a == b;
  std::error_code ec;
  // Asks the file system first, which also recognises hard links; the spelling decides only when
  // this gives no match.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  return ComparableForm(a) == ComparableForm(b);
}

void UpdateFilePathForMovedProject(const std::string& StoredProjectFileName,
                                   const std::string& ProjectFileName, std::string& FileName,
                                   const std::function<bool(const std::string&)>& exists) {
  namespace fs = std::filesystem;
  const fs::path storedDir = fs::path(StoredProjectFileName).parent_path();
  const fs::path projectDir = fs::path(ProjectFileName).parent_path();
  if (storedDir.lexically_normal() == projectDir.lexically_normal()) return;
  if (exists(FileName)) return;
  // A zip member is named "archive\member": the folder is that of the archive.
  std::string outer = FileName;
  std::string memberPart;
  if (const std::size_t bs = FileName.rfind('\\'); bs != std::string::npos) {
    outer = FileName.substr(0, bs);
    memberPart = FileName.substr(bs);
  }
  const fs::path file(outer);
  // Data in /old/Data with the project in /old/projects gives "../Data"; joined to /new/projects
  // this becomes /new/Data.
  fs::path rel = file.parent_path().lexically_relative(storedDir);
  // Empty when one path is absolute and the other relative. The file's own folder then stands in,
  // and an absolute one replaces projectDir in the join below.
  if (rel.empty()) rel = file.parent_path();
  const fs::path folder = (projectDir / rel).lexically_normal();
  std::string candidate = (folder / file.filename()).string() + memberPart;
  if (exists(candidate)) FileName = candidate;
}

const std::array<std::uint32_t, 13>& PredefinedDefaultSeriesColors() {
  static const std::array<std::uint32_t, 13> colors{255,     32768,   16711680, 0,       16711935,
                                                    8388608, 32896,   65280,    8388736, 16776960,
                                                    65535,   8421376, 128};
  return colors;
}

std::uint32_t SeriesColorForCount(std::int32_t seriesCount) {
  const auto& colors = PredefinedDefaultSeriesColors();
  const std::int32_t n = static_cast<std::int32_t>(colors.size());
  std::int32_t i = (seriesCount - 1) % n;
  // The remainder of a negative number is negative: a count of 0 gives -1, moved to 12, the last
  // colour.
  if (i < 0) i += n;
  return colors[static_cast<std::size_t>(i)];
}

TSideBarSizes SideBarSizesForPPI(std::int32_t ppi) {
  return TSideBarSizes{ScaleToPPI(200, ppi), ScaleToPPI(43, ppi) + 5, ScaleToPPI(32, ppi),
                       ScaleToPPI(36, ppi)};
}

TSideBarHover SideBarHoverDecision(bool opened, std::int32_t x, std::int32_t y,
                                   std::int32_t clientHeight, std::int32_t openWidth,
                                   std::int32_t ppi) {
  const std::int32_t s13 = ScaleToPPI(13, ppi);
  if (!opened) {
    if (-s13 <= x && x < s13 && 0 < y && y < clientHeight) return TSideBarHover::Open;
    return TSideBarHover::Keep;
  }
  const std::int32_t s17 = ScaleToPPI(17, ppi);
  // This zone encloses the opening strip, so a cursor that has just opened the bar does not close
  // it at the next tick.
  if (-s17 <= x && x <= s13 + openWidth && 0 <= y && y <= clientHeight) return TSideBarHover::Keep;
  return TSideBarHover::Close;
}

std::int32_t SideBarHintFontSize(const std::function<std::int32_t(std::int32_t)>& textWidthAtSize,
                                 std::int32_t windowHeight, std::int32_t ppi) {
  const std::int32_t room = windowHeight - ScaleToPPI(70, ppi) - 32;
  std::int32_t size = 12;
  // At most seven steps: from 12 down to 5.
  while (size > 5 && textWidthAtSize(size) > room) --size;
  // Size 5 is never measured; reaching it means that 6 was too wide.
  return size < 6 ? 0 : size;
}

std::int32_t SideBarHintY(std::int32_t windowHeight, std::int32_t textWidth) {
  return RoundToInt(windowHeight / 2.0 - 32.0 + textWidth / 2.0);
}
