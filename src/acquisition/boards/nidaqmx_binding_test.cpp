/*
 * Exercises the run-time binding against simulated libraries whose paths come in as macros, so no
 * hardware is needed. The fixture writes a device description into a temporary folder, publishes
 * its path in the environment and names the library; a test then loads the binding, calls the ni
 * wrappers and converts the filled buffers with the NIBufferTo functions. Extra SimDAQmx exports,
 * looked up directly in the loaded library, reload the devices, move the clock and inject
 * failures. The binding's state is global, so teardown brings the load count back to 0. The
 * converter tests touch no library and do without the fixture.
 */
#include "acquisition/boards/nidaqmx_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kDevices = R"(
device Dev1
product PCIe-6321
serial 20191212
ai Dev1/ai0 Dev1/ai1 Dev1/ai2
terminals Dev1/ai0 10083 10078 10106 12529
terminals Dev1/ai1 10083 10106
terminals Dev1/ai2 10106
ai_voltage_ranges -10 10 -5 5 -1 1
ai_current_ranges -0.02 0.02
ai_cutoffs 100 1000
ai_min_rate 0.5
ai_max_rate 250000
ai_resolution 16
ao Dev1/ao0
ao_voltage_ranges -10 10
di_ports Dev1/port0
di_lines Dev1/port0/line0 Dev1/port0/line1
do_ports Dev1/port1
do_lines Dev1/port1/line0
port_width Dev1/port0 2
signal Dev1/ai0 0.25 2 10
signal Dev1/ai1 1.5 0 0
input Dev1/port0/line1 1
device Dev2
product USB-6009
ai Dev2/ai0
ai_voltage_ranges -10 10
)";

