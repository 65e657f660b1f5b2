/*
 * Checks that a post-analysis project keeps its steps when written and read back, and that damaged
 * input is reported instead of crashing the reader. The tests build steps with ThreeSteps, turn
 * them into bytes or a file, read them through Read and compare them with SameSteps. The damage
 * tests change, cut or overwrite bytes at known offsets, so they depend on the exact header layout
 * that the header test pins down. Files live in a temporary folder made by each test that needs
 * one.
 */
#include "automation/post_analysis_project.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/test_support.h"
#include "types/errors.h"
#include "types/project_stream.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// Three steps with every field set apart from its neighbours.
TDynamicVectorDataAcqPostAnalysisOptions ThreeSteps() {
  TDynamicVectorDataAcqPostAnalysisOptions v;
  for (int i = 0; i < 3; ++i) {
    TDataAcqPostAnalysisOptions s;
    const std::string n = std::to_string(i);
    // The letter outside ASCII makes the name depend on the string encoding.
    // OldVersionsLackTheirGatedItems expects it back unchanged from layouts below 3.8, whose
    // strings are 8-bit, and the round trip expects it from the current layout.
    s.MGPFileName = "/projects/step" + n + "é.MGP";
    // The types are 0, 3 and -1, so a negative number passes through both forms as well.
    s.MGPType = i == 2 ? -1 : i * 3;
    s.InputFileIndex = i;
    // The flags differ in pattern from step to step, so that two swapped flags show up in at least
    // one step. The first and second frequency flags, for example, are opposite in all three.
    s.ExportFreqDomain1 = i != 1;
    s.ExportFreqDomain2 = i == 1;
    s.ExportFreqDomain3 = true;
    s.ExportFreqDomainFileName1 = "[FILENAME].f1." + n;
    s.ExportFreqDomainFileName2 = "f2 " + n;
    s.ExportFreqDomainFileName3 = "";
    s.ExportTimeDomain1 = true;
    s.ExportTimeDomain2 = i == 0;
    s.ExportTimeDomain3 = i == 2;
    s.ExportTimeDomainFileName1 = "t1" + n;
    s.ExportTimeDomainFileName2 = "t2" + n;
    s.ExportTimeDomainFileName3 = "t3" + n;
    s.ExportReport = i == 1;
    s.ExportReportFormat = i;
    s.ExportReportFileNameExtension = ".QRP" + n;
    s.ExeArguments = "-x \"[FILENAME]\" " + n;
    v.push_back(s);
  }
  return v;
}

bool SameSteps(const TDynamicVectorDataAcqPostAnalysisOptions& a,
               const TDynamicVectorDataAcqPostAnalysisOptions& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    // std::tie compares the fields in place, without copying them. A field added to the step type
    // must be put in both lists at the same position, or its loss in a file would go unnoticed
    // here.
    if (std::tie(x.MGPFileName, x.MGPType, x.InputFileIndex, x.ExportFreqDomain1,
                 x.ExportFreqDomain2, x.ExportFreqDomain3, x.ExportFreqDomainFileName1,
                 x.ExportFreqDomainFileName2, x.ExportFreqDomainFileName3, x.ExportTimeDomain1,
                 x.ExportTimeDomain2, x.ExportTimeDomain3, x.ExportTimeDomainFileName1,
                 x.ExportTimeDomainFileName2, x.ExportTimeDomainFileName3, x.ExportReport,
                 x.ExportReportFormat, x.ExportReportFileNameExtension, x.ExeArguments) !=
        std::tie(y.MGPFileName, y.MGPType, y.InputFileIndex, y.ExportFreqDomain1,
                 y.ExportFreqDomain2, y.ExportFreqDomain3, y.ExportFreqDomainFileName1,
                 y.ExportFreqDomainFileName2, y.ExportFreqDomainFileName3, y.ExportTimeDomain1,
                 y.ExportTimeDomain2, y.ExportTimeDomain3, y.ExportTimeDomainFileName1,
                 y.ExportTimeDomainFileName2, y.ExportTimeDomainFileName3, y.ExportReport,
                 y.ExportReportFormat, y.ExportReportFileNameExtension, y.ExeArguments))
      return false;
  }
  return true;
}

struct TRead {
  TDynamicVectorDataAcqPostAnalysisOptions Options;
  // These starting values are ones that a good read has to replace: a format no test writes, both
  // flags set and version zero. An output the reader forgets to set therefore fails the round-trip
  // test.
  std::int32_t Format = -7;
  bool Newer = true, Error = true;
  double Version = 0.0;
};
// Failures while reading come back in Error, but EFileIOError for a file that cannot be opened
// passes through to the test.
TRead Read(const std::filesystem::path& file, std::int32_t format) {
  TRead r;
  ReadPostAnalysisOptions(file, format, false, r.Options, r.Format, r.Newer, r.Error, r.Version);
  return r;
}

}  // namespace

