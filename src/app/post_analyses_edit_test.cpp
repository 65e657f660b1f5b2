// Composing a step list: which step files qualify and as what kind, adding, moving and removing
// steps, the options offered per kind, the input choices, the name checks and the checks before
// a save.
#include "automation/post_analyses_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/load_streams.h"
#include "app/built_post_steps.h"
#include "app/post_test_support.h"
#include "automation/post_analysis_project.h"
#include "types/extended80.h"
#include "types/number_text.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

// Step projects are checked against the program's step table.
[[maybe_unused]] const bool kStepKindsInstalled = (BuiltPostStepKinds(), true);

// Builds the project in a stream and writes its bytes in one go: first the header with the project
// type, then whatever content adds. Type and content are independent, so a case can put a body
// that is far too short behind a valid header.
void WriteProject(const fs::path& file, const char* type,
                  const std::function<void(TMyFileStream&)>& content) {
  TMyFileStream s;
  WriteProjectHeader(s, type, 0, file.string());
  content(s);
  WriteFileBytes(file, s.Bytes());
}

// A record with gauge 1 on channel 1. The wave type is what varies: in the cases below 0 leads to
// the irregular kind of step, 1 and 2 to the regular one.
TTimeSeriesAnalysisResultsInputWaveElevationRecord Waves(std::int32_t waveType) {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
  r.WaveType = waveType;
  r.Gauge1ChannelNo = {1};
  return r;
}

struct TStepCase {
  // More than a label: it becomes the file name, and the words "saved before" and "not stored" in
  // it select the message that is expected. Rewording a name can therefore change what the case
  // checks.
  const char* name;
  const char* type;
  std::function<void(TMyFileStream&)> content;
  bool valid;
  // Compared for valid projects only; the refused rows carry a 0 that is not looked at.
  std::int32_t mgpType;
};

}  // namespace

