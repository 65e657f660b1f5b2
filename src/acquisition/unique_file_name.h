#pragma once
// The name under which a data file is stored without overwriting another.
#include <string>

// The path itself when no file has that name, else the first free of "<stem>_2<ext>",
// "<stem>_3<ext>", ... in the same folder (continuous mode never overwrites a file).
std::string UniqueDataFileName(const std::string& Path);
