/*
 * Checks the caption models of the three load reports by building records with the support
 * fixtures, changing the few fields a case is about and comparing the finished texts, points and
 * print states. Two small wrappers turn one force or one force-and-moment record pair into a
 * single-page report; the run-up tests call the builder directly. The tests run from single texts
 * and row limits through page ranges and rejected input to the tops of the layout rows and the
 * chart samples. Expected texts are literal, so a change of rounding, spacing or caption in the
 * builders shows up here.
 */
#include "analysis/timeseries/load_report_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/timeseries/load_report_test_support.h"
#include "types/errors.h"

using namespace load_report_test;

namespace {

// Wraps one record pair as a report of one file with one channel. The outputs are nested one level
// deeper than the inputs because the outer level counts files and the inner one channels. Callers
// copy the page out of the returned value, since the temporary report ends with their statement.
TForceReportValues OneForcePage(const TTimeSeriesAnalysisResultsInputForceRecord& in,
                                const TTimeSeriesAnalysisResultsOutputForceRecord& out) {
  return MakeForceReportValues(0, 1, {in}, {{out}}, ProjectInfo(1));
}

// A force-and-moment file has one output record, so the output list is flat here, unlike the force
// report's. Fetching the page with at() makes a report without pages throw instead of reading past
// the vector's end.
TForceMomentReportPage OneForceMomentPage(
    const TTimeSeriesAnalysisResultsInputForceMomentRecord& in,
    const TTimeSeriesAnalysisResultsOutputForceMomentRecord& out) {
  return MakeForceMomentReportValues(0, 1, {in}, {out}, ProjectInfo(1)).Pages.at(0);
}

// Looks only for a substring, so callers may join several texts into one argument; the whole text
// is printed on failure.
void ExpectNoNaNText(const std::string& text) {
  EXPECT_EQ(text.find("NAN"), std::string::npos) << text;
  EXPECT_EQ(text.find("INF"), std::string::npos) << text;
}

}  // namespace

// The scale type decides both the value and the suffix. Type 0 means no threshold: the value reads
// "None" and the suffix is dropped even at scale 50. Type 1 gives the model suffix, and types 2
// and 7 both give the prototype one. At length scale 1 the suffix goes but the value stays,
// because model and prototype sizes are then equal.
TEST(LoadReportValues, ThresholdCaptionsAndValuesFollowScaleType) {
  struct Case {
    int type;
    double scale;
    const char* caption;
    const char* value;
  } cases[] = {
      {0, 50.0, "Threshold min. peaks", "None"},
      {2, 50.0, "Threshold min. peaks (prototype)", "2.5 N"},
      {1, 1.0, "Threshold min. peaks", "2.5 N"},
      {1, 50.0, "Threshold min. peaks (model)", "2.5 N"},
      {7, 10.0, "Threshold min. peaks (prototype)", "2.5 N"},
  };
  for (const Case& c : cases) {
    auto in = ForceInput(1);
    in.ThresholdForceScaleType = c.type;
    in.LengthScale = c.scale;
    in.MinForceThreshold = {2.5};
    in.MaxForceThreshold = {-2.5};
    const auto page = OneForcePage(in, ForceOutput(5, 5)).Pages.at(0);
    EXPECT_EQ(page.MinThresholdCaption, c.caption) << c.type << " " << c.scale;
    EXPECT_EQ(page.MinThreshold, c.value);
    // The first 20 characters are exactly the caption without its suffix, so one comparison fits
    // every case.
    EXPECT_EQ(page.MaxThresholdCaption.substr(0, 20), "Threshold max. peaks");

    auto fm = ForceMomentInput();
    fm.ThresholdForceScaleType = c.type;
    fm.ThresholdMomentScaleType = c.type;
    fm.LengthScale = c.scale;
    fm.MinForceThresholdForcesAndMoments = 2.5;
    fm.MinMomentThresholdForcesAndMoments = 2.5;
    const auto p = OneForceMomentPage(fm, ForceMomentOutput(10, 5));
    // Dropping the first letter of the force report's caption and putting the new lead before it
    // gives, for example, "Force threshold min. peaks (model)". The two reports must therefore
    // word the rest of the caption alike.
    EXPECT_EQ(p.MinForceThresholdCaption, "Force t" + std::string(c.caption).substr(1));
    EXPECT_EQ(p.MinMomentThresholdCaption, "Moment t" + std::string(c.caption).substr(1));
    EXPECT_EQ(p.MinForceThreshold, c.value);
    // The same number carries Nm on the moment side and N on the force side; "None" gets no unit
    // on either.
    EXPECT_EQ(p.MinMomentThreshold, c.type == 0 ? "None" : "2.5 Nm");
  }
}

