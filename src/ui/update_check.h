#pragma once
// The rules of the update check that need no network: the fetched version text reduced to its
// digits and points, and whether that version is newer than the running one.
#include <string>

// Every character that is neither a digit nor '.' is deleted.
std::string KeepVersionCharacters(const std::string& text);

// True when the text reads as a number ('.' decimal separator) greater than `runningVersion`;
// a text that is no number is never newer.
bool IsNewerVersion(const std::string& NewestVersionStr, double runningVersion);
