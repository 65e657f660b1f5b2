/*
 * Checks the writer and the reader of the test description block against literal lines, and
 * against one another by a round trip. Writer tests compare whole line lists for both forms.
 * Reader tests go through ReadLines, which writes a real file, presets numeric fields with wrong
 * values and returns the block together with the line after it, so both a missing reset and a
 * wrong stopping place show. Tables of short cases cover names, shape labels and bad numbers.
 */
#include "datafiles/test_description.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "types/errors.h"
#include "types/text_codec.h"

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// Adds the line that follows the block, to show where the reader stopped; it stays empty at the
// end of the file.
struct TRead : TTestDescriptionBlock {
  std::string LastLine;
};

// Writes the lines (CR LF) to a file and reads them with ReadTestDescriptionBlock.
TRead ReadLines(const TDynamicVectorString& lines) {
  // Declared before the reader, so it is destroyed after it and the file outlasts its use.
  TempDir dir;
  std::string text;
  // The block reader takes file text as code page 1252 and returns UTF-8, so the UTF-8 literals
  // are converted on the way out.
  for (const auto& l : lines) text += Utf8ToCp1252(l) + "\r\n";
  WriteFileBytes(dir / "h.txt", text);
  TAsciiLineReader reader((dir / "h.txt").string());
  TRead r;
  // Values left from before, so that a value the block does not reset shows.
  r.Spectrum = r.SpreadingDist = 7;
  r.GammaDataType = 9;
  r.SampleFreq = r.Gamma = r.WaveHeight = r.WavePeriod = r.Direction = r.Spreading = r.WaterDepth =
      r.WaterDepthRef = r.WAF = r.LengthScale = 9;
  ReadTestDescriptionBlock(reader, r);
  std::string next;
  if (reader.ReadLine(next)) r.LastLine = next;
  return r;
}

// The shared sample for the writer tests and the round trip. Swell sigma and top-hat get values
// though their flags are off, so a flag that is ignored adds a line and breaks the comparison. A
// negative waf asks for the custom-file words.
TDynamicVectorString FullDescription(bool aligned, double waf) {
  TDynamicVectorString lines;
  // Spectrum JS (3), spreading cos2s, smax (3), every line but swell sigma and top-hat.
  MakeTestDescriptionLines(lines, aligned, true, true, true, true, false, false, true, true, true,
                           true, true, true, true, true, "Harbour \xC3\xA6 model", "Run 7: JS", 3,
                           3, 3.3, 0.07, 0.05, 0.1234567890123, 1.5, -30.0, 10.0, 0.8, 0.65, waf,
                           40.0);
  return lines;
}

}  // namespace

TEST(TestDescription, ColonFormLines) {
  const TDynamicVectorString expected = {"Project title: Harbour \xC3\xA6 model",
                                         "Test description: Run 7: JS",
                                         "Spectrum: JS",
                                         "Peak enhancement factor: 3.3",
                                         "Wave height: 0.1234567890123 m",
                                         "Wave period: 1.5 s",
                                         "Direction: -30 deg.",
                                         "Spreading: 10 (cos2s, smax)",
                                         "Water depth: 0.8 m",
                                         "Water depth (reference): 0.65 m",
                                         "Wave amplification factor: 1.2 and custom file",
                                         "Model scale: 40"};
  EXPECT_EQ(FullDescription(false, -1.2), expected);

  TDynamicVectorString lines;
  // Spreading is 5 here but its distribution code is 0, so the line reads None and the value
  // vanishes. The positive factor gets no words behind it.
  MakeTestDescriptionLines(lines, false, false, false, false, false, true, true, false, false,
                           false, true, false, false, true, false, "", "", 0, 0, 0, 0.07, 0.05, 0,
                           0, 0, 5, 0, 0, 1.2, 0);
  EXPECT_EQ(lines, (TDynamicVectorString{"Swell sigma: 0.07 Hz", "TopHat bandwidth: 0.05 Hz",
                                         "Spreading: None", "Wave amplification factor: 1.2"}));
}

