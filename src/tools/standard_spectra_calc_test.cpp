/*
 * Follows the Standard Spectra calculator from typed texts to table row and project payload. Most
 * cases take the texts of Inputs, change a few and pass them through CheckSpectrumInputs; accepted
 * values go on to ComputeStandardSpectrum, whose numbers are held against closed forms or fixed
 * cell texts, while refusals are judged by message and focused edit. The payload cases write a
 * state or a hand-made old record to a stream and read it back into a new state. GravityAcc is a
 * global shared by all cases: three of them set it and none puts it back.
 */
#include "tools/standard_spectra_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "testing/test_support.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "types/text_project.h"

namespace {

using marelog::testing::TempDir;

// Only type and water depth are filled in; the rest keeps the defaults of TSpectraInputTexts. Both
// cut-offs are therefore checked, at 0.3333 and 3, and a case that wants the full spectrum has to
// switch them off.
TSpectraInputTexts Inputs(std::int32_t type) {
  TSpectraInputTexts t;
  t.Type = type;
  t.WaterDepth = "20";
  return t;
}

// Uses EXPECT because ASSERT needs a function returning void. After a failed check the computation
// still runs on whatever Values holds, so the first failure reported is the one to read.
TSpectrumResult Compute(const TSpectraInputTexts& t) {
  const TSpectrumCheck c = CheckSpectrumInputs(t);
  EXPECT_TRUE(c.Ok()) << c.Message;
  return ComputeStandardSpectrum(c.Values, 1);
}

// Table columns: 2 Hm0, 3 Hs, 4 Tp, 5 Ts, 6 T-1,0, 7 T0,1, 8 T0,2, 14 m0, 13 m-1.
TEST(StandardSpectra, PeriodsOfTheWindAndSignificantPeriodTypes) {
  // The peak period of type 1 depends on gravity, so the value is fixed before the check: 2 pi 10
  // / (0.877163 * 9.816) = 7.2973.
  GravityAcc = 9.816;
  auto pm = Inputs(1);
  pm.U = "10";
  const TSpectrumResult r = Compute(pm);
  EXPECT_EQ(r.Row[4], "7.2973");
  EXPECT_NEAR(r.Tp, 2 * std::numbers::pi * 10 / (0.877163 * 9.816), 1e-12);
  ASSERT_EQ(r.F.size(), 20000u);
  EXPECT_EQ(r.F[0], 0.0);
  // The step is 6/Tp divided by the number of points, not by one less. The last of the 20000
  // points is therefore 19999 steps from zero and stays just under 6/Tp.
  EXPECT_DOUBLE_EQ(r.F[1], 6.0 / (20000 * r.Tp));
  EXPECT_LT(r.F.back(), 6.0 / r.Tp);

  // For types 8 and 9 the text in Tp is the significant period. It comes back unchanged as Ts in
  // cell 5, and the peak period in cell 4 is derived from it: 10 s gives 10.495 and 11.362.
  const struct {
    std::int32_t Type;
    const char* Tp;
  } significant[] = {{8, "10.495"}, {9, "11.362"}};
  for (const auto& c : significant) {
    auto t = Inputs(c.Type);
    t.Hm0 = "2";
    t.Tp = "10";
    const TSpectrumResult b = Compute(t);
    EXPECT_EQ(b.Row[4], c.Tp);
    EXPECT_EQ(b.Row[5], "10");
    EXPECT_EQ(b.Row[3], "2");
  }
}

TEST(StandardSpectra, MonochromaticWaveIsOneBar) {
  auto t = Inputs(0);
  t.Hm0 = "1";
  t.Tp = "10";
  const TSpectrumResult r = Compute(t);
  EXPECT_EQ(r.Kind, 0);
  // A regular wave of height H has m0 = H^2/8, here 0.125, and Hm0 = 4 sqrt(m0) = 1.4142. The
  // typed height is thus H itself and not Hm0.
  EXPECT_EQ(r.Row[2], "1.4142");
  EXPECT_EQ(r.Row[14], "0.125");
  // With all energy at one frequency m-1 is m0 times the period, 0.125 * 10, and the three mean
  // periods in cells 6 to 8 equal the wave's own.
  EXPECT_EQ(r.Row[13], "1.25");
  for (int c : {6, 7, 8}) EXPECT_EQ(r.Row[c], "10");
  EXPECT_EQ(r.Row[9], "0");
  EXPECT_EQ(r.Row[10], "0");
  ASSERT_EQ(r.F.size(), 3u);
  // The bar reaches 5 % to either side of 1/Tp = 0.1 Hz.
  EXPECT_NEAR(r.F[1], 0.095, 1e-12);
  EXPECT_NEAR(r.F[2], 0.105, 1e-12);
  EXPECT_DOUBLE_EQ(r.S[1], 25.0);
  // Wave power: group velocity of linear theory times the energy, m0 rho g.
  EXPECT_GT(r.WavePower, 0.0);
}

// The Pierson-Moskowitz shape has closed-form moments: m_n = Hm0^2/16 1.25^(n/4) Gamma(1 - n/4)
// fp^n. With the cut-offs off, the grid to 6/Tp holds all but a small tail.
TEST(StandardSpectra, PiersonMoskowitzMomentsMatchTheirClosedForm) {
  auto t = Inputs(2);
  t.Hm0 = "2";
  t.Tp = "8";
  t.CutOffLowChecked = t.CutOffTopChecked = false;
  const TSpectrumResult r = Compute(t);
  const double fp = 1.0 / 8, m0 = 4.0 / 16;
  // Valid for n below 4 only, since Gamma(1 - n/4) has a pole at n = 4; m4 can't be checked this
  // way.
  const auto moment = [&](double n) {
    return m0 * std::pow(1.25, n / 4) * std::tgamma(1 - n / 4) * std::pow(fp, n);
  };
  // M starts at m-2, so index 2 is m0. The share of m0 above 6 fp is 1 - exp(-1.25/6^4), about 0.1
  // %, which fits within 2e-3. m1 weighs high frequencies more and loses about 0.6 %, so Tm01
  // nearly uses up its 5e-3: a shorter grid would fail here first.
  EXPECT_NEAR(r.M[2] / m0, 1.0, 2e-3);
  EXPECT_NEAR(r.Tm10, moment(-1) / m0, 5e-3 * r.Tm10);
  EXPECT_NEAR(r.Tm01, m0 / moment(1), 5e-3 * r.Tm01);
  EXPECT_NEAR(r.Hm0, 2.0, 2e-3);
  // The default band 0.3333 fp < f <= 3 fp leaves out energy: Hm0 is below the input.
  auto banded = t;
  // Nearly all of the loss is at the top: the share above 3 fp is 1 - exp(-1.25/81), about 1.5 %,
  // which brings Hm0 to about 1.985. The share below fp/3 is negligible.
  banded.CutOffLowChecked = banded.CutOffTopChecked = true;
  EXPECT_LT(Compute(banded).Hm0, 1.999);
}

// The tolerance of 1e-9 is far tighter than the energy lost beyond the end of the grid would
// allow. It holds only if the scaling uses the m0 summed on the grid, not a closed form.
TEST(StandardSpectra, DepthLimitedSpectraAreScaledToTheirHm0) {
  for (std::int32_t type : {5, 6}) {
    auto t = Inputs(type);
    t.Hm0 = "1.5";
    t.Tp = "9";
    t.WaterDepth = "8";
    t.CutOffLowChecked = t.CutOffTopChecked = false;
    EXPECT_NEAR(Compute(t).Hm0, 1.5, 1e-9) << type;
  }
}

// One row of the limits table. An empty text means the edit is left blank, and Focus is compared
// only when Accepted is false, so on accepted rows it has no effect.
struct TRefusal {
  std::int32_t Type;
  const char* Hm0;
  const char* Tp;
  const char* Sigma;
  const char* Bandwidth;
  bool Accepted;
  TSpectraEdit Focus;
};

// The rows come in pairs around a limit and show that the limit itself is accepted: 0.05 passes
// and 0.0501 does not. Blank sigma or bandwidth texts do no harm for types that don't read them.
TEST(StandardSpectra, LimitsOfTheInputs) {
  const TRefusal cases[] = {
      {11, "1", "10", "0.05", "", true, TSpectraEdit::SwellSigma},
      {11, "1", "10", "0.0501", "", false, TSpectraEdit::SwellSigma},
      {12, "1", "10", "", "0.2", true, TSpectraEdit::TopHatBandwidth},
      {12, "1", "10", "", "0.2001", false, TSpectraEdit::TopHatBandwidth},
      {13, "0.4", "10", "", "", false, TSpectraEdit::Hm0},
      {13, "0.5", "10", "", "", true, TSpectraEdit::Hm0},
      {15, "0.4", "", "", "", false, TSpectraEdit::Hm0},
      {15, "0.5", "", "", "", true, TSpectraEdit::Hm0},
      {4, "", "10", "", "", false, TSpectraEdit::Hm0},
  };
  for (const TRefusal& c : cases) {
    auto t = Inputs(c.Type);
    t.Hm0 = c.Hm0;
    t.Tp = c.Tp;
    t.SwellSigma = c.Sigma;
    t.TopHatBandwidth = c.Bandwidth;
    const TSpectrumCheck r = CheckSpectrumInputs(t);
    EXPECT_EQ(r.Ok(), c.Accepted) << c.Type << " " << c.Hm0 << " " << r.Message;
    if (!c.Accepted) {
      EXPECT_EQ(r.Focus, c.Focus) << c.Type;
    }
  }
  // An empty water depth is refused for every type; so is a checked cut-off without a value.
  auto t = Inputs(0);
  t.Hm0 = "1";
  t.Tp = "10";
  t.WaterDepth = "";
  EXPECT_EQ(CheckSpectrumInputs(t).Focus, TSpectraEdit::WaterDepth);
  t.WaterDepth = "10";
  t.CutOffLow = "";
  const TSpectrumCheck cut = CheckSpectrumInputs(t);
  EXPECT_EQ(cut.Message, "One or more of the inputs are not valid");
  EXPECT_EQ(cut.Focus, TSpectraEdit::CutOffLow);
  // Unchecking the box is enough: the text of an unchecked cut-off isn't validated, even when
  // empty.
  t.CutOffLowChecked = false;
  EXPECT_TRUE(CheckSpectrumInputs(t).Ok());
}

TEST(StandardSpectra, UserSpectrumFiles) {
  TempDir dir;
  const auto write = [&](const char* name, const char* text) {
    const std::string path = (dir / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the check opens it.
    std::ofstream(path) << text;
    return path;
  };
  auto t = Inputs(16);
  // The largest density, 2.0, stands at 0.1 Hz, hence a peak period of 10 s. No period is typed
  // for this type.
  t.FileName = write("ok.txt", "0.05 0.1\n0.1 2.0\n0.15 0.5\n");
  TSpectrumCheck c = CheckSpectrumInputs(t);
  ASSERT_TRUE(c.Ok()) << c.Message;
  EXPECT_DOUBLE_EQ(c.Values.Tp, 10.0);

  t.FileName = write("zero.txt", "0.05 0\n0.1 -1\n");
  c = CheckSpectrumInputs(t);
  EXPECT_EQ(c.Message, "No positive spectral density in file");
  EXPECT_EQ(c.Kind, TPromptKind::Warning);
  EXPECT_TRUE(c.Values.Table.empty());

  t.FileName = write("text.txt", "frequency density\n0.1 2\n");
  c = CheckSpectrumInputs(t);
  EXPECT_NE(c.Message.find("No spectrum found in file"), std::string::npos);

  t.FileName = (dir / "missing.txt").string();
  EXPECT_EQ(CheckSpectrumInputs(t).Message, "Specified file does not exist");
}

TEST(StandardSpectra, OldProjectTypes) {
  // Types 5 to 7 move up by two to make room for 8 and 9, which become 5 and 6. Stored 10 and 12
  // both end at 16, so the mapping can't be reversed.
  const std::pair<std::int32_t, std::int32_t> map[] = {{0, 0}, {4, 4}, {5, 7},   {6, 8},  {7, 9},
                                                       {8, 5}, {9, 6}, {10, 16}, {12, 16}};
  for (const auto& [stored, now] : map) EXPECT_EQ(SpectraTypeOfOldProject(stored), now) << stored;
}

TEST(StandardSpectra, ProjectRoundTripsWithThreeSpectra) {
  TStandardSpectraState s;
  s.Inputs = Inputs(4);
  s.Inputs.Hm0 = "2";
  s.Inputs.Tp = "9";
  s.Inputs.N = "4";
  s.Inputs.CutOffTopChecked = false;
  s.SpecNo = 3;
  s.OutputShown = true;
  s.Columns.assign(std::begin(kStandardSpectraColumns), std::end(kStandardSpectraColumns));
  // Three spectra with peak periods of 7, 8 and 9 s; the second is hidden so that the visible flag
  // is tested with both values.
  for (int n = 1; n <= 3; ++n) {
    auto t = s.Inputs;
    t.Tp = std::to_string(6 + n);
    TSpectrumResult r = ComputeStandardSpectrum(CheckSpectrumInputs(t).Values, n);
    s.Rows.push_back(r.Row);
    TSpectrumSeriesState series;
    series.Title = "No. " + std::to_string(n);
    series.Visible = n != 2;
    // Points are narrowed to float before writing, as the state stores them. The exact comparison
    // after reading therefore demands that both forms, the text one too, keep every float
    // unchanged.
    for (std::size_t i = 0; i < r.F.size(); ++i)
      series.Points.emplace_back(static_cast<float>(r.F[i]), static_cast<float>(r.S[i]));
    s.Series.push_back(series);
  }
  // Form 0 is the binary stream, form 1 the text file. Each pass reads into a new state, so
  // nothing from the first can hide a gap in the second.
  for (int form = 0; form < 2; ++form) {
    TStandardSpectraState back;
    if (form == 0) {
      TMyFileStream out;
      WriteStandardSpectraPayload(out, s);
      TMyFileStream in(out.Bytes());
      ReadStandardSpectraPayload(in, back, 3.863);
      // Nothing may be left over: the reader has to consume exactly what the writer produced, or
      // whatever follows in a stream would be read out of step.
      EXPECT_EQ(in.BytesLeft(), 0);
    } else {
      TTextFile out;
      TextWriteStandardSpectraPayload(out, s);
      TTextFile in(out.Bytes());
      TextReadStandardSpectraPayload(in, back, 3.863);
    }
    EXPECT_EQ(back.Inputs.Type, 4);
    EXPECT_EQ(back.Inputs.N, "4");
    EXPECT_FALSE(back.Inputs.CutOffTopChecked);
    EXPECT_EQ(back.SpecNo, 3);
    EXPECT_EQ(back.Columns, s.Columns);
    // The line form is Windows-1252: the gamma of the type text comes back as '?'.
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < s.Rows[r].size(); ++c)
        if (form == 0 || c != 1) {
          EXPECT_EQ(back.Rows[r][c], s.Rows[r][c]) << r << " " << c;
        }
    ASSERT_EQ(back.Series.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(back.Series[i].Title, s.Series[i].Title);
      EXPECT_EQ(back.Series[i].Visible, s.Series[i].Visible);
      EXPECT_EQ(back.Series[i].Points.size(), 20000u);
      EXPECT_EQ(back.Series[i].Points, s.Series[i].Points);
    }
  }
}

// A project of 3.5 stores the old type numbers and lacks N, M, sigma and bandwidth.
TEST(StandardSpectra, OldProjectMapsItsType) {
  for (const auto& [stored, now] : {std::pair{8, 5}, std::pair{6, 8}, std::pair{12, 16}}) {
    // Written item by item because the present writer has no old layout. The order and type of
    // these calls are the 3.5 format the reader must follow, and Eof at the end proves that it
    // asks for no more and no less.
    TTextFile out;
    TextWriteInteger(out, stored);
    for (const char* v : {"", "2", "", "9", "3.3"}) TextWriteString(out, v);
    TextWriteBoolean(out, true);
    TextWriteBoolean(out, false);
    for (const char* v : {"0.3333", "3", "12", "1025"}) TextWriteString(out, v);
    TextWriteInteger(out, 0);
    TextWriteBoolean(out, false);
    TTextFile in(out.Bytes());
    TStandardSpectraState back;
    // A marker instead of an empty text: it tells a field left alone from one overwritten with an
    // empty value.
    back.Inputs.N = "form default";
    TextReadStandardSpectraPayload(in, back, 3.5);
    EXPECT_EQ(back.Inputs.Type, now);
    EXPECT_EQ(back.Inputs.WaterDepth, "12");
    EXPECT_EQ(back.Inputs.N, "form default");
    EXPECT_TRUE(in.Eof());
  }
}

}  // namespace