// Each project goes both through the direct check and into an empty list, and the two must agree
// on whether it qualifies and as what kind of step.
TEST(PostAnalysesEdit, StepCheckGivesEachComponentsKindOfStep) {
  using namespace post_step;
  // Returns a writer for the body of a time series project. The data type is written first and
  // decides which array follows: 0 and 1 elevations, 2 forces, 3 forces and moments, anything else
  // run-up. files is the number of records. The inner lambda copies what it captures because it
  // runs after the outer one has returned.
  const auto timeSeries = [](std::int32_t dataType, std::int32_t waveType, std::size_t files) {
    return [=](TMyFileStream& s) {
      s.WriteInteger(dataType);
      if (dataType <= 1) {
        // With files at 0 the flag is false, yet one record is still passed, since the larger of 0
        // and 1 is 1. This is the project saved before its calculation. With 2 the flag is true
        // and the two records make it unsuitable as a step.
        WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(
            s, files > 0,
            TTimeSeriesAnalysisResultsInputWaveElevationArray(std::max<std::size_t>(files, 1),
                                                              Waves(waveType)));
      } else if (dataType == 2) {
        WriteTTimeSeriesAnalysisResultsInputForceArray(
            s, true, TTimeSeriesAnalysisResultsInputForceArray(files));
      } else if (dataType == 3) {
        WriteTTimeSeriesAnalysisResultsInputForceMomentArray(
            s, true, TTimeSeriesAnalysisResultsInputForceMomentArray(files));
      } else {
        // Data type 5 lands here too, so its body is a regular array and the number itself is the
        // reason for the refusal.
        WriteTTimeSeriesAnalysisResultsInputRunUpDownArray(
            s, true, TTimeSeriesAnalysisResultsInputRunUpDownArray(files));
      }
    };
  };
  // One record each time, so the wave type alone decides between the irregular and the regular
  // kind: 0 gives the first, 2 the second.
  const auto reflection = [](std::int32_t waveType) {
    return [=](TMyFileStream& s) {
      TReflectionAnalysisResultsInputRecord r;
      r.WaveType = waveType;
      WriteTReflectionAnalysisResultsInputArray(s, true, {r});
    };
  };
  // The record is the same but for StoreData. Without a stored data file the project is refused,
  // as there would be no output that a later step could take as its input.
  const auto filtering = [](bool store) {
    return [=](TMyFileStream& s) {
      TFilteringResultsInputRecord r;
      r.StoreData = store;
      WriteTFilteringResultsInputArray(s, true, {r});
    };
  };
  // The counterpart of filtering for converted pressures, with the same rule for StoreData.
  const auto pressure = [](bool store) {
    return [=](TMyFileStream& s) {
      TPressureToElevationResultsInputRecord r;
      r.StoreData = store;
      WriteTPressureToElevationResultsInputArray(s, true, {r});
    };
  };
  // Data types 0 and 1 must give the same kinds, as must wave types 1 and 2, so several rows
  // differ in their input but not in their result. The refused rows cover a wrong data type, a
  // second data file, a missing result, data that is not stored and a body that ends too early.
  const std::vector<TStepCase> cases = {
      {"elevations irregular", "Time Series Analysis", timeSeries(0, 0, 1), true,
       kElevationIrregular},
      {"elevations from pressure", "Time Series Analysis", timeSeries(1, 0, 1), true,
       kElevationIrregular},
      {"elevations regular", "Time Series Analysis", timeSeries(0, 1, 1), true, kElevationRegular},
      {"elevations bichromatic", "Time Series Analysis", timeSeries(1, 2, 1), true,
       kElevationRegular},
      {"forces", "Time Series Analysis", timeSeries(2, 0, 1), true, kForces},
      {"forces and moments", "Time Series Analysis", timeSeries(3, 0, 1), true, kForcesAndMoments},
      {"run-up", "Time Series Analysis", timeSeries(4, 0, 1), true, kRunUpDown},
      {"data type above 4", "Time Series Analysis", timeSeries(5, 0, 1), false, 0},
      {"two data files", "Time Series Analysis", timeSeries(0, 0, 2), false, 0},
      {"forces, two data files", "Time Series Analysis", timeSeries(2, 0, 2), false, 0},
      {"saved before its calculation", "Time Series Analysis", timeSeries(0, 0, 0), false, 0},
      {"filtering saved before its run", "Filtering",
       [](TMyFileStream& s) { WriteTFilteringResultsInputArray(s, true, {}); }, false, 0},
      {"reflection irregular", "Reflection", reflection(0), true, kReflectionIrregular},
      {"reflection bichromatic", "Reflection", reflection(2), true, kReflectionRegular},
      {"3D", "3D Wave Analysis",
       [](TMyFileStream& s) { WriteT3DWaveAnalysisResultsInputArray(s, true, {{}}); }, true,
       kWaveAnalysis3D},
      {"modify signals", "Modify Signals",
       [](TMyFileStream& s) { WriteTModifySignalResultsInputArray(s, {{}}); }, true,
       kModifySignals},
      {"filtering stored", "Filtering", filtering(true), true, kFiltering},
      {"filtering not stored", "Filtering", filtering(false), false, 0},
      {"pressure stored", "Convert Pressure to Elevation", pressure(true), true,
       kPressureToElevation},
      {"pressure not stored", "Convert Pressure to Elevation", pressure(false), false, 0},
      {"cut short", "Reflection", [](TMyFileStream& s) { s.WriteInteger(1); }, false, 0},
  };
  TempDir dir;
  for (const TStepCase& c : cases) {
    const fs::path file = dir / (std::string(c.name) + ".MGP");
    WriteProject(file, c.type, c.content);
    // Both outputs start with values the row does not expect, the opposite truth value and -99, so
    // a check that leaves them untouched cannot pass by luck.
    bool valid = !c.valid;
    std::int32_t type = -99;
    CheckStepProjectAndType(file.string(), c.type, valid, type);
    EXPECT_EQ(valid, c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(type, c.mgpType) << c.name;
    }
    // The list takes exactly the valid ones, with that kind and the values of a new step.
    TPostAnalysesList list;
    // Only the path is handed over here, so the list has to find the project type in the file,
    // whereas the direct check above was told it.
    const TAddStepOutcome added = list.AddSingleProject(file.string());
    ASSERT_EQ(added.Result == TAddStepResult::Added, c.valid) << c.name;
    if (c.valid) {
      ASSERT_EQ(list.Count(), 1u);
      EXPECT_EQ(list.PostAnalyses[0].MGPType, c.mgpType) << c.name;
      EXPECT_EQ(list.PostAnalyses[0].ExportReportFileNameExtension, ".QRP");
      EXPECT_EQ(list.PostAnalyses[0].ExeArguments, "");
      // The cells are path, version and project type. 3.863 is the version that the header of
      // these projects carries.
      EXPECT_EQ(list.Rows[0].Cells(), (std::vector<std::string>{file.string(), "3.863", c.type}));
    } else {
      // A project without a result of its analysis (never run, or changed after its run) and
      // one that stores no data file are told apart: each names its cause and the remedy.
      const std::string name = c.name;
      const bool noRun = name.find("saved before") != std::string::npos;
      const bool notStored = name.find("not stored") != std::string::npos;
      // A name with neither phrase falls through to the general requirement, for instance "two
      // data files" or "cut short".
      EXPECT_EQ(added.Message, noRun       ? kStepHoldsNoRunMessage
                               : notStored ? kStepStoresNoDataMessage
                                           : kStepRequirementMessage)
          << c.name;
      if (noRun) {
        // The comparison above uses the constant itself and would follow any change of its text,
        // so this part of the wording is pinned separately.
        EXPECT_NE(added.Message.find("or changed after its last run"), std::string::npos);
      }
      if (notStored) {
        // Pins the names of the two switches that the user has to look for, which the comparison
        // with the constant does not do.
        EXPECT_NE(added.Message.find("\"Enable Storing of Filtered Data\", \"Enable Storing of "
                                     "Converted Data\") is off"),
                  std::string::npos);
      }
    }
  }
}

