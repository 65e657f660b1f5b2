// The input side of the Filtering window without widgets: taking over an edited file list, the
// checks before a run (every file, canonical folders, one output name per file), the records.
#include "processing/filtering_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "presentation/list_rules.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

TDataFileTestParameters AsciiFile(const fs::path& name, int channels, double fs, int heads = 0) {
  TDataFileTestParameters p;
  p.FileName = name.string();
  p.FormatDataFile = "ASCII";
  p.TotalChanNo = channels;
  p.SampleFreq = fs;
  p.HeadLineNo = heads;
  return p;
}

// File i gets old position -i - 1, so three new files get -1, -2 and -3. A negative number cannot
// be mistaken for the 0-based index that a kept file carries, as the {1, 2} of the removal test.
// The cast comes before the minus sign because negating an unsigned index would wrap.
TDataFileList NewFiles(const std::vector<TDataFileTestParameters>& files) {
  TDataFileList list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    list.FileTestParameters.push_back(files[i]);
    list.OldPosition.push_back(-static_cast<std::int32_t>(i) - 1);
  }
  return list;
}

// A model with two existing three-channel files in dir/data, ready for a band-pass run.
TFilteringModel TwoFiles(const TempDir& dir, TScriptedPrompt& prompt) {
  fs::create_directories(dir / "data");
  for (const char* n : {"a.dat", "b.dat"}) WriteFileBytes(dir / "data" / n, "1 2 3\r\n4 5 6\r\n");
  TFilteringModel M;
  ButtonAddFilesOKClick(M,
                        NewFiles({AsciiFile(dir / "data" / "a.dat", 3, 50.0),
                                  AsciiFile(dir / "data" / "b.dat", 3, 50.0)}),
                        prompt);
  // The type is set before the bounds and the length are typed, because FilterTypeChanged can
  // rewrite inputs: FilterTypeShowsItsInputs has it empty the filter length. In the other order a
  // typed value could be lost.
  M.FilterType = 2;
  FilterTypeChanged(M);
  M.EditCutOffLowBound = "0.5";
  M.EditCutOffTopBound = "2";
  M.EditFilterLength = "101";  // 0.495 Hz resolution: long enough for the band
  return M;
}

}  // namespace

TEST(FilteringInputs, NewFilesTakeTheirHeadersAndAFileWithoutFrequencyTakesTheCommonOne) {
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TFilteringModel M;
  // The third file brings 0.0 Hz, which counts as no frequency of its own. The other two agree on
  // 20 Hz, so it takes 20 and one text can still stand for the three files.
  ButtonAddFilesOKClick(M,
                        NewFiles({AsciiFile("/x/a.dat", 3, 20.0), AsciiFile("/x/b.dat", 3, 20.0),
                                  AsciiFile("/x/c.dat", 3, 0.0)}),
                        prompt);
  EXPECT_EQ(M.EditDataFiles, "3 files selected");
  EXPECT_EQ(M.EditSampleFreq, "20");
  EXPECT_EQ(M.Files.SampleFreq, (TDynamicVector{20.0, 20.0, 20.0}));
  EXPECT_EQ(M.EditGauge1CoulumnNo, "All");
  // "All" is expanded per file: three channels and no time column give 1, 2, 3.
  EXPECT_EQ(M.Files.Gauge1ChannelNo[2], (TDynamicVectorInteger{1, 2, 3}));
}

