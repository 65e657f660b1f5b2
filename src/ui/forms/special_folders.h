#pragma once
// The user's special folders by the shell identifiers the program uses; the path ends with a
// path separator, or is empty when the desktop offers no such folder.
#include <string>

constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;

std::string GetSpecialFolderPath(int CSIDL);
