/*
 * Writes small files of each kind into a temporary folder and checks both the nine detection
 * answers and the description that FindFileFormat fills. The fixture supplies the folder, the
 * settings and the wrappers Detect and Find, while free helpers build header and number lines. One
 * test covers a typical file per kind, one the borders where a kind begins or ends, one unknown
 * files and archive members, and one very large files.
 */
#include "datafiles/file_recognition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/binary_test_support.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/replay_files.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

// The member order is relied on twice: by the printed digits and by the index list in the first
// test, where 0 is Marelog1, 5 is Ascii and 8 is Replay. Everything starts false, so TAnswers()
// means that nothing was recognised.
struct TAnswers {
  bool Marelog1 = false, MarelogAscii = false, MarelogBinary = false, Catman = false,
       SampleFreq = false, Ascii = false, KVX = false, KVXByMarelog = false, Replay = false;
  bool operator==(const TAnswers&) const = default;
};

// Lets a failed comparison print the nine flags as digits, e.g. 010001000 for an own ASCII file.
std::ostream& operator<<(std::ostream& os, const TAnswers& a) {
  return os << a.Marelog1 << a.MarelogAscii << a.MarelogBinary << a.Catman << a.SampleFreq
            << a.Ascii << a.KVX << a.KVXByMarelog << a.Replay;
}

// Lines end in CR LF, so exact first-line marks match only if the reader strips the CR.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The default line is tab-separated with unequal values, so it suits the plain scan but gives no
// sample frequency.
std::string NumberLines(int count, const std::string& line = "1.5\t2.5\t3.5") {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

ChannelArray Channels(int count) {
  ChannelArray channels(count);
  for (int k = 0; k < count; ++k) {
    channels[k].ChannelNo = k + 1;
    channels[k].ChannelName = "gauge " + std::to_string(k + 1);
    channels[k].CalibFunction = "2*X";
    channels[k].RangeVolt = 10.0;
  }
  return channels;
}

// GoogleTest builds a new fixture for each test, so files and settings do not carry over between
// tests.
class Recognition : public ::testing::Test {
 protected:
  Recognition() {
    // Temporary copies get a folder of their own, apart from the sample files, so that a test can
    // check that it is empty afterwards.
    fs::create_directory(dir / "tmp");
    settings.TempDir = (dir / "tmp").string() + "/";
  }
  std::string Make(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir / name, bytes);
    return (dir / name).string();
  }
  TAnswers Detect(const std::string& file) {
    TAnswers a;
    DetectDataFileFormat(file, a.Marelog1, a.MarelogAscii, a.MarelogBinary, a.Catman, a.SampleFreq,
                         a.Ascii, a.KVX, a.KVXByMarelog, a.Replay, settings);
    return a;
  }
  // The stale values show whether FindFileFormat really resets the description, above all for
  // files that it does not recognise.
  TDataFileTestParameters Find(const std::string& file) {
    TDataFileTestParameters p;
    p.FormatDataFile = "stale";
    p.TotalChanNo = 77;
    FindFileFormat(file, p, settings);
    return p;
  }
  // An own ASCII file made by the header writer, with a data line per sample.
  std::string OwnAscii(const std::string& name) {
    TDynamicVectorString header;
    MakeMarelogHeaderLines("sampled", 20.0, 12, false, {"Project title: harbour"}, Channels(2),
                           header);
    std::string text = Lines(header);
    text += NumberLines(12, "0.1\t0.2");
    return Make(name, text);
  }
  TempDir dir;
  TMainSettings settings;
};

}  // namespace

