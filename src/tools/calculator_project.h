#pragma once
// The project file frame of every calculator window: the header (header text, version, type
// string, Format; no file name) and the payload in the binary form (Format 0) or the line form
// (any other Format), written through a temporary file that replaces the old project only when
// complete, the question before overwriting a project of an older version, and on reading the
// question for a newer file that fails or the format error.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "types/project_stream.h"
#include "types/text_project.h"
#include "types/user_prompt.h"

struct TCalculatorPayload {
  std::function<void(TMyFileStream&)> WriteBinary;
  std::function<void(TTextFile&)> WriteText;
  std::function<void(TMyFileStream&, double Version)> ReadBinary;
  std::function<void(TTextFile&, double Version)> ReadText;
};

// False when the user declined the older-version question (nothing written). Write failures
// raise EFileIOError and leave the old file and the state as they were.
bool SaveCalculatorProject(const std::filesystem::path& FileName, std::int32_t Format,
                           std::string_view TypeString, TProjectFileState& State,
                           TUserPrompt& Prompt, const TCalculatorPayload& Payload);

// Reads the header into State and the payload. A file that cannot be opened or read is handled
// as a read failure (the format error, or the newer-version question).
TOpenProjectResult OpenCalculatorProject(const std::filesystem::path& FileName, std::int32_t Format,
                                         TProjectFileState& State, TUserPrompt& Prompt,
                                         const TCalculatorPayload& Payload);
