// Compare Signals options in the settings and in the dialog's fields, and the project in both
// forms: round trips, the version gates and damaged files.
#include "processing/compare_project.h"

#include <gtest/gtest.h>

#include <map>

#include "processing/compare_options.h"
#include "processing/signal_project_sink.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_project.h"

namespace {

// Keeps the settings in a map that the tests can fill beforehand and inspect afterwards, in place
// of a real settings store.
class TMemoryStore : public TOptionsStore {
 public:
  std::map<std::string, std::string> Values;
  // Uses find and not operator[], which would insert an empty entry, so that a missing name stays
  // missing and is reported as nullopt.
  std::optional<std::string> Read(const std::string& name) override {
    const auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override { Values[name] = text; }
};

// Builds a project whose two signals differ in nearly every field, so that swapped signals or
// shifted items show up in a comparison. With results false, everything behind ResultsShown keeps
// its default.
TCompareSignalsProject SampleProject(bool results) {
  TCompareSignalsProject p;
  for (int k = 0; k < 2; ++k) {
    TCompareSignalEdits& e = p.Signal[k];
    e.EditDataFiles = "/data/file" + IntToStr(k + 1) + ".dat";
    e.EditNoHeadlines = IntToStr(3 + k);
    e.ChannelItems = {"01: Gauge a", "02: Gauge b", "03"};
    e.ChannelIndex = k + 1;
    e.EditSampleFreq = k ? "20" : "10.5";
    e.CheckBoxIncludeCalib = k == 0;
    e.CheckBoxCustomOffset = k == 1;
    e.EditOffset = k ? "0.25" : "0";
    e.EditGauge1CalibCoef = k ? "2*X" : "1.0*X+0.0";
    e.EditPointsToSkipStart = IntToStr(10 * k);
    e.EditPointsToSkipEnd = IntToStr(5 + k);
  }
  p.EditTimeDelayInput = "-0.125";
  TCompareSignalArrays& a = p.Arrays;
  a.FileName = {p.Signal[0].EditDataFiles, p.Signal[1].EditDataFiles};
  a.FormatDataFile = {"ASCII", "BinaerGWK16Bit"};
  a.ExtendedFileFormatInfo = {"ASCII Standard", "KVX"};
  a.HeadlineNo = {3, 0};
  a.FirstColumnTime = {1, 0};
  // Only signal 2 gets a channel, so one project covers both an empty and a filled channel table.
  ChannelRecord c;
  c.ChannelNo = 2;
  c.ChannelName = "Gauge b";
  c.Range = 32768;
  c.RangeVolt = 10.0;
  c.CalibFunction = "0.5*X";
  c.ZeroVolt = 0.125;
  c.XCoord = 1.5;
  c.YCoord = -2.0;
  a.Channel[1] = {c};
  a.SampleFreq = {10.5, 20.0};
  a.Gauge1CalibFunction = {"X", "2*X"};
  a.Offset = {0.0, 0.25};
  a.TotalChanNo = {3, 1};
  p.Options.AutomaticDataNoInFFTBlock = false;
  // Has to be a power of two from 16 to 65536, since the flag above makes it a fixed length and
  // the reader checks it.
  p.Options.DefaultDataNoInFFTBlock = 2048;
  p.Options.TaperWidth = 0.1;
  p.Options.AutomaticMinDelay = false;
  // Lies below the default maximum of 25, so the reader's lag-order check leaves it alone.
  p.Options.DefaultMinDelay = -40;
  p.ResultsShown = results;
  if (results) {
    p.MaxXSpectrum = 2.5;
    // Series s has 3 + s points, so the lengths run from 3 to 9 and no two series can be confused.
    // The coordinates are multiples of 0.25, which a float holds exactly: point 3 of series 2 is
    // (1.5, 1.25).
    for (int s = 0; s < 7; ++s)
      for (int i = 0; i < 3 + s; ++i) p.Series[s].emplace_back(0.5f * i, 1.0f * s - 0.25f * i);
    p.EditCrossCorrelation = "0.9801";
    p.EditTimeDelayForMaxr = "0.35";
    // The writer demands exactly 21 texts while the time-domain parameters are on.
    for (int i = 0; i < 21; ++i) p.TimeDomainEdits.push_back(IntToStr(i));
    p.GraphType = 3;
  }
  return p;
}

// Compares field by field, so that a failure names the item that went wrong. Arrays.FileName is
// left out because the reader derives it from the edits. Reals are compared exactly, which means
// the text form too must give back the same double.
void ExpectSame(const TCompareSignalsProject& a, const TCompareSignalsProject& b) {
  EXPECT_EQ(a.Signal[0], b.Signal[0]);
  EXPECT_EQ(a.Signal[1], b.Signal[1]);
  EXPECT_EQ(a.EditTimeDelayInput, b.EditTimeDelayInput);
  EXPECT_EQ(a.Arrays.FormatDataFile, b.Arrays.FormatDataFile);
  EXPECT_EQ(a.Arrays.ExtendedFileFormatInfo, b.Arrays.ExtendedFileFormatInfo);
  EXPECT_EQ(a.Arrays.HeadlineNo, b.Arrays.HeadlineNo);
  EXPECT_EQ(a.Arrays.FirstColumnTime, b.Arrays.FirstColumnTime);
  for (int k = 0; k < 2; ++k)
    EXPECT_TRUE(CompareChannelArray(a.Arrays.Channel[k], b.Arrays.Channel[k]));
  EXPECT_EQ(a.Arrays.SampleFreq, b.Arrays.SampleFreq);
  EXPECT_EQ(a.Arrays.Gauge1CalibFunction, b.Arrays.Gauge1CalibFunction);
  EXPECT_EQ(a.Arrays.Offset, b.Arrays.Offset);
  EXPECT_EQ(a.Arrays.TotalChanNo, b.Arrays.TotalChanNo);
  EXPECT_EQ(a.Options, b.Options);
  EXPECT_EQ(a.ResultsShown, b.ResultsShown);
  EXPECT_EQ(a.MaxXSpectrum, b.MaxXSpectrum);
  for (int s = 0; s < 7; ++s) EXPECT_EQ(a.Series[s], b.Series[s]) << s;
  EXPECT_EQ(a.EditCrossCorrelation, b.EditCrossCorrelation);
  EXPECT_EQ(a.EditTimeDelayForMaxr, b.EditTimeDelayForMaxr);
  EXPECT_EQ(a.TimeDomainEdits, b.TimeDomainEdits);
  EXPECT_EQ(a.GraphType, b.GraphType);
}

}  // namespace

// ---- Options --------------------------------------------------------------------------------

TEST(CompareOptions, EmptySettingsGetTheDefaultsWritten) {
  TMemoryStore store;
  TCompareSignalsOptions o;
  o.TaperWidth = 0.4;  // a window's field before reading: replaced by nothing, written as it is
  const std::vector<std::string> written = ReadCompareOptions(store, o);
  // One entry for each stored option: with an empty store all 14 are missing, so all are written.
  EXPECT_EQ(written.size(), 14u);
  EXPECT_EQ(store.Values.at("DoCrossSpectralAnalysis"), "1");
  // The store's name for the block length is shorter than the field's, DefaultDataNoInFFTBlock.
  EXPECT_EQ(store.Values.at("DataNoInFFTBlock"), "1024");
  EXPECT_EQ(store.Values.at("DefaultMinDelay"), "-25");
  // Compared as a number, so the test does not depend on how the text is formatted.
  EXPECT_DOUBLE_EQ(StrToFloat(store.Values.at("Overlap")), 0.2);
  // Read again: every value is taken, nothing written.
  TCompareSignalsOptions again;
  EXPECT_TRUE(ReadCompareOptions(store, again).empty());
  // The store got the default 0.2 and not the 0.4 that o held before reading.
  EXPECT_DOUBLE_EQ(again.TaperWidth, 0.2);
}

TEST(CompareOptions, StoredValuesOutOfRangeTakeTheirDefaults) {
  // One bad value per case: a length that is no power of two, values beyond either end of a range,
  // the excluded overlap bound 1, and texts that are neither number nor flag.
  const struct {
    const char* Name;
    const char* Text;
  } bad[] = {{"DataNoInFFTBlock", "1000"},
             {"TaperWidth", "0.6"},
             {"Overlap", "1"},
             {"Overlap", "-0.1"},
             {"TaperWidth", "abc"},
             {"DefaultFilterLengthCoherency", "0"},
             {"DoCrossSpectralAnalysis", "maybe"}};
  for (const auto& b : bad) {
    TMemoryStore store;
    TCompareSignalsOptions d;
    WriteCompareOptions(store, d);
    // These two equal the defaults, so the comparison with d below still holds for the cases that
    // do not overwrite them.
    store.Values["DataNoInFFTBlock"] = "1024";
    store.Values["DefaultFilterLengthCoherency"] = "5";
    store.Values[b.Name] = b.Text;
    TCompareSignalsOptions o;
    // Starts away from the defaults, so that equality with d shows the read really assigned these
    // fields and did not just leave them.
    o.Overlap = 0.5;
    o.TaperWidth = 0.3;
    ReadCompareOptions(store, o);
    EXPECT_EQ(o, d) << b.Name << "=" << b.Text;
  }
  // Fixed lags with min >= max: both take the defaults.
  TMemoryStore store;
  // The other ten options are missing and take their defaults; 30 against 30 fails because the
  // minimum must be strictly lower.
  store.Values = {{"AutomaticMinDelay", "0"},
                  {"AutomaticMaxDelay", "0"},
                  {"DefaultMinDelay", "30"},
                  {"DefaultMaxDelay", "30"}};
  TCompareSignalsOptions o;
  ReadCompareOptions(store, o);
  EXPECT_EQ(o.DefaultMinDelay, -25);
  EXPECT_EQ(o.DefaultMaxDelay, 25);
  // Only the two lag values go back to their defaults; the choice of a fixed lag stays.
  EXPECT_FALSE(o.AutomaticMinDelay);
}

TEST(CompareOptions, FieldsAreCheckedBeforeAnythingIsTaken) {
  const TCompareOptionsFields defaults = CompareOptionsToFields(TCompareSignalsOptions{});
  EXPECT_EQ(defaults.BlockItem, 0);
  // The option holds the fraction 0.2 and the field shows it as percent.
  EXPECT_EQ(defaults.TaperWidth, "20");
  EXPECT_EQ(defaults.Overlap, "20");
  EXPECT_EQ(defaults.FilterLength, "Automatic");
  EXPECT_EQ(defaults.MinLag, "Automatic");
  EXPECT_TRUE(defaults.Use2OrderPol);

  // The cases sit on the limits: a taper of 50 is accepted, an overlap of 100 is not but 99.9 is,
  // and equal lags are refused. The word Automatic counts in any letter case, and beside it a
  // maximum of -500 passes because there is no fixed minimum to compare it with.
  const struct {
    const char* Taper;
    const char* Overlap;
    const char* MinLag;
    const char* MaxLag;
    const char* Message;  // empty: accepted
  } cases[] = {
      {"50", "20", "Automatic", "Automatic", ""},
      {"50.5", "20", "Automatic", "Automatic", "Taper width should be between 0% and 50%"},
      {"-1", "20", "Automatic", "Automatic", "Taper width should be between 0% and 50%"},
      {"20", "100", "Automatic", "Automatic", "Overlap should be between 0% and 100%"},
      {"20", "99.9", "Automatic", "Automatic", ""},
      {"20", "20", "-25", "-25", "Min lag should be lower than max lag"},
      {"20", "20", "automatic", "-500", ""},
      {"20", "20", "-3", "x", "Maximum lag should be an integer or Automatic"},
  };
  for (const auto& c : cases) {
    // Each case starts from accepted fields, so a message can come only from the four texts set
    // here.
    TCompareOptionsFields f = defaults;
    f.TaperWidth = c.Taper;
    f.Overlap = c.Overlap;
    f.MinLag = c.MinLag;
    f.MaxLag = c.MaxLag;
    EXPECT_EQ(CheckCompareOptionsFields(f).Message, c.Message) << c.Taper << " " << c.Overlap;
  }

  // No change: not marked changed. The block length alone from "Automatic" to "2048": fixed 2048.
  bool changed = true;
  const TCompareSignalsOptions current;
  EXPECT_EQ(CompareOptionsFromFields(defaults, current, changed), current);
  // The variable started as true, so this shows that the call also clears it.
  EXPECT_FALSE(changed);
  TCompareOptionsFields block = defaults;
  block.BlockItem = 8;  // 16 * 2^7
  const TCompareSignalsOptions o = CompareOptionsFromFields(block, current, changed);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(o.AutomaticDataNoInFFTBlock);
  EXPECT_EQ(o.DefaultDataNoInFFTBlock, 2048);
  // "Automatic" for a lag keeps the fixed value behind it.
  TCompareOptionsFields lag = CompareOptionsToFields(o);
  lag.MinLag = "AUTOMATIC";
  // -7 differs from the default of -25, so finding it again below proves that it came from the
  // current options.
  TCompareSignalsOptions fixedLag = current;
  fixedLag.AutomaticMinDelay = false;
  fixedLag.DefaultMinDelay = -7;
  const TCompareSignalsOptions back = CompareOptionsFromFields(lag, fixedLag, changed);
  EXPECT_TRUE(back.AutomaticMinDelay);
  EXPECT_EQ(back.DefaultMinDelay, -7);
}

// ---- Project --------------------------------------------------------------------------------

TEST(CompareProject, RoundTripsInBothForms) {
  // Four runs, with and without results in the binary and the text form, each read into a fresh
  // project.
  for (const bool results : {false, true}) {
    for (const std::int32_t format : {0, 1}) {
      const TCompareSignalsProject p = SampleProject(results);
      const std::string bytes = CompareProjectBytes(p, format, "/projects/compare.MGP");
      TCompareSignalsProject q;
      TCompareProjectOpen open;
      ReadCompareProject(bytes, format, q, open);
      // The version the writer puts into new files; this number has to follow when that one
      // changes.
      EXPECT_EQ(open.Version, 3.863);
      EXPECT_EQ(open.Format, format == 0 ? 0 : 1);
      EXPECT_EQ(open.StoredProjectName, "/projects/compare.MGP");
      ExpectSame(p, q);
    }
  }
}

TEST(CompareProject, ResultsWithoutTimeDomainParametersHaveNoTimeDomainTexts) {
  // The flag and the texts change together: the reader goes by the flag alone and leaves the list
  // empty.
  TCompareSignalsProject p = SampleProject(true);
  p.Options.DoCalcTimeDomainParameters = false;
  p.TimeDomainEdits.clear();
  const std::string bytes = CompareProjectBytes(p, 0, "x.MGP");
  TCompareSignalsProject q;
  TCompareProjectOpen open;
  ReadCompareProject(bytes, 0, q, open);
  EXPECT_TRUE(q.TimeDomainEdits.empty());
  // The graph type directly follows the time delay text here, so a reader still expecting the 21
  // texts would not arrive at 3.
  EXPECT_EQ(q.GraphType, 3);
  // The bytes end with the graph type.
  const std::string without = CompareProjectBytes(SampleProject(false), 0, "x.MGP");
  // Without results the file stops at the ResultsShown flag.
  EXPECT_LT(without.size(), bytes.size());
}

TEST(CompareProject, AProjectOfVersion333HasNoSkipPoints) {
  // The text form of 3.33, written item by item: the skip edits are absent (and the channel
  // tables, whose layout also differs before 3.721, are empty).
  TCompareSignalsProject p = SampleProject(false);
  p.Arrays.Channel[1].clear();
  TTextFile f;
  f.WriteLine("Marelog3 Project");
  f.WriteLine("Version: 3.33");
  f.WriteLine("Compare Signals");
  TTextProjectSink w(f);
  // The format number, then the project name, which is present because 3.33 is past 2.67.
  w.Int(1);
  w.Str("old.MGP");
  // Repeats the writer's items for a signal up to the calibration text, without the two skip
  // texts. A change to the items in CompareProjectBytes has to be considered here as well.
  for (const TCompareSignalEdits& e : p.Signal) {
    w.Str(e.EditDataFiles);
    w.Str(e.EditNoHeadlines);
    w.Int(static_cast<std::int32_t>(e.ChannelItems.size()));
    for (const std::string& item : e.ChannelItems) w.Str(item);
    w.Int(e.ChannelIndex);
    w.Str(e.EditSampleFreq);
    w.Bool(e.CheckBoxIncludeCalib);
    w.Bool(e.CheckBoxCustomOffset);
    w.Str(e.EditOffset);
    w.Str(e.EditGauge1CalibCoef);
  }
  // The rest as a current text project writes it: take its tail from the time delay on.
  const std::string current = CompareProjectBytes(p, 1, "old.MGP");
  TTextFile whole(current);
  std::string tail;
  // Copies everything from the first line equal to the time delay, "-0.125". This relies on no
  // earlier line having that text, so keep the sample's other values different from it.
  for (bool at = false; !whole.Eof();) {
    const std::string line = whole.ReadLine();
    if (!at && line == p.EditTimeDelayInput) at = true;
    if (at) tail += line + "\r\n";
  }
  const std::string bytes = f.Bytes() + tail;
  TCompareSignalsProject q;
  TCompareProjectOpen open;
  ReadCompareProject(bytes, 1, q, open);
  EXPECT_EQ(open.Version, 3.33);
  EXPECT_EQ(q.Signal[0].EditPointsToSkipStart, "0");
  // The sample holds "6" here, so the "0" is the default of q and shows that the version check
  // skipped the item.
  EXPECT_EQ(q.Signal[1].EditPointsToSkipEnd, "0");
  EXPECT_EQ(q.Signal[1].EditDataFiles, p.Signal[1].EditDataFiles);
  // Had the reader looked for skip points, it would have taken this text as one of them.
  EXPECT_EQ(q.EditTimeDelayInput, p.EditTimeDelayInput);
  EXPECT_EQ(q.Options, p.Options);
}

TEST(CompareProject, TruncatedAndDamagedFilesAreFormatErrors) {
  for (const std::int32_t format : {0, 1}) {
    const std::string bytes = CompareProjectBytes(SampleProject(true), format, "p.MGP");
    std::size_t failures = 0, cuts = 0;
    // Steps through the file in about 97 cuts; 1000 bytes give steps of 10. Every cut drops at
    // least four bytes, more than a closing line end, so a needed item is always damaged.
    for (std::size_t cut = 60; cut + 3 < bytes.size();
         cut += std::max<std::size_t>(1, bytes.size() / 97)) {
      ++cuts;
      TCompareSignalsProject q;
      TCompareProjectOpen open;
      // An exception of another type is not caught here and fails the test, so damage has to
      // surface as one of the program's own errors.
      try {
        ReadCompareProject(bytes.substr(0, cut), format, q, open);
      } catch (const EMarelogError&) {
        ++failures;
      }
    }
    // Each cut must fail; one that reads through would leave failures below cuts.
    EXPECT_EQ(failures, cuts) << "format " << format;
  }
  // A channel choice beyond the items is damage, not a value to take.
  TCompareSignalsProject p = SampleProject(false);
  // The sample has three items, so 2 is the highest valid choice. The writer does not check the
  // index, which lets the test produce such a file.
  p.Signal[0].ChannelIndex = 7;
  TCompareSignalsProject q;
  TCompareProjectOpen open;
  EXPECT_THROW(ReadCompareProject(CompareProjectBytes(p, 0, "p"), 0, q, open), EFileFormatError);
}
