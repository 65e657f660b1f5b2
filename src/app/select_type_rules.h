#pragma once
// Rules of the hand-over of queued data files to a data file conversion window.
#include <cstdint>
#include <string>
#include <vector>

// 0 "ASCII" when the first file's extension is .KVX or .DTX (any case), else 1 "Compressed ASCII".
std::int32_t ConversionOutputFormatIndex(const std::string& firstFile);
// The folder "Output/" beside the first file.
std::string ConversionOutputFolder(const std::string& firstFile);

// The extensions of an association mask: while the rest of the text holds a '*', the characters
// up to the next blank form one token whose first character (the '*') is dropped.
std::vector<std::string> AssociationExtensions(const std::string& AssociateFileMask);

// The command that hands a file to a running program: a project opens, a saved report (.QRP) is
// previewed, anything else is queued as a data file.
std::string HandOverCommand(const std::string& absoluteFileName, bool isProject);
