#include "analysis/shared/old_project_text.h"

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
  const std::string number = line.size() > 9 ? line.substr(9) : std::string();
  const auto v = TryStrToFloat(number);
  if (!v) throw EFileFormatError("Error in file format: version line '" + line + "'");
  return *v;
}