namespace {

// A Modify Signals project of one file as a program older than 3.8 stores it (8-bit strings with
// an Int64 length, 10-byte reals), item by item.
void WriteOldModifyProject(const fs::path& file, double version) {
  // The file is a bare sequence of values without names, so the order and width of the items must
  // stay as they are; one item too many or too few would shift everything behind it.
  TMyFileStream s;
  s.WriteAnsiString("Marelog3 Project");
  // The version is stored twice, here for the project and again in the record below, and both take
  // the same number.
  s.WriteExtended80(DoubleToExtended80(version));
  s.WriteAnsiString("Modify Signals");
  s.WriteInteger(0);
  s.WriteAnsiString(file.string());
  s.WriteInteger(1);                               // one record
  s.WriteExtended80(DoubleToExtended80(version));  // MarelogResultVersion
  // The case does not create this data file; a project of a suitable version is accepted all the
  // same.
  s.WriteAnsiString("/old/t.dat");                 // FileName
  s.WriteAnsiString(".mod.dat");                   // DataFileOutExtension
  s.WriteAnsiString("ASCII");                      // FormatDataFile
  // The times, the size and the sampling frequency are there to fill their places in the sequence;
  // no case compares them.
  s.WriteTDateTime(40000.0);                       // FileCreated
  s.WriteTDateTime(40000.0);                       // FileLastModified
  s.WriteInt64(1000);                              // FileSize
  s.WriteInteger(0);                               // KVXFormat
  s.WriteInteger(0);                               // HeadLineNo
  s.WriteInt64(0);                                 // Channel: no entries
  s.WriteInt64(0);                                 // Gauge1ChannelNo
  s.WriteInt64(0);                                 // Gauge1CalibFunction
  s.WriteBoolean(false);                           // CustomOffset
  s.WriteInt64(0);                                 // Offset
  s.WriteExtended80(DoubleToExtended80(50.0));     // SampleFreq
  s.WriteAnsiString("X1");                         // ModificationFunction
  WriteFileBytes(file, s.Bytes());
}

}  // namespace

// 3.295 and 3.296 lie on either side of the limit, so moving it by a thousandth in either
// direction would make a row fail.
TEST(PostAnalysesEdit, ProjectsFrom3296OnAreTakenOlderOnesRefused) {
  TempDir dir;
  struct {
    double version;
    bool valid;
  } cases[] = {{3.2, false}, {3.295, false}, {3.296, true}, {3.5, true}};
  for (const auto& c : cases) {
    const fs::path file = dir / "old.MGP";
    WriteOldModifyProject(file, c.version);
    // Starts as the opposite of what the row expects, so the check has to set it.
    bool valid = !c.valid;
    std::int32_t type = 0;
    CheckStepProjectAndType(file.string(), "Modify Signals", valid, type);
    EXPECT_EQ(valid, c.valid) << c.version;
    // Each round needs a list of its own: the path stays the same, and a project already listed
    // would be turned away as a duplicate instead of being judged by its version.
    TPostAnalysesList list;
    EXPECT_EQ(list.AddSingleProject(file.string()).Result == TAddStepResult::Added, c.valid)
        << c.version;
    if (c.valid) {
      // The row shows the version found in the file, so 3.5 appears as such and not as the version
      // of newly written projects.
      EXPECT_EQ(list.Rows[0].Cells()[1], FloatToStrGeneral(c.version));
    }
  }
  // A header of 3.2 with nothing after it is refused as well.
  WriteOldProjectHeader(dir / "header.MGP", 3.2);
  // Starts as true so that the refusal has to be set by the check.
  bool valid = true;
  std::int32_t type = 0;
  CheckStepProjectAndType((dir / "header.MGP").string(), "Time Series Analysis", valid, type);
  EXPECT_FALSE(valid);
}

