/*
 * Turns the description of a test into header lines and reads such lines back.
 * MakeTestDescriptionLines writes a colon form or an aligned form; ReadTestDescriptionBlock
 * understands the colon form, so its labels and fixed character positions must stay in step with
 * the writer's. On the way back a line is matched by its label and cut after it, and a number is
 * taken by FirstWord, which drops the unit, and HeaderNumber. The custom-file mark of the
 * amplification factor is the sign of WAF in memory and a few words in the text.
 */
#include "datafiles/test_description.h"

#include <cmath>

#include "types/errors.h"
#include "types/number_text.h"
#include "types/spectrum_names.h"
#include "types/text_codec.h"

namespace {

std::string V(double value) { return FloatToStrGeneral(value); }

// The text of a line from a 1-based character position on (empty when the line is shorter).
std::string From(const std::string& line, std::size_t position) {
  // Position 0 would wrap to the largest size_t and so also give an empty text.
  return position - 1 < line.size() ? line.substr(position - 1) : std::string();
}

// Takes the number at a position and drops the unit behind it: for "Wave height: 0.1 m" and
// position 13 the rest is " 0.1 m" and the first word "0.1". Nothing after the label leaves an
// empty text, which HeaderNumber refuses.
double ValueFrom(const std::string& line, std::size_t position) {
  std::string text = From(line, position);
  FirstWord(text);
  return HeaderNumber(text);
}

}  // namespace

void FirstWord(std::string& S) {
  std::size_t start = 0;
  while (start < S.size() && S[start] == ' ') ++start;
  // A text of blanks alone becomes empty here. Tabs are not blanks to this function and stay in
  // the word.
  S.erase(0, start);
  const std::size_t blank = S.find(' ');
  if (blank != std::string::npos) S.resize(blank);
}

double HeaderNumber(const std::string& Text) {
  const auto value = TryStrToFloat(Text);
  if (!value || !std::isfinite(*value)) {
    throw EMarelogError("'" + Text + "' is not a valid floating point value");
  }
  return *value;
}

