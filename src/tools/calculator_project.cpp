/*
 * Sends a calculator's project to the binary or the text frame according to Format, while the
 * payload callbacks read and write the window's own data. Reading failures end in
 * ProjectReadFailed, whose answer becomes the result.
 */
#include "tools/calculator_project.h"

#include <exception>

bool SaveCalculatorProject(const std::filesystem::path& FileName, std::int32_t Format,
                           std::string_view TypeString, TProjectFileState& State,
                           TUserPrompt& Prompt, const TCalculatorPayload& Payload) {
  if (Format == 0)
    return SaveProjectFrame(FileName, 0, TypeString, State, Prompt, Payload.WriteBinary);
  const bool saved = SaveTextProjectFrame(FileName, TypeString, State, Prompt, Payload.WriteText);
  // The format is recorded after a successful save, so a declined question leaves it unchanged.
  if (saved) State.ProjectFormat = Format;
  return saved;
}

TOpenProjectResult OpenCalculatorProject(const std::filesystem::path& FileName, std::int32_t Format,
                                         TProjectFileState& State, TUserPrompt& Prompt,
                                         const TCalculatorPayload& Payload) {
  if (Format == 0) {
    try {
      return OpenProjectFrame(FileName, State, Prompt, Payload.ReadBinary);
    } catch (const std::exception&) {
      return ProjectReadFailed(false, State, Prompt);  // the file could not be opened at all
    }
  }
  bool newer = false;
  try {
    TTextFile F(FileName, TTextFile::fmOpenRead);
    const TTextProjectHeader header = TextReadProjectHeader(F);
    State.ProjectVersion = header.Version;
    State.ProjectFormat = header.Format;
    // Set before the payload is read, so that a failure there is reported as coming from a newer
    // file; a failure in the header leaves it false.
    newer = header.Version > MarelogVersion;
    if (Payload.ReadText) Payload.ReadText(F, header.Version);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt);
  }
}