// Loads and unloads the binding around each test, with the simulated library and its devices.
class NIDAQmxTest : public ::testing::Test {
 protected:
  // Only names the library and leaves the loading to the test, which may first choose another
  // file, as the tests of refused, copied and older libraries do.
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("marelog_ni_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    deviceFile_ = folder_ / "devices.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a library reads it.
    std::ofstream(deviceFile_) << kDevices;
    ::setenv("MARELOG_SIMULATED_NIDAQMX_DEVICES", deviceFile_.c_str(), 1);
    SetNIDAQmxLibraryFile(MARELOG_SIMULATED_NIDAQMX);
  }
  // A failed ASSERT leaves a test early with its loads still counted; the loop undoes however many
  // there are, so the next test starts from a count of 0.
  void TearDown() override {
    while (NIDAQmxLoadCount > 0) UnloadNIDAQmx();
    // Drops a path that may point into the folder removed below.
    SetNIDAQmxLibraryFile("");
    // With an error code, remove_all reports a failure in ec and does not throw, so a folder that
    // cannot be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // Finds a control export of the loaded library, so it is called after a load. The cast is
  // unchecked: F has to be the exact function pointer type of the export, and a name that is not
  // exported gives null.
  template <typename F>
  F Control(const char* name) {
    return reinterpret_cast<F>(dlsym(NIDAQmxLibHandle, name));
  }
  // Loads the simulated library and rereads its devices.
  void LoadSimulated() {
    // The reload makes the device state come from this test's file, whatever the library had read
    // before; 0 means that the file was accepted.
    LoadNIDAQmx();
    ASSERT_TRUE(NIDAQmxLoaded);
    ASSERT_EQ(Control<std::int32_t (*)()>("SimDAQmxReload")(), 0);
  }
  // Simulated time moves by request, so the number of acquired samples is exactly step times rate
  // and no test has to sleep.
  void Advance(double seconds) { Control<void (*)(double)>("SimDAQmxAdvanceClock")(seconds); }
  std::string ErrorText(std::int32_t code) {
    std::string text;
    GetNIDAQmxErrorString(code, text);
    return text;
  }

  // The device file's path is kept because a test appends a line to it later and reloads.
  fs::path folder_, deviceFile_;
};

// The simulated library is planted in the working folder under both names, so the relative
// settings fail by refusal and not because the file is missing. The empty setting goes to the
// system linker's paths, so this case supposes a machine without the vendor library there.
TEST_F(NIDAQmxTest, MissingOrRefusedLibraryStaysUnloadedWithoutAMessage) {
  fs::copy_file(MARELOG_SIMULATED_NIDAQMX, folder_ / "libsim.so");
  fs::copy_file(MARELOG_SIMULATED_NIDAQMX, folder_ / kNIDAQmxDefaultLibrary);
  // The working folder belongs to the whole process; it is put back after the loop, before
  // teardown removes the temporary folder.
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  // Relative names, also of files that exist here, and an empty setting that would find only
  // the file planted in the working folder.
  for (const std::string& file :
       {std::string("/nonexistent/libnidaqmx.so"), std::string("libsim.so"),
        std::string("./libsim.so"), std::string(kNIDAQmxDefaultLibrary), std::string()}) {
    SetNIDAQmxLibraryFile(file);
    EXPECT_NO_THROW(LoadNIDAQmx());
    EXPECT_FALSE(NIDAQmxLoaded) << "'" << file << "'";
    EXPECT_EQ(NIDAQmxLibHandle, nullptr);
    // A failed load counts too, so a caller pairs each load with an unload without asking whether
    // it succeeded.
    EXPECT_EQ(NIDAQmxLoadCount, 1);
    UnloadNIDAQmx();
    EXPECT_EQ(NIDAQmxLoadCount, 0);
  }
  fs::current_path(before);
  // Unbound calls fail cleanly, with the function's name.
  TNITaskHandle task = nullptr;
  EXPECT_EQ(ni::CreateTask("", &task), kNIDAQmxNotAvailable);
  // The text names the last unbound call on this thread, so it is fetched directly after the
  // failing CreateTask.
  EXPECT_EQ(ErrorText(kNIDAQmxNotAvailable),
            "Function DAQmxCreateTask is not available in the loaded NI-DAQmx library");
  // An ordinary code is looked up through DAQmxGetErrorString, which is itself unbound here, so
  // the text names that function.
  EXPECT_EQ(ErrorText(-200279),
            "Function DAQmxGetErrorString is not available in the loaded NI-DAQmx library");
  UnloadNIDAQmx();  // more unloads than loads keep the count at 0
  EXPECT_EQ(NIDAQmxLoadCount, 0);
}

// Two loads need two unloads: going from 2 to 1 keeps the handle and the entries, going from 1 to
// 0 releases the library and sets them to null.
TEST_F(NIDAQmxTest, LoadsAreCounted) {
  // The absolute path of the copy loads: only relative names are refused.
  fs::copy_file(MARELOG_SIMULATED_NIDAQMX, folder_ / "libsim.so");
  SetNIDAQmxLibraryFile((folder_ / "libsim.so").string());
  LoadNIDAQmx();
  LoadNIDAQmx();
  EXPECT_EQ(NIDAQmxLoadCount, 2);
  EXPECT_TRUE(NIDAQmxLoaded);
  EXPECT_NE(DAQmxCreateTask, nullptr);
  UnloadNIDAQmx();
  EXPECT_TRUE(NIDAQmxLoaded);
  EXPECT_NE(NIDAQmxLibHandle, nullptr);
  UnloadNIDAQmx();
  EXPECT_FALSE(NIDAQmxLoaded);
  EXPECT_EQ(NIDAQmxLibHandle, nullptr);
  // Nothing points into the released library.
  EXPECT_EQ(DAQmxCreateTask, nullptr);
  char names[64];
  EXPECT_EQ(ni::GetSysDevNames(names, sizeof names), kNIDAQmxNotAvailable);
}

// Binding is decided per function: one absent export leaves just its own entry null, while the
// library counts as loaded and the other calls work.
TEST_F(NIDAQmxTest, AnOlderLibraryLacksOneCallWhoseWrapperFailsCleanly) {
  SetNIDAQmxLibraryFile(MARELOG_SIMULATED_NIDAQMX_OLDER);
  LoadSimulated();
  EXPECT_EQ(DAQmxGetDevAICurrentRngs, nullptr);
  EXPECT_NE(DAQmxGetDevAIVoltageRngs, nullptr);
  // The zeros end the list of ranges: three pairs fill indexes 0 to 5, and the pair at 6 and 7 is
  // (0, 0), so 3 ranges come out.
  TNINumberBuffer values{};
  EXPECT_EQ(ni::GetDevAICurrentRngs("Dev1", values.data(), kNIBufferSize), kNIDAQmxNotAvailable);
  EXPECT_EQ(ErrorText(kNIDAQmxNotAvailable),
            "Function DAQmxGetDevAICurrentRngs is not available in the loaded NI-DAQmx library");
  EXPECT_EQ(ni::GetDevAIVoltageRngs("Dev1", values.data(), kNIBufferSize), 0);
  RangesArray ranges;
  NIBufferToRangesArray(values, ranges);
  EXPECT_EQ(ranges.size(), 3u);
}

TEST(NIBufferConversion, ListsRangesAndCutoffs) {
  // The buffer starts zeroed, so the copied text is ended by a NUL as long as it is shorter than
  // the buffer.
  const auto text = [](const std::string& s) {
    TNITextBuffer b{};
    std::copy(s.begin(), s.end(), b.begin());
    return b;
  };
  struct TListCase {
    std::string text;
    TDynamicVectorString items;
  };
  // An empty text gives no items, not one empty item. In "x, , y" the two separators touch, so the
  // item between them is empty and is kept.
  for (const TListCase& c :
       {TListCase{"Dev1, Dev2, Dev3", {"Dev1", "Dev2", "Dev3"}}, TListCase{"a,b", {"a,b"}},
        TListCase{"", {}}, TListCase{"Dev1/ai0", {"Dev1/ai0"}},
        TListCase{"x, , y", {"x", "", "y"}}}) {
    // The old entry shows that the conversion replaces the list and does not append to it.
    TDynamicVectorString list{"stale"};
    NIBufferToStringList(text(c.text), list);
    EXPECT_EQ(list, c.items) << c.text;
  }
  // 8-bit names are Windows-1252.
  std::string s;
  NIBufferToString(text("Ger\xE4t"), s);
  // Byte E4 is U+00E4 in Windows-1252, which takes the two bytes C3 A4 in UTF-8.
  EXPECT_EQ(s, "Ger\xC3\xA4t");

  TNINumberBuffer r{};
  // The pair (0, 5) is kept because just one of its values is 0; (0, 0) ends the list, so (1, 2)
  // behind it is not reached.
  const double pairs[] = {0, 5, -10, 10, 0, 0, 1, 2};
  std::copy(std::begin(pairs), std::end(pairs), r.begin());
  RangesArray ranges;
  NIBufferToRangesArray(r, ranges);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].LowerBound, 0.0);
  EXPECT_EQ(ranges[0].UpperBound, 5.0);
  EXPECT_EQ(ranges[1].LowerBound, -10.0);
  EXPECT_EQ(ranges[1].UpperBound, 10.0);

  TNINumberBuffer f{};
  f[0] = 100, f[1] = 1000;
  TDynamicVector cutoffs;
  NIBufferToDynamicVector(f, cutoffs);
  // The leading 0 is added by the conversion; 100 and 1000 follow, and the 0 at index 2 ends the
  // list.
  EXPECT_EQ(cutoffs, (TDynamicVector{0, 100, 1000}));
}