namespace {

// A plain substring search that knows only all-upper and all-lower case. It's run over every cell,
// the type name included, so a name containing one of these four strings would also be reported.
bool NotANumberText(const std::string& text) {
  for (const char* bad : {"NAN", "INF", "nan", "inf"})
    if (text.find(bad) != std::string::npos) return true;
  return false;
}

}  // namespace

// Inputs outside the range where the spectra hold are refused with the input's name and range,
// focused on their edit; none turns into an infinite or undefined row.
TEST(StandardSpectra, RefusesNonPhysicalInputs) {
  GravityAcc = 9.816;
  // Field is a pointer to member, so one loop can spoil any text. Says is only a part of the
  // message; it pins the name shown to the user, which varies by type: PeakEnhancement is called γ
  // for type 4 and λ for type 14.
  const struct {
    std::int32_t Type;
    std::string TSpectraInputTexts::*Field;
    const char* Value;
    TSpectraEdit Focus;
    const char* Says;
  } cases[] = {
      {4, &TSpectraInputTexts::Hm0, "1e308", TSpectraEdit::Hm0, "significant wave height must lie"},
      {4, &TSpectraInputTexts::Hm0, "1e-300", TSpectraEdit::Hm0,
       "significant wave height must lie"},
      {7, &TSpectraInputTexts::Hm0, "0", TSpectraEdit::Hm0, "significant wave height must lie"},
      {0, &TSpectraInputTexts::Hm0, "-1", TSpectraEdit::Hm0, "The wave height must lie"},
      {1, &TSpectraInputTexts::U, "1e308", TSpectraEdit::U, "The wind speed must lie"},
      {1, &TSpectraInputTexts::U, "1e-300", TSpectraEdit::U, "The wind speed must lie"},
      {3, &TSpectraInputTexts::U, "0", TSpectraEdit::U, "The wind speed must lie"},
      {2, &TSpectraInputTexts::Tp, "1e300", TSpectraEdit::Tp, "The peak period must lie"},
      {0, &TSpectraInputTexts::Tp, "0", TSpectraEdit::Tp, "The wave period must lie"},
      {8, &TSpectraInputTexts::Tp, "1e-9", TSpectraEdit::Tp, "The significant wave period must"},
      {3, &TSpectraInputTexts::Fetch, "1e-30", TSpectraEdit::Fetch, "The fetch must lie"},
      {4, &TSpectraInputTexts::PeakEnhancement, "0", TSpectraEdit::PeakEnhancement,
       "\u03b3 must lie"},
      {14, &TSpectraInputTexts::PeakEnhancement, "1e9", TSpectraEdit::PeakEnhancement,
       "\u03bb must lie"},
      {10, &TSpectraInputTexts::N, "1e6", TSpectraEdit::N, "The tail exponent N must lie"},
      {4, &TSpectraInputTexts::WaterDepth, "1e308", TSpectraEdit::WaterDepth,
       "The water depth must lie"},
      {4, &TSpectraInputTexts::Density, "1e9", TSpectraEdit::Density, "The density of water must"},
      {4, &TSpectraInputTexts::CutOffTop, "0.2", TSpectraEdit::CutOffTop, "top cut-off factor"},
      {11, &TSpectraInputTexts::SwellSigma, "0", TSpectraEdit::SwellSigma,
       "standard deviation must"},
  };
  for (const auto& c : cases) {
    TSpectraInputTexts t = Inputs(c.Type);
    // A full set of ordinary values comes first and a single field is replaced afterwards, so the
    // refusal can only be due to that field.
    t.Hm0 = "2";
    t.Tp = "10";
    t.U = "15";
    t.Fetch = "100";
    t.N = "5";
    t.M = "4";
    t.SwellSigma = "0.01";
    t.TopHatBandwidth = "0.05";
    t.*c.Field = c.Value;
    const TSpectrumCheck check = CheckSpectrumInputs(t);
    EXPECT_FALSE(check.Ok()) << c.Type << " " << c.Value;
    EXPECT_NE(check.Message.find(c.Says), std::string::npos) << check.Message;
    EXPECT_EQ(check.Focus, c.Focus) << check.Message;
    EXPECT_TRUE(check.FocusEdit);
  }
}

