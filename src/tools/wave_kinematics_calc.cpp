/*
 * Solves one regular wave by the checked theories and turns the stored result into table text,
 * chart geometry, a point read-out and project data. RunWaveKinematics fills a
 * TWaveKinematicsSolution. The frame and the read-out then only read that state, through small
 * adapters that pack it for each theory's numeric routine. TheoryHasSolution decides which
 * theories are drawn, so a failed solve must leave its wavelength at zero or its cnoidal object
 * null. TAnimationClock turns elapsed time into a phase within one period. The payload reader and
 * writer share one field order for the binary and the text form, and reading restores the cnoidal
 * length but not its object.
 */
#include "tools/wave_kinematics_calc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"
#include "tools/wave_calc_io.h"
#include "tools/wave_transformation_calc.h"
#include "types/errors.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"
#include "types/number_text.h"

// Indexed by the theory constants and paired entry by entry with kWaveTheoryFileNames, so both
// arrays must keep the same order.
const char* const kWaveTheoryNames[4] = {"1. Order Stokes", "5. Order Stokes",
                                         "Stream Function Theory", "Cnoidal"};
// The first two spellings differ from the shown ones by the final s. They are matched exactly when
// a caption is read back, so a changed string here would leave captions in existing files
// untranslated.
const char* const kWaveTheoryFileNames[4] = {"1. Order Stoke", "5. Order Stoke",
                                             "Stream Function Theory", "Cnoidal"};

std::string TheoryCaptionForFile(const std::string& Shown) {
  for (int i = 0; i < 4; ++i)
    if (Shown == kWaveTheoryNames[i]) return kWaveTheoryFileNames[i];
  return Shown;
}

std::string TheoryCaptionFromFile(const std::string& Stored) {
  for (int i = 0; i < 4; ++i)
    if (Stored == kWaveTheoryFileNames[i]) return kWaveTheoryNames[i];
  return Stored;
}
// The order is that of the rows KinematicsReadOut fills: index 2 is the surface, 5 and 6 the
// accelerations, 7 and 8 the pressures.
const char* const kReadOutCaptions[9] = {
    "kx",      "z [m]", "eta [m]", "u [m/s]", "w [m/s]", "du/dt [m/s\u00b2]", "dw/dt [m/s\u00b2]",
    "pd [Pa]", "p [Pa]"};

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// ---- options --------------------------------------------------------------------------------

void LoadWaveKinematicsOptions(TOptionsStore& Store, TWaveKinematicsOptions& O) {
  // A default-built struct supplies the fallback values, so the member initialisers in the header
  // are the one place where defaults are set.
  const TWaveKinematicsOptions d;
  // A text that does not parse and a number outside lo to hi end in the same branch. The default
  // goes to the field and to the store, so the next load finds a valid entry.
  const auto readInt = [&](const char* name, std::int32_t& field, std::int32_t def, std::int32_t lo,
                           std::int32_t hi) {
    const auto text = Store.Read(name);
    const auto v = text ? TryStrToInt(*text) : std::nullopt;
    if (v && *v >= lo && *v <= hi) {
      field = *v;
    } else {
      field = def;
      Store.Write(name, IntToStr(def));
    }
  };
  readInt("1OrderProfiles", O.Stoke1OrderProfilesType, d.Stoke1OrderProfilesType, 0, 3);
  readInt("StreamFunctionTheoryOrder", O.StreamFunctionTheoryOrder, d.StreamFunctionTheoryOrder, 1,
          StreamFunctionMaxOrder);
  const auto text = Store.Read("Density");
  const auto v = text ? TryStrToFloat(*text) : std::nullopt;
  // Zero, negative and non-finite densities are refused, since the density is handed to the
  // pressure calculations of all four theories.
  if (v && std::isfinite(*v) && *v > 0) {
    O.Density = *v;
  } else {
    O.Density = d.Density;
    Store.Write("Density", FloatToStrGeneral(d.Density));
  }
}

void SaveWaveKinematicsOptions(TOptionsStore& Store, const TWaveKinematicsOptions& O) {
  Store.Write("Density", FloatToStrGeneral(O.Density));
  Store.Write("1OrderProfiles", IntToStr(O.Stoke1OrderProfilesType));
  Store.Write("StreamFunctionTheoryOrder", IntToStr(O.StreamFunctionTheoryOrder));
}

// ---- table ----------------------------------------------------------------------------------

std::string KinematicsNumberText(double Value) { return FloatToStrReportFixed(Value, 5, 3); }
// Example: 101325.4 is rounded and written as 101325, while 2500 stays below the 1e5 limit and
// goes through the report format with one decimal. Non-finite values and those from 1e15 up also
// take the report format.
std::string KinematicsPressureText(double Value) {
  // Pressures of six and more digits in plain whole pascals rather than with an exponent.
  if (std::isfinite(Value) && std::fabs(Value) >= 1e5 && std::fabs(Value) < 1e15)
    return FloatToStrPlain(std::round(Value), 15);
  return FloatToStrReportFixed(Value, 5, 1);
}

// Callers use this as the guard before dividing by a wavelength or using the cnoidal object. First
// order passes on its check alone, because its surface profile is drawn from H and the phase
// without a wavelength; code that needs L1OrderStoke has to test it separately.
bool TheoryHasSolution(const TWaveKinematicsSolution& S, const TTheoryChecks& Checked, int Theory) {
  if (!Checked[static_cast<std::size_t>(Theory)]) return false;
  switch (Theory) {
    case kFirstOrder:
      return true;
    case kFifthOrder:
      // The profile drawing reads E5[1][1] to E5[1][5], so row 1 must exist and hold at least six
      // entries.
      return S.L5OrderStoke > 0 && S.E5.size() > 1 && S.E5[1].size() > 5;
    case kStreamFunction:
      return S.LStreamFunctionTheory > 0 && S.StreamOrder() > 0 &&
             S.BStream.size() > static_cast<std::size_t>(S.StreamOrder());
    case kCnoidal:
      return S.LCnoidal > 0 && S.CnoidalWaveObj != nullptr;
  }
  return false;
}