TEST(PostAnalysesEdit, FilesThatAreNoStepsAreRefusedAndProgramsMayRepeat) {
  TempDir dir;
  TPostAnalysesList list;
  // Programs: by their name or by their execute permission; each addition is a step of its own.
  const fs::path script = dir / "convert";
  WriteFileBytes(script, "#!/bin/sh\n");
  // Makes the script executable for its owner. Its name has no extension, so this permission is
  // what identifies it as a program.
  fs::permissions(script, fs::perms::owner_all);
  // The two .exe files are never created: the name is enough, in small or capital letters. The
  // script is listed twice on purpose and must give two steps.
  for (const std::string& program :
       {(dir / "tool.exe").string(), (dir / "TOOL.EXE").string(), script.string(), script.string()})
    EXPECT_EQ(list.AddSingleProject(program).Result, TAddStepResult::Added) << program;
  ASSERT_EQ(list.Count(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list.PostAnalyses[i].MGPType, post_step::kExternalProgram);
    // A program starts with the placeholder [FILENAME] as its argument, whereas the project steps
    // checked earlier start with an empty one.
    EXPECT_EQ(list.PostAnalyses[i].ExeArguments, "[FILENAME]");
    // A program has no project version, so its cell shows 0.
    EXPECT_EQ(list.Rows[i].Cells()[1], "0");
    EXPECT_EQ(list.Rows[i].Cells()[2], "External EXE file");
  }
  // A project already listed counts as such; nothing is added.
  WriteModifyProject(dir / "mod.MGP", ".m.dat");
  EXPECT_EQ(list.AddSingleProject((dir / "mod.MGP").string()).Result, TAddStepResult::Added);
  EXPECT_EQ(list.AddSingleProject((dir / "mod.MGP").string()).Result,
            TAddStepResult::AllReadyInList);
  EXPECT_EQ(list.Count(), 5u);

  // The message depends on how far a file is recognised. Plain notes are refused with an empty
  // message; a text that merely begins like a project gets the general requirement; a readable
  // header with an unsupported type gets a message that names the type.
  struct {
    const char* name;
    std::string bytes;
    std::string message;
  } refused[] = {
      {"notes.mgp", "some notes\r\nmore notes\r\n", ""},
      {"text.mgp", "Marelog3 Project\r\nVersion: 3.863\r\nModify Signals\r\n0\r\n1\r\n",
       kStepRequirementMessage},
      {"fit.mgp", "", ProjectTypeNotSupportedMessage("Curve Fitting")},
      {"plain.txt", "1 2 3\r\n", ""},
  };
  {
    TMyFileStream s;
    WriteProjectHeader(s, "Curve Fitting", 0, "fit.mgp");
    // These bytes come from a stream and so cannot be spelled out in the table. The index 2 means
    // the row of fit.mgp and has to follow it if rows are put in before it.
    refused[2].bytes = s.Bytes();
  }
  for (const auto& r : refused) {
    WriteFileBytes(dir / r.name, r.bytes);
    const TAddStepOutcome o = list.AddSingleProject((dir / r.name).string());
    EXPECT_EQ(o.Result, TAddStepResult::Invalid) << r.name;
    EXPECT_EQ(o.Message, r.message) << r.name;
  }
  // Spells the sentence out, because the table obtains its expectation from the same function and
  // would not notice a change of wording.
  EXPECT_EQ(ProjectTypeNotSupportedMessage("Curve Fitting"),
            "Project type \"Curve Fitting\" not supported. Refer to manual for a list of "
            "supported project types");
  // Files that cannot be opened (a zip member, a file that is gone) are refused silently.
  for (const std::string& gone :
       {(dir / "a.zip").string() + "\\p.mgp", (dir / "gone.MGP").string()})
    EXPECT_EQ(list.AddSingleProject(gone).Result, TAddStepResult::Invalid) << gone;
  // Four programs and one project: none of the refusals may leave a step behind, nor a row without
  // a step.
  EXPECT_EQ(list.Count(), 5u);
  EXPECT_EQ(list.Rows.size(), 5u);
}

