#include "tools/forms/form_cylinder.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "datafiles/forms/data_file_host.h"
#include "testing/address_sanitizer.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

// The most heap memory held at once during a watch beyond what was held when it began, from the
// sanitizer's allocator, which reports every allocation and release of every thread. (A release
// of a block older than the watch lowers the count: the peak can only come out too low.)
class THeapPeak {
 public:
  static bool Available() {
#ifdef MARELOG_ASAN
    static std::once_flag installed;
    static bool ok = false;
    std::call_once(installed, [] { ok = __sanitizer_install_malloc_and_free_hooks(Malloc, Free); });
    return ok;
#else
    return false;
#endif
  }
  THeapPeak() {
    now_ = 0;
    peak_ = 0;
    on_ = true;
  }
  ~THeapPeak() { on_ = false; }
  THeapPeak(const THeapPeak&) = delete;
  THeapPeak& operator=(const THeapPeak&) = delete;
  double Bytes() const { return static_cast<double>(peak_.load()); }

 private:
#ifdef MARELOG_ASAN
  static void Malloc(const volatile void*, std::size_t size) {
    if (!on_.load(std::memory_order_relaxed)) return;
    const std::int64_t n = now_ += static_cast<std::int64_t>(size);
    std::int64_t p = peak_.load(std::memory_order_relaxed);
    while (n > p && !peak_.compare_exchange_weak(p, n)) {
    }
  }
  static void Free(const volatile void* ptr) {
    if (!on_.load(std::memory_order_relaxed) || ptr == nullptr) return;
    now_ -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(ptr)));
  }
#endif
  static inline std::atomic<bool> on_{false};
  static inline std::atomic<std::int64_t> now_{0}, peak_{0};
};

// The program's settings in a fresh file of the test's folder.
struct TCylinderSettingsFile {
  TempDir dir;
  TCylinderSettingsFile() {
    DataFileHost().OpenSettings = [f = QString::fromStdString((dir / "Marelog3.conf").string())] {
      return std::make_unique<QSettings>(f, QSettings::IniFormat);
    };
  }
  ~TCylinderSettingsFile() { DataFileHost() = TDataFileHost(); }
};

void TypeInto(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

// A regular wave of 2 m and 6 s on a cylinder of 1 m in 10 m of water, sampled at SampleFreq
// for Duration seconds.
void TypeRegularCase(TFormCylinder& w, const char* SampleFreq, const char* Duration) {
  TypeInto(w.EditDiameter, "1");
  TypeInto(w.EditSampleFreq, SampleFreq);
  TypeInto(w.EditSampleDuration, Duration);
  TypeInto(w.EditWaterDepthRegular, "10");
  TypeInto(w.EditWavePeriodRegular, "6");
  TypeInto(w.EditWaveHeightRegular, "2");
}

// The close question, the save and the open of a project with results hold the force table once:
// a key and a save allocate far less than the table, an open about the table itself. A table of
// 24 MB (12,000 samples x 501 levels) stands well above the stream's 4 MB blocks and the charts.
TEST(FormCylinder, KeySaveAndOpenNeverCopyTheForceTable) {
  if (!THeapPeak::Available()) GTEST_SKIP() << "needs the sanitizer's allocator hooks";
  TCylinderSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormCylinder w;
  w.WorkerThreads = 2;
  TypeRegularCase(w, "10", "1200");
  w.Options.No_dz_Steps = 500;
  w.ButtonStartCalcClick();
  ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !w.Running(); }, "the run to end"));
  ASSERT_FALSE(w.GroupBoxOutput->isHidden());
  const auto& table = w.OutputValues.ForcePerUnitLength;
  ASSERT_EQ(table.size(), 12000u);
  ASSERT_EQ(table.Columns(), 501u);
  const double tableBytes = 12000.0 * 501 * sizeof(float);

  std::string key;
  {
    THeapPeak peak;
    key = w.StateKey();
    EXPECT_LT(peak.Bytes(), 0.5 * tableBytes) << "the close question's key";
  }
  const std::string file = (settings.dir / "cylinder.MGP").string();
  {
    THeapPeak peak;
    ASSERT_TRUE(w.SaveProject(file, 0));
    EXPECT_LT(peak.Bytes(), 0.5 * tableBytes) << "the save";
  }
  EXPECT_EQ(w.StateKey(), key);

  TFormCylinder back;
  // The charts' drawing buffers of a window that has never drawn (some 10 MB at this size) are
  // made before the watch, which then counts what the project's open takes.
  back.PlotResults();
  {
    THeapPeak peak;
    ASSERT_EQ(back.OpenProject(file, 0), TOpenProjectResult::Opened);
    EXPECT_LT(peak.Bytes(), 1.5 * tableBytes) << "the open";
    EXPECT_GE(peak.Bytes(), tableBytes);  // the watch sees the table that is read
  }
  EXPECT_FALSE(back.GroupBoxOutput->isHidden());
  EXPECT_TRUE(back.OutputValues.ForcePerUnitLength == table);
  EXPECT_EQ(back.OutputValues.OverallForce, w.OutputValues.OverallForce);
  EXPECT_EQ(back.InputValues.No_dz_Steps, 500);
  EXPECT_EQ(back.Options.No_dz_Steps, 500);
}