// At the ends of the accepted ranges every type gives a finite row: no cell reads NAN or INF.
TEST(StandardSpectra, EdgesOfTheRangesGiveFiniteRows) {
  GravityAcc = 9.816;
  // Type 16 is left out because it takes its spectrum from a file. A combination may be turned
  // down by the check, by an exception or by Refusal; the rule tested is that a row which is given
  // out has finite cells.
  for (std::int32_t type = 0; type < 16; ++type)
    for (const auto& [hm0, tp] : {std::pair{"0.0001", "0.01"}, std::pair{"100", "3600"},
                                  std::pair{"0.5", "3600"}, std::pair{"100", "0.5"}}) {
      TSpectraInputTexts t = Inputs(type);
      t.WaterDepth = "11000";
      t.Hm0 = hm0;
      t.Tp = tp;
      // Wrapped in std::string because hm0 is a char pointer, and == on two pointers would compare
      // addresses.
      t.U = std::string(hm0) == "100" ? "100" : "0.1";
      t.Fetch = "0.001";
      t.N = "100";
      t.M = "1";
      t.SwellSigma = "1e-6";
      t.TopHatBandwidth = "1e-6";
      const TSpectrumCheck check = CheckSpectrumInputs(t);
      if (!check.Ok()) continue;  // e.g. a derived peak period outside the range, or Hm0 < 0.5
      TSpectrumResult r;
      try {
        r = ComputeStandardSpectrum(check.Values, 1);
      } catch (const EMarelogError&) {
        continue;  // a density routine refused: an error message, never a row
      }
      if (!r.Refusal.empty()) continue;
      for (const std::string& cell : r.Row)
        EXPECT_FALSE(NotANumberText(cell)) << type << " " << cell;
      EXPECT_TRUE(std::isfinite(r.Hm0) && r.Hm0 > 0) << type;
    }
}