// A row for p percent needs strictly more than 100 / p peaks: exactly 10 peaks are too few for
// F10%, while 11 are enough. Minimum and maximum peaks are counted apart, so one cell of a row can
// hold a value while its neighbour reads "Not enough data".
TEST(LoadReportValues, ExceedanceRowsNeedMorePeaksThanTheirLimitPerColumn) {
  // rows 10..13: F0.1% (1000), F1% (100), F2% (50), F10% (10)
  struct Case {
    // The row is the index into the peak table, and the two flags tell which of its cells must
    // hold a value.
    int minPeaks, maxPeaks, row;
    bool minEnough, maxEnough;
  } cases[] = {
      {10, 11, 13, false, true},   {11, 10, 13, true, false},     {50, 51, 12, false, true},
      {100, 101, 11, false, true}, {1000, 1001, 10, false, true}, {0, 0, 13, false, false},
  };
  for (const Case& c : cases) {
    const auto page = OneForcePage(ForceInput(1), ForceOutput(c.minPeaks, c.maxPeaks)).Pages[0];
    const auto& row = page.Rows[static_cast<std::size_t>(c.row)];
    EXPECT_EQ(row.MinValue == "Not enough data", !c.minEnough) << c.minPeaks << " row " << c.row;
    EXPECT_EQ(row.MaxValue == "Not enough data", !c.maxEnough) << c.maxPeaks << " row " << c.row;
    // mean-of-highest rows have no limit
    EXPECT_EQ(page.Rows[4].MinValue, "-4");
    // The number-of-peaks row prints its count even when that is 0, where the limited rows give
    // up.
    EXPECT_EQ(page.Rows[0].MinValue, std::to_string(c.minPeaks));

    // The fixture starts without peaks; counts and peak rows are then set together so that each
    // count agrees with the rows stored for it.
    auto out = ForceMomentOutput(4, 0);
    out.NumOfMinPeaksForces = out.NumOfMinPeaksMoments = c.minPeaks;
    out.NumOfMaxPeaksForces = out.NumOfMaxPeaksMoments = c.maxPeaks;
    out.MinForceArray = out.MinMomentArray = PeakRows(c.minPeaks, -1, -1);
    out.MaxForceArray = out.MaxMomentArray = PeakRows(c.maxPeaks, 1, 1);
    const auto p = OneForceMomentPage(ForceMomentInput(), out);
    // Force and moment tables must follow the same limits, so both are held against the one
    // expectation.
    for (const TPeakTable* t : {&p.ForceRows, &p.MomentRows}) {
      const auto& r = (*t)[static_cast<std::size_t>(c.row)];
      EXPECT_EQ(r.MinValue == "Not enough data", !c.minEnough);
      EXPECT_EQ(r.MaxValue == "Not enough data", !c.maxEnough);
    }
  }
}

// Values keep four significant digits and change to exponent form when very large or very small:
// 12345.6 becomes 1.235E4 and 0.00002 becomes 2E-5, without padding zeros. Numbers of ordinary
// size such as 0.5 stay plain.
TEST(LoadReportValues, PeakValuesInGeneralFourDigits) {
  auto out = ForceOutput(20, 20);
  out.FMaxAve = 12345.6;
  out.FMinAve = 0.00002;
  out.FTimeAve = 0.5;
  const auto page = OneForcePage(ForceInput(1), out).Pages[0];
  EXPECT_EQ(page.Rows[1].MaxValue, "1.235E4");
  EXPECT_EQ(page.Rows[1].MinValue, "2E-5");
  EXPECT_EQ(page.Drift, "0.5");
  EXPECT_EQ(page.Rows[3].MinValue, "-12.5");
  EXPECT_EQ(page.Rows[3].MaxValue, "13.25");
}