TEST(FilteringInputs, RemovingTheFirstFileKeepsEveryOtherFilesValues) {
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TFilteringModel M;
  const auto a = AsciiFile("/x/a.dat", 3, 10.0, 1), b = AsciiFile("/x/b.dat", 4, 20.0, 2),
             c = AsciiFile("/x/c.dat", 5, 30.0, 3);
  ButtonAddFilesOKClick(M, NewFiles({a, b, c}), prompt);
  // The three files get rows of different content, and b gets two entries where a and c get one,
  // so a row that ends up with the wrong file shows in the comparison.
  M.Files.Gauge1ChannelNo = {{1}, {2, 4}, {5}};
  M.Files.Offset = {{0.1}, {0.2, 0.4}, {0.5}};
  M.Files.Gauge1CalibFunction = {{"X"}, {"2*X", "4*X"}, {"5*X"}};
  M.EditGauge1CoulumnNo = kSeeDetails;
  TDataFileList list;
  list.FileTestParameters = {b, c};
  // The positions are 0-based indexes into the list before the change: b was at 1 and c at 2. File
  // b moves to index 0 and has to bring {2, 4} along instead of inheriting the {1} that stood
  // there.
  list.OldPosition = {1, 2};
  ButtonAddFilesOKClick(M, list, prompt);
  EXPECT_EQ(M.Files.FileNames, (TDynamicVectorString{"/x/b.dat", "/x/c.dat"}));
  EXPECT_EQ(M.Files.HeadLineNo, (TDynamicVectorInteger{2, 3}));
  EXPECT_EQ(M.Files.SampleFreq, (TDynamicVector{20.0, 30.0}));
  EXPECT_EQ(M.Files.Gauge1ChannelNo, (TDynamicMatrixInteger{{2, 4}, {5}}));
  // 20 and 30 Hz differ, as do 2 and 3 head lines, so no single text can show them and the fields
  // refer to the details.
  EXPECT_EQ(M.EditSampleFreq, kSeeDetails);
  EXPECT_EQ(M.EditNoHeadlines, kSeeDetails);
  EXPECT_EQ(M.EditGauge1CoulumnNo, kSeeDetails);
}

TEST(FilteringInputs, AllSkipsATimeColumnAndATypedChannelOneIsAskedAbout) {
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TFilteringModel M;
  auto p = AsciiFile("/x/t.dat", 4, 10.0);
  // With the first of four columns holding time, "All" means 2, 3, 4, and it leaves column 1 out
  // without a question. Naming channel 1 by hand does raise one, and the scripted Yes drops it:
  // "1;2;3" becomes {2, 3}.
  p.FirstColumnTime = true;
  ButtonAddFilesOKClick(M, NewFiles({p}), prompt);
  EXPECT_EQ(M.Files.Gauge1ChannelNo[0], (TDynamicVectorInteger{2, 3, 4}));
  EXPECT_TRUE(prompt.Messages.empty());
  M.EditGauge1CoulumnNo = "1;2;3";
  EXPECT_FALSE(EditGauge1CoulumnNoExit(M, prompt).Error());
  EXPECT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(M.Files.Gauge1ChannelNo[0], (TDynamicVectorInteger{2, 3}));
}

TEST(FilteringInputs, FilterTypeShowsItsInputs) {
  TFilteringModel M;
  EXPECT_FALSE(M.ApplyMethodEnabled());
  EXPECT_TRUE(M.FilterLengthShown() && M.TaperWidthShown());
  EXPECT_FALSE(M.LowBoundShown() || M.TopBoundShown() || M.EigenFreqShown());
  M.FilterType = 3;
  FilterTypeChanged(M);
  EXPECT_TRUE(M.TopBoundShown() && M.EigenFreqShown() && !M.LowBoundShown());
  M.FilterType = 4;
  M.ApplyMethod = 0;
  // Set beforehand so that the reset to 0 by the type change can be seen.
  M.FilterLoaded = 1;
  FilterTypeChanged(M);
  EXPECT_EQ(M.FilterLoaded, 0);
  EXPECT_EQ(M.EditFilterLength, "");
  EXPECT_FALSE(M.FilterLengthShown());
  // The worker runs type 1 as a median filter over the samples themselves, so the change of type
  // moves ApplyMethod from 0 to 1 and hides the taper width.
  M.FilterType = 1;
  FilterTypeChanged(M);
  EXPECT_EQ(M.ApplyMethod, 1);
  EXPECT_FALSE(M.TaperWidthShown());
  EXPECT_FALSE(M.ViewFiltersShown());
}

TEST(FilteringInputs, EditChecks) {
  TFilteringModel M;
  // The upper limit is exclusive: 50 is refused, while 0 is a valid entry and later means no
  // taper.
  M.EditTaperWidth = "50";
  EXPECT_NE(EditTaperWidthExit(M).Message.find("Must be lower than 50"), std::string::npos);
  M.EditTaperWidth = "0";
  EXPECT_FALSE(EditTaperWidthExit(M).Error());
  M.EditFilterLength = "2";
  EXPECT_EQ(EditFilterLengthExit(M).Message, "Filter length must at least be three!");
  // An empty length passes when the field is left, although a typed 2 is refused.
  M.EditFilterLength = "";
  EXPECT_FALSE(EditFilterLengthExit(M).Error());
}

