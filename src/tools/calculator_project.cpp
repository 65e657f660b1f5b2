#include "tools/calculator_project.h"

#include <exception>

namespace {

TOpenProjectResult ReadFailed(bool newer, TProjectFileState& State, TUserPrompt& Prompt) {
  if (newer) {
    const TPromptAnswer answer = Prompt.Ask(
        "File is saved with a newer version of Marelog. Which seems not to be compatible with "
        "the version you are running\r\rDo you want to try to open it anyway?",
        TPromptKind::Error, TPromptButtons::YesNoCancel);
    if (answer == TPromptAnswer::Yes) return TOpenProjectResult::OpenedPartly;
  } else {
    Prompt.Ask(ProjectFormatErrorMessage(), TPromptKind::Error, TPromptButtons::OK);
  }
  State.CloseWithoutSave = true;
  return TOpenProjectResult::Failed;
}

}  // namespace

bool SaveCalculatorProject(const std::filesystem::path& FileName, std::int32_t Format,
                           std::string_view TypeString, TProjectFileState& State,
                           TUserPrompt& Prompt, const TCalculatorPayload& Payload) {
  if (Format == 0)
    return SaveProjectFrame(FileName, 0, TypeString, State, Prompt, Payload.WriteBinary);
  const bool saved = SaveTextProjectFrame(FileName, TypeString, State, Prompt, Payload.WriteText);
  if (saved) State.ProjectFormat = Format;
  return saved;
}

TOpenProjectResult OpenCalculatorProject(const std::filesystem::path& FileName,
                                         std::int32_t Format, TProjectFileState& State,
                                         TUserPrompt& Prompt, const TCalculatorPayload& Payload) {
  if (Format == 0) {
    try {
      return OpenProjectFrame(FileName, State, Prompt, Payload.ReadBinary);
    } catch (const std::exception&) {
      return ReadFailed(false, State, Prompt);  // the file could not be opened at all
    }
  }
  bool newer = false;
  try {
    TTextFile F(FileName, TTextFile::fmOpenRead);
    const TTextProjectHeader header = TextReadProjectHeader(F);
    State.ProjectVersion = header.Version;
    State.ProjectFormat = header.Format;
    newer = header.Version > MarelogVersion;
    if (Payload.ReadText) Payload.ReadText(F, header.Version);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ReadFailed(newer, State, Prompt);
  }
}
