#include "app/built_post_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "analysis/directional/directional_project.h"
#include "analysis/timeseries/timeseries_project.h"
#include "app/post_test_support.h"
#include "automation/post_analysis_project.h"
#include "automation/post_programs.h"
#include "automation/post_runner.h"
#include "datafiles/binary_test_support.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "numeric/linear_wave_theory.h"
#include "processing/filtering_project.h"
#include "processing/modify_project.h"
#include "processing/processing_streams.h"
#include "testing/planted_names.h"
#include "testing/scoped_test_hook.h"
#include "types/atomic_file.h"
#include "types/main_settings.h"
#include "types/number_text.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

// A data file t001.dat and an output folder out/ in a fresh folder.
struct TRun {
  TempDir dir;
  std::string data = (dir / "t001.dat").string();
  std::string out = (dir / "out").string();
  TRun() {
    fs::create_directories(out);
    WriteFileBytes(data, "samples\n");
  }
};

// Sample i of column c (from 1) of the filtering fixture at 50 Hz: a slow sine with a fast one
// on top, offset per column.
double FilteringSample(int i, int c) {
  return 0.1 * c + std::sin(2 * M_PI * 0.5 * i / 50.0) + 0.3 * std::sin(2 * M_PI * 20.0 * i / 50.0);
}

// A Filtering project of one ASCII file of `columns` columns: an average of 51 samples on
// column 2, stored into outFolder (or not stored).
void WriteRealFilteringProject(const fs::path& file, const std::string& outFolder, int columns,
                               bool store) {
  auto r = MovingAverageRecord(columns, 50.0, 2, 51, outFolder + "/original.dat");
  r.FileName = "/old/place/original.dat";
  r.StoreData = store;
  WriteFilteringProject(file, r);
}

std::vector<std::vector<double>> Columns(const std::string& file) {
  std::istringstream in(ReadFileBytes(file));
  std::string line;
  std::vector<std::vector<double>> columns;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double v;
    for (std::size_t c = 0; s >> v; ++c) {
      if (columns.size() <= c) columns.emplace_back();
      columns[c].push_back(v);
    }
  }
  return columns;
}

}  // namespace

TEST(BuiltPostSteps, FilteringStepWritesTheFilteredFileThatTheNextStepReads) {
  TRun t;
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += FloatToStrFixed(FilteringSample(i, 1), 5) + "\t" +
            FloatToStrFixed(FilteringSample(i, 2), 5) + "\t" +
            FloatToStrFixed(FilteringSample(i, 3), 5) + "\r\n";
  WriteFileBytes(t.data, text);
  WriteRealFilteringProject(t.dir / "filt.MGP", t.out, 3, true);
  WriteRealFilteringProject(t.dir / "nostore.MGP", t.out + "/second", 3, false);
  fs::create_directories(t.out + "/second");
  auto exe = Step("/bin/true", post_step::kExternalProgram, 1);
  std::vector<std::vector<std::string>> started;
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Step(t.dir / "filt.MGP", post_step::kFiltering), exe,
      Step(t.dir / "nostore.MGP", post_step::kFiltering)};
  auto runner = TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr,
                                                    [&](const TPostProgramLaunch& l) {
                                                      started.push_back(l.Arguments);
                                                      return true;
                                                    });
  runner->AllowPrograms(PermitPostPrograms(steps));
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Completed) << r.Error;
  ASSERT_EQ(r.Steps.size(), 3u);
  const std::string filtered = t.out + "/t001.dat.Filt.dat";
  EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
  EXPECT_EQ(r.Steps[0].Output, filtered);
  // The program of step 2 is handed the filtered file.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::vector<std::string>{filtered});
  // Column 2 is the centred average of 51 samples; columns 1 and 3 are copied.
  const auto in = Columns(t.data);
  const auto out = Columns(filtered);
  ASSERT_EQ(out.size(), 3u);
  ASSERT_EQ(out[1].size(), in[1].size());
  for (int c : {0, 2})
    for (std::size_t i = 0; i < in[c].size(); ++i) EXPECT_NEAR(out[c][i], in[c][i], 1e-9);
  for (std::size_t i = 25; i + 25 < in[1].size(); ++i) {
    double sum = 0.0;
    for (std::size_t k = i - 25; k <= i + 25; ++k) sum += in[1][k];
    EXPECT_NEAR(out[1][i], sum / 51.0, 2e-5) << "sample " << i;
  }
  // A Filtering project that stores nothing fails its step instead of naming a missing file.
  EXPECT_FALSE(r.Steps[2].Succeeded);
  EXPECT_NE(r.Steps[2].Text.find("\"Enable Storing of Filtered Data\" is off in the step project"),
            std::string::npos)
      << r.Steps[2].Text;
  EXPECT_FALSE(fs::exists(t.out + "/second/t001.dat.Filt.dat"));
}

