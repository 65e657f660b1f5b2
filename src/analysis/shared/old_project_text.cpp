/*
 * Reads the version and opening fields of old project files, binary or text, and updates their
 * calibration texts. Format 0 selects the binary form and any other value the text form.
 * TOldProjectSource reads past the header on construction, so its section source starts at the
 * first section.
 */
#include "analysis/shared/old_project_text.h"

#include <cmath>

#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_project.h"

std::string ConvertOldCalibrationText(const std::string& Text) {
  if (Text == "See Details") return Text;
  std::string out;
  for (char c : Text) {
    if (c == ';') {
      out += "*X;";
    } else {
      out += c;
    }
  }
  // The last term has no semicolon after it, so it gets its variable here; an empty text therefore
  // becomes "*X".
  out += "*X";
  std::string noBlanks;
  for (char c : out)
    if (c != ' ') noBlanks += c;
  return noBlanks;
}

double ReadTextProjectVersion(const std::string& Bytes) {
  TTextFile f(Bytes);
  f.ReadLine();
  const std::string line = f.ReadLine();
  // Skips nine characters, the length of "Version: ". A shorter or missing line leaves an empty
  // text, which ends in the error below.
  const std::string number = line.size() > 9 ? line.substr(9) : std::string();
  const auto v = TryStrToFloat(number);
  if (!v) throw EFileFormatError("Error in file format: version line '" + line + "'");
  return *v;
}

double ReadProjectFileVersion(TMyFileStream& Stream, std::int32_t Format) {
  double v = 0.0;
  if (Format == 0) {
    std::string header;
    Stream.ReadAnsiString(header);
    Stream.ReadExtended(v, 0.0);
  } else {
    v = ReadTextProjectVersion(Stream.Bytes());
  }
  // Infinity and NaN are refused too, in both forms.
  if (!std::isfinite(v)) throw EFileFormatError("Error in file format: version is no number");
  return v;
}

TOldProjectSource::TOldProjectSource(const std::string& Bytes, std::int32_t Format) {
  if (Format == 0) {
    stream_ = std::make_unique<TMyFileStream>(Bytes);
    std::string header;
    stream_->ReadAnsiString(header);
    stream_->ReadExtended(v_, 0.0);
    // The section source reads through *stream_, so the stream must exist first and already stand
    // after the version.
    source_ = std::make_unique<TBinaryOldSectionSource>(*stream_, v_);
    source_->Str();  // component name
  } else {
    v_ = ReadTextProjectVersion(Bytes);
    text_ = std::make_unique<TTextFile>(Bytes);
    // The version was read through a separate TTextFile, so this one still stands at the first
    // line and must skip all three header lines.
    text_->ReadLine();
    text_->ReadLine();
    text_->ReadLine();
    source_ = std::make_unique<TTextOldSectionSource>(*text_);
  }
}