// Example: a[1] = 0.5 and a[N] = -0.006 give 0.012, which is above 0.01 and returns true. With N =
// 1 the coefficient is compared with itself, so any finite nonzero a[1] returns true. A vector too
// short to hold a[N] returns false.
bool StreamOrderTooLow(const TDynamicVector& F, int N) {
  if (N < 1 || F.size() <= static_cast<std::size_t>(N)) return false;
  return std::fabs(F[static_cast<std::size_t>(N)] / F[1]) > 0.01;
}

// Derives N from the vectors held, because the option may have been changed since they were
// solved. Example: 27 entries belong to N = 10, as 2·10 + 7 = 27; if the option now says 12, which
// would need 31, the second test still returns (27 - 7) / 2 = 10.
int TWaveKinematicsSolution::StreamOrder() const {
  const std::size_t n = std::min({F_coef.size(), BStream.size()});
  if (n < 2) return 0;
  const int option = Options.StreamFunctionTheoryOrder;
  if (option >= 1 && static_cast<std::size_t>(2 * option + 7) == n) return option;
  if (n >= 9 && (n - 7) % 2 == 0) return static_cast<int>((n - 7) / 2);
  // For lengths that fit no 2N + 7 the option is capped at n - 1, so that index N stays inside
  // both vectors.
  return std::max(0, std::min(option, static_cast<int>(n) - 1));
}

// Maps the calculation type 0 or 1 to the 1 or 2 the class expects. The object is discarded when
// it reports an error or has no positive length; the negated comparison also rejects a NaN length.
// In each of those cases ErrorStr ends up non-empty, which the caller shows in the table.
std::shared_ptr<CnoidalClass> MakeCnoidal(double h, double H, double T, std::int32_t Given,
                                          double UQ, std::string& ErrorStr) {
  auto c = std::make_shared<CnoidalClass>(h, H, T, GravityAcc.load(), 6, Given == 0 ? 1 : 2, UQ);
  ErrorStr = c->ErrorStr;
  if (!ErrorStr.empty() || !(c->Get_L() > 0)) {
    if (ErrorStr.empty()) ErrorStr = "Cnoidal theory did not converge";
    return nullptr;
  }
  return c;
}

