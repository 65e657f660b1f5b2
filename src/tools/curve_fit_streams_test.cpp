/*
 * Writes one user model in binary and in text, reads both back and compares them with the
 * original. The bytes of those two writes are then cut short at successive points, and each cut
 * must raise EFileFormatError.
 */
#include "tools/curve_fit_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/errors.h"

// A user model in both project forms; the binary form keeps 8-bit texts and 10-byte estimates
// in files of every version.
TEST(CurveFitStreams, UserModelRoundTripsInTheBinaryAndTheTextForm) {
  // The accented letter is two bytes in UTF-8, so the name has 8 bytes in memory but 7 on disk.
  const UserdefinedModelRecord model{2,      "Model \xC3\xA9", 17,
                                     "desc", "Y = a*x+b",      {{"a", 0.1}, {"b", -2}}};
  TMyFileStream s;
  WriteUserDefinedModel(s, model);
  // 4 + (8 + 7) + 4 + (8 + 4) + (8 + 9) + 8 + 2 * (8 + 1 + 10) bytes (the name is 7 bytes in
  // Windows-1252).
  EXPECT_EQ(s.Size(), 4 + 15 + 4 + 12 + 17 + 8 + 2 * 19);
  s.SetPosition(0);
  UserdefinedModelRecord back;
  ReadUserDefinedModel(s, back);
  EXPECT_EQ(s.BytesLeft(), 0);

  TTextFile f;
  TextWriteUserDefinedModel(f, model);
  TTextFile r(f.Bytes());
  UserdefinedModelRecord textBack;
  TextReadUserDefinedModel(r, textBack);

  for (const UserdefinedModelRecord* m : {&back, &textBack}) {
    EXPECT_EQ(m->ModelDim, 2);
    EXPECT_EQ(m->ModelName, model.ModelName);
    EXPECT_EQ(m->ModelID, 17);
    EXPECT_EQ(m->Equation, model.Equation);
    ASSERT_EQ(m->FittingParameters.size(), 2u);
    // Exact equality is meant: neither form may alter the double, even for 0.1, which binary
    // cannot hold exactly.
    EXPECT_EQ(m->FittingParameters[0].InitialEstimates, 0.1);
    EXPECT_EQ(m->FittingParameters[1].Name, "b");
    EXPECT_EQ(m->FittingParameters[1].InitialEstimates, -2.0);
  }

  const std::string& full = s.Bytes();
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMyFileStream c(full.substr(0, cut));
    UserdefinedModelRecord none;
    EXPECT_THROW(ReadUserDefinedModel(c, none), EFileFormatError) << cut;
  }
  const std::string& text = f.Bytes();
  // Cuts fall just after a line end, leaving whole lines but too few; the last newline is excluded
  // because that copy would be complete.
  for (std::size_t pos = text.find('\n'); pos + 1 < text.size(); pos = text.find('\n', pos + 1)) {
    TTextFile c(text.substr(0, pos + 1));
    UserdefinedModelRecord none;
    EXPECT_THROW(TextReadUserDefinedModel(c, none), EFileFormatError) << pos;
  }
}