// Dividing by count + 1 keeps every probability strictly between 0 and 100. With 3 peaks the steps
// are 25, giving 75, 50 and 25; a single peak lands on 50.
TEST(LoadReportValues, PlottingPositionsOfPeaks) {
  EXPECT_THAT(ExceedancePoints(PeakRows(9, 1, 1), 9).Y,
              testing::Pointwise(testing::DoubleNear(1e-12),
                                 std::vector<double>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
  EXPECT_THAT(ExceedancePoints(PeakRows(3, 1, 1), 3).Y,
              testing::Pointwise(testing::DoubleNear(1e-12), std::vector<double>{75, 50, 25}));
  const auto one = ExceedancePoints(PeakRows(1, 7, 1), 1);
  EXPECT_THAT(one.X, testing::ElementsAre(7.0));
  EXPECT_THAT(one.Y, testing::ElementsAre(50.0));
  // A count of zero is valid and gives an empty series.
  EXPECT_TRUE(ExceedancePoints(PeakRows(0, 1, 1), 0).X.empty());

  // Pages plot the stored rows in stored order, and nothing for a failed analysis.
  const auto page = OneForcePage(ForceInput(1), ForceOutput(9, 1)).Pages[0];
  // The first stored minimum peak, -1, gets the highest probability of its nine, 100 (1 - 1 / 10)
  // = 90. The builder does not sort, so the stored order decides which peak gets which
  // probability.
  EXPECT_EQ(page.MinPeaks.X.front(), -1.0);
  EXPECT_NEAR(page.MinPeaks.Y.front(), 90.0, 1e-12);
  EXPECT_EQ(page.MaxPeaks.Y, std::vector<double>{50.0});
  auto failed = ForceOutput(9, 1);
  // The peaks stay in the record and only the success flag is cleared, which shows that the flag
  // alone suppresses the points and the values.
  failed.SuccesfullTimeDomain = false;
  const auto f = OneForcePage(ForceInput(1), failed).Pages[0];
  EXPECT_TRUE(f.MinPeaks.X.empty());
  EXPECT_EQ(f.Drift, "ERR");
  // Joining both cells checks them in one go: each must read "ERR", the number-of-peaks row
  // included.
  for (const auto& r : f.Rows) EXPECT_EQ(r.MinValue + r.MaxValue, "ERRERR");
}

// The correction's cut-off is eigen frequency times factor. With both filters on, the lower limit
// wins: 2.0 x 0.8 = 1.6 beats a band-pass top of 3.0, but 2.0 x 2.5 = 5.0 loses to it. With one
// filter on, its own limit is shown, and with none the text is empty although the record still
// holds a top of 3.0. The lower bound belongs to band-pass filtering alone.
TEST(LoadReportValues, ForceMomentUpperBoundTakesTheLowerOfFilterAndCorrection) {
  struct Case {
    bool bandPass, dynAmp;
    double top, eigen, factor;
    const char* upper;
    const char* lower;
  } cases[] = {
      {false, true, 0.0, 2.0, 0.8, "1.600 Hz", ""},
      {true, true, 3.0, 2.0, 0.8, "1.600 Hz", "0.050 Hz"},
      {true, true, 3.0, 2.0, 2.5, "3.000 Hz", "0.050 Hz"},
      {true, false, 3.0, 2.0, 0.8, "3.000 Hz", "0.050 Hz"},
      {false, false, 3.0, 2.0, 0.8, "", ""},
  };
  for (const Case& c : cases) {
    auto in = ForceMomentInput();
    in.DoBandPassFiltForces = c.bandPass;
    in.DynamicalAmpCorrection = c.dynAmp;
    in.EigenFreq = c.eigen;
    in.ForceDynAmpCorFilterCutOffFactor = c.factor;
    auto out = ForceMomentOutput(10, 3);
    out.CutOffLowBound = 0.05;
    out.CutOffTopBound = c.top;
    const auto p = OneForceMomentPage(in, out);
    EXPECT_EQ(p.UpperBound, c.upper) << c.bandPass << c.dynAmp << c.factor;
    EXPECT_EQ(p.LowerBound, c.lower);
    EXPECT_EQ(p.EigenFreq, c.dynAmp ? "2.000 Hz" : "None");
  }
}

// The note shows the frequency really reached, not the one asked for. Only every n-th sample can
// be kept, with n rounded up: 100 / 40 = 2.5 gives n = 3 and 33.333 Hz, and 100 / 30 gives n = 4
// and 25 Hz. Requests at or above the sample frequency give n = 1 and no note, and a request of 0
// is treated like no down-sampling.
TEST(LoadReportValues, SampleFrequencyWithDownSamplingNote) {
  struct Case {
    bool enable;
    // The requested frequency, which can differ from the one in the text.
    double to;
    const char* text;
  } cases[] = {
      {true, 40.0, "100 Hz (Downsampled to 33.333 Hz)"},
      {true, 25.0, "100 Hz (Downsampled to 25 Hz)"},
      {true, 30.0, "100 Hz (Downsampled to 25 Hz)"},
      {true, 50.0, "100 Hz (Downsampled to 50 Hz)"},
      {true, 100.0, "100 Hz"},
      {true, 200.0, "100 Hz"},
      {false, 40.0, "100 Hz"},
      {true, 0.0, "100 Hz"},
  };
  for (const Case& c : cases) EXPECT_EQ(SampleFrequencyText(100.0, c.enable, c.to), c.text) << c.to;
}

TEST(LoadReportValues, InputTextsOfChannelSkipAndOffset) {
  ChannelArray channels(2);
  channels[0].ChannelName = "Force A";
  // Channel numbers count from 1, so number 1 reads the name from index 0.
  EXPECT_EQ(ChannelNumberText(1, channels), "1   -   Force A");
  EXPECT_EQ(ChannelNumberText(2, channels), "2");  // no name
  EXPECT_EQ(ChannelNumberText(5, channels), "5");  // beyond the table
  EXPECT_EQ(SkippedPointsText("ASCII", 5, 100, 50), "Header: 5     Start: 100     End: 50");
  // The header count is still passed in for other formats but leaves no trace in the text.
  EXPECT_EQ(SkippedPointsText("KVX", 5, 100, 50), "Start: 100     End: 50");
  EXPECT_EQ(SkippedPointsCaption("ASCII"), "Skipped lines");
  // The format name is compared with regard to case, so "Ascii" counts as a different format.
  EXPECT_EQ(SkippedPointsCaption("Ascii"), "Skipped data points");

  auto in = ForceMomentInput();
  // Adjustment 1 replaces the numbers by a fixed phrase; adjustment 2 prints the two stored
  // offsets, joined by the same " , " that the unit rule splits lists on.
  in.OffsetAdjustment = 1;
  EXPECT_EQ(OneForceMomentPage(in, ForceMomentOutput(3, 1)).Offsets, "Remove mean of signal");
  in.OffsetAdjustment = 2;
  in.Offset1ForcesAndMoments = 0.125;
  in.Offset2ForcesAndMoments = -1.5;
  EXPECT_EQ(OneForceMomentPage(in, ForceMomentOutput(3, 1)).Offsets, "0.125 , -1.5");
  EXPECT_EQ(OneForceMomentPage(in, ForceMomentOutput(3, 1)).GaugePositions, "0.1 , 0.3");
}

// A list gets one unit behind its last number, and only if its parts are numbers. A calibration
// expression keeps its own form, since a unit behind "0.0125*X" would seem to belong to X. An
// empty text stays empty instead of becoming a lone unit.
TEST(LoadReportValues, UnitsGoOnlyBehindNumbers) {
  EXPECT_EQ(UnitBehindNumbers("0.0125*X", "m/V"), "0.0125*X");
  EXPECT_EQ(UnitBehindNumbers("0.0125", "m/V"), "0.0125 m/V");
  EXPECT_EQ(UnitBehindNumbers("0.1 , 0.3", "m"), "0.1 , 0.3 m");
  EXPECT_EQ(UnitBehindNumbers("0.5*X , 0.25*X", "m/V"), "0.5*X , 0.25*X");
  EXPECT_EQ(UnitBehindNumbers("None", "N"), "None");
  EXPECT_EQ(UnitBehindNumbers("", "m"), "");
}

// Rows 1, 2 and 3 need more than 100, 50 and 10 waves. The cases sit on or just above a limit: 100
// waves still fail the 1 % row and 101 pass it. Run-up and run-down share the one wave count, so
// both columns change together.
TEST(LoadReportValues, RunUpExceedanceRowsByNumberOfWaves) {
  struct Case {
    int waves;
    bool p1, p2, p10;
  } cases[] = {{100, false, true, true},
               {101, true, true, true},
               {10, false, false, false},
               {11, false, false, true},
               {51, false, true, true}};
  for (const Case& c : cases) {
    const auto v =
        MakeRunUpReportValues(0, 1, {RunUpInput(1)}, {{RunUpOutput(c.waves)}}, ProjectInfo(1));
    const auto& p = v.Pages.at(0);
    for (const auto* col : {&p.RunUp, &p.RunDown}) {
      EXPECT_EQ((*col)[1] != "Not enough data", c.p1) << c.waves;
      EXPECT_EQ((*col)[2] != "Not enough data", c.p2) << c.waves;
      EXPECT_EQ((*col)[3] != "Not enough data", c.p10) << c.waves;
    }
    EXPECT_EQ(p.RunUp[0], "0.125");
    EXPECT_EQ(p.NumberOfEvents, std::to_string(c.waves));
    ASSERT_EQ(p.RunUpPoints.Y.size(), static_cast<std::size_t>(c.waves));
    // The last of n points lies at 100 (1 - n / (n + 1)) = 100 / (n + 1), for example about 9.09
    // percent for 10 waves.
    EXPECT_NEAR(p.RunUpPoints.Y.back(), 100.0 / (c.waves + 1), 1e-12);
  }
  auto failed = RunUpOutput(20);
  failed.SuccesfullTimeDomain = false;
  const auto f = MakeRunUpReportValues(0, 1, {RunUpInput(1)}, {{failed}}, ProjectInfo(1)).Pages[0];
  EXPECT_EQ(f.NumberOfEvents, "ERR");
  for (int r = 0; r < 6; ++r) EXPECT_EQ(f.RunUp[r] + f.RunDown[r], "ERRERR");
  EXPECT_TRUE(f.RunUpPoints.X.empty());
  // Input values still print after a failed analysis; only results turn into "ERR".
  EXPECT_EQ(f.MinPointsBetweenDowncrossings, "7");

  // The down-sampling note must reach the finished run-up page as well, with the same rounding:
  // 100 / 40 gives every third sample.
  auto in = RunUpInput(1);
  in.EnableDownSampling = true;
  in.SampleFreq = 100.0;
  in.DownSamplingFrequency = 40.0;
  EXPECT_EQ(
      MakeRunUpReportValues(0, 1, {in}, {{RunUpOutput(3)}}, ProjectInfo(1)).Pages[0].SampleFreq,
      "100 Hz (Downsampled to 33.333 Hz)");
}

// Page indices count from 0 over the whole set of records, while the printed page numbers restart
// at 1 within the chosen range. Where pages stand for channels, the index runs through all
// channels of one file before it moves to the next.
TEST(LoadReportValues, PageRangesWalkFilesAndChannels) {
  // force-and-moment: a range from file 3 of 5
  TTimeSeriesAnalysisResultsInputForceMomentArray in(5, ForceMomentInput());
  TTimeSeriesAnalysisResultsOutputForceMomentArray out(5, ForceMomentOutput(4, 2));
  const auto info = ProjectInfo(5);
  const auto fm = MakeForceMomentReportValues(2, 3, in, out, info);
  ASSERT_EQ(fm.Pages.size(), 3u);
  EXPECT_EQ(fm.StartPageIndex, 2);
  // File is an index from 0, so the third file appears as 2, and its footer takes the project
  // texts of that same entry.
  EXPECT_EQ(fm.Pages[0].File, 2);
  EXPECT_EQ(fm.Pages[2].File, 4);
  EXPECT_EQ(fm.Pages[0].Footer.PageNo, "1 of 3");
  EXPECT_EQ(fm.Pages[2].Footer.PageNo, "3 of 3");
  EXPECT_EQ(fm.Pages[0].Footer.ProjectTitle, "Title 3");
  EXPECT_EQ(fm.Pages[0].Footer.Date, "2026-12-03 (Acq: 2026-11-03)");
  EXPECT_EQ(MakeForceMomentReportValues(0, 1, in, out, info).Pages[0].Footer.Date, "2026-12-01");

  // force: files of 2 and 3 channels, pages 2..4 are file 1's channels
  TTimeSeriesAnalysisResultsInputForceArray fin = {ForceInput(2), ForceInput(3)};
  TTimeSeriesAnalysisResultsOutputForceArray fout = {
      {ForceOutput(2, 2), ForceOutput(2, 2)},
      {ForceOutput(2, 2), ForceOutput(2, 2), ForceOutput(2, 2)}};
  // Pages 0 and 1 are the two channels of the first file, so start index 2 lands on channel 0 of
  // the second.
  const auto f = MakeForceReportValues(2, 3, fin, fout, ProjectInfo(2));
  ASSERT_EQ(f.Pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.Pages[i].File, 1);
    EXPECT_EQ(f.Pages[i].Channel, i);
    EXPECT_EQ(f.Pages[i].Footer.PageNo, std::to_string(i + 1) + " of 3");
    EXPECT_EQ(f.Pages[i].Footer.ProjectTitle, "Title 2");
  }
  EXPECT_EQ(f.Pages[2].ChannelNumber, "3");

  // run-up: 3 channels then 1, pages 2 and 3
  const auto r = MakeRunUpReportValues(
      2, 2, {RunUpInput(3), RunUpInput(1)},
      {{RunUpOutput(3), RunUpOutput(3), RunUpOutput(3)}, {RunUpOutput(3)}}, ProjectInfo(2));
  // The range crosses a file border: page 2 is the last channel of the first file and page 3 the
  // only channel of the second, where the channel index starts again at 0.
  ASSERT_EQ(r.Pages.size(), 2u);
  EXPECT_EQ(r.Pages[0].File, 0);
  EXPECT_EQ(r.Pages[0].Channel, 2);
  EXPECT_EQ(r.Pages[1].File, 1);
  EXPECT_EQ(r.Pages[1].Channel, 0);
  EXPECT_EQ(r.Pages[1].Footer.PageNo, "2 of 2");

  // Zero pages are a valid request even without records, and give an empty report rather than an
  // error.
  EXPECT_TRUE(MakeForceReportValues(0, 0, {}, {}, {}).Pages.empty());
}

// Starts from a valid two-page run-up report and spoils one precondition at a time. Each must end
// in EMarelogError; any other exception escapes the catch and fails the test.
TEST(LoadReportValues, RangesBeyondTheRecordsRaiseOneClearErrorBeforeAnyPage) {
  using Mutation = std::function<void(TTimeSeriesAnalysisResultsInputRunUpDownArray&,
                                      TTimeSeriesAnalysisResultsOutputRunUpDownArray&,
                                      TReportProjectInfo&, int&)>;
  // Pages 2 and 3 read channel 2 of file 0 and channel 0 of file 1, so the mutations of single
  // records strike data these pages need.
  const Mutation mutations[] = {
      [](auto&, auto&, auto&, int& pages) { pages = 5; },     // beyond the last page
      [](auto&, auto& out, auto&, int&) { out[1].clear(); },  // no output records
      [](auto&, auto& out, auto&, int&) { out.pop_back(); },  // no output array entry
      [](auto& in, auto&, auto&, int&) { in[1].Gauge1CalibFunction.clear(); },
      [](auto& in, auto&, auto&, int&) {
        // The offsets are needed only with adjustment 2, so the mode is set before the vector is
        // emptied.
        in[1].OffsetAdjustment = 2;
        in[1].Offset.clear();
      },
      [](auto&, auto&, auto& info, int&) { info.Remarks.pop_back(); },
      [](auto&, auto&, auto& info, int&) { info.Title.clear(); },
      [](auto&, auto& out, auto&, int&) { out[1][0].LineRunDownArray.pop_back(); },
      [](auto&, auto& out, auto&, int&) { out[0][2].NumOfWaves = -1; },
      [](auto&, auto&, auto&, int& pages) { pages = -1; },
  };
  // Records, project texts and page count are rebuilt in every round, so that one mutation cannot
  // hide or cause the failure of the next.
  for (std::size_t m = 0; m < std::size(mutations); ++m) {
    TTimeSeriesAnalysisResultsInputRunUpDownArray in = {RunUpInput(3), RunUpInput(1)};
    TTimeSeriesAnalysisResultsOutputRunUpDownArray out = {
        {RunUpOutput(3), RunUpOutput(3), RunUpOutput(3)}, {RunUpOutput(3)}};
    auto info = ProjectInfo(2);
    int pages = 2;
    mutations[m](in, out, info, pages);
    try {
      MakeRunUpReportValues(2, pages, in, out, info);
      ADD_FAILURE() << "mutation " << m << " built a report";
    } catch (const EMarelogError& e) {
      // The message must name the report or the results, which tells the checks' own errors from
      // others of the same type.
      EXPECT_THAT(e.what(), testing::ContainsRegex("report|results")) << m;
    }
  }
  // An unused offset vector is not needed, and the acquisition dates may be missing.
  TTimeSeriesAnalysisResultsInputRunUpDownArray in = {RunUpInput(3), RunUpInput(1)};
  // Emptied without changing the adjustment, in contrast to the mutation above, so the vector must
  // not be asked for.
  in[1].Offset.clear();
  auto info = ProjectInfo(2);
  info.DateAcq.clear();
  EXPECT_NO_THROW(MakeRunUpReportValues(
      2, 2, in, {{RunUpOutput(3), RunUpOutput(3), RunUpOutput(3)}, {RunUpOutput(3)}}, info));

  // Force and force-and-moment reports check their ranges the same way.
  EXPECT_THROW(MakeForceReportValues(0, 2, {ForceInput(1)}, {{ForceOutput(1, 1)}}, ProjectInfo(1)),
               EMarelogError);
  // With a single file only page index 0 exists, so a start at 1 lies outside.
  EXPECT_THROW(MakeForceMomentReportValues(1, 1, {ForceMomentInput()}, {ForceMomentOutput(3, 1)},
                                           ProjectInfo(1)),
               EMarelogError);
  // Force and moment series are read in pairs, sample by sample; a moment series one sample short
  // must be refused.
  auto badSeries = ForceMomentOutput(3, 1);
  badSeries.TimeSeriesMomentArray.pop_back();
  EXPECT_THROW(MakeForceMomentReportValues(0, 1, {ForceMomentInput()}, {badSeries}, ProjectInfo(1)),
               EMarelogError);
}

// The correction alone still prints the upper bound, because its cut-off limits the band from
// above, but it leaves the lower row blank. With both off, the lower caption serves as the notice
// that nothing was filtered, and so prints without a value.
TEST(LoadReportLayout, ForceMomentFilterRowsForBandPassAndCorrection) {
  struct Case {
    bool B, D;
    const char* lower;
    bool lowerCaption, lowerValue, upper;
    const char* eigen;
    bool damping;
  } cases[] = {
      {true, true, "Bandpass freq. lower bound:", true, true, true,
       "Dyn. amp. eigen frequency:", true},
      {true, false, "Bandpass freq. lower bound:", true, true, true,
       "Dynamic amplification correction", false},
      {false, true, nullptr, false, true, true, "Dyn. amp. eigen frequency:", true},
      {false, false, "No bandpass filtering done", true, false, false,
       "Dynamic amplification correction", false},
  };
  for (const Case& c : cases) {
    const auto f = ForceMomentFilterRows(c.B, c.D);
    // A null caption marks the case whose caption is not printed; its text is left unchecked.
    if (c.lower) {
      EXPECT_EQ(f.LowerCaption, c.lower);
    }
    EXPECT_EQ(f.LowerCaptionPrints, c.lowerCaption) << c.B << c.D;
    EXPECT_EQ(f.LowerValuePrints, c.lowerValue) << c.B << c.D;
    EXPECT_EQ(f.UpperPrints, c.upper) << c.B << c.D;
    EXPECT_EQ(f.EigenCaption, c.eigen);
    EXPECT_EQ(f.DampingPrints, c.damping);
  }
}

// Rows lie 17 pixels apart, with 27 before the next heading. A hidden row adds no height, so it
// shares its top with the row before it and later rows move up. In the force-and-moment column,
// hiding the upper bound and the damping ratio lifts the last row by 2 x 17, from 234 to 200.
TEST(LoadReportLayout, RowTopsFollowTheFilterRows) {
  EXPECT_THAT(ForceMomentRightColumnTops(true, true),
              testing::ElementsAre(37, 54, 71, 88, 105, 132, 149, 166, 183, 200, 217, 234));
  EXPECT_THAT(ForceMomentRightColumnTops(false, false),
              testing::ElementsAre(37, 54, 54, 71, 71, 98, 115, 132, 149, 166, 183, 200));
  EXPECT_THAT(ForceMomentRightColumnTops(true, false),
              testing::ElementsAre(37, 54, 71, 88, 88, 115, 132, 149, 166, 183, 200, 217));

  const auto on = ForceInputLayout(true, true);
  EXPECT_THAT(on.Right, testing::ElementsAre(52, 69, 86, 113, 130, 147, 164, 181));
  EXPECT_THAT(on.Left, testing::ElementsAre(52, 69, 86, 103, 120, 137, 154, 171, 198, 215, 232, 249,
                                            266, 283));
  const auto off = ForceInputLayout(false, false);
  EXPECT_THAT(off.Right, testing::ElementsAre(52, 69, 69, 96, 113, 130, 147, 164));
  // Without the correction, the rows from damping ratio to taper width add no height and stay at
  // 215, the top of the eigen-frequency row.
  EXPECT_EQ(off.Left[10], 215);
  EXPECT_EQ(off.Left[13], 215);

  EXPECT_EQ(RunUpUpperBoundTop(true), 101);
  EXPECT_EQ(RunUpUpperBoundTop(false), 84);

  // Every sheet is one chain of bands that fills the printable height.
  EXPECT_EQ(kForceReportBands.PageHeader + kForceReportBands.Input + kForceReportBands.Time +
                kForceReportBands.Footer,
            1044);
  // All three sheets add up to 1045 with the one-pixel page footer, for example 38 + 245 + 648 +
  // 113 + 1. A band that grows must take its height from another band of the same sheet.
  EXPECT_EQ(kForceMomentReportBands.Total(), 1045);
  EXPECT_EQ(kRunUpReportBands.Total(), 1045);
}

// Reliability 2 still prints and 3 does not, judged for forces and moments apart. A hidden side
// has empty texts, not "ERR", and the combined charts need both sides.
TEST(LoadReportValues, ReliabilityThreeHidesThatSideAndTheCombinedCharts) {
  auto out = ForceMomentOutput(50, 5);
  out.ReliabillityForces = 3;
  auto p = OneForceMomentPage(ForceMomentInput(), out);
  EXPECT_FALSE(p.ForcesPrint);
  EXPECT_TRUE(p.MomentsPrint);
  EXPECT_FALSE(p.CombinedChartsPrint);
  EXPECT_TRUE(p.DriftForce.empty());
  EXPECT_EQ(p.DriftMoment, "1.5");
  EXPECT_EQ(p.MomentRows[0].MinValue, "5");
  EXPECT_TRUE(p.MinForcePeaks.X.empty());
  EXPECT_TRUE(p.ScatterForce.empty());
  EXPECT_TRUE(p.ArmForce.empty());

  // The roles are swapped on the same record, with the forces now exactly at the limit.
  out.ReliabillityForces = 2;
  out.ReliabillityMoments = 3;
  p = OneForceMomentPage(ForceMomentInput(), out);
  EXPECT_TRUE(p.ForcesPrint);
  EXPECT_FALSE(p.MomentsPrint);
  EXPECT_EQ(p.MinForcePeaks.X.size(), 5u);
  EXPECT_TRUE(p.MinMomentPeaks.X.empty());

  out.ReliabillityMoments = 1;
  p = OneForceMomentPage(ForceMomentInput(), out);
  EXPECT_TRUE(p.CombinedChartsPrint);
  EXPECT_EQ(p.ScatterForce.size(), 50u);
  EXPECT_EQ(p.MaxMomentPeaks.X.size(), 5u);
}

// The attack point is moment divided by force, so samples with zero force have none and are left
// out, though they stay in the scatter chart. The force 4 occurs twice, with arms 8 / 4 = 2 and 20
// / 4 = 5; the earlier sample sets the centre of the axis.
TEST(LoadReportValues, AttackPointSkipsZeroForcesAndCentresOnTheFirstLargestForce) {
  auto out = ForceMomentOutput(0, 1);
  out.TimeSeriesForceArray = {0.0f, 2.0f, 4.0f, -1.0f, 4.0f, 0.0f};
  out.TimeSeriesMomentArray = {5.0f, 3.0f, 8.0f, 2.0f, 20.0f, 1.0f};
  auto in = ForceMomentInput();
  in.LengthScale = 0.5;
  auto p = OneForceMomentPage(in, out);
  EXPECT_EQ(p.ScatterForce.size(), 6u);
  // in ascending order of force, equal forces in sample order
  EXPECT_EQ(p.ArmForce, (std::vector<double>{-1.0, 2.0, 4.0, 4.0}));
  EXPECT_EQ(p.ArmPoint, (std::vector<double>{-2.0, 1.5, 2.0, 5.0}));
  EXPECT_EQ(p.ScatterForce, (std::vector<double>{-1.0, 0.0, 0.0, 2.0, 4.0, 4.0}));
  EXPECT_EQ(p.ScatterMoment, (std::vector<double>{2.0, 5.0, 1.0, 3.0, 8.0, 20.0}));
  EXPECT_TRUE(p.ArmAxisFixed);
  EXPECT_DOUBLE_EQ(p.ArmAxisMin, 1.5);  // 8 / 4 of the first largest force, +- length scale
  EXPECT_DOUBLE_EQ(p.ArmAxisMax, 2.5);

  // Only zero or no samples: a page without NaN, the axis keeps its automatic range.
  for (const TDynamicVectorSingle& forces :
       {TDynamicVectorSingle{0.0f, 0.0f, 0.0f}, TDynamicVectorSingle{}}) {
    out.TimeSeriesForceArray = forces;
    // The moments are nonzero and as many as the forces, so a division by a zero force would give
    // infinity and be noticed.
    out.TimeSeriesMomentArray.assign(forces.size(), 1.0f);
    p = OneForceMomentPage(in, out);
    EXPECT_FALSE(p.ArmAxisFixed) << forces.size();
    for (double a : p.ArmPoint) EXPECT_TRUE(std::isfinite(a));
    for (const auto* rows : {&p.ForceRows, &p.MomentRows})
      for (const auto& r : *rows) {
        ExpectNoNaNText(r.MinValue);
        ExpectNoNaNText(r.MaxValue);
      }
    ExpectNoNaNText(p.DriftForce + p.DriftMoment + p.UpperBound + p.EigenFreq);
  }
}

// Files count from 1 but pages from 0, so file 3 starts at page 2. For channels {2, 3, 1} and
// files 2 to 3, the start skips the 2 channels of file 1 and the pages are 3 + 1 = 4.
TEST(LoadReportValues, ReportRangesOfFilesGivePageRanges) {
  const auto fm = ReportRangeOfFiles(5, 3, 5);
  EXPECT_EQ(fm.StartPageIndex, 2);
  EXPECT_EQ(fm.NoPages, 3);
  EXPECT_EQ(ReportRangeOfFiles(5, 3, 99).NoPages, 3);  // the end is cut to the files
  const auto ch = ReportRangeOfChannels({2, 3, 1}, 2, 3);
  EXPECT_EQ(ch.StartPageIndex, 2);
  EXPECT_EQ(ch.NoPages, 4);
  EXPECT_THROW(ReportRangeOfFiles(5, 6, 9), EMarelogError);
  // File 0 does not exist when counting from 1, so it is refused rather than taken as the first
  // file.
  EXPECT_THROW(ReportRangeOfFiles(5, 0, 2), EMarelogError);
  EXPECT_THROW(ReportRangeOfChannels({2}, 2, 1), EMarelogError);
}

// Compares a large series with an independently built expectation. Each moment is its sample
// index, so the order among equal forces can be seen in the result.
TEST(LoadReportValues, ScatterPointsAreTheFiniteSamplesInOrderOfForce) {
  auto out = ForceMomentOutput(0, 1);
  std::uint32_t seed = 99;
  std::vector<std::pair<float, float>> expected;
  for (int s = 0; s < 3000; ++s) {
    // Unsigned arithmetic wraps by definition, so every run gets the same sequence. At most 2001
    // different forces over 3000 samples make ties certain.
    seed = seed * 1664525u + 1013904223u;
    float f = static_cast<float>((static_cast<int>(seed >> 8) % 2001) - 1000) * 0.37f;
    // Negative zero compares equal to zero, so it must keep its sample order among the zeros.
    if (s % 500 == 7) f = -0.0f;
    const float m = static_cast<float>(s);
    const bool bad = s % 777 == 5;
    out.TimeSeriesForceArray.push_back(bad ? std::nanf("") : f);
    out.TimeSeriesMomentArray.push_back(s % 901 == 3 ? INFINITY : m);
    // A sample is dropped whole if either its force is NaN or its moment infinite. Leaving NaN out
    // before sorting also matters because it has no place in an ordering by "less than".
    if (!bad && s % 901 != 3) expected.push_back({f, m});
  }
  // The sort must be stable and compare forces only; otherwise samples of equal force could change
  // places and no longer match the page.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto p = OneForceMomentPage(ForceMomentInput(), out);
  ASSERT_EQ(p.ScatterForce.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.ScatterForce[i], expected[i].first) << i;
    EXPECT_EQ(p.ScatterMoment[i], expected[i].second) << i;
  }
}
