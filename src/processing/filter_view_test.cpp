// The filter viewer's bars and axes.
#include "processing/filter_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "numeric/filter_files.h"
#include "processing/filtering_run.h"
#include "testing/test_support.h"

namespace {

// Names and rates are parallel lists, so one entry in each makes file index 0 valid.
TFilteringModel OneFile(const std::string& name, double fs) {
  TFilteringModel M;
  M.Files.FileNames = {name};
  M.Files.SampleFreq = {fs};
  return M;
}
}  // namespace

TEST(FilterView, AverageOfFiftyOneAtFiftyHertz) {
  TFilteringModel M = OneFile("/d/a.dat", 50.0);
  M.FilterType = 0;
  M.ApplyMethod = 1;
  M.FilterLength = 51;
  const TFilterViewBars b = DesignFilterForView(M, 0);
  // Bins 0 to 25 of a 51-point transform; the last lies at 24.5 Hz, just below the Nyquist
  // frequency of 25 Hz.
  ASSERT_EQ(b.Gain.size(), 26u);
  for (std::size_t j = 0; j < b.Gain.size(); ++j)
    EXPECT_NEAR(b.Gain[j].first, j * 50.0 / 51.0, 1e-12);
  EXPECT_NEAR(b.Gain[0].second, 1.0, 1e-12);
  // The gain of a moving average: |sin(pi f L / fs) / (L sin(pi f / fs))|, zero at every bin.
  for (std::size_t j = 1; j < b.Gain.size(); ++j) EXPECT_NEAR(b.Gain[j].second, 0.0, 1e-9);
  ASSERT_EQ(b.Kernel.size(), 51u);
  for (std::size_t j = 0; j < 51; ++j) {
    EXPECT_NEAR(b.Kernel[j].first, j * 0.02, 1e-12);
    EXPECT_NEAR(b.Kernel[j].second, 1.0 / 51.0, 1e-12);
  }
}

TEST(FilterView, HighPassOfEvenLengthSaysItIsBuiltOdd) {
  // No top cut-off: the pass band reaches Nyquist, which an even kernel cannot pass.
  TFilteringModel M = OneFile("/d/a.dat", 100.0);
  M.FilterType = 2;
  M.ApplyMethod = 1;
  M.FilterLength = 1000;
  M.LowerBound = 5.0;
  M.UpperBound = 1e99;
  TFilterViewBars b = DesignFilterForView(M, 0);
  // One more than the 1000 asked for.
  EXPECT_EQ(b.Kernel.size(), 1001u);
  EXPECT_NE(b.Note.find("raised to 1001"), std::string::npos) << b.Note;
  // The note must also survive, with its file name in front, in the message that gathers the notes
  // of a run.
  EXPECT_NE(FilteringNotesMessage({"a.dat: " + b.Note}).find("a.dat: " + b.Note),
            std::string::npos);
  // A band below Nyquist keeps the even length and says nothing.
  M.FilterLength = 1000;
  M.UpperBound = 20.0;
  // The length had to be set to 1000 again because the first design left 1001 in the model. The
  // band now ends at 20 Hz, well below the Nyquist frequency of 50 Hz.
  b = DesignFilterForView(M, 0);
  EXPECT_EQ(b.Kernel.size(), 1000u);
  EXPECT_EQ(b.Note, "");
}

TEST(FilterView, BandPassInTheFrequencyDomainHasNoKernel) {
  TFilteringModel M = OneFile("/d/a.dat", 100.0);
  M.FilterType = 2;
  M.ApplyMethod = 0;
  M.LowerBound = 1.0;
  M.UpperBound = 3.0;
  const TFilterViewBars b = DesignFilterForView(M, 0);
  EXPECT_FALSE(b.TimeDomain);
  EXPECT_TRUE(b.Kernel.empty());
  for (const auto& [f, g] : b.Gain) {
    // Bins on the cut-offs at 1 and 3 Hz are left unchecked, with 1e-9 Hz of room for rounding;
    // all others must be exactly 1 or 0.
    if (f > 1.0 + 1e-9 && f < 3.0 - 1e-9) {
      EXPECT_DOUBLE_EQ(g, 1.0) << f;
    }
    if (f < 1.0 - 1e-9 || f > 3.0 + 1e-9) {
      EXPECT_DOUBLE_EQ(g, 0.0) << f;
    }
  }
  for (const auto& p : b.Phase) EXPECT_DOUBLE_EQ(p.second, 0.0);
}

TEST(FilterView, AxesKeepTwentyPercentAndZero) {
  const auto g = ViewAxisRange(0.0, 1.0);
  EXPECT_DOUBLE_EQ(g.first, 0.0);
  EXPECT_DOUBLE_EQ(g.second, 1.2);
  // Both limits are negative here, so the lower one is multiplied and the upper one divided: -3 x
  // 1.2 = -3.6 and -1 / 1.2 = -0.8333.
  const auto p = ViewAxisRange(-3.0, -1.0);
  EXPECT_DOUBLE_EQ(p.first, -3.6);
  EXPECT_NEAR(p.second, -0.8333, 1e-4);
  const auto q = ViewAxisRange(2.0, 4.0);
  EXPECT_NEAR(q.first, 2.0 / 1.2, 1e-12);
}

// Filter type 5 takes its filter from a file beside the data file, with the same base name. The
// steps build on each other: the first design must fail while a.filt1 does not exist, the second
// on its two coefficients, and the third succeeds with the same model, which shows that a failed
// design leaves the model usable.
TEST(FilterView, OwnFilterFilesAreRequiredAndCheckedPerFile) {
  marelog::testing::TempDir dir;
  marelog::testing::WriteFileBytes(dir / "a.dat", "1\r\n");
  TFilteringModel M = OneFile((dir / "a.dat").string(), 50.0);
  M.FilterType = 5;
  M.ApplyMethod = 1;
  M.FilterLength = 11;
  EXPECT_THROW(DesignFilterForView(M, 0), std::exception);
  marelog::testing::WriteFileBytes(dir / "a.filt1", "0.25\r\n0.5\r\n");
  EXPECT_THROW(DesignFilterForView(M, 0), std::exception) << "two coefficients are refused";
  marelog::testing::WriteFileBytes(dir / "a.filt1", "0.25\r\n0.5\r\n0.25\r\n");
  const TFilterViewBars b = DesignFilterForView(M, 0);
  // The three coefficients in the file decide the number of bars, not the length of 11 set above.
  ASSERT_EQ(b.Kernel.size(), 3u);
  EXPECT_DOUBLE_EQ(b.Kernel[1].second, 0.5);
  marelog::testing::WriteFileBytes(dir / "b.dat", "1\r\n");
  // The first column holds the frequencies, here 0, 2, 1, so the third line steps backwards.
  marelog::testing::WriteFileBytes(dir / "b.filt2", "0 1 0\r\n2 1 0\r\n1 1 0\r\n");
  // A fresh model, so that nothing loaded for a.dat can take part.
  TFilteringModel N = OneFile((dir / "b.dat").string(), 50.0);
  N.FilterType = 5;
  N.ApplyMethod = 1;
  N.FilterLength = 11;
  try {
    DesignFilterForView(N, 0);
    ADD_FAILURE() << "decreasing frequencies accepted";
  } catch (const std::exception& e) {
    // The text is checked as well, because a design that failed for another reason would also end
    // up here.
    EXPECT_NE(std::string(e.what()).find("Frequencies should be in increasing order"),
              std::string::npos)
        << e.what();
  }
}
