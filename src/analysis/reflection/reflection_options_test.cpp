/*
 * Follows the reflection options from a settings store into the fields, from the fields into the
 * dialog controls, and from edited controls back into the fields. An in-memory map stands in for
 * the store, so a test can preset texts and inspect what the read wrote back. The control tests
 * start from the built-in defaults passed through OptionsToControls and then edit single controls,
 * so an unexpected difference points at the conversion itself.
 */
#include "analysis/reflection/reflection_options.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Read returns nullopt for an absent name, which keeps "missing" apart from a stored empty text.
struct TMapStore : TOptionsStore {
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& name) override {
    auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override { Values[name] = text; }
};

TEST(ReflectionOptions, MissingOrMistypedValuesTakeTheirDefaultsAndAreWrittenBack) {
  TMapStore store;
  TReflectionOptions o;
  // The store is empty, so each of the 37 names counts as missing and is written back once.
  EXPECT_EQ(ReadReflectionOptions(store, o), 37);
  EXPECT_EQ(store.Values.size(), 37u);
  EXPECT_EQ(o, TReflectionOptions());
  EXPECT_EQ(store.Values["DataNoInFFTBlock"], "1024");
  EXPECT_EQ(store.Values["TaperWidth"], "0.2");
  EXPECT_EQ(store.Values["GFWindowSize"], "128");
  // The lower-case "analysis" belongs to the stored name. The map compares case, and operator[]
  // would add an empty text for any other spelling, so the comparison would fail.
  EXPECT_EQ(store.Values["DoFreqDomainanalysis"], "1");

  // Present values are taken; a text where a number belongs, a fraction where an integer
  // belongs and a 2 where a truth value belongs take the default, which is written back.
  store.Values = {{"Overlap", "0.5"},
                  {"DataNoInFFTBlock", "abc"},
                  {"FilterConst", "3.5"},
                  {"AutomaticGFWindowSize", "2"},
                  {"RefCoefSIRWWindowSize", "64"}};
  TReflectionOptions p;
  // Overlap and RefCoefSIRWWindowSize can be read as they are; the three mistyped values and the
  // 32 absent ones are written, which makes 35.
  EXPECT_EQ(ReadReflectionOptions(store, p), 37 - 2);
  EXPECT_DOUBLE_EQ(p.OverlapDefault, 0.5);
  // The stored name differs from the field name here, so renaming the field must not change the
  // key.
  EXPECT_EQ(p.RefCoefTimeDomainWindowSizeDefault, 64);
  EXPECT_EQ(p.DataNoInFFTBlockDefault, 1024);
  EXPECT_EQ(store.Values["DataNoInFFTBlock"], "1024");
  EXPECT_EQ(p.FilterConstDefault, 3);
  EXPECT_TRUE(p.AutomaticGFWindowSizeDefault);
  EXPECT_EQ(store.Values["AutomaticGFWindowSize"], "1");
}

TEST(ReflectionOptions, ControlsShowPercentAndKeepAnUnlistedBlockLength) {
  TReflectionOptions o;
  TReflectionOptionsControls c = OptionsToControls(o);
  EXPECT_EQ(c.TaperWidth, "20");
  EXPECT_EQ(c.Overlap, "20");
  EXPECT_EQ(c.DataNoInFFTBlock, 0);
  EXPECT_EQ(c.TimeWindowGF, "Automatic");
  o.AutomaticDataNoInFFTBlockDefault = false;
  o.DataNoInFFTBlockDefault = 1000;
  TReflectionOptionsControls before;
  // 1000 is not in the list of lengths, so the item already selected, 3, has to survive the
  // conversion.
  before.DataNoInFFTBlock = 3;
  EXPECT_EQ(OptionsToControls(o, before).DataNoInFFTBlock, 3);
  o.DataNoInFFTBlockDefault = 1024;
  EXPECT_EQ(OptionsToControls(o).DataNoInFFTBlock, 7);
}

TEST(ReflectionOptions, ApplyChecksEveryControlBeforeStoringAnything) {
  const TReflectionOptions start;
  struct TCase {
    const char* Name;
    void (*Change)(TReflectionOptionsControls&);
    const char* Message;
  };
  const TCase cases[] = {
      {"no analysis", [](TReflectionOptionsControls& c) { c.Tasks[1] = c.Tasks[2] = false; },
       "Minimum one of the two reflection analysis should be chosen"},
      {"taper 51", [](TReflectionOptionsControls& c) { c.TaperWidth = "51"; },
       "Taper width should be between 0% and 50%"},
      {"overlap 100", [](TReflectionOptionsControls& c) { c.Overlap = "100"; },
       "Overlap should be between 0% and 100%"},
      {"overlap text", [](TReflectionOptionsControls& c) { c.Overlap = "x"; },
       "Overlap should be between 0% and 100%"},
      // A bad edit late in the order: nothing before it is stored either.
      {"window text", [](TReflectionOptionsControls& c) { c.TimeWindowRefCoef = "12a"; },
       "Must be an integer"},
      {"hilbert 8", [](TReflectionOptionsControls& c) { c.HilbertFilterLength = "8"; },
       "Must be greater than or equal to 16"},
  };
  for (const TCase& k : cases) {
    TReflectionOptions o = start;
    TReflectionOptionsControls c = OptionsToControls(o);
    c.Density = "1025";  // a valid change that must not be stored when another control fails
    k.Change(c);
    // Starting from -1 proves that a refused Apply sets the count to 0 itself.
    int changes = -1;
    const TOptionsCheck check = ApplyOptionsControls(c, o, changes);
    EXPECT_EQ(check.Message, k.Message) << k.Name;
    EXPECT_EQ(o, start) << k.Name;
    EXPECT_EQ(changes, 0) << k.Name;
  }
}

TEST(ReflectionOptions, ApplyStoresAllChangesAndCountsThem) {
  TReflectionOptions o;
  TReflectionOptionsControls c = OptionsToControls(o);
  int changes = -1;
  EXPECT_TRUE(ApplyOptionsControls(c, o, changes).Accepted());
  // Fields turned into texts and back must compare equal, otherwise an untouched dialog would
  // discard valid results.
  EXPECT_EQ(changes, 0);
  c.TaperWidth = "50";  // the edge is accepted by Apply
  // A decimal comma is accepted: 10,5 % becomes the fraction 0.105.
  c.Overlap = "10,5";
  c.DataNoInFFTBlock = 7;  // "1024" while automatic: a change to non-automatic 1024
  c.TimeWindowGF = "automatic";
  c.FilterConst = "5";
  EXPECT_TRUE(ApplyOptionsControls(c, o, changes).Accepted());
  EXPECT_DOUBLE_EQ(o.TaperWidthDefault, 0.5);
  EXPECT_DOUBLE_EQ(o.OverlapDefault, 0.105);
  EXPECT_FALSE(o.AutomaticDataNoInFFTBlockDefault);
  EXPECT_EQ(o.DataNoInFFTBlockDefault, 1024);
  EXPECT_TRUE(o.AutomaticGFWindowSizeDefault);
  EXPECT_FALSE(o.AutomaticFilterConstDefault);
  EXPECT_EQ(o.FilterConstDefault, 5);
  // The five are taper width, overlap, the automatic flag of the FFT block, the automatic flag of
  // the filter constant and its value, 3 to 5. The block length was already 1024 and the GF window
  // already automatic, so neither counts.
  EXPECT_EQ(changes, 5);
}

}  // namespace
