#pragma once
// Rules of the report helpers that need no drawing: shortening a data file's path until it fits
// a label, and where the report logo comes from.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// One shortening step, with '\\' and '/' both separating folders: the first folder after the root
// (after the server name of a network path) becomes "...", then each further step removes one more
// folder after "...", and finally only "..." and the file name remain. A file directly in the root
// becomes "..." + its name.
std::string ShortenPathStep(const std::string& S);

// The path as a label shows it: shortened step by step while `width` of the text exceeds
// MaxWidth and the text still holds a separator.
std::string FitPathCaption(const std::string& Path, int MaxWidth,
                           const std::function<int(const std::string&)>& width);

// Where the report logo is read from: the user's logo in the application-data folder when
// ReportLogoNo is not 0, otherwise the default logo beside the program.
std::filesystem::path ReportLogoFile(std::int32_t ReportLogoNo,
                                     const std::filesystem::path& ProgramDir,
                                     const std::filesystem::path& AppDataDir);

// What the report logo routine reads of the main window's settings; the main window fills it.
struct TReportLogoSettings {
  std::int32_t ReportLogoNo = 0;
  std::filesystem::path ProgramDir;
  std::filesystem::path AppDataDir;
};
TReportLogoSettings& ReportLogoSettings();