namespace {

constexpr double kPressureFs = 100.0, kPressureDepth = 0.6, kTransducer = 0.1;

// Column 1 a ramp, column 2 the pressure (Pa) 0.1 m above the bed under a linear wave of
// amplitude a on an exact FFT line of 4096 samples in 0.6 m of water.
std::string PressureRecordText(double a) {
  const double g = GravityAcc.load(), rho = 1000.0;
  const double f = 20.0 * kPressureFs / 4096.0;
  const double k = 2.0 * M_PI / LinearWaveLength(1.0 / f, kPressureDepth);
  const double kp = std::cosh(k * kTransducer) / std::cosh(k * kPressureDepth);
  std::string text;
  for (int i = 0; i < 4096; ++i) {
    const double p = rho * g * (kPressureDepth - kTransducer) +
                     rho * g * a * kp * std::cos(2 * M_PI * f * i / kPressureFs);
    // The time column gives the rate the signal was made with (the step projects' rate).
    text += FloatToStrFixed(i / kPressureFs, 4) + "\t" + FloatToStrFixed(p, 4) + "\r\n";
  }
  return text;
}

void WriteRealModifyProject(const fs::path& file) {
  TMyFileStream s;
  WriteProjectHeader(s, "Modify Signals", 0, file.string());
  TModifySignalResultsInputRecord r;
  r.FileName = "/old/place/original.dat";
  r.DataFileOutExtension = ".mod.dat";
  r.FormatDataFile = "ASCII";
  r.Gauge1ChannelNo = {1, 2};
  r.Gauge1CalibFunction = {"X", "X"};
  r.Offset = {0.0, 0.0};
  r.SampleFreq = kPressureFs;
  r.ModificationFunction = "3*X1+X2/1000";
  WriteTModifySignalResultsInputArray(s, {r});
  WriteFileBytes(file, s.Bytes());
}

void WriteRealPressureProject(const fs::path& file, const std::string& outFolder, bool store) {
  TMyFileStream s;
  WriteProjectHeader(s, "Convert Pressure to Elevation", 0, file.string());
  TPressureToElevationResultsInputRecord r;
  r.FileName = "/old/place/original.dat";
  r.FormatDataFile = "ASCII";
  r.TotalChanNo = 2;
  r.Gauge1ChannelNo = {2};
  r.Gauge1CalibFunction = {"X"};
  r.Offset = {0.0};
  r.SampleFreq = kPressureFs;
  r.PresConvDensity = 1000.0;
  r.ElevationPressure = {kTransducer};
  r.AutomaticWaterDepth = true;
  r.WaterDepth = {0.0};
  r.PresConvCutOffHValue = 10.0;
  r.DoPresConvCutOff = true;
  r.StoreData = store;
  r.OutFileName = outFolder + "/original.dat";
  WriteTPressureToElevationResultsInputArray(s, true, {r});
  WriteFileBytes(file, s.Bytes());
}

// The amplitude of the wave of `period` samples, projected over whole periods in the middle.
double MiddleAmplitude(const std::vector<double>& row, double period = 204.8, int periods = 15) {
  const auto length = static_cast<std::size_t>(std::llround(period * periods));
  const std::size_t start = (row.size() - length) / 2;
  double c = 0.0, s = 0.0;
  for (std::size_t i = start; i < start + length; ++i) {
    const double phase = 2.0 * M_PI * static_cast<double>(i) / period;
    c += row[i] * std::cos(phase);
    s += row[i] * std::sin(phase);
  }
  return 2.0 / static_cast<double>(length) * std::hypot(c, s);
}

}  // namespace