TEST_F(Recognition, EveryKindIsRecognisedAndDescribed) {
  // A KVX set written by this program.
  const std::string kvx = (dir / "set.kvx").string();
  bool clipped = false;
  std::atomic<double> progress{0};
  WriteKVXDataFile(kvx, "converted", 100, {"Project title                     direction"},
                   Channels(2), {{0.1, 0.2}, {0.3, 0.4}}, clipped, progress);
  // Own binary header with the binary part behind it.
  const std::string binary =
      Make("own.dat",
           BinaryFileBytes(
               {"Marelog 3.863 Binary", "The data is sampled on Monday the 01.02.2021 at 10:11:12",
                "Sample frequency: 40 Hz", "", "COLUMN 1:", "Channel Description: paddle",
                "Calibration Function: X", "", kMarelogBinaryClosingLine},
               1, 1, 5));
  // A Sorvex file with the own header: the own writer's file under the other product line.
  std::string sorvexText = ReadFileBytes(OwnAscii("sorvex.dat"));
  // Only the first line is swapped, up to its CR; the rest stays an own header. The file must then
  // give the same answers as the unchanged one.
  sorvexText.replace(0, sorvexText.find('\r'), "Sorvex 7.2");
  const std::string sorvex = Make("sorvex.dat", sorvexText);
  const std::string replay = Make(
      "run.qzs",
      BinaryFileBytes({kSorvexReplayStartMark, "SampleFreq=40", kSorvexReplayEndMark}, 2, 3, 4));
  const std::string marelog1 = Make("m1.dat", Lines({"Marelog", "test", "free", "200 Hz", "free",
                                                     "0.1 0.2 0.3 Volt offsets", "1 2 3"}) +
                                                  NumberLines(12, "1 2 3"));
  // The data lines hold letters, so no numeric scan could find a run; the first line alone must
  // identify this kind.
  const std::string catman = Make(
      "c.txt", Lines({"HBM_CATMAN_DATAFILE_31", "Export", "CHANNELS: 2"}) + NumberLines(3, "a\tb"));
  // The first line has equal positive values, which marks it as the sample frequency, and the
  // lines behind it are the data.
  const std::string withFreq =
      Make("f.txt", NumberLines(1, "100\t100") + NumberLines(12, "1.25\t2"));
  // Eleven lines are the fewest that pass: ten for the run and one after it.
  const std::string plain = Make("p.txt", NumberLines(11, "1.25,2,3"));
  // Comes from the test data folder and lacks the own first line, so it covers the KVX branch
  // without the Marelog flag.
  const std::string dtx = (marelog::testing::TestDataDir() / "kvx" / "messung.dtx").string();

  struct Case {
    std::string file;
    TAnswers answers;
    const char* format;
    const char* info;
    std::int32_t channels;
  };
  // Builds the expected answers from flag indices: A({1, 5}) sets MarelogAscii and Ascii. The
  // pointer array must list the members in the order the indices assume.
  auto A = [](std::initializer_list<int> set) {
    TAnswers a;
    bool* fields[] = {&a.Marelog1, &a.MarelogAscii, &a.MarelogBinary, &a.Catman, &a.SampleFreq,
                      &a.Ascii,    &a.KVX,          &a.KVXByMarelog,  &a.Replay};
    for (int i : set) *fields[i] = true;
    return a;
  };
  // Each ASCII kind also carries index 5, because IsAscii sums them up; index 7 appears only
  // together with 6.
  const Case cases[] = {
      {kvx, A({6, 7}), "BinaerGWK16BitMarelog", "Binaer DTX/KVX", 2},
      {dtx, A({6}), "BinaerGWK16Bit", "Binaer DTX/KVX", 2},
      {binary, A({2}), "Binary", "Marelog3 Binary", 1},
      {replay, A({8}), "Binary", "Sorvex Binary Replay File", 3},
      {OwnAscii("own.txt"), A({1, 5}), "ASCII", "Marelog3 ASCII", 2},
      {sorvex, A({1, 5}), "ASCII", "Marelog3 ASCII", 2},
      {marelog1, A({0, 5}), "ASCII", "ASCII Marelog1", 3},
      {catman, A({3, 5}), "ASCII", "ASCII Catman", 2},
      {withFreq, A({4, 5}), "ASCII", "ASCII with sample freq.", 2},
      {plain, A({5}), "ASCII", "ASCII Standard", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detect(c.file), c.answers) << c.file;
    SCOPED_TRACE(c.file);
    const TDataFileTestParameters p = Find(c.file);
    EXPECT_EQ(p.FileName, c.file);
    EXPECT_EQ(p.FormatDataFile, c.format) << c.file;
    EXPECT_EQ(p.ExtendedFileFormatInfo, c.info) << c.file;
    EXPECT_EQ(p.TotalChanNo, c.channels) << c.file;
  }
  // The description is what the sample readers need.
  const TDataFileTestParameters p = Find(binary);
  // These vectors are handed to the result record and read again after the call, so they have to
  // outlive it.
  TDynamicMatrix data;
  TDynamicVector offset;
  TSampleReadResult read{.Data = data, .Offset = offset};
  std::atomic<bool> stop{false};
  // The head line count comes from the description, so a wrong count from recognition would make
  // the reader start at the wrong place in the file.
  ReadBinarySamples({.FileName = binary,
                     .ChannelNos = {1},
                     .CalibFunctions = {"X"},
                     .HeadLineNo = p.HeadLineNo,
                     .Settings = settings},
                    read, progress, stop);
  EXPECT_EQ(read.N, 5);
  EXPECT_EQ(data[0][4], 41.0);
  // The header text says 40 but the description must say 20, so the stored number is not simply
  // copied.
  EXPECT_EQ(Find(replay).SampleFreq, 20.0);
  EXPECT_EQ(Find(kvx).ProjectTitle, "direction");
}