// Without a NUL or a zero the buffer's size is the one limit: 32001 characters make a single item,
// and 32001 numbers make 16000 pairs.
TEST(NIBufferConversion, FullBuffersWithoutTerminatorStopAtTheEnd) {
  TNITextBuffer text;
  text.fill('a');
  std::string s;
  NIBufferToString(text, s);
  EXPECT_EQ(s.size(), kNIBufferSize);
  TDynamicVectorString list;
  NIBufferToStringList(text, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].size(), kNIBufferSize);

  TNINumberBuffer numbers;
  numbers.fill(1.5);
  RangesArray ranges;
  NIBufferToRangesArray(numbers, ranges);
  EXPECT_EQ(ranges.size(), kNIBufferSize / 2);  // the odd last value is no pair
  TDynamicVector vector;
  NIBufferToDynamicVector(numbers, vector);
  // All 32001 values plus the leading 0 make 32002.
  EXPECT_EQ(vector.size(), kNIBufferSize + 1);
}

TEST_F(NIDAQmxTest, LongErrorTextIsCutAtTheBuffer) {
  LoadSimulated();
  // The simulated library fills the whole buffer without a terminator for this code.
  const std::string text = ErrorText(77777);
  // The exact length together with the check for x shows that neither fewer bytes nor bytes from
  // behind the buffer are taken.
  EXPECT_EQ(text.size(), 4999u);
  EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
}