// Steps and rows are two parallel lists in which row i describes step i, so a move or removal has
// to treat both alike. The cases cover single items, blocks, both ends of the list and an empty
// selection.
TEST(PostAnalysesEdit, MovingAndRemovingKeepRowsAndStepsOneToOne) {
  // Steps A, B, C, D told apart by their arguments; every row names its own step.
  const auto make = [](int n) {
    // Fills both lists by hand, so no files are needed and the checks made when adding a project
    // play no part.
    TPostAnalysesList list;
    for (int i = 0; i < n; ++i) {
      TDataAcqPostAnalysisOptions s = NewPostAnalysisStep("/bin/prog", post_step::kExternalProgram);
      // Position 0 becomes "A", 1 becomes "B" and so on, which gives each step a mark that travels
      // with it.
      s.ExeArguments = std::string(1, static_cast<char>('A' + i));
      // Keeps the start position in a second member, so that the end of the case can verify that a
      // step moved as a whole.
      s.InputFileIndex = i;
      list.PostAnalyses.push_back(s);
      list.Rows.push_back({"/bin/prog", 0.0, kExternalProgramProjectType, 0});
    }
    return list;
  };
  // Joins the arguments into one text, so an order can be compared at a glance.
  const auto order = [](const TPostAnalysesList& l) {
    std::string o;
    for (const auto& s : l.PostAnalyses) o += s.ExeArguments;
    return o;
  };
  struct {
    const char* name;
    int steps;
    std::vector<bool> selected;
    // Takes the selection by reference because a move shifts the marks along with the steps.
    std::function<void(TPostAnalysesList&, std::vector<bool>&)> op;
    // Expected arguments in list order. Moving B and C of ABCD down takes D past both and gives
    // ADBC, with the marks gone from places 2 and 3 to places 3 and 4.
    std::string order;
    // Left empty where the selection is not compared afterwards, as with the removals.
    std::vector<bool> selectedAfter;
  } cases[] = {
      {"middle up",
       3,
       {false, true, false},
       [](auto& l, auto& s) { l.MoveUp(s); },
       "BAC",
       {true, false, false}},
      {"first up stays",
       3,
       {true, false, false},
       [](auto& l, auto& s) { l.MoveUp(s); },
       "ABC",
       {true, false, false}},
      {"block down",
       4,
       {false, true, true, false},
       [](auto& l, auto& s) { l.MoveDown(s); },
       "ADBC",
       {false, false, true, true}},
      {"last down stays",
       4,
       {false, false, false, true},
       [](auto& l, auto& s) { l.MoveDown(s); },
       "ABCD",
       {false, false, false, true}},
      {"block up",
       4,
       {false, false, true, true},
       [](auto& l, auto& s) { l.MoveUp(s); },
       "ACDB",
       {false, true, true, false}},
      {"nothing selected",
       3,
       {false, false, false},
       [](auto& l, auto& s) { l.MoveDown(s); },
       "ABC",
       {false, false, false}},
      // Two steps of one program: the selected row's own step goes, not the first of that name.
      {"remove second of two alike",
       2,
       {false, true},
       [](auto& l, auto& s) { l.RemoveSelected(s); },
       "A",
       {}},
      {"remove first and third",
       4,
       {true, false, true, false},
       [](auto& l, auto& s) { l.RemoveSelected(s); },
       "BD",
       {}},
      {"remove all", 3, {true, false, false}, [](auto& l, auto&) { l.RemoveAll(); }, "", {}},
  };
  for (auto& c : cases) {
    TPostAnalysesList list = make(c.steps);
    // A copy, since the operation may change it and the table should keep its starting values.
    std::vector<bool> selected = c.selected;
    c.op(list, selected);
    EXPECT_EQ(order(list), c.order) << c.name;
    // The rows made here are all alike, so their number is what can be compared.
    EXPECT_EQ(list.Rows.size(), list.PostAnalyses.size()) << c.name;
    if (!c.selectedAfter.empty()) {
      EXPECT_EQ(selected, c.selectedAfter) << c.name;
    }
    // A step keeps the input it named (here its own start position).
    for (const auto& s : list.PostAnalyses)
      EXPECT_EQ(s.InputFileIndex, s.ExeArguments[0] - 'A') << c.name;
  }
}