TEST(BuiltPostSteps, ModifyAndPressureStepsWriteTheirFilesWithTheLandedWorkers) {
  TRun t;
  WriteFileBytes(t.data, PressureRecordText(0.05));
  WriteRealModifyProject(t.dir / "mod.MGP");
  WriteRealPressureProject(t.dir / "p2e.MGP", t.out, true);
  WriteRealPressureProject(t.dir / "nostore.MGP", t.out + "/second", false);
  fs::create_directories(t.out + "/second");
  auto runner = TPostProcessDataAcquisition::Create(
      {Step(t.dir / "mod.MGP", post_step::kModifySignals),
       Step(t.dir / "p2e.MGP", post_step::kPressureToElevation),
       Step(t.dir / "nostore.MGP", post_step::kPressureToElevation)},
      BuiltPostStepKinds(), nullptr, [](const TPostProgramLaunch&) { return true; });
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Completed) << r.Error;
  ASSERT_EQ(r.Steps.size(), 3u);

  // Modify Signals: the function of both channels, one new signal after the header.
  EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
  EXPECT_EQ(r.Steps[0].Output, t.data + ".mod.dat");
  const auto in = Columns(t.data);
  std::istringstream modified(ReadFileBytes(t.data + ".mod.dat"));
  std::string line;
  for (int i = 0; i < 16; ++i) std::getline(modified, line);
  std::vector<double> signal;
  for (double v; modified >> v;) signal.push_back(v);
  ASSERT_FALSE(signal.empty());
  // A time column may lead each line: take the last value of every line.
  const std::size_t perLine = signal.size() / in[0].size();
  ASSERT_EQ(signal.size(), perLine * in[0].size());
  for (std::size_t i = 0; i < in[0].size(); i += 97)
    EXPECT_NEAR(signal[i * perLine + perLine - 1], 3 * in[0][i] + in[1][i] / 1000, 1e-4) << i;

  // Pressure to Elevation: the wave's amplitude back from its pressure, named after the file.
  const std::string converted = t.out + "/t001.dat.Conv";
  EXPECT_TRUE(r.Steps[1].Succeeded) << r.Steps[1].Text;
  EXPECT_EQ(r.Steps[1].Output, converted);
  const auto eta = Columns(converted);
  ASSERT_EQ(eta.size(), 1u);
  ASSERT_EQ(eta[0].size(), 4096u);
  EXPECT_NEAR(MiddleAmplitude(eta[0]), 0.05, 0.01 * 0.05);

  // A project that stores nothing fails its step instead of naming a missing file.
  EXPECT_FALSE(r.Steps[2].Succeeded);
  EXPECT_NE(r.Steps[2].Text.find("\"Enable Storing of Converted Data\" is off in the step project"),
            std::string::npos)
      << r.Steps[2].Text;
  EXPECT_FALSE(fs::exists(t.out + "/second/t001.dat.Conv"));
}

// Every stored kind of step has its kind in the program's table, and each kind takes the project
// type its component saves (a kind missing here would fail every such step as unknown).
TEST(BuiltPostSteps, EveryStepKindTakesTheProjectItsComponentSaves) {
  // The reflection and pressure headers declare names that clash with the others here: their
  // type strings are spelled out.
  constexpr const char* kReflectionProjectName = "Reflection";
  constexpr const char* kPressureProjectType = "Convert Pressure to Elevation";
  const struct {
    std::int32_t Type;
    const char* Project;
    std::vector<std::int32_t> DataTypes;  // of a time series project
  } cases[] = {
      {post_step::kExternalProgram, "", {}},
      {post_step::kElevationIrregular, kTimeSeriesProjectName, {0, 1}},
      {post_step::kElevationRegular, kTimeSeriesProjectName, {0, 1}},
      {post_step::kForces, kTimeSeriesProjectName, {2}},
      {post_step::kForcesAndMoments, kTimeSeriesProjectName, {3}},
      {post_step::kRunUpDown, kTimeSeriesProjectName, {4}},
      {post_step::kReflectionIrregular, kReflectionProjectName, {}},
      {post_step::kReflectionRegular, kReflectionProjectName, {}},
      {post_step::kWaveAnalysis3D, kDirectionalComponentName, {}},
      {post_step::kModifySignals, kModifySignalsProjectType, {}},
      {post_step::kFiltering, kFilteringProjectType, {}},
      {post_step::kPressureToElevation, kPressureProjectType, {}},
  };
  const TPostStepKinds& kinds = BuiltPostStepKinds();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    const TPostStepKind* kind = kinds.Find(c.Type);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->ProjectType, c.Project);
    EXPECT_EQ(static_cast<bool>(kind->DataTypeFits), !c.DataTypes.empty());
    if (kind->DataTypeFits)
      for (std::int32_t t = -1; t <= 5; ++t)
        EXPECT_EQ(kind->DataTypeFits(t),
                  std::find(c.DataTypes.begin(), c.DataTypes.end(), t) != c.DataTypes.end())
            << "data type " << t;
  }
  EXPECT_EQ(kinds.Find(11), nullptr);
  EXPECT_EQ(kinds.Find(-2), nullptr);
}

