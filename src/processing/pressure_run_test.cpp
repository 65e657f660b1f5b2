// The Pressure to Elevation window's rules without widgets: options and their settings, the
// input check before a run, the result items and the display rules (Welch block length,
// spectrum positions, depth shown), and the details grid of water depths and elevations.
#include "processing/pressure_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "processing/batch_run.h"
#include "processing/pressure_details.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// Keeps the settings as text in a map, so that a test can preset what the options code reads and
// afterwards look at the exact text it wrote.
class TMemoryStore : public TOptionsStore {
 public:
  std::map<std::string, std::string> Values;
  int Writes = 0;
  // A name that was never set gives nullopt, which stays distinct from a stored empty text;
  // ReadPressureOptions answers it with the option's default.
  std::optional<std::string> Read(const std::string& name) override {
    const auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override {
    Values[name] = text;
    ++Writes;
  }
};

// A model of the given ASCII files (two columns each), checked inputs filled in.
TPressureModel ModelOf(const std::vector<fs::path>& files) {
  TPressureModel M;
  for (const fs::path& f : files) {
    M.Files.FileNames.push_back(f.string());
    TDataFileTestParameters p;
    p.FileName = f.string();
    p.FormatDataFile = "ASCII";
    // Matches the two columns of the lines most tests write to their files; tests with other
    // columns or channels change it before the check.
    p.TotalChanNo = 2;
    M.Files.FilesTestParameters.push_back(p);
  }
  M.EditNoHeadlines = "0";
  M.EditSampleFreq = "100";
  // No edit handler runs here, so the channel text and the parsed lists below are set separately
  // and have to agree, with one list for each file.
  M.EditGauge1CoulumnNo = "1;2";
  M.Files.Gauge1ChannelNo.assign(files.size(), {1, 2});
  M.EditGauge1CalibCoef = "X";
  M.EditElevationPressureTransducer = "0.1";
  return M;
}

}  // namespace

TEST(PressureOptions, EmptySettingsGiveTheDefaultsAndWriteThemBack) {
  TMemoryStore store;
  TPressureOptions o;
  o.PresConvDensity = 1.0;  // overwritten by the default read
  o = TPressureOptions{};
  // The result counts the options that took their default: all five here, but four for the mixed
  // store below, where the density is good, one value is of another kind and three are missing.
  EXPECT_EQ(ReadPressureOptions(store, o), 5);
  EXPECT_EQ(o.PresConvDensity, 1000.0);
  EXPECT_TRUE(o.DoPresConvCutOff);
  EXPECT_EQ(o.PresConvCutOffHValue, 10.0);
  EXPECT_TRUE(o.EnableDownSampling);
  EXPECT_EQ(o.DownSamplingFrequency, 100.0);
  EXPECT_EQ(store.Values.at("PresConvDensity"), "1000");
  EXPECT_EQ(store.Values.at("DownSamplingFrequency"), "100");

  // A value of another kind takes its default and is written back; a good one is kept.
  TMemoryStore mixed;
  // Booleans are written as 0 or 1, so "yes" counts as a value of another kind; its default is
  // true, which goes back to the store as "1".
  mixed.Values = {{"PresConvDensity", "1025"}, {"DoPresConvCutOff", "yes"}};
  TPressureOptions m;
  EXPECT_EQ(ReadPressureOptions(mixed, m), 4);
  EXPECT_EQ(m.PresConvDensity, 1025.0);
  EXPECT_TRUE(m.DoPresConvCutOff);
  EXPECT_EQ(mixed.Values.at("DoPresConvCutOff"), "1");
}

TEST(PressureOptions, SaveWithoutDownSamplingKeepsTheStoredFrequency) {
  TMemoryStore store;
  store.Values["DownSamplingFrequency"] = "50";
  TPressureOptions o;
  o.EnableDownSampling = false;
  // Differs from the stored 50 on purpose: with down-sampling off only the switch is written, and
  // the 200 in the options must not reach the store.
  o.DownSamplingFrequency = 200.0;
  WritePressureOptions(store, o);
  EXPECT_EQ(store.Values.at("EnableDownSampling"), "0");
  EXPECT_EQ(store.Values.at("DownSamplingFrequency"), "50");
}

TEST(PressureOptions, EditBounds) {
  // The bounds themselves are refused, so 1 fails where 1.01 passes. A decimal comma is accepted,
  // and an empty text gives no message at this stage.
  EXPECT_EQ(CheckCutOffText("1"), "Must be greater than 1");
  EXPECT_EQ(CheckCutOffText("1.01"), "");
  EXPECT_EQ(CheckCutOffText("1,5"), "");
  EXPECT_EQ(CheckDensityText("0"), "Must be greater than 0");
  EXPECT_EQ(CheckDownSamplingText("abc"), "Not a valid floating point");
  EXPECT_EQ(CheckDensityText(""), "");
}

