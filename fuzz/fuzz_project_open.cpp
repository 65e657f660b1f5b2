// Arbitrary bytes opened as a project file the way the main window opens one: the header
// detection, then the reader of the component that the project type names, in the format the
// detection found (binary or text, current or old versions). Each open either fills its project
// or reports its failure; no crash, no hang, no allocation beyond what the bytes justify.
// The components covered are those whose project readers are core code: Time Series Analysis,
// Reflection, 3D Wave Analysis and Data File Conversion. The first input byte answers the
// readers' questions (Yes or No to keeping a partly read newer project).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/reflection/reflection_project.h"
#include "analysis/timeseries/timeseries_project.h"
#include "datafiles/conversion_project.h"
#include "types/project_stream.h"
#include "types/user_prompt.h"
// The 3D project header names its own rebase type as the reflection header does; here it is
// read under another name (the same std::function type).
#define TRebaseFileName TDirectionalRebaseFileName
#include "analysis/directional/directional_project.h"
#undef TRebaseFileName

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-open-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

struct TScriptedPrompt : TUserPrompt {
  bool Yes = false;
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons buttons) override {
    if (buttons == TPromptButtons::OK) return TPromptAnswer::OK;
    return Yes ? TPromptAnswer::Yes : TPromptAnswer::No;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::filesystem::path file = Folder() / "project.mgp";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  const TProjectType probe = DetectProjectFormatAndType(file);
  if (probe.ProjectFormat < 0) return 0;
  TScriptedPrompt prompt;
  prompt.Yes = (data[0] & 1) != 0;
  TProjectFileState state;
  try {
    if (probe.ProjectType == "Time Series Analysis") {
      TTimeSeriesProject p;
      OpenTimeSeriesProject(file, probe.ProjectFormat, p, state, prompt,
                            [](const std::string&, const std::string& n) { return n; });
    } else if (probe.ProjectType == "Reflection") {
      TReflectionProject p;
      OpenReflectionProject(file, probe.ProjectFormat, p, state, prompt,
                            [](const std::string&, const std::string& n) { return n; });
    } else if (probe.ProjectType == "3D Wave Analysis") {
      TDirectionalProject p;
      OpenDirectionalProject(
          file, probe.ProjectFormat, state, prompt,
          [](const std::string&, const std::string&, std::string&) {}, data[0] % 3, p);
    } else if (probe.ProjectType == "Data File Conversion") {
      TDataFileConversionState s;
      OpenDataFileConversionProject(file, probe.ProjectFormat, s, state, prompt);
    }
  } catch (const std::exception&) {
    // The main window shows an escaped error like a reported one; it must not be a crash.
  }
  return 0;
}
