/*
 * Runs the reading and writing of the main window's settings against a store held in memory, then
 * the rules that carry the fields of the options dialog into those settings. A typical case puts
 * texts into a fresh store, reads them with the surroundings built by Context, and compares both
 * the settings and the list of names reported as wrong. Some cases write the result into a second
 * store, so that what reaches the storage is checked too. The dialog cases start from one valid
 * set of fields and spoil a single field at a time. Gravity is also kept process-wide, so the case
 * that applies it to the core has to set it back.
 */
#include "app/main_window_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "app/options_rules.h"
#include "types/number_text.h"

namespace {

// Settings in memory, written values kept as the text a settings file would hold.
struct TMemoryStore : TSettingsStore {
  // Keyed by group and name joined with a slash, so a setting of the top level has a key that
  // begins with it, such as "/Gravity".
  std::map<std::string, TStoredValue> Values;
  // Names in the order of the write calls, without their group. Put does not add to it, so it
  // shows what the tested code wrote and not what a case prepared.
  std::vector<std::string> WriteOrder;
  static std::string Key(const std::string& g, const std::string& n) { return g + "/" + n; }
  // Looks the key up with find because operator[] would insert an empty entry for a value that is
  // merely asked for.
  TStoredValue Read(const std::string& g, const std::string& n) override {
    auto it = Values.find(Key(g, n));
    return it == Values.end() ? TStoredValue::Missing() : it->second;
  }
  // Stores raw text at the top level, past the typed writers, so that a case can plant what they
  // would not produce, such as "maybe" for a truth value.
  void Put(const std::string& n, const std::string& text) {
    Values[Key("", n)] = TStoredValue::OfText(text);
  }
  // The other three writers end here, so each write is kept as text and recorded in WriteOrder
  // once.
  void WriteText(const std::string& g, const std::string& n, const std::string& v) override {
    Values[Key(g, n)] = TStoredValue::OfText(v);
    WriteOrder.push_back(n);
  }
  void WriteInteger(const std::string& g, const std::string& n, std::int32_t v) override {
    WriteText(g, n, std::to_string(v));
  }
  void WriteBool(const std::string& g, const std::string& n, bool v) override {
    WriteText(g, n, v ? "1" : "0");
  }
  void WriteFloat(const std::string& g, const std::string& n, double v) override {
    WriteText(g, n, FloatToStrGeneral(v));
  }
};

// The default window size is 1.5 times 1024 by 768, so a case can tell the default of the context
// from the one built into TMainWindowSettings.
TSettingsReadContext Context(std::function<bool(const std::string&)> exists = nullptr) {
  TSettingsReadContext c;
  c.ExeDir = "/opt/marelog3";
  c.DefaultWidth = 1536;
  c.DefaultHeight = 1152;
  // An empty std::function throws when it is called, so without an argument a predicate is put in
  // that accepts every folder.
  c.FolderExists = exists ? exists : [](const std::string&) { return true; };
  c.DocumentsDir = "/home/u/Documents/";
  return c;
}

// A missing value is not a wrong one: an empty store gives the defaults and leaves the list of
// names empty.
TEST(MainWindowSettings, EveryMissingValueTakesItsDefault) {
  TMemoryStore store;
  std::vector<std::string> wrong;
  const TMainWindowSettings s = ReadMainWindowSettings(store, Context(), wrong);
  EXPECT_TRUE(wrong.empty());
  EXPECT_DOUBLE_EQ(s.Gravity, 9.816);
  EXPECT_EQ(s.ShowRecentOpenedFiles, 4);
  EXPECT_EQ(s.ASCIIMaxHeadLines, 1000);
  EXPECT_EQ(s.ASCIIMaxFooterSizeBytes, 1500);
  EXPECT_TRUE(s.ShowDTXKVXWarning);
  EXPECT_EQ(s.UsedFileMask, "*.dat *.txt *.dtx *.kvx *.qzg *.qzd *.qzs *.zip");
  EXPECT_EQ(s.AllFileMask, s.UsedFileMask);
  EXPECT_EQ(s.DefaultProjectsDir, "/opt/marelog3/Tutorials/");
  EXPECT_EQ(s.WindowState, 0);
  // The size comes from the context; 1024 here would mean that the initial value of the structure
  // had been left in place.
  EXPECT_EQ(s.FormWidth, 1536);
  EXPECT_EQ(s.FormHeight, 1152);
  EXPECT_EQ(s.CoolBar2AutoHide, 2);
  EXPECT_EQ(s.SpectraPlotMode, 0);
  EXPECT_EQ(s.AssociateFileMask, "");
}

TEST(MainWindowSettings, StoredValuesAreTakenAndGravityIsBounded) {
  TMemoryStore store;
  store.Put("Gravity", "9.81");
  store.Put("KVXFormat", "2");
  store.Put("ShowDTXKVXWarning", "0");
  store.Put("UsedFileMask", "*.dat *.txt");
  store.Put("WindowState", "1");
  // The predicate below accepts "/here/" alone, so this folder fails, and the tutorials folder
  // that would replace it fails as well.
  store.Put("DefaultProjectsDir", "/gone/");
  store.Put("DefaultTableDir", "/here/");
  std::vector<std::string> wrong;
  TMainWindowSettings s = ReadMainWindowSettings(
      store, Context([](const std::string& d) { return d == "/here/"; }), wrong);
  EXPECT_DOUBLE_EQ(s.Gravity, 9.81);
  EXPECT_EQ(s.KVXFormat, 2);
  EXPECT_FALSE(s.ShowDTXKVXWarning);
  EXPECT_EQ(s.UsedFileMask, "*.dat *.txt");
  EXPECT_EQ(s.WindowState, 1);
  // Neither the stored folder nor the tutorials exist: the documents folder.
  EXPECT_EQ(s.DefaultProjectsDir, "/home/u/Documents/");
  // Nothing was stored for this folder, so a missing entry ends at the documents folder just as
  // one that is gone does.
  EXPECT_EQ(s.DefaultDataFilesDir, "/home/u/Documents/");
  EXPECT_EQ(s.DefaultTableDir, "/here/");
  // A stored folder that no longer exists is replaced silently; it does not count as a wrong
  // value.
  EXPECT_TRUE(wrong.empty());
  // A gravity of 0 or less keeps the default and is named in the warning.
  for (const char* g : {"0", "-3", "-1e308"}) {
    // -1e308 is still a finite number, so it is refused for its range, like 0 and -3, and not for
    // its type.
    store.Put("Gravity", g);
    // Reading adds to the list and does not clear it, so names of the round before would otherwise
    // remain.
    wrong.clear();
    EXPECT_DOUBLE_EQ(ReadMainWindowSettings(store, Context(), wrong).Gravity, 9.816) << g;
    EXPECT_EQ(wrong, std::vector<std::string>{"Gravity"}) << g;
  }
}

// Empty file masks would list no data file: they keep their defaults, named in the warning and
// written back; the association mask may be empty (its default).
TEST(MainWindowSettings, EmptyFileMasksTakeTheirDefaults) {
  // Blanks alone hold no mask once they are split, so they have to be treated like the empty text.
  for (const char* stored : {"", "   "}) {
    TMemoryStore store;
    store.Put("UsedFileMask", stored);
    store.Put("AllFileMask", stored);
    store.Put("AssociateFileMask", stored);
    std::vector<std::string> wrong;
    const TMainWindowSettings s = ReadMainWindowSettings(store, Context(), wrong);
    EXPECT_EQ(s.UsedFileMask, kDefaultFileMask);
    EXPECT_EQ(s.AllFileMask, kDefaultFileMask);
    EXPECT_EQ(s.AssociateFileMask, stored);
    // The names come in reading order, where UsedFileMask precedes AllFileMask; writing takes
    // these two the other way round.
    EXPECT_EQ(wrong, (std::vector<std::string>{"UsedFileMask", "AllFileMask"}));
    TMemoryStore written;
    WriteMainWindowSettings(written, s);
    EXPECT_EQ(written.Read("", "UsedFileMask").Text, kDefaultFileMask);
  }
}

// Five values fail, each in its own way: "nan" is not finite, "one" is no number, "12.5" is not
// whole, "maybe" is no truth value, and the header is not text at all. The valid values between
// and after them must survive.
TEST(MainWindowSettings, WrongTypeTakesTheDefaultAndReadingGoesOn) {
  TMemoryStore store;
  store.Put("Gravity", "nan");
  store.Put("ReportLogoNo", "one");
  store.Put("ShowRecentOpenedFiles", "7");
  store.Put("ASCIIMaxHeadLines", "12.5");
  store.Put("ShowDTXKVXWarning", "maybe");
  // Put can store texts only, so the value of another kind is placed directly under its full key:
  // empty group, slash, name.
  store.Values["/ReportHeader1"] = TStoredValue::OfOther();
  store.Put("SpectraPlotMode", "3");  // the last values are still read
  store.Put("AssociateFileMask", "*.kvx");
  std::vector<std::string> wrong;
  const TMainWindowSettings s = ReadMainWindowSettings(store, Context(), wrong);
  EXPECT_DOUBLE_EQ(s.Gravity, 9.816);
  EXPECT_EQ(s.ReportLogoNo, 0);
  EXPECT_EQ(s.ShowRecentOpenedFiles, 7);
  EXPECT_EQ(s.ASCIIMaxHeadLines, 1000);
  EXPECT_TRUE(s.ShowDTXKVXWarning);
  EXPECT_EQ(s.ReportHeader1, kDefaultReportHeader1);
  EXPECT_EQ(s.SpectraPlotMode, 3);
  EXPECT_EQ(s.AssociateFileMask, "*.kvx");
  // This is the reading order and not that of the Put calls: ReportHeader1 was spoiled last and
  // yet is named second.
  EXPECT_EQ(wrong, (std::vector<std::string>{"Gravity", "ReportHeader1", "ReportLogoNo",
                                             "ASCIIMaxHeadLines", "ShowDTXKVXWarning"}));
  EXPECT_NE(WrongSettingsTypeMessage(wrong).find("ReportLogoNo"), std::string::npos);
}

// Numbers of the right type but outside their range take their defaults with the warning of
// wrong types, and their defaults are what is written back.
TEST(MainWindowSettings, OutOfRangeValuesTakeTheirDefaults) {
  const struct {
    const char* name;
    const char* stored;
    // A pointer to member lets one loop compare a different setting in each row; it requires that
    // the settings listed are all std::int32_t.
    std::int32_t TMainWindowSettings::*field;
    std::int32_t expected;
  } cases[] = {
      {"ASCIIMaxHeadLines", "2147483647", &TMainWindowSettings::ASCIIMaxHeadLines, 1000},
      {"ASCIIMaxHeadLines", "-1", &TMainWindowSettings::ASCIIMaxHeadLines, 1000},
      {"ASCIIMaxFooterSizeBytes", "2147483647", &TMainWindowSettings::ASCIIMaxFooterSizeBytes,
       1500},
      {"ASCIIMaxFooterSizeBytes", "-20", &TMainWindowSettings::ASCIIMaxFooterSizeBytes, 1500},
      {"KVXFormat", "99", &TMainWindowSettings::KVXFormat, 0},
      {"KVXFormat", "-1", &TMainWindowSettings::KVXFormat, 0},
      {"ShowRecentOpenedFiles", "-3", &TMainWindowSettings::ShowRecentOpenedFiles, 4},
      {"ShowRecentOpenedFiles", "10", &TMainWindowSettings::ShowRecentOpenedFiles, 4},
      {"ReportLogoNo", "2", &TMainWindowSettings::ReportLogoNo, 0},
      {"CoolBar2AutoHide", "3", &TMainWindowSettings::CoolBar2AutoHide, 2},
      {"SpectraPlotMode", "-1", &TMainWindowSettings::SpectraPlotMode, 0},
      {"FormWidth", "0", &TMainWindowSettings::FormWidth, 1536},
      {"FormHeight", "2000000000", &TMainWindowSettings::FormHeight, 1152},
      {"FormLeft", "-2147483648", &TMainWindowSettings::FormLeft, 0},
      {"WindowState", "77", &TMainWindowSettings::WindowState, 0},
      {"WindowState", "-1", &TMainWindowSettings::WindowState, 0},
  };
  for (const auto& c : cases) {
    // Names the row in the message of a failure below, as the rows share the same expectations.
    SCOPED_TRACE(std::string(c.name) + " = " + c.stored);
    TMemoryStore store;
    store.Put(c.name, c.stored);
    std::vector<std::string> wrong;
    const TMainWindowSettings s = ReadMainWindowSettings(store, Context(), wrong);
    EXPECT_EQ(s.*c.field, c.expected);
    // Exactly one name is expected: the settings that are absent from the store must not be
    // reported along with the bad one.
    EXPECT_EQ(wrong, std::vector<std::string>{c.name});
    // A separate store is used so that the bad text in the first cannot be mistaken for something
    // that was written.
    TMemoryStore written;
    WriteMainWindowSettings(written, s);
    EXPECT_EQ(written.Read("", c.name).Text, std::to_string(c.expected));
  }
  // The edges of the ranges are kept.
  TMemoryStore store;
  store.Put("ASCIIMaxHeadLines", std::to_string(kMaxASCIIHeadLines));
  store.Put("KVXFormat", "2");
  store.Put("ShowRecentOpenedFiles", "0");
  // A negative position is valid in itself: -1200 is kept, while the lowest 32-bit number in the
  // table above falls back to 0.
  store.Put("FormLeft", "-1200");
  std::vector<std::string> wrong;
  const TMainWindowSettings s = ReadMainWindowSettings(store, Context(), wrong);
  EXPECT_TRUE(wrong.empty());
  EXPECT_EQ(s.ASCIIMaxHeadLines, kMaxASCIIHeadLines);
  EXPECT_EQ(s.KVXFormat, 2);
  EXPECT_EQ(s.ShowRecentOpenedFiles, 0);
  EXPECT_EQ(s.FormLeft, -1200);
}

// The values set here all differ from their defaults, so one that was not written or not read back
// would show up as its default.
TEST(MainWindowSettings, WrittenValuesReadBackInTheirOrder) {
  TMainWindowSettings s;
  s.Gravity = 9.80665;
  s.ReportHeader1 = "Lab, Hall 2";
  s.KVXFormat = 1;
  s.ShowDTXKVXWarning = false;
  s.WindowState = 1;
  s.FormLeft = -20;
  s.AssociateFileMask = "*.dat";
  TMemoryStore store;
  WriteMainWindowSettings(store, s);
  // Adding 12 to the iterator needs at least twelve recorded writes; with fewer the range would
  // run past the end. Names after the twelfth are not compared.
  const std::vector<std::string> firstNames(store.WriteOrder.begin(),
                                            store.WriteOrder.begin() + 12);
  EXPECT_EQ(firstNames,
            (std::vector<std::string>{"Gravity", "ReportHeader1", "ReportHeader2", "ReportLogoNo",
                                      "ShowRecentOpenedFiles", "ASCIIMaxHeadLines",
                                      "ASCIIMaxFooterSizeBytes", "KVXFormat", "ShowDTXKVXWarning",
                                      "AllFileMask", "UsedFileMask", "AssociateFileMask"}));
  std::vector<std::string> wrong;
  const TMainWindowSettings back = ReadMainWindowSettings(store, Context(), wrong);
  EXPECT_TRUE(wrong.empty());
  // Gravity passes through text on its way, so it is compared within a tolerance and not for
  // equality.
  EXPECT_NEAR(back.Gravity, 9.80665, 1e-6);
  EXPECT_EQ(back.ReportHeader1, "Lab, Hall 2");
  EXPECT_EQ(back.KVXFormat, 1);
  EXPECT_FALSE(back.ShowDTXKVXWarning);
  EXPECT_EQ(back.WindowState, 1);
  EXPECT_EQ(back.FormLeft, -20);
  EXPECT_EQ(back.AssociateFileMask, "*.dat");
}

TEST(MainWindowSettings, ProcessorsFilterAndMasks) {
  EXPECT_EQ(NumberOfProcessorsFrom(0), 1);
  EXPECT_EQ(NumberOfProcessorsFrom(8), 8);
  EXPECT_EQ(ProjectOpenDialogFilter("*.dat *.txt"),
            "Marelog3 Files|*.MGP; *.QRP;*.dat; *.txt|Marelog Project File (*.MGP)|*.MGP|"
            "Marelog Report (*.QRP)|*.QRP|Data Files|*.dat; *.txt|All Files (*.*)|*.*");
  EXPECT_EQ(SplitFileMask(" *.a  *.b "), (std::vector<std::string>{"*.a", "*.b"}));
  EXPECT_EQ(JoinFileMask({"*.a", "*.b"}), "*.a *.b");
  TMainSettings core;
  TMainWindowSettings s;
  s.KVXFormat = 2;
  s.Gravity = 9.7;
  // Gravity does not end up in core but in the process-wide GravityAcc, which is why it is read
  // from there below.
  ApplyToCoreSettings(s, core);
  EXPECT_EQ(core.KVXFormat, 2);
  EXPECT_DOUBLE_EQ(GravityAcc.load(), 9.7);
  // Without this, 9.7 would stay in force for cases that run later in the same process.
  SetGravityAcc(9.816);
}

// A set that passes the check, with a decimal comma in the gravity and the lowest permitted footer
// size. Its numbers and indices differ from the defaults of the settings, so a field that is not
// applied is noticed.
TOptionsFields GoodFields() {
  TOptionsFields f;
  f.GravityText = "9,81";
  f.ReportHeader1 = "New 1";
  f.ReportHeader2 = "New 2";
  f.ReportLogoIndex = 1;
  f.ShowRecentOpenedFiles = 6;
  f.CalcBarAutoHideIndex = 0;
  f.SpectraPlotModeIndex = 2;
  f.MaxHeadLinesText = "50";
  f.MaxFooterSizeText = "0";
  f.KVXFormatIndex = 1;
  f.Filters = {{"*.dat", true}, {"*.txt", false}, {"*.csv", true}};
  return f;
}

TEST(OptionRules, ABadFieldChangesNothing) {
  struct TCase {
    const char* Field;
    // Damages one field in a copy of the valid set, so a refusal can only come from that field.
    std::function<void(TOptionsFields&)> Spoil;
  } cases[] = {
      {"Gravity", [](TOptionsFields& f) { f.GravityText = ""; }},
      {"Gravity", [](TOptionsFields& f) { f.GravityText = "0"; }},
      {"Gravity", [](TOptionsFields& f) { f.GravityText = "inf"; }},
      {"ASCIIMaxHeadLines", [](TOptionsFields& f) { f.MaxHeadLinesText = "-1"; }},
      {"ASCIIMaxHeadLines", [](TOptionsFields& f) { f.MaxHeadLinesText = ""; }},
      {"ASCIIMaxFooterSizeBytes", [](TOptionsFields& f) { f.MaxFooterSizeText = "1.5"; }},
      {"ASCIIMaxHeadLines", [](TOptionsFields& f) { f.MaxHeadLinesText = "2147483647"; }},
      {"ASCIIMaxFooterSizeBytes", [](TOptionsFields& f) { f.MaxFooterSizeText = "2147483647"; }},
  };
  for (const TCase& c : cases) {
    TOptionsFields f = GoodFields();
    c.Spoil(f);
    const TMainOptionsCheck check = CheckOptionFields(f);
    EXPECT_FALSE(check.Accepted);
    EXPECT_EQ(check.FieldName, c.Field);
    TMainWindowSettings s;
    // The valid fields differ from these defaults in the header and the masks, so an assignment
    // made before the refusal would show in the comparisons.
    const TMainWindowSettings before = s;
    EXPECT_FALSE(ApplyOptionFields(f, s));
    EXPECT_EQ(s.ReportHeader1, before.ReportHeader1);  // fields before the bad one stay too
    EXPECT_DOUBLE_EQ(s.Gravity, before.Gravity);
    EXPECT_EQ(s.UsedFileMask, before.UsedFileMask);
  }
}

TEST(OptionRules, GoodFieldsAreAllApplied) {
  TMainWindowSettings s;
  ASSERT_TRUE(ApplyOptionFields(GoodFields(), s));
  EXPECT_DOUBLE_EQ(s.Gravity, 9.81);
  EXPECT_EQ(s.ReportHeader2, "New 2");
  EXPECT_EQ(s.ReportLogoNo, 1);
  EXPECT_EQ(s.ShowRecentOpenedFiles, 6);
  EXPECT_EQ(s.CoolBar2AutoHide, 0);
  EXPECT_EQ(s.SpectraPlotMode, 2);
  EXPECT_EQ(s.ASCIIMaxHeadLines, 50);
  EXPECT_EQ(s.ASCIIMaxFooterSizeBytes, 0);
  EXPECT_EQ(s.KVXFormat, 1);
  // The unticked *.txt is absent from the used masks but stays in the full list, from which it can
  // be ticked again.
  EXPECT_EQ(s.UsedFileMask, "*.dat *.csv");
  EXPECT_EQ(s.AllFileMask, "*.dat *.txt *.csv");
}

TEST(OptionRules, FilterAndAssociationLists) {
  // A used mask missing from the full list is not listed (OK then drops it).
  const auto filters = FilterListOf("*.dat *.txt  *.kvx", "*.txt *.zip");
  // The double blank gives no item and *.zip gets none either. A wrong size ends the case here,
  // before the indexing below could leave the list.
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_FALSE(filters[0].second);
  EXPECT_TRUE(filters[1].second);
  EXPECT_FALSE(filters[2].second);
  const auto assoc = AssociationListOf(filters, "*.kvx *.qzg");
  // The ticks of the filter list play no part here: *.kvx is unticked there but ticked here. *.qzg
  // belongs to no filter, so it has no item and drops out.
  EXPECT_EQ(TickedCaptions(assoc), "*.kvx");
  EXPECT_EQ(TickedCaptions(filters), "*.txt");
}

}  // namespace