TEST(TestDescription, AlignedFormPutsEveryValueAtCharacter35) {
  const TDynamicVectorString lines = FullDescription(true, -1.2);
  const TDynamicVectorString expected = {"Project title                     Harbour \xC3\xA6 model",
                                         "Test description                  Run 7: JS",
                                         "Spectrum                     [-]  JS",
                                         "Peak enhancement factor      [-]  3.3",
                                         "Wave height                  [m]  0.1234567890123",
                                         "Wave period                  [s]  1.5",
                                         "Direction                 [deg.]  -30",
                                         "Spreading                    [-]  10 (cos2s, smax)",
                                         "Water depth                  [m]  0.8",
                                         "Water depth (reference)      [m]  0.65",
                                         "Wave amplification factor    [-]  1.2 and custom file",
                                         "Model scale                  [-]  40"};
  EXPECT_EQ(lines, expected);
  for (const auto& l : lines) {
    // Index 34 is character 35, and the check below covers characters 33 and 34. Byte and
    // character counts agree up to there, as the two-byte letter of the title comes later.
    EXPECT_NE(l[34], ' ') << l;  // the value starts at character 35
    EXPECT_EQ(l.substr(32, 2), "  ") << l;
  }

  TDynamicVectorString other;
  MakeTestDescriptionLines(other, true, false, false, false, false, true, true, false, false, false,
                           true, false, false, false, false, "", "", 0, 0, 0, 0.07, 0.05, 0, 0, 0,
                           0, 0, 0, 0, 0);
  EXPECT_EQ(other, (TDynamicVectorString{"Swell sigma                 [Hz]  0.07",
                                         "TopHat bandwidth            [Hz]  0.05",
                                         "Spreading:                   [-]  None"}));
}

TEST(TestDescription, ColonFormReadsBack) {
  TDynamicVectorString lines = FullDescription(false, -1.2);
  lines.insert(lines.begin(), "Sample frequency: 100 Hz");
  // No label matches this line; it is counted and otherwise passed over.
  lines.insert(lines.begin() + 1, "Sample duration: 12 s");
  lines.push_back("");
  lines.push_back("COLUMN 1:");
  lines.push_back("next line");
  const TRead r = ReadLines(lines);
  // Twelve description lines, two in front and three behind make 17; the last is not consumed, so
  // the count is 16.
  EXPECT_EQ(r.LineCount, static_cast<int>(lines.size()) - 1);
  EXPECT_EQ(r.LastLine, "next line");  // the "COLUMN " line is consumed, nothing after it
  EXPECT_TRUE(r.SampleFreqFound && r.ProjectTitleFound && r.TestDescriptionFound &&
              r.SpectrumFound && r.GammaFound && r.WaveHeightFound && r.WavePeriodFound &&
              r.DirectionFound && r.SpreadingFound && r.WaterDepthFound && r.WaterDepthRefFound &&
              r.WAFFound && r.ModelScaleFound);
  EXPECT_EQ(r.SampleFreq, 100.0);
  EXPECT_EQ(r.ProjectTitle, "Harbour \xC3\xA6 model");
  EXPECT_EQ(r.TestDescription, "Run 7: JS");
  EXPECT_EQ(r.Spectrum, 3);
  EXPECT_EQ(r.SpectrumName, "JS");
  EXPECT_EQ(r.Gamma, 3.3);
  EXPECT_EQ(r.GammaDataType, 0);
  EXPECT_EQ(r.WaveHeight, 0.1234567890123);
  EXPECT_EQ(r.WavePeriod, 1.5);
  EXPECT_EQ(r.Direction, -30.0);
  EXPECT_EQ(r.SpreadingDist, 3);
  EXPECT_EQ(r.Spreading, 10.0);
  EXPECT_EQ(r.WaterDepth, 0.8);
  EXPECT_EQ(r.WaterDepthRef, 0.65);
  EXPECT_EQ(r.WAF, -1.2);
  EXPECT_EQ(r.LengthScale, 40.0);
}