namespace {

// A KVX set t001.kvx of two channels at 50 Hz in Folder, and a Filtering project (an average of
// 5 samples on channel 2) that stores into OutFolder.
void WriteKVXFilteringFixture(const fs::path& folder, const fs::path& project,
                              const std::string& outFolder) {
  TDynamicMatrix rows(2, TDynamicVector(300));
  for (int i = 0; i < 300; ++i) {
    rows[0][i] = FilteringSample(i, 1) / 4.0;
    rows[1][i] = FilteringSample(i, 2) / 4.0;
  }
  const TDataFileTestParameters p = marelog::testing::WriteKVXSetOf(folder / "t001.kvx", rows);
  auto r = MovingAverageRecord(p.TotalChanNo, 50.0, 2, 5, outFolder + "/original.kvx");
  r.FileName = "/old/place/original.kvx";
  r.FormatDataFile = "BinaerGWK16BitMarelog";
  r.Channel = p.Channel;
  WriteFilteringProject(project, r);
}

std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = ReadFileBytes(e.path());
  return files;
}

}  // namespace

// A Filtering step writes its KVX set (a file per channel, then the header) into data/out. The
// folder, or the data folder above it, is renamed and replaced by a link to a folder outside at
// a given moment of the writes (a test hook of the writers): no byte lands outside and no file
// there is replaced; the whole set is in the folder that was checked; the step fails, saying
// that its folder was replaced, so that no later step reads what the name now stands for.
TEST(BuiltPostSteps, AnOutputFolderSwappedForALinkDuringTheStepDoesNotRedirectIt) {
  // The set a run without a swap writes: the names and bytes every case must find.
  std::map<std::string, std::string> set;
  {
    TempDir root;
    fs::create_directories(root / "data" / "out");
    WriteKVXFilteringFixture(root / "data", root / "filt.MGP", (root / "data" / "out").string());
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Step(root / "filt.MGP", post_step::kFiltering)};
    auto runner = TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr, {});
    const auto r = runner->RunPostAnalyses((root / "data" / "t001.kvx").string());
    ASSERT_TRUE(r.Completed) << r.Error;
    ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
    set = FilesOf(root / "data" / "out");
    ASSERT_EQ(set.size(), 3u) << "two channel files and the header";
  }
  struct TCase {
    const char* Name;
    TAtomicWriterStage Stage;
    int Event;  // of that stage in the step, from 0
    bool DataFolder;
  };
  const TCase cases[] = {
      {"before the first write", TAtomicWriterStage::FolderOpened, 0, false},
      // The set's files are written one after the other, then renamed together.
      {"after the first file of the set is written", TAtomicWriterStage::FolderOpened, 1, false},
      {"between a temporary file and its rename", TAtomicWriterStage::BeforeRename, 0, false},
      {"the data folder, after the first file of the set is written",
       TAtomicWriterStage::FolderOpened, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir root;
    const fs::path data = root / "data", out = data / "out", outside = root / "outside";
    fs::create_directories(out);
    fs::create_directories(outside / "out");
    WriteKVXFilteringFixture(data, root / "filt.MGP", out.string());
    // The user's files outside, of the names the step writes.
    for (const auto& [name, bytes] : set) {
      WriteFileBytes(outside / name, "user's " + name);
      WriteFileBytes(outside / "out" / name, "user's out/" + name);
    }
    const auto before = TreeSnapshot(outside);
    int events = 0;
    bool swapped = false;
    const TScopedTestHook hook(AtomicWriterTestHook(),
                               [&](TAtomicWriterStage stage, const fs::path&) {
                                 if (stage != c.Stage || swapped || events++ != c.Event) return;
                                 const fs::path name = c.DataFolder ? data : out;
                                 fs::rename(name, name.string() + ".moved");
                                 fs::create_symlink(outside, name);
                                 swapped = true;
                               });
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Step(root / "filt.MGP", post_step::kFiltering)};
    auto runner = TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr, {});
    const auto r = runner->RunPostAnalyses((data / "t001.kvx").string());
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(r.Completed) << r.Error;
    EXPECT_EQ(TreeSnapshot(outside), before) << "nothing outside changed";
    const fs::path kept = c.DataFolder ? root / "data.moved" / "out" : data / "out.moved";
    // The whole set is in the folder that was checked (the header states the time it was made).
    const auto keptFiles = FilesOf(kept);
    EXPECT_EQ(keptFiles.size(), set.size());
    for (const auto& [name, bytes] : set) {
      SCOPED_TRACE(name);
      if (keptFiles.count(name) == 0)
        ADD_FAILURE() << "missing";
      else if (fs::path(name).extension() == ".kvx")
        EXPECT_NE(keptFiles.at(name).find("Number of Channels"), std::string::npos);
      else
        EXPECT_EQ(keptFiles.at(name), bytes);
    }
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_NE(r.Steps[0].Text.find("the folder " + out.string() +
                                   " was replaced while the step wrote into it; its files are "
                                   "in the folder it was before"),
              std::string::npos)
        << r.Steps[0].Text;
  }
}