TEST(PressureDisplay, WelchBlockLengthFromTheRecordLength) {
  struct TCase {
    double Fs;
    std::int64_t N;
    std::int32_t B;
    std::int64_t Blocks;
  };
  // The block lengths are powers of two that grow with the record. The blocks overlap: 54 blocks
  // of 8192 samples laid end to end would need 442368 samples, more than the 360000 there are.
  // Seven samples in blocks of 2 give 3 blocks, with the last sample left over.
  for (const TCase c : {TCase{100, 360000, 8192, 54}, TCase{100, 20000, 2048, 11},
                        TCase{100, 2000000, 65536, 37}, TCase{1, 7, 2, 3}, TCase{1, 2, 2, 1}}) {
    EXPECT_EQ(WelchBlockLength(c.Fs, c.N), c.B) << c.N;
    EXPECT_EQ(WelchBlocks(c.B, c.N), c.Blocks) << c.N;
  }
  // Below two samples per block no spectrum is drawn.
  EXPECT_EQ(WelchBlockLength(100, 1), 0);
  EXPECT_EQ(WelchBlockLength(100, 0), 0);
}

TEST(PressureDisplay, SpectrumPositionsDecimationAndShownDepth) {
  EXPECT_DOUBLE_EQ(SpectrumChartFrequency(3, 100.0, 8192, true), 2.5 * 100.0 / 8192);
  EXPECT_DOUBLE_EQ(SpectrumChartFrequency(3, 100.0, 8192, false), 3.0 * 100.0 / 8192);
  struct TCase {
    bool On;
    double Fs;
    std::int32_t N;
  };
  // The factor is the frequency ratio rounded up, so the shown rate does not exceed the wanted 100
  // Hz: 250 / 100 = 2.5 gives 3, about 83 Hz. A slower record, or the switch turned off, gives 1,
  // which keeps every sample.
  for (const TCase c : {TCase{true, 1000, 10}, TCase{true, 250, 3}, TCase{true, 50, 1},
                        TCase{true, 200, 2}, TCase{false, 1000, 1}})
    EXPECT_EQ(DisplayDecimation(c.On, c.Fs, 100.0), c.N) << c.Fs;
  EXPECT_EQ(ShownWaterDepth(0.631245), "0.6312");
}

TEST(PressureResults, ItemsMapToFileAndChannel) {
  const TDynamicMatrixInteger channels{{1, 2}, {4, 5, 6}, {3}};
  // Items are numbered from zero through all files in order. File 0 holds items 0 and 1 and file 1
  // holds items 2 to 4, so item 4 is entry 2 of file 1, which is channel 6.
  const TResultItem item = ResultItemOf(channels, 4);
  EXPECT_EQ(item.File, 1);
  EXPECT_EQ(item.Entry, 2);
  EXPECT_EQ(ResultItemOf(channels, 5).File, 2);
  // There are six items, so 6 is the first index past the end; it gives file -1, which a caller
  // has to test before indexing with it.
  EXPECT_EQ(ResultItemOf(channels, 6).File, -1);
  EXPECT_EQ(FirstResultItemOf(channels, 2), 5);
  EXPECT_EQ(TotalResultItems(channels), 6);
  EXPECT_EQ(ResultItemText("/d/data.txt", 2, true), "data.txt Ch: 2 (ERR)");
  EXPECT_EQ(ResultItemText("/d/data.txt", 3, false), "data.txt Ch: 3");
}

TEST(PressureResults, ProgressBarsOfTwoWorkersIn600Pixels) {
  // The scaling function returns its argument, so the expected positions are plain pixels. Two
  // workers share 600 pixels in slots of 300, and each slot puts its label 5 and its bar 175
  // pixels from its own left edge.
  const auto places = ArrangeCalcProgressBars(2, 600, [](int x) { return x; });
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].BarLeft, 175);
  EXPECT_EQ(places[1].BarLeft, 475);
  EXPECT_EQ(places[0].LabelLeft, 5);
  EXPECT_EQ(places[1].LabelLeft, 305);
  // Reading that is 60 percent done moves the file's progress to 0.2, so reading counts for a
  // third of it.
  EXPECT_DOUBLE_EQ(PressureProgressThisFile(0.6, 0.0), 0.2);
}

