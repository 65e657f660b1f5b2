// The Compare Signals state without widgets: a described file taken as a signal, the channel
// choice, the comparison shown and cleared, the time delay applied, exports, and the project
// written from the model and read back into a fresh one.
#include "processing/compare_signals_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "types/number_text.h"

namespace {

// CalibFunction and ZeroVolt are the two fields TakeChannel copies into the arrays and edits.
ChannelRecord Channel(std::int32_t No, const std::string& Name, const std::string& Calib,
                      double ZeroVolt) {
  ChannelRecord c;
  c.ChannelNo = No;
  c.ChannelName = Name;
  c.CalibFunction = Calib;
  c.ZeroVolt = ZeroVolt;
  return c;
}

// The three channels differ in offset and calibration, so taking the wrong row shows up in the
// tests. The offsets are exact binary fractions, which allows comparison with EXPECT_EQ.
TDataFileTestParameters DescribedFile(const std::string& Format, double SampleFreq) {
  TDataFileTestParameters p;
  p.FormatDataFile = Format;
  p.ExtendedFileFormatInfo = Format + " info";
  p.HeadLineNo = 4;
  p.TotalChanNo = 3;
  p.SampleFreq = SampleFreq;
  p.FirstColumnTime = true;
  p.Channel = {Channel(1, "Gauge a", "2*X", 0.5), Channel(2, "Gauge b", "0.5*X+1", -0.25),
               Channel(3, "Paddle", "X", 1.75)};
  return p;
}

// A model after a comparison: both signals loaded, series whose values are exact in single
// precision (the project keeps them so), every result text set.
TCompareSignalsModel ComparedModel() {
  TCompareSignalsModel m;
  TakeDescribedFile(m, 0, "/data/one.dat", DescribedFile("ASCII", 20.0));
  TakeDescribedFile(m, 1, "/data/two.dat", DescribedFile("Binary", 40.0));
  // Has to come after loading, which chooses channel 0 again. Signal 2 then holds offset 1.75 and
  // calibration "X", signal 1 offset 0.5 and "2*X".
  TakeChannel(m, 1, 2);
  m.Signal[0].CheckBoxIncludeCalib = true;
  m.Signal[1].EditPointsToSkipStart = "12";
  m.EditTimeDelayInput = "-0.125";
  // Differs from the default of 0.2, so a run or project that lost the options would be noticed.
  m.Options.TaperWidth = 0.5;
  m.Options.DoCalcTimeDomainParameters = true;
  TCompareResult r;
  // Point i of series s is (0.25 i, 0.5 s - 0.125 i); for s = 3 and i = 2 that is (0.5, 1.25).
  // Every value is a multiple of 1/8, hence exact as a float, and the 0.5 s term keeps the seven
  // series apart.
  for (int s = 0; s < kCompareSeriesCount; ++s)
    for (int i = 0; i < 5; ++i) r.Series[s].emplace_back(0.25 * i, 0.5 * s - 0.125 * i);
  r.SpectrumDone = true;
  r.MaxXSpectrum = 2.5;
  r.EditCrossCorrelation = "0.98";
  r.EditTimeDelayForMaxr = "0.05";
  r.TimeDomainDone = true;
  // Each text is its own index, so a shifted or swapped text is visible.
  for (int i = 0; i < kCompareTimeDomainTexts; ++i) r.TimeDomainEdits.push_back(IntToStr(i));
  TakeCompareResult(m, r);
  // Set after TakeCompareResult, which puts the graph back to type 0.
  m.GraphType = 3;
  return m;
}

TEST(CompareSignalsModel, ADescribedFileFillsItsSignalAndLeavesTheOtherAlone) {
  TCompareSignalsModel m;
  // Values typed for signal 2 beforehand, to show that loading signal 1 does not overwrite them.
  m.Signal[1].EditSampleFreq = "33";
  m.Signal[1].EditNoHeadlines = "7";
  TakeDescribedFile(m, 0, "/data/one.dat", DescribedFile("ASCII", 20.0));
  EXPECT_EQ(m.Arrays.FileName[0], "/data/one.dat");
  EXPECT_EQ(m.Arrays.FormatDataFile[0], "ASCII");
  EXPECT_EQ(m.Arrays.HeadlineNo[0], 4);
  EXPECT_EQ(m.Arrays.TotalChanNo[0], 3);
  EXPECT_EQ(m.Arrays.SampleFreq[0], 20.0);
  EXPECT_EQ(m.Arrays.FirstColumnTime[0], 1);
  ASSERT_EQ(m.Arrays.Channel[0].size(), 3u);
  const TCompareSignalEdits& e = m.Signal[0];
  EXPECT_EQ(e.EditDataFiles, "/data/one.dat");
  EXPECT_EQ(e.EditNoHeadlines, "4");
  EXPECT_EQ(e.EditSampleFreq, "20");
  ASSERT_EQ(e.ChannelItems.size(), 3u);
  // rfind with position 0 can match only at the start, so this checks that the item begins with
  // "01".
  EXPECT_EQ(e.ChannelItems[0].rfind("01", 0), 0u);
  // The first channel is chosen, with its offset and calibration.
  EXPECT_EQ(e.ChannelIndex, 0);
  EXPECT_EQ(m.Arrays.Offset[0], 0.5);
  EXPECT_EQ(m.Arrays.Gauge1CalibFunction[0], "2*X");
  EXPECT_EQ(e.EditOffset, "0.5");
  EXPECT_EQ(e.EditGauge1CalibCoef, "2*X");
  // Signal 2 is as it was.
  EXPECT_EQ(m.Arrays.FileName[1], "");
  // "X" is the calibration a fresh model starts with.
  EXPECT_EQ(m.Arrays.Gauge1CalibFunction[1], "X");
  EXPECT_EQ(m.Signal[1].EditSampleFreq, "33");
  EXPECT_EQ(m.Signal[1].EditNoHeadlines, "7");
  EXPECT_TRUE(m.Signal[1].ChannelItems.empty());
}

TEST(CompareSignalsModel, AFileWithoutRateOrHeadLinesKeepsWhatTheUserTyped) {
  TCompareSignalsModel m;
  m.Signal[1].EditSampleFreq = "25";
  m.Signal[1].EditNoHeadlines = "2";
  // Both exceptions of TakeDescribedFile at once: the KVX format keeps the head line edit, and the
  // rate of 0 keeps the sample frequency edit.
  TDataFileTestParameters kvx = DescribedFile("BinaerGWK16Bit", 0.0);
  kvx.HeadLineNo = 0;
  TakeDescribedFile(m, 1, "/data/run.kvx", kvx);
  EXPECT_EQ(m.Signal[1].EditSampleFreq, "25");
  EXPECT_EQ(m.Signal[1].EditNoHeadlines, "2");
  // The array takes the file's 0 although the edit still shows 25.
  EXPECT_EQ(m.Arrays.SampleFreq[1], 0.0);
}

TEST(CompareSignalsModel, ChoosingAChannelTakesItsOffsetAndCalibrationOnlyWhenItExists) {
  TCompareSignalsModel m;
  // No file loaded: no channel to take.
  EXPECT_FALSE(TakeChannel(m, 0, 0));
  TakeDescribedFile(m, 0, "/data/one.dat", DescribedFile("ASCII", 20.0));
  ASSERT_TRUE(TakeChannel(m, 0, 2));
  EXPECT_EQ(m.Signal[0].ChannelIndex, 2);
  EXPECT_EQ(m.Arrays.Offset[0], 1.75);
  EXPECT_EQ(m.Signal[0].EditOffset, "1.75");
  EXPECT_EQ(m.Signal[0].EditGauge1CalibCoef, "X");
  // The nearest indices outside the table's 0 to 2. The refused choice must leave channel 2 and
  // its offset in place.
  for (int refused : {-1, 3}) {
    EXPECT_FALSE(TakeChannel(m, 0, refused)) << refused;
    EXPECT_EQ(m.Signal[0].ChannelIndex, 2);
    EXPECT_EQ(m.Arrays.Offset[0], 1.75);
  }
}

TEST(CompareSignalsModel, OnlyTheReadableFormatsAreSupported) {
  // ASCII and Binary must match exactly, including case. The KVX name is matched as a prefix, so a
  // longer name passes and one cut short of 14 characters fails.
  const struct {
    const char* Format;
    bool Supported;
  } cases[] = {
      {"ASCII", true},  {"Binary", true}, {"BinaerGWK16Bit", true}, {"BinaerGWK16BitV2", true},
      {"ascii", false}, {"DTX", false},   {"BinaerGWK", false},     {"", false}};
  for (const auto& c : cases) EXPECT_EQ(CompareFormatSupported(c.Format), c.Supported) << c.Format;
}

TEST(CompareSignalsModel, TheDelayFoundIsAddedToTheInputOnlyWhenBothAreNumbers) {
  // Covers a decimal comma, a sum of exactly zero, texts that are not numbers on either side, and
  // two finite delays whose sum overflows a double.
  const struct {
    const char* Input;
    const char* Found;
    std::optional<double> Sum;
  } cases[] = {{"0.5", "-0.25", 0.25},
               {"0,5", "0.25", 0.75},
               {"-1.5", "1.5", 0.0},
               {"1", "Not Available", std::nullopt},
               {"", "0.5", std::nullopt},
               {"abc", "0.5", std::nullopt},
               {"1e308", "1e308", std::nullopt}};
  for (const auto& c : cases) {
    const std::optional<std::string> text = AppliedTimeDelay(c.Input, c.Found);
    // An assertion that ends the test on a mismatch, so the text is read below only when it
    // exists.
    ASSERT_EQ(text.has_value(), c.Sum.has_value()) << c.Input << " + " << c.Found;
    if (c.Sum) {
      // Compared as numbers, so the test does not depend on how the sum is formatted.
      EXPECT_DOUBLE_EQ(StrToFloatPrefix(*text), *c.Sum) << c.Input << " + " << c.Found;
    }
  }
}

TEST(CompareSignalsModel, AComparisonIsShownAndAPartNotDoneKeepsWhatWasShown) {
  TCompareSignalsModel m = ComparedModel();
  EXPECT_TRUE(m.ResultsShown);
  EXPECT_EQ(m.Series[6].size(), 5u);
  EXPECT_EQ(m.MaxXSpectrum, 2.5);
  EXPECT_EQ(m.TimeDomainEdits[20], "20");

  // SpectrumDone and TimeDomainDone keep their default of false, as when the options leave those
  // parts out.
  TCompareResult partial;
  partial.Series[0] = {{0.0, 1.0}};
  partial.EditCrossCorrelation = "Not Available";
  // Any type but 0 would do; it shows that a new result returns to the time series graph.
  m.GraphType = 4;
  TakeCompareResult(m, partial);
  EXPECT_EQ(m.GraphType, 0);
  EXPECT_EQ(m.Series[0].size(), 1u);
  // Series are replaced even for a part not done, while its frequency range below stays at 2.5.
  EXPECT_TRUE(m.Series[3].empty());
  EXPECT_EQ(m.MaxXSpectrum, 2.5);
  EXPECT_FALSE(m.TimeDomainShown);
  // The old texts remain in the model although TimeDomainShown is now false.
  EXPECT_EQ(m.TimeDomainEdits[7], "7");
  EXPECT_EQ(m.EditCrossCorrelation, "Not Available");

  ClearCompareResults(m);
  EXPECT_FALSE(m.ResultsShown);
  for (const TSeriesPoints& s : m.Series) EXPECT_TRUE(s.empty());
}

TEST(CompareSignalsModel, TheRunTakesTheOptionsAndTheSelectedTimeWindowFromZero) {
  TCompareSignalsModel m = ComparedModel();
  // Not the model's initial -1, so the run can have it only from the model.
  m.SpectraPlotMode = 2;
  // A start of -3 is raised to 0, a start inside the signal passes unchanged, and without a
  // selection the window given is ignored, leaving both ends at 0.
  const struct {
    bool Selected;
    double Start, End;
    double WantStart, WantEnd;
  } cases[] = {
      {true, -3.0, 12.5, 0.0, 12.5}, {true, 2.0, 8.0, 2.0, 8.0}, {false, 2.0, 8.0, 0.0, 0.0}};
  for (const auto& c : cases) {
    const TCompareRun run = CompareRunOf(m, c.Selected, c.Start, c.End);
    EXPECT_EQ(run.Input.SelectedTimeWindowOnly, c.Selected);
    EXPECT_EQ(run.Input.Start, c.WantStart);
    EXPECT_EQ(run.Input.End, c.WantEnd);
    EXPECT_EQ(run.Input.SpectraPlotMode, 2);
    EXPECT_EQ(run.Options.TaperWidth, 0.5);
    EXPECT_EQ(run.Input.TimeDelay, -0.125);
    EXPECT_EQ(run.Signal[1].FileName, "/data/two.dat");
    // The edit's text "12" arrives in the run as a number.
    EXPECT_EQ(run.Signal[1].SkipStart, 12);
  }
}

TEST(CompareSignalsModel, ExportsWriteTheTimeSeriesAsShownAndNoSpectrumOfOnePoint) {
  TCompareSignalsModel m = ComparedModel();
  EXPECT_EQ(CompareExportPoints(m, 0), m.Series[0]);
  // The correlation function is numbered after the spectra but has no stairs to centre, so it is
  // exported unshifted.
  EXPECT_EQ(CompareExportPoints(m, 6), m.Series[6]);
  // One point has no spacing to take half of, so the export is empty.
  m.Series[3] = {{0.5, 1.0}};
  EXPECT_TRUE(CompareExportPoints(m, 3).empty());
  EXPECT_TRUE(CompareExportPoints(m, -1).empty());
  EXPECT_TRUE(CompareExportPoints(m, kCompareSeriesCount).empty());
}

TEST(CompareSignalsModel, EveryGraphTypeShowsItsOwnSeriesAndOthersHaveNone) {
  for (std::int32_t type = 0; type < 5; ++type) {
    const std::optional<TCompareGraphView> v = CompareGraphView(type);
    ASSERT_TRUE(v) << type;
    ASSERT_EQ(v->ActiveSeries.size(), type == 0 ? 3u : 1u) << type;
    // Only the time series graph shows a legend and can compare a time window again.
    EXPECT_EQ(v->Legend, type == 0);
    EXPECT_EQ(v->Recalculate, type == 0);
    // Types 2 to 4 have a frequency axis; type 1 is drawn over lags and takes no spectrum range.
    EXPECT_EQ(v->SpectrumRange, type >= 2);
  }
  EXPECT_EQ(CompareGraphView(1)->ActiveSeries.front(), 6);
  // Exact equality relies on acos(-1.0) giving the same double as std::numbers::pi.
  EXPECT_EQ(CompareGraphView(4)->LeftRange->second, std::acos(-1.0));
  for (std::int32_t type : {-1, 5}) EXPECT_FALSE(CompareGraphView(type)) << type;
}

// The model written to a project file and read into a fresh model is the model again.
TEST(CompareSignalsModel, AProjectOfTheModelReadsBackIntoAFreshModel) {
  // Each format value is used for both writing and reading, with results shown and hidden.
  for (std::int32_t format : {0, 1}) {
    for (bool shown : {true, false}) {
      SCOPED_TRACE("format " + IntToStr(format) + (shown ? " shown" : " hidden"));
      TCompareSignalsModel m = ComparedModel();
      // Only the flag is cleared and m keeps its series, so the empty series expected below show
      // that hidden results are not written.
      if (!shown) m.ResultsShown = false;
      const std::string bytes = CompareProjectBytes(CompareProjectOf(m), format, "/p/compare.mpr");
      TCompareSignalsProject p;
      TCompareProjectOpen open;
      ReadCompareProject(bytes, format, p, open);
      TCompareSignalsModel r;
      TakeCompareProject(r, p);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.Signal[k], m.Signal[k]) << k;
        // Compared with the edit's text, since TakeCompareProject takes the file name from there.
        EXPECT_EQ(r.Arrays.FileName[static_cast<std::size_t>(k)], m.Signal[k].EditDataFiles);
        EXPECT_EQ(r.Arrays.Gauge1CalibFunction[static_cast<std::size_t>(k)],
                  m.Arrays.Gauge1CalibFunction[static_cast<std::size_t>(k)]);
      }
      EXPECT_EQ(r.EditTimeDelayInput, "-0.125");
      EXPECT_EQ(r.Options.TaperWidth, 0.5);
      EXPECT_EQ(r.ResultsShown, shown);
      if (shown) {
        // Exact equality holds because the values of ComparedModel survive the conversion to float
        // and back; a value such as 0.1 would not.
        for (int s = 0; s < kCompareSeriesCount; ++s) EXPECT_EQ(r.Series[s], m.Series[s]) << s;
        EXPECT_EQ(r.MaxXSpectrum, 2.5);
        EXPECT_EQ(r.EditCrossCorrelation, "0.98");
        EXPECT_EQ(r.EditTimeDelayForMaxr, "0.05");
        EXPECT_EQ(r.TimeDomainEdits, m.TimeDomainEdits);
        EXPECT_EQ(r.GraphType, 3);
      } else {
        for (const TSeriesPoints& s : r.Series) EXPECT_TRUE(s.empty());
      }
    }
  }
}

TEST(CompareSignalsModel, TimeDomainTextsAreKeptOnlyWhenTheirOptionIsOn) {
  TCompareSignalsModel m = ComparedModel();
  // Switched off after the results were taken, so m still holds all 21 texts and CompareProjectOf
  // has to leave them out.
  m.Options.DoCalcTimeDomainParameters = false;
  TCompareSignalsModel r;
  // Passes the project over directly, without bytes, so only the two model functions are tested. r
  // must be fresh: missing texts leave the model's own in place, and here those are empty.
  TakeCompareProject(r, CompareProjectOf(m));
  EXPECT_FALSE(r.TimeDomainShown);
  for (const std::string& t : r.TimeDomainEdits) EXPECT_EQ(t, "");
}

}  // namespace
