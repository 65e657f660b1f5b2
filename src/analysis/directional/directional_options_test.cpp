/*
 * Tests loading, showing, applying and saving the directional options against a store held in
 * memory. The cases cover the first start with an empty store, unusable stored values, the default
 * dialog contents, refused entries and the count of changes. Most of them fill the controls from
 * default options, alter a few and pass them back, so both conversions are exercised together. The
 * recorded writes show whether a refused save touched the store.
 */
#include "analysis/directional/directional_options.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Stands in for the settings. Write records each name as well as the value, so a test can tell an
// untouched store from one rewritten with equal values; entries placed directly in Values are not
// recorded.
class TMemoryStore : public TOptionsStore {
 public:
  std::map<std::string, std::string> Values;
  std::vector<std::string> Writes;
  std::optional<std::string> Read(const std::string& name) override {
    auto it = Values.find(name);
    // A missing name gives no value instead of an empty text, which is what makes
    // ReadDirectionalOptions write the default.
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override {
    Values[name] = text;
    Writes.push_back(name);
  }
};

TEST(DirectionalOptions, AFreshStartWritesTheDefaultsAndABrokenOverlapFallsBack) {
  TMemoryStore store;
  TDirectionalOptions o;
  const auto written = ReadDirectionalOptions(store, o);
  // With an empty store each of the 33 entries in VisitOptions is missing and is written once.
  EXPECT_EQ(written.size(), 33u);
  EXPECT_EQ(store.Values.at("Overlap"), "0.20000000000000001");
  EXPECT_EQ(store.Values.count("MLM_Range00"), 0u);

  // Both texts parse as their own kind, so the first pass accepts them. They are put back by the
  // later check of loaded values: the overlap to 0.2 and the block length to 512.
  store.Values["Overlap"] = "1";
  store.Values["DataNoInFFTBlock"] = "1000";
  store.Values["MLM_Range00"] = "2";  // never read: every window starts with [0, pi]
  // A usable value that differs from the default of 1000 shows that resetting some options leaves
  // the others as loaded.
  store.Values["Density"] = "1025";
  store.Writes.clear();
  TDirectionalOptions again;
  ReadDirectionalOptions(store, again);
  EXPECT_EQ(again.OverlapDefault, 0.2);
  EXPECT_EQ(again.DataNoInFFTBlockDefault, 512);
  EXPECT_EQ(again.DensityDefault, 1025.0);
  EXPECT_EQ(again.MLM_RangeDefault[0][0], 0.0);
  EXPECT_EQ(store.Values.at("Overlap"), "0.20000000000000001");  // corrected in the settings too
}

// Covers the conversions for display: the fraction 0.2 becomes "20", pi becomes "180", and two
// parameters and a weight of 1 both become item 0.
TEST(DirectionalOptions, DialogShowsTheDefaults) {
  const TDirectionalOptionsControls c = DirectionalOptionsToControls(TDirectionalOptions());
  EXPECT_EQ(c.DataNoInFFTBlock, 0);
  EXPECT_EQ(c.TaperWidth, "20");
  EXPECT_EQ(c.Overlap, "20");
  EXPECT_EQ(c.DirNo, "72");
  EXPECT_EQ(c.uinit, "10");
  EXPECT_EQ(c.MLMNumberOfParameters, 0);
  EXPECT_EQ(c.PerturbationValue, "1.001");
  EXPECT_TRUE(c.AutomaticRanges);
  EXPECT_EQ(c.DirStart, "0");
  EXPECT_EQ(c.DirEnd, "180");
  EXPECT_EQ(c.SStart, "3");
  EXPECT_EQ(c.SEnd, "250");
  EXPECT_EQ(c.ReflEnd, "1");
  EXPECT_EQ(c.Weight, 0);
}

TEST(DirectionalOptions, ApplyAndSaveChangeNothingWhenAFieldIsRefused) {
  // Each case spoils one control of an otherwise valid dialog, so the expected message and page
  // can come from that control alone.
  struct TCase {
    const char* Name;
    std::function<void(TDirectionalOptionsControls&)> Change;
    const char* Message;
    TDirectionalOptionsPage Page;
  };
  const TCase cases[] = {
      {"no analysis",
       [](auto& c) {
         // Band-pass filtering alone is not enough; BDM or MLM has to be ticked.
         c.Tasks = {true, false, false};
       },
       "Minimum one of the 3D analysis should be chosen", TDirectionalOptionsPage::General},
      {"taper 51", [](auto& c) { c.TaperWidth = "51"; }, "Taper width should be between 0% and 50%",
       TDirectionalOptionsPage::CrossSpectral},
      {"overlap 100", [](auto& c) { c.Overlap = "100"; }, "Overlap should be between 0% and 100%",
       TDirectionalOptionsPage::CrossSpectral},
      {"density text", [](auto& c) { c.Density = "x"; }, "Not a valid floating point",
       TDirectionalOptionsPage::General},
      {"reflection above 1", [](auto& c) { c.ReflEnd = "1.5"; }, "Must be lower than or equal to 1",
       TDirectionalOptionsPage::MLM},
      {"directions 0", [](auto& c) { c.DirNo = "0"; }, "Must be greater than 0",
       TDirectionalOptionsPage::BDM},
      // A perturbation of 1 leaves the model matrix singular: the estimate collapses.
      {"perturbation 1", [](auto& c) { c.PerturbationValue = "1"; },
       "Must be greater than or equal to 1.0001", TDirectionalOptionsPage::MLM},
      {"perturbation 1.00001", [](auto& c) { c.PerturbationValue = "1.00001"; },
       "Must be greater than or equal to 1.0001", TDirectionalOptionsPage::MLM},
      {"perturbation 1.5", [](auto& c) { c.PerturbationValue = "1.5"; },
       "Must be lower than or equal to 1.1", TDirectionalOptionsPage::MLM},
  };
  for (const TCase& k : cases) {
    TDirectionalOptions o;
    TDirectionalOptionsControls c = DirectionalOptionsToControls(o);
    c.Density = "1025";  // a change before the refused field
    k.Change(c);
    // Starting at -1 makes the 0 expected below prove that the refused calls set the count.
    int changes = -1;
    TMemoryStore store;
    const auto saved = SaveDirectionalOptionsControls(c, store, o, changes);
    EXPECT_EQ(saved.Message, k.Message) << k.Name;
    EXPECT_EQ(saved.Page, k.Page) << k.Name;
    EXPECT_TRUE(store.Writes.empty()) << k.Name;
    EXPECT_EQ(o.DensityDefault, 1000.0) << k.Name;
    // The same controls go through Apply as well, since it runs the check on its own and must
    // leave the density at 1000 too.
    EXPECT_EQ(ApplyDirectionalOptionsControls(c, o, changes).Message, k.Message) << k.Name;
    EXPECT_EQ(changes, 0) << k.Name;
    EXPECT_EQ(o.DensityDefault, 1000.0) << k.Name;
  }
}

TEST(DirectionalOptions, ApplyCountsChangesAndSaveWritesTheRangesOnlyWhenNotAutomatic) {
  TDirectionalOptions o;
  int changes = -1;
  EXPECT_TRUE(
      ApplyDirectionalOptionsControls(DirectionalOptionsToControls(o), o, changes).Accepted());
  EXPECT_EQ(changes, 0);  // unchanged values leave the results valid
  TDirectionalOptionsControls c = DirectionalOptionsToControls(o);
  c.DataNoInFFTBlock = 7;  // 1024
  c.TaperWidth = "50";     // accepted by Apply
  ASSERT_TRUE(ApplyDirectionalOptionsControls(c, o, changes).Accepted());
  // The three changes are the automatic flag, the block length from 512 to 1024, and the taper
  // from 0.2 to 0.5. Leaving automatic mode therefore counts twice.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(o.DataNoInFFTBlockDefault, 1024);
  EXPECT_FALSE(o.AutomaticDataNoInFFTBlockDefault);
  EXPECT_EQ(o.TaperWidthDefault, 0.5);
  TMemoryStore store;
  c.AutomaticRanges = true;
  SaveDirectionalOptionsControls(c, store, o, changes);
  // The store was empty before this save, so the absent name shows that automatic ranges are not
  // written.
  EXPECT_EQ(store.Values.count("MLM_Range10"), 0u);
  EXPECT_EQ(store.Values.at("DataNoInFFTBlock"), "1024");
  c.AutomaticRanges = false;
  // Only the start is edited; the other range edits still hold the texts shown for automatic mode,
  // which now become the stored ranges. 90 degrees is saved as pi / 2 with 17 digits.
  c.DirStart = "90";
  SaveDirectionalOptionsControls(c, store, o, changes);
  EXPECT_EQ(store.Values.at("MLM_Range00"), "1.5707963267948966");
}

}  // namespace