TEST_F(NIDAQmxTest, DetectionOfDevicesAndCapabilities) {
  LoadSimulated();
  TNITextBuffer text{};
  ASSERT_EQ(ni::GetSysDevNames(text.data(), kNIBufferSize), 0);
  TDynamicVectorString devices;
  NIBufferToStringList(text, devices);
  EXPECT_EQ(devices, (TDynamicVectorString{"Dev1", "Dev2"}));

  text.fill('\0');
  ASSERT_EQ(ni::GetDevProductType("Dev1", text.data(), kNIBufferSize), 0);
  std::string product;
  NIBufferToString(text, product);
  EXPECT_EQ(product, "PCIe-6321");
  std::uint32_t serial = 0;
  EXPECT_EQ(ni::GetDevSerialNum("Dev1", &serial), 0);
  EXPECT_EQ(serial, 20191212u);

  text.fill('\0');
  ASSERT_EQ(ni::GetDevAIPhysicalChans("Dev1", text.data(), kNIBufferSize), 0);
  TDynamicVectorString channels;
  NIBufferToStringList(text, channels);
  EXPECT_EQ(channels, (TDynamicVectorString{"Dev1/ai0", "Dev1/ai1", "Dev1/ai2"}));

  TNINumberBuffer numbers{};
  ASSERT_EQ(ni::GetDevAILowpassCutoffFreqDiscreteVals("Dev1", numbers.data(), kNIBufferSize), 0);
  TDynamicVector cutoffs;
  NIBufferToDynamicVector(numbers, cutoffs);
  EXPECT_EQ(cutoffs, (TDynamicVector{0, 100, 1000}));
  // A reused number buffer is zeroed first, since a value left behind the new list would be read
  // as part of it.
  numbers.fill(0.0);
  ASSERT_EQ(ni::GetDevAICurrentRngs("Dev1", numbers.data(), kNIBufferSize), 0);
  RangesArray current;
  NIBufferToRangesArray(numbers, current);
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0].UpperBound, 0.02);

  double rate = 0.0;
  EXPECT_EQ(ni::GetDevAIMaxSingleChanRate("Dev1", &rate), 0);
  EXPECT_EQ(rate, 250000.0);
  std::uint32_t width = 0;
  EXPECT_EQ(ni::GetPhysicalChanDIPortWidth("Dev1/port0", &width), 0);
  EXPECT_EQ(width, 2u);
  // Dev9 is not in the device description, so the query has to return an error.
  EXPECT_LT(ni::GetDevProductType("Dev9", text.data(), kNIBufferSize), 0);
}

// Whether a channel supports a terminal configuration is found by trying to create a voltage
// channel with it. The flags follow the order of configs: Dev1/ai1 lists 10083 and 10106, which
// gives true, false, true, false.
TEST_F(NIDAQmxTest, TerminalConfigurationProbe) {
  LoadSimulated();
  const std::int32_t configs[] = {nidaqmx::Val_RSE, nidaqmx::Val_NRSE, nidaqmx::Val_Diff,
                                  nidaqmx::Val_PseudoDiff};
  struct TCase {
    const char* channel;
    std::vector<bool> supported;
  };
  for (const TCase& c :
       {TCase{"Dev1/ai0", {true, true, true, true}}, TCase{"Dev1/ai1", {true, false, true, false}},
        TCase{"Dev1/ai2", {false, false, true, false}}}) {
    for (int i = 0; i < 4; ++i) {
      TNITaskHandle task = nullptr;
      // A fresh task per attempt keeps a channel created earlier from influencing the next result.
      ASSERT_EQ(ni::CreateTask("", &task), 0);
      const std::int32_t status = ni::CreateAIVoltageChan(task, c.channel, "", configs[i], -10.0,
                                                          10.0, nidaqmx::Val_Volts, nullptr);
      EXPECT_EQ(status == 0, c.supported[i]) << c.channel << " " << configs[i];
      EXPECT_EQ(ni::ClearTask(task), 0);
    }
  }
  // A range the device cannot measure is refused.
  TNITaskHandle task = nullptr;
  ASSERT_EQ(ni::CreateTask("", &task), 0);
  // RSE is supported on this channel, so the refusal comes from the limits: the widest range of
  // Dev1 is -10 to 10.
  EXPECT_LT(ni::CreateAIVoltageChan(task, "Dev1/ai0", "", nidaqmx::Val_RSE, -20.0, 20.0,
                                    nidaqmx::Val_Volts, nullptr),
            0);
  EXPECT_EQ(ni::ClearTask(task), 0);
  // Tasks whose channel was refused must be cleared as well; the count proves that none was left
  // open.
  EXPECT_EQ(Control<std::int32_t (*)()>("SimDAQmxOpenTasks")(), 0);
}

