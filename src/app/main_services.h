#pragma once
// Small services of the main window that every component uses, and the rules of the side bar,
// kept free of windows so that they can be tested alone.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "types/file_names.h"  // IsValidFileName, GetTempDir

// MulDiv(Size, PPI, 96) rounded to the nearest integer (halves away from zero, as MulDiv does).
std::int32_t ScaleToPPI(std::int32_t Size, std::int32_t PPI);

// Creates a new empty file "uis" + a unique part in the temporary folder and returns its name
// (empty when the system refused; the caller then fails on the file it tries to use).
std::string GetTmpFileName();
// The user's local application data folder followed by "Marelog3/" (not created here).
std::string GetMarelogAppDataDir();

// True when both names lead to the same file: compared as canonical paths (links, "." and "..",
// repeated separators resolved); names of files that do not exist are compared in their
// lexically normal form made absolute.
bool SameFilePath(const std::string& a, const std::string& b);

// Re-bases a data file name stored in a project that was moved with its data: see the components'
// project readers. `exists` tests a file or zip member name.
void UpdateFilePathForMovedProject(const std::string& StoredProjectFileName,
                                   const std::string& ProjectFileName, std::string& FileName,
                                   const std::function<bool(const std::string&)>& exists);

// The 13 default colours of chart series, each 0x00BBGGRR.
const std::array<std::uint32_t, 13>& PredefinedDefaultSeriesColors();
// The colour of a chart's n-th series (n counted from 1, the new one included).
std::uint32_t SeriesColorForCount(std::int32_t seriesCount);

// ---- Side bar ---------------------------------------------------------------------------------

struct TSideBarSizes {
  std::int32_t OpenWidth = 200;
  std::int32_t CompactWidth = 48;
  std::int32_t ButtonWidth = 32;
  std::int32_t ButtonHeight = 36;
};
TSideBarSizes SideBarSizesForPPI(std::int32_t PixelsPerInch);

enum class TSideBarHover { Keep, Open, Close };
// One tick of the auto-hide timer: the cursor (x, y) in client coordinates of the main window.
TSideBarHover SideBarHoverDecision(bool opened, std::int32_t x, std::int32_t y,
                                   std::int32_t clientHeight, std::int32_t openWidth,
                                   std::int32_t PixelsPerInch);

// The point size of the vertical hint of mode 2: from 12 down while above 5 and the text's width
// is greater than windowHeight - scaled 70 - 32; 0 when even 6 does not fit (nothing painted).
std::int32_t SideBarHintFontSize(const std::function<std::int32_t(std::int32_t)>& textWidthAtSize,
                                 std::int32_t windowHeight, std::int32_t PixelsPerInch);
inline constexpr const char* kSideBarHint = "MOVE CURSOR TO LEFT EDGE HERE TO SHOW COMPONENT LIST";
// Where the hint's baseline starts: x = scaled 5, y = height / 2 - 32 + textWidth / 2 rounded
// half to even.
std::int32_t SideBarHintY(std::int32_t windowHeight, std::int32_t textWidth);