TEST(PressureRunCheck, RefusalsBeforeARun) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  // The first two files share a name in different folders, so their outputs would collide in one
  // output folder; the third has a name of its own. All three are written below because the check
  // refuses files that do not exist.
  const fs::path a = dir.path() / "a" / "p.txt", b = dir.path() / "b" / "p.txt",
                 c = dir.path() / "b" / "q.txt";
  for (const auto& f : {a, b, c}) WriteFileBytes(f, "1\t2\r\n");

  TPressureModel empty;
  EXPECT_EQ(CheckPressureInputs(empty).Message, kNoDataFilesSpecified);

  struct TCase {
    const char* Name;
    std::vector<fs::path> Files;
    std::string Folder;
    std::string Message;
  };
  const std::string sameFolder =
      "Output folder cannot be identical to the folder of any of the data files";
  for (const TCase& t :
       {TCase{"same folder, other spelling",
              {a},
              (dir.path() / "b" / ".." / "a" / "").string(),
              sameFolder},
        TCase{"same folder, no delimiter", {a}, (dir.path() / "a").string(), sameFolder},
        TCase{"two outputs of one name",
              {a, b},
              (dir.path() / "out").string(),
              "would both be stored as"},
        TCase{"distinct names", {a, c}, (dir.path() / "out").string(), ""}}) {
    SCOPED_TRACE(t.Name);
    TPressureModel M = ModelOf(t.Files);
    // The folder rules concern stored output, so storing is switched on for each case. The folder
    // "out" is never created, and the last case shows that this alone is no reason to refuse.
    M.CheckBoxStoreData = true;
    M.EditOutputFolder = t.Folder;
    const TPressureCheck r = CheckPressureInputs(M);
    if (t.Message.empty()) {
      EXPECT_FALSE(r.Error()) << r.Message;
    } else
      EXPECT_NE(r.Message.find(t.Message), std::string::npos) << r.Message;
  }
}

