/*
 * Checks the conversion of old calibration texts and the reading of the version line, including
 * the inputs that must raise an error.
 */
#include "analysis/shared/old_project_text.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

TEST(OldProjectText, CalibrationTextGetsTheVariableAfterEveryTerm) {
  const struct {
    const char* old;
    const char* now;
  } cases[] = {{"0.5", "0.5*X"}, {"1; 2", "1*X;2*X"}, {"See Details", "See Details"}, {"", "*X"}};
  for (const auto& c : cases) EXPECT_EQ(ConvertOldCalibrationText(c.old), c.now) << c.old;
}

TEST(OldProjectText, VersionIsReadFromTheSecondLine) {
  EXPECT_DOUBLE_EQ(ReadTextProjectVersion("Marelog\r\nVersion: 3.2\r\n"), 3.2);
  // Here the line exists but holds no number; the empty text below has no second line at all.
  EXPECT_THROW(ReadTextProjectVersion("Marelog\r\nVersion: x\r\n"), EFileFormatError);
  EXPECT_THROW(ReadTextProjectVersion(""), EFileFormatError);
}

}  // namespace
