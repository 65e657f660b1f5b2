/*
 * Derives settings and command lines from file names: the output format and folder of a
 * conversion, the extensions in an association mask, and the command that hands a file over.
 * Extensions are compared in upper case, so .kvx and .KVX count as the same. The command text
 * itself comes from CommandText.
 */
#include "app/select_type_rules.h"

#include <cctype>
#include <filesystem>

#include "app/shell_commands.h"

namespace {
std::string UpperExtension(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char above 127 can give.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}
}  // namespace

std::int32_t ConversionOutputFormatIndex(const std::string& firstFile) {
  const std::string ext = UpperExtension(firstFile);
  return (ext == ".KVX" || ext == ".DTX") ? 0 : 1;
}

std::string ConversionOutputFolder(const std::string& firstFile) {
  std::string folder = std::filesystem::path(firstFile).parent_path().string();
  // A file directly under the root has "/" as its folder, which must not get a second slash.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + "Output/";
}

std::vector<std::string> AssociationExtensions(const std::string& mask) {
  std::vector<std::string> extensions;
  std::string rest = mask;
  // Each pass removes at least one character, so the loop ends.
  while (rest.find('*') != std::string::npos) {
    std::size_t blank = rest.find(' ');
    std::string token = rest.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    // A token of one character, such as a lone "*" or the last part of a mask, adds no extension.
    if (token.size() > 1) extensions.push_back(token.substr(1));
  }
  return extensions;
}

std::string HandOverCommand(const std::string& absoluteFileName, bool isProject) {
  if (isProject) return CommandText(TShellCommand::ProjectOpen, absoluteFileName);
  // Reached only for files that are not projects, so isProject takes precedence over the
  // extension.
  if (UpperExtension(absoluteFileName) == ".QRP")
    return CommandText(TShellCommand::ReportView, absoluteFileName);
  return CommandText(TShellCommand::DataFileOpen, absoluteFileName);
}
