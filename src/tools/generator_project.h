#pragma once
// The project of the Generate Time Series component: the window's inputs as texts and item
// indexes, the output point table with its captions, the page shown and the advanced settings.
// Older files are read with their own layout (spectrum list before 3.67, combined theory index
// and no current before 3.664, no "Inc./Refl." column before 2.973, one more header integer
// before 2.67, 8-bit strings and 10-byte reals before 3.8).
#include <cstdint>
#include <filesystem>

#include "tools/calculator_project.h"
#include "tools/generator_model.h"

void WriteGeneratorPayload(TMyFileStream& s, const TGeneratorState& State);
void TextWriteGeneratorPayload(TTextFile& F, const TGeneratorState& State);
// Values read before a failure stay in State.
void ReadGeneratorPayload(TMyFileStream& s, TGeneratorState& State, double Version);
void TextReadGeneratorPayload(TTextFile& F, TGeneratorState& State, double Version);

bool SaveGeneratorProject(const std::filesystem::path& FileName, std::int32_t Format,
                          const TGeneratorState& State, TProjectFileState& FileState,
                          TUserPrompt& Prompt);
TOpenProjectResult OpenGeneratorProject(const std::filesystem::path& FileName, std::int32_t Format,
                                        TGeneratorState& State, TProjectFileState& FileState,
                                        TUserPrompt& Prompt);
