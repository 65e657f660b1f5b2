/*
 * Runs the start checks on models over small temporary files and compares the returned message,
 * control and box kind, and in several tests also the values left in the model. The usual pattern
 * is to take texts that pass, spoil one input and see that exactly this input is reported. A
 * scripted prompt stands for the user, and a simple function replaces the calibration checker.
 */
#include "analysis/timeseries/timeseries_validation.h"

#include <gtest/gtest.h>

#include "analysis/timeseries/timeseries_test_support.h"
#include "presentation/edit_rules.h"

namespace marelog::testing {
namespace {

// The edits of a model from MakeElevationModel (two channels), all of them acceptable.
TTimeSeriesEditTexts ValidTexts(const TTimeSeriesRunModel& m) {
  // The texts of the second gauge, the wave periods and the pressure transducer are not filled in.
  // A test that selects a data or wave type requiring them has to set them, or the check for empty
  // texts stops it first.
  TTimeSeriesEditTexts t;
  t.DataFiles = m.Choices.EditDataFiles;
  t.NoHeadlines = "0";
  t.Gauge1CoulumnNo = "1;2";
  t.SampleFreq = "100";
  t.Offset = "0";
  t.Gauge1CalibCoef = "1.0*X";
  t.LengthScale = "1";
  t.PointsToSkipStart = "0";
  t.PointsToSkipEnd = "0";
  t.WaterDepth = "1";
  t.SeaBedSlope = "0";
  t.MinForceThreshold = t.MaxForceThreshold = "0";
  return t;
}

// Calibration functions are checked by a stand-in: anything containing "Y" is refused.
class TimeSeriesValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty string means accepted; any other text is the reason for the refusal.
    SetCalibFunctionChecker([](const std::string& f) {
      return f.find('Y') != std::string::npos ? std::string("Unknown variable Y") : std::string();
    });
  }
  // The checker is set through a free function and would otherwise outlive the fixture.
  void TearDown() override { SetCalibFunctionChecker({}); }
  TTempFolder folder;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
};

// The See Details text keeps the depths from being overwritten, so the pairs in the model can only
// come from lengthening {1.5} to the two channels of each file.
TEST_F(TimeSeriesValidation, ValidInputsPassAndListsAreLengthened) {
  auto m = MakeElevationModel(folder, 3);
  m.Inputs.WaterDepth = {{1.5}, {1.5}, {1.5}};
  auto t = ValidTexts(m);
  t.WaterDepth = "See Details";
  const auto c = ValidateCalcInputs(m, t, prompt);
  EXPECT_TRUE(c.Passed) << c.Message;
  EXPECT_EQ(m.Inputs.WaterDepth[2], (TDynamicVector{1.5, 1.5}));
  EXPECT_EQ(m.Inputs.Gauge1CalibFunction[1], (TDynamicVectorString{"1.0*X", "1.0*X"}));
}

// The zero belongs to the second file only. The last expectation shows that the See Details text
// was not converted and left all three frequencies alone.
TEST_F(TimeSeriesValidation, SampleFrequencyZeroUnderSeeDetails) {
  auto m = MakeElevationModel(folder, 3);
  m.Inputs.SampleFreq = {50.0, 0.0, 50.0};
  auto t = ValidTexts(m);
  t.SampleFreq = "See Details";
  const auto c = ValidateCalcInputs(m, t, prompt);
  EXPECT_FALSE(c.Passed);
  EXPECT_EQ(c.Message, "The sample frequency must be greater than zero");
  EXPECT_EQ(c.Control, TTimeSeriesControl::EditSampleFreq);
  EXPECT_EQ(m.Inputs.SampleFreq, (TDynamicVector{50.0, 0.0, 50.0}));
}