// While a Filtering step writes out/t001.dat.Filt.dat, the user saves (on a thread of the
// windows, not the step's) through links named like the output: each save updates the file its
// link names, as any save through a link does.
TEST(BuiltPostSteps, TheUsersSavesThroughLinksNamedLikeTheOutputDuringAStepAreNotRefused) {
  TRun t;
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += FloatToStrFixed(FilteringSample(i, 1), 5) + "\t" +
            FloatToStrFixed(FilteringSample(i, 2), 5) + "\r\n";
  WriteFileBytes(t.data, text);
  WriteRealFilteringProject(t.dir / "filt.MGP", t.out, 2, true);
  const fs::path outside = t.dir / "outside";
  fs::create_directories(outside);
  const std::vector<std::string> names = {"t001.dat.Filt_2.dat", "t001.dat.Filt notes.txt",
                                          "t001.dat.Filtx/report.txt"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const fs::path link = fs::path(t.out) / names[i];
    fs::create_directories(link.parent_path());
    WriteFileBytes(outside / std::to_string(i), "before");
    fs::create_symlink(outside / std::to_string(i), link);
  }
  std::vector<std::string> messages;
  bool saved = false;
  const TScopedTestHook hook(AtomicWriterTestHook(),
                             [&](TAtomicWriterStage stage, const fs::path& target) {
                               if (saved || stage != TAtomicWriterStage::FolderOpened ||
                                   target.filename() != "t001.dat.Filt.dat")
                                 return;
                               saved = true;
                               std::thread user([&] {
                                 for (const std::string& name : names) {
                                   try {
                                     WriteFileAtomically(fs::path(t.out) / name, "the user's save");
                                     messages.emplace_back();
                                   } catch (const std::exception& e) {
                                     messages.emplace_back(e.what());
                                   }
                                 }
                               });
                               user.join();
                             });
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Step(t.dir / "filt.MGP", post_step::kFiltering)};
  auto runner = TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr, {});
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(saved) << "the step wrote its file";
  EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
  EXPECT_EQ(messages, std::vector<std::string>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadFileBytes(outside / std::to_string(i)), "the user's save") << names[i];
}