TEST(TestDescription, SpectrumSpreadingAndShapeLines) {
  struct Case {
    const char* line;
    int spectrum;
  };
  // Blanks are removed before the comparison, which wants the whole short name in the right case:
  // "J S" is found, "JONSWAP" and "js" are not.
  for (const Case c :
       {Case{"Spectrum: JS", 3}, Case{"Spectrum: J S", 3}, Case{"Spectrum: JONSWAP", -1},
        Case{"Spectrum:  Ochi-2P ", 14}, Case{"Spectrum: js", -1}}) {
    const TRead r = ReadLines({c.line});
    EXPECT_EQ(r.Spectrum, c.spectrum) << c.line;
    EXPECT_EQ(r.SpectrumFound, c.spectrum >= 0) << c.line;
  }
  struct Spread {
    const char* line;
    int code;
    double value;
  };
  // The name of code 2 is part of the name of code 3, so the first two cases show that the longer
  // one is tried first. An unknown name still gives its number and sets SpreadingFound, whereas an
  // unknown spectrum does not set SpectrumFound.
  for (const Spread c :
       {Spread{"Spreading: 10 (cos2s, smax)", 3, 10}, Spread{"Spreading: 12 (cos2s, s)", 2, 12},
        Spread{"Spreading: None", 0, 0}, Spread{"Spreading: 7.5 (unknown)", -1, 7.5}}) {
    const TRead r = ReadLines({c.line});
    EXPECT_EQ(r.SpreadingDist, c.code) << c.line;
    EXPECT_EQ(r.Spreading, c.value) << c.line;
    EXPECT_TRUE(r.SpreadingFound) << c.line;
  }
  struct Shape {
    const char* line;
    int type;
    double gamma;
  };
  // Four labels fill the same Gamma, and the preset 9 makes sure that type 0 was written and not
  // left over.
  for (const Shape c :
       {Shape{"Peak enhancement factor: 3.3", 0, 3.3}, Shape{"Swell sigma: 0.07 Hz", 1, 0.07},
        Shape{"TopHat bandwidth: 0.05 Hz", 2, 0.05}, Shape{"Sharpness parameter: 4", 3, 4}}) {
    const TRead r = ReadLines({c.line});
    EXPECT_EQ(r.GammaDataType, c.type) << c.line;
    EXPECT_EQ(r.Gamma, c.gamma) << c.line;
  }
}

TEST(TestDescription, PlaceholderDefaultsAndBadNumbers) {
  TRead r = ReadLines({"Test description: Enter Description Here...", "Sample duration: 3 s"});
  EXPECT_FALSE(r.TestDescriptionFound);
  EXPECT_EQ(r.TestDescription, "");
  EXPECT_EQ(r.LineCount, 2);  // no "COLUMN " line: to the end of the file
  // ReadLines preset these fields to 7 or 9, so the defaults here prove a reset.
  EXPECT_EQ(r.Spectrum, -1);
  EXPECT_EQ(r.SpreadingDist, -1);
  EXPECT_EQ(r.LengthScale, 1.0);
  EXPECT_EQ(r.WaveHeight, 0.0);
  EXPECT_EQ(r.GammaDataType, 9);  // left as it was without a shape line

  // The prefix "COLUMN " alone ends the block, with no colon needed, even on the first line.
  r = ReadLines({"COLUMN 1 IS TIME", "COLUMN 2:"});
  EXPECT_EQ(r.LineCount, 1);
  EXPECT_EQ(r.LastLine, "COLUMN 2:");

  for (const char* bad :
       {"Wave height: abc m", "Wave height:", "Model scale: NAN", "Water depth: 1e999 m"}) {
    // The four texts fail in different ways: no number, nothing after the label, NaN by name, and
    // a value beyond the range of double.
    EXPECT_THROW(ReadLines({"Wave period: 2 s", bad}), EMarelogError) << bad;
  }
}

TEST(TestDescription, FirstWord) {
  // Empty and all-blank texts must come out empty without running past the end.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"  100 Hz", "100"}, {"abc", "abc"}, {"", ""}, {"   ", ""}, {" 1.5E-7  m", "1.5E-7"}}) {
    std::string s = in;
    FirstWord(s);
    EXPECT_EQ(s, out) << in;
  }
}