// The periods and the transducer elevation are filled in for all cases, because some of them
// require these texts and would otherwise fail before the points to skip are looked at. The model
// is rebuilt for each case, as a run writes into it.
TEST_F(TimeSeriesValidation, AutomaticPointsToSkipOnlyForIrregularElevations) {
  const struct {
    std::int32_t dataType, waveType;
    bool passes;
  } cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, false}, {0, 2, false}, {2, 0, false}};
  for (const auto& k : cases) {
    auto m = MakeElevationModel(folder, 1);
    m.Choices.DataType = k.dataType;
    m.Choices.WaveType = k.waveType;
    auto t = ValidTexts(m);
    t.PointsToSkipEnd = "-1";
    t.RegularWavePeriod1 = t.RegularWavePeriod2 = "0";
    t.ElevationPressureTransducer = "0";
    const auto c = ValidateCalcInputs(m, t, prompt);
    EXPECT_EQ(c.Passed, k.passes) << k.dataType << " " << k.waveType << ": " << c.Message;
    if (!k.passes) {
      EXPECT_EQ(c.Message,
                "Number of points must be greater than or equel to zero (automatic not allowed)!");
      EXPECT_EQ(c.Control, TTimeSeriesControl::EditPointsToSkipEnd);
    }
  }
}

// Only the second file gets the format under test; the first stays Binary, which has no channel
// number check. The typed 0 turns the row {1, 2} into {0, 0}, and each format then answers with
// its own message or none.
TEST_F(TimeSeriesValidation, ChannelZeroByFormat) {
  const struct {
    const char* format;
    const char* message;  // empty: passes the channel checks
  } cases[] = {
      {"ASCII", "The given channel no. is less or equal to zero."},
      {"BinaerGWK16Bit", "The given channel no. is not valid."},
      {"BinaerGWK16BitMarelog", "The given channel no. is not valid."},
      {"Binary", ""},
  };
  for (const auto& k : cases) {
    auto m = MakeElevationModel(folder, 2);
    m.Inputs.FilesTestParameters[1].FormatDataFile = k.format;
    auto t = ValidTexts(m);
    t.Gauge1CoulumnNo = "0";  // a single value: written into every channel position
    const auto c = ValidateCalcInputs(m, t, prompt);
    EXPECT_EQ(c.Message, k.message) << k.format;
    if (*k.message) {
      EXPECT_EQ(c.Control, TTimeSeriesControl::EditGauge1CoulumnNo);
    }
  }
}

// One offset is spread over the three channels, while two offsets are refused, because only a
// single value is ever repeated. The second run reuses the model, so the three values from the
// first must give way to the typed list.
TEST_F(TimeSeriesValidation, OffsetsAgainstTheChannelCount) {
  auto m = MakeElevationModel(folder, 2, 3);
  m.Choices.DataType = kDataTypeForces;
  auto t = ValidTexts(m);
  t.Gauge1CoulumnNo = "1;2;3";
  t.Offset = "0.5";
  EXPECT_TRUE(ValidateCalcInputs(m, t, prompt).Passed);
  EXPECT_EQ(m.Inputs.Offset[1], (TDynamicVector{0.5, 0.5, 0.5}));
  t.Offset = "0.1;0.2";
  const auto c = ValidateCalcInputs(m, t, prompt);
  EXPECT_EQ(c.Message, "The number of offsets do not match the number of given channels");
  EXPECT_EQ(c.Control, TTimeSeriesControl::EditOffset);
}

// The message has two blanks after the colon: one of its own and the leading blank of the
// function, which is not trimmed.
TEST_F(TimeSeriesValidation, RejectedCalibrationFunctionIsEchoedAsTyped) {
  auto m = MakeElevationModel(folder, 2);
  m.Inputs.Gauge1CalibFunction = {{"1.0*X", "1.0*X"}, {"1.0*X", " 2 * Y "}};
  auto t = ValidTexts(m);
  t.Gauge1CalibCoef = "See Details";
  const auto c = ValidateCalcInputs(m, t, prompt);
  EXPECT_EQ(c.Message, "Error in calibration function:  2 * Y ");
  EXPECT_EQ(c.Control, TTimeSeriesControl::EditGauge1CalibCoef);
  // A typed function that the edit's own check refuses stops without a second message.
  t.Gauge1CalibCoef = "Y";
  // Cleared so that the count below covers the second run alone.
  prompt.Messages.clear();
  const auto silent = ValidateCalcInputs(m, t, prompt);
  EXPECT_FALSE(silent.Passed);
  EXPECT_TRUE(silent.Message.empty());
  EXPECT_EQ(prompt.Messages.size(), 1u);  // the edit's own message
}

