/*
 * Checks path shortening and the choice of the logo file against literal results. The text width
 * comes from a function passed in, here the number of characters, so the tests need no font or
 * window. Single steps are tested first, then the loop that repeats them until the text fits.
 */
#include "presentation/report_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(PathShortening, Steps) {
  EXPECT_EQ(ShortenPathStep("C:\\Data\\Test\\Run1\\wave.dat"), "C:\\...\\Test\\Run1\\wave.dat");
  // The server name counts as the root, so the share is the first folder to be replaced.
  EXPECT_EQ(ShortenPathStep("\\\\server\\share\\dir\\f.dat"), "\\\\server\\...\\dir\\f.dat");
  EXPECT_EQ(ShortenPathStep("C:\\...\\Test\\Run1\\wave.dat"), "C:\\...\\Run1\\wave.dat");
  EXPECT_EQ(ShortenPathStep("C:\\...\\wave.dat"), "...wave.dat");
  EXPECT_EQ(ShortenPathStep("C:\\wave.dat"), "...wave.dat");
  // Linux paths, and zip members of them, shorten at '/' too.
  EXPECT_EQ(ShortenPathStep("/data/flume/run1/wave.dat"), "/.../flume/run1/wave.dat");
  EXPECT_EQ(ShortenPathStep("/.../flume/run1/wave.dat"), "/.../run1/wave.dat");
  EXPECT_EQ(ShortenPathStep("/.../wave.dat"), "...wave.dat");
  EXPECT_EQ(ShortenPathStep("/wave.dat"), "...wave.dat");
  EXPECT_EQ(ShortenPathStep("/.../tests/run7.zip\\run7.dat"), "/.../run7.zip\\run7.dat");
  // The zip name is dropped like a folder, and the backslash that followed it stays.
  EXPECT_EQ(ShortenPathStep("/.../run7.zip\\run7.dat"), "/...\\run7.dat");
}

TEST(PathShortening, FitsByWidth) {
  // One pixel per character.
  auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
  const std::string path = "C:\\a\\b\\c\\d.dat";
  EXPECT_EQ(FitPathCaption(path, 100, width), path);
  std::vector<std::string> seen;
  auto recording = [&](const std::string& s) {
    seen.push_back(s);
    return static_cast<int>(s.size());
  };
  // The recorded texts show one width measurement per candidate. The first step makes the text
  // longer, 16 characters instead of 14, because "..." replaces a one-letter folder; the loop must
  // go on regardless until "...d.dat" fits with exactly 8.
  EXPECT_EQ(FitPathCaption(path, 8, recording), "...d.dat");
  EXPECT_EQ(seen, (std::vector<std::string>{path, "C:\\...\\b\\c\\d.dat", "C:\\...\\c\\d.dat",
                                            "C:\\...\\d.dat", "...d.dat"}));
  // Without a separator nothing can be shortened, so the name comes back although it is too wide.
  EXPECT_EQ(FitPathCaption("verylongname.dat", 3, width), "verylongname.dat");
  EXPECT_EQ(FitPathCaption("C:\\x\\y\\z\\verylong.dat", 1, width), "...verylong.dat");
  // This result has 18 characters; the step before it, with "2026" still in place, has 23.
  EXPECT_EQ(FitPathCaption("/home/lab/flume/2026/run1/wave.dat", 20, width), "/.../run1/wave.dat");
}

TEST(ReportLogo, FileByLogoNumber) {
  EXPECT_EQ(ReportLogoFile(0, "/opt/m", "/home/u/.local/m"),
            std::filesystem::path("/opt/m/DefLogo.str"));
  EXPECT_EQ(ReportLogoFile(1, "/opt/m", "/home/u/.local/m"),
            std::filesystem::path("/home/u/.local/m/UserLogo.str"));
}

}  // namespace