TEST(PostAnalysisProject, RoundTripsBothFormsWithZeroAndThreeSteps) {
  TempDir dir;
  for (const std::int32_t format : {0, 1})
    for (const auto& steps : {TDynamicVectorDataAcqPostAnalysisOptions{}, ThreeSteps()}) {
      // The name joins form and step count, such as p03 for three binary steps, so no combination
      // reads a file left by another.
      const auto file = dir / ("p" + std::to_string(format) + std::to_string(steps.size()));
      SavePostAnalysisProject(file, format, steps);
      const TRead r = Read(file, format);
      EXPECT_FALSE(r.Error);
      EXPECT_FALSE(r.Newer);
      EXPECT_DOUBLE_EQ(r.Version, MarelogVersion);
      EXPECT_EQ(r.Format, format);
      EXPECT_TRUE(SameSteps(r.Options, steps)) << format << " " << steps.size();
    }
}

TEST(PostAnalysisProject, BinaryHeaderHoldsNoFileNameAndTextHeaderItsLines) {
  // An empty project leaves only the header, the format and the count, 76 bytes in all, so each
  // offset below can be worked out by hand.
  const std::string bin = PostAnalysisProjectBytes({}, 0, MarelogVersion);
  // Int64 16 + text, 10-byte version, Int64 13 + UTF-16 type, format 0, count 0.
  ASSERT_EQ(bin.size(), 8u + 16 + 10 + 8 + 26 + 4 + 4);
  EXPECT_EQ(bin.substr(8, 16), "Marelog3 Project");
  // Offset 34 is 8 + 16 + 10, just after the version. It holds the low byte of the type's length,
  // which counts the 13 characters and not their 26 bytes.
  EXPECT_EQ(bin[34], 13);
  EXPECT_EQ(bin.substr(bin.size() - 8), std::string(8, '\0'));
  const std::string text = PostAnalysisProjectBytes({}, 2, MarelogVersion);
  // Any format other than 0 selects the text form and is kept as the fourth line. The last line is
  // the step count.
  EXPECT_EQ(text, "Marelog3 Project\r\nVersion: 3.863\r\nPost Analyses\r\n2\r\n0\r\n");
}

TEST(PostAnalysisProject, OldVersionsLackTheirGatedItems) {
  TempDir dir;
  const auto steps = ThreeSteps();
  struct TCase {
    double Version;
    bool Exports;    // the second and third exports are stored
    bool Arguments;  // ExeArguments is stored
  };
  // 3.46 lies below both gates and 3.5 between them. 3.722 equals the second gate and shows that a
  // gate includes its own version, while 3.79 has all items but still the 8-bit strings.
  for (const TCase c : {TCase{3.46, false, false}, TCase{3.5, true, false},
                        TCase{3.722, true, true}, TCase{3.79, true, true}})
    for (const std::int32_t format : {0, 1}) {
      const auto file = dir / "old.MGP";
      WriteFileBytes(file, PostAnalysisProjectBytes(steps, format, c.Version));
      const TRead r = Read(file, format);
      ASSERT_FALSE(r.Error) << c.Version;
      EXPECT_DOUBLE_EQ(r.Version, c.Version);
      ASSERT_EQ(r.Options.size(), 3u);
      // Items the version lacks must come back as false or empty, while the items around them stay
      // intact. A reader that expected a missing item would take the next one in its place.
      auto expected = steps;
      for (auto& s : expected) {
        if (!c.Exports) {
          s.ExportFreqDomain2 = s.ExportFreqDomain3 = false;
          s.ExportTimeDomain2 = s.ExportTimeDomain3 = false;
          s.ExportFreqDomainFileName2.clear();
          s.ExportFreqDomainFileName3.clear();
          s.ExportTimeDomainFileName2.clear();
          s.ExportTimeDomainFileName3.clear();
        }
        if (!c.Arguments) s.ExeArguments.clear();
      }
      EXPECT_TRUE(SameSteps(r.Options, expected)) << c.Version << " " << format;
    }
}

TEST(PostAnalysisProject, NewerVersionIsFlagged) {
  TempDir dir;
  // 3.9 is above the current version, 3.863 in the text header test. Such a file is still read,
  // and Newer alone tells the caller about it.
  WriteFileBytes(dir / "n", PostAnalysisProjectBytes(ThreeSteps(), 0, 3.9));
  const TRead r = Read(dir / "n", 0);
  EXPECT_FALSE(r.Error);
  EXPECT_TRUE(r.Newer);
}