TEST_F(NIDAQmxTest, OnDemandReadsAndWrites) {
  LoadSimulated();
  TNITaskHandle task = nullptr;
  ASSERT_EQ(ni::CreateTask("", &task), 0);
  ASSERT_EQ(ni::CreateAIVoltageChan(task, "Dev1/ai1", "", nidaqmx::Val_RSE, -5.0, 5.0,
                                    nidaqmx::Val_Volts, nullptr),
            0);
  double value = 0.0;
  EXPECT_EQ(ni::ReadAnalogScalarF64(task, 5.0, &value, nullptr), 0);
  // The signal of Dev1/ai1 has amplitude 0, so the value is its offset of 1.5 at whatever time it
  // is read.
  EXPECT_DOUBLE_EQ(value, 1.5);
  double resolution = 0.0;
  EXPECT_EQ(ni::GetAIResolution(task, "Dev1/ai1", &resolution), 0);
  EXPECT_EQ(resolution, 16.0);
  EXPECT_EQ(ni::SetAILowpassEnable(task, "Dev1/ai1", 1), 0);
  EXPECT_EQ(ni::SetAILowpassCutoffFreq(task, "Dev1/ai1", 1000.0), 0);
  // Cutoffs are discrete: 1000 is in the device's list, 300 lies between its entries 100 and 1000
  // and is refused.
  EXPECT_LT(ni::SetAILowpassCutoffFreq(task, "Dev1/ai1", 300.0), 0);
  EXPECT_EQ(ni::ClearTask(task), 0);

  ASSERT_EQ(ni::CreateTask("", &task), 0);
  ASSERT_EQ(ni::CreateDIChan(task, "Dev1/port0/line0, Dev1/port0/line1", "", 0), 0);
  // The 9s show that both bytes are really written: line0 has no input entry and reads 0, line1 is
  // set to 1.
  std::uint8_t lines[2] = {9, 9};
  std::int32_t read = 0, bytes = 0;
  EXPECT_EQ(ni::ReadDigitalLines(task, 1, 5.0, 1, lines, 2, &read, &bytes, nullptr), 0);
  EXPECT_EQ(lines[0], 0);
  EXPECT_EQ(lines[1], 1);
  EXPECT_EQ(ni::ClearTask(task), 0);

  ASSERT_EQ(ni::CreateTask("", &task), 0);
  ASSERT_EQ(ni::CreateAOVoltageChan(task, "Dev1/ao0", "", -10.0, 10.0, nidaqmx::Val_Volts, nullptr),
            0);
  // The second argument starts the task automatically, so no StartTask is needed before the write.
  EXPECT_EQ(ni::WriteAnalogScalarF64(task, 1, 0.5, 3.25, nullptr), 0);
  EXPECT_EQ(Control<double (*)(const char*)>("SimDAQmxOutput")("Dev1/ao0"), 3.25);
  EXPECT_EQ(ni::ClearTask(task), 0);
}