// Opening a stored list differs from adding to one: a project that occurs twice must keep both
// steps, although AddSingleProject would refuse the second.
TEST(PostAnalysesEdit, OpenedStepsAreEachARowEvenWhenTheyShareAFile) {
  TempDir dir;
  WriteModifyProject(dir / "mod.MGP", ".m.dat");
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      NewPostAnalysisStep((dir / "mod.MGP").string(), post_step::kModifySignals),
      NewPostAnalysisStep((dir / "mod.MGP").string(), post_step::kModifySignals),
      NewPostAnalysisStep("/bin/true", post_step::kExternalProgram)};
  // Gives the second step an input of its own, the one thing that tells it from the first.
  steps[1].InputFileIndex = 1;
  TPostAnalysesList list;
  list.SetSteps(steps);
  ASSERT_EQ(list.Rows.size(), 3u);
  // The steps were built from a path and a kind alone, so the version in the row has to come from
  // the project file.
  EXPECT_EQ(list.Rows[0].Cells(),
            (std::vector<std::string>{(dir / "mod.MGP").string(), "3.863", "Modify Signals"}));
  EXPECT_EQ(list.Rows[1].Cells(), list.Rows[0].Cells());
  EXPECT_EQ(list.Rows[2].Cells(),
            (std::vector<std::string>{"/bin/true", "0", "External EXE file"}));
  // The step's own settings must come through SetSteps unchanged, even though its file is also
  // used by the first step.
  EXPECT_EQ(list.PostAnalyses[1].InputFileIndex, 1);
}

TEST(PostAnalysesEdit, InputChoicesOfferOnlyEarlierStepsThatWriteADataFile) {
  using namespace post_step;
  // Positions count from 0 here, while the captions count analyses from 1: modify signals is no.
  // 2, filtering no. 4 and pressure to elevation no. 5.
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  for (std::int32_t t : {kElevationIrregular, kModifySignals, kElevationRegular, kFiltering,
                         kPressureToElevation, kReflectionIrregular})
    steps.push_back(NewPostAnalysisStep("p", t));
  // Reduces the choices offered to the step at position k to pairs of caption and index, so that a
  // whole list can be compared at once.
  const auto captions = [&](std::size_t k) {
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (const auto& c : InputFileChoices(steps, k)) out.emplace_back(c.Caption, c.Index);
    return out;
  };
  using V = std::vector<std::pair<std::string, std::int32_t>>;
  // The first step has no predecessor and is left with the default file, whose index is 0.
  EXPECT_EQ(captions(0), (V{{"Default input data file", 0}}));
  // Position 3 is the filtering step, no. 4. It is offered no. 2 but not itself, and the wave
  // analyses no. 1 and no. 3 are passed over because they write no data file.
  EXPECT_EQ(captions(3),
            (V{{"Default input data file", 0}, {"Output from analysis no. 2 - MODIFY SIGNAL", 2}}));
  // The index is the number of the analysis and not the place in the list of choices, so it jumps
  // from 2 to 4.
  EXPECT_EQ(captions(5), (V{{"Default input data file", 0},
                            {"Output from analysis no. 2 - MODIFY SIGNAL", 2},
                            {"Output from analysis no. 4 - FILTERING", 4},
                            {"Output from analysis no. 5 - PRESSURE TO ELEVATION", 5}}));
}