void MakeTestDescriptionLines(TDynamicVectorString& Lines, bool Aligned, bool ProjectTitleFlag,
                              bool TestDescriptionFlag, bool SpectrumFlag,
                              bool PeakEnhancementFactorFlag, bool SwellSigmaFlag,
                              bool TopHatBandwidthFlag, bool WaveHeightFlag, bool WavePeriodFlag,
                              bool DirectionFlag, bool SpreadingFlag, bool WaterDepthFlag,
                              bool WaterDepthRefFlag, bool WAFFlag, bool ModelScaleFlag,
                              const std::string& ProjectTitle, const std::string& TestDescription,
                              std::uint8_t Spectrum, std::int32_t SpreadingDist,
                              double PeakEnhancementFactor, double SwellSigma,
                              double TopHatBandwidth, double WaveHeight, double WavePeriod,
                              double Direction, double Spreading, double WaterDepth,
                              double WaterDepthRef, double WAF, double ModelScale) {
  Lines.clear();
  const bool spectrumKnown = Spectrum < SpectrumShortNames.size();
  // Code 0 has its own text, and a code past the end of the table gets the bare value without a
  // name in brackets. Code 3 with the value 10 gives "10 (cos2s, smax)".
  const bool spreadingNamed =
      SpreadingDist >= 1 &&
      SpreadingDist < static_cast<std::int32_t>(SpreadingFunctionNames.size());
  std::string spreading;
  if (SpreadingDist < 1) {
    // The Spreading value is dropped here; the reader turns the word back into code 0 and expects
    // no number.
    spreading = "None";
  } else {
    spreading = V(Spreading);
    if (spreadingNamed) {
      spreading +=
          " (" + std::string(SpreadingFunctionNames[static_cast<std::size_t>(SpreadingDist)]) + ")";
    }
  }
  std::string waf = V(std::fabs(WAF));
  if (WAF < 0) waf += " and custom file";
  const std::string spectrumName =
      spectrumKnown ? std::string(SpectrumShortNames[Spectrum]) : std::string();

  if (!Aligned) {
    // The reader's text positions skip exactly one blank after the colon, and a unit needs the
    // blank before it to be cut from its number.
    if (ProjectTitleFlag) Lines.push_back("Project title: " + ProjectTitle);
    if (TestDescriptionFlag) Lines.push_back("Test description: " + TestDescription);
    if (SpectrumFlag && spectrumKnown) Lines.push_back("Spectrum: " + spectrumName);
    if (PeakEnhancementFactorFlag) {
      Lines.push_back("Peak enhancement factor: " + V(PeakEnhancementFactor));
    }
    if (SwellSigmaFlag) Lines.push_back("Swell sigma: " + V(SwellSigma) + " Hz");
    if (TopHatBandwidthFlag) Lines.push_back("TopHat bandwidth: " + V(TopHatBandwidth) + " Hz");
    if (WaveHeightFlag) Lines.push_back("Wave height: " + V(WaveHeight) + " m");
    if (WavePeriodFlag) Lines.push_back("Wave period: " + V(WavePeriod) + " s");
    if (DirectionFlag) Lines.push_back("Direction: " + V(Direction) + " deg.");
    if (SpreadingFlag) Lines.push_back("Spreading: " + spreading);
    if (WaterDepthFlag) Lines.push_back("Water depth: " + V(WaterDepth) + " m");
    if (WaterDepthRefFlag) Lines.push_back("Water depth (reference): " + V(WaterDepthRef) + " m");
    if (WAFFlag) Lines.push_back("Wave amplification factor: " + waf);
    if (ModelScaleFlag) Lines.push_back("Model scale: " + V(ModelScale));
    return;
  }
  // In this form label, padding and unit fill 34 characters, so the values line up at character
  // 35. A new label has to be padded to the same width.
  if (ProjectTitleFlag) Lines.push_back("Project title                     " + ProjectTitle);
  if (TestDescriptionFlag) Lines.push_back("Test description                  " + TestDescription);
  if (SpectrumFlag && spectrumKnown)
    Lines.push_back("Spectrum                     [-]  " + spectrumName);
  if (PeakEnhancementFactorFlag) {
    Lines.push_back("Peak enhancement factor      [-]  " + V(PeakEnhancementFactor));
  }
  if (SwellSigmaFlag) Lines.push_back("Swell sigma                 [Hz]  " + V(SwellSigma));
  if (TopHatBandwidthFlag)
    Lines.push_back("TopHat bandwidth            [Hz]  " + V(TopHatBandwidth));
  if (WaveHeightFlag) Lines.push_back("Wave height                  [m]  " + V(WaveHeight));
  if (WavePeriodFlag) Lines.push_back("Wave period                  [s]  " + V(WavePeriod));
  if (DirectionFlag) Lines.push_back("Direction                 [deg.]  " + V(Direction));
  if (SpreadingFlag) {
    Lines.push_back(SpreadingDist < 1 ? std::string("Spreading:                   [-]  None")
                                      : "Spreading                    [-]  " + spreading);
  }
  if (WaterDepthFlag) Lines.push_back("Water depth                  [m]  " + V(WaterDepth));
  if (WaterDepthRefFlag) Lines.push_back("Water depth (reference)      [m]  " + V(WaterDepthRef));
  if (WAFFlag) Lines.push_back("Wave amplification factor    [-]  " + waf);
  if (ModelScaleFlag) Lines.push_back("Model scale                  [-]  " + V(ModelScale));
}