// The key of the close question follows new results of unchanged inputs, and a project cut short
// inside its records opens its inputs without any results.
TEST(FormCylinder, KeyFollowsEveryRunAndACutProjectShowsNoResults) {
  TCylinderSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormCylinder w;
  w.WorkerThreads = 2;
  TypeRegularCase(w, "5", "60");
  const std::string idle = w.StateKey();
  const auto run = [&] {
    w.ButtonStartCalcClick();
    return marelog::testing::QtWaitUntil([&] { return !w.Running(); }, "the run to end");
  };
  ASSERT_TRUE(run());
  const std::string first = w.StateKey();
  EXPECT_NE(first, idle);
  ASSERT_TRUE(run());
  EXPECT_NE(w.StateKey(), first);

  const std::string file = (settings.dir / "cylinder.MGP").string();
  ASSERT_TRUE(w.SaveProject(file, 0));
  const std::string bytes = marelog::testing::ReadFileBytes(file);
  const std::string cut = (settings.dir / "cut.MGP").string();
  marelog::testing::WriteFileBytes(cut, bytes.substr(0, bytes.size() - 100));
  TFormCylinder back;
  EXPECT_EQ(back.OpenProject(cut, 0), TOpenProjectResult::Failed);
  EXPECT_TRUE(back.GroupBoxOutput->isHidden());
  EXPECT_TRUE(back.OutputValues.ForcePerUnitLength.empty());
  EXPECT_TRUE(back.OutputValues.Eta.empty());
}

// The options dialog takes only typed numbers: sign, digits, one decimal point or comma, exponent,
// nothing after, within double's range (an infinite density was taken from "1e400" or "INF");
// whole numbers with one sign at most.
TEST(FormCylinder, MoreOptionsTakeOnlyTypedNumbers) {
  TCylinderSettingsFile settings;
  TRecordingPrompt prompt;
  TFormCylinder w;
  w.ButtonAdvancedOptionsClick();
  ASSERT_NE(w.MoreOptions, nullptr);
  TFormMoreOptionsCylinder& d = *w.MoreOptions;
  const struct {
    QLineEdit* edit;
    const char* text;
    double value;  // 0: refused
  } cases[] = {
      {d.EditDensity, "1025", 1025},    {d.EditDensity, " 1025,5 ", 1025.5},
      {d.EditDensity, "+1.03E3", 1030}, {d.EditDensity, "1e400", 0},
      {d.EditDensity, "INF", 0},        {d.EditDensity, "Infinity", 0},
      {d.EditDensity, "nan", 0},        {d.EditDensity, "1e-400", 0},
      {d.EditDensity, "1e-400abc", 0},  {d.EditDensity, "1025 kg", 0},
      {d.EditDensity, "+-1025", 0},     {d.EditDensity, "0x400", 0},
      {d.EditDensity, "1,025.5", 0},    {d.EditNodz, "+20", 20},
      {d.EditNodz, " 30 ", 30},         {d.EditNodz, "+-20", 0},
      {d.EditNodz, "0x14", 0},          {d.EditNodz, "20.0", 0},
      {d.EditNodz, "2e1", 0},           {d.EditNodz, "99999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit->objectName().toStdString() + " '" + c.text + "'");
    w.SetMoreOptionsValues();
    c.edit->setText(c.text);
    prompt.Clear();
    TCylinderOptions o;
    const bool accepted = d.DialogValues(o);
    EXPECT_EQ(accepted, c.value != 0);
    if (accepted) {
      EXPECT_TRUE(prompt.Messages.empty());
      EXPECT_EQ(c.edit == d.EditDensity ? o.Density : o.No_dz_Steps, c.value);
    } else {
      ASSERT_EQ(prompt.Messages.size(), 1u);
      EXPECT_EQ(prompt.Messages[0], std::string("'") + c.text + "' is not a valid " +
                                        (c.edit == d.EditDensity ? "floating point" : "integer") +
                                        " value");
    }
  }
}

}  // namespace