// Works in a fixed order: refuse bad input, store the wave in S, warn about validity, then solve
// each checked theory into S and its table column. Which of U and Q is input and which is result
// depends on S.CurrentOrDischargeGiven, and row 2 of the table shows the computed one. A theory
// that does not converge gets a text in its column and a message, and the remaining theories still
// run.
TKinematicsRunResult RunWaveKinematics(TWaveKinematicsSolution& S, const TTheoryChecks& Checked,
                                       double h, double T, double H, double UQ) {
  TKinematicsRunResult r;
  const bool dischargeGiven = S.CurrentOrDischargeGiven != 0;
  // Inputs outside the range the theories are solved for are refused before anything changes.
  if (!InRange(h, 0.0, kMaxWaterDepth))
    r.Refusal = {0, RangeText("The water depth", 0.0, kMaxWaterDepth, "m")};
  else if (!InRange(T, kMinWavePeriod, kMaxWavePeriod, true))
    r.Refusal = {1, RangeText("The wave period", kMinWavePeriod, kMaxWavePeriod, "s", true)};
  else if (!InRange(H, 0.0, kMaxWaveHeight))
    r.Refusal = {2, RangeText("The wave height", 0.0, kMaxWaveHeight, "m")};
  else if (!std::isfinite(UQ) || std::fabs(UQ) > (dischargeGiven ? 1e4 : 20.0))
    r.Refusal = {3, dischargeGiven ? "The discharge Q must lie between -10000 and 10000 m\u00b3/s"
                                   : "The current U must lie between -20 and 20 m/s"};
  if (r.Refusal.Refused()) return r;
  // Column 0 holds the captions and column theory + 1 the values. Only rows 0 to 2 are filled
  // here; the other ten keep a blank in each cell.
  r.Table.assign(13, std::vector<std::string>(5, " "));
  r.Table[0][0] = "Wavelength (L) [m]";
  r.Table[1][0] = "Wave number (k=2\u00b7pi/L) [rad/m]";
  r.Table[2][0] = dischargeGiven ? "Current Velocity U [m/s]" : "Current Discharge Q [m\u00b3/s]";
  S.WaterDepth = h;
  S.WavePeriod = T;
  S.WaveHeight = H;
  const double U = dischargeGiven ? 0.0 : UQ;
  const double Q = dischargeGiven ? UQ : 0.0;
  // Dropped even when cnoidal theory is not checked: the object belongs to the previous h, T and
  // H, and a kept one would pass TheoryHasSolution beside the new wave data.
  S.CnoidalWaveObj.reset();
  int checked = 0;
  for (bool c : Checked) checked += c ? 1 : 0;
  if (checked == 0) {
    r.NoTheories = true;
    return r;
  }
  // The orbit formulas in DrawKinematicsFrame contain no current, so they apply only to first
  // order alone with a given current of exactly zero.
  r.ParticleMovementsVisible = Checked[kFirstOrder] && checked == 1 && !dischargeGiven && U == 0;
  // Beyond a theory's validity the results are still shown, with a note: a wave higher than the
  // depth or steeper than Miche's limit breaks; a large Ursell number H L^2 / h^3 takes the wave
  // out of the Stokes theories' range (they hold for Ur below about 26).
  {
    // This length ignores any current and serves the two validity notes only. Example for the
    // second: H = 2, L = 50 and h = 5 give 2·2500 / 125 = 40, which is above 26.
    const double L = LinearWaveLength(T, h);
    const std::string breaking = BreakingWarning(H, L, h);
    if (!breaking.empty()) r.Messages.emplace_back(breaking, TPromptKind::Warning);
    const double ursell = H * L * L / (h * h * h);
    if ((Checked[kFirstOrder] || Checked[kFifthOrder]) && ursell > 26.0)
      r.Messages.emplace_back(
          "The Ursell number H\u00b7L\u00b2/h\u00b3 = " + FloatToStrGeneral(ursell, 3) +
              " is above 26, where the Stokes theories lose their accuracy: the stream function or "
              "the cnoidal theory describes this wave better",
          TPromptKind::Warning);
  }
  const auto column = [&](int theory, double L, double computed) {
    const std::size_t c = static_cast<std::size_t>(theory) + 1;
    r.Table[0][c] = KinematicsNumberText(L);
    r.Table[1][c] = KinematicsNumberText(kTwoPi / L);
    r.Table[2][c] = KinematicsNumberText(computed);
  };
  // Puts the same text in the wavelength, wave number and current or discharge rows, so no number
  // appears for a theory without a solution.
  const auto failed = [&](int theory, const std::string& text) {
    const std::size_t c = static_cast<std::size_t>(theory) + 1;
    for (int i = 0; i < 3; ++i) r.Table[static_cast<std::size_t>(i)][c] = text;
  };
  try {
    if (Checked[kFirstOrder]) {
      // Counted before the solve, unlike the other theories, so first order adds to the count even
      // when its wavelength fails below.
      ++r.Counted;
      // Only the given quantity is set before the call; the routine supplies the other one, which
      // the table then shows.
      if (dischargeGiven)
        S.Q_1Order = Q;
      else
        S.U_1Order = U;
      // A current that blocks the wave (or a discharge whose current does not settle) leaves
      // the 1st-order column without numbers and says why; the other theories still run.
      try {
        LinearWaveLengthAndCurrent(T, h, H, S.Options.Stoke1OrderProfilesType,
                                   S.CurrentOrDischargeGiven, S.U_1Order, S.Q_1Order,
                                   S.L1OrderStoke);
      } catch (const EMarelogError& e) {
        // Zero marks the missing solution. It is set here because the exception may have left the
        // previous run's length in place, and the test below and the read-out both rely on it.
        S.L1OrderStoke = 0;
        r.Messages.emplace_back(e.what(), TPromptKind::Warning);
      }
      if (S.L1OrderStoke > 0)
        column(kFirstOrder, S.L1OrderStoke, dischargeGiven ? S.U_1Order : S.Q_1Order);
      else
        failed(kFirstOrder, "No solution");
    }
    if (Checked[kFifthOrder]) {
      if (dischargeGiven)
        S.Q_5Order = Q;
      else
        S.U_5Order = U;
      Stoke5WaveLengthAndCurrent(T, h, H, S.CurrentOrDischargeGiven, S.U_5Order, S.Q_5Order,
                                 S.L5OrderStoke, S.Lambda5OrderStoke, true);
      // A length of zero is how the solver's failure is recognised. The coefficient matrices are
      // rebuilt only for a real length, since the wave number 2·pi/L is their first argument.
      if (S.L5OrderStoke != 0) {
        ++r.Counted;
        column(kFifthOrder, S.L5OrderStoke, dischargeGiven ? S.U_5Order : S.Q_5Order);
        Stoke5Coefficients(kTwoPi / S.L5OrderStoke, h, S.Lambda5OrderStoke, S.A5, S.B5, S.C5, S.D5,
                           S.E5);
      } else {
        r.Messages.emplace_back("5. order Stokes did not converge", TPromptKind::Warning);
        failed(kFifthOrder, "Not converged");
      }
    }
    if (Checked[kStreamFunction]) {
      const int N = S.Options.StreamFunctionTheoryOrder;
      // The solution's arrays are the state's, moved in and back.
      TStreamFunctionSolution solution;
      solution.EtaFourier = std::move(S.F_coef);
      solution.B = std::move(S.BStream);
      solution.Eta = std::move(S.etaStream);
      // The solver input takes H, T, h in that order, the reverse of this function's h, T, H. All
      // of them are doubles, so a swap would compile without complaint.
      StreamFunctionSolve({N, S.CurrentOrDischargeGiven, H, T, h, U, Q}, solution);
      S.Umean_stream = solution.U;
      S.Q_mean_stream = solution.Q;
      S.LStreamFunctionTheory = solution.L;
      S.R = solution.R;
      S.Q_coef_stream = solution.Q0;
      S.c_abs_stream = solution.c;
      S.F_coef = std::move(solution.EtaFourier);
      S.BStream = std::move(solution.B);
      S.etaStream = std::move(solution.Eta);
      // The negated comparison also catches a NaN length. Setting the length to zero afterwards is
      // what keeps TheoryHasSolution from drawing the arrays just moved back.
      if (solution.Failed || !(S.LStreamFunctionTheory > 0) || S.F_coef.size() < 2) {
        S.LStreamFunctionTheory = 0;
        failed(kStreamFunction, "Iteration did not converge. Reduce H or change N.");
        r.Messages.emplace_back(
            "Stream function theory did not converge. Increase or decrease N to improve "
            "convergence or reduce H.",
            TPromptKind::Warning);
      } else {
        ++r.Counted;
        column(kStreamFunction, S.LStreamFunctionTheory,
               dischargeGiven ? S.Umean_stream : S.Q_mean_stream);
        // The solution is kept and drawn in this case; the message only tells the user that the
        // Fourier series was cut off early.
        if (StreamOrderTooLow(S.F_coef, S.StreamOrder()))
          r.Messages.emplace_back(
              "N should be increased for accurate predictions by the stream function theory, "
              "because a[N]/a[1]>0.01, where a[i] is the amplitude of the i'th term of the "
              "surface Fourier series.",
              TPromptKind::Warning);
      }
    }
    if (Checked[kCnoidal]) {
      std::string error;
      S.CnoidalWaveObj = MakeCnoidal(h, H, T, S.CurrentOrDischargeGiven, UQ, error);
      if (!S.CnoidalWaveObj) {
        S.LCnoidal = 0;
        failed(kCnoidal, error);
        r.Messages.emplace_back(error, TPromptKind::Warning);
      } else {
        ++r.Counted;
        S.LCnoidal = S.CnoidalWaveObj->Get_L();
        column(kCnoidal, S.LCnoidal,
               dischargeGiven ? S.CnoidalWaveObj->Get_Umean() : S.CnoidalWaveObj->Get_Qmean());
      }
    }
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  return r;
}

// ---- frame ----------------------------------------------------------------------------------

double KinematicsScaleValue(double f) {
  double s = 1;
  if (!std::isfinite(f) || f <= 0) return s;
  int rep = 0;
  if (f > 2) {
    while (f * s > 2) s = (rep++ % 2 == 0) ? s / 2.0 : s / 2.5;
  } else if (f < 0.5) {
    while (f * s < 0.5) s = (rep++ % 2 == 0) ? s * 2.0 : s * 2.5;
  }
  return s;
}

// Example: r = 30 is between 25 and 50, so a becomes 5 and r/a is 6; r = 3 makes a = 0.5 and again
// 6. Steps need not be 1, 2 or 5 times a power of ten: r = 25 goes through a = 2 with 12.5 to a =
// 4 with 6.25. Bad ranges return 1 to keep the loops finite.
double KinematicsZAxisStep(double r) {
  if (!(r > 0) || !std::isfinite(r)) return 1;
  double a = 1;
  // Each test recomputes r/a with the step as just changed, so one pass can apply two factors. For
  // r = 300 the step goes to 10 and then, with r/a = 30, to 50.
  while (r / a > 10) {
    if (r / a > 50) a *= 10;
    if (r / a > 25 && r / a <= 50) a *= 5;
    if (r / a > 10 && r / a <= 25) a *= 2;
  }
  while (r / a < 5) {
    if (r / a < 0.5) a /= 10;
    if (r / a >= 0.5 && r / a < 2.5) a /= 5;
    if (r / a >= 2.5 && r / a < 5) a /= 2;
  }
  return a;
}

namespace {

// Does not test for a zero length; callers first make sure that the theory has one.
double WaveNumberOf(const TWaveKinematicsSolution& S, int theory) {
  switch (theory) {
    case kFirstOrder:
      return kTwoPi / S.L1OrderStoke;
    case kFifthOrder:
      return kTwoPi / S.L5OrderStoke;
    case kStreamFunction:
      return kTwoPi / S.LStreamFunctionTheory;
    default:
      return kTwoPi / S.LCnoidal;
  }
}

// The profile type option selects the stretching the linear routine applies, so the arrows and the
// read-out follow the same choice.
TLinearWave LinearOf(const TWaveKinematicsSolution& S) {
  TLinearWave w;
  w.H = S.WaveHeight;
  w.T = S.WavePeriod;
  w.h = S.WaterDepth;
  w.U = S.U_1Order;
  w.Density = S.Options.Density;
  w.Stretching = S.Options.Stoke1OrderProfilesType;
  return w;
}

// The fifth-order wave is described by its length and Lambda5OrderStoke instead of by H, so both
// must come from the same solve.
TStoke5Wave Stoke5Of(const TWaveKinematicsSolution& S) {
  TStoke5Wave w;
  w.T = S.WavePeriod;
  w.L = S.L5OrderStoke;
  w.Epsilon = S.Lambda5OrderStoke;
  w.h = S.WaterDepth;
  w.U = S.U_5Order;
  w.Density = S.Options.Density;
  return w;
}

TStreamFunctionWave StreamOf(const TWaveKinematicsSolution& S) {
  TStreamFunctionWave w;
  w.k = kTwoPi / S.LStreamFunctionTheory;
  w.h = S.WaterDepth;
  w.c = S.c_abs_stream;
  w.U = S.Umean_stream;
  w.Density = S.Options.Density;
  w.R = S.R;
  // Taken from the vector lengths through StreamOrder and not from the option, so the order passed
  // on matches the coefficients in BStream.
  w.N = S.StreamOrder();
  return w;
}

// Surface elevation at x and t. The Stokes routines return it along with the full kinematics, so
// they are called at the bed, z = -h, and only Eta is used. The last branch dereferences the
// cnoidal object and needs a theory that passed TheoryHasSolution.
double SurfaceOf(const TWaveKinematicsSolution& S, int theory, double x, double t) {
  switch (theory) {
    case kFirstOrder:
      return LinearKinematics(LinearOf(S), {x, 0, -S.WaterDepth, t}).Eta;
    case kFifthOrder:
      return Stoke5Kinematics(Stoke5Of(S), {x, 0, -S.WaterDepth, t}).Eta;
    case kStreamFunction:
      return StreamFunctionEta(S.F_coef, S.StreamOrder(), 0, kTwoPi / S.LStreamFunctionTheory,
                               S.c_abs_stream, x, 0, t);
    default:
      return S.CnoidalWaveObj->Eta(x, t);
  }
}

TWaveKinematics KinematicsOf(const TWaveKinematicsSolution& S, int theory, double x, double z,
                             double t) {
  switch (theory) {
    case kFirstOrder:
      return LinearKinematics(LinearOf(S), {x, 0, z, t});
    case kFifthOrder:
      return Stoke5Kinematics(Stoke5Of(S), {x, 0, z, t});
    case kStreamFunction:
      return StreamFunctionKinematics(StreamOf(S), S.BStream, {x, 0, z, t});
    // Only velocities and pressures are filled for cnoidal theory; Eta, ax and az are not set.
    // That is why the acceleration loop stops at three theories, the read-out leaves those two
    // rows blank, and the surface is taken from SurfaceOf.
    default: {
      TWaveKinematics k;
      k.u = S.CnoidalWaveObj->u_vel(x, z, t);
      k.w = S.CnoidalWaveObj->v_vel(x, z, t);
      k.pd = S.CnoidalWaveObj->dynamicpressure(x, z, t, S.Options.Density);
      k.p = S.CnoidalWaveObj->pressure(x, z, t, S.Options.Density);
      return k;
    }
  }
}

// The reference wave number and relative frequency of the scale arrows.
void ScaleReference(const TWaveKinematicsSolution& S, double& k1, double& omegaR,
                    double& depthFactor) {
  const double T = S.WavePeriod, h = S.WaterDepth;
  k1 = S.L1OrderStoke > 0 ? kTwoPi / S.L1OrderStoke : kTwoPi / LinearWaveLength(T, h);
  const double U = std::fabs(S.U_1Order);
  omegaR = kTwoPi / T - k1 * U;
  // This is coth(kh), the ratio of the horizontal to the vertical orbital amplitude at the still
  // water level. Above 500 it equals 1 to double precision, and cosh and sinh would overflow from
  // about 710.
  depthFactor = k1 * h < 500 ? std::cosh(k1 * h) / std::sinh(k1 * h) : 1.0;
}

}  // namespace

// Horizontal positions are in kx, not metres, so theories with different wavelengths line up on
// one axis. Heights stay in metres. Each call rebuilds the whole frame from S and t.
void DrawKinematicsFrame(const TWaveKinematicsSolution& S, const TTheoryChecks& Checked, double t,
                         const TPlotGeometry& G, const TFrameChoices& Choices,
                         TKinematicsFrame& Frame) {
  for (auto& p : Frame.Profiles) p.clear();
  for (auto& v : Frame.Velocity) v.clear();
  for (auto& a : Frame.Acceleration) a.clear();
  Frame.Orbits.clear();
  Frame.Particles.clear();
  // The scale arrows are hidden before the early returns below, so arrows from a previous frame do
  // not stay visible when nothing new is drawn.
  Frame.VelocityScale.Shown = Frame.AccelerationScale.Shown = false;
  const double T = S.WavePeriod, h = S.WaterDepth, H = S.WaveHeight;
  if (!(T > 0) || !(h > 0)) return;
  const double omega = kTwoPi / T;
  const double theta = omega * t;
  bool has[4];
  for (int i = 0; i < 4; ++i) has[i] = TheoryHasSolution(S, Checked, i);
  // 1. Surface profiles over 4.5 wave lengths.
  for (int theory = 0; theory < 4; ++theory) {
    if (!has[theory]) continue;
    auto& out = Frame.Profiles[static_cast<std::size_t>(theory)];
    out.reserve(451);
    // First order needs no wave number here because its profile is a plain cosine of theta - kx;
    // this avoids dividing by a length that may be zero.
    const double k = theory == kFirstOrder ? 0.0 : WaveNumberOf(S, theory);
    for (int i = 0; i <= 450; ++i) {
      const double kx = i * kTwoPi / 100.0;
      double eta = 0;
      switch (theory) {
        case kFirstOrder:
          eta = H / 2.0 * std::cos(theta - kx);
          break;
        case kFifthOrder:
          for (int n = 1; n <= 5; ++n)
            eta += S.E5[1][static_cast<std::size_t>(n)] * std::cos(n * (theta - kx));
          // The sum of the E5 terms is k·eta, and the factor L / (2·pi) = 1/k turns it into
          // metres.
          eta *= S.L5OrderStoke / kTwoPi;
          break;
        default:
          eta = SurfaceOf(S, theory, kx / k, t);
          break;
      }
      out.emplace_back(kx, eta);
    }
  }
  // 2. Orbits of first order.
  if (Choices.Particles && S.L1OrderStoke > 0) {
    const double k = kTwoPi / S.L1OrderStoke;
    // The particles sit half a wavelength from the origin, so k·x0 = pi and at t = 0 they are
    // under the trough, at the lowest point of their orbits.
    const double x0 = kPi / k;
    // Only chooses between the hyperbolic form and its deep-water limit exp(k·z0). With a limit of
    // 500 nearly all waves, deep ones included, use the hyperbolic form.
    const bool shallow = k * h < 500;
    Frame.Orbits.reserve(11 * 102);
    for (int i = 0; i <= 10; ++i) {
      const double z0 = -(i / 10.0) * h;
      const double ax = shallow ? std::cosh(k * (z0 + h)) / std::sinh(k * h) : std::exp(k * z0);
      // At the bed, z0 = -h, the vertical amplitude is sinh(0) = 0, so the lowest orbit is a flat
      // line.
      const double az = shallow ? std::sinh(k * (z0 + h)) / std::sinh(k * h) : std::exp(k * z0);
      for (int j = 0; j <= 100; ++j) {
        const double phi = omega * (j / 100.0) * T - k * x0;
        const double x = x0 + H / 2.0 * ax * std::sin(phi);
        const double z = z0 + H / 2.0 * az * std::cos(phi);
        Frame.Orbits.emplace_back(k * x, z);
      }
      // Closes the 101 points of one orbit, which makes the 102 entries per level reserved above.
      Frame.Orbits.emplace_back(kNaN, kNaN);
      const double phi = theta - k * x0;
      Frame.Particles.emplace_back(k * (x0 + H / 2.0 * ax * std::sin(phi)),
                                   z0 + H / 2.0 * az * std::cos(phi));
    }
  }
  if (!Choices.Velocity && !Choices.Acceleration) return;
  // 4./6. Scale factors: an arrow of the reference speed or acceleration is 20 pixels long.
  double k1 = 0, omegaR = 0, depthFactor = 0;
  ScaleReference(S, k1, omegaR, depthFactor);
  // Axis units per pixel. Horizontal and vertical arrow parts need separate factors because one
  // axis is in kx and the other in metres.
  const double xPerPx = (G.XMax - G.XMin) / G.WidthPx;
  const double yPerPx = (G.YMax - G.YMin) / G.HeightPx;
  const double X0 = G.XMax - kPi / 2.0;
  int numbers[4] = {0, 0, 0, 0};
  // Ranks the theories that have a solution, and the rank picks the wavelength in which a theory's
  // arrows stand. With only first order and cnoidal solved they get 1 and 2, so the cnoidal arrows
  // start at kx = 2·pi with no gap.
  for (int theory = 0, m = 0; theory < 4; ++theory)
    if (has[theory]) numbers[theory] = ++m;
  if (Choices.Velocity) {
    const double uRef = std::fabs(S.U_1Order) + H / 2.0 * omegaR * depthFactor;
    // Axis length per m/s. Example: uRef = 2, 20 pixels and 0.04 kx per pixel give fx = 0.4;
    // KinematicsScaleValue then returns 2, so the scale arrow stands for 2 m/s and is 0.8 long in
    // kx.
    const double fx = G.Scaled20 / uRef * xPerPx, fz = G.Scaled20 / uRef * yPerPx;
    TScaleArrows& sc = Frame.VelocityScale;
    sc.Shown = true;
    sc.Value = KinematicsScaleValue(fx);
    sc.Text = FloatToStrGeneral(sc.Value) + " m/s";
    sc.Horizontal = {X0, -0.9 * h, X0 + fx * sc.Value, -0.9 * h};
    sc.Vertical = {X0, -0.9 * h, X0, -0.9 * h + fz * sc.Value};
    for (int theory = 0; theory < 4; ++theory) {
      if (!has[theory]) continue;
      auto& out = Frame.Velocity[static_cast<std::size_t>(theory)];
      out.reserve(40);
      const double k = WaveNumberOf(S, theory);
      // Four columns a quarter wavelength apart, each with ten levels from the bed at j = 0 to the
      // surface at j = 9, which fill the 40 arrows reserved.
      for (int i = 0; i <= 3; ++i) {
        const double kx = i * kPi / 2.0 + kTwoPi * (numbers[theory] - 1);
        const double x = kx / k;
        const double eta = SurfaceOf(S, theory, x, t);
        for (int j = 0; j <= 9; ++j) {
          // The top level is the surface itself (rounding must not lift it above).
          const double z = j == 9 ? eta : std::min(eta, -h + j * (eta + h) / 9.0);
          const TWaveKinematics q = KinematicsOf(S, theory, x, z, t);
          out.push_back({kx, z, kx + fx * q.u, z + fz * q.w});
        }
      }
    }
  }
  if (Choices.Acceleration) {
    const double aRef = H / 2.0 * omegaR * omegaR * depthFactor;
    const double gx = 20.0 / aRef * xPerPx, gz = 20.0 / aRef * yPerPx;
    TScaleArrows& sc = Frame.AccelerationScale;
    sc.Shown = true;
    sc.Value = KinematicsScaleValue(gx);
    sc.Text = FloatToStrGeneral(sc.Value) + " m/s\u00b2";
    sc.Horizontal = {X0, -0.6 * h, X0 + gx * sc.Value, -0.6 * h};
    sc.Vertical = {X0, -0.6 * h, X0, -0.6 * h + gz * sc.Value};
    // Only three theories, since the cnoidal branch of KinematicsOf supplies no accelerations and
    // the frame has no fourth list.
    for (int theory = 0; theory < 3; ++theory) {
      if (!has[theory]) continue;
      auto& out = Frame.Acceleration[static_cast<std::size_t>(theory)];
      out.reserve(40);
      const double k = WaveNumberOf(S, theory);
      for (int i = 1; i <= 4; ++i) {
        const double kx = i * kPi / 2.0 + kTwoPi * (numbers[theory] - 1);
        const double x = kx / k;
        const double eta = SurfaceOf(S, theory, x, t);
        for (int j = 0; j <= 9; ++j) {
          // The top level is the surface itself (rounding must not lift it above).
          const double z = j == 9 ? eta : std::min(eta, -h + j * (eta + h) / 9.0);
          const TWaveKinematics q = KinematicsOf(S, theory, x, z, t);
          out.push_back({kx, z, kx + gx * q.ax, z + gz * q.az});
        }
      }
    }
  }
}

// Each theory converts kx with its own wave number, so one column of the read-out is the same
// phase in all theories but a different x in metres.
std::array<std::array<std::string, 4>, 9> KinematicsReadOut(const TWaveKinematicsSolution& S,
                                                            const TTheoryChecks& Checked, double kx,
                                                            double z) {
  std::array<std::array<std::string, 4>, 9> rows;
  for (auto& row : rows) row.fill(" ");
  for (std::size_t c = 0; c < 4; ++c) {
    rows[0][c] = KinematicsNumberText(kx);
    rows[1][c] = KinematicsNumberText(z);
  }
  for (int theory = 0; theory < 4; ++theory) {
    const std::size_t c = static_cast<std::size_t>(theory);
    if (!Checked[c]) continue;
    // A checked first order passes TheoryHasSolution even when its solve failed, so its length is
    // tested here before WaveNumberOf divides by it.
    if (theory == kFirstOrder && !(S.L1OrderStoke > 0)) continue;
    if (theory != kFirstOrder && !TheoryHasSolution(S, Checked, theory)) continue;
    const double k = WaveNumberOf(S, theory);
    const double x = kx / k;
    double eta = 0;
    TWaveKinematics q;
    bool computed = false;
    switch (theory) {
      case kFirstOrder:
        eta = S.WaveHeight / 2.0 * std::cos(kx);
        break;
      case kFifthOrder:
        // One call yields both the surface and the values at the point. It runs before the surface
        // test, and its velocities and pressures are dropped if the point turns out to lie above
        // the surface.
        q = KinematicsOf(S, theory, x, z, 0);
        computed = true;
        eta = q.Eta;
        break;
      default:
        eta = SurfaceOf(S, theory, x, 0);
        break;
    }
    rows[2][c] = KinematicsNumberText(eta);
    if (z > eta) {
      for (std::size_t r = 3; r < 9; ++r) rows[r][c] = "Out of Range";
      continue;
    }
    if (!computed) q = KinematicsOf(S, theory, x, z, 0);
    if (theory == kFirstOrder) rows[2][c] = KinematicsNumberText(q.Eta);
    rows[3][c] = KinematicsNumberText(q.u);
    rows[4][c] = KinematicsNumberText(q.w);
    if (theory != kCnoidal) {
      rows[5][c] = KinematicsNumberText(q.ax);
      rows[6][c] = KinematicsNumberText(q.az);
    }
    rows[7][c] = KinematicsPressureText(q.pd);
    rows[8][c] = KinematicsPressureText(q.p);
  }
  return rows;
}

// ---- animation clock ------------------------------------------------------------------------

TAnimationClock::TAnimationClock() {
  Now = [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

// Sets the time to zero and must come before Time gives a useful value, since the start mark is
// otherwise 0 instead of a clock reading.
void TAnimationClock::Start(double Speed) {
  Start_ = Now();
  Base_ = 0;
  Speed_ = Speed;
}

// Books the time gained at the old speed before switching. Example: 4 s at 50 % put 2 s into the
// base, and 1 s more at 200 % makes 4 s. One clock reading serves as both the end of the old
// stretch and the start of the new, so nothing is lost between them.
void TAnimationClock::SetSpeed(double Speed) {
  const double now = Now();
  Base_ += (now - Start_) * Speed_ / 100.0;
  Start_ = now;
  Speed_ = Speed;
}

double TAnimationClock::Time(double T) const {
  if (!(T > 0)) return 0;
  const double t = Base_ + (Now() - Start_) * Speed_ / 100.0;
  const double r = std::fmod(t, T);
  // fmod keeps the sign of its first argument, so a negative time, as from a negative speed, is
  // shifted up by one period.
  return r < 0 ? r + T : r;
}

// ---- project --------------------------------------------------------------------------------

namespace {
using namespace wavecalc_io;

template <typename Out>
void WriteBody(Out& o, const TWaveKinematicsState& S) {
  const TWaveKinematicsSolution& s = S.Solution;
  o.Int(static_cast<std::int32_t>(S.Checked.size()));
  for (bool c : S.Checked) o.Bool(c);
  o.Str(S.WaterDepth);
  o.Str(S.WavePeriod);
  o.Str(S.WaveHeight);
  o.Int(S.CalculationType);
  o.Str(S.UQ);
  o.Dbl(s.WaterDepth);
  o.Dbl(s.WavePeriod);
  o.Dbl(s.WaveHeight);
  o.Dbl(s.L1OrderStoke);
  o.Dbl(s.U_1Order);
  o.Dbl(s.Q_1Order);
  o.Dbl(s.L5OrderStoke);
  o.Dbl(s.Lambda5OrderStoke);
  o.Dbl(s.U_5Order);
  o.Dbl(s.Q_5Order);
  o.Dbl(s.LStreamFunctionTheory);
  o.Mat(s.A5);
  o.Mat(s.B5);
  o.Mat(s.C5);
  o.Mat(s.D5);
  o.Mat(s.E5);
  o.Int(s.Options.Stoke1OrderProfilesType);
  o.Int(s.Options.StreamFunctionTheoryOrder);
  o.Int(s.CurrentOrDischargeGiven);
  o.Dbl(s.Options.Density);
  // The same length as written above, stored a second time. The reader takes both, so neither may
  // be dropped alone.
  o.Dbl(s.LStreamFunctionTheory);
  o.Dbl(s.c_abs_stream);
  o.Dbl(s.Umean_stream);
  o.Dbl(s.R);
  o.Dbl(s.Q_coef_stream);
  o.Dbl(s.Q_mean_stream);
  o.Vec(s.F_coef);
  o.Vec(s.BStream);
  o.Vec(s.etaStream);
  o.Dbl(s.LCnoidal);
  o.Bool(S.OutputShown);
  // Nothing about the output follows when it is not shown, and ReadBody stops at the same place.
  if (!S.OutputShown) return;
  o.Int(S.TableRows);
  o.Int(S.TableColumns);
  const std::size_t n =
      static_cast<std::size_t>(S.TableRows + 1) * static_cast<std::size_t>(S.TableColumns);
  // Writes exactly the number of cells announced by the two sizes: 12 rows and 5 columns give 13·5
  // = 65 strings. Cells the vector lacks are written as blanks, so the reader stays in step.
  for (std::size_t i = 0; i < n; ++i) o.Str(i < S.TableCells.size() ? S.TableCells[i] : " ");
  o.Bool(S.VelocityVectors);
  o.Bool(S.AccelerationVectors);
  o.Bool(S.ParticleMovements);
  o.Int(S.AnimationSpeed);
  o.Bool(S.Animating);
}

template <typename In>
void ReadBody(In& in, TWaveKinematicsState& S) {
  const double v = in.Version;
  TWaveKinematicsSolution& s = S.Solution;
  std::int32_t n = 0;
  in.Int(n);
  if (n < 0 || n > 1000) in.Fail("invalid number of theories");
  S.Checked.assign(4, false);
  // Every stored flag is consumed, even beyond the four kept, because the next field starts right
  // after the last one. A file with fewer flags leaves the remaining theories unchecked.
  for (std::int32_t i = 0; i < n; ++i) {
    bool c = false;
    in.Bool(c);
    if (i < 4) S.Checked[static_cast<std::size_t>(i)] = c;
  }
  in.Str(S.WaterDepth);
  in.Str(S.WavePeriod);
  in.Str(S.WaveHeight);
  if (v >= 2.943) {
    in.Int(S.CalculationType);
    if (S.CalculationType < 0 || S.CalculationType > 1) in.Fail("invalid type of calculation");
    in.Str(S.UQ);
  }
  in.Dbl(s.WaterDepth);
  in.Dbl(s.WavePeriod);
  in.Dbl(s.WaveHeight);
  in.Dbl(s.L1OrderStoke);
  if (v >= 2.943) {
    in.Dbl(s.U_1Order);
    in.Dbl(s.Q_1Order);
  }
  in.Dbl(s.L5OrderStoke);
  in.Dbl(s.Lambda5OrderStoke);
  if (v >= 2.943) {
    in.Dbl(s.U_5Order);
    in.Dbl(s.Q_5Order);
  }
  in.Dbl(s.LStreamFunctionTheory);
  in.Mat(s.A5);
  in.Mat(s.B5);
  in.Mat(s.C5);
  in.Mat(s.D5);
  in.Mat(s.E5);
  in.Int(s.Options.Stoke1OrderProfilesType);
  in.Int(s.Options.StreamFunctionTheoryOrder);
  in.Int(s.CurrentOrDischargeGiven);
  // Profile types in files before 3.0 are one lower than now, so a stored 0 becomes 1. The shift
  // has to come before the range test: a stored 3 turns into 4 and is refused.
  if (v < 3.0) ++s.Options.Stoke1OrderProfilesType;
  if (s.Options.Stoke1OrderProfilesType < 0 || s.Options.Stoke1OrderProfilesType > 3)
    in.Fail("invalid profile type");
  if (s.Options.StreamFunctionTheoryOrder < 1 ||
      s.Options.StreamFunctionTheoryOrder > StreamFunctionMaxOrder)
    in.Fail("invalid stream function order");
  if (s.CurrentOrDischargeGiven < 0 || s.CurrentOrDischargeGiven > 1)
    in.Fail("invalid type of calculation");
  if (v >= 2.943)
    in.Dbl(s.Options.Density);
  else
    s.Options.Density = 1020;
  // Files before 2.493 hold one more number here, which replaces the first-order length read
  // earlier. It must be read even so, or the fields after it would be misplaced.
  if (v < 2.493) in.Dbl(s.L1OrderStoke);
  if (v >= 2.493) {
    in.Dbl(s.LStreamFunctionTheory);
    in.Dbl(s.c_abs_stream);
    in.Dbl(s.Umean_stream);
    in.Dbl(s.R);
    in.Dbl(s.Q_coef_stream);
    in.Dbl(s.Q_mean_stream);
    in.Vec(s.F_coef);
    in.Vec(s.BStream);
    in.Vec(s.etaStream);
  }
  if (v >= 3.848)
    in.Dbl(s.LCnoidal);
  else
    s.LCnoidal = 0;
  in.Bool(S.OutputShown);
  if (!S.OutputShown) return;
  in.Int(S.TableRows);
  in.Int(S.TableColumns);
  if (S.TableRows < 0 || S.TableColumns < 1) in.Fail("invalid size of the result table");
  // Calculated in 64 bits, since rows + 1 times columns can exceed 32. The count goes through
  // Check before the vector is allocated from it.
  const std::int64_t cells = (static_cast<std::int64_t>(S.TableRows) + 1) * S.TableColumns;
  in.Check(cells, 8);
  S.TableCells.assign(static_cast<std::size_t>(cells), {});
  for (auto& c : S.TableCells) in.Str(c);
  in.Bool(S.VelocityVectors);
  in.Bool(S.AccelerationVectors);
  if (v >= 2.69) in.Bool(S.ParticleMovements);
  in.Int(S.AnimationSpeed);
  in.Bool(S.Animating);
}
}  // namespace

void WriteWaveKinematicsPayload(TMyFileStream& s, const TWaveKinematicsState& S) {
  TBinaryOut o{s};
  WriteBody(o, S);
}
void TextWriteWaveKinematicsPayload(TTextFile& F, const TWaveKinematicsState& S) {
  TTextOut o{F};
  WriteBody(o, S);
}
void ReadWaveKinematicsPayload(TMyFileStream& s, TWaveKinematicsState& S, double Version) {
  TBinaryIn in{s, Version};
  ReadBody(in, S);
}
void TextReadWaveKinematicsPayload(TTextFile& F, TWaveKinematicsState& S, double Version) {
  TTextIn in{F, Version};
  ReadBody(in, S);
}

// Rebuilds the solver's input and result from the stored state, so the file can be written without
// solving again. It needs N + 1 coefficients in BStream and N + 2 surface values.
bool ExportStreamFunctionSolution(const std::string& FileName, const TWaveKinematicsSolution& S) {
  const int N = S.StreamOrder();
  if (!(S.LStreamFunctionTheory > 0) || N < 1 ||
      S.BStream.size() < static_cast<std::size_t>(N + 1) ||
      S.etaStream.size() < static_cast<std::size_t>(N + 2))
    return false;
  // The mean current and the discharge are both passed as solved, together with the flag that
  // tells which of them was given.
  const TStreamFunctionInput wave{N,
                                  S.CurrentOrDischargeGiven,
                                  S.WaveHeight,
                                  S.WavePeriod,
                                  S.WaterDepth,
                                  S.Umean_stream,
                                  S.Q_mean_stream};
  TStreamFunctionSolution solution;
  solution.U = S.Umean_stream;
  solution.Q = S.Q_mean_stream;
  solution.L = S.LStreamFunctionTheory;
  solution.R = S.R;
  solution.Q0 = S.Q_coef_stream;
  solution.c = S.c_abs_stream;
  solution.EtaFourier = S.F_coef;
  solution.B = S.BStream;
  solution.Eta = S.etaStream;
  solution.Failed = false;
  WriteStreamFunctionSolution(FileName, wave, solution);
  return true;
}
