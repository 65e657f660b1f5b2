#pragma once
// The "Data Acquisition" project file: the whole set-up of the acquisition window, in binary
// form (format 0) or in the line-oriented text form. Files of older program versions are read
// through their version gates; the writer always writes the current layout.
//
// Reading checks every stored index the run uses (board numbers, connection types, measurement
// types, interface points, subsystems): an index outside its list raises EFileFormatError, so a
// damaged file gives "Error in file format." and never reaches the run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "acquisition/acquisition_setup.h"
#include "types/project_stream.h"
#include "types/text_project.h"
#include "types/user_prompt.h"

inline constexpr const char* kAcquisitionProjectType = "Data Acquisition";

// The items after the header, into and out of the set-up. Version is the file's version (the
// current version for writing). Reading starts from the window's set-up: items an older file
// lacks keep their values. Test-description lines of files before 3.667 come back in
// OldDescriptionLines.
struct TAcquisitionProjectExtras {
  TDynamicVectorString OldDescriptionLines;
  bool HadOldDescription = false;
};
void WriteAcquisitionProjectBody(TMyFileStream& S, const TAcquisitionSetup& Setup,
                                 std::int32_t Format);
void ReadAcquisitionProjectBody(TMyFileStream& S, double Version, TAcquisitionSetup& Setup,
                                TAcquisitionProjectExtras& Extras);
void WriteAcquisitionProjectBody(TTextFile& F, const TAcquisitionSetup& Setup);
void ReadAcquisitionProjectBody(TTextFile& F, double Version, TAcquisitionSetup& Setup,
                                TAcquisitionProjectExtras& Extras);

// The whole file in memory (header and items): format 0 binary, otherwise text.
std::string AcquisitionProjectBytes(const TAcquisitionSetup& Setup, std::int32_t Format);

// Reads a whole file's bytes over Setup. Returns the file's version; raises EFileFormatError
// (truncated, wrong primitive, bad index). Newer is set when the version is above the program's.
double ReadAcquisitionProjectBytes(const std::string& Bytes, std::int32_t Format,
                                   TAcquisitionSetup& Setup, TAcquisitionProjectExtras& Extras,
                                   bool& Newer);

// The binary layout of an older program version (for tests of the version gates): the items
// that version lacks are left out. Reals and strings keep the current encoding unless the
// version is below 3.8.
std::string AcquisitionProjectBytesOfVersion(const TAcquisitionSetup& Setup, double Version,
                                             const TDynamicVectorString& OldLines = {});

// Raises EFileFormatError when an index of the set-up lies outside its list.
void CheckAcquisitionSetupIndices(const TAcquisitionSetup& Setup);

// After an open: the test-description fields of a file before 3.667 from its old lines.
void ApplyOldDescription(const TAcquisitionProjectExtras& Extras, TAcquisitionSetup& Setup);

// The automatic start of a project in continuous mode drives outputs and writes data files
// without anyone at the computer, so a project starts sampling on its own only when the user
// said Yes to that content on this computer: the answer is remembered under the fingerprint of
// the project's real file (every link followed) and the SHA-256 of the bytes that were opened.
// The same file with the same bytes starts at once (a restart after a power cut records again);
// a copy elsewhere, a changed or a received project asks again.
std::string AutomaticStartFingerprint(const std::string& FileName, std::string_view Bytes);

// The question before the first automatic start of a project's content; NotRemembered: why a
// Yes cannot be remembered (the settings file and its error), said in place of the promise that
// it is.
std::string AutomaticStartQuestion(const std::string& FileName,
                                   const std::string& NotRemembered = {});
// What the user is told when a Yes could not be stored after all (Why as above).
std::string AutomaticStartNotRememberedText(const std::string& FileName, const std::string& Why);

// The remembered Yes answers (the program's settings; tests hold them in memory).
class TAutomaticStartApprovals {
 public:
  virtual ~TAutomaticStartApprovals() = default;
  virtual bool IsApproved(const std::string& Fingerprint) = 0;
  // Remembers the Yes; returns why it could not be (the settings file and its error), empty
  // when it was stored.
  virtual std::string Approve(const std::string& Fingerprint) = 0;
  // Why a Yes cannot be remembered now, asked before the question; empty when it can.
  virtual std::string WhyNotRemembered() { return {}; }
};

// Whether a project opened from FileName with the content Bytes may start sampling now: yes at
// once when its content was approved before, else the question; a Yes is remembered, a No is
// not (the next open asks again). When a Yes cannot be remembered the question says so and why;
// when storing it fails after the question, the user is told so and why (the project starts).
bool ConfirmAutomaticStart(const std::string& FileName, std::string_view Bytes, TUserPrompt& Prompt,
                           TAutomaticStartApprovals& Approvals);
