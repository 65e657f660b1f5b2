#pragma once
// What the readers of the projects of every analysis component share: the version of a project
// file in either form, the section source of projects of 3.2 and below, and the calibration text
// of old files.
#include <cstdint>
#include <memory>
#include <string>

#include "types/project_section_reader.h"
#include "types/project_stream.h"
#include "types/text_project.h"

// The version of a text-form project: the second line from its 10th character on.
// Raises EFileFormatError when it is no number.
double ReadTextProjectVersion(const std::string& Bytes);

// The calibration text of old files: every ";" becomes "*X;", "*X" is appended and blanks are
// removed ("0.5" -> "0.5*X", "1; 2" -> "1*X;2*X"); "See Details" stays.
std::string ConvertOldCalibrationText(const std::string& Text);

// The version of a project file: in the binary form (Format 0) the real after the header text,
// in the text form the version line (the stream is left after the version then). Raises
// EFileFormatError when it is no number.
double ReadProjectFileVersion(TMyFileStream& Stream, std::int32_t Format);

// A project of 3.2 and below as a section source: the binary form (Format 0) after its header
// text, version and component name, the text form after its three header lines. Bytes must
// outlive the source.
class TOldProjectSource {
 public:
  TOldProjectSource(const std::string& Bytes, std::int32_t Format);
  double Version() const { return v_; }
  TOldSectionSource& Source() { return *source_; }

 private:
  std::unique_ptr<TMyFileStream> stream_;
  std::unique_ptr<TTextFile> text_;
  std::unique_ptr<TOldSectionSource> source_;
  double v_ = 0.0;
};