// A cut-off band that holds no energy has no parameters: refused, not shown as 0/0.
TEST(StandardSpectra, EmptyCutOffBandIsRefused) {
  TSpectraInputTexts t = Inputs(12);  // top-hat: energy only within its band
  t.Hm0 = "1";
  t.Tp = "10";
  t.TopHatBandwidth = "0.01";
  // The cut-offs are factors of the peak frequency, so the band passes 0.2 to 0.3 Hz while the
  // energy sits around 0.1 Hz. Each input is valid alone, so the check accepts them and the
  // refusal comes only from the computation, with Row and S left empty.
  t.CutOffLow = "2";
  t.CutOffTop = "3";
  const TSpectrumCheck check = CheckSpectrumInputs(t);
  ASSERT_TRUE(check.Ok()) << check.Message;
  const TSpectrumResult r = ComputeStandardSpectrum(check.Values, 1);
  EXPECT_FALSE(r.Refusal.empty());
  EXPECT_TRUE(r.Row.empty());
  EXPECT_TRUE(r.S.empty());
}

TEST(StandardSpectra, TableHeadersCarryUnits) {
  EXPECT_EQ(StandardSpectraColumnUnit("Hm0"), "m");
  EXPECT_EQ(StandardSpectraColumnUnit("T0,2"), "s");
  EXPECT_EQ(StandardSpectraColumnUnit("Wave power"), "W/m");
  EXPECT_EQ(StandardSpectraColumnUnit("m0"), "m\u00b2");
  // The unit is m^2/s^n, so a negative order puts the seconds in the numerator: n = -2 gives m²s².
  EXPECT_EQ(StandardSpectraColumnUnit("m-2"), "m\u00b2s\u00b2");
  EXPECT_EQ(StandardSpectraColumnUnit("eps4 (Broadness Factor)"), "");
  EXPECT_STREQ(kStandardSpectraTypeNames[0], "Monochromatic waves");
}
