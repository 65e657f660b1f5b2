// A step project without a usable run: the series start refuses it before anything is sampled,
// naming the step and its project and what to do; the run of a file (also with the console's
// --allow-programs) says the same cause instead of sending the user elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/timeseries/elevation_test_support.h"
#include "app/built_post_steps.h"
#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/post_programs.h"
#include "automation/post_step_fit.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

bool Has(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

void WriteStoreProject(const fs::path& file, const char* type, const std::string& outFolder,
                       bool store) {
  TMyFileStream s;
  WriteProjectHeader(s, type, 0, file.string());
  if (std::string(type) == kFilteringStepProjectType) {
    TFilteringResultsInputRecord r;
    r.StoreData = store;
    r.OutFileName = outFolder + "/original.dat.Filt.dat";
    WriteTFilteringResultsInputArray(s, true, {r});
  } else {
    TPressureToElevationResultsInputRecord r;
    r.StoreData = store;
    r.OutFileName = outFolder + "/original.dat.Conv";
    WriteTPressureToElevationResultsInputArray(s, true, {r});
  }
  WriteFileBytes(file, s.Bytes());
}

}  // namespace

TEST(PostStepRuns, AStepWithoutAUsableRunIsRefusedAtTheStartAndNamedTrulyByTheRun) {
  TempDir dir;
  const std::string out = (dir / "elsewhere").string();  // outside the data file's folder
  fs::create_directories(out);
  fs::create_directories(dir / "data");
  const std::string data = (dir / "data" / "t001.dat").string();
  WriteFileBytes(data, "1 2\n3 4\n");
  const auto P = [&](const char* name) { return (dir / name).string(); };
  const auto ts = IrregularInput("/old/original.dat", 100.0, 1);
  WriteElevationProject(P("ts.MGP"), ts);
  WriteElevationProject(P("ts-stale.MGP"), ts, 0, 0);  // run, then an input changed, then saved
  WriteElevationProject(P("ts-two.MGP"), ts, 0, 2);
  WriteStoreProject(P("filt-off.MGP"), kFilteringStepProjectType, out, false);
  WriteStoreProject(P("filt-on.MGP"), kFilteringStepProjectType, out, true);
  WriteStoreProject(P("conv-off.MGP"), kPressureToElevationStepProjectType, out, false);
  const auto program = [] {
    auto s = Step("/usr/bin/true", post_step::kExternalProgram);
    s.ExeArguments = "[FILENAME]";
    return s;
  }();
  const std::string remedy = "run the analysis once and save the project";

  struct TCase {
    const char* What;
    TDynamicVectorDataAcqPostAnalysisOptions Steps;
    // The start check: the parts of its one text, or none when the series may start.
    std::vector<std::string> Refusal;
    std::size_t RunStep;  // 0-based step whose run text is checked
    std::string RunText;  // part of that step's text (or of the file's early end)
    bool RunEndsFile;     // the text ends the run of the file
  };
  const TCase cases[] = {
      {"analysis saved without a result of its run",
       {Step(P("ts.MGP"), post_step::kElevationIrregular),
        Step(P("ts-stale.MGP"), post_step::kElevationIrregular)},
       {"Step 2 (", P("ts-stale.MGP") + " holds no result of its analysis",
        "changed after its last run", remedy},
       1,
       "Step 2 (Time Series Analysis - Wave Elevations): the step project " + P("ts-stale.MGP") +
           " holds no result",
       true},
      {"analysis of two data files",
       {Step(P("ts-two.MGP"), post_step::kElevationIrregular)},
       {"Step 1 (", P("ts-two.MGP") + " holds the analyses of 2 data files", remedy},
       0,
       "holds the analyses of 2 data files",
       true},
      {"filtering with Store Data off whose output a later step takes",
       {Step(P("filt-off.MGP"), post_step::kFiltering),
        Step(P("ts.MGP"), post_step::kElevationIrregular, 1)},
       {"Step 1 (Filtering): \"Enable Storing of Filtered Data\" is off in the step project " +
            P("filt-off.MGP"),
        "for step 2, which takes its output", remedy},
       0,
       "Step 1 (Filtering): \"Enable Storing of Filtered Data\" is off in the step project " +
           P("filt-off.MGP") + ", so the step writes no data file",
       false},
      {"pressure to elevation with Store Data off whose output a later step takes",
       {Step(P("conv-off.MGP"), post_step::kPressureToElevation), program,
        Step(P("ts.MGP"), post_step::kElevationIrregular, 1)},
       {"Step 1 (Pressure to Elevation): \"Enable Storing of Converted Data\" is off in the step "
        "project " +
            P("conv-off.MGP"),
        "for step 3, which takes its output", remedy},
       0,
       "\"Enable Storing of Converted Data\" is off",
       false},
      // Nothing takes its output: the series may start, and the step fails alone with its cause.
      {"filtering with Store Data off alone",
       {Step(P("filt-off.MGP"), post_step::kFiltering),
        Step(P("ts.MGP"), post_step::kElevationIrregular)},
       {},
       0,
       "\"Enable Storing of Filtered Data\" is off in the step project " + P("filt-off.MGP"),
       false},
      {"usable steps",
       {Step(P("filt-on.MGP"), post_step::kFiltering), program,
        Step(P("ts.MGP"), post_step::kElevationIrregular, 1)},
       {},
       0,
       "Wrote " + out + "/t001.dat.Filt.dat",
       false},
  };

  const TPostStepKinds& built = BuiltPostStepKinds();
  TAcquisitionPostAnalysis service(built, nullptr, [](const TPostProgramLaunch&) { return true; });
  const auto check = service.Service().CheckStepRuns;
  ASSERT_TRUE(check);
  TStubWorkers workers;
  const TPostStepKinds stubs = StubStepKinds(workers);
  for (const auto& c : cases) {
    const auto texts = check(c.Steps);
    if (c.Refusal.empty()) {
      EXPECT_TRUE(texts.empty()) << c.What << ": " << (texts.empty() ? "" : texts[0]);
    } else {
      EXPECT_EQ(texts.size(), 1u) << c.What;
      const std::string text = texts.empty() ? std::string() : texts[0];
      for (const auto& part : c.Refusal) EXPECT_TRUE(Has(text, part)) << c.What << ": " << text;
    }

    // The run of a file, started as the console's --allow-programs starts it.
    auto runner = TPostProcessDataAcquisition::Create(
        c.Steps, stubs, nullptr, [](const TPostProgramLaunch&) { return true; });
    runner->AllowPrograms(CommandLinePostProgramPermit(c.Steps, true, nullptr));
    const TPostFileOutcome outcome = runner->RunPostAnalyses(data);
    std::string text = outcome.Error;
    if (!c.RunEndsFile) {
      ASSERT_TRUE(outcome.Completed) << c.What << ": " << outcome.Error;
      ASSERT_LT(c.RunStep, outcome.Steps.size()) << c.What;
      text = outcome.Steps[c.RunStep].Text;
    } else {
      EXPECT_FALSE(outcome.Completed) << c.What;
    }
    EXPECT_TRUE(Has(text, c.RunText)) << c.What << ": " << text;
    for (const char* wrong : {"0 data files", "was not confirmed", kAllowProgramsOption})
      EXPECT_FALSE(Has(text, wrong)) << c.What << ": " << text;
    // A later step that takes the missing output says so.
    if (!c.Refusal.empty() && !c.RunEndsFile) {
      const auto& last = outcome.Steps.back();
      EXPECT_FALSE(last.Succeeded) << c.What;
      EXPECT_TRUE(Has(last.Text, "takes the output of step 1, which writes no data file"))
          << c.What << ": " << last.Text;
    }
  }
}