TEST_F(Recognition, BordersBetweenKinds) {
  struct Case {
    std::string bytes;
    bool ascii, binary, marelog1, plain, sampleFreq;
  };
  // Neighbouring cases differ in one detail. Ten lines fail and eleven pass; "5\t6" has unequal
  // values and gives no frequency, "1\t1" does; a lone 0.25 has too many decimals, a lone 100 is
  // accepted. "Marelog" with trailing spaces loses its mark but still counts as plain because of
  // the numbers below it.
  const Case cases[] = {
      {Lines({"Sorvex 7 Binary"}), false, true, false, false, false},
      {Lines({"Marelog   "}) + NumberLines(12), false, false, false, true, false},
      {NumberLines(10), false, false, false, false, false},  // ends right after the run
      {NumberLines(11), false, false, false, true, false},
      {NumberLines(1, "5\t6") + NumberLines(11, "1\t2"), false, false, false, true, false},
      {NumberLines(12, "1\t1"), false, false, false, true, true},  // equal first values
      {NumberLines(1, "0.25") + NumberLines(11, "3"), false, false, false, true, false},
      {NumberLines(1, "100") + NumberLines(11, "3.25"), false, false, false, true, true},
      {NumberLines(12, "7,7"), false, false, false, true, false},  // commas: never sample freq.
  };
  for (const Case& c : cases) {
    // Every pass writes the same name again, so a case sees only its own bytes.
    const std::string file = Make("b.txt", c.bytes);
    bool ascii = false, binary = false;
    CheckMarelogHeaderTag(file, ascii, binary);
    EXPECT_EQ(binary, c.binary) << c.bytes;
    EXPECT_EQ(IsMarelog1AsciiFile(file), c.marelog1) << c.bytes;
    // Called directly, the plain and the sample frequency tests may both say yes; only
    // DetectDataFileFormat ranks them.
    EXPECT_EQ(IsPlainAsciiFile(file, settings), c.plain) << c.bytes;
    EXPECT_EQ(IsAsciiWithSampleFreqFile(file, settings), c.sampleFreq) << c.bytes;
  }
  // An own ASCII file sets the own flag of the KVX test without being a KVX header.
  const std::string own = OwnAscii("own.txt");
  // Both start at the opposite of the expected value, so an output that was never assigned would
  // be noticed.
  bool kvx = true, byMarelog = false;
  IsKVXHeaderFile(own, kvx, byMarelog);
  EXPECT_FALSE(kvx);
  EXPECT_TRUE(byMarelog);
  const TAnswers a = Detect(own);
  // DetectDataFileFormat must clear the flag that the single test has just set for the same file.
  EXPECT_FALSE(a.KVXByMarelog);
  // A replay start mark without its end mark is no replay file.
  EXPECT_FALSE(IsSorvexReplayFile(Make("r.qzs", Lines({kSorvexReplayStartMark, "x"}))));
}

TEST_F(Recognition, UnrecognisedFilesAndZipMembers) {
  // An empty file, plain words and a block of zero bytes; the last has no line end and is longer
  // than the 65536 bytes kept of a line.
  for (const std::string& bytes :
       {std::string(), Lines({"hello", "world"}), std::string(200000, '\0')}) {
    const std::string file = Make("x.bin", bytes);
    EXPECT_EQ(Detect(file), TAnswers());
    const TDataFileTestParameters p = Find(file);
    EXPECT_EQ(p.TotalChanNo, 0);
    EXPECT_EQ(p.FormatDataFile, "");
  }
  // The two missing files differ on purpose: a member of an absent archive gives all false, a
  // plain absent file raises an error.
  EXPECT_EQ(Detect((dir / "none.zip").string() + "\\a.dat"), TAnswers());
  EXPECT_THROW(Detect((dir / "none.dat").string()), EFileIOError);

  MakeZipArchive(
      dir / "z.zip",
      {{"p.txt", NumberLines(11, "1,2")},
       {"r.qzs", BinaryFileBytes({kSorvexReplayStartMark, kSorvexReplayEndMark}, 1, 6, 2)}});
  const std::string member = (dir / "z.zip").string() + "\\r.qzs";
  const TDataFileTestParameters p = Find(member);
  // The description keeps the member name as given, not that of the temporary copy.
  EXPECT_EQ(p.FileName, member);
  EXPECT_EQ(p.FormatDataFile, "Binary");
  EXPECT_EQ(p.TotalChanNo, 6);
  EXPECT_EQ(Find((dir / "z.zip").string() + "\\p.txt").FormatDataFile, "ASCII");
  // Detection and the header readers must have removed their copies by now, for both members.
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A huge file without line ends is recognised from its first bytes: a sparse file of 1 TB, which
// no test could read whole, gets its answers at once.
TEST_F(Recognition, HugeFilesAreRecognisedFromAPrefix) {
  struct TCase {
    const char* start;
    bool catman;
    bool marelogBinary;
  } cases[] = {{"HBM_CATMAN_DATAFILE_31\r\n", true, false},
               {"Marelog 3.863 Binary", false, true},
               {"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string file = Make("huge.bin", c.start);
    std::error_code ec;
    // Growing the file to 2^40 bytes adds a hole that reads as zeros; where the file system
    // refuses, the test is skipped instead of failing.
    fs::resize_file(file, std::uintmax_t{1} << 40, ec);
    if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();
    const TAnswers a = Detect(file);
    EXPECT_EQ(a.Catman, c.catman);
    EXPECT_EQ(a.MarelogBinary, c.marelogBinary);
    // Ascii may be true only in the Catman case, where it follows from the mark; zeros must not
    // pass as numeric data.
    EXPECT_FALSE(a.Ascii && !c.catman);
    fs::remove(file);
  }
}
