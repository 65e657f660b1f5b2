#include "datafiles/waf_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using marelog::testing::TempDir;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(WAFFile, SkipsTheExcludedPointsAndTakesTheSquareRootOfTheRatio) {
  // Target 1.0 everywhere from 0 to 0.5 Hz; measured densities give the ratios below.
  const TDynamicVector tx{0.0, 0.25, 0.5}, ty{1.0, 1.0, 1.0};
  const TDynamicVector sx{0.0, 0.1, 0.2, 0.3, 0.4, 0.45, 0.6};
  const TDynamicVector sy{1.0, 0.25, 20.0, 0.05, 0.0, 4.0, 1.0};
  // 0 Hz skipped; 0.1: r 4 -> 2; 0.2: r 0.05 excluded; 0.3: r 20 excluded; 0.4: density 0;
  // 0.45: r 0.25 -> 0.5; 0.6 beyond the target.
  const TWAFCorrection c = MakeWAFCorrection(sx, sy, 0.0, tx, ty, 4.0, nullptr);
  ASSERT_EQ(c.Frequency.size(), 2u);
  EXPECT_DOUBLE_EQ(c.Frequency[0], 0.2);  // model scale: times sqrt(4)
  EXPECT_DOUBLE_EQ(c.Factor[0], 2.0);
  EXPECT_DOUBLE_EQ(c.Frequency[1], 0.9);
  EXPECT_DOUBLE_EQ(c.Factor[1], 0.5);
}

TEST(WAFFile, GoldenFileWithThePreviousFactors) {
  TempDir dir;
  const auto previous = dir / "prev.txt";
  std::ofstream(previous, std::ios::binary) << "0.2 2.0\r\n1.0 4.0\r\n";
  const TDynamicVector tx{0.0, 1.0}, ty{0.0, 1.0};               // target density = f
  const TDynamicVector sx{0.05, 0.15, 0.25}, sy{0.1, 0.1, 0.1};  // drawn as stairs: +0.05
  ASSERT_TRUE(
      WriteWAFCorrectionFile(dir / "waf.txt", sx, sy, true, tx, ty, 1.0, previous.string()));
  // f 0.1: r 1 -> 1 x previous(0.1) = 1.5; f 0.2: r 2 -> sqrt 2 x 2; f 0.3: sqrt 3 x 2.25.
  EXPECT_EQ(ReadAll(dir / "waf.txt"),
            " 1.00000000000000E-0001   1.50000000000000E+0000\r\n"
            " 2.00000000000000E-0001   2.82842712474619E+0000\r\n"
            " 3.00000000000000E-0001   3.89711431702997E+0000\r\n");
  // The previous file as the output: read first, then replaced.
  ASSERT_TRUE(WriteWAFCorrectionFile(previous, sx, sy, true, tx, ty, 1.0, previous.string()));
  EXPECT_EQ(ReadAll(previous).substr(0, 48), " 1.00000000000000E-0001   1.50000000000000E+0000");
  // Too few points: nothing written.
  EXPECT_FALSE(WriteWAFCorrectionFile(dir / "none.txt", {0.1}, {1.0}, false, tx, ty, 1.0, ""));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.txt"));
  // A broken previous file stops before the output is touched.
  std::ofstream(dir / "bad.txt", std::ios::binary) << "0.2 abc\r\n";
  EXPECT_THROW(WriteWAFCorrectionFile(dir / "waf.txt", sx, sy, true, tx, ty, 1.0,
                                      (dir / "bad.txt").string()),
               EFileFormatError);
  EXPECT_EQ(ReadAll(dir / "waf.txt").size(), 3u * 50u);
  // So does a previous file without a row (its factors would silently all be 1).
  std::ofstream(dir / "empty.txt", std::ios::binary) << "";
  try {
    WriteWAFCorrectionFile(dir / "waf.txt", sx, sy, true, tx, ty, 1.0,
                           (dir / "empty.txt").string());
    ADD_FAILURE() << "no error for an empty previous file";
  } catch (const EFileFormatError& e) {
    EXPECT_STREQ(e.what(), kEmptyPreviousWAFFile);
  }
  EXPECT_EQ(ReadAll(dir / "waf.txt").size(), 3u * 50u);
}

}  // namespace