// The run check's refusals, each from a sound two-file band-pass set-up.
struct TRefusal {
  // Becomes the suffix of the generated test name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* Name;
  // A plain function pointer: the lambdas in the table can capture nothing and get the model and
  // the case's temporary folder as arguments when the case runs.
  void (*Change)(TFilteringModel&, const fs::path& dir);
  // The beginning of the expected message; nullptr leaves the text unchecked and compares the
  // focus alone.
  const char* Message;
  const char* Focus;
};

const TRefusal kRefusals[] = {
    {"NoFiltering",
     [](TFilteringModel& M, const fs::path&) { M.CheckBoxLowBound = M.CheckBoxTopBound = false; },
     "You have not chosen any filtering", "CheckBoxLowBound"},
    {"BoundsReversed",
     [](TFilteringModel& M, const fs::path&) {
       M.EditCutOffLowBound = "2.0";
       M.EditCutOffTopBound = "1.0";
     },
     "Upper bound must be higher than lower bound", "EditCutOffTopBound"},
    {"OutputFolderIsADataFolderSpelledOtherwise",
     [](TFilteringModel& M, const fs::path& dir) {
       // TwoFiles sets neither storing nor an output folder, so the case turns storing on to bring
       // the folder into play. The path data/../data/ names the data folder in another spelling,
       // which a comparison of the plain strings would miss.
       M.CheckBoxStoreData = true;
       M.EditOutputFolder = (dir / "data" / ".." / "data" / "").string();
     },
     "Output folder cannot be identical to the folder of any of the data files",
     "EditOutputFolder"},
    {"TwoFilesOfOneName",
     [](TFilteringModel& M, const fs::path& dir) {
       // Both inputs exist, in different folders, but both are called a.dat and would be written
       // to the same out/a.dat.
       fs::create_directories(dir / "other");
       WriteFileBytes(dir / "other" / "a.dat", "1 2 3\r\n");
       M.Files.FileNames[1] = (dir / "other" / "a.dat").string();
       M.CheckBoxStoreData = true;
       M.EditOutputFolder = (dir / "out").string();
     },
     nullptr, "EditDataFiles"},
    {"SecondFileHasFewerChannels",
     [](TFilteringModel& M, const fs::path&) { M.Files.FilesTestParameters[1].TotalChanNo = 2; },
     "The given channel no. is greater than the total channel no.", "EditGauge1CoulumnNo"},
    {"SecondFileIsAsciiWithoutHeadLines",
     [](TFilteringModel& M, const fs::path&) {
       // Making the first file binary leaves the second as the one that needs a head line count,
       // so a check that looked at the first file alone would let this pass.
       M.Files.FilesTestParameters[0].FormatDataFile = "Binary";
       M.EditNoHeadlines = "";
     },
     "You must specify number of headlines", "EditNoHeadlines"},
    {"MissingFile",
     [](TFilteringModel& M, const fs::path& dir) {
       M.Files.FileNames[1] = (dir / "gone.dat").string();
     },
     "You must enter a valid filename", "EditDataFiles"},
    {"KernelTooShortForTheBand",
     [](TFilteringModel& M, const fs::path&) {
       // 50 Hz / 51 coefficients = 0.9804 Hz, coarser than the lower bound of 0.5 Hz; 50 / 0.5
       // gives the 100 coefficients named in the message.
       M.ApplyMethod = 1;
       M.EditFilterLength = "51";
     },
     "A filter of 51 coefficients at 50 Hz resolves 0.9804 Hz, which is coarser than the band "
     "0.5 Hz to 2 Hz: the filter needs at least 100 coefficients",
     "EditFilterLength"},
    {"OutputFolderCannotBeMade",
     [](TFilteringModel& M, const fs::path& dir) {
       // A regular file stands where the path needs a folder, so plain/out cannot be created.
       WriteFileBytes(dir / "plain", "x");
       M.CheckBoxStoreData = true;
       M.EditOutputFolder = (dir / "plain" / "out").string();
     },
     "Output folder not valid: ", "EditOutputFolder"},
    {"OwnFilterFilesMissing", [](TFilteringModel& M, const fs::path& dir) { M.FilterType = 5; },
     "No filters found for the file: ", "EditDataFiles"},
};

class FilteringCheckRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(FilteringCheckRefusal, RefusesWithItsMessageAndFocus) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TFilteringModel M = TwoFiles(dir, prompt);
  // The unchanged set-up has to pass first; otherwise a refusal further down could come from the
  // set-up and not from the case's change.
  ASSERT_FALSE(CheckFilteringInputs(M).Error()) << CheckFilteringInputs(M).Message;
  GetParam().Change(M, dir.path());
  const TFilteringCheck c = CheckFilteringInputs(M);
  ASSERT_TRUE(c.Error());
  if (GetParam().Message) {
    // A search backwards from position 0 can match at the very start alone, so this tests a
    // prefix. Messages that go on with a path or other detail are compared by their fixed part.
    EXPECT_EQ(c.Message.rfind(GetParam().Message, 0), 0u) << c.Message;
  }
  EXPECT_EQ(c.Focus, GetParam().Focus);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilteringCheckRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FilteringCheck, ReadsTheSettingsAndSpreadsOneOffsetOverEveryChannel) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TFilteringModel M = TwoFiles(dir, prompt);
  M.ApplyMethod = 1;
  M.EditTaperWidth = "0";
  M.CheckBoxCustomOffset = true;
  M.EditOffset = "0.5";
  M.CheckBoxStoreData = true;
  M.EditOutputFolder = (dir / "new" / "out").string();
  ASSERT_FALSE(CheckFilteringInputs(M).Error()) << CheckFilteringInputs(M).Message;
  // Neither "new" nor "out" existed, so the check itself creates the folders, both levels at once.
  EXPECT_TRUE(fs::is_directory(dir / "new" / "out"));
  EXPECT_FALSE(M.CosineTaperFilter);
  EXPECT_EQ(M.FilterLength, 101);
  EXPECT_DOUBLE_EQ(M.LowerBound, 0.5);
  EXPECT_DOUBLE_EQ(M.UpperBound, 2.0);
  for (const auto& row : M.Files.Offset) EXPECT_EQ(row, (TDynamicVector{0.5, 0.5, 0.5}));
  M.CheckBoxLowBound = false;
  ASSERT_FALSE(CheckFilteringInputs(M).Error());
  // A lower bound that is switched off is passed on as -1, whatever text its field still holds.
  EXPECT_DOUBLE_EQ(M.LowerBound, -1.0);

  // Index 1 is b.dat. The record takes its values from the model that the check filled in, so it
  // is built after the check; the output name is the output folder plus the input's own file name.
  const TFilteringResultsInputRecord r = FillInputRecord(M, 1, TMainSettings{});
  EXPECT_EQ(r.FileName, (dir / "data" / "b.dat").string());
  EXPECT_EQ(r.OutFileName, (dir / "new" / "out" / "b.dat").string());
  EXPECT_EQ(r.Gauge1ChannelNo, (TDynamicVectorInteger{1, 2, 3}));
  EXPECT_EQ(r.Offset, (TDynamicVector{0.5, 0.5, 0.5}));
  EXPECT_EQ(r.FilterType, 2);
  EXPECT_GT(r.FileSize, 0);
}

TEST(FilteringRun, ProgressWeightsReadingFilteringAndSaving) {
  // The weights are 1 for reading, 6 for filtering and 2 for saving, 9 in all. Without saving the
  // total is 7: reading done and filtering half done give (1 + 3) / 7.
  EXPECT_DOUBLE_EQ(CalcProgressThisFile(1.0, 0.0, 0.0, true), 1.0 / 9.0);
  EXPECT_DOUBLE_EQ(CalcProgressThisFile(1.0, 1.0, 0.0, true), 7.0 / 9.0);
  EXPECT_DOUBLE_EQ(CalcProgressThisFile(1.0, 1.0, 1.0, true), 1.0);
  EXPECT_DOUBLE_EQ(CalcProgressThisFile(1.0, 0.5, 0.0, false), 4.0 / 7.0);
}