TEST(PostAnalysesEdit, ExportOptionsFollowTheKindOfStep) {
  using namespace post_step;
  // One row for each kind of step: first which parts are offered, then the captions. An empty
  // caption marks a part that is not offered and is not compared.
  struct {
    std::int32_t type;
    bool args, freq, time, report, freq3, time3;
    const char *freqPage, *timePage, *freq2, *time2, *time3Caption;
  } cases[] = {
      {kExternalProgram, true, false, false, false, false, false, "", "", "", "", ""},
      {kElevationIrregular, false, true, true, true, false, false, "Frequency Domain Results",
       "Time Domain Results", "Export Spectrum", "Export Individual Waves", ""},
      {kElevationRegular, false, true, true, true, false, false, "Frequency Domain Results",
       "Time Domain Results", "Export Spectrum", "Export Elevation", ""},
      {kForces, false, false, true, true, false, true, "", "Time Domain Results", "",
       "Export Min Peaks", "Export Max Peaks"},
      {kForcesAndMoments, false, true, true, true, true, true, "Moment Results", "Force Results",
       "Export Min Peaks", "Export Min Peaks", "Export Max Peaks"},
      {kRunUpDown, false, false, true, true, false, true, "", "Time Domain Results", "",
       "Export Min Peaks", "Export Max Peaks"},
      {kReflectionIrregular, false, true, true, true, false, true, "Frequency Domain Results",
       "Time Domain Results", "Export Incident Spectrum", "Export Incident Individual Waves",
       "Export Incident and Reflected Time Series"},
      {kReflectionRegular, false, true, true, true, false, false, "Frequency Domain Results",
       "Time Domain Results", "Export Incident Bound Spectrum", "Export Incident Bound Elevation",
       ""},
      {kWaveAnalysis3D, false, true, true, true, false, false, "BDM Results", "MLM Results",
       "Export Incident Spectrum", "Export Incident Spectrum", ""},
      {kModifySignals, false, false, false, false, false, false, "", "", "", "", ""},
      {kFiltering, false, false, false, false, false, false, "", "", "", "", ""},
      {kPressureToElevation, false, false, false, false, false, false, "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // The page names must not be taken literally: for forces and moments the frequency page holds
    // the moments and the time page the forces, and for the 3D analysis they hold the BDM and MLM
    // results.
    const TStepExportLayout l = StepExportLayout(c.type);
    EXPECT_EQ(l.Arguments, c.args) << c.type;
    EXPECT_EQ(l.FreqPage, c.freq) << c.type;
    EXPECT_EQ(l.TimePage, c.time) << c.type;
    EXPECT_EQ(l.ReportPage, c.report) << c.type;
    // Among these kinds, forces and moments alone has a third option on the frequency page; its
    // caption is not compared here.
    EXPECT_EQ(l.FreqDomain3, c.freq3) << c.type;
    EXPECT_EQ(l.TimeDomain3, c.time3) << c.type;
    // A caption matters only while its page is shown, so it is compared under the same condition
    // as the page.
    if (c.freq) {
      EXPECT_EQ(l.FreqPageCaption, c.freqPage) << c.type;
    }
    if (c.freq) {
      EXPECT_EQ(l.FreqDomain2Caption, c.freq2) << c.type;
    }
    if (c.time) {
      EXPECT_EQ(l.TimePageCaption, c.timePage) << c.type;
    }
    if (c.time) {
      EXPECT_EQ(l.TimeDomain2Caption, c.time2) << c.type;
    }
    if (c.time3) {
      EXPECT_EQ(l.TimeDomain3Caption, c.time3Caption) << c.type;
    }
  }
}

TEST(PostAnalysesEdit, ReportExtensionFollowsTheFormat) {
  // Format 0 stands for .QRP and 1 for .PDF. Only the part from the last dot of the name is
  // exchanged, so ".a.b" becomes ".a.PDF". In "dir.x/rep" the dot belongs to the folder, so the
  // extension is appended instead.
  struct {
    const char* text;
    std::int32_t format;
    const char* result;
  } cases[] = {{".QRP", 1, ".PDF"},
               {".PDF", 0, ".QRP"},
               {"_report.QRP", 1, "_report.PDF"},
               {"_report", 1, "_report.PDF"},
               {"", 0, ".QRP"},
               {".a.b", 1, ".a.PDF"},
               {"dir.x/rep", 1, "dir.x/rep.PDF"}};
  for (const auto& c : cases)
    EXPECT_EQ(ExchangeReportExtension(c.text, c.format), c.result) << c.text;
}

TEST(PostAnalysesEdit, FileNameChecksLookAtTheNamePartOnly) {
  // The colon and backslashes of a path with a drive are accepted because they lie before the name
  // part. COM1 is refused although its characters are allowed, as it is a reserved device name on
  // Windows. A path that ends in a slash leaves an empty name and fails like the empty text.
  struct {
    const char* name;
    bool asTemplate, asPlain;
  } cases[] = {
      {"[FILENAME]_res.txt", true, true},
      {"D:\\results\\all.txt", true, true},
      {"/lab/results/all.txt", true, true},
      {"[FILENAME]", true, true},
      {"res?.txt", false, false},
      {"a|b.txt", false, false},
      {"/lab/a<b.txt", false, false},
      {"COM1", false, false},
      {"", false, false},
      {"/lab/results/", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckFileNameTemplate(c.name, "/tmp/"), c.asTemplate) << c.name;
    EXPECT_EQ(CheckPlainFileName(c.name), c.asPlain) << c.name;
  }
}

TEST(PostAnalysesEdit, SaveChecksFindTheFirstUnusableExportAndABadInputOrder) {
  using namespace post_step;
  // Makes a step with its initial options, so each part below ticks exactly the exports it is
  // about.
  const auto step = [](std::int32_t type) { return NewPostAnalysisStep("p.MGP", type); };
  // The third time-domain export of an irregular reflection step is checked too.
  {
    TDynamicVectorDataAcqPostAnalysisOptions steps = {step(kElevationIrregular),
                                                      step(kReflectionIrregular)};
    steps[0].ExportTimeDomain3 = true;  // not offered for elevations: not checked
    steps[1].ExportTimeDomain3 = true;
    const auto m = FirstMissingExportName(steps, "/tmp/");
    ASSERT_TRUE(m);
    // Step counts from 0, so 1 is the reflection step, whereas Field counts from 1 like the
    // endings of the member names.
    EXPECT_EQ(m->Step, 1u);
    EXPECT_FALSE(m->FreqDomain);
    EXPECT_EQ(m->Field, 3);
    steps[1].ExportTimeDomainFileName3 = "[FILENAME]_ir.txt";
    EXPECT_FALSE(FirstMissingExportName(steps, "/tmp/"));
  }
  {
    TDynamicVectorDataAcqPostAnalysisOptions steps = {step(kForcesAndMoments)};
    steps[0].ExportFreqDomain1 = true;
    steps[0].ExportFreqDomainFileName1 = "[FILENAME]_m.txt";
    steps[0].ExportFreqDomain3 = true;
    // The first export is ticked and has a name, so the search must go past it and stop at the
    // third, which has none.
    auto m = FirstMissingExportName(steps, "/tmp/");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->FreqDomain);
    EXPECT_EQ(m->Field, 3);
    // A name that fails its check stops the save as well.
    steps[0].ExportFreqDomainFileName3 = "a|b.txt";
    m = FirstMissingExportName(steps, "/tmp/");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Field, 3);
    steps[0].ExportFreqDomainFileName3 = "max.txt";
    EXPECT_FALSE(FirstMissingExportName(steps, "/tmp/"));
    // Unticked exports need no name.
    steps[0].ExportTimeDomainFileName2 = "";
    EXPECT_FALSE(FirstMissingExportName(steps, "/tmp/"));
  }
  TDynamicVectorDataAcqPostAnalysisOptions steps = {step(kModifySignals), step(kFiltering),
                                                    step(kElevationIrregular)};
  // An input index counts from 1 with 0 for the default file, while the vector counts from 0. This
  // line therefore lets analysis no. 2 read the output of no. 1, and the next lets no. 3 read that
  // of no. 2.
  steps[1].InputFileIndex = 1;
  steps[2].InputFileIndex = 2;
  EXPECT_EQ(InputOrderError(steps), "");
  // Analysis no. 2 now names itself as its input. The index must be smaller than the step's own
  // number, so equality is already an error.
  steps[1].InputFileIndex = 2;
  EXPECT_EQ(InputOrderError(steps),
            "Input file for analysis no. 2 depends on output from analysis 2\r\rPlease update "
            "the order of the analyses or change the input file for this analysis");
  // Puts the second step right again, so that the third is the only one left with a bad input.
  steps[1].InputFileIndex = 1;
  steps[2].InputFileIndex = 3;
  EXPECT_NE(InputOrderError(steps).find("analysis no. 3 depends on output from analysis 3"),
            std::string::npos);
}