void ReadTestDescriptionBlock(TAsciiLineReader& F, TTestDescriptionBlock& B) {
  B.SampleFreqFound = B.ProjectTitleFound = B.TestDescriptionFound = B.SpectrumFound =
      B.GammaFound = B.WaveHeightFound = B.WavePeriodFound = B.DirectionFound = B.SpreadingFound =
          B.WaterDepthFound = B.WaterDepthRefFound = B.WAFFound = B.ModelScaleFound = false;
  // -1 stands for no known name read, since 0 is itself a valid index into both name tables.
  B.Spectrum = -1;
  B.SpreadingDist = -1;
  B.SampleFreq = B.Gamma = B.WaveHeight = B.WavePeriod = B.Direction = B.Spreading = B.WaterDepth =
      B.WaterDepthRef = B.WAF = 0.0;
  B.LengthScale = 1.0;
  B.SpectrumName.clear();
  B.ProjectTitle.clear();
  B.TestDescription.clear();
  bool customFile = false;

  std::string line;
  // One line per pass; the reader ends with the file.
  while (F.ReadLine(line)) {
    ++B.LineCount;
    if (StartsWith(line, "Sample frequency:")) {
      B.SampleFreq = ValueFrom(line, 18);
      B.SampleFreqFound = true;
    } else if (StartsWith(line, "Project title:")) {
      // Texts start one character later than numbers, past the blank after the colon, because no
      // trimming follows. The cut comes before the conversion, while a character is still one
      // byte.
      B.ProjectTitle = Cp1252ToUtf8(From(line, 16));
      B.ProjectTitleFound = true;
    } else if (StartsWith(line, "Test description:")) {
      B.TestDescription = Cp1252ToUtf8(From(line, 19));
      // The placeholder counts as no description: the flag goes false and the text is emptied
      // again.
      B.TestDescriptionFound = B.TestDescription != "Enter Description Here...";
      if (!B.TestDescriptionFound) B.TestDescription.clear();
    } else if (StartsWith(line, "Spectrum:")) {
      std::string name;
      for (const char c : From(line, 10)) {
        // Blanks are dropped throughout, so "J S" matches JS; case still counts.
        if (c != ' ') name += c;
      }
      // The name is kept even if the table has no match; then Spectrum stays -1 and SpectrumFound
      // false.
      B.SpectrumName = Cp1252ToUtf8(name);
      for (std::size_t code = 0; code < SpectrumShortNames.size(); ++code) {
        if (SpectrumShortNames[code] == B.SpectrumName) {
          B.Spectrum = static_cast<std::int32_t>(code);
          B.SpectrumFound = true;
          break;
        }
      }
    } else if (StartsWith(line, "Peak enhancement factor:")) {
      B.Gamma = ValueFrom(line, 25);
      B.GammaFound = true;
      // Four labels share Gamma; this code records which one supplied it, and with several such
      // lines the last one wins.
      B.GammaDataType = 0;
    } else if (StartsWith(line, "Sharpness parameter:")) {
      B.Gamma = ValueFrom(line, 21);
      B.GammaFound = true;
      B.GammaDataType = 3;
    } else if (StartsWith(line, "Swell sigma:")) {
      B.Gamma = ValueFrom(line, 13);
      B.GammaFound = true;
      B.GammaDataType = 1;
    } else if (StartsWith(line, "TopHat bandwidth:")) {
      B.Gamma = ValueFrom(line, 18);
      B.GammaFound = true;
      B.GammaDataType = 2;
    } else if (StartsWith(line, "Wave height:")) {
      B.WaveHeight = ValueFrom(line, 13);
      B.WaveHeightFound = true;
    } else if (StartsWith(line, "Wave period:")) {
      B.WavePeriod = ValueFrom(line, 13);
      B.WavePeriodFound = true;
    } else if (StartsWith(line, "Direction:")) {
      B.Direction = ValueFrom(line, 11);
      B.DirectionFound = true;
    } else if (StartsWith(line, "Spreading:")) {
      // Searched from the last name down, so "cos2s, smax" wins over its part "cos2s, s".
      for (std::size_t k = SpreadingFunctionNames.size(); k-- > 0;) {
        if (line.find(SpreadingFunctionNames[k]) != std::string::npos) {
          B.SpreadingDist = static_cast<std::int32_t>(k);
          break;
        }
      }
      // "None" has no number, and parsing it would raise. An unknown name leaves -1, so its number
      // is still read: "7.5 (unknown)" gives 7.5.
      if (B.SpreadingDist != 0) B.Spreading = ValueFrom(line, 11);
      B.SpreadingFound = true;
    } else if (StartsWith(line, "Water depth:")) {
      // The colon in the label keeps the reference depth line out of this branch, so the order of
      // the two tests does not matter.
      B.WaterDepth = ValueFrom(line, 13);
      B.WaterDepthFound = true;
    } else if (StartsWith(line, "Water depth (reference):")) {
      B.WaterDepthRef = ValueFrom(line, 25);
      B.WaterDepthRefFound = true;
    } else if (StartsWith(line, "Wave amplification factor:")) {
      B.WAF = ValueFrom(line, 27);
      B.WAFFound = true;
      if (From(line, 27).find("and custom file") != std::string::npos) customFile = true;
    } else if (StartsWith(line, "Model scale:")) {
      B.LengthScale = ValueFrom(line, 13);
      B.ModelScaleFound = true;
    }
    // Tested after the count, so this line is consumed and counted, and the caller's next read
    // gets the line behind it.
    if (StartsWith(line, "COLUMN ")) break;
  }
  // Applied once after the loop, when the value is final: 1.2 with the custom-file words gives
  // -1.2.
  if (customFile) B.WAF = -B.WAF;
}