// A single ASCII file makes the headline text required. The second part restores the texts and
// types the letter O inside the frequency, which is not empty and therefore fails only at the
// conversion, with another message and an error box.
TEST_F(TimeSeriesValidation, EmptyEditsAndTheGeneralMessage) {
  auto m = MakeElevationModel(folder, 2);
  m.Inputs.FilesTestParameters[0].FormatDataFile = "ASCII";
  auto t = ValidTexts(m);
  t.NoHeadlines.clear();
  auto c = ValidateCalcInputs(m, t, prompt);
  EXPECT_EQ(c.Message, "One or more of the inputs are not valid");
  EXPECT_EQ(c.Control, TTimeSeriesControl::EditNoHeadlines);
  t = ValidTexts(m);
  t.SampleFreq = "1O0";  // not a number: the conversion error
  c = ValidateCalcInputs(m, t, prompt);
  EXPECT_EQ(c.Message, "'1O0' is not a valid floating point value");
  EXPECT_EQ(c.Kind, TPromptKind::Error);
}

// The direction is set, so the equal positions alone cause the refusal. Moving the second position
// to 1.0 is enough to make the same model pass.
TEST_F(TimeSeriesValidation, ForcesAndMomentsNeedATransducerSetup) {
  auto m = MakeElevationModel(folder, 1);
  m.Choices.DataType = kDataTypeForcesAndMoments;
  auto t = ValidTexts(m);
  t.Gauge1CoulumnNo = "1";
  t.Gauge2CoulumnNo = "2";
  t.Offset2 = "0";
  t.Gauge2CalibCoef = "1.0*X";
  m.Choices.Pos1 = m.Choices.Pos2 = 0.5;
  m.Choices.MomentPosDirection = 1;
  auto c = ValidateCalcInputs(m, t, prompt);
  EXPECT_EQ(c.Message, "You have not defined transducer setup");
  EXPECT_TRUE(c.ShowTransducerSetup);
  EXPECT_EQ(c.Kind, TPromptKind::Error);
  m.Choices.Pos2 = 1.0;
  EXPECT_TRUE(ValidateCalcInputs(m, t, prompt).Passed);
}

TEST_F(TimeSeriesValidation, AMovedFileIsLookedForInTheNewFolder) {
  auto m = MakeElevationModel(folder, 2);
  const std::string moved = m.Inputs.Files[1];
  const std::string missing = moved + ".gone";
  m.Inputs.Files[1] = missing;
  m.Inputs.FilesTestParameters[1].FileName = missing;
  auto t = ValidTexts(m);
  int asked = 0;
  const TSpecifyNewDirectory relocate = [&](const TDynamicVectorString& names, std::int32_t f,
                                            TDynamicVectorString& out) {
    ++asked;
    // File numbers count from zero, so this is the second file.
    EXPECT_EQ(f, 1);
    out = names;
    out[1] = moved;
    return true;
  };
  EXPECT_TRUE(ValidateCalcInputs(m, t, prompt, relocate).Passed);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(m.Inputs.Files[1], moved);
  EXPECT_EQ(m.Inputs.FilesTestParameters[1].FileName, moved);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0],
            "The file: " + missing + " no longer exists\r\rSpecify new directory for file?");
  // Answering No ends the checks without a further message.
  m.Inputs.Files[1] = missing;
  // With No the folder dialog is not reached, and the empty message tells the caller to show
  // nothing more.
  prompt.Answers = {TPromptAnswer::No};
  const auto c = ValidateCalcInputs(m, t, prompt, relocate);
  EXPECT_FALSE(c.Passed);
  EXPECT_TRUE(c.Message.empty());
}

}  // namespace
}  // namespace marelog::testing