TEST_F(NIDAQmxTest, ContinuousReadsOnTheManualClock) {
  LoadSimulated();
  constexpr double kRate = 1000.0;
  TNITaskHandle task = nullptr;
  ASSERT_EQ(ni::CreateTask("", &task), 0);
  ASSERT_EQ(ni::CreateAIVoltageChan(task, "Dev1/ai0, Dev1/ai1", "", nidaqmx::Val_RSE, -10.0, 10.0,
                                    nidaqmx::Val_Volts, nullptr),
            0);
  ASSERT_EQ(
      ni::CfgSampClkTiming(task, nullptr, kRate, nidaqmx::Val_Rising, nidaqmx::Val_ContSamps, 0),
      0);
  // At 1000 samples per second a buffer of 300 samples per channel holds 0.3 s. The steps of 0.1 s
  // and 0.05 s fit; the later one of 0.4 s leaves 400 pending and overruns it.
  ASSERT_EQ(ni::CfgInputBuffer(task, 300), 0);
  ASSERT_EQ(ni::StartTask(task), 0);
  std::vector<double> data(2000);
  // Starts at -1 so that the 0 below must have been written by the call.
  std::int32_t read = -1;
  EXPECT_EQ(ni::ReadAnalogF64(task, -1, 1.0, 1, data.data(), 2000, &read, nullptr), 0);
  EXPECT_EQ(read, 0);  // nothing acquired yet
  // ai0 is 0.25 + 2 sin(2 pi 10 t), ai1 the constant 1.5; scans interleave the two.
  std::int64_t scan = 0;
  // The scan number runs on across both reads, so the second block has to begin at scan 100, t =
  // 0.1 s, without a gap or a repeat.
  for (const double step : {0.1, 0.05}) {
    Advance(step);
    ASSERT_EQ(ni::ReadAnalogF64(task, -1, 1.0, 1, data.data(), 2000, &read, nullptr), 0);
    // Rounding, not truncating, keeps an inexact product such as 0.05 * 1000 from losing a sample.
    ASSERT_EQ(read, static_cast<std::int32_t>(std::lround(step * kRate)));
    for (std::int32_t k = 0; k < read; ++k, ++scan) {
      const double t = scan / kRate;
      EXPECT_NEAR(data[2 * k], 0.25 + 2.0 * std::sin(2.0 * M_PI * 10.0 * t), 1e-12) << scan;
      EXPECT_EQ(data[2 * k + 1], 1.5);
    }
  }
  // More pending than the buffer holds: the samples were overwritten.
  Advance(0.4);
  EXPECT_EQ(ni::ReadAnalogF64(task, -1, 1.0, 1, data.data(), 2000, &read, nullptr),
            nidaqmx::ErrorBufferOverwritten);
  EXPECT_FALSE(ErrorText(nidaqmx::ErrorBufferOverwritten).empty());
  EXPECT_EQ(ni::StopTask(task), 0);
  EXPECT_EQ(ni::ClearTask(task), 0);
}

TEST_F(NIDAQmxTest, StatusCodesOnRequest) {
  LoadSimulated();
  // Takes the C function's name, the status to return and the number of calls that fail with it;
  // the count of 1 lets the second StartTask succeed.
  auto fail = Control<void (*)(const char*, std::int32_t, std::int32_t)>("SimDAQmxFail");
  for (const std::int32_t code :
       {nidaqmx::ErrorDeviceGone, nidaqmx::ErrorNoSyncStart1, nidaqmx::ErrorNoSyncStart2,
        nidaqmx::ErrorNoSyncStart3, nidaqmx::ErrorDetection}) {
    TNITaskHandle task = nullptr;
    ASSERT_EQ(ni::CreateTask("", &task), 0);
    ASSERT_EQ(ni::CreateAIVoltageChan(task, "Dev2/ai0", "", nidaqmx::Val_RSE, -10.0, 10.0,
                                      nidaqmx::Val_Volts, nullptr),
              0);
    fail("DAQmxStartTask", code, 1);
    EXPECT_EQ(ni::StartTask(task), code);
    EXPECT_EQ(ni::StartTask(task), 0);  // once only
    const std::string text = ErrorText(code);
    EXPECT_FALSE(text.empty());
    // Each code the program tells apart needs a description of its own in the library, not its
    // fallback text.
    EXPECT_EQ(text.find("Unknown"), std::string::npos) << code;
    EXPECT_EQ(ni::ClearTask(task), 0);
  }
  // The device file can ask for them too.
  std::ofstream(deviceFile_, std::ios::app) << "fail DAQmxGetSysDevNames -200106\n";
  // The appended line takes effect with this reload; it fails one call, so the second query below
  // succeeds.
  ASSERT_EQ(Control<std::int32_t (*)()>("SimDAQmxReload")(), 0);
  TNITextBuffer text{};
  EXPECT_EQ(ni::GetSysDevNames(text.data(), kNIBufferSize), nidaqmx::ErrorDetection);
  EXPECT_EQ(ni::GetSysDevNames(text.data(), kNIBufferSize), 0);
}

}  // namespace