TEST(PressureRunCheck, AMissingFileIsAskedForAgainUntilFoundOrDeclined) {
  TempDir dir;
  fs::create_directories(dir.path() / "moved");
  const fs::path a = dir.path() / "a.txt", b = dir.path() / "b.txt",
                 movedB = dir.path() / "moved" / "b.txt";
  WriteFileBytes(a, "1\t2\r\n");
  WriteFileBytes(movedB, "1\t2\r\n");

  // Without a question the missing file is refused by name.
  TPressureModel plain = ModelOf({a, b});
  EXPECT_EQ(CheckPressureInputs(plain).Message, "The file: " + b.string() + " no longer exists");

  // The first answer names a folder where it is still missing: the same file is asked for again;
  // the second finds it, and the check goes on to the end.
  TPressureModel M = ModelOf({a, b});
  std::vector<std::size_t> asked;
  // Changes the model while CheckPressureInputs is working on it, so the check has to read the
  // file name again after each answer. Returning true means "try again", not "found".
  const auto relocate = [&](std::size_t f) {
    asked.push_back(f);
    M.Files.FileNames[f] =
        ((asked.size() == 1 ? dir.path() / "nowhere" : dir.path() / "moved") / "b.txt").string();
    return true;
  };
  const TPressureCheck found = CheckPressureInputs(M, relocate);
  EXPECT_FALSE(found.Error()) << found.Message;
  // Index 1 appears twice because the first answer still led nowhere; file 0 exists and is never
  // asked about.
  EXPECT_EQ(asked, (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(M.Files.FileNames[1], movedB.string());

  // Declined: the run ends without a message, nothing is spread into the arrays.
  TPressureModel D = ModelOf({b});
  const TPressureCheck declined = CheckPressureInputs(D, [](std::size_t) { return false; });
  EXPECT_TRUE(declined.Error());
  EXPECT_TRUE(declined.Ended);
  EXPECT_TRUE(declined.Message.empty());
  EXPECT_TRUE(D.Files.SampleFreq.empty());
}

TEST(PressureRunCheck, WaterDepthListsPerChannel) {
  TempDir dir;
  const fs::path a = dir.path() / "p.txt";
  WriteFileBytes(a, "1\t2\t3\r\n");
  struct TCase {
    std::string Depth, Channels;
    TDynamicVectorInteger ChannelNos;
    std::string Message;
    TDynamicVector Depths;
  };
  // A single depth is repeated for each channel, while a list must have one depth per channel: 1.0
  // for two channels becomes {1.0, 1.0}, but two depths for three channels are refused instead of
  // being filled up.
  for (const TCase& t :
       {TCase{"1.0;1.2", "1;2", {1, 2}, "", {1.0, 1.2}},
        TCase{"1.0", "1;2", {1, 2}, "", {1.0, 1.0}},
        TCase{"1.0;1.2",
              "1;2;3",
              {1, 2, 3},
              "The number of water depths do not match the number of given channels",
              {}}}) {
    TPressureModel M = ModelOf({a});
    M.Files.FilesTestParameters[0].TotalChanNo = 3;
    M.CheckBoxAutomaticWaterDepth = false;
    M.EditWaterDepth = t.Depth;
    M.EditGauge1CoulumnNo = t.Channels;
    M.Files.Gauge1ChannelNo = {t.ChannelNos};
    // Leaving the edit field accepts all three texts, so the mismatch in the last case has to be
    // found by the full check, which knows the channels.
    ASSERT_FALSE(PressureEditWaterDepthExit(M).Error());
    const TPressureCheck r = CheckPressureInputs(M);
    EXPECT_EQ(r.Message, t.Message) << t.Depth;
    if (t.Message.empty()) {
      EXPECT_EQ(M.WaterDepth[0], t.Depths);
      const auto rec = PressureFillInputRecord(M, 0, MainSettings());
      EXPECT_EQ(rec.WaterDepth, t.Depths);
      // The single transducer elevation from ModelOf is spread over the file's channels in the
      // same way as a single depth.
      EXPECT_EQ(rec.ElevationPressure, TDynamicVector(t.ChannelNos.size(), 0.1));
    }
  }
  // A channel beyond an ASCII file's columns.
  TPressureModel M = ModelOf({a});
  M.Files.FilesTestParameters[0].TotalChanNo = 4;
  // Only the edit text says 5, while the parsed list still holds 1 and 2; the refusal therefore
  // shows that the check goes by the text.
  M.EditGauge1CoulumnNo = "5";
  EXPECT_EQ(CheckPressureInputs(M).Message,
            "The given channel no. is greater than the total channel no.");
}

TEST(PressureDetails, WaterDepthsAndElevationsPerFile) {
  TPressureModel M;
  M.Files.FileNames = {"/d/a.txt", "/d/b.txt"};
  M.WaterDepth = {{0.5}, {0.6, 0.7}};
  M.ElevationPressure = {{0.1}, {0.1}};
  EXPECT_EQ(PressureDetailsCells(M, dvWaterDepth), (std::vector<std::string>{"0.5", "0.6;0.7"}));
  // The comma and the point spelling of 0.2 count as equal, so the edit field can show one common
  // value for both files.
  TBatchDetailsApply r = ApplyPressureDetails(M, dvElevationPressure, {"0,2", "0.2"});
  EXPECT_FALSE(r.Error());
  EXPECT_EQ(r.EditText, "0.2");
  EXPECT_EQ(M.ElevationPressure, (TDynamicMatrix{{0.2}, {0.2}}));
  // Offsets and depths compare as text: 0.1;0.2 and 0.10;0.2 differ.
  r = ApplyPressureDetails(M, dvWaterDepth, {"0.1;0.2", "0.10;0.2"});
  EXPECT_EQ(r.EditText, "See Details");
  // A bad row stores nothing.
  r = ApplyPressureDetails(M, dvWaterDepth, {"0.3", "x"});
  // Rows count from zero, so BadRow 1 is the "x". The valid 0.3 before it is dropped too, and both
  // files keep the depths of the previous call.
  EXPECT_TRUE(r.Error());
  EXPECT_EQ(r.BadRow, 1);
  EXPECT_EQ(M.WaterDepth, (TDynamicMatrix{{0.1, 0.2}, {0.1, 0.2}}));
}

TEST(PressureRunCheck, ATransducerOutsideTheWaterIsRefusedBeforeTheRun) {
  TempDir dir;
  const fs::path a = dir.path() / "p.txt";
  WriteFileBytes(a, "1\t2\r\n");
  struct TCase {
    bool Automatic;
    const char* Depth;
    const char* Elevation;
    const char* Message;  // empty: accepted
    const char* Focus;
  };
  for (const TCase& t :
       {TCase{false, "0", "0.1", "The water depth must be greater than zero (it is 0 m)",
              "EditWaterDepth"},
        TCase{false, "-1", "0.1", "The water depth must be greater than zero (it is -1 m)",
              "EditWaterDepth"},
        TCase{false, "0.2", "0.3",
              "The pressure transducer, 0.3 m above the bed, lies above the water surface "
              "(water depth 0.2 m)",
              "EditElevationPressureTransducer"},
        TCase{true, "", "-0.2",
              "The pressure transducer must not lie below the bed (its elevation above the bed "
              "is -0.2 m)",
              "EditElevationPressureTransducer"},
        TCase{false, "0.6", "0.1", "", ""}}) {
    TPressureModel M = ModelOf({a});
    M.CheckBoxAutomaticWaterDepth = t.Automatic;
    M.EditWaterDepth = t.Depth;
    M.EditElevationPressureTransducer = t.Elevation;
    const TPressureCheck r = CheckPressureInputs(M);
    EXPECT_EQ(r.Message, t.Message) << t.Depth << " " << t.Elevation;
    // An accepted case names no field, so the focus is compared only when a message is expected.
    if (*t.Message) {
      EXPECT_EQ(r.Focus, t.Focus);
    }
  }
}