TEST(PostAnalysisProject, WrongHeaderTypeAndFormAreErrors) {
  TempDir dir;
  // Not a project, another component's project, and a text project read as binary.
  std::string other = PostAnalysisProjectBytes(ThreeSteps(), 0, MarelogVersion);
  // The type is stored as UTF-16, so each letter is followed by a zero byte. The explicit length
  // of 8 is needed because a plain literal would end at the first zero.
  const std::string type = std::string("P\0o\0s\0t\0", 8);
  // Swapping one letter keeps all lengths and offsets valid, so the type text is the only thing
  // the reader can object to.
  other.replace(other.find(type), 2, std::string("Q\0", 2));
  for (const std::string& bytes : {std::string("hello world, not a project at all"), other,
                                   PostAnalysisProjectBytes(ThreeSteps(), 1, MarelogVersion)}) {
    WriteFileBytes(dir / "x", bytes);
    const TRead r = Read(dir / "x", 0);
    EXPECT_TRUE(r.Error);
    EXPECT_TRUE(r.Options.empty());
  }
  // The header is good up to the format; the x stands where the step count belongs and is not a
  // number.
  WriteFileBytes(dir / "t", "Marelog3 Project\r\nVersion: 3.863\r\nPost Analyses\r\n1\r\nx\r\n");
  EXPECT_TRUE(Read(dir / "t", 1).Error);
  EXPECT_THROW(Read(dir / "missing", 0), EFileIOError);
  EXPECT_THROW(Read(dir / "missing", 1), EFileIOError);
}

TEST(PostAnalysisProject, TruncationAtEveryOffsetIsAnErrorNeverACrash) {
  TempDir dir;
  for (const std::int32_t format : {0, 1}) {
    // The search starts three bytes before the end to pass over the closing line break, which
    // begins at size - 2. It finds the break before the last line, and adding 2 gives that line's
    // first byte.
    const std::string bytes = PostAnalysisProjectBytes(ThreeSteps(), format, MarelogVersion);
    // A text file cut inside its last line still holds every line, the last one shorter.
    const std::size_t lastLine = bytes.rfind("\r\n", bytes.size() - 3) + 2;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      if (format == 1 && n > lastLine) continue;
      WriteFileBytes(dir / "cut", bytes.substr(0, n));
      const TRead r = Read(dir / "cut", format);
      EXPECT_TRUE(r.Error) << format << " cut at " << n;
      // Steps read before the cut may remain, but never more than the three that were written.
      EXPECT_LT(r.Options.size(), 4u);
    }
  }
}

TEST(PostAnalysisProject, HugeCountsAreErrorsWithoutLargeAllocations) {
  TempDir dir;
  std::string bytes = PostAnalysisProjectBytes(ThreeSteps(), 0, MarelogVersion);
  // The step count (after the format) and the first string count of the first step.
  const std::size_t countAt = 8 + 16 + 10 + 8 + 26 + 4;
  for (const std::size_t at : {countAt, countAt + 4}) {
    std::string b = bytes;
    // The count exceeds kMaxPostAnalysisSteps, and the string length of 2 to the power 60 exceeds
    // the file. Both must be refused before memory is reserved for them.
    const std::int64_t huge = at == countAt ? 0x7FFFFFFF : (std::int64_t{1} << 60);
    // Only the width of the field is overwritten: 4 bytes for the count, 8 for the string length.
    // Copying 8 bytes at the count would damage the string length too.
    std::memcpy(b.data() + at, &huge, at == countAt ? 4 : 8);
    WriteFileBytes(dir / "h", b);
    EXPECT_TRUE(Read(dir / "h", 0).Error) << at;
  }
  WriteFileBytes(dir / "ht",
                 "Marelog3 Project\r\nVersion: 3.863\r\nPost Analyses\r\n1\r\n"
                 "2000000000\r\n");
  EXPECT_TRUE(Read(dir / "ht", 1).Error);
}

TEST(PostAnalysisProject, NewStepDefaults) {
  const auto s = NewPostAnalysisStep("/bin/prog", post_step::kExternalProgram);
  EXPECT_EQ(s.ExportReportFileNameExtension, ".QRP");
  EXPECT_EQ(s.ExeArguments, "[FILENAME]");
  EXPECT_EQ(s.InputFileIndex, 0);
  EXPECT_FALSE(s.ExportReport);
}
